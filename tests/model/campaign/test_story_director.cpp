/*
 * Drives the director through small fixture chapters and checks what it reports and what it leaves
 * in the campaign state. Showing a node records progress, may take a checkpoint and applies the
 * entry effects; choosing then tells the caller to go to another node or to leave the scene. For a
 * battle, the state takes a snapshot, and later either records a result and yields the return node
 * or abandons the fight and restores the snapshot. Each test builds its own Story, because these
 * calls change shared state.
 */
#include "model/campaign/story_director.h"

#include <gtest/gtest.h>

#include "campaign_test_support.h"
#include "core/log.h"

using campaign_test::ScratchDir;

namespace {

// The order of the members matters: setup() needs dir, the engine is built on the state, and the
// director uses both.
struct Story {
  ScratchDir dir{"director"};
  CampaignState state{setup()};
  LogCapture quiet;
  StoryEngine engine{campaign_test::engine_setup(state)};
  // The two ids are the fallback heroes for player and enemy when a battle names none.
  StoryDirector director{state, engine, {"hero_a", "hero_b"}};
  CampaignStateSetup setup() {
    CampaignStateSetup s;
    s.save_path = dir.path(CampaignState::SAVE_PATH);
    return s;
  }
};

}  // namespace

TEST(StoryPacing, TypewriterAndTimerTable) {
  EXPECT_DOUBLE_EQ(StoryPacing::write_seconds(14), 0.35);
  EXPECT_DOUBLE_EQ(StoryPacing::write_seconds(0), 0.35);
  EXPECT_DOUBLE_EQ(StoryPacing::write_seconds(420), 10.0);
  // 420 characters written over 10 seconds come at 42 a second, so 210 are shown after 5 seconds.
  // An empty text still takes the 0.35 seconds checked above.
  EXPECT_EQ(StoryPacing::shown_chars(420, 5.0), 210u);
  EXPECT_EQ(StoryPacing::shown_chars(420, 10.0), 420u);
  EXPECT_EQ(StoryPacing::shown_chars(14, 0.0), 0u);
  struct Case {
    int def, visible, index;
  };
  // The default index is held within the visible choices: 5 of 2 becomes 1, and -1 of 2 becomes 0.
  // With no choices there is nothing to pick, and the result is -1.
  for (const Case& c : {Case{5, 2, 1}, Case{-1, 2, 0}, Case{1, 3, 1}, Case{0, 0, -1}})
    EXPECT_EQ(StoryPacing::timed_index(c.def, c.visible), c.index) << c.def << " of " << c.visible;
}

TEST(StoryDirector, ShowingANodeRecordsAndFiltersChoices) {
  Story s;
  const auto shown = s.director.show("prologue_start");
  EXPECT_EQ(s.state.current_node_id, "prologue_start");
  EXPECT_TRUE(s.state.is_node_discovered("prologue", "prologue_start"));
  ASSERT_EQ(shown.choices.size(), 3u) << "the choice whose requirement fails is left out";
  EXPECT_EQ(shown.choices[2]["text"], "Map");
  // Two or more choices take a checkpoint, before the on-enter effects.
  EXPECT_TRUE(s.state.has_checkpoint("prologue", "prologue_start"));
  EXPECT_FALSE(s.state.checkpoints["prologue"]["prologue_start"]["story_flags"].contains("visits"));
  EXPECT_EQ(s.state.get_flag("visits"), 1.0);
  s.director.show("prologue_start");
  EXPECT_EQ(s.state.get_flag("visits"), 2.0) << "on-enter effects apply at every entry";
  // Showing a node is enough to write the save; no choice has been made here.
  EXPECT_TRUE(FileIO::exists(s.dir.path(CampaignState::SAVE_PATH)));
}

TEST(StoryDirector, TimerComesFromTheFirstPositiveTimedChoice) {
  Story s;
  const auto shown = s.director.show("pro_walk");
  EXPECT_DOUBLE_EQ(shown.timer_seconds, 4.0);
  EXPECT_EQ(StoryPacing::timed_index(shown.timer_default, static_cast<int>(shown.choices.size())), 2);
}

TEST(StoryDirector, ChoicesLeadWhereTheirNextNodeSays) {
  struct Case {
    const char* name;
    size_t index;
    StoryDirector::Leave leave;
    const char* next;
  };
  const Case cases[] = {
      {"plain", 0, StoryDirector::Leave::None, "pro_walk"},
      {"battle", 1, StoryDirector::Leave::Battle, ""},
      {"map", 2, StoryDirector::Leave::WorldMap, ""},
  };
  for (const Case& c : cases) {
    // A fresh story per case, because choosing changes the state the next case would start from.
    Story s;
    s.director.show("prologue_start");
    const auto taken = s.director.choose(c.index);
    EXPECT_EQ(taken.leave, c.leave) << c.name;
    EXPECT_EQ(taken.next_node, c.next) << c.name;
  }
  Story s;
  s.director.show("pro_walk");
  // choose() also accepts a choice as a Dict, so the index is spelled as size_t to select the
  // overload by position.
  const auto no_next = s.director.choose(size_t{0});
  EXPECT_TRUE(no_next.no_next);
  // An index past the last choice is reported as ignored instead of being read from the list.
  EXPECT_TRUE(s.director.choose(size_t{9}).ignored);
}

TEST(StoryDirector, MissingAndSpecialNodesLeaveTheScene) {
  Story s;
  const auto missing = s.director.show("nope");
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.leave, StoryDirector::Leave::WorldMap);
  EXPECT_EQ(s.state.current_node_id, "prologue_start") << "nothing of the progress changes";
  EXPECT_EQ(s.director.show("open_flowchart").leave, StoryDirector::Leave::Flowchart);
  EXPECT_EQ(s.director.show("return_to_map").leave, StoryDirector::Leave::WorldMap);
}

TEST(StoryDirector, EndNodeRecordsOutcomeAndUnlocks) {
  Story s;
  s.director.show("pro_end");
  // The outcome recorded here is the end node's own id, while "ch1_win" below records "crossed"
  // under another key.
  EXPECT_EQ(s.state.chapter_outcomes["prologue"], "pro_end");
  EXPECT_TRUE(s.state.is_chapter_unlocked("chapter_1"));
  s.director.show("ch1_win");
  EXPECT_EQ(s.state.chapter_outcomes["side_req"], "crossed");
}

TEST(StoryDirector, BattleChoiceSnapshotsBeforeItsEffectsAndSetsReturnNodes) {
  Story s;
  s.director.show("prologue_start");
  const auto taken = s.director.choose(size_t{1});
  ASSERT_EQ(taken.leave, StoryDirector::Leave::Battle);
  EXPECT_EQ(s.state.get_flag("brave"), true);
  // The snapshot predates the choice's effects, which is what lets an abandoned battle take the
  // flag back.
  EXPECT_FALSE(s.state.before_combat["story_flags"].contains("brave"));
  EXPECT_EQ(s.state.before_combat["node"], "prologue_start");
  const Dict& c = taken.match_config;
  EXPECT_EQ(c["is_campaign_combat"], true);
  EXPECT_EQ(c["player_hero"], "hero_hum_marshal");
  EXPECT_EQ(c["campaign_id"], "prologue");
  // The file already holds the snapshot as the match begins.
  Dict written;
  ASSERT_TRUE(parse_dict(campaign_test::read_text(s.dir.path(CampaignState::SAVE_PATH)), written));
  EXPECT_EQ(written["before_combat"]["node"], "prologue_start");
  // A "_victory" node exists, no "_defeat": both return there.
  s.state.record_combat_result(false);
  // The battle was lost, yet it returns to the victory node because that is the only one that
  // exists.
  EXPECT_EQ(s.state.consume_pending_return_node(), "combat_wolves_victory");
}

TEST(StoryDirector, BattleConfigTakesConsequencesAndHeroFallbacks) {
  Story s;
  s.director.show("ch1_start");
  // A copy, so emptying the heroes changes only the choice passed to choose() and not the one the
  // director holds.
  Dict choice = s.director.current().choices[0];
  choice["combat_config"]["player_hero"] = "";
  choice["combat_config"]["enemy_hero"] = "";
  const auto taken = s.director.choose(choice);
  const Dict& c = taken.match_config;
  EXPECT_EQ(c["player_hero"], "hero_a");
  EXPECT_EQ(c["enemy_hero"], "hero_b");
  EXPECT_EQ(c["player_board"].size(), 7u);
  // Return nodes and consequences are left out of the match configuration; the state keeps the way
  // back and gives "ch1_win" after the win below.
  EXPECT_FALSE(c.contains("return_node_win"));
  EXPECT_FALSE(c.contains("consequences"));
  s.state.record_combat_result(true);
  EXPECT_EQ(s.state.consume_pending_return_node(), "ch1_win");
}

TEST(StoryDirector, AbandonedBattleUndoesTheChoiceAndResumesAtItsNode) {
  Story s;
  s.director.show("prologue_start");
  s.director.choose(size_t{1});
  // Undoes the choice made above: the "brave" flag goes, the current node is the battle's own, and
  // the chapter is entered there again.
  s.state.abandon_campaign_combat();
  EXPECT_FALSE(s.state.has_flag("brave"));
  EXPECT_EQ(s.state.current_node_id, "prologue_start");
  EXPECT_TRUE(s.state.open_map_after_match);
  EXPECT_EQ(s.engine.chapter_entry_node("prologue"), "prologue_start");
}
