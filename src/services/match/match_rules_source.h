#pragma once
// The rules table of the matches the program starts. Whoever starts a match
// reads it here (read()) and hands it to the match's setup; the match's
// screens read that one table (PlayerState::rules(), the model's rules()).
// The file is read afresh for every match, so a table the admin panel saves
// is the next match's; the fight timers it saves count at once, even where
// the file cannot be read back.
#include <optional>
#include <string>

#include "core/dict.h"
#include "model/combat/combat_timers.h"
#include "model/match/rules/game_rules.h"
#include "services/match/fight_timer_settings.h"

class MatchRulesSource : public FightTimerSettings {
 public:
  // path: the rules file; empty: the content's data/rules.json as it stands when read.
  explicit MatchRulesSource(std::string path = {}) : _path(std::move(path)) {}

  std::string path() const;
  // Another rules file; the timers saved before it are dropped.
  void set_path(std::string path);
  // The table the next match is played by: the file's (the defaults when it
  // is missing or no object), the timers saved since over it.
  GameRules read() const;
  CombatTimers fight_timers() const { return CombatTimers::from_rules(read()); }
  void set_fight_timers(const Dict& timers) override;

 private:
  std::string _path;
  std::optional<Dict> _timers;
};
