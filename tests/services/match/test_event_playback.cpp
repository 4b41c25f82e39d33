// The driver's event queue: strict order, nothing applied before it was
// shown, a teardown drops the queue as a whole, and what each presented
// event does to the match.
#include "shown_seat.h"
#include <gtest/gtest.h>

#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "test_combat_controller_fixture.h"

using namespace driver_test;

namespace {

// These tests feed hand-made events straight into the driver's queue and look at what each one
// changes. An event is shown on the board first; its completion callback then applies it to the
// player state, the hero manager or the bus, and the next one follows. Unless a test sets
// board.hold, the callback runs at once, so a whole batch is worked off before _enqueue returns.
// This helper puts the type into a copy of the fields, replacing a type already there.
Dict ev(const std::string& type, Dict fields = Dict::object()) {
  fields["type"] = type;
  return fields;
}

class EventPlaybackTest : public DriverFixture {};

TEST_F(EventPlaybackTest, EventsAreAppliedOneByOneOnlyAfterBeingShown) {
  board.hold = true;
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 0; });
  // The first event is handed to the board within this call and waits there. The gold after each
  // release shows how far the queue has got: 0, then 1, 1 + 2 = 3, and 3 + 4 = 7.
  driver->_enqueue({ev("gold_granted", {{"side", 0}, {"amount", 1}}), ev("gold_granted", {{"side", 0}, {"amount", 2}})});
  EXPECT_TRUE(driver->is_presenting());
  EXPECT_EQ(board.shown.size(), 1u);  // nothing is shown in parallel
  EXPECT_EQ(player->gold(), 0);
  // Arriving while the playback runs: worked off after the ones queued.
  driver->_enqueue({ev("gold_granted", {{"side", 0}, {"amount", 4}})});
  ASSERT_TRUE(board.release());
  EXPECT_EQ(player->gold(), 1);
  ASSERT_TRUE(board.release());
  EXPECT_EQ(player->gold(), 3);
  ASSERT_EQ(board.shown.size(), 3u);
  EXPECT_EQ(dict_int(board.shown[2], "amount"), 4);
  // Watching starts just before the last release, so the one signal counted belongs to the queue
  // running empty.
  QSignalSpy idle(driver.get(), &CombatController::presentation_idle);
  ASSERT_TRUE(board.release());
  EXPECT_EQ(player->gold(), 7);
  EXPECT_FALSE(driver->is_presenting());
  EXPECT_EQ(idle.count(), 1);
}

TEST_F(EventPlaybackTest, TeardownWhileShowingDropsTheEventAndTheRestOfTheQueue) {
  put(Zone::PLAYER, 0, "grunt", "p0");
  put(Zone::PLAYER, 1, "grunt", "p1");
  put(Zone::ENEMY, 0, "grunt", "e0");
  board.hold = true;
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 0; });
  QSignalSpy turns(bus.get(), &EventBus::combat_turn_changed);
  driver->start_combat();
  // Joins the queue behind the fight's opening event, which is held on the board. The abort
  // therefore has both kinds to drop: one already shown and one still waiting.
  driver->_enqueue({ev("gold_granted", {{"side", 0}, {"amount", 5}})});
  QSignalSpy idle(driver.get(), &CombatController::presentation_idle);
  driver->abort_combat();
  EXPECT_EQ(idle.count(), 1);
  // The late answer of the presenter changes nothing.
  while (board.release()) {
  }
  EXPECT_EQ(player->gold(), 0);
  EXPECT_EQ(board.shown.size(), 1u);
  EXPECT_FALSE(driver->is_presenting());
  frames.step();
  EXPECT_EQ(turns.count(), 0);
  // A new combat starts from a clean queue.
  board.hold = false;
  // The spy on the turns has watched both fights. Its final count of 1 means the second fight
  // announced its turn and the aborted one never did.
  driver->start_combat();
  EXPECT_TRUE(run_to_turn());
  EXPECT_EQ(turns.count(), 1);
}

TEST_F(EventPlaybackTest, OwnEventsChangeThePlayerState) {
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 3; });
  show_seat(*player, [&](OwnSeatView& s) { s.hero.hp = 40; });
  // Hit points go 40, 34, 36 and 41, each event carrying the new value. The tally event holds a
  // total to be set, while income and maximum hit points come as amounts to add. Spending 9 out of
  // 3 gold stops at 0.
  driver->_enqueue({ev("gold_spent", {{"side", 0}, {"amount", 9}}),
                    ev("hero_damaged", {{"side", 0}, {"amount", 6}, {"hp", 34}}),
                    ev("hero_healed", {{"side", 0}, {"amount", 2}, {"hp", 36}}),
                    ev("tally_changed", {{"side", 0}, {"key", "fallen"}, {"total", 7}}),
                    ev("income_granted", {{"side", 0}, {"amount", 2}}),
                    ev("hero_max_hp_changed", {{"side", 0}, {"amount", 5}, {"max_hp", player->get_max_hp() + 5}, {"hp", 41}})});
  EXPECT_EQ(player->gold(), 0);  // never below 0
  EXPECT_EQ(player->current_hp(), 41) << "the hit points the events carry";
  EXPECT_EQ(player->tally_value("fallen"), 7);
  EXPECT_EQ(player->income_bonus(), 2);
  EXPECT_EQ(player->max_hp_bonus(), 5);
}

TEST_F(EventPlaybackTest, EnemyHeroEventsAndTheGhostOfTheRoyale) {
  QSignalSpy health(bus.get(), &EventBus::hero_health_changed);
  // This event has no hp field, so the amount is taken off the current health: 30 - 4 = 26. The
  // heal below carries 29, which wins over 26 + 1 = 27.
  driver->_enqueue({ev("hero_damaged", {{"side", 1}, {"amount", 4}})});
  EXPECT_EQ(hero_manager->enemy_health(), 26);
  // A heal sets the hp the event carries, not the old value plus the amount.
  driver->_enqueue({ev("hero_healed", {{"side", 1}, {"amount", 1}, {"hp", 29}})});
  EXPECT_EQ(hero_manager->enemy_health(), 29);
  ASSERT_GE(health.count(), 2);
  EXPECT_EQ(health.last().at(1).toInt(), 29);

  // The ghost needs both settings. The same hit of 4 would otherwise bring the health to 25.
  offline_royale = true;
  driver->pending_enemy_is_ghost = true;
  driver->_enqueue({ev("hero_damaged", {{"side", 1}, {"amount", 4}})});
  EXPECT_EQ(hero_manager->enemy_health(), 29);
}

// The kills' experience is the model's to count (the seat's settlement
// brings it); the driver only tallies what the enemy side earned.
TEST_F(EventPlaybackTest, KillExperienceGoesToTheOtherSideUntilTheEndStep) {
  const int xp = player->total_xp();
  // A death on side 1 earns the player the bounty, yet total_xp must stay put here; adding it in
  // the driver as well would count it twice once the settlement arrives.
  driver->_enqueue({ev("unit_died", {{"side", 1}, {"uid", 5}, {"xp_bounty", 3}})});
  EXPECT_EQ(player->total_xp(), xp) << "the view brings the experience";
  // Losses on side 0 go to the enemy's tally, whether reported as creatures_lost or unit_died: 2
  // here, then 2 + 4 = 6.
  driver->_enqueue({ev("creatures_lost", {{"side", 0}, {"uid", 2}, {"xp_bounty", 2}})});
  EXPECT_EQ(driver->enemy_combat_xp, 2);
  offline_royale = true;
  driver->_enqueue({ev("unit_died", {{"side", 0}, {"uid", 3}, {"xp_bounty", 4}})});
  EXPECT_EQ(driver->enemy_combat_xp, 6);
  driver->_enqueue({ev("combat_ending"), ev("unit_died", {{"side", 1}, {"uid", 6}, {"xp_bounty", 9}})});
  EXPECT_EQ(player->total_xp(), xp);
  EXPECT_EQ(driver->enemy_combat_xp, 6) << "nothing counted after the end step";
}

TEST_F(EventPlaybackTest, AttackAndDeathSignalsNameTheCards) {
  // No fight is started, so these two lent cards are what the driver can name: uid 1 is p0 and uid
  // 7 is e3.
  driver->lend_view_card(1, "p0");
  driver->lend_view_card(7, "e3");
  std::vector<std::tuple<std::string, std::string, int>> attacks;
  QObject::connect(bus.get(), &EventBus::card_attacked, [&](const std::string& a, const std::string& t, int d) {
    attacks.emplace_back(a, t, d);
  });
  QSignalSpy died(bus.get(), &EventBus::entity_died);
  // Of the four attacks only the first two are announced. The third strikes the unknown uid 99 and
  // the fourth comes from the unknown uid 42; an attack is dropped if either end has no card. A
  // hero as target needs none and is named hero_player for side 0.
  driver->_enqueue({ev("attack_resolved", {{"attacker_uid", 7}, {"target", CombatAction::target_hero(0).to_dict()}, {"damage", 3}}),
                    ev("attack_resolved", {{"attacker_uid", 1}, {"target", CombatAction::target_unit(7).to_dict()}, {"damage", 2}}),
                    ev("attack_resolved", {{"attacker_uid", 1}, {"target", CombatAction::target_unit(99).to_dict()}, {"damage", 2}}),
                    ev("attack_resolved", {{"attacker_uid", 42}, {"target", CombatAction::target_hero(1).to_dict()}, {"damage", 2}}),
                    ev("unit_died", {{"side", 1}, {"uid", 7}, {"xp_bounty", 0}})});
  ASSERT_EQ(attacks.size(), 2u);
  EXPECT_EQ(attacks[0], std::make_tuple(std::string("e3"), std::string("hero_player"), 3));
  EXPECT_EQ(attacks[1], std::make_tuple(std::string("p0"), std::string("e3"), 2));
  ASSERT_EQ(died.count(), 1);
}

TEST_F(EventPlaybackTest, FirstStrikerAnnouncement) {
  struct Case {
    std::string first_by;
    int first_side;
    std::string key;  // "" : no toast
  };
  const std::vector<Case> cases = {
      {"", 0, ""},
      {"lots", 0, "ui.combat.first_lots_you"},
      {"more_actions", 1, "ui.combat.first_more_enemy"},
  };
  for (const Case& c : cases) {
    // Needed for each case, as the list would otherwise still hold the toast of the case before
    // and the size check would fail.
    infos.clear();
    // first_by selects the reason and first_side the ending of the key: lots with side 0 ends in
    // _you, more_actions with side 1 in _enemy. An empty reason shows nothing.
    driver->_enqueue({ev("combat_started", {{"first_by", c.first_by}, {"first_side", c.first_side}})});
    if (c.key.empty()) {
      EXPECT_TRUE(infos.empty()) << c.first_by;
    } else {
      ASSERT_EQ(infos.size(), 1u) << c.first_by;
      EXPECT_EQ(infos[0].first, c.key);
      EXPECT_DOUBLE_EQ(infos[0].second, CombatController::FIRST_STRIKER_TOAST_SEC);
    }
  }
}

// The duel's fight is the match model's, which settles the bot's seat from
// the fight itself: the opponent's economy events are only shown, and
// neither the bot's record nor the player's takes them.
TEST_F(EventPlaybackTest, OpponentEconomyEventsChangeNoLedgerOnTheScreen) {
  bot.shown.economy.gold = 4;
  // Both sides start with different, non-zero gold, so a grant of 3 would be noticed wherever it
  // landed: the bot would have 7 or the player 5.
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 2; });
  driver->_enqueue({ev("gold_granted", {{"side", 1}, {"amount", 3}}), ev("skill_used", {{"side", 1}, {"skill_id", "x"}}),
                    ev("tally_changed", {{"side", 1}, {"key", "blood"}, {"total", 5}})});
  EXPECT_EQ(bot.gold(), 4);
  EXPECT_EQ(player->gold(), 2);
  EXPECT_TRUE(bot.used_skills().empty());
  // A tally that was never set reads as 0, so this shows that the total of 5 was not stored.
  EXPECT_EQ(bot.tally().get("blood"), 0);
}

}  // namespace
