// Game over, the offline match summary and the teardown back to the lobby.
#include "../../support/game_manager_access.h"
#include "shown_seat.h"
#include <QCoreApplication>

#include "game_manager_fixture.h"
#include "services/bots/ai_controller.h"
#include "services/match/match_summary.h"

namespace {

using gm_test::GameManagerFixture;

// Drives a match to its end in two stages that the tests keep apart. Game over, reached through
// lose() or the player's game_over signal, stops play but keeps the match data; the bus's
// match_ended then tears everything down. The fixture's counters and lists (summaries, history,
// phases, combats, aborts) record what the manager asked of its services.
class GameOverTest : public GameManagerFixture {
 protected:
  // The player's hero falls.
  void lose() { player->show_hp(0); }
  // The summary leaves as a queued call, so it reaches summaries only once the event loop runs. A
  // check that nothing was sent means something only after this call.
  void flush_deferred() { QCoreApplication::processEvents(); }
};

TEST_F(GameOverTest, GameOverStopsTheMatchAndSendsTheRecordedSummary) {
  gm->start_game(duel());
  // Read while the match is still being recorded; the summary has to carry this same key as its
  // match_key.
  const std::string key = history.recording;
  // Refunds are counted as negative spending: 7 - 3 = 4 is the gold_spent expected below.
  gm->match_stats()->count_gold_spent(7);
  gm->match_stats()->count_gold_spent(-3);  // a refunded purchase
  gm->match_stats()->count_reroll();
  gm->match_stats()->count_hero_damage(4);
  // Tier and experience come from the seat view shown to the player, not from the match counters,
  // so they are set there: 3 and 12 reappear as tavern_tier and hero_xp.
  show_seat(*player, [&](OwnSeatView& s) { s.economy.tavern_tier = 3; });
  show_seat(*player, [&](OwnSeatView& s) { s.hero.xp_earned = 12; });
  lose();
  EXPECT_FALSE(gm->match_active());
  EXPECT_FALSE(gm->phase_timer()->is_running());
  // The result is an optional, so a lost match (false) stays distinct from no result at all.
  EXPECT_EQ(GameManagerTestAccess::last_result(*gm), std::optional<bool>(false));
  // The phase, the configuration and the model with its pool stay for the results screen.
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_EQ(gm->match_config().player_hero, "knight");
  // Asserted rather than expected because the next line dereferences the model.
  ASSERT_NE(gm->match_model(), nullptr);
  EXPECT_FALSE(gm->match_model()->state().pool.empty());
  EXPECT_TRUE(summaries.empty());  // a deferred call
  flush_deferred();
  ASSERT_EQ(summaries.size(), 1u);
  // The player's seat of the duel's model names its faction by id; the
  // rounds are the model's (the match ended in its first).
  const Dict expected = {{"match_key", key},  {"mode", "offline_1v1"}, {"won", false},       {"placement", 0},
                         {"players", 2},      {"rounds", 1},           {"units_bought", 0},  {"rerolls", 1},
                         {"gold_spent", 4},   {"hero_damage", 4},      {"tavern_tier", 3},   {"board_units", 3},
                         {"faction", "humans"}, {"hero_id", "knight"}, {"hero_xp", 12}};
  // Compares the whole object, so a missing or an extra key fails the test as well as a wrong
  // value.
  EXPECT_EQ(summaries[0], expected);
}

// Recording and sending are separate decisions. Without an account the offline match still enters
// the history but no summary goes out; an online match does neither, even with an account.
TEST_F(GameOverTest, NothingIsSentWithoutAnAccountOrAfterAnOnlineMatch) {
  account = false;
  gm->start_game(duel());
  lose();
  flush_deferred();
  EXPECT_TRUE(summaries.empty());
  EXPECT_EQ(history.entries.size(), 1u);
  Q_EMIT bus->match_ended();

  // The account is back, so only the online match itself can hold the summary back in this half.
  account = true;
  MatchConfig online = duel();
  online.online_server = true;
  online.mode = "online_1v1";
  gm->start_game(online);
  Q_EMIT player->game_over(true);
  flush_deferred();
  EXPECT_TRUE(summaries.empty());
  EXPECT_EQ(history.entries.size(), 1u);  // the online match was not recorded here
}

// Tutorial and story matches open no recording, which leaves the earlier duel as the newest
// history entry. The duel's summary is sent first, so a count that stays at 1 shows that neither
// later match sent it again.
TEST_F(GameOverTest, UnrecordedMatchNeverSendsTheSummaryOfAnEarlierOne) {
  gm->start_game(duel());
  lose();
  flush_deferred();
  ASSERT_EQ(summaries.size(), 1u);
  Q_EMIT bus->match_ended();

  struct Case {
    const char* name;
    bool tutorial, story;
  };
  for (const Case c : {Case{"tutorial", true, false}, Case{"story battle", false, true}}) {
    SCOPED_TRACE(c.name);
    MatchConfig config = duel();
    config.tutorial = c.tutorial;
    config.story_battle = c.story;
    gm->start_game(config);
    EXPECT_TRUE(history.recording.empty());
    Q_EMIT player->game_over(true);
    flush_deferred();
    // The newest entry is still the earlier duel's: it is not sent again.
    EXPECT_EQ(summaries.size(), 1u);
    Q_EMIT bus->match_ended();
  }
}

TEST_F(GameOverTest, WatchingClientIgnoresGameOver) {
  gm->start_game(duel());
  // Set after the start, so the match begins normally and only the later events meet a watching
  // client.
  watching = true;
  Q_EMIT player->game_over(false);
  flush_deferred();
  EXPECT_TRUE(gm->match_active());
  EXPECT_TRUE(summaries.empty());
  EXPECT_TRUE(gm->phase_timer()->is_running());
  // Nor does its timer start a fight.
  expire_buy_timer();
  EXPECT_EQ(combats, 0);
}

// What game over keeps for the results screen, match_ended has to drop: model, configuration,
// picked heroes, board, bot and both heroes.
TEST_F(GameOverTest, TeardownLeavesNothingOfTheMatch) {
  gm_test::FakeScreen screen;
  gm->register_game_board(&screen);
  gm->start_game(duel());
  // A QPointer turns null when its object is destroyed, so the later isNull() check shows that the
  // bot was deleted and not merely forgotten by the manager.
  QPointer<DuelBot> bot = gm->ai_controller();
  ASSERT_TRUE(bot);
  lose();
  // Emptied after the game over, so the list compared below holds only the phase changes of the
  // teardown: exactly one, to GAME_OVER.
  phases.clear();
  Q_EMIT bus->match_ended();
  EXPECT_EQ(phases, std::vector<int>{phase_value(MatchPhase::GAME_OVER)});
  EXPECT_EQ(gm->current_phase(), MatchPhase::GAME_OVER);
  EXPECT_EQ(gm->match_config(), MatchConfig{});
  EXPECT_TRUE(gm->picked_heroes().empty());
  EXPECT_EQ(gm->match_model(), nullptr);
  EXPECT_EQ(gm->game_board(), nullptr);
  EXPECT_TRUE(bot.isNull());
  EXPECT_EQ(gm->ai_controller(), nullptr);
  EXPECT_FALSE(hero_manager->player_hero.has_value());
  EXPECT_FALSE(hero_manager->enemy_hero.has_value());
  EXPECT_FALSE(gm->phase_timer()->is_running());
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(history.abandoned, 1);
  EXPECT_EQ(royale_clears.back(), true);
}

// Leaves a match while its fight is waiting on the effect hold, then starts another on the same
// manager. A hold, counter or picked hero that outlived the first match would show up in the
// second.
TEST_F(GameOverTest, SecondMatchStartsCleanAfterAFirstEndedMidHold) {
  gm_test::FakeScreen screen;
  gm->register_game_board(&screen);
  fx_hold = 0.5;
  gm->start_game(duel());
  QPointer<MatchStats> first_stats = gm->match_stats();
  QPointer<DuelBot> first_bot = gm->ai_controller();
  first_stats->count_gold_spent(9);
  gm->record_picked_hero("extra");
  gm->force_end_buy_phase();  // the effect hold is running
  // Without a running hold the test would prove nothing, so it stops here if the fight is not
  // pending.
  ASSERT_TRUE(GameManagerTestAccess::is_combat_starting(*gm));
  Q_EMIT bus->match_ended();  // the player leaves mid-hold

  // The teardown let go of the board, so the second match needs it registered again.
  gm->register_game_board(&screen);
  fx_hold = 0.0;
  gm->start_game(duel("witch", "knight"));
  // One second is longer than the 0.5 hold of the first match, so a leftover hold would be due
  // within these frames and would raise combats.
  clock.advance(1.0);
  frames.step(3);
  // The first match's hold is gone: no fight starts for it.
  EXPECT_EQ(combats, 0);
  EXPECT_FALSE(GameManagerTestAccess::is_combat_starting(*gm));
  EXPECT_FALSE(gm->has_local_player_ended_turn());
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_EQ(gm->match_round(), 1) << "a fresh model at its first round";
  // The "extra" hero recorded in the first match is gone; only the second duel's two heroes
  // remain.
  EXPECT_EQ(gm->picked_heroes(), (std::vector<std::string>{"witch", "knight"}));
  // A fresh model with a fresh pool.
  ASSERT_NE(gm->match_model(), nullptr);
  EXPECT_EQ(gm->match_model()->state().pool_capacity, ShopRules::initial_pool(cards.all_cards(), 2));
  EXPECT_EQ(gm->match_model()->state().round, 1);
  ASSERT_NE(gm->match_stats(), nullptr);
  EXPECT_NE(gm->match_stats(), first_stats.data());
  // The 9 gold counted in the first match must not carry over.
  EXPECT_EQ(gm->match_stats()->gold_spent, 0);
  EXPECT_TRUE(first_bot.isNull());
  ASSERT_NE(gm->ai_controller(), nullptr);
  EXPECT_EQ(player->current_hp(), 30);
  EXPECT_EQ(player->gold(), 5);
  // The second match runs its own fight and game over normally.
  gm->force_end_buy_phase();
  EXPECT_EQ(combats, 1);
  lose();
  flush_deferred();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0]["hero_id"], "witch");
  EXPECT_EQ(summaries[0]["gold_spent"], 0);
}

// Slots run in the order they were connected, so listeners on both sides of the manager's own see
// the state before and after its teardown. Both must read the tournament id from
// last_match_config(), since match_config() is already cleared for the second.
TEST_F(GameOverTest, TournamentReturnDoesNotDependOnListenerOrder) {
  // The fixture's manager connected to the bus first; it has to go so that a listener can be
  // placed ahead of its replacement.
  gm.reset();
  std::vector<std::string> seen;
  // The first listener is connected before the new manager exists, so it captures this pointer by
  // reference and reads it only when the signal fires.
  GameManager* manager = nullptr;
  // One listener connected before the lifecycle, one after it.
  QObject::connect(bus.get(), &EventBus::match_ended, [&] { seen.push_back(manager->last_match_config().tournament_id); });
  gm = std::make_unique<GameManager>(bus.get(), player.get(), hero_manager.get(), &frames);
  gm->set_seed_source(&random);
  manager = gm.get();
  gm->set_hero_database(&heroes);
  gm->set_card_database(&cards);
  attach_services();
  QObject::connect(bus.get(), &EventBus::match_ended, [&] {
    seen.push_back(manager->last_match_config().tournament_id);
    EXPECT_TRUE(manager->match_config().tournament_id.empty());  // the teardown already ran
  });
  MatchConfig config = duel();
  config.tournament_id = "cup-7";
  gm->start_game(config);
  Q_EMIT player->game_over(true);
  Q_EMIT bus->match_ended();
  EXPECT_EQ(seen, (std::vector<std::string>{"cup-7", "cup-7"}));
  // The result also outlives the teardown, like the last configuration.
  EXPECT_EQ(GameManagerTestAccess::last_result(*gm), std::optional<bool>(true));
}

TEST(OfflineMatchSummaryTest, ValuesAreClampedAndDefaulted) {
  MatchStats stats(nullptr);
  stats.begin();
  stats.count_gold_spent(11);
  stats.count_reroll();
  // entry, tier and xp go into build(); the remaining fields are the values expected back.
  struct Case {
    const char* name;
    Dict entry;
    int tier, xp;
    int players, tier_sent, xp_sent;
    std::string mode;
  };
  // Tier is held to 1..10 and xp to 0..5000: 12 becomes 10, 7000 becomes 5000, 0 becomes 1 and -5
  // becomes 0. A player count of 1 is raised to 2, a missing one becomes 2, and a missing mode
  // becomes offline_1v1.
  const std::vector<Case> cases = {
      {"tier and xp above the caps", Dict{{"id", "local-1-2"}, {"players", 1}}, 12, 7000, 2, 10, 5000, "offline_1v1"},
      {"within range", Dict{{"id", "local-1-3"}, {"players", 10}, {"mode", "offline_royale"}}, 4, 40, 10, 4, 40,
       "offline_royale"},
      {"below the floors", Dict{{"id", "local-1-4"}}, 0, -5, 2, 1, 0, "offline_1v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OfflineMatchSummary s = OfflineMatchSummary::build(c.entry, true, &stats, c.tier, 2, c.xp);
    EXPECT_EQ(s.players, c.players);
    EXPECT_EQ(s.tavern_tier, c.tier_sent);
    EXPECT_EQ(s.hero_xp, c.xp_sent);
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.gold_spent, 11);
    EXPECT_EQ(s.rerolls, 1);
  }
  // A null stats pointer is accepted and leaves the counters at zero.
  const OfflineMatchSummary none = OfflineMatchSummary::build(Dict::object(), false, nullptr, 2, 0, 0);
  EXPECT_EQ(none.units_bought + none.rerolls + none.gold_spent + none.hero_damage, 0);
  // An entry counts as offline only with both a local id and the offline flag; the next two checks
  // each take one of them away.
  EXPECT_TRUE(OfflineMatchSummary::is_offline_entry(Dict{{"id", "local-5-6"}, {"offline", true}}));
  EXPECT_FALSE(OfflineMatchSummary::is_offline_entry(Dict{{"id", "srv-5"}, {"offline", true}}));
  EXPECT_FALSE(OfflineMatchSummary::is_offline_entry(Dict{{"id", "local-5-6"}}));
}

}  // namespace
