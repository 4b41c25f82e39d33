// The guided first match: which first match becomes it, what is stored, and
// that a failed write is told rather than lost silently.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/config_file.h"
#include "services/app/tutorial_state.h"

namespace {

class TutorialStateTest : public ::testing::Test {
 protected:
  QString path() const { return dir.filePath("tutorial.cfg"); }
  QTemporaryDir dir;
};

struct FirstMatchCase {
  const char* name;
  Dict config;
  bool guided;  // becomes the guided match and stores offered
};

TEST_F(TutorialStateTest, FirstMatchTable) {
  // Serves both as a case and as the probe for the match that follows each case.
  const Dict duel{{"mode", "1v1"}, {"player_faction", "humans"}, {"play_mode_id", "sp_1v1"}};
  // The rule these pin down: a replay, a story battle, a resumed match and a match that already
  // carries the tutorial key pass through unchanged. The others become the guided match, online
  // and ranked ones included.
  const std::vector<FirstMatchCase> cases = {
      {"local duel", duel, true},
      {"local royale", Dict{{"mode", "battle_royale"}, {"play_mode_id", "sp_br"}}, true},
      {"no mode id", Dict{{"mode", "1v1"}}, true},
      {"replay", Dict{{"mode", "1v1"}, {"replay", true}}, false},
      {"story battle", Dict{{"mode", "1v1"}, {"story_battle", true}, {"trial", "t1"}}, false},
      {"resumed", Dict{{"mode", "online_1v1"}, {"resumed", true}}, false},
      {"online", Dict{{"mode", "online_1v1"}, {"online_server", true}}, true},
      {"online ranked duel", Dict{{"mode", "online_1v1"}, {"online_server", true}, {"is_ranked", true}}, true},
      {"online mode id", Dict{{"mode", "1v1"}, {"play_mode_id", "mp_casual"}}, true},
      {"server bots", Dict{{"mode", "1v1"}, {"play_mode_id", "sr_1v1"}}, true},
      {"tile", TutorialState::match_config(true), false},
  };
  for (const FirstMatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the file stored by one guided case would make the next case look like a later
    // run.
    QFile::remove(path());
    TutorialState state(path());
    const Dict before = c.config;
    const Dict out = state.prepare_first_match(c.config);
    EXPECT_EQ(c.config, before);  // the argument is never changed
    EXPECT_EQ(state.was_offered(), c.guided);
    // The file's existence is checked beside the flag, so an unguided match must not even create
    // it.
    EXPECT_EQ(QFile::exists(path()), c.guided);
    if (c.guided) {
      // The guided match is the given one plus two keys; mode, factions and mode id stay as the
      // player chose them.
      Dict expected = before;
      expected["tutorial"] = true;
      expected["tutorial_skippable"] = false;
      EXPECT_EQ(out, expected);
      // The next match comes back as it went in.
      EXPECT_EQ(state.prepare_first_match(duel), duel);
    } else {
      EXPECT_EQ(out, before);
      // Nothing stored: the next local match is the guided one.
      const Dict next = state.prepare_first_match(duel);
      EXPECT_TRUE(dict_bool(next, "tutorial"));
      // The default of true makes a missing key fail as well: only a stored false passes.
      EXPECT_FALSE(dict_bool(next, "tutorial_skippable", true));
      EXPECT_TRUE(state.was_offered());
    }
  }
}

TEST_F(TutorialStateTest, DoneAndResetAndTheFileOnDisk) {
  TutorialState state(path());
  EXPECT_TRUE(state.should_offer());
  // Finishing implies having been offered, so one call sets both flags, and reset below clears
  // both.
  ASSERT_TRUE(state.mark_done());
  EXPECT_TRUE(state.was_offered());
  EXPECT_TRUE(state.is_done());
  EXPECT_FALSE(state.should_offer());
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(path().toStdString()), ConfigFile::LoadStatus::Ok);
  EXPECT_TRUE(cfg.get_bool("tutorial", "offered"));
  EXPECT_TRUE(cfg.get_bool("tutorial", "done"));
  // A player who finished it is never guided again.
  EXPECT_FALSE(dict_bool(state.prepare_first_match(Dict{{"mode", "1v1"}}), "tutorial"));
  ASSERT_TRUE(state.reset());
  EXPECT_FALSE(state.was_offered());
  EXPECT_FALSE(state.is_done());
  EXPECT_TRUE(state.should_offer());
}

TEST_F(TutorialStateTest, OtherKeysOfTheFileSurviveAStore) {
  {
    // The scope closes the file, so its text is on disk before the state is built.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; kept\n[tutorial]\noffered=false\n[other]\nx=3\n");
  }
  TutorialState state(path());
  ASSERT_TRUE(state.mark_offered());
  ConfigFile cfg;
  cfg.load(path().toStdString());
  EXPECT_TRUE(cfg.get_bool("tutorial", "offered"));
  // A store must load the file and change its own keys; writing a fresh file would lose x.
  EXPECT_EQ(cfg.get_int("other", "x"), 3);
  EXPECT_FALSE(state.is_done());
}

TEST_F(TutorialStateTest, UnreadableFileIsAFirstRunAndAFailedWriteIsTold) {
  // A folder where the file should be: it cannot be read nor written.
  ASSERT_TRUE(QDir(dir.path()).mkdir("tutorial.cfg"));
  TutorialState state(path());
  std::vector<std::string> failed;
  // Connected before the first store, since each failed write is reported as it happens.
  state.save_failed.connect([&failed](const std::string& p) { failed.push_back(p); });
  EXPECT_TRUE(state.should_offer());
  const Dict out = state.prepare_first_match(Dict{{"mode", "1v1"}});
  EXPECT_TRUE(dict_bool(out, "tutorial"));  // the match is still guided
  EXPECT_FALSE(state.mark_done());
  // One failure comes from prepare_first_match and two from mark_done, which goes on to its second
  // store after the first has failed; stopping there would give 2.
  ASSERT_EQ(failed.size(), 3u);  // offered, then mark_done's two stores
  EXPECT_EQ(failed.front(), path().toStdString());
  EXPECT_FALSE(state.is_done());
}

TEST(TutorialStateConfig, GuidedMatchHasExactlyItsKeys) {
  const Dict c = TutorialState::match_config(false);
  std::vector<std::string> keys;
  for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
  // Lists are compared position by position, so an added, a dropped or a moved key fails.
  EXPECT_EQ(keys, (std::vector<std::string>{"mode", "ai_difficulty", "player_faction", "player_hero", "enemy_faction",
                                            "enemy_hero", "draft_in_game", "is_challenge_mode", "challenge_id",
                                            "tutorial", "tutorial_skippable"}));
  EXPECT_EQ(dict_str(c, "mode"), "1v1");
  EXPECT_EQ(dict_str(c, "ai_difficulty"), "easy");
  EXPECT_FALSE(dict_bool(c, "draft_in_game", true));
  EXPECT_FALSE(dict_bool(c, "tutorial_skippable", true));
  EXPECT_TRUE(dict_bool(TutorialState::match_config(true), "tutorial_skippable"));
}

}  // namespace
