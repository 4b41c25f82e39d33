// The server program, as the README starts it, hosts a duel against its bot.
#include <QProcess>

#include "room_player.h"

using namespace room_test;

// Runs the built server as a child process and talks to it only through its output and its socket,
// so option parsing and start-up are covered along with the duel.
TEST(DevRoomsProgram, TheProgramHostsADuelAgainstItsBotFromTheCommandLine) {
  QProcess server;
  server.start(QUORVAL_DEVSERVER, {"--port", "0", "--any-version", "--content", QUORVAL_CONTENT, "--seed", "9",
                                   "--bot-wait", "0"});
  ASSERT_TRUE(server.waitForStarted(10'000));
  ASSERT_TRUE(wait_for([&] { return server.canReadLine(); }));
  // With port 0 the program picks a free port and prints it as its first line. Text that is not a
  // number becomes 0 and fails the next check.
  const int port = server.readLine().trimmed().toInt();
  ASSERT_GT(port, 0);
  {
    RoomPlayer me(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
    // Without bots_only the lone searcher meets the bot at once (no bot wait).
    me.peer.send("find_match", {{"mode", "online_1v1"}, {"name", "Cli"}, {"faction", "humans"}});
    // A queue size of one shows that no second player was searching, so the opponent is the bot.
    EXPECT_EQ(me.await("queue_update").value("queue_size").toInt(), 1);
    EXPECT_FALSE(me.await("online_match_started").value("room_id").toString().isEmpty());
    me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
    EXPECT_TRUE(drive({&me}, [&] { return !me.over.isEmpty(); }));
    EXPECT_EQ(me.over.value("reason").toString(), "hero_dead");
  }
  // The player's scope has closed by now, so its socket is gone before the server is killed.
  server.kill();
  server.waitForFinished(10'000);
}

TEST(DevRoomsProgram, BadRoomOptionsAreRefusedWithTheirRange) {
  QProcess server;
  server.start(QUORVAL_DEVSERVER, {"--port", "0", "--any-version", "--bot-wait", "-3"});
  // Here the program must end by itself: -3 lies below the range, so it exits with code 2 instead
  // of serving.
  ASSERT_TRUE(server.waitForFinished(10'000));
  EXPECT_EQ(server.exitCode(), 2);
  EXPECT_TRUE(server.readAllStandardError().contains("--bot-wait wants 0 to 3600 seconds"));
}
