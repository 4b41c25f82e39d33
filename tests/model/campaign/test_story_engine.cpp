/*
 * Checks the story engine against fixture campaign content: loading the index, chapter progress,
 * merged variants and consequences, text lookup and content paths. Most tests build one Story,
 * which joins a CampaignState to an engine, then change the state and ask the engine again, so the
 * expected answers show that results follow the live state. The last test wires its own engine to
 * a scratch directory to see what is left without an index. In both setups the log capture exists
 * before the engine, so warnings are recorded from construction onward.
 */
#include "model/campaign/story_engine.h"

#include <gtest/gtest.h>

#include "campaign_test_support.h"
#include "core/log.h"

using campaign_test::ScratchDir;

namespace {

// Members are constructed in the order they are declared, and the order matters: the state needs
// the path from dir, the capture must be listening before the engine is built, and the engine is
// set up from the state. Destruction runs backwards, so the engine goes before the state it works
// on.
struct Story {
  ScratchDir dir{"engine"};
  CampaignState state{setup()};
  LogCapture quiet;
  StoryEngine engine{campaign_test::engine_setup(state)};
  // Called from the initializer of state, when dir is the one member already constructed; it must
  // not touch quiet or engine.
  CampaignStateSetup setup() {
    CampaignStateSetup s;
    s.save_path = dir.path(CampaignState::SAVE_PATH);
    return s;
  }
};

}  // namespace

TEST(StoryEngine, LoadsTheIndexInOrderAndSkipsBadEntries) {
  Story s;
  EXPECT_EQ(s.engine.get_chapter_ids(),
            (std::vector<std::string>{"prologue", "chapter_1", "chapter_2", "side_null", "side_req"}));
  EXPECT_EQ(s.engine.campaign_id(), "fixture");
  EXPECT_EQ(s.engine.get_chapter_of_node("ch1_start"), "side_req") << "the later chapter owns a shared node";
  EXPECT_EQ(s.engine.get_chapter_of_node("pro_end"), "prologue");
  EXPECT_EQ(s.engine.get_all_location_ids(), (std::vector<std::string>{"loc_ford", "loc_oakhaven"}));
  // A chapter file that cannot be found costs a warning, while the other chapters still load.
  EXPECT_TRUE(s.quiet.contains(LogLevel::Warning, "StoryEngine: chapter file missing: data/campaign/missing.json"));
}

TEST(StoryEngine, PlayabilityTable) {
  struct Case {
    const char* name;
    std::function<void(CampaignState&)> prepare;
    const char* chapter;
    bool playable;
  };
  auto none = [](CampaignState&) {};
  auto finish_prologue = [](CampaignState& c) { c.set_chapter_outcome("prologue", "pro_end"); };
  const Case cases[] = {
      {"prologue from the start", none, "prologue", true},
      {"after_chapter not finished", none, "chapter_1", false},
      {"after_chapter finished", finish_prologue, "chapter_1", true},
      {"not implemented, even unlocked", [](CampaignState& c) { c.unlock_chapter("chapter_2"); }, "chapter_2", false},
      {"unlock null is met", none, "side_null", true},
      {"after and requires: only after", finish_prologue, "side_req", false},
      {"after and requires: both",
       [](CampaignState& c) {
         c.set_chapter_outcome("prologue", "pro_end");
         c.set_flag("brave", true);
       },
       "side_req", true},
      {"unknown chapter", none, "nowhere", false},
  };
  // Each row gets a fresh Story, so a flag or outcome set by one row cannot make a later one
  // playable. The state is prepared after the engine is built, so the engine has to read it at the
  // time of the question.
  for (const Case& c : cases) {
    Story s;
    c.prepare(s.state);
    EXPECT_EQ(s.engine.is_chapter_playable(c.chapter), c.playable) << c.name;
  }
}

TEST(StoryEngine, EntryNodeResumesUnfinishedAndRestartsFinished) {
  Story s;
  EXPECT_EQ(s.engine.chapter_entry_node("prologue"), "prologue_start") << "an empty start node of the prologue";
  s.state.current_chapter_id = "prologue";
  s.state.current_node_id = "pro_walk";
  EXPECT_EQ(s.engine.chapter_entry_node("prologue"), "pro_walk");
  // A recorded outcome wins over the saved position: the entry is the start node again, though the
  // test does not reset the current chapter or node itself.
  s.state.set_chapter_outcome("prologue", "pro_end");
  EXPECT_EQ(s.engine.chapter_entry_node("prologue"), "prologue_start");
  EXPECT_EQ(s.engine.chapter_entry_node("side_null"), "");
}

TEST(StoryEngine, BeginChapterMovesProgressAndUnlocksItsPlace) {
  Story s;
  // In a fresh state chapter_1 is not playable, as the table above shows, yet begin_chapter enters
  // it. Asking is_chapter_playable first is left to the caller.
  EXPECT_EQ(s.engine.begin_chapter("chapter_1"), "ch1_start");
  EXPECT_EQ(s.state.current_chapter_id, "chapter_1");
  EXPECT_TRUE(s.state.is_chapter_unlocked("chapter_1"));
  EXPECT_EQ(s.state.newly_unlocked_locations, std::vector<std::string>{"loc_ford"});
  EXPECT_EQ(s.engine.begin_chapter("side_null"), "");
}

TEST(StoryEngine, VariantsTakeTheFirstThatHolds) {
  Story s;
  const Dict node = s.engine.get_story_node("pro_walk");
  EXPECT_EQ(s.engine.with_variant(node)["text"], "Plain walk.") << "no requires always holds";
  s.state.set_flag("brave", true);
  // The same node value is merged a second time; the flag alone changes the result. The variant's
  // own "requires" is used for the choice and does not end up in the merged node.
  const Dict merged = s.engine.with_variant(node);
  EXPECT_EQ(merged["text"], "Brave walk.");
  EXPECT_EQ(merged["choices"].size(), 3u) << "members the variant does not name stay";
  EXPECT_FALSE(merged.contains("requires"));
}

TEST(StoryEngine, ConsequencesCapBoardsAtSeven) {
  Story s;
  const Dict combat = s.engine.get_story_node("ch1_start")["choices"][0]["combat_config"];
  Dict plain = s.engine.with_consequences(combat);
  EXPECT_FALSE(plain.contains("consequences"));
  EXPECT_EQ(plain["player_board"].size(), 7u);
  EXPECT_EQ(plain["enemy_board"].size(), 9u) << "a board given above the cap stays";
  // With no wave added the member is an empty array, not absent; the brave flag below adds one
  // wave holding "w1".
  EXPECT_EQ(plain["enemy_waves"], Dict::array());
  s.state.set_flag("brave", true);
  Dict brave = s.engine.with_consequences(combat);
  EXPECT_EQ(brave["player_board"].size(), 7u);
  EXPECT_EQ(brave["enemy_waves"], Dict::array({Dict::array({"w1"})}));
  EXPECT_EQ(brave["fallen_effects"]["a"]["set"]["a_fell"], true);
}

TEST(StoryEngine, TextsAndChoiceForms) {
  Story s;
  EXPECT_EQ(s.engine.resolve_choice_text(Dict::object()), "…");
  EXPECT_EQ(s.engine.resolve_character_name(Dict{{"character_key", "story.char.nobody"}}), "story.char.nobody");
  EXPECT_EQ(s.engine.resolve_location_name(Dict{{"location", "Ford"}}), "Ford");
  // Both ways of writing effects are folded into one dictionary. Where they name the same flag the
  // separate "set_flags" wins, so a is 2 and not 1, and a bare "grant_ability" is carried over.
  const Dict effects = StoryEngine::choice_effects(
      Dict{{"effects", {{"set", {{"a", 1}}}}}, {"set_flags", {{"a", 2}}}, {"grant_ability", "x"}});
  EXPECT_EQ(effects["set"]["a"], 2);
  EXPECT_EQ(effects["grant_ability"], "x");
  EXPECT_EQ(StoryEngine::choice_requires(Dict{{"requires_flag", {{"b", true}}}}), (Dict{{"b", true}}));
}

TEST(StoryEngine, DataPathsStayInsideTheContentRoot) {
  Story s;
  EXPECT_EQ(s.engine.content_file("../../etc/passwd"), "");
  EXPECT_EQ(s.engine.voice_path("n", Dict::object(), "en"), "") << "no packaged clip";
}

TEST(StoryEngine, MissingIndexFallsBackToNoChapters) {
  ScratchDir dir("noindex");
  CampaignStateSetup cs;
  cs.save_path = dir.path(CampaignState::SAVE_PATH);
  CampaignState state(cs);
  StoryEngineSetup setup;
  setup.state = &state;
  // The lambda holds dir by reference, so dir is declared before the engine and outlives it.
  setup.content_file = [&dir](const std::string& rel) { return dir.path(rel); };
  LogCapture capture;
  StoryEngine engine(setup);
  EXPECT_TRUE(engine.get_chapter_ids().empty());
  EXPECT_EQ(engine.campaign_id(), "quorval");
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "StoryEngine: missing data/campaign/index.json"));
}
