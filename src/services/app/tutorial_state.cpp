/*
 * Keeps two flags, offered and done, in one settings file and turns a match configuration into the
 * guided one. read_flag loads the file for each question, and _store changes one key and reports a
 * failed write through the log and save_failed. prepare_first_match ties both sides together: it
 * asks should_offer and stores offered when it returns a guided match.
 */
#include "services/app/tutorial_state.h"

#include "core/config_file.h"
#include "core/log.h"

namespace {
bool read_flag(const QString& path, const char* key) {
  ConfigFile cfg;
  // The load result is not needed: a missing key reads as false.
  cfg.load(path.toStdString());
  return cfg.get_bool(TutorialState::SECTION, key, false);
}

}  // namespace

bool TutorialState::was_offered() const { return read_flag(_path, "offered"); }

bool TutorialState::is_done() const { return read_flag(_path, "done"); }

bool TutorialState::_store(const std::string& key, bool value) {
  const std::string path = _path.toStdString();
  if (ConfigFile::update_key(path, SECTION, key, value)) return true;
  Log::warning("TutorialState: could not save " + path);
  save_failed.emit(path);
  return false;
}

bool TutorialState::mark_offered() { return _store("offered", true); }

bool TutorialState::mark_done() {
  const bool offered = _store("offered", true);
  // The second write is tried even when the first failed, and the result is true when both were
  // stored.
  return _store("done", true) && offered;
}

bool TutorialState::reset() {
  const std::string path = _path.toStdString();
  if (ConfigFile().save(path)) return true;
  Log::warning("TutorialState: could not save " + path);
  save_failed.emit(path);
  return false;
}

Dict TutorialState::prepare_first_match(const Dict& config) {
  Dict out = config.is_object() ? config : Dict::object();
  // A configuration that is already a tutorial passes through before the file is read.
  if (dict_bool(out, "tutorial") || !should_offer()) return out;
  // Played back, a fixed story or an online match picked up again: never the
  // first match to learn on. Any other first match is, online ones included.
  for (const char* key : {"replay", "story_battle", "resumed"})
    if (dict_bool(out, key)) return out;
  out["tutorial"] = true;
  out["tutorial_skippable"] = false;
  // The guided configuration is returned even if this write fails; offered then stays unset and a
  // later match can become the guided one.
  mark_offered();
  return out;
}

Dict TutorialState::match_config(bool skippable) {
  return Dict{{"mode", "1v1"},
              {"ai_difficulty", "easy"},
              {"player_faction", "Humans"},
              {"player_hero", PLAYER_HERO},
              {"enemy_faction", "undeads"},
              {"enemy_hero", ENEMY_HERO},
              {"draft_in_game", false},
              {"is_challenge_mode", false},
              {"challenge_id", ""},
              {"tutorial", true},
              {"tutorial_skippable", skippable}};
}
