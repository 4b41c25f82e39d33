// The lobby screens and the set-up form against the development server run
// as a child process on a free port, each player with its own online client:
// a lobby made by one and joined by code by the other starts a lobby match
// for both; two casual searches each start the match the server answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../../support/dev_server_process.h"
#include "lobby_fakes.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "services/app/secret_store.h"
#include "services/online/account_gate.h"
#include "services/online/online_client.h"
#include "services/online/web_socket_connection.h"

namespace {

// Runs two complete online clients in one process against a child server and drives the real
// screens with clicks and typed keys. Each Player owns its client, its link and a spy on started
// matches, and bundles them in lobby_links for the screens. Nothing moves by itself: run_until
// pumps the Qt event loop and steps both players' frames until a condition holds, so each wait for
// the server goes through it. The first test walks through create, join, ready and start; the
// second scripts the server's answer to a search.
struct NoAccount : AccountGate {
  bool has_account() const override { return false; }
};

// One player's window: a real online client and its link under the screens.
struct Player : LobbyEnv {
  WebSocketFactory sockets;
  MemorySecretStore secrets;
  NoAccount gate;
  GameVersion client_version{"1.2.3"};
  OnlineClient client;
  OnlineLobbyLink link{client};
  StartedMatches started;
  LobbyLinks lobby_links;
  // Member order matters here: the client is built from sockets, secrets, gate and client_version,
  // so they stand above it, and lobby_links comes last because make_links() reads link and
  // started.
  explicit Player(const std::string& url, const std::string& name)
      : client({sockets, clock, frames, secrets, gate, client_version, tmp.path(), {"--online-server=" + url}, {}, nullptr}),
        lobby_links(make_links()) {
    account.local_name = name;
  }
  // Runs inside the constructor's initializer list, so it may use only the base and members
  // declared above lobby_links. It stores addresses of members, so a Player must stay in place
  // while screens use it.
  LobbyLinks make_links() {
    LobbyLinks l{link, account, frames, random};
    l.i18n = i18n.get();
    l.factions = &factions;
    l.heroes = &heroes;
    l.version = &client_version;
    l.scenes = &started.scenes;
    return l;
  }
};

// Tests cond before each pass and once more at the end, so a condition that comes true during the
// last pass still counts. A timeout comes back as false.
template <class F>
bool run_until(Player& a, Player& b, F cond, int limit_ms = 10000) {
  QTimer wake;
  // WaitForMoreEvents blocks until something arrives. The 10 ms timer supplies that something, so
  // frames keep stepping and the limit is checked even when the server is silent.
  wake.start(10);
  QElapsedTimer spent;
  spent.start();
  while (!cond() && spent.elapsed() < limit_ms) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    a.frames.step();
    b.frames.step();
  }
  return cond();
}

TEST(LobbyDevServer, AJoinByCodeAndTwoReadyPlayersStartALobbyMatchForBoth) {
  DevServerProcess server;
  ASSERT_TRUE(server.start());
  Player ann(server.ws_url().toStdString(), "Ann"), bob(server.ws_url().toStdString(), "Bob");
  LobbyEntryUI ann_entry(ann.lobby_links), bob_entry(bob.lobby_links);
  LobbyRoomUI ann_room(ann.lobby_links), bob_room(bob.lobby_links);
  for (auto [entry, room] : {std::pair{&ann_entry, &ann_room}, std::pair{&bob_entry, &bob_room}}) {
    LobbyEntryUI* e = entry;
    LobbyRoomUI* r = room;
    // The room is the context object, so the connection ends with either widget.
    QObject::connect(e, &LobbyEntryUI::entered_room, r, [e, r] {
      e->hide();
      r->open_from_client();
    });
  }
  StartedMatches &ann_match = ann.started, &bob_match = bob.started;

  ann_entry.open();
  QTest::mouseClick(ann_entry.create_button(), Qt::LeftButton);
  // The code exists only once the server has answered, and Bob needs it next.
  ASSERT_TRUE(run_until(ann, bob, [&] { return ann_room.isVisible() && !ann.client.lobby_code.empty(); }));
  bob_entry.open();
  // Typed in lower case so that the join also goes through the form's upper-casing.
  QTest::keyClicks(bob_entry.code_edit, QString::fromStdString(ann.client.lobby_code).toLower());
  QTest::mouseClick(bob_entry.join_button(), Qt::LeftButton);
  ASSERT_TRUE(run_until(ann, bob, [&] { return bob_room.isVisible() && ann_room.member_rows().size() == 2; }));
  EXPECT_TRUE(ann_room.start_button()->isVisible());
  EXPECT_FALSE(bob_room.start_button()->isVisible());

  QTest::mouseClick(ann_room.ready_button(), Qt::LeftButton);
  QTest::mouseClick(bob_room.ready_button(), Qt::LeftButton);
  // The button stays disabled while either player is unready, and a click on a disabled button
  // does nothing, so the click has to wait for both ready messages to come back as lobby state.
  ASSERT_TRUE(run_until(ann, bob, [&] { return ann_room.start_button()->isEnabled(); }));
  QTest::mouseClick(ann_room.start_button(), Qt::LeftButton);
  ASSERT_TRUE(run_until(ann, bob, [&] { return ann_match.size() == 1 && bob_match.size() == 1; }));
  for (StartedMatches* spy : {&ann_match, &bob_match}) {
    const Dict config = spy->last();
    EXPECT_EQ(config["play_mode_id"], "mp_lobby");
    EXPECT_EQ(config["from_lobby"], true);
    EXPECT_EQ(config["mode"], "online_1v1");
    EXPECT_FALSE(config["room_id"].get<std::string>().empty());
  }
}

TEST(LobbyDevServer, TwoCasualSearchesBothStartTheMatchTheServerAnswers) {
  const QJsonObject started{{"type", "online_match_started"},
                            {"payload", QJsonObject{{"room_id", "room-7"}, {"side", 0}, {"opponent_name", "Cy"}}}};
  DevServerProcess server;
  // Each find_match gets the same scripted answer, side 0 included, so the test covers what a
  // client does with the answer and not how players are paired.
  ASSERT_TRUE(server.start(QJsonObject{{"ws_script", QJsonObject{{"answers", QJsonObject{{"find_match", QJsonArray{started}}}}}}}));
  Player ann(server.ws_url().toStdString(), "Ann"), bob(server.ws_url().toStdString(), "Bob");
  LobbySetupUI ann_form(ann.lobby_links), bob_form(bob.lobby_links);
  StartedMatches &ann_match = ann.started, &bob_match = bob.started;
  for (LobbySetupUI* form : {&ann_form, &bob_form}) {
    form->open_lobby("mp_casual");
    QTest::mouseClick(form->start_button(), Qt::LeftButton);
    // Checked before run_until lets an answer in: the click alone must begin the search.
    EXPECT_TRUE(form->is_searching());
  }
  ASSERT_TRUE(run_until(ann, bob, [&] { return ann_match.size() == 1 && bob_match.size() == 1; }));
  for (StartedMatches* spy : {&ann_match, &bob_match}) {
    const Dict config = spy->last();
    EXPECT_EQ(config["play_mode_id"], "mp_casual");
    EXPECT_EQ(config["online_server"], true);
    EXPECT_EQ(config["room_id"], "room-7");
    EXPECT_EQ(config["opponent_name"], "Cy");
  }
}

}  // namespace
