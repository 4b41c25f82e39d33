// The server's match rooms over the real socket: a whole duel against the
// server's bot, its log replayed headless, refused cheats, the search, resume,
// spectators, caps and idle rooms.
#include "room_player.h"

using namespace room_test;

namespace {

QJsonObject bot_search(const QString& name = "Tester", bool ranked = false, const QString& token = {}) {
  return {{"mode", "online_1v1"}, {"name", name},     {"faction", "humans"}, {"ranked", ranked},
          {"token", token},       {"bots_only", true}, {"bot_difficulty", "easy"}};
}

// Plays the client's side of a whole duel to "match_over"; the payload of it.
// The first turn of the client's in the first fight is left to the server's
// clock, which times it out.
QJsonObject play_duel(RoomServer& rs, RoomPlayer& me, int* timeouts_seen = nullptr) {
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  EXPECT_EQ(me.await("hero_accepted").value("hero_id").toString().toStdString(), first_hero());
  bool waited_out = false;
  for (int step = 0; step < 20'000; ++step) {
    const QJsonObject m = me.next();
    const QString type = WsPeer::type_of(m);
    const QJsonObject p = m.value("payload").toObject();
    if (type.isEmpty()) {
      ADD_FAILURE() << "the server went quiet";
      return {};
    }
    if (type == "match_over") return p;
    if (type == "buy_state") {
      me.state = p.value("state").toObject();
      me.play_buy_phase(p.value("round").toInt());
      continue;
    }
    if (type == "combat_start") me.side = p.value("side").toInt();
    if (type == "combat_events" && timeouts_seen && p.value("action").toObject().value("type") == "TIMEOUT")
      ++*timeouts_seen;
    const bool fight_news = type == "combat_start" || type == "combat_events";
    const QJsonObject fight = p.value("state").toObject();
    if (type == "action_rejected") {
      me.action(QJsonObject{{"type", "END_TURN"}, {"side", me.side}});
      continue;
    }
    if (!fight_news || fight.value("is_over").toBool() || fight.value("current_side").toInt() != me.side) continue;
    if (!waited_out) {
      // The server decides the time-out: the clock passes the turn's limit.
      waited_out = true;
      rs.advance(120'000);
      continue;
    }
    me.action(me.fight_move(fight));
  }
  ADD_FAILURE() << "the duel did not end";
  return {};
}

}  // namespace

TEST(DevRooms, ScriptedPlayerPlaysAWholeDuelAgainstTheBotAndTheLogReplays) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", bot_search());
  const QJsonObject started = me.await("online_match_started");
  const QString room_id = started.value("room_id").toString();
  ASSERT_FALSE(room_id.isEmpty());
  EXPECT_FALSE(started.value("resume_token").toString().isEmpty());
  EXPECT_EQ(started.value("side").toInt(), 0);
  EXPECT_EQ(started.value("faction").toString(), "humans");

  int timeouts = 0;
  const QJsonObject over = play_duel(rs, me, &timeouts);
  ASSERT_FALSE(over.isEmpty());
  EXPECT_EQ(over.value("room_id").toString(), room_id);
  EXPECT_EQ(over.value("mode").toString(), "online_1v1");
  EXPECT_GE(timeouts, 1);
  for (const char* intent : {"buy", "sell", "reroll", "freeze", "move", "end_turn"})
    EXPECT_GE(me.done[intent], 1) << intent;

  // The room's log replays headless to the same state and the same winner.
  const Dict log = rs.server->rooms().room_log(room_id);
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(rs.server->rooms().room_count(), 0);
  const DevRoom::Replayed replayed = DevRoom::replay(log, content().rules, content().content.catalogs());
  ASSERT_TRUE(replayed.ok) << replayed.error;
  EXPECT_EQ(replayed.fingerprint, log["fingerprint"].get<std::string>());
  const int winner = log["result"]["winner"].get<int>();
  EXPECT_EQ(replayed.winner, winner);
  EXPECT_EQ(over.value("you_won").toBool(), winner == 0);
  EXPECT_EQ(over.value("reason").toString().toStdString(), log["result"]["reason"].get<std::string>());
}

TEST(DevRooms, OneSeedPlaysTheSameDuelTwice) {
  std::string prints[2];
  for (std::string& print : prints) {
    RoomServer rs({}, 11);
    RoomPlayer me(rs.server->ws_url());
    me.peer.send("find_match", bot_search());
    const QString room_id = me.await("online_match_started").value("room_id").toString();
    ASSERT_FALSE(play_duel(rs, me).isEmpty());
    print = rs.server->rooms().room_log(room_id)["fingerprint"].get<std::string>();
  }
  EXPECT_EQ(prints[0], prints[1]);
}
