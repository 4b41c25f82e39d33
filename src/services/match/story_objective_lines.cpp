/*
 * Builds the objective lines of a story battle from the match configuration and the battle's
 * progress, keeping no state between calls. While the battle runs, story_objective_lines works out
 * every line's text and state afresh; settled_objective_lines then turns what is still pending
 * into done or failed. StoryReport::to_dict packs such lines with the result as plain data. The
 * card database and the translations may both be null, so the texts carry English fallbacks.
 */
#include "services/match/story_objective_lines.h"

#include <algorithm>

#include "core/dict.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "services/match/match_config.h"

namespace {

std::string text_of(const I18nManager* i18n, const std::string& key, const Dict& values, const std::string& fallback) {
  return i18n ? i18n->t(key, values, fallback) : I18nManager::format(fallback, values);
}

// A null database or an unknown id yields the raw id, so the line still names something.
std::string card_name(const CardDatabase* cards, const I18nManager* i18n, const std::string& id) {
  const auto card = cards ? cards->get_card(id) : nullptr;
  return card ? card->get_display_name(i18n) : id;
}

bool has(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

Dict StoryReport::to_dict() const {
  Dict rows = Dict::array();
  for (const ObjectiveLine& line : lines) rows.push_back(Dict{{"kind", line.kind}, {"text", line.text}, {"state", line.state}});
  Dict names = Dict::array();
  for (const std::string& name : fallen) names.push_back(name);
  return Dict{{"won", won}, {"lines", rows}, {"fallen", names}};
}

std::vector<ObjectiveLine> settled_objective_lines(std::vector<ObjectiveLine> lines, bool won) {
  for (ObjectiveLine& line : lines)
    if (line.state == "pending") line.state = line.kind == "protect" || won ? "done" : "failed";
  return lines;
}

std::vector<ObjectiveLine> story_objective_lines(const MatchConfig& config, const StoryBattleProgress& p,
                                                 const CardDatabase* cards, const I18nManager* i18n) {
  std::vector<ObjectiveLine> lines;
  const StoryObjectives& goals = config.objectives;
  // Without objectives the list stays empty: the skill and round lines are left out too.
  if (goals.empty()) return lines;
  if (goals.defeat == "all") {
    lines.push_back({"goal", text_of(i18n, "ui.story_battle.defeat_all", Dict::object(), "Defeat all enemies"),
                     p.enemies_left ? "pending" : "done"});
  } else if (!goals.defeat.empty()) {
    // The target counts as defeated once its id is gone from enemy_cards; with two copies listed,
    // the line stays pending until both are gone.
    lines.push_back({"goal",
                     text_of(i18n, "ui.story_battle.defeat", Dict{{"name", card_name(cards, i18n, goals.defeat)}},
                             "Defeat {name}"),
                     has(p.enemy_cards, goals.defeat) ? "pending" : "done"});
  }
  if (goals.survive_rounds > 0) {
    // The round being fought counts: the first fight reads 1 of n.
    const int done = std::min(p.round, goals.survive_rounds);
    // Reaching the last round is not enough, its fight must be decided: with 3 rounds to survive,
    // round 3 reads 3/3 but stays pending while outcome is 0.
    const bool survived = p.round >= goals.survive_rounds && p.outcome != 0;
    lines.push_back({"goal",
                     text_of(i18n, "ui.story_battle.survive", Dict{{"done", done}, {"rounds", goals.survive_rounds}},
                             "Survive {done}/{rounds} rounds"),
                     survived ? "done" : "pending"});
  }
  // A card in both lists gets one line, at its place in protect, and the stricter wording, because
  // protect_required is looked up again below.
  std::vector<std::string> watched;
  for (const std::vector<std::string>* list : {&goals.protect, &goals.protect_required})
    for (const std::string& id : *list)
      if (!has(watched, id)) watched.push_back(id);
  for (const std::string& id : watched) {
    const bool required = has(goals.protect_required, id);
    const std::string key = required ? "ui.story_battle.protect_required" : "ui.story_battle.protect";
    lines.push_back({"protect",
                     text_of(i18n, key, Dict{{"name", card_name(cards, i18n, id)}},
                             required ? "{name} must survive" : "Protect {name}"),
                     has(p.fallen, id) ? "failed" : "pending"});
  }
  for (const Dict& skill : config.story_skills) {
    const std::string name = HeroDatabase::skill_name(i18n, skill);
    if (name.empty()) continue;
    lines.push_back({"skill", text_of(i18n, "ui.story_battle.skill", Dict{{"name", name}}, "Skill: {name}"), "info"});
  }
  // The total is at least 1 and the shown round is capped at it, so round 5 of 3 reads 3/3.
  const int rounds = std::max(1, config.story_rounds);
  lines.push_back({"round",
                   text_of(i18n, "ui.story_battle.round", Dict{{"round", std::min(p.round, rounds)}, {"rounds", rounds}},
                           "Round {round}/{rounds}"),
                   "info"});
  return lines;
}
