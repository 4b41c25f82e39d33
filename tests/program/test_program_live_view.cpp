// A lobby spectator's live view in the program's own wiring: two scripted
// clients play a lobby duel on the game server, the program joins the lobby
// as its spectator, and the live view follows the duel on the match screen
// to its end panel and back.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QPushButton>

#include "../tools/devserver/room_player.h"
#include "program_fixture.h"
#include "program/wiring_replays.h"
#include "screens/lobby/lobby_room_ui.h"
#include "menu_drive.h"
#include "screens/replay/replay_controls_ui.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/match/game_manager.h"
#include "services/online/online_client.h"

namespace {

using room_test::RoomPlayer;
using room_test::RoomServer;

// The program is the spectator Cid, and the players are scripted websocket clients on the same
// server, whose address is passed on the command line. A duel is set up in a fixed order: the
// lobby is made, the others join by its code, the players report ready, the host starts and heroes
// are picked. The scripted players move when a test calls play_one, so the waits do this inside
// their conditions while the program is pumped. What the spectator sees is read from the program's
// replay controller, its match and its current scene.
class ProgramLiveView : public ProgramFixture {
 protected:
  void SetUp() override {
    Program::Options options;
    options.threaded_bots = false;
    options.args = {"--online-server=" + rs.server->ws_url().toStdString()};
    start_program(options, 47);
  }

  RoomServer rs;
};

TEST_F(ProgramLiveView, ALobbySpectatorFollowsTheHostedDuelToItsEnd) {
  RoomPlayer host(rs.server->ws_url()), guest(rs.server->ws_url());
  // The fields that creating and joining a lobby share; the guest adds the code and the role to
  // them.
  const auto identity = [](const QString& name) {
    return QJsonObject{{"name", name}, {"faction", "humans"}, {"client_version", "0.1.0"}, {"content_version", "any"}};
  };
  host.peer.send("create_lobby", identity("Ann"));
  const QString code = host.await("lobby_joined").value("code").toString();
  QJsonObject join = identity("Bob");
  join["code"] = code;
  join["role"] = "player";
  guest.peer.send("join_lobby", join);
  // The guest's seat is confirmed before the spectator asks to join.
  guest.await("lobby_joined");

  OnlineClient& online = program->online();
  online.join_lobby(code.toStdString(), "spectator", "Cid", "humans", "");
  ASSERT_TRUE(pump_until([&] { return online.is_in_lobby(); })) << "the program is the lobby's spectator";

  // Just the two players report ready; the spectator sends nothing and must not hold up the start.
  for (RoomPlayer* p : {&host, &guest}) p->peer.send("set_ready", {{"ready", true}});
  host.peer.drain();
  guest.peer.drain();
  host.peer.send("start_lobby_match");
  host.await("online_match_started");
  guest.await("online_match_started");
  for (RoomPlayer* p : {&host, &guest}) p->peer.send("pick_hero", {{"hero_id", QString::fromStdString(room_test::first_hero())}});

  ASSERT_TRUE(pump_until([&] {
    // There is no controller until the live view opens, so the pointer is tested before it is
    // asked anything.
    return program->replays().controller() && program->replays().controller()->running();
  })) << "the feed opens the live view";
  ReplayController* c = program->replays().controller();
  EXPECT_TRUE(c->live());
  EXPECT_TRUE(online.is_spectating());
  ASSERT_TRUE(qobject_cast<GameBoard*>(program->scenes().current_scene())) << "on the match screen";
  ReplayControlsUI* controls = program->replays().controls();
  ASSERT_TRUE(controls);
  EXPECT_TRUE(controls->meta_text_shown().startsWith("LIVE"));

  // Two rounds are played out, then the guest gives the duel up.
  host.hold_round = guest.hold_round = 3;
  int fights_seen = 0;
  bool was_fighting = false;
  // Counts the moments a fight begins, not the polls that see one: combat, combat, another phase,
  // combat gives 2, not 3. It reads the match shown by the program, not the players' own state.
  const auto watch = [&] {
    const bool fighting = program->match().match()->current_phase() == MatchPhase::COMBAT;
    if (fighting && !was_fighting) ++fights_seen;
    was_fighting = fighting;
  };
  ASSERT_TRUE(pump_until([&] {
    host.play_one();
    guest.play_one();
    watch();
    return host.round == 3 && guest.round == 3;
  }, 120000));
  guest.peer.send("leave_match");
  ASSERT_TRUE(pump_until([&] {
    host.play_one();
    guest.play_one();
    // The shown match may be behind the players, so fights are still counted until the view itself
    // has ended.
    watch();
    return c->ended();
  }, 120000)) << "the live view reaches the duel's end";
  // If the host was never told of the end, an empty dictionary stands in, and the check fails on
  // an empty reason.
  EXPECT_EQ(dict_str(host.over.isEmpty() ? Dict::object() : room_test::as_dict(host.over), "reason"), "surrender");
  EXPECT_GE(fights_seen, 2) << "both rounds' fights were shown";
  ASSERT_TRUE(controls->ended_shown());
  QPushButton* back = controls->findChild<QPushButton*>("EndExit");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text().toStdString(), "Back to the lobby");
  // This closes the live view and the controller is gone afterwards, so c must not be used past
  // this point.
  back->click();
  step(5);
  EXPECT_FALSE(program->replays().controller());
  EXPECT_FALSE(online.is_spectating());
  // Back in the lobby's room, still its spectator.
  auto* menu = qobject_cast<MainMenuUI*>(program->scenes().current_scene());
  ASSERT_TRUE(menu);
  auto* room = menu->findChild<LobbyRoomUI*>();
  ASSERT_TRUE(room);
  EXPECT_TRUE(room->isVisible());
  EXPECT_TRUE(online.is_in_lobby());
  EXPECT_FALSE(online.return_to_lobby_after_match) << "the way back is taken once";
}

// A lobby of one player and a spectator: the spectator is no player who must
// be ready, so the host starts with a bot in the free seat and the spectator
// watches the duel.
TEST_F(ProgramLiveView, ALobbyOfOnePlayerAndASpectatorStartsWithABotAndIsWatched) {
  RoomPlayer host(rs.server->ws_url());
  host.peer.send("create_lobby", QJsonObject{{"name", "Ann"}, {"faction", "humans"}, {"client_version", "0.1.0"},
                                             {"content_version", "any"}});
  const QString code = host.await("lobby_joined").value("code").toString();
  OnlineClient& online = program->online();
  online.join_lobby(code.toStdString(), "spectator", "Cid", "humans", "");
  // The spectator has to be in the lobby before the host starts, or the start would not show that
  // a spectator is left out of the ready check.
  ASSERT_TRUE(pump_until([&] { return online.is_in_lobby(); })) << "the program is the lobby's spectator";

  host.peer.send("set_ready", {{"ready", true}});
  host.peer.drain();
  host.peer.send("start_lobby_match");
  const QJsonObject started = host.await("online_match_started");
  EXPECT_FALSE(started.value("opponent_name").toString().isEmpty()) << "a bot takes the free seat";
  host.peer.send("pick_hero", {{"hero_id", QString::fromStdString(room_test::first_hero())}});
  ASSERT_TRUE(pump_until([&] {
    // The host keeps playing while the view opens. No end is awaited here: the test finishes with
    // the live view still running.
    host.play_one();
    return program->replays().controller() && program->replays().controller()->running();
  })) << "the spectator's live view opens";
  EXPECT_TRUE(program->replays().controller()->live());
  EXPECT_TRUE(online.is_spectating());
  EXPECT_TRUE(qobject_cast<GameBoard*>(program->scenes().current_scene())) << "on the match screen";
}

}  // namespace
