// An online royale fought by its players: two programs and six server bots
// in one room of the development server (in this process, on the test's
// clock). Each program fights its own pair through the remote fight of the
// match screen, move by move; both end on the server's places and standings.
#include <QAbstractButton>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "../services/app/journal_player.h"
#include "dev_server.h"
#include "menu_drive.h"
#include "model/combat/combat_rules.h"
#include "program_fixture.h"
#include "room_server.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/phase_flow_services.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "services/online/online_client.h"
#include "services/online/online_royale_manager.h"

namespace {

class ProgramRoyaleFights : public ProgramFixture {
 protected:
  void SetUp() override {
    DevServerOptions options;
    options.clock = [this] { return qint64(time.now_seconds() * 1000.0); };
    options.sweep_interval_ms = 60'000;  // the frames tick the rooms
    server = std::make_unique<DevServer>(options);
    DevRoomsOptions rooms;
    rooms.bot_wait_ms = 3'000;  // the two searchers meet before the bots fill the room
    rooms.seed = 65;
    rooms.times.bot_jobs_per_client = 0;  // the room fights the bots' pairs itself: the test's time is the players' fights
    server->set_room_options(rooms);
    server->set_match_content(&program_test::room_content().content.catalogs(), &program_test::room_content().rules);
    ASSERT_TRUE(server->start(0, QString()));
    start_program(options_for(), 41);
    Program::Options second = options_for();
    second.random_seed = 42;
    second.wall_clock = &time;
    other = std::make_unique<Program>(second);
    other->start(false);
    frame(5);
  }
  void TearDown() override {
    other.reset();
    ProgramFixture::TearDown();
    server.reset();
  }
  Program::Options options_for() {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=" + server->base_url().toStdString()};
    return o;
  }
  // A frame of both programs and a look at the rooms' time-outs.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      time.advance(FrameClock::FRAME_SECONDS);
      program->frames().step();
      if (other) other->frames().step();
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      server->tick_rooms();
    }
  }
  bool frames_until(const std::function<bool()>& done, int limit = 900) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
      ++frames_run;
    }
    return done();
  }
  static GameBoard* board(Program& p) { return qobject_cast<GameBoard*>(p.scenes().current_scene()); }

  // The play block's casual royale of eight seats, against other players.
  static void search(Program& p) {
    MainMenuUI* menu = main_menu(p);
    ASSERT_TRUE(menu);
    choose_play(menu, "mp_br_casual");
    menu->hero()->set_seats("mp_br_casual", 8);
    press_play(menu);
  }
  // One step of a player: its hero, its End Turn, or its move in its own fight.
  // Counts the fight moves the room took from the screen.
  void play(Program& p, int& moves) {
    GameManager& gm = *p.match().match();
    if (!gm.match_active()) return;
    GameBoard* b = board(p);
    if (b && b->hero_draft_popup && b->hero_draft_popup->isVisible()) {
      if (auto* draft = qobject_cast<HeroDraftPopup*>(b->hero_draft_popup.data())) draft->random_button()->click();
      return;
    }
    CombatController* driver = p.match().driver();
    if (driver->is_combat_active()) {
      if (!driver->is_local_turn() || driver->is_presenting()) return;
      const CombatState* state = driver->get_state();
      for (const CombatUnit* u : CombatRules::ready_attackers(*state, driver->local_side))
        for (const TargetRef& target : CombatRules::attack_targets(*state, u))
          if (driver->submit_action(CombatAction::attack(driver->local_side, u->uid, target)).empty()) {
            ++moves;
            return;
          }
      if (driver->submit_action(CombatAction::end_turn(driver->local_side)).empty()) ++moves;
      return;
    }
    if (gm.current_phase() != MatchPhase::BUY || !b) return;
    auto* end = b->findChild<QAbstractButton*>("EndTurnButton");
    if (!end || !end->isEnabled() || !end->isVisible()) return;
    // What the gold pays for (one buy a frame, each answered before the next), then End Turn.
    const int round = p.online().current_round();
    int& tries = _buys[&p][round];
    if (tries < 3 && p.match().player()->gold() > 0) {
      ++tries;
      ShopController* shop = p.match().shop();
      for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
        const ShopRow& row = shop->rows().row(kind);
        for (int i = 0; i < row.max_slots(); ++i) {
          const ShopOffer* o = row.offer_at(i);
          if (o && o->card && !o->card->is_consumable && o->card->cost <= p.match().player()->gold() &&
              shop->buy_card(kind, i).empty())
            return;
        }
      }
    }
    end->click();
  }
  std::map<Program*, std::map<int, int>> _buys;  // buys tried by program and round

  std::unique_ptr<Program> other;
  std::unique_ptr<DevServer> server;
  int frames_run = 0;
  std::vector<std::string> played;
};

// The places a finished royale gave, seat by seat, as a client's match over carries them.
std::map<std::string, int> places_of(const Dict& payload) {
  std::map<std::string, int> out;
  const Dict& places = dict::get(payload, "placements");
  if (!places.is_object()) return out;
  for (auto it = places.begin(); it != places.end(); ++it)
    if (it->is_number_integer()) out[it.key()] = it->get<int>();
  return out;
}

}  // namespace

TEST_F(ProgramRoyaleFights, TwoPlayersFightTheirOwnPairsToTheEndAndEndOnTheServersPlaces) {
  search(*program);
  search(*other);
  ASSERT_TRUE(frames_until([&] { return server->rooms().queue_size() == 2; }));
  time.advance(3.5);
  OnlineRoyaleManager& mine = program->online_royale();
  OnlineRoyaleManager& theirs = other->online_royale();
  ASSERT_TRUE(frames_until([&] { return mine.is_active() && theirs.is_active() && board(*program) && board(*other); }));
  const std::string room_id = program->online().room_id;
  ASSERT_EQ(other->online().room_id, room_id) << "both searchers meet in one room";
  EXPECT_EQ(mine.seat_count(), 8u);
  ASSERT_NE(mine.my_side(), theirs.my_side());

  int my_moves = 0, their_moves = 0, my_fights = 0, their_fights = 0;
  QObject::connect(&program->online(), &OnlineClient::combat_started, [&my_fights](const Dict&) { ++my_fights; });
  QObject::connect(&other->online(), &OnlineClient::combat_started, [&their_fights](const Dict&) { ++their_fights; });
  bool shot = false;
  const bool ended = frames_until(
      [&] {
        play(*program, my_moves);
        play(*other, their_moves);
        if (!shot && my_fights > 0 && program->match().driver()->is_combat_active()) {
          if (const char* dir = std::getenv("QUORVAL_SHOT_DIR")) {
            program->window().grab().save(QString(dir) + "/online_royale_own_fight.png");
            shot = true;
          }
        }
        return !mine.match_over_payload().empty() && !theirs.match_over_payload().empty() &&
               !places_of(mine.match_over_payload()).empty() && !places_of(theirs.match_over_payload()).empty();
      },
      60'000);
  ASSERT_TRUE(ended) << "rounds " << mine.round_index() << ", moves " << my_moves << "/" << their_moves;
  std::printf("royale of %d rounds, %d frames, moves %d/%d\n", mine.round_index() + 1, frames_run, my_moves, their_moves);

  // Each fought its own pair by its own commands, through the room.
  EXPECT_GT(my_fights, 0);
  EXPECT_GT(their_fights, 0);
  EXPECT_GT(my_moves, 0);
  EXPECT_GT(their_moves, 0);
  const Dict log = server->rooms().room_log(QString::fromStdString(room_id));
  ASSERT_TRUE(log.is_object());
  std::map<int, int> seat_moves;
  for (const Dict& c : dict_arr(log, "log")) {
    const std::string kind = dict_str(c, "kind");
    if (kind == "fight_attack" || kind == "fight_end_turn" || kind == "fight_skill") ++seat_moves[dict_int(c, "seat")];
  }
  EXPECT_GT(seat_moves[mine.my_side()], 0);
  EXPECT_GT(seat_moves[theirs.my_side()], 0);

  // Both clients end on the server's places and standings.
  std::map<std::string, int> server_places;
  for (auto it = log["placements"].begin(); it != log["placements"].end(); ++it) server_places[it.key()] = it->get<int>();
  ASSERT_EQ(server_places.size(), 8u);
  EXPECT_EQ(places_of(mine.match_over_payload()), server_places);
  EXPECT_EQ(places_of(theirs.match_over_payload()), server_places);
  EXPECT_EQ(mine.placement(), server_places[std::to_string(mine.my_side())]);
  EXPECT_EQ(theirs.placement(), server_places[std::to_string(theirs.my_side())]);
  EXPECT_EQ(mine.match_over_payload()["standings"], theirs.match_over_payload()["standings"]);
  for (const Dict& row : mine.get_standings())
    EXPECT_EQ(dict_int(row, "placement", -1), server_places[std::to_string(dict_int(row, "side", -1))]) << row.dump();
}
