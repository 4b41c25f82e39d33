#pragma once
// Whether the guided first match has been offered and done, in tutorial.cfg,
// and which match becomes it. A returning player (who signed in to an account
// of their own, or took one over with a link code) is never turned into a
// tutorial match again. Nothing is held in memory: every query reads the file,
// every change reads it, sets one key and writes it back whole.
#include <QString>
#include <array>
#include <string>

#include "core/dict.h"
#include "core/signal.h"

class TutorialState {
 public:
  static constexpr const char* FILE_NAME = "tutorial.cfg";
  static constexpr const char* SECTION = "tutorial";
  // The guided match's heroes: the packaged humans' and undeads' first heroes.
  static constexpr const char* PLAYER_HERO = "hero_elected";
  static constexpr const char* ENEMY_HERO = "hero_healer";
  // The coach's steps in order; each has the text "tutorial.<id>" and may
  // have a touch variant "tutorial.<id>.touch".
  static constexpr int STEP_COUNT = 17;
  static constexpr std::array<const char*, STEP_COUNT> STEP_IDS = {
      "welcome", "buy",    "board",      "heroes", "gold",       "buy_phase", "skill_tree", "skill_pick", "tavern_buttons",
      "inspect", "end_turn", "hero_cast", "combat", "hero_skill", "combat_end", "xp",        "done"};

  explicit TutorialState(QString path) : _path(std::move(path)) {}

  bool was_offered() const;
  bool is_offered() const { return was_offered(); }
  bool is_done() const;
  bool should_offer() const { return !was_offered() && !is_done(); }
  bool mark_offered();
  // Offered first, then done.
  bool mark_done();
  // An empty file: both flags read false again.
  bool reset();

  // The configuration to start: the first local match of a player never
  // guided becomes the guided one (tutorial, no Skip) and offered is stored.
  // Replays, story battles (trials included), resumed matches and every match
  // played on or against the server pass unchanged and store nothing, so the
  // next local match is the guided one. The argument is never changed.
  Dict prepare_first_match(const Dict& config);
  // The guided match the tutorial tile starts on demand.
  static Dict match_config(bool skippable = false);

  const QString& path() const { return _path; }
  // A write that failed (the path); the flag then stays unset.
  Signal<const std::string&> save_failed;

 private:
  bool _store(const std::string& key, bool value);
  QString _path;
};
