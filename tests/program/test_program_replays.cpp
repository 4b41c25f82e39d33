// The program's replays in its own wiring: a duel played in the game is
// recorded in the history folder, and the start window's "Watch last match"
// plays it on a match screen with the controls, to the end panel and back.
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

#include "../model/replay/replay_fixtures.h"
#include "core/file_io.h"
#include "core/log.h"
#include "model/replay/replay_format.h"
#include "program/wiring_replays.h"
#include "program/wiring_results.h"
#include "program_fixture.h"
#include "menu_drive.h"
#include "screens/card/card_ui.h"
#include "screens/replay/replay_controls_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "screens/vfx/vfx_overlay.h"
#include "services/app/services.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/player_state.h"
#include "services/online/online_client.h"

namespace {

// Plays recorded matches through the whole program and checks what the match screen shows and what
// is left after the playback. The recordings come from a duel played here, from fixture files,
// from documents changed in memory, or from messages dispatched to the online client as a live
// view. Whatever the source, the program's replays object holds the controller that feeds the
// match screen and the controls laid over it. The tests step frames until the controller reports
// the end, then leave. After that the controller is gone, the online client is out of playback and
// the main menu is the current scene.
class ProgramReplaysTest : public ProgramFixture {
 protected:
  void SetUp() override {
    Program::Options options;
    options.threaded_bots = false;
    start_program(options, 77);
  }
  // Counts 60 frames to a second and rounds to the nearest frame: 3.0 gives int(180.5), so 180
  // frames, and 0.33 gives int(20.3), so 20.
  void step_seconds(double s) { step(int(s * 60.0 + 0.5)); }
  MainMenuUI* menu_shown() { return qobject_cast<MainMenuUI*>(program->scenes().current_scene()); }

  // A duel left during its first buy phase: saved as "left" in round 1.
  void play_and_leave_a_duel() {
    // The first and the last hero of the list are taken so that the two sides differ; the side
    // switch is later recognised by its hero.
    const auto heroes = program->content().heroes()->get_all_hero_data();
    program->scenes().start_game({{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                  {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id},
                                  {"enemy_hero", heroes.back().id}});
    step_seconds(3.0);
    // A failed ASSERT in a helper returns from the helper alone, so the calling test would still
    // run on.
    ASSERT_EQ(program->match().match()->current_phase(), MatchPhase::BUY);
    // The match is ended from outside while the buy phase still runs, with no winner decided,
    // which is why the history has it as "left".
    Q_EMIT program->match().bus()->match_ended();
    step(5);
  }
};

TEST_F(ProgramReplaysTest, APlayedDuelIsInTheHistoryAndWatchLastMatchPlaysItToTheEnd) {
  play_and_leave_a_duel();
  LocalHistory& history = program->replays().history();
  const std::vector<Dict> entries = history.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(dict_str(entries[0], "result"), "left");
  // The file name is built from the entry's id by the same function of the format, so this also
  // checks that an entry in the list leads to its file.
  const std::string file = user_data.filePath("history/").toStdString() +
                           ReplayFormat::file_id(dict_str(entries[0], "id")) + ".qreplay";
  ASSERT_TRUE(FileIO::exists(file)) << file;

  MainMenuUI* menu = menu_shown();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(menu->watch_last_link());
  menu->watch_last_link()->click();
  step(3);
  ReplayController* c = program->replays().controller();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->running());
  EXPECT_TRUE(program->online().is_playback());
  EXPECT_TRUE(qobject_cast<GameBoard*>(program->scenes().current_scene())) << "a match screen plays it";
  ReplayControlsUI* controls = program->replays().controls();
  ASSERT_TRUE(controls);
  EXPECT_TRUE(controls->isVisible());
  // The players' line names the faction as the interface does, never its id.
  const QString humans = QString::fromStdString(program->content().factions()->get_display_name("humans"));
  EXPECT_TRUE(controls->meta_text_shown().contains("(" + humans + ")")) << controls->meta_text_shown().toStdString();
  // Empty brackets would mean a player whose faction came out with no name.
  EXPECT_FALSE(controls->meta_text_shown().contains("()"));
  EXPECT_EQ(program->match().match()->match_config().replay, true);
  // The hero strip stands above the transport bar, not under it.
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  QWidget* hud = board ? board->findChild<QWidget*>("BottomHUD") : nullptr;
  QWidget* bar = controls->findChild<QWidget*>("TransportBar");
  ASSERT_TRUE(hud && bar);
  const QWidget* window = hud->window();
  // mapTo needs a common ancestor, so the two positions below can be compared only when both
  // widgets are in the same window.
  ASSERT_EQ(bar->window(), window);
  const int hud_bottom = hud->mapTo(window, QPoint(0, hud->height())).y();
  // One pixel of overlap is allowed for rounding: with the bar's top at 649 a strip ending at 650
  // passes, and one ending at 651 fails.
  EXPECT_LE(hud_bottom, bar->mapTo(window, QPoint(0, 0)).y() + 1);


  // The keys reach the controls through the match screen.
  QWidget* screen = program->scenes().current_scene();
  QTest::keyClick(screen, Qt::Key_Space);
  EXPECT_TRUE(c->paused());
  QTest::keyClick(screen, Qt::Key_Space);
  EXPECT_FALSE(c->paused());

  // The side switch shows the opponent's own hero, and back again.
  const std::string own_hero = dict_str(c->player().player_at(0), "hero_id");
  const std::string their_hero = dict_str(c->player().player_at(1), "hero_id");
  ASSERT_FALSE(their_hero.empty());
  ASSERT_NE(own_hero, their_hero);
  auto* side = controls->findChild<QPushButton*>("SideButton");
  ASSERT_TRUE(side);
  side->click();
  step(3);
  EXPECT_EQ(c->player().seat(), 1);
  // The match is set up anew from the other seat, so the opponent's hero now stands as the
  // player's own.
  EXPECT_EQ(program->match().match()->match_config().player_hero, their_hero);
  if (const QString shots = qEnvironmentVariable("QUORVAL_SHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    program->shown_window().grab().save(shots + "/replay_other_side.png");
  }
  // The same button is pressed again, so the controls have to survive the change of side.
  side->click();
  step(3);
  EXPECT_EQ(program->match().match()->match_config().player_hero, own_hero);
  // A playback still paused after the switches would never reach its end below. The key goes to
  // the scene of this moment, not to the earlier screen pointer.
  if (c->paused()) QTest::keyClick(program->scenes().current_scene(), Qt::Key_Space);

  // The duel was left after 180 frames, so 1200 frames are ample for its recording.
  step_seconds(20.0);
  EXPECT_TRUE(c->ended()) << "a left match ends with its last message";
  EXPECT_TRUE(controls->ended_shown());
  EXPECT_EQ(history.entries().size(), 1u) << "a replay records nothing";

  QTest::keyClick(program->scenes().current_scene(), Qt::Key_Escape);
  step(5);
  EXPECT_FALSE(program->replays().controller());
  EXPECT_FALSE(program->online().is_playback());
  EXPECT_TRUE(menu_shown()) << "the main menu is back";
  EXPECT_DOUBLE_EQ(program->frames().time_scale(), 1.0);
}

// The cards of a zone of the match screen, by card id.
std::vector<std::string> cards_of(CardDropZone* zone) {
  std::vector<std::string> out;
  if (!zone) return out;
  // The ids keep the zone's order. A card widget without data gives "?", so it still counts
  // towards the size.
  for (CardUI* card : zone->get_placed_cards()) out.push_back(card->card_data ? card->card_data->id : "?");
  return out;
}

TEST_F(ProgramReplaysTest, AReplayFileDrawsItsBoardsAndPlaysToTheEndPanel) {
  const std::string path = std::string(QUORVAL_FIXTURES) + "/replays/duel_3_rounds.qreplay";
  ASSERT_TRUE(program->replays().play_file(path));
  step(3);
  ReplayController* c = program->replays().controller();
  ASSERT_TRUE(c);
  ReplayControlsUI* controls = program->replays().controls();
  ASSERT_TRUE(controls);
  size_t most_own = 0, most_enemy = 0;
  bool own_in_buy = false;
  std::vector<std::string> enemy_in_fight;
  // The limit is 5400 frames, 90 seconds of play, so a replay that hangs fails at the check after
  // the loop instead of running on.
  for (int frame = 0; frame < 60 * 90 && !c->ended(); ++frame) {
    step();
    // The board is looked up again in each frame, so a replaced match screen is never read through
    // an old pointer.
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    ASSERT_TRUE(board) << "the match screen stays up to the end";
    const MatchPhase phase = program->match().match()->current_phase();
    const std::vector<std::string> own = cards_of(board->player_zone);
    if (phase == MatchPhase::BUY && !own.empty()) own_in_buy = true;
    if (phase == MatchPhase::COMBAT) {
      // Cards leave the board as a fight goes on, so the largest count seen is kept and not the
      // last one.
      most_own = std::max(most_own, own.size());
      const std::vector<std::string> enemy = cards_of(board->enemy_zone);
      // Only a larger board replaces the kept one: for sizes 1, 3, 3, 2 the first list of three
      // stays, before later changes in the fight.
      if (enemy.size() > most_enemy) {
        most_enemy = enemy.size();
        enemy_in_fight = enemy;
      }
    }
  }
  EXPECT_TRUE(c->ended());
  EXPECT_TRUE(controls->ended_shown());
  EXPECT_TRUE(own_in_buy) << "the bought cards stand on the board in the buy phase";
  EXPECT_EQ(most_own, 3u) << "round 3's fight shows the three cards of seat 0";
  // The vectors are compared in order, so the places of the cards on the enemy's board count as
  // well as their ids.
  EXPECT_EQ(enemy_in_fight, (std::vector<std::string>{"card_und_skeleton", "card_und_ghoul", "card_und_blood_bat"}));
}

// Recorded messages with values of the wrong type at any key go through the
// game's own dispatch (the match flow, the fight, the screens): each replay
// plays to its end or is left, and the start window comes back. The seed is
// fixed; QUORVAL_REPLAY_DISPATCH_ROUNDS sets how many documents are played.
TEST_F(ProgramReplaysTest, RetypedReplaysPlayThroughTheGamesOwnDispatch) {
  const char* env = std::getenv("QUORVAL_REPLAY_DISPATCH_ROUNDS");
  // An unset, unreadable, zero or negative value falls back to 6, which plays each of the three
  // documents twice.
  const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 6;
  std::mt19937 rng(47);
  std::vector<Dict> seeds;
  for (const char* name : {"duel_3_rounds.qreplay", "left_in_buy.qreplay", "royale_finale.qreplay"})
    seeds.push_back(ReplayFormat::read(replay_test::fixture(name), false).document);
  LogCapture quiet;
  int played = 0;
  for (int i = 0; i < rounds; ++i) {
    // A copy is changed, so the retyped values of one round do not pile up in the next. Round 4
    // takes document 4 % 3 = 1 again.
    Dict doc = seeds[static_cast<size_t>(i) % seeds.size()];
    // The bound n is drawn once, from 1 to 4: a remainder of 2 gives three changes. The draws
    // follow in a fixed order, so a failing round can be repeated with the same seed.
    for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) replay_test::retype_somewhere(doc["timeline"], rng);
    ASSERT_TRUE(program->replays().play_bytes(replay_test::bytes_of(doc))) << i;
    ReplayController* c = program->replays().controller();
    ASSERT_TRUE(c);
    c->set_speed(4.0);
    for (int frame = 0; frame < 60 * 60 && !c->ended(); ++frame) step();
    // Not reaching the end within 3600 frames is allowed here, since a retyped message may be the
    // one that would have ended the match. Such a replay is simply left.
    played += c->ended() ? 1 : 0;
    c->exit_playback();
    step(3);
    ASSERT_TRUE(menu_shown()) << "document " << i << " is left for the main menu";
    EXPECT_FALSE(program->online().is_playback());
    EXPECT_DOUBLE_EQ(program->frames().time_scale(), 1.0);
  }
  // Without this check the test would also pass if no replay got anywhere.
  EXPECT_GT(played, 0) << "some retyped replays still reach their end";
}

// Numbers at the edges of what a message may hold, from a replay through the
// game's own dispatch: the gold, the round and every floating number the
// screens show stay within the bounds the game counts in.
TEST_F(ProgramReplaysTest, NumbersAtTheEdgesOfTheirRangeStayInBounds) {
  // The bound lies below the int32 maximum of 2147483647, so the extreme values put in below have
  // to be cut down and not merely stored.
  constexpr int64_t BOUND = 1000000000;
  // A case's change is called for the whole timeline, message by message; it picks its own by type
  // and leaves the rest as recorded.
  struct Case {
    const char* what;
    std::function<void(Dict& message, int index)> change;
  } cases[] = {
      {"buy_state gold INT_MIN",
       [](Dict& m, int) {
         if (m["type"] == "buy_state") m["payload"]["state"]["gold"] = std::numeric_limits<int32_t>::min();
       }},
      {"gold swinging across the int range",
       [](Dict& m, int i) {
         // The index counts all messages of the timeline, not just those with gold: an odd one
         // gets the maximum, an even one its negative. The step between two such values is about
         // 4.29e9, more than an int can hold.
         if (m["type"] == "buy_state" || m["type"] == "buy_update")
           m["payload"]["state"]["gold"] = i % 2 ? std::numeric_limits<int32_t>::max() : -std::numeric_limits<int32_t>::max();
       }},
      {"round 3e9", [](Dict& m, int) {
         // 3e9 is stored as a floating number and is also above the int32 maximum, so it tests the
         // type and the range together.
         if (m["type"] == "buy_state" || m["type"] == "combat_start") m["payload"]["round"] = 3e9;
       }},
      {"buy_update gold -2^63",
       [](Dict& m, int) {
         if (m["type"] == "buy_update") m["payload"]["state"]["gold"] = std::numeric_limits<int64_t>::min();
       }},
  };
  const Dict base = ReplayFormat::read(replay_test::fixture("duel_3_rounds.qreplay"), false).document;
  LogCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dict doc = base;
    int index = 0;
    for (Dict& m : doc["timeline"]) c.change(m, index++);
    ASSERT_TRUE(program->replays().play_bytes(replay_test::bytes_of(doc)));
    ReplayController* controller = program->replays().controller();
    ASSERT_TRUE(controller);
    controller->set_speed(4.0);
    for (int frame = 0; frame < 60 * 60 && !controller->ended(); ++frame) {
      step();
      // Widened to 64 bits before abs, because the absolute value of the smallest int does not fit
      // in an int.
      ASSERT_LE(std::abs(int64_t{program->match().player()->gold()}), BOUND);
      ASSERT_GE(program->match().match()->match_round(), 0);
      ASSERT_LE(program->match().match()->match_round(), BOUND);
      for (VFXOverlay* overlay : program->window().findChildren<VFXOverlay*>())
        for (const VFXOverlay::FloatingText& t : overlay->texts()) {
          bool ok = false;
          // Texts that are not whole numbers are skipped. "+25" is read as 25 and checked, while a
          // bare "25" would fail the sign check below.
          const qlonglong n = t.text.toLongLong(&ok);
          if (!ok) continue;
          EXPECT_TRUE(t.text.startsWith('+') || t.text.startsWith('-')) << t.text.toStdString();
          EXPECT_LE(std::abs(n), BOUND) << t.text.toStdString();
        }
    }
    EXPECT_TRUE(controller->ended());
    controller->exit_playback();
    step(3);
    ASSERT_TRUE(menu_shown());
  }
}

TEST_F(ProgramReplaysTest, TheResultsFeedbackFormAttachesTheMatchsReplay) {
  play_and_leave_a_duel();
  const std::string saved = program->replays().history().current_bytes();
  ASSERT_FALSE(saved.empty());
  // The bytes are read back here, so the form below is known to have a valid replay to offer.
  ASSERT_TRUE(ReplayFormat::read(saved, false).ok);
  program->result_exits()->open_feedback(&program->window(), "results");
  step(2);
  auto* attach = program->window().findChild<QCheckBox*>("AttachReplay");
  ASSERT_TRUE(attach);
  // isHidden tells whether the box itself was hidden, so the check does not depend on the window
  // being on the screen.
  EXPECT_FALSE(attach->isHidden()) << "the replay is offered with the report";
  EXPECT_TRUE(attach->isChecked());
}

TEST_F(ProgramReplaysTest, ALiveViewFollowsTheSpectatedMatchToItsEnd) {
  const Dict doc =
      ReplayFormat::read(FileIO::read(std::string(QUORVAL_FIXTURES) + "/replays/duel_3_rounds.qreplay").data, false)
          .document;
  ASSERT_TRUE(doc.is_object());
  Dict entries = doc["timeline"];
  const Dict over = entries.back();  // seat 1's end; seat 0's is before it
  // The two closing messages are taken off from the back, one at a time, so that back() then gives
  // seat 0's. They are held back to leave the match open.
  entries.erase(entries.size() - 1);
  const Dict own_over = entries.back();
  entries.erase(entries.size() - 1);
  OnlineClient& online = program->online();
  // The start message carries the match and its players, and has to come before the entries that
  // are played on them.
  online.dispatch_local({{"type", "spectate_started"},
                         {"payload", {{"room_id", "room-1"}, {"match", doc["match"]}, {"players", doc["players"]}}}});
  online.dispatch_local({{"type", "spectate_sync"}, {"payload", {{"entries", entries}}}});
  step(3);
  ReplayController* c = program->replays().controller();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->live());
  EXPECT_TRUE(online.is_spectating());
  ReplayControlsUI* controls = program->replays().controls();
  ASSERT_TRUE(controls);
  EXPECT_TRUE(controls->meta_text_shown().startsWith("LIVE"));
  step_seconds(10.0);
  EXPECT_FALSE(c->ended()) << "a live view waits for the match's next entries";
  // The closing messages follow in their recorded order, seat 0's and then seat 1's, as a running
  // match would send them.
  online.dispatch_local({{"type", "spectate_entry"}, {"payload", {{"entry", own_over}}}});
  online.dispatch_local({{"type", "spectate_entry"}, {"payload", {{"entry", over}}}});
  step_seconds(5.0);
  EXPECT_TRUE(c->ended());
  ASSERT_TRUE(controls->ended_shown());
  QPushButton* back = controls->findChild<QPushButton*>("EndExit");
  EXPECT_EQ(back->text().toStdString(), "Back to the lobby");
  back->click();
  step(5);
  EXPECT_FALSE(program->replays().controller());
  EXPECT_FALSE(online.is_spectating());
  EXPECT_TRUE(menu_shown());
}

TEST_F(ProgramReplaysTest, ABrokenFileShowsItsErrorAndLeavesTheMainMenu) {
  const std::string path = user_data.filePath("broken.qreplay").toStdString();
  // This is well-formed JSON with only a format name, so it has to be turned down for what it
  // lacks and not for its syntax.
  ASSERT_TRUE(FileIO::write_atomic(path, "{\"format\":\"quorval-replay\"}"));
  QWidget* before = program->scenes().current_scene();
  EXPECT_FALSE(program->replays().play_file(path));
  step(2);
  // The same scene pointer as before shows that the menu was never swapped for a match screen.
  EXPECT_EQ(program->scenes().current_scene(), before);
  EXPECT_FALSE(program->replays().controller());
  EXPECT_FALSE(program->online().is_playback());
}

TEST_F(ProgramReplaysTest, WatchLastMatchWithNoHistoryStaysOnTheMainMenu) {
  MainMenuUI* menu = menu_shown();
  ASSERT_TRUE(menu);
  // No duel has been played in this test, so the link is there with nothing to play and the press
  // has to leave the scene as it is.
  menu->watch_last_link()->click();
  step(2);
  EXPECT_FALSE(program->replays().controller());
  EXPECT_EQ(program->scenes().current_scene(), menu);
}

}  // namespace
