/*
 * Packs a folder into one in-memory pack and answers the two GET paths that serve it. `load` has
 * to succeed first: until there is a pack, `route` answers 404. The base URL must be set before
 * the manifest is asked for, since the pack's address in it is joined from both. The pack is built
 * once, while the manifest is signed anew on each request.
 */
#include "dev_updates.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>

#include "core/patch_pack.h"

// Members are assigned only after every check has passed, so a failed load leaves the earlier
// setup and pack as they were.
bool DevUpdates::load(const DevUpdateSetup& setup, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (setup.build_id.trimmed().isEmpty()) return fail("--update-build names no build");
  const QDir dir(setup.pack_dir);
  if (!dir.exists()) return fail(QStringLiteral("no folder %1").arg(setup.pack_dir));
  std::map<std::string, std::string> files;
  qint64 total = 0;
  QDirIterator it(setup.pack_dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(path));
    total += f.size();
    // Checked before the file is read, so the one that crosses the limit never enters memory; a
    // total of exactly 67108864 bytes still passes.
    if (total > MAX_PACK_BYTES) return fail("the pack folder is larger than 64 MiB");
    files[dir.relativeFilePath(path).toStdString()] = f.readAll().toStdString();
  }
  if (files.empty()) return fail(QStringLiteral("%1 holds no file").arg(setup.pack_dir));
  // The signer made here is dropped at once: this only turns a bad key into an error at load
  // instead of at the first manifest.
  if (!PatchSigner::from_pem_file(setup.key_pem.toStdString()))
    return fail(QStringLiteral("%1 is not an Ed25519 private key").arg(setup.key_pem));
  _setup = setup;
  if (_setup.patch_id.isEmpty()) _setup.patch_id = _setup.build_id + "-p1";
  _pack = patch_pack::make(files);
  return true;
}

bool DevUpdates::handles(const QString& method, const QString& path) {
  return method == "GET" && (path == MANIFEST_PATH || path == PACK_PATH);
}

Dict DevUpdates::manifest() const {
  // Signed when asked, so the key file is read again and never kept in memory longer.
  const auto signer = PatchSigner::from_pem_file(_setup.key_pem.toStdString());
  if (!signer || !active()) return Dict::object();
  const std::string url = (_base_url + PACK_PATH).toStdString();
  return Dict{{"base", Dict{{"build_id", _setup.build_id.toStdString()}}},
              {"patch", signer->entry(_setup.patch_id.toStdString(), "patch.pck", url, _pack)}};
}

std::pair<int, QByteArray> DevUpdates::route(const QString& path) const {
  // Any path but the pack's gets the manifest, so callers filter with `handles` first.
  if (!active()) return {404, QByteArray(R"({"detail":"not_found"})")};
  if (path == PACK_PATH) return {200, QByteArray::fromStdString(_pack)};
  const Dict m = manifest();
  if (m.empty()) return {500, QByteArray(R"({"detail":"no_key"})")};
  return {200, QByteArray::fromStdString(m.dump())};
}
