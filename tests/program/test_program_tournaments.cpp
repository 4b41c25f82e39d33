// A tournament as the program plays it against the development server (in
// this process, on the test's clock): the page registers, checks in and gets
// ready by mouse, a scripted second player does the same over the socket, the
// bracket match starts through the switcher with the tournament's id, and
// after the match the page is back on that tournament, whose finished game
// then plays as a replay and leads back to it again.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../tools/devserver/http_raw.h"
#include "../tools/devserver/room_player.h"
#include "model/data/i18n_manager.h"
#include "program/wiring_replays.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "program/wiring_tournaments.h"
#include "screens/home/menu_poster_tile.h"
#include "screens/home/menu_section_page.h"
#include "screens/shell/notification_manager.h"
#include "screens/menu/main_menu_ui.h"
#include "program_fixture.h"
#include "screens/shell/scene_manager.h"
#include "screens/tournament/tournament_bracket.h"
#include "screens/tournament/tournaments_ui.h"
#include "services/match/game_manager.h"
#include "services/online/online_client.h"
#include "services/replay/replay_controller.h"

namespace {

using room_test::RoomPlayer;
using room_test::RoomServer;

class ProgramTournamentsTest : public ProgramFixture {
 protected:
  void SetUp() override {
    const Program::Options options = online_options(rs.server->base_url());
    start_program(options, 31);
  }
  MainMenuUI* menu() { return qobject_cast<MainMenuUI*>(program->scenes().current_scene()); }
 public:
  // Registers, checks in and gets ready on the page of cup "t1" (Cid's token checks Cid in).
  void ready_on_page(const QString& cid);
  // Cid says ready too: the bracket match starts on the board with the
  // tournament's id and its way back, and Cid hears it started.
  void expect_bracket_match_starts(RoomPlayer& other, const QString& cid);

 protected:
  // The page as the menu shows it: in its tournaments section.
  TournamentsUI* page() {
    MainMenuUI* m = menu();
    return m && m->current_section() == "tournaments" ? m->tournaments_screen() : nullptr;
  }
  // Five seconds of the program's clock: one poll of the page.
  void next_poll() {
    for (int i = 0; i < 6; ++i) {
      time.advance(1.0);
      step();
    }
  }

  RoomServer rs;
};

TEST_F(ProgramTournamentsTest, TheProgramOpensThePageInTheMenusTournamentsSection) {
  ASSERT_TRUE(rs.server->tournaments().add({{"id", "t1"}, {"number", 2}, {"name", "Cup"}, {"starts_in_sec", 3600}}));
  TournamentsUI* shown = program->open_tournaments("t1");
  ASSERT_TRUE(shown);
  EXPECT_EQ(page(), shown);
  EXPECT_EQ(shown->objectName(), "TournamentsUI");
  EXPECT_TRUE(menu()->page()->is_open());
  ASSERT_TRUE(pump_until([&] { return !shown->detail().empty(); }));
  EXPECT_EQ(dict_str(shown->detail(), "id"), "t1");
}

// The way back is taken by the menu that mounts after it was left, whichever
// came first: a record left before the menu mounts opens the tournament at
// once; one left while a menu is on screen waits for the next mount. Either
// way it is taken once.
TEST_F(ProgramTournamentsTest, TheNextMenuOpensTheRecordedTournamentOnce) {
  ASSERT_TRUE(rs.server->tournaments().add({{"id", "t1"}, {"number", 2}, {"name", "Cup"}, {"starts_in_sec", 3600}}));
  SceneManager& scenes = program->scenes();

  // Left before the mount (a tournament match or playback ending).
  scenes.set_return_tournament("t1");
  scenes.open_main_menu();
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->current_id(), "t1");
  EXPECT_EQ(scenes.return_tournament(), "");
  ASSERT_TRUE(pump_until([&] { return page() && !page()->detail().empty(); }));
  EXPECT_EQ(dict_str(page()->detail(), "id"), "t1");

  // Left while a menu is shown: that menu stays where it is.
  scenes.open_main_menu();
  ASSERT_TRUE(menu());
  EXPECT_EQ(menu()->current_section(), "") << "taken once";
  scenes.set_return_tournament("t1");
  step();
  EXPECT_EQ(menu()->current_section(), "");
  scenes.open_main_menu();
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->current_id(), "t1");
  EXPECT_EQ(scenes.return_tournament(), "");
}

// Cup "t1" of two with Cid in it, the program's player registered, checked
// in and ready by mouse on the page; Cid's token.
QString enter_and_ready(ProgramTournamentsTest& t, RoomServer& rs) {
  EXPECT_TRUE(rs.server->tournaments().add({{"id", "t1"}, {"number", 2}, {"name", "Cup"}, {"starts_in_sec", 900}}));
  const QString cid = raw(*rs.server, "POST", "/register", {{"username", "Cid"}}).body.value("token").toString();
  EXPECT_EQ(raw(*rs.server, "POST", "/tournaments/t1/register", {}, cid).code, 200);
  t.ready_on_page(cid);
  return cid;
}

void ProgramTournamentsTest::expect_bracket_match_starts(RoomPlayer& other, const QString& cid) {
  other.peer.send("tournament_ready", {{"tournament_id", "t1"}, {"token", cid}});
  ASSERT_TRUE(pump_until([&] { return program->scenes().current_scene() &&
                                      program->scenes().current_scene()->objectName() == "GameBoard"; }));
  EXPECT_EQ(program->match().match()->match_config().tournament_id, "t1");
  EXPECT_EQ(program->scenes().return_tournament(), "t1");
  other.await("online_match_started");
}

void ProgramTournamentsTest::ready_on_page(const QString& cid) {
  TournamentsUI* p = program->open_tournaments("t1");
  ASSERT_TRUE(p);
  ASSERT_TRUE(pump_until([&] { return page() && page()->register_button()->isVisible(); }));
  QTest::mouseClick(page()->register_button(), Qt::LeftButton);
  ASSERT_TRUE(pump_until([&] { return dict_bool(dict::get(page()->detail(), "me"), "registered"); }));
  ASSERT_FALSE(program->server().account_username().isEmpty());

  rs.advance(301'000);
  ASSERT_EQ(raw(*rs.server, "POST", "/tournaments/t1/checkin", {}, cid).code, 200);
  next_poll();
  ASSERT_TRUE(pump_until([&] { return page()->checkin_button()->isVisible(); }));
  QTest::mouseClick(page()->checkin_button(), Qt::LeftButton);
  ASSERT_TRUE(pump_until([&] { return dict_bool(dict::get(page()->detail(), "me"), "checked_in"); }));

  rs.advance(600'000);
  next_poll();
  ASSERT_TRUE(pump_until([&] { return page()->ready_button()->isVisible(); }));
  QTest::mouseClick(page()->ready_button(), Qt::LeftButton);
}

TEST_F(ProgramTournamentsTest, APlayerEntersGetsReadyPlaysTheBracketMatchAndComesBackToTheTournamentAndItsReplay) {
  const QString cid = enter_and_ready(*this, rs);
  ASSERT_FALSE(HasFatalFailure());
  RoomPlayer other(rs.server->ws_url());
  // The match starts through the switcher with the tournament's id.
  expect_bracket_match_starts(other, cid);
  ASSERT_FALSE(HasFatalFailure());
  other.peer.send("leave_match");
  ASSERT_TRUE(pump_until([&] { return !program->online().is_in_match(); }));

  // Leaving the match comes back to the same tournament's detail.
  program->scenes().return_to_main_menu();
  ASSERT_TRUE(pump_until([&] { return page() && page()->current_id() == "t1" && !page()->detail().empty(); }));
  EXPECT_EQ(program->scenes().return_tournament(), "");
  EXPECT_EQ(page()->own_text().toStdString(),
            program->content().i18n()->t("ui.tournament.champion", Dict{{"n", 2}}));

  // The finished game plays as a replay, and leaving it comes back again.
  QWidget* box = page()->bracket()->box("r1m1");
  ASSERT_TRUE(box);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 20));
  ASSERT_TRUE(pump_until([&] { return program->replays().controller() && program->replays().controller()->running(); }));
  program->replays().controller()->exit_playback();
  ASSERT_TRUE(pump_until([&] { return page() && page()->current_id() == "t1"; }));
}

// Ready, the player went home and another menu came up, one that has not
// built its tournaments page: the bracket match still starts as the
// tournament's, and its end leads back to the tournament.
TEST_F(ProgramTournamentsTest, TheBracketMatchStartsAsTheTournamentsOnAMenuThatHasNotOpenedThePage) {
  const QString cid = enter_and_ready(*this, rs);
  ASSERT_FALSE(HasFatalFailure());
  step();
  program->scenes().open_main_menu();
  ASSERT_TRUE(menu());
  ASSERT_FALSE(menu()->panel_built("tournaments"));
  RoomPlayer other(rs.server->ws_url());
  // The match starts through the switcher with the tournament's id.
  expect_bracket_match_starts(other, cid);
  ASSERT_FALSE(HasFatalFailure());
}

// The list, a detail open for entry (with its banner) and a running bracket
// of eight at the three window sizes players use, in both languages, saved where QUORVAL_SHOTS
// points: the shown buttons lie inside the window.
TEST_F(ProgramTournamentsTest, ListDetailAndBracketFitTheWindowAtEverySize) {
  auto& t = rs.server->tournaments();
  ASSERT_TRUE(t.add({{"id", "spring"}, {"number", 12}, {"name", "Spring Cup"}, {"prize", "Golden frame"},
                     {"description", "Single elimination, best of one; the final is best of three."},
                     {"max_players", 16}, {"starts_in_sec", 2 * 86400 + 3600}}));
  ASSERT_TRUE(t.add({{"id", "weekly"}, {"number", 11}, {"name", "Weekly Duel"}, {"starts_in_sec", 900},
                     {"spectator_delay_sec", 30}}));
  QStringList tokens;
  for (const char* name : {"Ann", "Bob", "Cid", "Dan", "Eve", "Fay", "Gus"}) {
    const QString token = raw(*rs.server, "POST", "/register", {{"username", name}}).body.value("token").toString();
    ASSERT_EQ(raw(*rs.server, "POST", "/tournaments/weekly/register", {}, token).code, 200);
    tokens.append(token);
  }
  rs.advance(301'000);
  for (const QString& token : tokens) ASSERT_EQ(raw(*rs.server, "POST", "/tournaments/weekly/checkin", {}, token).code, 200);
  rs.advance(600'000);
  // One first-round match under way, so the bracket shows a live box.
  RoomPlayer a(rs.server->ws_url()), b(rs.server->ws_url());
  a.peer.send("tournament_ready", {{"tournament_id", "weekly"}, {"token", tokens[1]}});
  b.peer.send("tournament_ready", {{"tournament_id", "weekly"}, {"token", tokens[6]}});
  a.await("online_match_started");

  const QString dir = qEnvironmentVariable("QUORVAL_SHOTS");
  if (!dir.isEmpty()) QDir().mkpath(dir);
  TournamentsUI* p = program->open_tournaments();
  ASSERT_TRUE(p);
  // Shown on the list, the page opens the first tournament still to come.
  ASSERT_TRUE(pump_until([&] { return p->current_id() == "spring"; }));
  for (const char* lang : {"en", "ru"}) {
    program->content().i18n()->switch_language(lang, false);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
      const QString tag = QStringLiteral("%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
      program->window().resize(size);
      const auto inside = [&](const char* what) {
        const QRect window_rect = program->window().rect();
        for (QPushButton* button : page()->findChildren<QPushButton*>()) {
          if (!button->isVisibleTo(&program->window()) || button->parentWidget()->objectName() == "GameButtons") continue;
          const QRect placed(button->mapTo(&program->window(), QPoint(0, 0)), button->size());
          EXPECT_TRUE(window_rect.contains(placed)) << what << " " << button->objectName().toStdString() << " at " << tag.toStdString();
        }
      };
      page()->go_back();
      ASSERT_TRUE(pump_until([&] { return page()->list()->count() == 2; }));
      step(3);
      inside("list");
      if (!dir.isEmpty()) program->window().grab().save(dir + "/tournaments_list_" + tag + ".png");
      page()->open_tournament("spring");
      ASSERT_TRUE(pump_until([&] { return !page()->detail().empty(); }));
      step(3);
      EXPECT_TRUE(page()->banner()->isVisible());
      inside("detail");
      if (!dir.isEmpty()) program->window().grab().save(dir + "/tournaments_detail_" + tag + ".png");
      page()->open_tournament("weekly");
      ASSERT_TRUE(pump_until([&] { return page()->bracket()->box("r1m2") != nullptr; }));
      step(3);
      inside("bracket");
      if (!dir.isEmpty()) program->window().grab().save(dir + "/tournaments_bracket_" + tag + ".png");
    }
  }
}

}  // namespace

// The own tournaments are asked for every 30 s while signed in: a registered
// player who sits on the menu sees the badge and the check-in reminder once
// the check-in opens, with no tournament action of its own.
TEST_F(ProgramTournamentsTest, TheCheckInReminderComesOnItsOwnWhileThePlayerSitsOnTheMenu) {
  ASSERT_TRUE(rs.server->tournaments().add({{"id", "t1"}, {"number", 2}, {"name", "Cup"}, {"starts_in_sec", 900}}));
  ASSERT_TRUE(program->open_tournaments("t1"));
  ASSERT_TRUE(pump_until([&] { return page() && page()->register_button()->isVisible(); }));
  QTest::mouseClick(page()->register_button(), Qt::LeftButton);
  ASSERT_TRUE(pump_until([&] { return dict_bool(dict::get(page()->detail(), "me"), "registered"); }));
  EXPECT_TRUE(program->server().tournament_poll_running());

  // Back on the menu's home, away from the tournament's page and its own polling.
  program->scenes().open_main_menu();
  ASSERT_TRUE(menu());
  ASSERT_EQ(menu()->current_section(), "");
  MenuPosterTile* tile = menu()->findChild<MenuPosterTile*>("Poster_tournaments");
  ASSERT_TRUE(tile);
  pump_until([] { return false; }, 300);
  EXPECT_FALSE(tile->badge_shown());

  rs.advance(301'000);  // the check-in opens on the server
  const std::string reminder = program->content().i18n()->t("ui.tournament.alert.checkin", Dict{{"n", 2}});
  const auto reminded = [&] {
    for (const QPointer<ToastHolder>& t : program->notifications().active_toasts())
      if (t && t->label() && t->label()->text().toStdString() == reminder) return true;
    return false;
  };
  // Nothing before the poll's next tick.
  step(10);
  EXPECT_FALSE(tile->badge_shown());
  EXPECT_FALSE(reminded());
  bool seen = false;
  for (int s = 0; s < 40 && !(seen = tile->badge_shown() && reminded()); ++s) {
    time.advance(1.0);
    pump_until([] { return false; }, 30);
  }
  std::string toasts;
  for (const QPointer<ToastHolder>& t : program->notifications().active_toasts())
    if (t && t->label()) toasts += t->label()->text().toStdString() + "|";
  EXPECT_TRUE(seen) << "no reminder within one period of the poll: badge " << tile->badge_shown() << ", toasts " << toasts
                    << ", mine " << program->server().tournaments().my_tournaments().dump();
}
