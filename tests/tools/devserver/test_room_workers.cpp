// Rooms on worker threads: searchers whose sockets start on the server's
// thread meet in a room on a worker, the next pair on another, and players
// whose sockets two different workers hold meet again in one room; the
// finished matches reach the profile store on the server's thread.
#include "room_player.h"

using namespace room_test;

namespace {

QJsonObject search(const QString& name) { return {{"mode", "online_1v1"}, {"name", name}, {"faction", "humans"}}; }

// Both players are told of the same room; its id.
QString meet(RoomPlayer& a, RoomPlayer& b) {
  const QJsonObject sa = a.await("online_match_started"), sb = b.await("online_match_started");
  EXPECT_EQ(sa.value("room_id").toString(), sb.value("room_id").toString());
  EXPECT_NE(sa.value("side").toInt(), sb.value("side").toInt());
  return sa.value("room_id").toString();
}

TEST(DevRoomWorkers, SearchersMeetAcrossWorkersAndTheirRoomsSpreadOverThem) {
  RoomServer rs({}, 7, 2);
  DevServer& server = *rs.server;
  RoomPlayer a(server.ws_url()), b(server.ws_url()), c(server.ws_url()), d(server.ws_url());
  a.peer.send("find_match", search("Ann"));
  b.peer.send("find_match", search("Bob"));
  const QString first = meet(a, b);
  c.peer.send("find_match", search("Cid"));
  d.peer.send("find_match", search("Dee"));
  const QString second = meet(c, d);
  EXPECT_NE(first, second);
  // One room on each worker, none on the server's own thread.
  EXPECT_TRUE(wait_for([&] { return server.worker_room_counts() == QList<int>{1, 1}; }));
  EXPECT_EQ(server.rooms().room_count(), 0);
  EXPECT_EQ(server.room_count(), 2);

  // The rooms answer their seats on their workers.
  a.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  EXPECT_EQ(a.await("hero_accepted").value("hero_id").toString().toStdString(), first_hero());
  d.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  EXPECT_EQ(d.await("hero_accepted").value("hero_id").toString().toStdString(), first_hero());

  // Ann and Cid give up: Bob and Dee win, each on a worker of their own.
  const int stored = server.profiles().match_count();
  a.peer.send("leave_match");
  c.peer.send("leave_match");
  EXPECT_TRUE(b.await("match_over").value("you_won").toBool());
  EXPECT_TRUE(d.await("match_over").value("you_won").toBool());
  EXPECT_TRUE(wait_for([&] { return server.room_count() == 0; }));
  EXPECT_TRUE(wait_for([&] { return server.profiles().match_count() == stored + 2; }));

  // Searching again, the two meet: one socket went over to the other's worker.
  b.peer.send("find_match", search("Bob"));
  d.peer.send("find_match", search("Dee"));
  meet(b, d);
  EXPECT_TRUE(wait_for([&] {
    const QList<int> counts = server.worker_room_counts();
    return counts == QList<int>{1, 0} || counts == QList<int>{0, 1};
  }));
  // The moved socket still reaches the lobbies and the rest on the server's thread.
  b.peer.send("ping");
  b.await("pong");
  d.peer.send("create_lobby", {{"name", "Dee"}, {"faction", "humans"}, {"content_version", "any"}});
  EXPECT_EQ(d.await("lobby_joined").value("code").toString().size(), 6);
  EXPECT_EQ(server.lobby_codes().size(), 1);
}

}  // namespace
