/*
 * Checks the text, state and order of the objective lines built for a story battle, and how those
 * lines are settled once the battle is over. Each table row pairs a set of goals with a moment of
 * progress and lists the lines expected from them, first without a language manager and then with
 * one that reads the real tables. Goals come first, then the cards to protect, then skills, and
 * the round line closes the list. The settling test starts from ready-made lines, so it does not
 * depend on how they were built.
 */
#include "services/match/story_objective_lines.h"

#include <gtest/gtest.h>

#include "model/data/i18n_manager.h"
#include "services/match/match_config.h"

namespace {

// Joins text and state so that one comparison covers both; the remaining field of a line is not
// compared.
std::vector<std::string> texts(const std::vector<ObjectiveLine>& lines) {
  std::vector<std::string> out;
  for (const ObjectiveLine& l : lines) out.push_back(l.text + "|" + l.state);
  return out;
}

// An outcome of 0 means the fight still goes on. In round 3 of 3 that keeps the survival goal
// pending, while 1 and -1 both turn it to done.
StoryBattleProgress at_round(int round, int outcome = 0) {
  StoryBattleProgress p;
  p.round = round;
  p.outcome = outcome;
  return p;
}

}  // namespace

TEST(StoryObjectiveLines, GoalsProtectSkillsAndRoundInOrder) {
  struct Case {
    const char* name;
    StoryObjectives goals;
    StoryBattleProgress progress;
    std::vector<std::string> lines;
  };
  StoryObjectives defend;
  defend.survive_rounds = 3;
  defend.protect_required = {"card_guard"};
  StoryBattleProgress guard_fell = at_round(3, -1);
  guard_fell.fallen = {"card_guard"};
  StoryObjectives kill_boss;
  kill_boss.defeat = "card_boss";
  StoryBattleProgress boss_down = at_round(1, 1);
  // enemy_cards holds the foes still standing: card_boss is not among them, so its goal is done
  // although a minion remains.
  boss_down.enemy_cards = {"card_minion"};
  StoryObjectives all;
  all.defeat = "all";
  StoryBattleProgress cleared = at_round(2, 1);
  // The goal "all" is decided by this flag, not by the list of enemy cards.
  cleared.enemies_left = false;
  StoryObjectives twice;
  twice.protect = {"card_guard", "card_scout"};
  twice.protect_required = {"card_guard"};
  const Case cases[] = {
      {"no objectives: no lines at all", {}, {}, {}},
      {"survive at the start: the round fought counts", defend, at_round(1),
       {"Survive 1/3 rounds|pending", "card_guard must survive|pending", "Round 1/5|info"}},
      {"survive in its last round, still fighting", defend, at_round(3),
       {"Survive 3/3 rounds|pending", "card_guard must survive|pending", "Round 3/5|info"}},
      {"survived", defend, at_round(3, 1),
       {"Survive 3/3 rounds|done", "card_guard must survive|pending", "Round 3/5|info"}},
      {"the guard fell", defend, guard_fell,
       {"Survive 3/3 rounds|done", "card_guard must survive|failed", "Round 3/5|info"}},
      {"protected and required: once, as required", twice, at_round(1),
       {"card_guard must survive|pending", "Protect card_scout|pending", "Round 1/5|info"}},
      {"named foe down", kill_boss, boss_down, {"Defeat card_boss|done", "Round 1/5|info"}},
      {"all enemies standing", all, at_round(1), {"Defeat all enemies|pending", "Round 1/5|info"}},
      {"all enemies down", all, cleared, {"Defeat all enemies|done", "Round 2/5|info"}},
  };
  // Without a language manager the lines come out in English with cards named by id. The 5 in
  // "Round 1/5" is the config's default, as no case sets story_rounds.
  for (const Case& c : cases) {
    MatchConfig config;
    config.story_battle = true;
    config.objectives = c.goals;
    EXPECT_EQ(texts(story_objective_lines(config, c.progress, nullptr, nullptr)), c.lines) << c.name;
  }
}

// The lines read from the packaged tables in both languages; a story skill
// given by a campaign reward shows the reward's name, never its id, and a
// skill without any name gives no line.
TEST(StoryObjectiveLines, TheLinesInBothLanguagesNameARewardSkillByItsReward) {
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_CONTENT) + "/data/locale";
  I18nManager i18n(setup);
  MatchConfig config;
  config.story_battle = true;
  config.story_rounds = 0;  // counts as one
  config.objectives.survive_rounds = 2;
  config.objectives.protect = {"card_guard"};
  config.story_skills = {Dict{{"id", "camp_kyle_rally"}}, Dict{{"id", "no_name_anywhere"}}};
  struct Case {
    const char* lang;
    std::vector<std::string> lines;
  } cases[] = {
      {"en", {"Survive 1/2 rounds|pending", "Protect card_guard|pending", "Skill: Rally|info", "Round 1/1|info"}},
      {"ru", {"Продержитесь раундов: 1/2|pending", "Защитите: card_guard|pending", "Навык: Сбор|info",
              "Раунд 1/1|info"}},
  };
  // One manager serves both languages, so the second pass also shows that no wording of the first
  // is kept.
  for (const Case& c : cases) {
    i18n.switch_language(c.lang, false);
    EXPECT_EQ(texts(story_objective_lines(config, at_round(1), nullptr, &i18n)), c.lines) << c.lang;
  }
}

TEST(StoryObjectiveLines, SettledLinesLeaveNothingPending) {
  const std::vector<ObjectiveLine> lines = {
      {"goal", "g", "pending"}, {"protect", "p", "pending"}, {"protect", "f", "failed"}, {"round", "r", "info"}};
  auto states = [](const std::vector<ObjectiveLine>& l) {
    std::vector<std::string> out;
    for (const ObjectiveLine& x : l) out.push_back(x.state);
    return out;
  };
  // A goal still pending follows the result, done on a win and failed on a loss. A pending protect
  // line becomes done either way, since the card did not fall; failed and info lines are left as
  // they are.
  EXPECT_EQ(states(settled_objective_lines(lines, true)), (std::vector<std::string>{"done", "done", "failed", "info"}));
  EXPECT_EQ(states(settled_objective_lines(lines, false)), (std::vector<std::string>{"failed", "done", "failed", "info"}));
}
