// An online duel as the program plays it: the start window's "Play online"
// against the development server (in this process, on the test's clock),
// whose room fills the other seat with its bot at once. What the screen
// sends reaches the room and what the room answers is what the screen shows.
#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>

#include "../services/app/journal_player.h"
#include "core/dict.h"
#include "dev_room.h"
#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/data/card_database.h"
#include "model/combat/combat_rules.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"
#include "program_fixture.h"
#include "screens/menu/start_window.h"
#include "screens/result/game_over_screen.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/match_overlays.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/round_banner.h"
#include "screens/card/card_ui.h"
#include "services/app/audio_manager.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "services/online/online_client.h"

namespace {

struct RoomContent {
  MatchContent content;
  GameRules rules;
};

const RoomContent& room_content() {
  static std::unique_ptr<RoomContent> c = [] {
    auto out = std::make_unique<RoomContent>();
    std::string error;
    if (!out->content.load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    out->rules = GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH);
    return out;
  }();
  return *c;
}

class ProgramOnlineDuel : public ProgramFixture {
 protected:
  void SetUp() override {
    DevServerOptions options;
    options.clock = [this] { return qint64(time.now_seconds() * 1000.0); };
    options.sweep_interval_ms = 60'000;  // the frames tick the rooms
    server = std::make_unique<DevServer>(options);
    DevRoomsOptions rooms;
    rooms.bot_wait_ms = 0;
    rooms.seed = 11;
    server->set_room_options(rooms);
    server->set_match_content(&room_content().content.catalogs(), &room_content().rules);
    ASSERT_TRUE(server->start(0, QString()));

    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role role) {
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Pool ? &pool_played : &other_played);
    };
    // The server's web address, as its log prints it: the game's socket is found from it.
    o.args = {"--online-server=" + server->base_url().toStdString()};
    start_program(o, 77);
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    server.reset();
  }
  // A frame of the program and a look at the rooms' time-outs.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      step();
      server->tick_rooms();
    }
  }
  bool frames_until(const std::function<bool()>& done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  GameManager& gm() { return *program->match().match(); }
  OnlineClient& online() { return program->online(); }
  GameBoard* board() { return qobject_cast<GameBoard*>(program->scenes().current_scene()); }
  const DevRoom* room() { return server->rooms().room(online().room_id.c_str()); }

  // "Play online" on the start window, then a random hero on the draft: the
  // room's first buy state opens the tavern.
  bool start_online_duel() {
    auto* menu = qobject_cast<StartWindow*>(program->scenes().current_scene());
    if (!menu) return false;
    menu->online_button()->click();
    if (!frames_until([&] { return board() && board()->hero_draft_popup && board()->hero_draft_popup->isVisible(); }))
      return false;
    auto* draft = qobject_cast<HeroDraftPopup*>(board()->hero_draft_popup.data());
    if (!draft) return false;
    draft->random_button()->click();
    return frames_until([&] { return gm().current_phase == MatchPhase::BUY && program->match().player()->gold > 0; });
  }
  // The first offer of the tavern rows the player can pay for now.
  std::pair<ShopRowKind, int> affordable_offer() {
    ShopController* shop = program->match().shop();
    const PlayerState& p = *program->match().player();
    for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
      const ShopRow& row = shop->rows().row(kind);
      for (int i = 0; i < row.max_slots(); ++i) {
        const ShopOffer* o = row.offer_at(i);
        if (o && o->card && !o->card->is_consumable && o->card->cost <= p.gold) return {kind, i};
      }
    }
    return {ShopRowKind::RACIAL, -1};
  }

  QAbstractButton* end_turn_button() { return board() ? board()->findChild<QAbstractButton*>("EndTurnButton") : nullptr; }
  GameOverScreen* results() { return board() ? board()->findChild<GameOverScreen*>("GameOverLayer") : nullptr; }
  // On the player's turn of a fight the first ready unit strikes its first
  // target; with none the turn is passed. False when it is not that turn.
  bool act_in_fight() {
    CombatController* driver = program->match().driver();
    if (!driver->is_combat_active() || !driver->is_local_turn() || driver->is_presenting()) return false;
    const CombatState* state = driver->get_state();
    for (const CombatUnit* u : CombatRules::ready_attackers(*state, driver->local_side))
      for (const TargetRef& target : CombatRules::attack_targets(*state, u))
        if (driver->submit_action(CombatAction::attack(driver->local_side, u->uid, target)).empty()) return true;
    if (QAbstractButton* end = end_turn_button(); end && end->isEnabled()) end->click();
    return true;
  }
  // The tavern of a round as a player plays it: what the gold pays for, then End Turn.
  void play_buy_phase() {
    for (int n = 0; n < 3; ++n) {
      const auto [kind, slot] = affordable_offer();
      if (slot < 0) break;
      const int cost = program->match().shop()->rows().row(kind).offer_at(slot)->card->cost;
      const size_t units = room()->model().seat(0).board.size();
      if (program->match().shop()->buy_card(kind, slot) != "") break;
      frame(20);
      if (room()->model().seat(0).board.size() > units) {
        ++bought;
        gold_paid += cost;
      }
    }
    QAbstractButton* end = end_turn_button();
    ASSERT_TRUE(end && end->isEnabled());
    const int round = online().current_round;
    end->click();
    // The room hears it long before its own clock would end the turn.
    EXPECT_TRUE(frames_until(
        [&] {
          const DevRoom* r = room();
          return !r || r->model().state().round != round || r->model().state().phase != MatchPhase::BUY ||
                 r->model().seat(0).ended_turn;
        },
        30))
        << "End Turn never reached the room in round " << round;
  }

  std::unique_ptr<DevServer> server;
  std::vector<std::string> pool_played, other_played;
  int bought = 0, gold_paid = 0;  // what play_buy_phase got from the room
};

}  // namespace

TEST_F(ProgramOnlineDuel, ABuyOnTheScreenPlacesTheRoomsUnitAndSpendsItsGold) {
  ASSERT_TRUE(start_online_duel());
  const int gold = program->match().player()->gold;
  const auto [kind, slot] = affordable_offer();
  ASSERT_GE(slot, 0);
  EXPECT_EQ(program->match().shop()->buy_card(kind, slot), "");
  ASSERT_TRUE(frames_until([&] { return program->match().player()->gold < gold; }, 120))
      << "the purchase never reached the room";
  frame(60);
  EXPECT_EQ(board()->player_zone->get_placed_cards().size(), 1u);
}

// The whole duel against the room's bot: every round's End Turn reaches the
// room, the header counts the room's rounds, the fights are played on the
// screen, and "match_over" ends on the results screen with the room's result.
TEST_F(ProgramOnlineDuel, AWholeDuelAgainstTheRoomsBotEndsOnTheResultsScreen) {
  ASSERT_TRUE(start_online_duel());
  const QString room_id = QString::fromStdString(online().room_id);
  int last_round = 0;
  int rounds_seen = 0;
  for (int i = 0; i < 60 * 60 * 20 && !results(); ++i) {
    GameManager& match = gm();
    if (match.current_phase == MatchPhase::BUY && !match.has_local_player_ended_turn() &&
        online().current_round != last_round) {
      last_round = online().current_round;
      ++rounds_seen;
      EXPECT_EQ(match.match_round + 1, last_round) << "the match counts other rounds than the room";
      play_buy_phase();
    } else if (match.current_phase == MatchPhase::COMBAT) {
      act_in_fight();
    }
    frame();
  }
  ASSERT_TRUE(results()) << "the duel never reached the results; round " << last_round;
  EXPECT_GE(rounds_seen, 2);
  frame(120);
  EXPECT_TRUE(results()->isVisible());
  const Dict log = server->rooms().room_log(room_id);
  ASSERT_TRUE(log.is_object());
  const Dict& result = log["result"];
  EXPECT_TRUE(dict_bool(result, "over"));
  EXPECT_EQ(results()->victory(), dict_int(result, "winner", -1) == 0);
  // The summary counts what was played here: every fight, every purchase and its gold.
  const MatchStats* stats = gm().match_stats();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->fights_won + stats->fights_lost + stats->fights_drawn, last_round) << "fights counted";
  EXPECT_EQ(stats->units_bought, bought);
  EXPECT_EQ(stats->gold_spent, gold_paid);
}

// A purchase the room confirms sounds once; the tavern's own timer running
// out sends nothing (the room's clock ends the turn); the header shows the
// room's round.
TEST_F(ProgramOnlineDuel, ThePurchaseSoundsTheRoomsClockEndsTheTurnAndTheHeaderCountsItsRounds) {
  ASSERT_TRUE(start_online_duel());
  const auto round_text = [&] { return board()->overlays->round_banner()->round_label()->text().toStdString(); };
  EXPECT_NE(round_text().find('1'), std::string::npos) << round_text();
  const auto [kind, slot] = affordable_offer();
  ASSERT_GE(slot, 0);
  const CardPtr card = program->match().shop()->rows().row(kind).offer_at(slot)->card;
  std::vector<std::string> expected;
  AudioManager reference;
  reference.player_factory = [&expected](AudioManager::Role) { return std::make_unique<JournalPlayer>(&expected); };
  reference.set_assets(&program->assets());
  reference.start();
  reference.play_buy_sound(card);
  ASSERT_FALSE(expected.empty());
  pool_played.clear();
  ASSERT_EQ(program->match().shop()->buy_card(kind, slot), "");
  ASSERT_TRUE(frames_until([&] { return !room() || !room()->model().seat(0).board.empty(); }, 60));
  frame(60);
  EXPECT_EQ(std::count(pool_played.begin(), pool_played.end(), expected.back()), 1)
      << "the confirmed purchase sounded " << std::count(pool_played.begin(), pool_played.end(), expected.back())
      << " times";

  // The tavern's timer runs out while the room's clock stands still: the turn stays open.
  for (int i = 0; i < 60 * 40; ++i) step();
  EXPECT_FALSE(gm().has_local_player_ended_turn());
  EXPECT_FALSE(room()->model().seat(0).ended_turn) << "the local timer ended the turn in the room";
  EXPECT_EQ(gm().current_phase, MatchPhase::BUY);
  // The room's clock ends it, and the next rounds are counted as the room counts them.
  ASSERT_TRUE(frames_until([&] { return online().current_round == 2 && gm().current_phase == MatchPhase::BUY; },
                           60 * 120))
      << "round " << online().current_round;
  frame(5);
  EXPECT_EQ(gm().match_round, 1);
  EXPECT_NE(round_text().find('2'), std::string::npos) << round_text();
}
