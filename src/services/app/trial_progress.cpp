/*
 * Reads the puzzle trials and the player's wins from two separate files and turns a trial into a
 * match configuration. The trial's id joins them: it is the key of a win in the save file and goes
 * into the configuration as "trial". A failed read gives an empty result, while a failed save is
 * logged, emitted and returned as false.
 */
#include "services/app/trial_progress.h"

#include "core/config_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"

std::vector<Dict> TrialProgress::trials() const {
  std::vector<Dict> out;
  const FileReadResult file = FileIO::read(_data_file, MAX_FILE_BYTES);
  if (!file.ok) return out;
  Dict root;
  if (!parse_dict(file.data, root) || !root.is_object()) {
    Log::warning("TrialProgress: " + _data_file + " is not a JSON object; no trials.");
    return out;
  }
  const Dict& list = dict::get(root, "trials");
  if (!list.is_array()) return out;
  for (const Dict& entry : list) {
    if (!entry.is_object()) continue;
    const Dict& id = dict::get(entry, "id");
    // An id may be text or a number. It is judged as trimmed text, so an id of spaces drops the
    // entry, but the entry itself is passed on unchanged.
    if ((!id.is_string() && !id.is_number()) || text::trim(dict::to_str(id)).empty()) continue;
    out.push_back(entry);
  }
  return out;
}

Dict TrialProgress::won_ids() const {
  Dict out = Dict::object();
  ConfigFile cfg;
  const ConfigFile::LoadStatus status = cfg.load(_save_file);
  // Any other load status goes on with the keys that the ConfigFile holds.
  if (status == ConfigFile::LoadStatus::Missing || status == ConfigFile::LoadStatus::Unreadable) return out;
  for (const std::string& key : cfg.keys(SECTION))
    if (cfg.get_bool(SECTION, key, false)) out[key] = true;
  return out;
}

// Reads the whole file for each call, so a caller with many trials does better to take won_ids
// once.
bool TrialProgress::is_won(const std::string& trial_id) const { return dict_bool(won_ids(), trial_id, false); }

bool TrialProgress::mark_won(const std::string& trial_id) {
  if (trial_id.empty()) return true;
  if (ConfigFile::update_key(_save_file, SECTION, trial_id, true)) return true;
  Log::warning("TrialProgress: could not save " + _save_file);
  save_failed.emit(_save_file);
  return false;
}

Dict TrialProgress::match_config(const Dict& trial) {
  // A field that is missing or blank takes the fallback, and surrounding spaces are cut off.
  auto text_or = [&trial](const char* key, const char* fallback) {
    const std::string value = text::trim(dict_str(trial, key));
    return value.empty() ? std::string(fallback) : value;
  };
  return Dict{{"mode", "1v1"},
              {"ai_difficulty", "hard"},
              {"player_faction", text_or("player_faction", DEFAULT_PLAYER_FACTION)},
              {"enemy_faction", text_or("enemy_faction", DEFAULT_ENEMY_FACTION)},
              {"player_hero", PLAYER_HERO},
              {"enemy_hero", ENEMY_HERO},
              {"is_challenge_mode", false},
              {"challenge_id", ""},
              {"story_battle", true},
              {"trial", dict::to_str(dict::get(trial, "id"))},
              {"story_rounds", 1},
              {"objectives", Dict{{"defeat", "all"}}},
              {"player_board", dict_arr(trial, "player_board")},
              {"enemy_board", dict_arr(trial, "enemy_board")}};
}
