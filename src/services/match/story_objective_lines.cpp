#include "services/match/story_objective_lines.h"

#include <algorithm>

#include "core/dict.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "services/match/match_config.h"

namespace {

std::string text_of(const I18nManager* i18n, const std::string& key, const Dict& values, const std::string& fallback) {
  return i18n ? i18n->t(key, values, fallback) : I18nManager::format(fallback, values);
}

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
  const std::string settled = p.outcome > 0 ? "done" : p.outcome < 0 ? "failed" : "pending";
  if (goals.defeat.empty() || goals.defeat == "all") {
    if (goals.defeat == "all" || goals.survive_rounds <= 0)
      lines.push_back({"goal", text_of(i18n, "ui.story_battle.defeat_all", Dict::object(), "Defeat all enemies"),
                       p.enemies_left ? (p.outcome < 0 ? "failed" : "pending") : "done"});
  } else {
    const bool stands = has(p.enemy_cards, goals.defeat);
    lines.push_back({"goal",
                     text_of(i18n, "ui.story_battle.defeat", Dict{{"name", card_name(cards, i18n, goals.defeat)}},
                             "Defeat {name}"),
                     stands ? (p.outcome < 0 ? "failed" : "pending") : "done"});
  }
  if (goals.survive_rounds > 0) {
    const int done = std::min(p.fights_done, goals.survive_rounds);
    lines.push_back({"goal",
                     text_of(i18n, "ui.story_battle.survive", Dict{{"done", done}, {"rounds", goals.survive_rounds}},
                             "Survive {done}/{rounds} rounds"),
                     done >= goals.survive_rounds ? "done" : settled == "failed" ? "failed" : "pending"});
  }
  auto protect = [&](const std::string& id, bool required) {
    const std::string key = required ? "ui.story_battle.protect_required" : "ui.story_battle.protect";
    const std::string state = has(p.fallen, id) ? "failed" : p.outcome > 0 ? "done" : "pending";
    lines.push_back({"protect",
                     text_of(i18n, key, Dict{{"name", card_name(cards, i18n, id)}},
                             required ? "{name} must survive" : "Protect {name}"),
                     state});
  };
  for (const std::string& id : goals.protect) protect(id, false);
  for (const std::string& id : goals.protect_required) protect(id, true);
  for (const Dict& skill : config.story_skills) {
    const std::string id = dict_str(skill, "id");
    const std::string name = text_of(i18n, "skill." + id + ".name", Dict::object(), dict_str(skill, "name", id));
    lines.push_back({"skill", text_of(i18n, "ui.story_battle.skill", Dict{{"name", name}}, "Skill: {name}"), "info"});
  }
  const int rounds = std::max(1, config.story_rounds);
  lines.push_back({"round",
                   text_of(i18n, "ui.story_battle.round", Dict{{"round", std::min(p.round, rounds)}, {"rounds", rounds}},
                           "Round {round}/{rounds}"),
                   "info"});
  return lines;
}
