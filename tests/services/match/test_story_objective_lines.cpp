#include "services/match/story_objective_lines.h"

#include <gtest/gtest.h>

#include "services/match/match_config.h"

namespace {

std::vector<std::string> texts(const std::vector<ObjectiveLine>& lines) {
  std::vector<std::string> out;
  for (const ObjectiveLine& l : lines) out.push_back(l.text + "|" + l.state);
  return out;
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
  StoryBattleProgress after_two;
  after_two.round = 3;
  after_two.fights_done = 2;
  StoryBattleProgress guard_fell = after_two;
  guard_fell.fallen = {"card_guard"};
  guard_fell.outcome = -1;
  StoryObjectives kill_boss;
  kill_boss.defeat = "card_boss";
  StoryBattleProgress boss_down;
  boss_down.enemy_cards = {"card_minion"};
  boss_down.outcome = 1;
  const Case cases[] = {
      {"no objectives: defeat all", {}, {}, {"Defeat all enemies|pending", "Round 1/5|info"}},
      {"survive and protect", defend, after_two,
       {"Survive 2/3 rounds|pending", "card_guard must survive|pending", "Round 3/5|info"}},
      {"the guard fell", defend, guard_fell,
       {"Survive 2/3 rounds|failed", "card_guard must survive|failed", "Round 3/5|info"}},
      {"named foe down", kill_boss, boss_down, {"Defeat card_boss|done", "Round 1/5|info"}},
  };
  for (const Case& c : cases) {
    MatchConfig config;
    config.story_battle = true;
    config.objectives = c.goals;
    EXPECT_EQ(texts(story_objective_lines(config, c.progress, nullptr, nullptr)), c.lines) << c.name;
  }
}

TEST(StoryObjectiveLines, StorySkillsAreInfoLines) {
  MatchConfig config;
  config.story_rounds = 0;  // counts as one
  config.story_skills = {Dict{{"id", "camp_x"}, {"name", "Rally"}}};
  const auto lines = story_objective_lines(config, {}, nullptr, nullptr);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].kind, "skill");
  EXPECT_EQ(lines[1].text, "Skill: Rally");
  EXPECT_EQ(lines[1].state, "info");
  EXPECT_EQ(lines[2].text, "Round 1/1");
}
