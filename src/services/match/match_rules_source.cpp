/*
 * Finds the rules file at each read and lays the saved fight timers over its table key by key, so
 * a timer never saved keeps the file's value.
 */
#include "services/match/match_rules_source.h"

#include <utility>

#include "core/paths.h"

std::string MatchRulesSource::path() const {
  return _path.empty() ? Paths::content_path(GameRules::RULES_PATH) : _path;
}

void MatchRulesSource::set_path(std::string path) {
  _path = std::move(path);
  _timers.reset();
}

GameRules MatchRulesSource::read() const {
  GameRules rules = GameRules::load_file(path());
  if (!_timers) return rules;
  Dict table = rules.to_dict();
  Dict timers = table.contains("timers") && table["timers"].is_object() ? table["timers"] : Dict::object();
  for (auto it = _timers->begin(); it != _timers->end(); ++it) timers[it.key()] = it.value();
  table["timers"] = std::move(timers);
  return GameRules::from_dict(table);
}

// Anything but an object is ignored, and repeated saves add up, the later value of a key winning.
void MatchRulesSource::set_fight_timers(const Dict& timers) {
  if (!timers.is_object()) return;
  if (!_timers) _timers = Dict::object();
  for (auto it = timers.begin(); it != timers.end(); ++it) (*_timers)[it.key()] = it.value();
}
