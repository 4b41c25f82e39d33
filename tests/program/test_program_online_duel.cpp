// An online duel as the program plays it: the start window's "Play online"
// against the development server (in this process, on the test's clock),
// whose room fills the other seat with its bot at once. What the screen
// sends reaches the room and what the room answers is what the screen shows.
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "../services/app/journal_player.h"
#include "core/dict.h"
#include "dev_duel_room.h"
#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "model/combat/combat_rules.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"
#include "program_fixture.h"
#include "room_server.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "services/match/hero_manager.h"
#include "screens/result/game_over_screen.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_overlays.h"
#include "screens/table/online_buy_channel.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/round_banner.h"
#include "screens/card/card_ui.h"
#include "services/app/audio_manager.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "services/online/online_client.h"

namespace {

class ProgramOnlineDuel : public ProgramFixture {
 protected:
  void SetUp() override {
    server = program_test::room_server([this] { return qint64(time.now_seconds() * 1000.0); }, 11);
    ASSERT_TRUE(server);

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
  const DevDuelRoom* room() { return server->rooms().room(online().room_id.c_str()); }

  // Play on the play block's casual duel, then a random hero on the draft:
  // the room's first buy state opens the tavern.
  bool start_online_duel() {
    MainMenuUI* menu = main_menu(*program);
    if (!menu) return false;
    choose_play(menu, "mp_casual");
    press_play(menu);
    if (!frames_until([&] { return board() && board()->hero_draft_popup && board()->hero_draft_popup->isVisible(); }))
      return false;
    auto* draft = qobject_cast<HeroDraftPopup*>(board()->hero_draft_popup.data());
    if (!draft) return false;
    draft->random_button()->click();
    return frames_until([&] { return gm().current_phase() == MatchPhase::BUY && program->match().player()->gold() > 0; });
  }
  // The first offer of the tavern rows the player can pay for now.
  std::pair<ShopRowKind, int> affordable_offer() {
    ShopController* shop = program->match().shop();
    const PlayerState& p = *program->match().player();
    for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
      const ShopRow& row = shop->rows().row(kind);
      for (int i = 0; i < row.max_slots(); ++i) {
        const ShopOffer* o = row.offer_at(i);
        if (o && o->card && !o->card->is_consumable && o->card->cost <= p.gold()) return {kind, i};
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
    const int round = online().current_round();
    end->click();
    if (!end_turn_heard) return;
    // The room hears it long before its own clock would end the turn.
    EXPECT_TRUE(frames_until(
        [&] {
          const DevDuelRoom* r = room();
          return !r || r->model().state().round != round || r->model().state().phase != MatchPhase::BUY ||
                 r->model().seat(0).ended_turn;
        },
        30))
        << "End Turn never reached the room in round " << round;
  }

  std::unique_ptr<DevServer> server;
  std::vector<std::string> pool_played, other_played;
  int bought = 0, gold_paid = 0;  // what play_buy_phase got from the room
  bool end_turn_heard = true;      // End Turn must reach the room at once (no socket fault)
};

}  // namespace

TEST_F(ProgramOnlineDuel, ABuyASaleAndARefusedBuyOnTheScreenEndWhereTheRoomStands) {
  ASSERT_TRUE(start_online_duel());
  const int gold = program->match().player()->gold();
  const auto [kind, slot] = affordable_offer();
  ASSERT_GE(slot, 0);
  EXPECT_EQ(program->match().shop()->buy_card(kind, slot), "");
  ASSERT_TRUE(frames_until([&] { return program->match().player()->gold() < gold; }, 120))
      << "the purchase never reached the room";
  frame(60);
  EXPECT_EQ(board()->player_zone->get_placed_cards().size(), 1u);

  // Selling it sounds its drop once and the room takes the unit off.
  std::vector<std::string> drop;
  AudioManager reference;
  reference.player_factory = [&drop](AudioManager::Role) { return std::make_unique<JournalPlayer>(&drop); };
  reference.set_assets(&program->assets());
  reference.start();
  reference.play_card_sound(program_test::room_content().content.cards()->get_card(room()->model().seat(0).board.front().card_id),
                            "drop");
  ASSERT_FALSE(drop.empty());
  const int before_sale = program->match().player()->gold();
  pool_played.clear();
  program->match().shop()->sell_card(room()->model().seat(0).board.front().slot);
  ASSERT_TRUE(frames_until([&] { return room()->model().seat(0).board.empty(); }, 60));
  frame(30);
  EXPECT_EQ(std::count(pool_played.begin(), pool_played.end(), drop.back()), 1);
  EXPECT_GT(program->match().player()->gold(), before_sale);
  EXPECT_EQ(program->match().player()->gold(), room()->model().seat(0).economy.gold);
  EXPECT_TRUE(board()->player_zone->get_placed_cards().empty());
  // Bought again, so the board holds one unit.
  {
    const auto [k, i] = affordable_offer();
    ASSERT_GE(i, 0);
    ASSERT_EQ(program->match().shop()->buy_card(k, i), "");
    ASSERT_TRUE(frames_until([&] { return room()->model().seat(0).board.size() == 1; }, 60));
    frame(60);
  }

  // A purchase beyond the gold left is the room's to refuse: the screen ends where the room stands.
  const int left = program->match().player()->gold();
  std::pair<ShopRowKind, int> dear{ShopRowKind::RACIAL, -1};
  for (ShopRowKind k : {ShopRowKind::RACIAL, ShopRowKind::GENERAL})
    for (int i = 0; i < program->match().shop()->rows().row(k).max_slots() && dear.second < 0; ++i)
      if (const ShopOffer* o = program->match().shop()->rows().row(k).offer_at(i);
          o && o->card && !o->card->is_consumable && o->card->cost > left)
        dear = {k, i};
  ASSERT_GE(dear.second, 0) << "every offer is affordable with " << left;
  program->match().shop()->buy_card(dear.first, dear.second);
  frame(60);
  EXPECT_EQ(program->match().player()->gold(), left);
  EXPECT_EQ(room()->model().seat(0).economy.gold, left);
  EXPECT_EQ(room()->model().seat(0).board.size(), 1u);
  EXPECT_EQ(board()->player_zone->get_placed_cards().size(), 1u);
  EXPECT_TRUE(program->match().online_channel()->sync().pending().empty());
}

// The whole duel against the room's bot: every round's End Turn reaches the
// room, the header counts the room's rounds, the fights are played on the
// screen, and "match_over" ends on the results screen with the room's result.
TEST_F(ProgramOnlineDuel, AWholeDuelAgainstTheRoomsBotEndsOnTheResultsScreen) {
  // Played in Russian, as the player who met the wrong count of rounds did.
  program->content().i18n()->switch_language("ru", false);
  ASSERT_TRUE(start_online_duel());
  const QString room_id = QString::fromStdString(online().room_id);
  int last_round = 0;
  int rounds_seen = 0;
  for (int i = 0; i < 60 * 60 * 20 && !results(); ++i) {
    GameManager& match = gm();
    if (match.current_phase() == MatchPhase::BUY && !match.has_local_player_ended_turn() &&
        online().current_round() != last_round) {
      last_round = online().current_round();
      ++rounds_seen;
      EXPECT_EQ(match.match_round() + 1, last_round) << "the match counts other rounds than the room";
      play_buy_phase();
    } else if (match.current_phase() == MatchPhase::COMBAT) {
      // While the fight is on the screen it is the round's, even when the
      // room's next buy state (naming the next round) already waits; the
      // match's end counts the rounds its result names.
      if (match.match_active() && program->match().driver()->is_combat_active()) {
        EXPECT_EQ(match.match_round() + 1, last_round) << "the round moved on during its fight";
      }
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
  // The fight that ended the duel is one of its rounds.
  EXPECT_EQ(gm().match_round(), last_round);
  EXPECT_TRUE(results()->text_of("PlaceLabel").contains(QString::number(last_round)))
      << results()->text_of("PlaceLabel").toStdString();
  // Looked at at the desktop and the phone size.
  const QByteArray dir = qgetenv("QUORVAL_SHOT_DIR");
  for (QSize size : {QSize(1280, 720), QSize(720, 1520)}) {
    program->window().resize(size);
    frame(10);
    if (!dir.isEmpty())
      program->window().grab().save(QString::fromUtf8(dir) +
                                    QString("/online_results_ru_%1x%2.png").arg(size.width()).arg(size.height()));
  }
}

// A surrender from the match's menu gives the seat up in the room at once:
// the room ends, the bot wins and the match reaches the profile store.
TEST_F(ProgramOnlineDuel, ASurrenderFromTheMenuEndsTheRoomWithTheSeatGivenUp) {
  ASSERT_TRUE(start_online_duel());
  const QString room_id = QString::fromStdString(online().room_id);
  ASSERT_NE(room(), nullptr);
  InMatchMenu* menu = board()->overlays->settings_menu();
  board()->overlays->menu_button()->click();
  frame();
  ASSERT_TRUE(menu->is_open());
  QTest::mouseClick(menu->leave_button(), Qt::LeftButton);
  ASSERT_TRUE(menu->confirming());
  QTest::mouseClick(menu->confirm_button(), Qt::LeftButton);
  ASSERT_TRUE(frames_until([&] { return server->rooms().room_count() == 0; }, 60)) << "the room plays on";
  EXPECT_NE(main_menu(*program), nullptr);
  const Dict log = server->rooms().room_log(room_id);
  EXPECT_EQ(dict_int(log["result"], "winner", -1), 1);
  EXPECT_EQ(dict_str(log["result"], "reason"), "surrender");
  EXPECT_EQ(server->profiles().match_count(), 1);
}

// Online the match's menu asks the room for a pause: the room's clocks and
// the screen's buy timer stand while it is open, and closing it lifts the pause.
TEST_F(ProgramOnlineDuel, TheMenuPausesTheRoomWhileItIsOpen) {
  ASSERT_TRUE(start_online_duel());
  ASSERT_NE(room(), nullptr);
  PhaseTimer* timer = gm().phase_timer();
  ASSERT_TRUE(timer && timer->is_running());
  EXPECT_FALSE(timer->is_paused());
  board()->overlays->menu_button()->click();
  ASSERT_TRUE(board()->overlays->settings_menu()->is_open());
  ASSERT_TRUE(frames_until([&] { return room()->paused() && timer->is_paused(); }, 120)) << "the room never paused";
  // The player who paused sees the menu, not the banner; the game itself runs on here.
  EXPECT_EQ(board()->overlays->pause_banner(), nullptr);
  EXPECT_FALSE(board()->overlays->game_paused());
  board()->overlays->menu_button()->click();
  ASSERT_FALSE(board()->overlays->settings_menu()->is_open());
  ASSERT_TRUE(frames_until([&] { return !room()->paused() && !timer->is_paused(); }, 120)) << "the pause stayed";
  EXPECT_TRUE(timer->is_running());
  EXPECT_EQ(gm().current_phase(), MatchPhase::BUY);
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
  EXPECT_EQ(gm().current_phase(), MatchPhase::BUY);
  // The room's clock ends it, and the next rounds are counted as the room counts them.
  ASSERT_TRUE(frames_until([&] { return online().current_round() == 2 && gm().current_phase() == MatchPhase::BUY; },
                           60 * 120))
      << "round " << online().current_round();
  frame(5);
  EXPECT_EQ(gm().match_round(), 1);
  EXPECT_NE(round_text().find('2'), std::string::npos) << round_text();
}

namespace {

// The server closes the game's socket, or stops answering it, once the
// client's message n is answered; the duel goes on from the room's view.
struct Drop {
  int after;
  bool silence;
};

class ProgramOnlineDrop : public ProgramOnlineDuel, public ::testing::WithParamInterface<Drop> {
 protected:
  void SetUp() override {
    ProgramOnlineDuel::SetUp();
    end_turn_heard = false;
    const Drop drop = GetParam();
    const QJsonObject entry = drop.silence ? QJsonObject{{"silence", true}, {"after", drop.after}, {"times", 1}}
                                           : QJsonObject{{"close_after", drop.after}, {"times", 1}};
    QString error;
    ASSERT_TRUE(server->set_faults({{"GET /ws", QJsonArray{entry}}}, &error)) << error.toStdString();
  }
  // The screen shows the room's seat: economy, hero, both rows, the board and the round.
  void expect_room_state(const std::string& where) {
    const DevDuelRoom* r = room();
    ASSERT_TRUE(r) << where;
    const SeatState& seat = r->model().seat(0);
    const PlayerState& p = *program->match().player();
    EXPECT_EQ(p.gold(), seat.economy.gold) << where;
    EXPECT_EQ(p.tavern_tier(), seat.economy.tavern_tier) << where;
    EXPECT_EQ(p.current_hp(), seat.hero.hp) << where;
    EXPECT_EQ(gm().match_round() + 1, r->model().state().round) << where;
    const ShopController* shop = program->match().shop();
    for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
      const std::vector<std::string>& ids = kind == ShopRowKind::RACIAL ? seat.rows.racial : seat.rows.general;
      const ShopRow& row = shop->rows().row(kind);
      for (int i = 0; i < row.max_slots(); ++i) {
        const ShopOffer* o = row.offer_at(i);
        EXPECT_EQ(o && o->card ? o->card->id : "", i < int(ids.size()) ? ids[size_t(i)] : "")
            << where << ": row slot " << i;
      }
    }
    CardDropZone* zone = board()->player_zone;
    ASSERT_EQ(zone->get_placed_cards().size(), seat.board.size()) << where;
    for (const CombatUnit& u : seat.board) {
      CardUI* c = zone->get_card_in_slot(zone->get_slots()[size_t(u.slot)]);
      ASSERT_TRUE(c) << where << ": nothing in slot " << u.slot;
      EXPECT_EQ(c->card_data->id, u.card_id) << where;
      EXPECT_EQ(c->id, u.instance_key) << where;
    }
  }
};

}  // namespace

// Whatever message the socket is lost after, the client resumes and its next
// tavern is the room's: gold, hit points, rows, board and round.
TEST_P(ProgramOnlineDrop, TheClientResumesIntoTheRoomsState) {
  // A search cut off before its room opened is reported by the search; pressing again finds one.
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  choose_play(menu, "mp_casual");
  press_play(menu);
  QLabel* status = menu->setup_form()->message_label();
  const QString lost = QString::fromStdString(program->content().i18n()->t("ui.online.search_lost"));
  ASSERT_TRUE(frames_until([&] { return board() || status->text() == lost; }, 60 * 30));
  if (!board()) {
    ASSERT_EQ(GetParam().after, 1) << "a search lost after its room opened";
    ASSERT_FALSE(online().is_in_match());
  }
  if (!board()) press_play(menu);
  ASSERT_TRUE(frames_until([&] { return board() && board()->hero_draft_popup && board()->hero_draft_popup->isVisible(); }));
  auto* draft = qobject_cast<HeroDraftPopup*>(board()->hero_draft_popup.data());
  ASSERT_TRUE(draft);
  draft->random_button()->click();
  const QString room_id = QString::fromStdString(online().room_id);
  // Two rounds: buys, End Turn and the fight, as a player plays them.
  for (int round = 1; round <= 2 && !results(); ++round) {
    ASSERT_TRUE(frames_until(
        [&] {
          if (gm().current_phase() == MatchPhase::COMBAT) act_in_fight();
          return results() || (gm().current_phase() == MatchPhase::BUY && online().current_round() == round &&
                               !gm().has_local_player_ended_turn() && !online().is_reconnecting());
        },
        60 * 90))
        << "round " << round << " never opened";
    if (results()) break;
    frame(30);
    expect_room_state("round " + std::to_string(round) + " opened");
    play_buy_phase();
    frame(30);
    // (Purchases a silent server never answered still show as predicted.)
    if (gm().current_phase() == MatchPhase::BUY && !online().is_reconnecting() &&
        program->match().online_channel()->sync().pending().empty())
      expect_room_state("round " + std::to_string(round) + " bought");
  }
  EXPECT_EQ(online().room_id, room_id.toStdString()) << "the client left the room";
  EXPECT_TRUE(gm().match_active() || results());
}

INSTANTIATE_TEST_SUITE_P(AfterEachMessage, ProgramOnlineDrop,
                         ::testing::Values(Drop{1, false}, Drop{2, false}, Drop{3, false}, Drop{4, false},
                                           Drop{5, false}, Drop{6, false}, Drop{1, true}, Drop{2, true}, Drop{3, true},
                                           Drop{4, true}),
                         [](const ::testing::TestParamInfo<Drop>& info) {
                           return std::string(info.param.silence ? "Silence" : "Close") +
                                  std::to_string(info.param.after);
                         });

namespace {

// A client without the seat's hero (as after a restart into a resumed match)
// takes the room's hero from the next buy state, so its portrait is drawn.
TEST_F(ProgramOnlineDuel, ABuyStateGivesAClientWithoutItsHeroTheRoomsHero) {
  ASSERT_TRUE(start_online_duel());
  ASSERT_TRUE(program->match().heroes()->player_hero);
  const std::string room_hero = room()->model().seat(0).hero.hero_id;
  ASSERT_FALSE(room_hero.empty());
  program->match().heroes()->player_hero.reset();
  const int round = gm().match_round();
  ASSERT_TRUE(frames_until([&] { return gm().match_round() > round && gm().current_phase() == MatchPhase::BUY; }, 6000));
  ASSERT_TRUE(program->match().heroes()->player_hero);
  EXPECT_EQ(program->match().heroes()->player_hero->id, room_hero);
}

}  // namespace
