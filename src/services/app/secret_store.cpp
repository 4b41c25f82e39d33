#include "services/app/secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "services/app/user_files.h"

namespace {

// A file that stands but is no JSON object of texts: rewriting it would lose
// every secret it still holds.
bool stands_damaged(const QString& path) {
  const FileReadResult r = FileIO::read(path.toStdString(), 1 << 20);
  if (!r.exists) return false;
  if (!r.ok) return r.error == EFBIG || r.error == EINVAL;
  Dict d;
  if (!parse_dict(r.data, d) || !d.is_object()) return true;
  for (const auto& [key, value] : d.items())
    if (!value.is_string()) return true;
  return false;
}

}  // namespace

#include "core/file_io.h"

std::optional<QString> MemorySecretStore::read(const QString& key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  return it->second;
}

bool MemorySecretStore::write(const QString& key, const QString& value) {
  _values[key] = value;
  return true;
}

bool MemorySecretStore::remove(const QString& key) {
  _values.erase(key);
  return true;
}

FileSecretStore::FileSecretStore(QString path) : _path(std::move(path)) {}

std::map<QString, QString> FileSecretStore::load() const {
  std::map<QString, QString> out;
  // Read only when it is a regular file: a FIFO in its place must not stall
  // the start-up.
  const FileReadResult file = FileIO::read(_path.toStdString(), 1 << 20);
  if (!file.ok) return out;
  const QJsonObject obj = QJsonDocument::fromJson(QByteArray::fromStdString(file.data)).object();
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (it.value().isString()) out[it.key()] = it.value().toString();
  return out;
}

bool FileSecretStore::store(const std::map<QString, QString>& values) const {
  if (stands_damaged(_path)) {
    // Kept whole beside it before anything is written in its place.
    const std::string aside = UserFiles::keep_aside(_path.toStdString());
    if (aside.empty()) return false;
    Log::warning("FileSecretStore: " + _path.toStdString() + " did not read; kept as " + aside + ".");
  }
  QJsonObject obj;
  for (const auto& [k, v] : values) obj[k] = v;
  const QString folder = QFileInfo(_path).absolutePath();
  if (!QDir(folder).exists()) {
    // A folder of our own: nobody else may even list it.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QSaveFile f(_path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // Owner-only before any secret is written into the temporary file.
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    f.cancelWriting();
    return false;
  }
  f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
  return f.commit();
}

std::optional<QString> FileSecretStore::read(const QString& key) const {
  const auto values = load();
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

bool FileSecretStore::write(const QString& key, const QString& value) {
  auto values = load();
  values[key] = value;
  return store(values);
}

bool FileSecretStore::remove(const QString& key) {
  auto values = load();
  if (values.erase(key) == 0) return true;
  return store(values);
}
