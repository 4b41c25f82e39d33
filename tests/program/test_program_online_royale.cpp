// The program's own wiring of the online royale: the server's royale start
// reaches the royale state and the match's fall rules, a bot fight it hands
// over is computed and its answer goes out through the online client, and
// the royale's result is kept; a player who is out watches a recorded fight
// on the match board, and one that replays differently is flagged.
#include <cstdlib>
#include <QPixmap>

#include "../services/app/journal_player.h"
#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/match/rules/game_rules.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "menu_drive.h"
#include "screens/shell/scene_manager.h"
#include "model/data/i18n_manager.h"
#include "screens/shell/notification_manager.h"
#include <functional>
#include <QComboBox>
#include "model/bots/fight_result.h"
#include "model/bots/fight_run.h"
#include "model/combat/combat_event.h"
#include "model/data/hero_database.h"
#include "services/match/hero_manager.h"
#include "model/bots/royale_fight_sim.h"
#include "model/royale/royale_standings_source.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "program_fixture.h"
#include "room_server.h"
#include "screens/table/game_board.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/rail_feed.h"
#include "screens/table/royale_fights_panel.h"
#include "program/wiring_online_royale.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include "screens/table/phase_flow_services.h"
#include "services/match/game_manager.h"
#include "services/match/match_links.h"
#include "services/match/phase_timer.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_client.h"
#include "services/online/online_royale_manager.h"

namespace {

// The tests on this fixture play the server themselves: they hand messages to the client with
// dispatch_local or emit its signals, so none of them needs an answer from the address in the
// options.
class ProgramRoyaleOnline : public ProgramFixture {
 protected:
  // The player factory captures this and gives each player the address of played, so the fixture
  // has to outlive the program started with these options.
  Program::Options options() {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=ws://127.0.0.1:1/ws"};
    return o;
  }
  // Wraps a payload in the envelope dispatch_local takes here: the kind of message under "type",
  // its fields under "payload".
  static Dict message(const std::string& type, const Dict& payload) { return Dict{{"type", type}, {"payload", payload}}; }
  std::vector<std::string> played;
};

}  // namespace

TEST_F(ProgramRoyaleOnline, TheServersRoyaleIsFollowedAndItsBotFightsAreAnsweredThroughTheClient) {
  // The steps of this test build on each other: the start message makes the royale active, the
  // round message fills the standings source, and the closing match_ended clears both the seats
  // and the link's flag. Moving a block changes what the later checks see.
  start_program(options(), 11);
  OnlineClient& online = program->online();
  OnlineRoyaleManager& royale = program->online_royale();
  // Checked before any message, so that the true after the start message can only come from
  // following the server's royale.
  EXPECT_FALSE(program->match().match_links().online_royale());

  const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}},
                                  Dict{{"side", 1}, {"name", "Bot A"}, {"hero_hp", 40}, {"is_bot", true}},
                                  Dict{{"side", 2}, {"name", "Bot B"}, {"hero_hp", 40}, {"is_bot", true}}});
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-r"},
                                                             {"resume_token", "tok-r"},
                                                             {"side", 0},
                                                             {"mode", "online_royale"},
                                                             {"round", 1},
                                                             {"seats", seats}}));
  // A few frames for the program to set up the match; the checks below read state that the message
  // alone may not have settled yet.
  step(3);
  ASSERT_TRUE(royale.is_active());
  EXPECT_EQ(royale.seat_count(), 3u);
  EXPECT_EQ(royale.my_side(), 0);
  // The server decides the falls, and the match set up is the royale.
  EXPECT_TRUE(program->match().match_links().online_royale());
  EXPECT_TRUE(program->match().match_links().defers_player_elimination());
  EXPECT_EQ(program->match().match()->match_config().mode, OnlineRoyaleManager::MODE);
  EXPECT_TRUE(royale.is_active());  // the royale's own match start leaves it be

  // The roster's and the panel's view of it: the same rows, and its changes told.
  RoyaleStandingsSource& source = program->online_royale_standings();
  // The counters are connected after the match start, so they count the round message alone:
  // exactly one call for the standings and one for the pairs.
  int told = 0, pairs_told = 0;
  std::pair<std::string, int> opponent;
  source.standings_changed.connect([&told] { ++told; });
  source.pairs_changed.connect([&pairs_told] { ++pairs_told; });
  source.opponent_changed.connect([&opponent](std::string name, int hp) { opponent = {name, hp}; });
  online.dispatch_local(message("royale_round_combat",
                                Dict{{"round", 2},
                                     {"pairs", Dict::array({Dict{{"fight_id", "r2-f1"}, {"seat_a", 0}, {"seat_b", 2}}})},
                                     {"standings", seats}}));
  // The pair names seats 0 and 2. Seat 0 is the own side, so the opponent told is seat 2, "Bot B"
  // with 40 hit points, and not seat 1.
  EXPECT_TRUE(source.is_active());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(pairs_told, 1);
  EXPECT_EQ(opponent, (std::pair<std::string, int>{"Bot B", 40}));
  // The message counts rounds from 1 and the source from 0: round 2 is read as index 1.
  EXPECT_EQ(source.round_index(), 1);
  // The source holds no different view of its own: its rows must equal the manager's, or roster
  // and panel would drift from the royale.
  EXPECT_EQ(source.get_standings(), royale.get_standings());
  ASSERT_EQ(source.get_fights_for_round().size(), 1u);
  // The message announced the pair without a result, so the fight is listed but still pending.
  EXPECT_TRUE(source.get_fights_for_round()[0]["pending"].get<bool>());
  EXPECT_EQ(source.opponent_display_name(), "Bot B");

  // The outbox may already hold messages from the start of the match, so the answer is counted
  // against this size and not against zero.
  const size_t before = online.outbox_size();
  // Both boards are empty, which still has to be computed and answered. The seed travels as text,
  // as in the fight records further down.
  online.dispatch_local(message("bot_fight_job", Dict{{"fight_id", "r1-f2"},
                                                      {"round", 1},
                                                      {"seat_a", Dict{{"hero_hp", 40}, {"units", Dict::array()}}},
                                                      {"seat_b", Dict{{"hero_hp", 40}, {"units", Dict::array()}}},
                                                      {"seed", "99"}}));
  step(2);
  // No fight may be left running after the two frames; otherwise the outbox check below could run
  // before the answer was made.
  EXPECT_EQ(royale.worker().running(), 0u);
  EXPECT_EQ(online.outbox_size(), before + 1);  // the answer waits for the socket

  // The result is put in through the client's signal and not as a message, so this covers the link
  // from client to royale. Placement 2 must show both in placement() and in the kept payload, and
  // it does not count as a win.
  Q_EMIT online.royale_result_decided(Dict{{"room_id", "room-r"}, {"placement", 2}, {"you_won", false}});
  EXPECT_EQ(royale.placement(), 2);
  EXPECT_EQ(royale.match_over_payload()["placement"], 2);
  EXPECT_FALSE(royale.has_won());

  // Leaving the match screen ends the royale on this client.
  Q_EMIT program->match().bus()->match_ended();
  // The end is given two frames to spread before the royale is checked as inactive, with no seats
  // and with the link's flag down again.
  step(2);
  EXPECT_FALSE(royale.is_active());
  EXPECT_EQ(royale.seat_count(), 0u);
  EXPECT_FALSE(program->match().match_links().online_royale());
}

namespace {

// Builds the seat payload the fights are made from: 40 hit points and one unit for each card id,
// in the order given. An empty list gives an empty board. Tests that need other hit points set
// them on the run afterwards.
Dict seat_of(const std::vector<std::string>& cards) {
  Dict units = Dict::array();
  for (const std::string& c : cards) units.push_back(Dict{{"card_id", c}});
  return Dict{{"hero_hp", 40}, {"units", units}};
}

}  // namespace

TEST_F(ProgramRoyaleOnline, APlayerWhoIsOutWatchesARecordedFightAndOneReplayingDifferentlyIsFlagged) {
  start_program(options(), 12);
  OnlineClient& online = program->online();
  OnlineRoyaleManager& royale = program->online_royale();
  const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}},
                                  Dict{{"side", 1}, {"name", "Bot A"}, {"hero_hp", 40}},
                                  Dict{{"side", 2}, {"name", "Bot B"}, {"hero_hp", 40}}});
  // This start message leaves out the round, the resume token and the bot flags; the royale must
  // start without them.
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-w"}, {"side", 0},
                                                             {"mode", "online_royale"}, {"seats", seats}}));
  step(3);
  ASSERT_TRUE(program->match().board());
  online.dispatch_local(message("royale_eliminations",
                                Dict{{"eliminated", Dict::array({Dict{{"side", 0}, {"placement", 3}}})}}));
  // The test is about a player who is out, so the own seat has to have fallen, third of three,
  // before a fight is watched.
  ASSERT_TRUE(royale.is_eliminated());

  // A fight between the two bots as the room recorded it, and a copy whose fingerprint is not this fight's.
  const Dict a = seat_of({"card_hum_militia", "card_hum_archer"});
  const Dict b = seat_of({"card_hum_squire", "card_hum_militia"});
  // The fight is computed with the program's own catalog and with seed 5, the seed the record
  // below carries as "5". A replay from other cards or another seed could not be expected to give
  // the same fingerprint.
  const FightResult fought = RoyaleFightSim::simulate(a, b, 5, program->match().driver()->catalog());
  // A failed simulation would give no usable actions or fingerprint, so the record is built from a
  // fought fight only.
  ASSERT_TRUE(fought.ok);
  Dict actions = Dict::array();
  for (const CombatActionRecord& act : fought.actions) actions.push_back(act);
  // The seat indexes 1 and 2 keep the own seat 0 out of the fight: the player watches two others.
  const Dict record{{"fight_id", "r1-f1"}, {"round", 0},       {"seed", "5"},         {"seat_a", a},
                    {"seat_b", b},         {"seat_a_index", 1}, {"seat_b_index", 2}, {"is_ghost", false},
                    {"actions", actions},  {"event_fingerprint", fought.event_fingerprint}, {"pending", false}};
  // The copy differs in its id and its fingerprint alone. Seats, seed and actions stay the same,
  // so a warning for it can only come from comparing fingerprints.
  Dict forged = record;
  forged["fight_id"] = "r1-f2";
  forged["event_fingerprint"] = "not this fight";
  online.dispatch_local(message("fight_log", Dict{{"fights", Dict::array({record, forged})}}));
  // Both records are kept, the forged one too: the difference is found when the fight is watched,
  // not when the log arrives.
  ASSERT_EQ(royale.fight_records().size(), 2u);

  // The player is told a watched fight differs by a warning on the window.
  const QString differs_text = QString::fromStdString(program->content().i18n()->t("ui.royale.fight_differs"));
  // Counts the warnings on show by their translated text, so other toasts and hidden ones do not
  // count. Zero after the first fight and one after the second ties the warning to the forged
  // record.
  const auto differs = [&] {
    int shown = 0;
    for (ToastHolder* toast : program->window().findChildren<ToastHolder*>())
      if (toast->isVisible() && toast->label()->text() == differs_text) ++shown;
    return shown;
  };
  std::vector<bool> answers;
  // Starts a recorded fight and runs frames until its answer arrives. The loop also ends when
  // watching stops or after 4000 frames, so a replay that hangs fails the checks after it and does
  // not block the test run.
  const auto watch = [&](const std::string& id) {
    royale.watch_fight(id, 1, [&answers](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(royale.watching()) << id;
    // Taken after the fight was started, so the loop waits for an answer that comes in a later
    // frame.
    const size_t before = answers.size();
    for (int i = 0; i < 4000 && answers.size() == before && royale.watching(); ++i) step();
  };
  watch("r1-f1");
  // The genuine record is replayed to its end and answered with true, and no warning appears.
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(differs(), 0);
  // The first fight is closed and given two frames before the next one starts, so the second watch
  // begins from the normal board.
  royale.stop_watching();
  step(2);

  watch("r1-f2");
  // The forged fight is answered with true as well: the answer does not tell whether the replay
  // matched. Only the warning does, so a caller must not read true as "the same fight".
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_EQ(differs(), 1);
  step(5);
  // A look at the board with the warning, when a folder for it is given.
  if (const char* shots = std::getenv("QUORVAL_SHOT_DIR"))
    program->window().grab().save(QString(shots) + "/online_royale_fight_differs.png");
  royale.stop_watching();
  step(2);
}

// The match board of an online royale: the rail lists the server's seats and
// its places, the fights panel its rounds; the own seat's fall ends the local
// match with the server's place on the results, which then watch the
// remaining fights until the royale ends.
TEST_F(ProgramRoyaleOnline, TheBoardShowsTheServersSeatsAndFightsAndTheResultsItsPlace) {
  start_program(options(), 13);
  program->window().resize(1280, 720);
  OnlineClient& online = program->online();
  OnlineRoyaleManager& royale = program->online_royale();
  // Four seats with falling hit points, 40, 39, 38 and 37, so that a row mixed up with another
  // would show. Side 0 is the player and the others are bots.
  Dict seats = Dict::array();
  for (int side = 0; side < 4; ++side)
    seats.push_back(Dict{{"side", side}, {"name", side == 0 ? "Me" : "Bot " + std::to_string(side)},
                         {"hero_hp", 40 - side}, {"hero_max_hp", 40}, {"is_bot", side > 0}});
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-b"}, {"side", 0},
                                                             {"mode", "online_royale"}, {"round", 1},
                                                             {"seats", seats}}));
  step(3);
  GameBoard* board = program->match().board();
  ASSERT_TRUE(board);
  // Seats 0 and 1 meet in the first fight, seats 2 and 3 in the second; the result message later
  // uses the same fight ids.
  const Dict pairs = Dict::array({Dict{{"fight_id", "r1-f1"}, {"seat_a", 0}, {"seat_b", 1}},
                                  Dict{{"fight_id", "r1-f2"}, {"seat_a", 2}, {"seat_b", 3}}});
  online.dispatch_local(message("royale_round_combat", Dict{{"round", 1}, {"pairs", pairs}, {"standings", seats}}));
  step(3);

  OpponentRosterBar* roster = board->roster();
  ASSERT_TRUE(roster && roster->isVisible());
  std::vector<std::string> ids;
  for (RosterEntry* e : roster->entries()) ids.push_back(e->id);
  // The rail's ids are "seat_" and the side number, in the order of the server's seats; places()
  // is looked up by the same ids below.
  EXPECT_EQ(ids, (std::vector<std::string>{"seat_0", "seat_1", "seat_2", "seat_3"}));
  EXPECT_EQ(roster->title_text().toStdString(), "ALIVE 4 OF 4");

  // The panel belongs to the royale's board wiring and is opened here by its button, as a player
  // would do it.
  RoyaleFightsPanel* panel = program->online_royale_board().fights_panel();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->opener() && panel->opener()->isVisible());
  QTest::mouseClick(panel->opener(), Qt::LeftButton);
  ASSERT_TRUE(panel->isVisible());
  QList<QWidget*> rows = panel->findChildren<QWidget*>("FightRow");
  // One row for each pair of the round, also for the fight the player takes no part in.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->findChild<QLabel*>("FightNames")->text(), "Me  vs  Bot 1");
  EXPECT_FALSE(rows[0]->findChild<QPushButton*>("WatchA")->isEnabled());  // in progress
  // Closed again so that the check after the click on the watch button proves that the click
  // opened the panel.
  panel->close_panel();

  // The round's results and a seat's fall: the feed and the rail's places are the server's.
  Dict after = seats;
  // Only the standings that changed are altered in the copy: seat 0 drops from 40 to 31, and seat
  // 3 falls to 0 and out in fourth place.
  after[0]["hero_hp"] = 31;
  after[3]["hero_hp"] = 0;
  after[3]["alive"] = false;
  after[3]["placement"] = 4;
  // loser_side is the side within the fight, 0 for seat_a and 1 for seat_b, not a seat number. In
  // r1-f2 it is 1, which means seat 3, whose hero_hp_b is 0.
  const Dict fights = Dict::array(
      {Dict{{"fight_id", "r1-f1"}, {"seat_a", 0}, {"seat_b", 1}, {"result", Dict{{"loser_side", 0}, {"hero_hp_a", 31}, {"hero_hp_b", 39}}}},
       Dict{{"fight_id", "r1-f2"}, {"seat_a", 2}, {"seat_b", 3}, {"result", Dict{{"loser_side", 1}, {"hero_hp_a", 38}, {"hero_hp_b", 0}}}}});
  // The results carry round 0 for the fights that royale_round_combat announced as round 1: the
  // two messages count from different starts.
  online.dispatch_local(message("royale_round_results", Dict{{"round", 0}, {"fights", fights}, {"standings", after}}));
  step(3);
  EXPECT_EQ(roster->places().at("seat_3"), 4);
  // The title counts the seats still alive against all of them, so one fall gives 3 of 4 while the
  // fallen seat stays in the total.
  EXPECT_EQ(roster->title_text().toStdString(), "ALIVE 3 OF 4");
  const std::vector<RailFeed::Line> lines = roster->feed()->choose_lines();
  // The two lines are read by index next, so fewer than two has to stop the test here.
  ASSERT_GE(lines.size(), 2u);
  // The player's own fight comes first. Its damage is the drop in hit points, 40 - 31 = 9, and
  // loser 0 means that side a, the player, lost.
  EXPECT_TRUE(lines[0].fight.a_you);
  EXPECT_EQ(lines[0].fight.loser, 0);
  EXPECT_EQ(lines[0].fight.dmg, 9);
  // The second line tells a fall and not a fight, with the place the server gave seat 3.
  EXPECT_TRUE(lines[1].out);
  EXPECT_EQ(lines[1].place, 4);
  if (const char* shots = std::getenv("QUORVAL_SHOT_DIR"))
    program->window().grab().save(QString(shots) + "/online_royale_roster_feed.png");

  // The own seat is knocked out: the local match ends with the server's place.
  after[0]["alive"] = false;
  // The standings still give seat 0 its 31 hit points. Its fall is told by the alive flag and the
  // list of eliminated seats, so hit points alone do not decide it.
  online.dispatch_local(message("royale_eliminations",
                                Dict{{"eliminated", Dict::array({Dict{{"side", 0}, {"placement", 3}}})}, {"standings", after}}));
  step(10);
  EXPECT_TRUE(royale.is_eliminated());
  // The local match is over although the royale itself still runs for the others, which is why
  // is_eliminated() holds at the same time.
  EXPECT_FALSE(program->match().match()->match_active());
  EXPECT_FALSE(panel->opener()->isVisible());
  EXPECT_FALSE(roster->isVisible()) << "the rail stands over the results";
  // The results' widgets are found by their object names, so renaming one of them in the screen
  // breaks these lookups.
  QWidget* results = board->findChild<QWidget*>("GameOverLayer");
  ASSERT_TRUE(results && results->isVisible());
  QLabel* numeral = board->findChild<QLabel*>("PlaceNumeral");
  ASSERT_TRUE(numeral);
  EXPECT_EQ(numeral->text(), "3");
  auto* watch_remaining = results->findChild<QPushButton*>("WatchRemainingButton");
  ASSERT_TRUE(watch_remaining && watch_remaining->isVisible());
  // The click swaps the views: the results hide, and the fights panel and the watch toolbar take
  // their place. The results widget is hidden, not destroyed, as the same pointer is used again
  // after the royale's end.
  QTest::mouseClick(watch_remaining, Qt::LeftButton);
  EXPECT_FALSE(results->isVisible());
  EXPECT_TRUE(panel->isVisible());
  QWidget* toolbar = board->findChild<QWidget*>("RoyaleWatchToolbar");
  ASSERT_TRUE(toolbar && toolbar->isVisible());

  // The royale's end takes the player back to the results.
  online.dispatch_local(message("match_over", Dict{{"room_id", "room-b"}, {"mode", "online_royale"},
                                                  {"placement", 3}, {"you_won", false}}));
  step(3);
  // The end of the royale clears the eliminated state; the watching views close and the results
  // return.
  EXPECT_FALSE(royale.is_eliminated());
  EXPECT_FALSE(toolbar->isVisible());
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(results->isVisible());
  EXPECT_FALSE(watch_remaining->isVisible()) << "no fights are left to watch";
}

// Here no elimination comes first: the result message alone has to end the running local match and
// put its place on the results.
TEST_F(ProgramRoyaleOnline, TheLocalPlayersResultEndsTheMatchWithTheServersPlace) {
  start_program(options(), 14);
  OnlineClient& online = program->online();
  const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}},
                                  Dict{{"side", 1}, {"name", "Bot A"}, {"hero_hp", 40}},
                                  Dict{{"side", 2}, {"name", "Bot B"}, {"hero_hp", 40}}});
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-w1"}, {"side", 0},
                                                             {"mode", "online_royale"}, {"seats", seats}}));
  step(3);
  GameBoard* board = program->match().board();
  ASSERT_TRUE(board);
  // Without a running match the check after the result would pass for nothing.
  ASSERT_TRUE(program->match().match()->match_active());
  online.dispatch_local(message("royale_result", Dict{{"room_id", "room-w1"}, {"placement", 1}, {"you_won", true}}));
  step(10);
  EXPECT_FALSE(program->match().match()->match_active());
  EXPECT_EQ(program->online_royale().placement(), 1);
  EXPECT_TRUE(program->online_royale().has_won());
  QLabel* numeral = board->findChild<QLabel*>("PlaceNumeral");
  ASSERT_TRUE(numeral && numeral->isVisible());
  EXPECT_EQ(numeral->text(), "1");
  auto* watch_remaining = board->findChild<QPushButton*>("WatchRemainingButton");
  // The button exists in the results but stays hidden for the first place, so the test asks for
  // its visibility and not for its absence.
  ASSERT_TRUE(watch_remaining);
  EXPECT_FALSE(watch_remaining->isVisible());
}

// The last seat standing whose connection then ends for good, before the
// server's result came: the royale was won, so it ends in first place.
TEST_F(ProgramRoyaleOnline, AWonRoyaleWhoseConnectionEndsForGoodCountsAsFirstPlace) {
  start_program(options(), 17);
  OnlineClient& online = program->online();
  const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}},
                                  Dict{{"side", 1}, {"name", "Bot A"}, {"hero_hp", 40}},
                                  Dict{{"side", 2}, {"name", "Bot B"}, {"hero_hp", 40}}});
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-w2"}, {"side", 0},
                                                             {"mode", "online_royale"}, {"seats", seats}}));
  step(3);
  ASSERT_TRUE(program->match().match()->match_active());
  // Both others fall; no result of the match has come yet.
  online.dispatch_local(message("royale_eliminations",
                                Dict{{"eliminated", Dict::array({Dict{{"side", 1}, {"placement", 3}},
                                                                 Dict{{"side", 2}, {"placement", 2}}})}}));
  step(3);
  // A placement of zero or less means that no place is known yet. It must still be unknown here,
  // or the first place below could be the server's and the test would show nothing about the lost
  // connection.
  ASSERT_LE(program->online_royale().placement(), 0) << "no place came from the server";
  // The win follows from the falls alone: seats 1 and 2 are out, which leaves seat 0 of the three.
  ASSERT_TRUE(program->online_royale().has_won());
  // The end of the connection is played by emitting the client's signal; no royale_result or
  // match_over follows, so the place has to be worked out on this side.
  Q_EMIT online.disconnected();
  step(10);
  EXPECT_FALSE(program->match().match()->match_active());
  // The place is set in the royale as well as drawn on the results, so both views agree on 1.
  EXPECT_EQ(program->online_royale().placement(), 1);
  GameBoard* board = program->match().board();
  ASSERT_TRUE(board);
  QLabel* numeral = board->findChild<QLabel*>("PlaceNumeral");
  ASSERT_TRUE(numeral && numeral->isVisible());
  EXPECT_EQ(numeral->text(), "1");
}

namespace {

// The development server in this process, on the test's clock: its rooms
// host the royale the program's set-up form asks for.
class ProgramRoyaleServer : public ProgramFixture {
 protected:
  // The server has to stand before the program starts, because its address goes into the options.
  void SetUp() override {
    // The server's clock is the fixture's time in milliseconds, 1.5 seconds giving 1500, so its
    // deadlines follow the test's frames and not the real time.
    server = program_test::room_server([this] { return qint64(time.now_seconds() * 1000.0); }, 21);
    ASSERT_TRUE(server);
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=" + server->base_url().toStdString()};
    start_program(o, 31);
    program->shown_window().resize(1280, 720);
    program->shown_window().show();
    step(2);
  }
  // The program is taken down while the server still stands, and the server goes after it. Its
  // clock reads the fixture's time, so it is dropped here, while the fixture is still whole.
  void TearDown() override {
    ProgramFixture::TearDown();
    server.reset();
  }
  // Runs frames until the condition holds and tells whether it did. It is checked before each
  // frame and once more after the last, so a condition that already holds costs no frame and a
  // limit of 0 still checks once. At 60 frames a second the default of 900 is 15 seconds.
  bool frames_until(const std::function<bool()>& done, int limit = 900) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      step();
      // The rooms move only when ticked here, once for each frame of the program; a plain step()
      // leaves them standing.
      server->tick_rooms();
    }
    return done();
  }
  std::unique_ptr<DevServer> server;
  std::vector<std::string> played;
};

}  // namespace

// A player starts an online royale from the menu's play block with a seat
// count: one match screen follows the server's room, whose rail lists every seat.
TEST_F(ProgramRoyaleServer, TheMenusPlayStartsAnOnlineRoyaleOfTheChosenSeatCount) {
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  choose_play(menu, "sr_br");
  // The seat count is set for the mode chosen just before and before play is pressed, so that the
  // request carries it.
  menu->hero()->set_seats("sr_br", 4);
  // Counted from before the press, so that a match screen opened and then replaced by a second one
  // is noticed.
  int boards = 0;
  QObject::connect(&program->scenes(), &SceneManager::scene_changed, [&boards](QWidget* scene) {
    if (scene && scene->objectName() == "GameBoard") ++boards;
  });
  press_play(menu);
  OnlineRoyaleManager& royale = program->online_royale();
  // Waits for all three at once, as the royale, its seats and the board need not appear in the
  // same frame.
  ASSERT_TRUE(frames_until([&] { return royale.is_active() && royale.seat_count() == 4 && program->match().board(); }));
  // Some more frames in which a second match screen would still turn up and be counted.
  step(5);
  EXPECT_EQ(boards, 1) << "one match screen for the one room";
  EXPECT_EQ(program->match().match()->match_config().mode, OnlineRoyaleManager::MODE);
  OpponentRosterBar* roster = program->match().board()->roster();
  ASSERT_TRUE(roster);
  EXPECT_EQ(roster->entries().size(), 4u);
  EXPECT_EQ(roster->title_text().toStdString(), "ALIVE 4 OF 4");
}

// The round's results reach the client while its own fight still shows its
// last moves: the roster keeps the fight's opening numbers until the fight
// has been shown to its end, then shows the server's.
TEST_F(ProgramRoyaleOnline, TheRosterWaitsForTheOwnFightsEndBeforeTheRoundsResults) {
  start_program(options(), 16);
  OnlineClient& online = program->online();
  // Takes the first hero of the loaded content, so the test depends on no particular hero but
  // needs at least one.
  const std::string hero = program->content().heroes()->get_all_hero_data().front().id;
  const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}, {"hero_max_hp", 40}},
                                  Dict{{"side", 1}, {"name", "Bot A"}, {"hero_hp", 30}, {"hero_max_hp", 40}, {"is_bot", true}},
                                  Dict{{"side", 2}, {"name", "Bot B"}, {"hero_hp", 30}, {"hero_max_hp", 40}, {"is_bot", true}}});
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-h"}, {"side", 0}, {"mode", "online_royale"},
                                                             {"round", 1}, {"seats", seats}}));
  step(3);
  GameBoard* board = program->match().board();
  ASSERT_TRUE(board && board->roster());
  const Dict pair{{"fight_id", "f1"}, {"seat_a", 0}, {"seat_b", 1}, {"is_ghost", false}};
  online.dispatch_local(message("royale_round_combat", Dict{{"round", 1}, {"pairs", Dict::array({pair})},
                                                            {"standings", seats}, {"your_fight", pair}}));
  // The run is never played on; it only builds a fight state in the form the combat_start message
  // carries, which serves as both the initial and the current state.
  FightRun run(seat_of({"card_hum_militia"}), seat_of({"card_hum_squire"}), 7, program->match().driver()->catalog());
  run.state.hero_ids = {hero, hero};
  // seat_of gives both sides 40 hit points, but Bot A stands at 30 in the standings, so the run is
  // brought in line with them.
  run.state.hero_hp = {40, 30};
  const Dict state = run.state.to_dict();
  // No events are sent with the start or after it, so the fight stays open until the test ends it
  // by hand.
  online.dispatch_local(message("combat_start", Dict{{"round", 1}, {"fight_id", "f1"}, {"side", 0}, {"match_side", 0},
                                                     {"initial_state", state}, {"state", state}, {"events", Dict::array()},
                                                     {"heroes", Dict::array({Dict{{"side", 0}, {"hero_id", hero}, {"hp", 40}},
                                                                             Dict{{"side", 1}, {"hero_id", hero}, {"hp", 30}}})},
                                                     {"resumed", false}}));
  step(5);
  ASSERT_TRUE(program->match().driver()->is_combat_active());
  // Reads the number as the player sees it on the rail. A seat that is not listed gives "none",
  // which fails the comparison with a readable value.
  const auto shown_hp = [&](const std::string& id) -> std::string {
    for (RosterEntry* e : board->roster()->entries())
      if (e->id == id) return e->hp->text().toStdString();
    return "none";
  };
  EXPECT_EQ(shown_hp("seat_1"), "30");
  // Seat 1 loses 8 in the own fight, 30 to 22. Seat 2 changes too, although it is not in that
  // fight, to show that the whole roster waits and not just the opponent's row.
  Dict after = seats;
  after[1]["hero_hp"] = 22;
  after[2]["hero_hp"] = 25;
  const Dict fights = Dict::array({Dict{{"fight_id", "f1"}, {"seat_a", 0}, {"seat_b", 1},
                                        {"result", Dict{{"loser_side", 1}, {"hero_hp_a", 40}, {"hero_hp_b", 22}}}}});
  online.dispatch_local(message("royale_round_results", Dict{{"round", 0}, {"fights", fights}, {"standings", after}}));
  // The next round's buy state, whose clock runs on the server from now on.
  Dict snapshot{{"gold", 6}, {"income", 6}, {"tavern_tier", 1}, {"hero_id", hero}, {"hero_hp", 40}, {"hero_max_hp", 40},
                {"board", Dict::array()}, {"racial_row", Dict::array()}, {"general_row", Dict::array()}};
  // The buy state arrives while the fight is still shown. It has to be held back and not lost, and
  // its 30 seconds count from its arrival.
  online.dispatch_local(message("buy_state", Dict{{"round", 2}, {"state", snapshot}, {"standings", after},
                                                  {"pairs", Dict::array({pair})}, {"deadline_sec", 30.0}}));
  step(120);  // two seconds of the fight's last moves
  EXPECT_EQ(shown_hp("seat_1"), "30") << "the result was shown before the fight's end";
  EXPECT_EQ(shown_hp("seat_2"), "30");
  // The fight's presentation ends: the server's numbers show, and the buy
  // clock counts the time the buy state waited (the driver's own end of a fight).
  program->match().driver()->abort_combat();
  // Closing the combat phase is what lets the waiting results and the buy phase through; the
  // driver's fight is stopped before it.
  program->match().match()->end_combat_phase();
  step(3);
  EXPECT_EQ(shown_hp("seat_1"), "22");
  EXPECT_EQ(shown_hp("seat_2"), "25");
  ASSERT_EQ(program->match().match()->current_phase(), MatchPhase::BUY);
  // 30 seconds less the 120 waiting frames, which are 2 seconds, give 28. The three frames after
  // the fight take another 0.05, which the tolerance of 0.2 covers.
  const double left = program->match().match()->phase_timer()->time_left();
  EXPECT_NEAR(left, 28.0, 0.2);
}

// The fight of a royale's ghost pair is against a copy of another seat's
// board: the hero shown as the enemy takes none of its damage, while the
// same fight against the seat itself does (a table of the two).
TEST_F(ProgramRoyaleOnline, AGhostPairLeavesTheShownEnemyHeroUntouched) {
  start_program(options(), 15);
  OnlineClient& online = program->online();
  const std::string hero = program->content().heroes()->get_all_hero_data().front().id;
  const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}},
                                  Dict{{"side", 1}, {"name", "Bot A"}, {"hero_hp", 30}, {"is_bot", true}},
                                  Dict{{"side", 2}, {"name", "Bot B"}, {"hero_hp", 30}, {"is_bot", true}}});
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-g"}, {"side", 0}, {"mode", "online_royale"},
                                                             {"round", 1}, {"seats", seats}}));
  step(3);
  ASSERT_TRUE(program->match().match()->match_active());
  HeroManager* heroes = program->match().heroes();
  ASSERT_TRUE(heroes);
  // The two cases differ only in whether the pair is a ghost; hero, boards, seed and the damage
  // event are the same, so the difference in hit points comes from that alone.
  struct Case {
    bool ghost;
    int shown_after;  // the enemy hero's hit points once the fight's damage was shown
  };
  int round = 1;
  for (const Case& c : {Case{true, 30}, Case{false, 25}}) {
    SCOPED_TRACE(c.ghost ? "ghost pair" : "pair of two seats");
    // Raised before use, so the cases play rounds 2 and 3 with the fight ids f2 and f3, and the
    // second is not taken for the first one again.
    ++round;
    const Dict pair{{"fight_id", "f" + std::to_string(round)}, {"seat_a", 0}, {"seat_b", 1}, {"is_ghost", c.ghost},
                    {"ghost_source", 1}};
    online.dispatch_local(message("royale_round_combat", Dict{{"round", round}, {"pairs", Dict::array({pair})},
                                                              {"standings", seats}, {"your_fight", pair}}));
    FightRun run(seat_of({"card_hum_militia"}), seat_of({"card_hum_squire"}), 7, program->match().driver()->catalog());
    run.state.hero_ids = {hero, hero};
    run.state.hero_hp = {40, 30};
    // For a ghost the state says that side 1 has no hero, though its hit points and the heroes
    // list below still name one. That one is only shown.
    run.state.hero_present[1] = !c.ghost;
    const Dict state = run.state.to_dict();
    const Dict heroes_list = Dict::array({Dict{{"side", 0}, {"hero_id", hero}, {"hp", 40}},
                                          Dict{{"side", 1}, {"hero_id", hero}, {"hp", 30}}});
    online.dispatch_local(message("combat_start", Dict{{"round", round}, {"fight_id", pair["fight_id"]}, {"side", 0},
                                                       {"match_side", 0}, {"is_ghost", c.ghost}, {"initial_state", state},
                                                       {"state", state}, {"events", Dict::array()}, {"heroes", heroes_list},
                                                       {"resumed", false}}));
    step(5);
    ASSERT_TRUE(program->match().driver()->is_combat_active());
    // Both cases must start from 30 shown hit points; a loss carried over from an earlier fight
    // would spoil the comparison.
    EXPECT_EQ(heroes->enemy_health(), 30);
    Dict after = run.state.to_dict();
    // The server's state after the strike: a ghost has no hero to hit.
    if (!c.ghost) after["hero_hp"] = Dict::array({40, 25});
    // The damage event is sent for the ghost pair too, with amount 5 and 25 hit points left. The
    // ghost case passes only if this event leaves the shown hero at 30, while the other case
    // follows it to 25.
    online.dispatch_local(message("combat_events",
                                  Dict{{"action", Dict{{"type", "ATTACK"}, {"side", 0}}},
                                       {"state", after},
                                       {"events", Dict::array({Dict{{"type", CombatEvent::HERO_DAMAGED}, {"side", 1},
                                                                    {"amount", 5}, {"hp", 25}}})}}));
    // Two seconds of frames for the strike to be shown, since the hit points change with its
    // presentation.
    for (int i = 0; i < 120; ++i) step();
    EXPECT_EQ(heroes->enemy_health(), c.shown_after);
    // The fight is ended by hand, as no message ends it here, so that the next case starts its own
    // with no fight active.
    program->match().driver()->abort_combat();
    step(2);
  }
}
