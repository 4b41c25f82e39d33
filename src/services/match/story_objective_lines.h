#pragma once
// The objectives of a story battle as lines for its panel: the goal, the
// rounds to survive, the cards to protect, the story skills and the round,
// each with its state. Built by the match flow; the panel only shows them.
#include <string>
#include <vector>

#include "core/dict_fwd.h"

struct MatchConfig;
class CardDatabase;
class I18nManager;

struct ObjectiveLine {
  std::string kind;   // "goal", "protect", "skill" or "round"
  std::string text;   // already localised
  std::string state;  // "pending", "done", "failed" or "info"
};

// A finished story battle: won or lost, the objectives as they ended (none
// left pending) and the display names of the watched cards that fell.
struct StoryReport {
  bool won = false;
  std::vector<ObjectiveLine> lines;
  std::vector<std::string> fallen;
  // {won, lines: [{kind, text, state}], fallen: [names]}
  Dict to_dict() const;
};

struct StoryBattleProgress {
  int round = 1;         // the fight being fought (1 for the first)
  bool enemies_left = true;
  std::vector<std::string> enemy_cards;  // standing on the enemy board
  std::vector<std::string> fallen;       // watched cards of the player's that fell
  int outcome = 0;  // 1 won, -1 lost, 0 undecided (the match still runs)
};

// The lines as the battle ended: a pending protect line held, every other
// pending line is done when the battle was won and failed when it was lost.
std::vector<ObjectiveLine> settled_objective_lines(std::vector<ObjectiveLine> lines, bool won);

std::vector<ObjectiveLine> story_objective_lines(const MatchConfig& config, const StoryBattleProgress& progress,
                                                 const CardDatabase* cards, const I18nManager* i18n);
