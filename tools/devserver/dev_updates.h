#pragma once
// The update source of the development server: a manifest naming the build it
// serves and one patch pack, made at start from the files of a folder and
// signed with the given key, both served over plain HTTP on the loopback (the
// game takes plain HTTP only from a loopback address).
#include <QByteArray>
#include <QString>
#include <string>

#include "core/dict.h"

struct DevUpdateSetup {
  QString pack_dir;      // its files, by their paths below it, become the pack
  QString key_pem;       // the Ed25519 private key that signs the entry
  QString build_id;      // the build the patch is for
  QString patch_id;      // default: build_id + "-p1"
};

class DevUpdates {
 public:
  static constexpr const char* MANIFEST_PATH = "/update/manifest.json";
  static constexpr const char* PACK_PATH = "/update/patch.pck";
  static constexpr qint64 MAX_PACK_BYTES = 64 * 1024 * 1024;

  // Reads the folder and the key; false with a reason when either cannot be used.
  bool load(const DevUpdateSetup& setup, QString* error);
  bool active() const { return !_pack.empty(); }
  // base_url: where the server answers (the pack's URL in the manifest).
  void set_base_url(const QString& url) { _base_url = url; }

  static bool handles(const QString& method, const QString& path);
  // {status, body} of a GET of the manifest or the pack.
  std::pair<int, QByteArray> route(const QString& path) const;
  Dict manifest() const;

 private:
  DevUpdateSetup _setup;
  std::string _pack;
  QString _base_url;
};
