/*
 * Reads the player's profile from one JSON file into public fields and writes them back whole. The
 * constructor loads at once; a file that stands but gives no JSON object sets _unread, and the
 * next save moves that file aside before writing. Changes made to the fields from outside reach
 * the disk only through save_profile. The name methods prefer a held account's username and
 * otherwise generate and store a local name while the present one is a default.
 */
#include "services/app/profile_manager.h"

#include <algorithm>
#include <limits>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/data/player_names.h"
#include "services/app/user_files.h"

namespace {
// A stored count as an int; a value beyond the int range is held at its end.
int whole(const Dict& v, int def) {
  const int64_t n = dict::to_int(v, def);
  // Clamped while still 64 bits wide: a stored 3000000000 becomes 2147483647, where a bare cast
  // would give -1294967296.
  return static_cast<int>(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

ProfileManager::ProfileManager(QString path, QObject* parent) : QObject(parent), _path(std::move(path)) {
  load_profile();
}

void ProfileManager::load_profile() {
  const std::string path = _path.toStdString();
  _unread = false;
  const FileReadResult file = FileIO::read(path, MAX_BYTES);
  if (!file.exists) return;
  if (!file.ok) {
    Log::warning("ProfileManager: failed to open " + path + " for read.");
    _unread = true;
    return;
  }
  Dict d;
  if (!parse_dict(file.data, d) || !d.is_object()) {
    Log::warning("ProfileManager: profile.save is not a JSON object; ignoring.");
    _unread = true;
    return;
  }
  // to_str is given no fallback here, so the has check is what keeps the present name when the key
  // is missing.
  if (dict::has(d, "player_name")) player_name = QString::fromStdString(dict::to_str(dict::get(d, "player_name")));
  name_chosen_flag = dict::to_bool(dict::get(d, "name_chosen"), false);
  mmr = whole(dict::get(d, "mmr"), mmr);
  wins = whole(dict::get(d, "wins"), wins);
  defeats = whole(dict::get(d, "defeats"), defeats);
}

bool ProfileManager::save_profile() {
  Dict d = Dict::object();
  d["player_name"] = player_name.toStdString();
  d["name_chosen"] = name_chosen_flag;
  d["mmr"] = mmr;
  d["wins"] = wins;
  d["defeats"] = defeats;
  // An empty answer from keep_aside stops the save only while the file still exists; one that has
  // vanished since the load leaves nothing to lose. On refusal _unread stays set, so the next save
  // tries again.
  if (_unread) {
    // A file that did not read is never written over: it goes aside first.
    if (UserFiles::keep_aside(_path.toStdString()).empty() && FileIO::exists(_path.toStdString())) {
      Log::error("ProfileManager: " + _path.toStdString() + " did not read and cannot be moved aside; not written.");
      return false;
    }
    _unread = false;
  }
  if (FileIO::write_atomic(_path.toStdString(), d.dump())) return true;
  Log::error("ProfileManager: failed to open " + _path.toStdString() + " for write.");
  return false;
}

QString ProfileManager::ensure_name() {
  if (PlayerNames::is_default(player_name.toStdString())) {
    player_name = QString::fromStdString(names().generate(PlayerNames::language_of(_i18n), names_random()));
    save_profile();
  }
  return player_name.trimmed();
}

// Not const, because without an account name ensure_name may generate a name and save the profile.
QString ProfileManager::display_name() {
  if (_account) {
    const QString name = _account->account_username().trimmed();
    if (!name.isEmpty()) return name;
  }
  return ensure_name();
}

void ProfileManager::choose_name(const QString& new_name) {
  player_name = new_name.trimmed();
  name_chosen_flag = true;
  save_profile();
  Q_EMIT name_changed(player_name);
}

QString ProfileManager::generate_numbered() {
  return QString::fromStdString(names().generate(PlayerNames::language_of(_i18n), names_random(), true));
}

const PlayerNames& ProfileManager::names() {
  if (!_names.loaded()) _names = PlayerNames::load(Paths::content_path(PlayerNames::DATA_PATH));
  return _names;
}
