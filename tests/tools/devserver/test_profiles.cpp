// The profile routes: profiles, history pages and match details computed from
// the stored matches, replays behind the account token, and the replays sent
// to the developers, through the server client on a free port.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "../../support/fixed_names.h"
#include "core/dict.h"
#include "core/gzip.h"
#include "dev_server.h"
#include "event_wait.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

namespace {

using Names = FixedNames;

// Seat and placement are the same number here. The faction's own card is bought twice and ends on
// the final board, while "c_extra" is bought once and never fielded, so card statistics can tell
// bought from kept.
QJsonObject player(const QString& name, int place, bool won, const QString& faction, bool bot = false) {
  return QJsonObject{{"name", name},       {"is_bot", bot},   {"seat", place},        {"placement", place},
                     {"won", won},         {"faction", faction}, {"hero_id", "h_" + faction},
                     {"final_hero_hp", won ? 12 : 0}, {"hero_max_hp", 30}, {"tavern_tier", 3},
                     {"final_board", QJsonArray{QJsonObject{{"card_id", "c_" + faction}, {"attack", 2}, {"health", 3}}}},
                     {"bought", QJsonArray{"c_" + faction, "c_" + faction, "c_extra"}}};
}

// A duel of Ann against Bob n hours into May 2026, Ann winning when ann_wins.
QJsonObject duel(int n, bool ann_wins, const QString& queue = "duel_ranked") {
  // Ann's faction alternates with n, so duels 0 to 5 give her three games as undead and three as
  // humans.
  QJsonObject ann = player("Ann", ann_wins ? 1 : 2, ann_wins, n % 2 ? "humans" : "undead");
  // "after" depends on n alone, not on the delta, so a rating history shows which duel each point
  // came from: duel 5 gives 1005 whether won or lost. Bob gets no rating block.
  ann["rating"] = QJsonObject{{"kind", "duel"}, {"delta", ann_wins ? 10 : -10}, {"after", 1000 + n}, {"before", 1000}};
  // The id is padded to three digits and the end time moves one hour per n, so n = 24 is "m024",
  // ended at midnight on 2 May, and no two duels tie on time.
  return QJsonObject{{"id", QStringLiteral("m%1").arg(n, 3, 10, QLatin1Char('0'))},
                     {"queue", queue},
                     {"mode", "online_1v1"},
                     {"ended_at", QDateTime(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC).addSecs(3600LL * n).toString(Qt::ISODate)},
                     {"duration_sec", 300},
                     {"rounds", 6},
                     {"content_version", "v1"},
                     {"players", QJsonArray{ann, player("Bob", ann_wins ? 2 : 1, !ann_wins, "elves")}}};
}

// Members are destroyed in reverse order, so the client, declared last, goes before the server,
// the secret store and the clocks it was built with. Keep it last when adding members.
class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start(0, {}));
    // The client is built here and not as a plain member because base_url() has to carry the port
    // the server got from start(0).
    api = std::make_unique<ServerAPI>(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames);
  }
  bool sign_up() {
    QString token = "<none>";
    api->ensure_account(names.name, false, [&](const QString& t) { token = t; });
    return wait_for([&] { return token != "<none>"; }) && !token.isEmpty();
  }
  // An empty name asks for the signed-in player's own profile, any other for that player's public
  // one. Both outcomes come back as one Dict: a failure is folded into a "failed" key holding the
  // reason, so callers check that key first.
  Dict profile_of(const QString& name) {
    Dict got;
    bool done = false;
    auto c1 = QObject::connect(&api->player_data(), &ServerPlayerData::profile_received, [&](const Dict& d) { got = d, done = true; });
    auto c2 = QObject::connect(&api->player_data(), &ServerPlayerData::profile_failed, [&](const QString& r) {
      got = Dict{{"failed", r.toStdString()}};
      done = true;
    });
    name.isEmpty() ? api->player_data().get_my_profile() : api->player_data().get_player_profile(name);
    EXPECT_TRUE(wait_for([&] { return done; }));
    // The handlers write to this call's locals by reference, so they must be gone before it
    // returns; a later answer would otherwise write to dead variables. The wait above is an
    // EXPECT, so a timeout still gets here.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return got;
  }
  // An empty cursor asks for the first page. Only matches_received is watched, since a refusal
  // arrives there too, as a Dict with an "error" key.
  Dict page_of(const QString& who, const Dict& filters, const QString& cursor) {
    Dict got;
    bool done = false;
    auto c = QObject::connect(&api->player_data(), &ServerPlayerData::matches_received, [&](const Dict& d) { got = d, done = true; });
    api->player_data().get_matches(who, filters, cursor);
    EXPECT_TRUE(wait_for([&] { return done; }));
    QObject::disconnect(c);
    return got;
  }
  DevServer server;
  QTemporaryDir dir;
  MemorySecretStore secrets;
  Names names{"Ann"};
  ManualClock clock{100.0};
  FrameClock frames;
  std::unique_ptr<ServerAPI> api;
};

TEST_F(ProfilesTest, ProfileIsComputedFromTheStoredMatches) {
  // Oldest to newest: W W L W W W (current streak +3, best 3).
  const bool wins[] = {true, true, false, true, true, true};
  // The first four duels are ranked (W W L W, 3 of 4 won, 75%) and the last two casual (both won,
  // 100%). They are stored before Ann has an account, so the profile has to find them by her name.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(server.profiles().add_match(duel(i, wins[i], i < 4 ? "duel_ranked" : "duel_casual"), {}));
  ASSERT_TRUE(sign_up());
  const Dict p = profile_of({});
  ASSERT_FALSE(dict::has(p, "failed")) << dict_str(p, "failed");
  EXPECT_EQ(dict_str(p, "username"), "Ann");
  const Dict totals = dict_obj(p, "totals");
  EXPECT_EQ(dict_int(totals, "games"), 6);
  EXPECT_EQ(dict_int(totals, "vs_bot_games"), 0);
  EXPECT_EQ(dict_int(totals, "current_streak"), 3);
  EXPECT_EQ(dict_int(totals, "best_streak"), 3);
  EXPECT_DOUBLE_EQ(dict_double(totals, "avg_rounds"), 6.0);
  EXPECT_DOUBLE_EQ(dict_double(dict_obj(dict_obj(p, "by_queue"), "ranked"), "winrate"), 75.0);
  EXPECT_DOUBLE_EQ(dict_double(dict_obj(dict_obj(p, "by_queue"), "casual"), "winrate"), 100.0);
  const Dict factions = dict_arr(p, "factions");
  ASSERT_EQ(factions.size(), 2u);
  // Both factions have three games, so this holds whichever of them is listed first.
  EXPECT_EQ(dict_int(factions[0], "games"), 3);
  const Dict cards = dict_arr(p, "cards");
  // The flag makes the test fail if "c_extra" is missing from the list, where the checks inside
  // the loop would simply never run.
  bool extra_seen = false;
  for (const Dict& c : cards)
    if (dict_str(c, "id") == "c_extra") {
      extra_seen = true;
      EXPECT_EQ(dict_int(c, "times_bought"), 6);
      EXPECT_DOUBLE_EQ(dict_double(c, "on_final_board_rate"), 0.0);
    }
  EXPECT_TRUE(extra_seen);
  const Dict history = dict_arr(p, "mmr_history");
  // All six duels count, the casual ones too, because duel() puts a rating on Ann in each.
  ASSERT_EQ(history.size(), 6u);
  EXPECT_EQ(dict_int(history[0], "mmr_after"), 1000);  // oldest first
  EXPECT_EQ(dict_int(history[5], "mmr_after"), 1005);
  for (const char* key : {"rank", "account", "appearance", "season", "tournaments", "solo_mmr", "leaderboard_position"})
    EXPECT_TRUE(dict::has(p, key)) << key;
  // Another player is looked up by name, without the token.
  EXPECT_EQ(dict_int(dict_obj(profile_of("bob"), "totals"), "games"), 6);
  // A name with no matches and no account ends in profile_failed, which profile_of hands back
  // under "failed".
  EXPECT_EQ(dict_str(profile_of("nobody"), "failed"), "not_found");
}

TEST_F(ProfilesTest, PagesFollowTheCursorAndTheFilters) {
  // Multiples of five are casual: 0, 5, 10, 15 and 20, so five casual duels against twenty ranked
  // ones.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(server.profiles().add_match(duel(i, true, i % 5 ? "duel_ranked" : "duel_casual"), {}));
  // Nobody has signed up in this test: a history asked for by name needs no account.
  const Dict first = page_of("Ann", Dict::object(), {});
  ASSERT_EQ(dict_arr(first, "items").size(), size_t(DevProfiles::PAGE_SIZE));
  EXPECT_EQ(dict_str(dict_arr(first, "items")[0], "match_id"), "m024");  // newest first
  const Dict item = dict_arr(first, "items")[0];
  EXPECT_EQ(dict_str(dict_obj(item, "opponent"), "name"), "Bob");
  EXPECT_EQ(dict_int(item, "humans"), 2);
  EXPECT_EQ(dict_str(item, "result"), "win");
  EXPECT_FALSE(dict_arr(dict_obj(item, "me"), "final_board").empty());
  ASSERT_TRUE(dict::get(first, "next").is_string());
  // The cursor is handed back just as the server gave it. The five duels left over from 25 fill
  // the last page, whose "next" is null to end the paging.
  const Dict second = page_of("Ann", Dict::object(), QString::fromStdString(dict_str(first, "next")));
  EXPECT_EQ(dict_arr(second, "items").size(), 5u);
  EXPECT_TRUE(dict::get(second, "next").is_null());
  // The filter takes the short queue name, "casual", while the stored matches say "duel_casual".
  const Dict casual = page_of("Ann", Dict{{"queue", "casual"}}, {});
  EXPECT_EQ(dict_arr(casual, "items").size(), 5u);
  // The own history needs the account.
  EXPECT_EQ(dict_str(page_of("me", Dict::object(), {}), "error"), "no_account");
}

TEST_F(ProfilesTest, MatchDetailsAndReplayBehindTheToken) {
  // The players are stored out of placement order (3, 1, 2) on purpose, so that the sorted answer
  // further down proves something.
  QJsonObject royale{{"id", "r1"}, {"queue", "royale_casual"}, {"mode", "online_royale"},
                     {"ended_at", "2026-05-03T10:00:00Z"}, {"rounds", 9}, {"end_reason", "hero_dead"},
                     {"finale", QJsonObject{{"winner", "Cid"}, {"rounds", 9}}},
                     {"rounds_log", QJsonArray{QJsonObject{{"round", 1}, {"seat", 2}, {"hero_hp_after", 28}}}},
                     {"players", QJsonArray{player("Ann", 3, false, "humans"), player("Cid", 1, true, "elves"),
                                            player("Bot", 2, false, "undead", true)}}};
  // The replay has to be real gzip data, since add_match turns down a match whose replay is not.
  std::string packed;
  ASSERT_TRUE(Gzip::compress("{\"replay\":1}", packed));
  ASSERT_TRUE(server.profiles().add_match(royale, QByteArray::fromStdString(packed)));
  Dict details;
  QObject::connect(&api->archive(), &ServerMatchArchive::match_details_received, [&](const Dict& d) { details = d; });
  // Asked before sign_up(), which shows that match details are open to a client without an
  // account.
  api->archive().get_match("r1");
  ASSERT_TRUE(wait_for([&] { return !details.empty(); }));
  EXPECT_TRUE(dict_bool(details, "has_replay"));
  const Dict players = dict_arr(details, "players");
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(dict_str(players[0], "name"), "Cid");  // in placement order
  // The stored players carry "bought", but the details leave it out.
  EXPECT_FALSE(dict::has(players[0], "bought"));
  EXPECT_EQ(dict_arr(details, "rounds_log").size(), 1u);
  EXPECT_EQ(dict_str(dict_obj(details, "finale"), "winner"), "Cid");

  QString failure;
  QByteArray bytes;
  QObject::connect(&api->archive(), &ServerMatchArchive::replay_failed, [&](const QString&, const QString& code) { failure = code; });
  QObject::connect(&api->archive(), &ServerMatchArchive::replay_downloaded, [&](const QString&, const QByteArray& b) { bytes = b; });
  // The same request is made before and after sign_up(), so the token is the only difference
  // between the refusal and the download.
  api->archive().get_replay("r1");
  ASSERT_TRUE(wait_for([&] { return !failure.isEmpty(); }));
  EXPECT_EQ(failure, "unauthorized");
  ASSERT_TRUE(sign_up());
  api->archive().get_replay("r1");
  ASSERT_TRUE(wait_for([&] { return !bytes.isEmpty(); }));
  // The download is the stored gzip data byte for byte, not the unpacked replay.
  EXPECT_EQ(bytes.toStdString(), packed);
  // It still holds "unauthorized" from the first request, and the next wait would end at once on
  // that old value.
  failure.clear();
  api->archive().get_replay("nope");
  ASSERT_TRUE(wait_for([&] { return !failure.isEmpty(); }));
  EXPECT_EQ(failure, "not_found");
}

TEST_F(ProfilesTest, SentReplaysAreKeptByKind) {
  std::string replay, log;
  ASSERT_TRUE(Gzip::compress("replay body", replay));
  ASSERT_TRUE(Gzip::compress("log body", log));
  int answers = 0;
  bool all_ok = true;
  // The callback counts answers as well as collecting their results, so the test waits for each
  // upload to be answered before going on, and a single refusal leaves all_ok false.
  api->archive().send_replay(QByteArray::fromStdString(replay), "replay", [&](bool ok) { all_ok &= ok, ++answers; });
  ASSERT_TRUE(wait_for([&] { return answers == 1; }));
  api->archive().send_replay(QByteArray::fromStdString(log), "royale_log", [&](bool ok) { all_ok &= ok, ++answers; });
  ASSERT_TRUE(wait_for([&] { return answers == 2; }));
  EXPECT_TRUE(all_ok);
  // The size is asserted before the element is read, and a size of one also shows that the other
  // kind was not filed here. The bytes are kept compressed, as sent.
  ASSERT_EQ(server.social().sent_replays("replay").size(), 1);
  EXPECT_EQ(server.social().sent_replays("replay")[0].toStdString(), replay);
  ASSERT_EQ(server.social().sent_replays("royale_log").size(), 1);
  EXPECT_EQ(server.social().sent_replays("royale_log")[0].toStdString(), log);
}

TEST_F(ProfilesTest, BadSeedsAreRefusedWholeAndNamed) {
  QString error;
  EXPECT_FALSE(server.profiles().add_match(QJsonObject{{"players", QJsonArray{}}}, {}, &error));
  EXPECT_FALSE(error.isEmpty());
  // The duel itself is well formed, so the replay alone causes the refusal. The count of zero
  // below shows that the match was not stored without it.
  EXPECT_FALSE(server.profiles().add_match(duel(1, true), QByteArray("not gzip"), &error));
  EXPECT_EQ(server.profiles().match_count(), 0);
  EXPECT_FALSE(server.profiles().load_matches(dir.filePath("missing.json"), &error));
}

}  // namespace
