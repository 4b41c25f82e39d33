// Watching other players' matches from the program's own pages, against the
// development server: a bracket match two other clients play is watched live
// from the tournament page and leads back to that tournament; a friend made
// on the friends page is watched in his running match from there, and
// leaving that view brings the friends popup of the home screen.
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../tools/devserver/http_raw.h"
#include "../tools/devserver/room_player.h"
#include "model/data/i18n_manager.h"
#include "program/wiring_replays.h"
#include "program_fixture.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/shell/scene_manager.h"
#include "screens/social/friends_ui.h"
#include "screens/table/game_board.h"
#include "screens/tournament/tournament_bracket.h"
#include "screens/tournament/tournaments_ui.h"
#include "services/app/server_api.h"
#include "services/online/online_client.h"
#include "services/replay/replay_controller.h"

namespace {

using room_test::RoomPlayer;
using room_test::RoomServer;

QString sign_up(DevServer& srv, const QString& name) {
  return raw(srv, "POST", "/register", {{"username", name}}).body.value("token").toString();
}

class ProgramWatching : public ProgramFixture {
 protected:
  void SetUp() override {
    const Program::Options options = online_options(rs.server->base_url(), true);
    start_program(options, 53);
    ASSERT_TRUE(pump_until([&] { return program->server().has_account(); }));
  }
  QString text(const char* key) { return QString::fromStdString(program->content().i18n()->t(key)); }
  // The page's button with this text, when one is shown.
  static QPushButton* button_named(QWidget* page, const QString& label) {
    for (QPushButton* b : page->findChildren<QPushButton*>())
      if (b->text() == label && b->isVisible()) return b;
    return nullptr;
  }
  bool live_view_running() {
    ReplayController* c = program->replays().controller();
    return c && c->running() && c->live();
  }

  RoomServer rs;
};

TEST_F(ProgramWatching, ABracketMatchOfTwoOtherPlayersIsWatchedLiveAndLeadsBackToTheTournament) {
  ASSERT_TRUE(rs.server->tournaments().add({{"id", "t1"}, {"number", 2}, {"name", "Cup"}, {"starts_in_sec", 900}}));
  const QString bob = sign_up(*rs.server, "Bob"), cid = sign_up(*rs.server, "Cid");
  for (const QString& token : {bob, cid})
    ASSERT_EQ(raw(*rs.server, "POST", "/tournaments/t1/register", {{"faction", "humans"}}, token).code, 200);
  rs.advance(301'000);
  for (const QString& token : {bob, cid})
    ASSERT_EQ(raw(*rs.server, "POST", "/tournaments/t1/checkin", {}, token).code, 200);
  rs.advance(600'000);
  RoomPlayer b(rs.server->ws_url()), c(rs.server->ws_url());
  b.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", bob}});
  c.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", cid}});
  b.await("online_match_started");
  c.await("online_match_started");

  TournamentsUI* page = program->open_tournaments("t1");
  ASSERT_TRUE(page);
  ASSERT_TRUE(pump_until([&] { return page->bracket() && page->bracket()->box("r1m1"); }));
  QWidget* box = page->bracket()->box("r1m1");
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 20));
  ASSERT_TRUE(pump_until([&] { return live_view_running(); })) << "the tap opens the live view";
  EXPECT_TRUE(program->online().is_spectating());
  EXPECT_TRUE(program->online().is_watch_only());
  EXPECT_TRUE(qobject_cast<GameBoard*>(program->scenes().current_scene())) << "on the match screen";

  // One side gives up: the live view reaches the end, and leaving it reopens the tournament.
  c.peer.send("leave_match");
  b.await("match_over");
  ASSERT_TRUE(pump_until([&] { return program->replays().controller()->ended(); }));
  EXPECT_EQ(program->scenes().return_tournament(), "t1");
  program->replays().controller()->exit_playback();
  ASSERT_TRUE(pump_until([&] {
    // The next menu opens its tournaments section on the tournament.
    auto* menu = qobject_cast<MainMenuUI*>(program->scenes().current_scene());
    TournamentsUI* back = menu && menu->current_section() == "tournaments" ? menu->tournaments_screen() : nullptr;
    return back && back->current_id() == "t1" && !back->detail().empty();
  })) << (program->scenes().current_scene() ? program->scenes().current_scene()->objectName().toStdString() : "none");
  EXPECT_FALSE(program->online().is_spectating());
}

TEST_F(ProgramWatching, AFriendAcceptedOnTheFriendsPageIsWatchedInHisMatch) {
  const QString me = program->server().account_username();
  const QString ann = sign_up(*rs.server, "Ann");
  ASSERT_EQ(raw(*rs.server, "POST", "/friends/request", {{"username", me}}, ann).code, 200);

  QWidget* stand = program->scenes().open_screen("FriendsUI");
  ASSERT_TRUE(stand);
  auto* friends = stand->findChild<FriendsUI*>();
  ASSERT_TRUE(friends);
  ASSERT_TRUE(pump_until([&] { return button_named(friends, text("ui.friends.accept")); }));
  QTest::mouseClick(button_named(friends, text("ui.friends.accept")), Qt::LeftButton);
  ASSERT_TRUE(pump_until([&] { return friends->list_lines().contains("friend:Ann"); }));

  RoomPlayer a(rs.server->ws_url());
  a.peer.send("find_match", {{"mode", "online_1v1"}, {"name", "Ann"}, {"faction", "humans"}, {"ranked", false},
                             {"token", ann}, {"bots_only", true}, {"bot_difficulty", "easy"}});
  a.await("online_match_started");
  a.peer.send("pick_hero", {{"hero_id", QString::fromStdString(room_test::first_hero())}});
  a.state = a.await("buy_state").value("state").toObject();

  // The page's own refresh shows that Ann may be watched.
  time.advance(FriendsUI::REFRESH_SEC);
  ASSERT_TRUE(pump_until([&] { return button_named(friends, text("ui.friends.watch")); }));
  QTest::mouseClick(button_named(friends, text("ui.friends.watch")), Qt::LeftButton);
  ASSERT_TRUE(pump_until([&] { return live_view_running(); })) << "the friend's match opens as a live view";
  EXPECT_TRUE(program->online().is_spectating());
  EXPECT_TRUE(qobject_cast<GameBoard*>(program->scenes().current_scene()));
  a.peer.send("leave_match");
  ASSERT_TRUE(pump_until([&] { return program->replays().controller()->ended(); }));

  // Leaving the view leads back to the friends, over a new home screen.
  program->replays().controller()->exit_playback();
  step(3);
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu) << "leaving the view mounted no home screen";
  EXPECT_TRUE(menu->friends_shown());
}

// A friend's live view that cannot start says so instead of leaving the player waiting.
TEST_F(ProgramWatching, AFriendViewThatCannotStartWarns) {
  // A file playback holds the client: the friend's view is refused.
  ASSERT_TRUE(program->online().begin_playback());
  program->online().spectate_started_payload = Dict{{"view", "friend"}, {"seat", 0}};
  Q_EMIT program->online().spectate_sync(Dict::array());
  step(2);
  program->online().end_playback();
  const std::string expected = program->content().i18n()->t("ui.friends.error.generic", Dict{{"code", "watch"}});
  EXPECT_TRUE(standing_toasts(*program).contains(QString::fromStdString(expected))) << standing_toasts(*program).join('|').toStdString();
}

}  // namespace
