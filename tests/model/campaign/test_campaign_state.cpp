/*
 * Tests the campaign progress and its save file: flags, relationships, requirements, effects,
 * battles and checkpoints. Building a state reads the save at its path, so tests write with one
 * state and build a second on the same folder to see what reached the disk. Two kinds of snapshot
 * are covered. The one taken before a battle is cleared by a result and put back when the battle
 * is abandoned or was cut off, while a checkpoint is restored on request and leaves gold, rewards
 * and chapter outcomes alone.
 */
#include "model/campaign/campaign_state.h"

#include <gtest/gtest.h>

#include "campaign_test_support.h"
#include "core/log.h"
#include "model/campaign/campaign_rewards.h"

using campaign_test::ScratchDir;

namespace {

// A second call on the same folder continues from what the first state saved. The state keeps the
// rewards pointer, so the catalogue must outlive it; null means no rewards are configured.
CampaignState make_state(const ScratchDir& dir, const CampaignRewards* rewards = nullptr, uint64_t seed = 1) {
  CampaignStateSetup setup;
  setup.save_path = dir.path(CampaignState::SAVE_PATH);
  setup.rewards = rewards;
  setup.seed_source = [seed] { return seed; };
  return CampaignState(setup);
}

}  // namespace

TEST(CampaignState, FreshInstallHasTheStartingProgressAndWritesNothing) {
  ScratchDir dir("fresh");
  CampaignState s = make_state(dir);
  EXPECT_EQ(s.current_node_id, "prologue_start");
  EXPECT_EQ(s.current_chapter_id, "prologue");
  EXPECT_EQ(s.unlocked_locations, std::vector<std::string>{"loc_oakhaven"});
  EXPECT_EQ(s.unlocked_chapters, std::vector<std::string>{"prologue"});
  EXPECT_EQ(s.get_flag("kyle_alignment"), "idealist");
  for (const char* who : {"kyle", "lina", "garrick", "torin", "elara", "oswin"}) EXPECT_TRUE(s.characters_alive[who]);
  EXPECT_FALSE(FileIO::exists(dir.path(CampaignState::SAVE_PATH)));
}

TEST(CampaignState, AddFlagFollowsTheKindOfTheDelta) {
  struct Case {
    const char* name;
    Dict before;  // null: never set
    Dict delta;
    Dict after;
  };
  // A number added to an unset flag or to text starts from 0, so abc plus 2 is 2.0. Text is
  // appended, and a bool replaces whatever was there.
  const Case cases[] = {
      {"number on unset", Dict(), 1, 1.0},
      {"number on text", "abc", 2, 2.0},
      {"text on text", "ab", "cd", "abcd"},
      {"text on unset", Dict(), "cd", "cd"},
      {"bool sets", 3, true, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir("add");
    CampaignState s = make_state(dir);
    if (!c.before.is_null()) s.set_flag("f", c.before);
    s.add_flag("f", c.delta);
    EXPECT_EQ(s.get_flag("f"), c.after) << c.name;
    // JSON equality treats 1 and 1.0 as the same, so the check above cannot see that sums are
    // stored as floating point. This one does.
    EXPECT_EQ(s.get_flag("f").is_number_float(), c.after.is_number_float()) << c.name;
  }
}

TEST(CampaignState, RequirementsTable) {
  ScratchDir dir("req");
  CampaignState s = make_state(dir);
  struct Case {
    const char* name;
    std::function<void(CampaignState&)> prepare;
    Dict reqs;
    bool holds;
  };
  auto none = [](CampaignState&) {};
  // The operand is named val here and value in the table below; both spellings are read.
  const Dict at_least_two = {{"rel_lina", {{"op", ">="}, {"val", 2}}}};
  // Prefixes choose the source: rel_ reads a relationship, where an absent one counts as 0, and
  // alive_ reads whether a character lives. Other names are flags, and an unset flag fails its
  // test even for false or !=. Numbers compare by value, so 2 equals 2.0, but the text 1 does not
  // equal the number 1. In the last case a holds and b is unset, so the whole requirement fails.
  const Case cases[] = {
      {"empty holds", none, Dict::object(), true},
      {"false on an unset flag fails", none, {{"seen", false}}, false},
      {"!= on an unset flag fails", none, {{"seen", {{"op", "!="}, {"value", 1}}}}, false},
      {"false once set to false", [](CampaignState& c) { c.set_flag("seen", false); }, {{"seen", false}}, true},
      {"rel 1 is not >= 2", [](CampaignState& c) { c.set_relationship("lina", 1); }, at_least_two, false},
      {"rel 2 is >= 2", [](CampaignState& c) { c.set_relationship("lina", 2); }, at_least_two, true},
      {"rel 3 is >= 2", [](CampaignState& c) { c.set_relationship("lina", 3); }, at_least_two, true},
      {"rel 2 equals 2.0", [](CampaignState& c) { c.set_relationship("lina", 2); }, {{"rel_lina", 2.0}}, true},
      {"absent rel counts as 0", none, {{"rel_garrick", 0}}, true},
      {"alive false before a kill", none, {{"alive_torin", false}}, false},
      {"alive false after a kill", [](CampaignState& c) { c.set_character_alive("torin", false); }, {{"alive_torin", false}}, true},
      {"< on numbers", [](CampaignState& c) { c.set_flag("n", 1.5); }, {{"n", {{"op", "<"}, {"value", 2}}}}, true},
      {"> reads a bool as 1", [](CampaignState& c) { c.set_flag("b", true); }, {{"b", {{"op", ">"}, {"value", 0}}}}, true},
      {"ordering on a word fails", [](CampaignState& c) { c.set_flag("w", "high"); }, {{"w", {{"op", ">="}, {"value", 1}}}}, false},
      {"unknown op means ==", [](CampaignState& c) { c.set_flag("w", "a"); }, {{"w", {{"op", "~"}, {"value", "a"}}}}, true},
      {"text is not a number", [](CampaignState& c) { c.set_flag("w", "1"); }, {{"w", 1}}, false},
      {"first failing member decides", [](CampaignState& c) { c.set_flag("a", 1); }, {{"a", 1}, {"b", 1}}, false},
  };
  for (const Case& c : cases) {
    ScratchDir fresh("req_case");
    // Each case needs its own state, or flags set by an earlier one would count in the next.
    CampaignState st = make_state(fresh);
    c.prepare(st);
    EXPECT_EQ(st.meets_requires(c.reqs), c.holds) << c.name;
  }
}

TEST(CampaignState, EffectsApplyInTheirFixedOrder) {
  ScratchDir dir("effects");
  CampaignState s = make_state(dir);
  std::vector<std::string> seen;
  s.flag_changed.connect([&seen](const std::string& f, const Dict& v) { seen.push_back(f + "=" + v.dump()); });
  std::vector<std::string> granted;
  s.ability_granted.connect([&granted](const std::string& id) { granted.push_back(id); });
  // The members are listed out of order on purpose of the check below: set runs first, then
  // relationships, kill and revive. Lina is therefore killed and then revived and ends up alive;
  // with the last two swapped she would stay dead. The 2.9 is cut to 2, the blank location unlocks
  // nothing, and an add that is not an object is skipped without stopping the rest.
  s.apply_effects({{"grant_card", "card_story_x"},
                   {"revive", {"lina"}},
                   {"kill", {"lina"}},
                   {"relationships", {{"lina", 2.9}}},
                   {"set", {{"a", 1}}},
                   {"unlock_location", "  "},
                   {"unlock_chapter", "chapter_1"},
                   {"grant_ability", "camp_fire"},
                   {"add", "not an object"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "rel_lina=2", "alive_lina=false", "alive_lina=true"}));
  EXPECT_TRUE(s.is_character_alive("lina"));
  EXPECT_EQ(s.get_relationship("lina"), 2);
  EXPECT_TRUE(s.is_chapter_unlocked("chapter_1"));
  EXPECT_EQ(s.unlocked_locations, std::vector<std::string>{"loc_oakhaven"});
  EXPECT_EQ(granted, std::vector<std::string>{"camp_fire"});
  EXPECT_EQ(s.campaign_cards, std::vector<std::string>{"card_story_x"});
}

TEST(CampaignState, SaveLoadRoundTripKeepsEveryField) {
  ScratchDir dir("roundtrip");
  {
    CampaignState s = make_state(dir);
    s.set_flag("brave", true);
    s.add_relationship("lina", 3);
    s.unlock_location("loc_ford");
    s.discover_node("prologue", "prologue_start");
    s.save_checkpoint("prologue", "prologue_start");
    s.campaign_gold = 17;
    s.set_chapter_outcome("prologue", "pro_end");
    ASSERT_TRUE(s.save_progress());
  }
  const std::string text = campaign_test::read_text(dir.path(CampaignState::SAVE_PATH));
  EXPECT_NE(text.find("\n\t\"version\": 3"), std::string::npos) << "tab-indented, version 3";
  CampaignState back = make_state(dir);
  EXPECT_EQ(back.get_flag("brave"), true);
  EXPECT_EQ(back.get_relationship("lina"), 3);
  // The list of new locations is saved too, so a location not yet seen stays marked as new after a
  // restart.
  EXPECT_EQ(back.newly_unlocked_locations, std::vector<std::string>{"loc_ford"});
  EXPECT_TRUE(back.is_node_discovered("prologue", "prologue_start"));
  EXPECT_TRUE(back.has_checkpoint("prologue", "prologue_start"));
  EXPECT_EQ(back.campaign_gold, 17);
  EXPECT_TRUE(back.is_chapter_finished("prologue"));
}

TEST(CampaignState, SavesLoadedFromFixtures) {
  struct Case {
    const char* file;
    bool read;
    std::vector<std::string> chapters;
    std::vector<std::string> locations;
  };
  // The starting chapter and location are added behind those of a save that lacks them. Values of
  // the wrong kind still count as a read save, while a cut file or a list at the root does not.
  const Case cases[] = {
      {"version1_no_prologue.json", true, {"chapter_1", "prologue"}, {"loc_village", "loc_oakhaven"}},
      {"truncated.json", false, {"prologue"}, {"loc_oakhaven"}},
      {"array_root.json", false, {"prologue"}, {"loc_oakhaven"}},
      {"wrong_kinds.json", true, {"prologue"}, {"loc_oakhaven"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir("fixture");
    const std::string path = dir.copy_save(c.file);
    // Read before the state is built, because a damaged file is moved to its .bad name during
    // loading.
    const std::string before = campaign_test::read_text(path);
    LogCapture quiet;
    CampaignStateSetup setup;
    setup.save_path = path;
    CampaignState s(setup);
    EXPECT_EQ(s.load_save(), c.read) << c.file;
    EXPECT_EQ(s.unlocked_chapters, c.chapters) << c.file;
    EXPECT_EQ(s.unlocked_locations, c.locations) << c.file;
    EXPECT_EQ(s.get_flag("kyle_alignment"), "idealist") << c.file;
    // Loading never rewrites a save without a battle in it; a damaged one is
    // moved aside whole, so the next save cannot write over it.
    if (c.read) {
      EXPECT_EQ(campaign_test::read_text(path), before) << c.file;
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.file;
      EXPECT_EQ(campaign_test::read_text(path + ".bad"), before) << c.file;
    }
  }
}

// A save cut short keeps what still reads (its gold and chapters before the
// cut) and the damaged file whole beside it; the next save writes anew and
// loses neither. A save too large to be one is kept aside unread.
TEST(CampaignState, ADamagedSaveKeepsWhatReadsAndIsNeverWrittenOver) {
  const std::string sound =
      R"({"version": 3, "campaign_gold": 4242, "unlocked_chapters": ["prologue", "chapter_1"], "current_node_id": "ch1_gate"})";
  struct Case {
    const char* what;
    std::string text;
    int64_t gold;
    std::vector<std::string> chapters;
  } cases[] = {
      {"missing its last brace", sound.substr(0, sound.size() - 1), 4242, {"prologue", "chapter_1"}},
      {"cut inside its last text", sound.substr(0, sound.size() - 6), 4242, {"prologue", "chapter_1"}},
      {"garbage", "\x7f\x01{{", 0, {"prologue"}},
      {"too large", sound.substr(0, sound.size() - 1) + ", \"pad\": \"" + std::string(CampaignState::MAX_SAVE_BYTES, 'x') + "\"}",
       0, {"prologue"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("damaged");
    const std::string path = dir.path(CampaignState::SAVE_PATH);
    ASSERT_TRUE(FileIO::write_atomic(path, c.text));
    LogCapture quiet;
    CampaignState s = make_state(dir);
    EXPECT_EQ(s.campaign_gold, c.gold);
    EXPECT_EQ(s.unlocked_chapters, c.chapters);
    EXPECT_EQ(campaign_test::read_text(path + ".bad"), c.text);
    ASSERT_TRUE(s.save_progress());
    // This state loads the file just written, which is sound, so nothing is moved aside a second
    // time and no .bad.1 appears.
    CampaignState again = make_state(dir);
    EXPECT_EQ(again.campaign_gold, c.gold);
    EXPECT_EQ(again.unlocked_chapters, c.chapters);
    EXPECT_EQ(campaign_test::read_text(path + ".bad"), c.text) << "the kept copy stays as it was";
    EXPECT_FALSE(FileIO::exists(path + ".bad.1"));
  }
}

TEST(CampaignState, WrongKindsInTheSaveReadAsTheirDefaults) {
  ScratchDir dir("kinds");
  dir.copy_save("wrong_kinds.json");
  LogCapture quiet;
  CampaignState s = make_state(dir);
  // These values are not the starting ones, so they show that the rest of the save is still read
  // when some of its members have the wrong kind.
  EXPECT_EQ(s.get_relationship("lina"), 3);
  EXPECT_EQ(s.owned_rewards("kyle"), std::vector<std::string>{"r1"});
  EXPECT_EQ(s.campaign_gold, 12);
}

TEST(CampaignState, InterruptedBattleIsRolledBackAtLoad) {
  ScratchDir dir("interrupted");
  const std::string path = dir.copy_save("interrupted_battle.json");
  // No call besides the construction is needed: a save that still holds a battle snapshot means
  // the battle never ended, and the snapshot is put back. Unlike abandoning, this does not ask for
  // the map to open.
  CampaignState s = make_state(dir);
  EXPECT_EQ(s.campaign_gold, 40);
  EXPECT_EQ(s.current_node_id, "ch1_bridge");
  EXPECT_EQ(s.current_chapter_id, "chapter_1");
  EXPECT_EQ(s.get_flag("kyle_alignment"), "pragmatist");
  EXPECT_FALSE(s.has_flag("took_bribe"));
  EXPECT_EQ(s.get_relationship("lina"), 2);
  EXPECT_FALSE(s.open_map_after_match);
  EXPECT_FALSE(s.is_in_campaign_combat());
  Dict written;
  ASSERT_TRUE(parse_dict(campaign_test::read_text(path), written));
  // The rolled-back state is written at once with an empty snapshot, so the next load does not
  // roll back again.
  EXPECT_EQ(written["before_combat"], Dict::object());
  EXPECT_EQ(written["campaign_gold"], 40);
}

TEST(CampaignState, ReturnNodesTable) {
  struct Case {
    const char* name;
    const char *ret, *win, *lose;
    bool won;
    const char* answer;
  };
  // The node for the actual outcome comes first and the general one is used when it is blank. With
  // just a lose node set, even a win goes there, so the story has somewhere to continue.
  const Case cases[] = {
      {"all set, win", "r", "w", "l", true, "w"},
      {"all set, loss", "r", "w", "l", false, "l"},
      {"general only, win", "r", "", "", true, "r"},
      {"general only, loss", "r", "", "", false, "r"},
      {"lose only, win", "", "", "l", true, "l"},
      {"nothing", "", "", "", true, ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir("ret");
    CampaignState s = make_state(dir);
    s.begin_campaign_combat(std::string(" ") + c.ret + " ", c.win, c.lose);
    EXPECT_FALSE(s.last_combat_won);
    s.record_combat_result(c.won);
    EXPECT_EQ(s.consume_pending_return_node(), c.answer) << c.name;
    // The first call used the node up, so a second one cannot send the player there again.
    EXPECT_EQ(s.consume_pending_return_node(), "") << c.name;
  }
}

TEST(CampaignState, AbandonUndoesTheBattleChoiceAndOpensTheMap) {
  ScratchDir dir("abandon");
  CampaignState s = make_state(dir);
  s.current_node_id = "ch1_start";
  s.campaign_gold = 20;
  // The snapshot has to be taken before the choice changes anything. Gold goes from 20 to 3
  // afterwards, and abandoning brings back 20, the old node, and the flags and locations as they
  // were here.
  s.remember_before_combat("ch1_start");
  s.set_flag("brave", true);
  s.unlock_location("loc_ford");
  s.campaign_gold = 3;  // spent in the story tavern
  s.current_node_id = "combat_x";
  s.begin_campaign_combat("a", "b", "c");
  s.save_progress();
  s.abandon_campaign_combat();
  EXPECT_FALSE(s.has_flag("brave"));
  EXPECT_EQ(s.unlocked_locations, std::vector<std::string>{"loc_oakhaven"});
  EXPECT_EQ(s.campaign_gold, 20);
  EXPECT_EQ(s.current_node_id, "ch1_start");
  EXPECT_TRUE(s.open_map_after_match);
  EXPECT_EQ(s.consume_pending_return_node(), "");
  // What was written is the rolled-back state.
  CampaignState back = make_state(dir);
  EXPECT_EQ(back.campaign_gold, 20);
  EXPECT_FALSE(back.has_flag("brave"));
}

TEST(CampaignState, RestoreCheckpointKeepsGoldRewardsAndOutcomes) {
  ScratchDir dir("restore");
  CampaignState s = make_state(dir);
  s.set_flag("x", 1);
  // The checkpoint holds x as 1. The gold, reward and outcome set after it must survive the
  // restore, while x returns from 2 to 1 and the current node becomes p1.
  s.save_checkpoint("prologue", "p1");
  s.set_flag("x", 2);
  s.campaign_gold = 50;
  s.hero_rewards["kyle"] = Dict::array({"a1"});
  s.set_chapter_outcome("prologue", "done");
  s.current_node_id = "elsewhere";
  EXPECT_FALSE(s.restore_checkpoint("prologue", "nowhere"));
  ASSERT_TRUE(s.restore_checkpoint("prologue", "p1"));
  EXPECT_EQ(s.get_flag("x"), 1);
  EXPECT_EQ(s.current_node_id, "p1");
  EXPECT_EQ(s.campaign_gold, 50);
  EXPECT_EQ(s.owned_rewards("kyle"), std::vector<std::string>{"a1"});
  EXPECT_TRUE(s.is_chapter_finished("prologue"));
}

// Without a campaign hero a result pays nothing and writes nothing: the
// cleared snapshot reaches the file with the story scene's next save.
TEST(CampaignState, ResultWithoutCampaignHeroPaysNothingAndWritesNoSave) {
  ScratchDir dir("nohero");
  CampaignRewards rewards(campaign_test::fixture("rewards.json"));
  CampaignState s = make_state(dir, &rewards);
  s.remember_before_combat("n");
  s.save_progress();
  int written = 0;
  // Connected after the first save, so that one is not counted.
  s.save_written.connect([&written] { ++written; });
  s.record_combat_result(true, "");
  EXPECT_EQ(written, 0);
  EXPECT_EQ(s.campaign_gold, 0);
  EXPECT_FALSE(s.has_pending_reward());
  EXPECT_FALSE(s.is_in_campaign_combat());
  EXPECT_TRUE(s.last_combat_won);
  Dict on_disk;
  ASSERT_TRUE(parse_dict(campaign_test::read_text(dir.path(CampaignState::SAVE_PATH)), on_disk));
  EXPECT_NE(on_disk["before_combat"], Dict::object()) << "the file still holds the snapshot";
  s.save_progress();
  ASSERT_TRUE(parse_dict(campaign_test::read_text(dir.path(CampaignState::SAVE_PATH)), on_disk));
  EXPECT_EQ(on_disk["before_combat"], Dict::object());
  // With a campaign hero the result is saved at once.
  s.remember_before_combat("n");
  s.record_combat_result(false, "kyle");
  // One is the explicit save above and the other comes from the result itself; taking a snapshot
  // does not write.
  EXPECT_EQ(written, 2);
}

TEST(CampaignState, UnwritableSaveIsReportedAndStateKept) {
  ScratchDir dir("unwritable");
  CampaignStateSetup setup;
  // A folder where the file should be: the rename cannot replace it.
  std::filesystem::create_directories(dir.path("campaign_save.json"));
  setup.save_path = dir.path("campaign_save.json");
  LogCapture capture;
  CampaignState s(setup);
  std::string failed;
  int written = 0;
  s.save_failed.connect([&failed](const std::string& p) { failed = p; });
  s.save_written.connect([&written] { ++written; });
  s.set_flag("kept", true);
  EXPECT_FALSE(s.save_progress());
  // A failed write reports its path through save_failed and does not fire save_written, and the
  // flag set before it stays in memory.
  EXPECT_EQ(failed, setup.save_path);
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "CampaignState: cannot write"));
  EXPECT_EQ(s.get_flag("kept"), true);
}

TEST(CampaignState, ResetKeepsDiscoveryAndWipeClearsIt) {
  ScratchDir dir("reset");
  CampaignState s = make_state(dir);
  s.discover_node("prologue", "a");
  s.campaign_gold = 9;
  s.set_flag("x", 1);
  s.reset_campaign_progress();
  EXPECT_EQ(s.campaign_gold, 0);
  EXPECT_FALSE(s.has_flag("x"));
  // A reset goes back to the starting progress, not to an empty one, so the default flag is there
  // again. Discovered nodes outlive it and need the separate wipe.
  EXPECT_EQ(s.get_flag("kyle_alignment"), "idealist");
  EXPECT_TRUE(s.is_node_discovered("prologue", "a"));
  s.wipe_all_including_discovery();
  EXPECT_FALSE(s.is_node_discovered("prologue", "a"));
}
