// The trials file, the wins kept in trials.cfg and the match a trial is played with.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/config_file.h"
#include "core/paths.h"
#include "services/app/trial_progress.h"

namespace {

class TrialProgressTest : public ::testing::Test {
 protected:
  std::string data() const { return dir.filePath("trials.json").toStdString(); }
  std::string save() const { return dir.filePath("trials.cfg").toStdString(); }
  // The file is closed when f goes out of scope, so the text is on disk before a TrialProgress
  // reads it.
  void write(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
  }
  QTemporaryDir dir;
};

TEST_F(TrialProgressTest, TrialsAreTheObjectsWithAnIdInFileOrder) {
  // Of six entries three stay: "x" is not an object, the second has no id and the third has a
  // blank one. That leaves b, a and the second b, which t[2] identifies by its 3 stars.
  write(data(), R"({"trials": [{"id": "b"}, "x", {"title": "no id"}, {"id": "  "}, {"id": "a", "stars": 2}, {"id": "b", "stars": 3}]})");
  TrialProgress p(data(), save());
  const std::vector<Dict> t = p.trials();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(dict_str(t[0], "id"), "b");
  EXPECT_EQ(dict_str(t[1], "id"), "a");
  EXPECT_EQ(dict_int(t[2], "stars"), 3);  // a repeated id is listed too
  // Winning one "b" marks both.
  ASSERT_TRUE(p.mark_won("b"));
  // Wins are keyed by id and not by position in the list, so two trials with one id share one
  // entry.
  EXPECT_EQ(p.won_ids(), (Dict{{"b", true}}));
}

TEST_F(TrialProgressTest, MissingOrBrokenFilesListNothing) {
  TrialProgress p(data(), save());
  EXPECT_TRUE(p.trials().empty());
  // In turn: a root that is a list, trials that is an object instead of a list, text that is not
  // JSON, and an empty file.
  for (const char* text : {"[1, 2]", "{\"trials\": {}}", "{not json", ""}) {
    write(data(), text);
    EXPECT_TRUE(p.trials().empty()) << text;
  }
  EXPECT_TRUE(p.won_ids().empty());
}

TEST_F(TrialProgressTest, WonKeysTableAndWinningTwiceKeepsOneKey) {
  // Values are read as booleans, so c=1 counts as won and b=false does not, although its key is
  // there.
  write(save(), "[won]\na=true\nb=false\nc=1\n[other]\nd=true\n");
  TrialProgress p(data(), save());
  EXPECT_EQ(p.won_ids(), (Dict{{"a", true}, {"c", true}}));
  EXPECT_FALSE(p.is_won("b"));
  ASSERT_TRUE(p.mark_won("e"));
  ASSERT_TRUE(p.mark_won("e"));
  ConfigFile cfg;
  cfg.load(save());
  // Marking adds to the section and leaves the rest: b keeps its key though it is not won, and e
  // appears once after two calls.
  EXPECT_EQ(cfg.keys("won"), (std::vector<std::string>{"a", "b", "c", "e"}));
  EXPECT_TRUE(cfg.get_bool("other", "d"));  // other sections survive
  EXPECT_TRUE(p.mark_won(""));  // nothing to store
  EXPECT_EQ(cfg.keys("won").size(), 4u);
}

TEST_F(TrialProgressTest, AFailedWriteIsToldAndNothingIsWon) {
  // A folder under the file's name makes the write fail whatever rights the test process has.
  ASSERT_TRUE(QDir(dir.path()).mkdir("trials.cfg"));
  TrialProgress p(data(), save());
  int failed = 0;
  // Must be connected before mark_won, which reports the failure during the call.
  p.save_failed.connect([&failed](const std::string&) { ++failed; });
  EXPECT_FALSE(p.mark_won("a"));
  EXPECT_EQ(failed, 1);
  // A win that could not be stored is not kept in memory either, so the list agrees with the disk.
  EXPECT_TRUE(p.won_ids().empty());
}

TEST(TrialMatchConfig, FullConfigurationWithDefaults) {
  struct Case {
    const char* name;
    Dict trial;
    const char* player_faction;
    const char* enemy_faction;
    Dict player_board;
    Dict enemy_board;
    const char* id;
  };
  // The blank case mixes three fallbacks: a faction of one space becomes humans, a missing enemy
  // faction becomes undeads, and a board given as text becomes an empty list. Its id still passes
  // through as the trial.
  const std::vector<Case> cases = {
      {"bare", Dict::object(), "humans", "undeads", Dict::array(), Dict::array(), ""},
      {"given", Dict{{"id", "t1"}, {"player_faction", "evolphs"}, {"enemy_faction", "elementals"},
                     {"player_board", {"card_a", "card_b"}}, {"enemy_board", {"card_c"}}},
       "evolphs", "elementals", Dict{"card_a", "card_b"}, Dict{"card_c"}, "t1"},
      {"blank factions", Dict{{"id", "t2"}, {"player_faction", " "}, {"enemy_board", "not a list"}}, "humans", "undeads",
       Dict::array(), Dict::array(), "t2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Dict m = TrialProgress::match_config(c.trial);
    // The whole configuration is compared, so an extra or a missing key fails too. A match with
    // story_battle set is also one that TutorialState leaves unguided, as its own table of first
    // matches checks.
    EXPECT_EQ(m, (Dict{{"mode", "1v1"},
                       {"ai_difficulty", "hard"},
                       {"player_faction", c.player_faction},
                       {"enemy_faction", c.enemy_faction},
                       {"player_hero", TrialProgress::PLAYER_HERO},
                       {"enemy_hero", TrialProgress::ENEMY_HERO},
                       {"is_challenge_mode", false},
                       {"challenge_id", ""},
                       {"story_battle", true},
                       {"trial", c.id},
                       {"story_rounds", 1},
                       {"objectives", Dict{{"defeat", "all"}}},
                       {"player_board", c.player_board},
                       {"enemy_board", c.enemy_board}}));
  }
}

TEST(TrialPack, PackagedTrialsHaveBothBoardsAndStars) {
  // The save path is empty because only trials() is called, and no win is read or stored.
  TrialProgress p(std::string(QUORVAL_CONTENT) + "/" + TrialProgress::DATA_PATH, "");
  const std::vector<Dict> t = p.trials();
  EXPECT_GE(t.size(), 6u);
  for (const Dict& trial : t) {
    EXPECT_FALSE(dict_arr(trial, "player_board").empty()) << dict_str(trial, "id");
    EXPECT_FALSE(dict_arr(trial, "enemy_board").empty()) << dict_str(trial, "id");
    EXPECT_GT(dict_int(trial, "stars"), 0);
  }
}

}  // namespace
