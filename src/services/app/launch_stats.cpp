/*
 * Works out three facts about an installation: a lasting random id, the operating-system family
 * and the distribution channel. install_id() tries the copy in memory, then the config file, and
 * calls random_id() when is_id() refuses what was stored. platform() and channel() keep no state.
 */
#include "services/app/launch_stats.h"

#include <QString>
#include <QSysInfo>

#include "core/config_file.h"
#include "core/paths.h"
#include "services/app/features.h"

#include <openssl/rand.h>

#include <cstdio>

namespace {

const char* const STORE_CHANNELS[] = {"steam", "itch", "google_play", "app_store", "rustore", "yandex_games",
                                      "vk_play"};

}  // namespace

std::string LaunchStats::random_id() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
  std::string out;
  char buf[3];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

bool LaunchStats::is_id(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

LaunchStats::LaunchStats(std::string state_path)
    : _path(state_path.empty() ? Paths::user_path(STATE_PATH) : std::move(state_path)) {}

std::string LaunchStats::install_id() {
  if (!_id.empty()) return _id;
  ConfigFile cfg;
  cfg.load(_path);
  _id = cfg.get_str("launch", "install_id", "");
  if (is_id(_id)) return _id;
  // If random_id() fails, _id stays empty and nothing is written, so the next call starts over
  // from the file.
  _id = random_id();
  if (!_id.empty()) ConfigFile::update_key(_path, "launch", "install_id", _id);
  return _id;
}

std::string LaunchStats::platform() {
  const QString os = QSysInfo::productType();
  if (os == "windows") return "windows";
  if (os == "android") return "android";
  if (os == "macos" || os == "osx") return "macos";
  if (os == "ios") return "ios";
  if (os == "wasm") return "web";
  // On Linux productType() names the distribution, such as "ubuntu", so the kernel decides;
  // endsWith takes in "freebsd" and "openbsd".
  const QString kernel = QSysInfo::kernelType();
  if (kernel == "linux" || kernel.endsWith("bsd")) return "linux";
  return "other";
}

std::string LaunchStats::channel(const Features& features) {
  // The table's order decides when several features are present: "steam" wins over "itch".
  for (const char* store : STORE_CHANNELS)
    if (features.has(store)) return store;
  if (features.has("editor")) return "dev";
  return "site";
}
