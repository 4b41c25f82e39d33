// Leaderboards, seasons, profiles and the offline-match report: the server
// client against the development server, in-process on a free port.
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "../../support/fixed_names.h"
#include "core/dict.h"
#include "dev_server.h"
#include "event_wait.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

namespace {

using Names = FixedNames;

// Sets a ServerAPI against a real server in the same process, with the account file in a temporary
// directory and the secrets in memory, so each test begins without an account. api is declared
// last and so is destroyed first, before the server, store and clocks it was built with.
class PlayerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start(0, {}));
    // The server has to be started first, because base_url depends on the port it was given.
    api = std::make_unique<ServerAPI>(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames);
  }
  bool sign_up() {
    QString token = "<none>";
    api->ensure_account(names.name, false, [&](const QString& t) { token = t; });
    return wait_for([&] { return token != "<none>"; }) && !token.isEmpty();
  }
  // Lets a delayed answer come in too before the test looks.
  void settle(int ms = 500) {
    // The default of 500 ms outlasts the 300 ms by which the tests delay an answer, so an answer
    // that should be dropped has had time to arrive.
    bool later = false;
    QTimer::singleShot(ms, [&] { later = true; });
    ASSERT_TRUE(wait_for([&] { return later; }));
  }
  DevServer server;
  QTemporaryDir dir;
  MemorySecretStore secrets;
  Names names{"Ann"};
  ManualClock clock{100.0};
  FrameClock frames;
  std::unique_ptr<ServerAPI> api;
};

// The live board is asked for first but held back for 300 ms, so the season board arrives before
// it. The late answer must then be ignored and not replace what is shown.
TEST_F(PlayerDataTest, ASeasonBoardAskedAfterALiveBoardIsTheOnlyOneShown) {
  ASSERT_TRUE(server.set_faults(
      {{"GET /leaderboard", QJsonObject{{"status", 200}, {"body", "[{\"username\":\"live\"}]"}, {"delay_ms", 300}}}}));
  int live = 0;
  std::vector<int> seasons;
  QObject::connect(&api->player_data(), &ServerPlayerData::leaderboard_received, [&](const Dict&) { ++live; });
  QObject::connect(&api->player_data(), &ServerPlayerData::season_leaderboard_received,
                   [&](int season, const QString& mode, const Dict& entries) {
                     EXPECT_EQ(mode, "1v1");
                     EXPECT_TRUE(entries.is_array());
                     seasons.push_back(season);
                   });
  api->player_data().get_leaderboard("1v1");
  api->player_data().get_season_leaderboard(3, "1v1");
  ASSERT_TRUE(wait_for([&] { return !seasons.empty(); }));
  settle();
  EXPECT_EQ(live, 0);
  // The braces make a list with the one element 3, so the season board must also have come just
  // once.
  EXPECT_EQ(seasons, std::vector<int>{3});
}

// The same race with profiles: the own one is delayed, and its late arrival must not replace
// Bob's. Bob needs no account, since the server is told what to answer for him.
TEST_F(PlayerDataTest, AnotherPlayersProfileOvertakesTheOwnOne) {
  ASSERT_TRUE(sign_up());
  ASSERT_TRUE(server.set_faults(
      {{"GET /me/profile", QJsonObject{{"status", 200}, {"body", QJsonObject{{"name", "me"}}}, {"delay_ms", 300}}},
       {"GET /players/profile", QJsonObject{{"status", 200}, {"body", QJsonObject{{"name", "Bob"}}}}}}));
  std::vector<std::string> shown;
  QObject::connect(&api->player_data(), &ServerPlayerData::profile_received, [&](const Dict& d) { shown.push_back(dict_str(d, "name")); });
  api->player_data().get_my_profile();
  api->player_data().get_player_profile("Bob");
  ASSERT_TRUE(wait_for([&] { return !shown.empty(); }));
  settle();
  EXPECT_EQ(shown, std::vector<std::string>{"Bob"});
}

TEST_F(PlayerDataTest, LiveBoardOfTheRatingsAndItsFailures) {
  ASSERT_TRUE(sign_up());
  // A null Dict stands for no answer yet. An empty board is an array and not null, so the waits
  // below can tell the two apart.
  Dict board;
  QObject::connect(&api->player_data(), &ServerPlayerData::leaderboard_received, [&](const Dict& d) { board = d; });
  api->player_data().get_leaderboard("1v1");
  ASSERT_TRUE(wait_for([&] { return !board.is_null(); }));
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(dict_str(board[0], "username"), "Ann");

  // An object where a list is due and a 503 end alike: the signal still comes, with an empty
  // array, so whoever waits for the board gets an answer.
  for (const QJsonObject& fault : {QJsonObject{{"status", 200}, {"body", "{\"rows\":[]}"}},
                                   QJsonObject{{"status", 503}, {"body", "{}"}}}) {
    ASSERT_TRUE(server.set_faults({{"GET /leaderboard", fault}}));
    // Set back to null so that the wait ends on the new answer and not on the board of the round
    // before.
    board = Dict();
    api->player_data().get_leaderboard("solo");
    ASSERT_TRUE(wait_for([&] { return !board.is_null(); }));
    EXPECT_TRUE(board.is_array() && board.empty());
  }
}

TEST_F(PlayerDataTest, AnOfflineMatchCountsOncePerKeyWithItsXp) {
  int counted_signals = 0;
  Dict progress;
  QObject::connect(&api->player_data(), &ServerPlayerData::offline_match_counted, [&] { ++counted_signals; });
  QObject::connect(api.get(), &ServerAPI::account_progress_received, [&](const Dict& p) { progress = p; });
  int result = -1;
  api->player_data().send_offline_match(Dict{{"match_key", "k1"}}, [&](bool c) { result = c; });
  // Checked without waiting: with no account the callback runs before send_offline_match returns.
  EXPECT_EQ(result, 0);  // no account: nothing sent
  ASSERT_TRUE(sign_up());
  // The key k1 counts the first time and not the second. The call made without an account never
  // reached the server, so it did not use the key up.
  for (int want : {1, 0}) {
    result = -1;
    api->player_data().send_offline_match(Dict{{"match_key", "k1"}, {"won", true}}, [&](bool c) { result = c; });
    ASSERT_TRUE(wait_for([&] { return result >= 0; }));
    EXPECT_EQ(result, want);
  }
  EXPECT_EQ(counted_signals, 1);
  EXPECT_EQ(dict_int(progress, "gained"), DevPlayerData::OFFLINE_MATCH_XP);
  // Both reports sent with an account reached the server, so it is the server that turns the
  // repeated key down and not the client that holds it back.
  EXPECT_EQ(server.request_log().count("POST /me/offline_match bearer"), 2);
}

TEST_F(PlayerDataTest, SeasonsAndStatisticsAnswerEveryClient) {
  Dict season, seasons, stats;
  QObject::connect(&api->player_data(), &ServerPlayerData::season_received, [&](const Dict& d) { season = d; });
  QObject::connect(&api->player_data(), &ServerPlayerData::past_seasons_received, [&](const Dict& d) { seasons = d; });
  api->player_data().get_season();
  api->player_data().get_past_seasons();
  api->player_data().get_strategy_stats([&](const Dict& d) { stats = d; });
  // The three answers may come in any order, so the wait is for all of them together.
  ASSERT_TRUE(wait_for([&] { return !season.is_null() && !seasons.is_null() && !stats.is_null(); }));
  // A fresh server runs its first season, and none has ended yet.
  EXPECT_EQ(dict_int(season, "id", -1), 1);
  EXPECT_GT(dict_int(season, "seconds_left", 0), 0);
  EXPECT_TRUE(seasons.is_array() && seasons.empty());
  EXPECT_TRUE(stats.is_object());
  // The log marks a request that carried a token with "bearer", as the offline-match test shows;
  // the statistics are asked for without one.
  EXPECT_FALSE(server.request_log().contains("GET /stats/strategies bearer"));
}

// The statistics the server was given are what the hints take: a "builds"
// object; a table without one answers no builds rather than anything else.
TEST_F(PlayerDataTest, TheStrategyStatisticsAnswerTheBuildsTheServerWasGiven) {
  const QJsonObject builds{{"humans_shield_wall", QJsonObject{{"tier", "B"}, {"win_rate", 0.5}, {"games", 12}}}};
  // Only an object under "builds" gets through. The same table under another key, or a string in
  // its place, gives an empty object, so a caller finds "builds" in each case.
  struct Case {
    QJsonObject given;
    Dict want;
  } cases[] = {
      {QJsonObject{{"builds", builds}}, Dict{{"humans_shield_wall", {{"games", 12}, {"tier", "B"}, {"win_rate", 0.5}}}}},
      {QJsonObject{{"strategies", builds}}, Dict::object()},
      {QJsonObject{{"builds", "S"}}, Dict::object()},
  };
  for (const Case& c : cases) {
    server.set_strategy_stats(c.given);
    Dict stats;
    api->player_data().get_strategy_stats([&](const Dict& d) { stats = d; });
    ASSERT_TRUE(wait_for([&] { return !stats.is_null(); }));
    ASSERT_TRUE(stats.contains("builds")) << stats.dump();
    EXPECT_EQ(stats["builds"], c.want) << stats.dump();
  }
}

TEST(SeasonLine, DaysAreRoundedUp) {
  // Answers each text it is asked for with an empty string, so the lines expected below are the
  // ones season_line falls back to.
  const auto none = [](const std::string&, const Dict&) { return std::string(); };
  struct Case {
    const char* season;
    const char* want;
  } cases[] = {
      {R"({"id": 4, "seconds_left": 86401})", "Season 4 · 2 days left"},
      {R"({"id": 4, "seconds_left": 0})", "Season 4 · 0 days left"},
      {R"({"id": 0, "seconds_left": 9000})", ""},
      {"{}", ""},
  };
  // A day has 86400 seconds, so 86401 is one second into a second day and reads as 2. An id of 0
  // or none at all gives no line, whatever time is left.
  for (const Case& c : cases)
    EXPECT_EQ(ServerPlayerData::season_line(Dict::parse(c.season), none).toStdString(), c.want) << c.season;
}

// The three filters always appear in the same order, and values are percent-encoded, so the space
// in "1.2 b" becomes %20.
TEST(FiltersQuery, AbsentFiltersAreAll) {
  EXPECT_EQ(ServerPlayerData::filters_query(Dict::object()), "queue=all&period=all&version=all");
  EXPECT_EQ(ServerPlayerData::filters_query(Dict{{"queue", "ranked"}, {"version", "1.2 b"}}),
            "queue=ranked&period=all&version=1.2%20b");
}

}  // namespace
