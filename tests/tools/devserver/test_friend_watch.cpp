// Friends' presence and watching a friend's running match over the real
// socket: the friends list tells who plays and who may be watched, and a
// late watcher catches up from the friend's last buy state.
#include <QJsonArray>

#include "http_raw.h"
#include "room_player.h"

using namespace room_test;

namespace {

QString sign_up(DevServer& srv, const QString& name) {
  return raw(srv, "POST", "/register", {{"username", name}}).body.value("token").toString();
}

void befriend(DevServer& srv, const QString& a_token, const QString& b_token, const QString& a, const QString& b) {
  ASSERT_EQ(raw(srv, "POST", "/friends/request", {{"username", b}}, a_token).code, 200);
  ASSERT_EQ(raw(srv, "POST", "/friends/accept", {{"username", a}}, b_token).code, 200);
}

QJsonObject friend_named(const QJsonObject& list, const QString& name) {
  for (const QJsonValue& f : list.value("friends").toArray())
    if (f.toObject().value("username").toString() == name) return f.toObject();
  return {};
}

QJsonObject bot_match(const QString& name, const QString& token) {
  return {{"mode", "online_1v1"}, {"name", name},     {"faction", "humans"},       {"ranked", false},
          {"token", token},       {"bots_only", true}, {"bot_difficulty", "easy"}};
}

struct Friends {
  RoomServer rs;
  QString ann = sign_up(*rs.server, "Ann"), bob = sign_up(*rs.server, "Bob"), cid = sign_up(*rs.server, "Cid");
  explicit Friends(int workers = 0) : rs({}, 7, workers) {
    befriend(*rs.server, ann, bob, "Ann", "Bob");
    befriend(*rs.server, bob, cid, "Bob", "Cid");
  }
};

}  // namespace

// The friend's room on the server's own thread, and on one of two workers.
class DevFriendWatchOn : public ::testing::TestWithParam<int> {};

TEST_P(DevFriendWatchOn, AFriendInAMatchCanBeWatchedFromHisLastBuyState) {
  Friends f(GetParam());
  RoomPlayer ann(f.rs.server->ws_url());
  ann.peer.send("find_match", bot_match("Ann", f.ann));
  ASSERT_FALSE(ann.await("online_match_started").value("room_id").toString().isEmpty());
  ann.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  const QJsonObject buy = ann.await("buy_state");
  ann.state = buy.value("state").toObject();

  QJsonObject seen;
  EXPECT_TRUE(wait_for([&] {
    seen = friend_named(raw(*f.rs.server, "GET", "/friends", {}, f.bob).body, "Ann");
    return seen.value("status").toString() == "in_match";
  }));
  EXPECT_EQ(seen.value("match").toObject().value("queue").toString(), "casual");
  EXPECT_TRUE(seen.value("can_watch").toBool());
  const QJsonObject idle = friend_named(raw(*f.rs.server, "GET", "/friends", {}, f.bob).body, "Cid");
  EXPECT_NE(idle.value("status").toString(), "in_match");
  EXPECT_FALSE(idle.value("can_watch").toBool());

  // Ann buys before Bob comes: the catch-up brings the buy state and what followed.
  ann.intent("reroll");
  RoomPlayer bob(f.rs.server->ws_url());
  bob.peer.send("spectate_friend", {{"username", "Ann"}, {"token", f.bob}});
  const QJsonObject started = bob.await("spectate_started");
  EXPECT_EQ(started.value("view").toString(), "friend");
  EXPECT_EQ(started.value("seat").toInt(), 0);
  const QJsonArray entries = bob.await("spectate_sync").value("entries").toArray();
  ASSERT_GE(entries.size(), 2);
  EXPECT_EQ(entries.first().toObject().value("type").toString(), "buy_state");
  EXPECT_EQ(entries.last().toObject().value("type").toString(), "buy_update");
  for (const QJsonValue& e : entries) EXPECT_EQ(e.toObject().value("seat").toInt(), 0);

  // Then the feed: what Ann is sent, Bob sees.
  ann.intent("freeze");
  const QJsonObject entry = bob.await("spectate_entry").value("entry").toObject();
  EXPECT_EQ(entry.value("type").toString(), "buy_update");
  EXPECT_EQ(entry.value("payload").toObject().value("intent").toString(), "freeze");

  // A watcher only watches.
  bob.peer.send("buy_intent", {{"intent", "reroll"}, {"client_seq", 1}});
  EXPECT_EQ(bob.await("buy_update").value("error").toString(), "watch_only");

  // Ann leaves: the watcher is told the match ended, and Ann is no longer in one.
  ann.peer.send("leave_match");
  bob.await("spectate_ended");
  EXPECT_TRUE(wait_for([&] {
    return friend_named(raw(*f.rs.server, "GET", "/friends", {}, f.bob).body, "Ann").value("status").toString() !=
           "in_match";
  }));
}

INSTANTIATE_TEST_SUITE_P(Workers, DevFriendWatchOn, ::testing::Values(0, 2));

TEST(DevFriendWatch, RefusalsNameWhyAFriendCannotBeWatched) {
  Friends f;
  RoomPlayer ann(f.rs.server->ws_url());
  ann.peer.send("find_match", bot_match("Ann", f.ann));
  ann.await("online_match_started");

  struct Case {
    QString watcher_token;
    QJsonValue target;
    QString code;
  };
  const Case cases[] = {
      {f.cid, "Ann", "not_friends"},          // Cid and Ann are not friends
      {{}, "Ann", "not_friends"},             // no account
      {f.bob, "Cid", "friend_not_in_match"},  // Cid plays nothing
      {f.bob, "Nobody", "not_friends"},
      // A name of another type reads as absent: nobody is named.
      {f.bob, QJsonArray{"Ann"}, "not_friends"},
      {f.bob, QJsonObject{{"username", "Ann"}}, "not_friends"},
  };
  for (const Case& c : cases) {
    RoomPlayer w(f.rs.server->ws_url());
    w.peer.send("spectate_friend", {{"username", c.target}, {"token", c.watcher_token}});
    const QJsonObject err = w.await("error");
    EXPECT_EQ(err.value("code").toString(), c.code) << c.target.toVariant().toString().toStdString();
    EXPECT_EQ(err.value("request").toString(), "spectate_friend");
  }
  // A player seated in a match cannot watch another one.
  ann.peer.send("spectate_friend", {{"username", "Bob"}, {"token", f.ann}});
  EXPECT_EQ(ann.await("error").value("code").toString(), "in_match");
}

namespace {

// Watching a second friend on another worker stops the first watch: what the first friend is sent no longer comes.
TEST(DevFriendWatch, AWatcherWhoTurnsToAFriendOnAnotherWorkerLeavesTheFirst) {
  Friends f(2);
  RoomPlayer ann(f.rs.server->ws_url()), cid(f.rs.server->ws_url());
  QString rooms[2];
  RoomPlayer* players[2] = {&ann, &cid};
  const QString names[2] = {"Ann", "Cid"}, tokens[2] = {f.ann, f.cid};
  for (int i = 0; i < 2; ++i) {
    players[i]->peer.send("find_match", bot_match(names[i], tokens[i]));
    rooms[i] = players[i]->await("online_match_started").value("room_id").toString();
    players[i]->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
    players[i]->state = players[i]->await("buy_state").value("state").toObject();
  }
  // One worker each.
  ASSERT_TRUE(wait_for([&] { return f.rs.server->worker_room_counts() == QList<int>{1, 1}; }));
  ASSERT_TRUE(wait_for([&] {
    return friend_named(raw(*f.rs.server, "GET", "/friends", {}, f.bob).body, "Cid").value("status").toString() ==
           "in_match";
  }));

  RoomPlayer bob(f.rs.server->ws_url());
  for (int i = 0; i < 2; ++i) {
    bob.peer.send("spectate_friend", {{"username", names[i]}, {"token", f.bob}});
    EXPECT_EQ(bob.await("spectate_started").value("room_id").toString(), rooms[i]);
    bob.await("spectate_sync");
  }
  ann.intent("reroll");
  cid.intent("freeze");
  const QJsonObject entry = bob.await("spectate_entry").value("entry").toObject();
  EXPECT_EQ(entry.value("payload").toObject().value("intent").toString(), "freeze");
  for (const QString& frame : bob.peer.inbox) EXPECT_FALSE(frame.contains("reroll")) << frame.toStdString();
}

}  // namespace
