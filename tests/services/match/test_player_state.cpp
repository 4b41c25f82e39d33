// The local economy and hero progress: income, upgrades, hit points,
// experience, fatigue, the rules values and the server's buy state.
#include "shown_seat.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "core/log.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_timers.h"
#include "model/data/compiled_skill.h"
#include "model/match/rules/shop_rules.h"
#include "services/match/match_rules_source.h"
#include "match_fixture.h"

using match_test::MatchFixture;

namespace {

// Records what the player state and the event bus announce, so a test can check how often and in
// what order a signal came as well as the values left behind.
class PlayerStateTest : public MatchFixture {
 protected:
  // A match starts by these rules.
  void start(const GameRules& rules) { player->start_match(std::make_shared<const GameRules>(rules)); }
  // The base SetUp runs first: bus and player must exist before they can be connected, and what
  // they announce until then stays out of the records.
  void SetUp() override {
    MatchFixture::SetUp();
    QObject::connect(bus.get(), &EventBus::gold_changed, [this](const std::string& id, int amount) {
      gold_events.push_back(amount);
      last_gold_player = id;
    });
    QObject::connect(player.get(), &PlayerState::game_over, [this](bool won) { game_overs.push_back(won); });
    QObject::connect(player.get(), &PlayerState::level_up, [this](int level) { levels.push_back(level); });
    QObject::connect(player.get(), &PlayerState::hp_changed,
                     [this](int old_hp, int new_hp, int max_hp) { hp_events.push_back({old_hp, new_hp, max_hp}); });
    QObject::connect(bus.get(), &EventBus::tavern_upgraded, [this](int tier) { upgraded_to.push_back(tier); });
  }

  // One amount for each gold_changed, in the order sent; it is the new total and not the change.
  std::vector<int> gold_events;
  std::string last_gold_player;
  // One entry for each game_over; false is a lost match. The length shows whether the end was
  // announced more than once.
  std::vector<bool> game_overs;
  std::vector<int> levels;
  std::vector<std::array<int, 3>> hp_events;
  std::vector<int> upgraded_to;
};

// The upgrade cost of 5 is the price for going from tier 1 to tier 2.
TEST_F(PlayerStateTest, ResetGivesTheDefaultEconomy) {
  EXPECT_EQ(player->gold(), 0);
  EXPECT_EQ(player->income(), 5);
  EXPECT_EQ(player->tavern_tier(), 1);
  EXPECT_EQ(player->current_upgrade_cost(), 5);
  EXPECT_EQ(player->current_hp(), PlayerState::DEFAULT_HERO_HP);
  EXPECT_EQ(player->hero_level(), 1);
  EXPECT_EQ(player->max_xp(), 6);
  EXPECT_EQ(player->skill_points(), 1);
  EXPECT_EQ(player->rules().max_match_rounds(), 120);
}

// The values set here differ from the defaults, so a field that reset_match_state left alone would
// keep its old value and fail a check below.
TEST_F(PlayerStateTest, ResetClearsEverythingOfTheLastMatch) {
  // A match three rounds in, the tavern once upgraded (as the seat's view shows it).
  show_seat(*player, [&](OwnSeatView& s) {
    s.economy.gold = 9;
    s.economy.income = 8;
    s.economy.income_bonus = 2;
    s.economy.income_growth = 2;
    s.economy.buy_phases_started = 3;
    s.economy.tavern_tier = 2;
    s.economy.upgrade_cost = 7;
    s.economy.frozen = true;
    s.economy.tally = SeatTally::from_dict(Dict{{"blood", 4}});
    s.hero.level = 3;
    s.hero.total_xp = 20;
    s.hero.hp = 70;
  });
  hp_events.clear();
  gold_events.clear();

  player->reset_match_state();

  EXPECT_EQ(player->gold(), 0);
  EXPECT_EQ(player->income(), 5);
  EXPECT_EQ(player->income_bonus(), 0);
  EXPECT_EQ(player->income_growth(), 0);
  EXPECT_EQ(player->buy_phases_started(), 0);
  EXPECT_EQ(player->tavern_tier(), 1);
  EXPECT_EQ(player->current_upgrade_cost(), 5);
  EXPECT_FALSE(player->is_shop_frozen());
  EXPECT_TRUE(player->tally().empty());
  EXPECT_EQ(player->hero_level(), 1);
  EXPECT_EQ(player->total_xp(), 0);
  EXPECT_EQ(player->skill_points(), 1);
  EXPECT_EQ(player->current_hp(), 100);
  // The reset announces the hit points once, from the 70 last shown to the full 100, and the gold
  // once as 0.
  ASSERT_EQ(hp_events.size(), 1u);
  EXPECT_EQ(hp_events[0], (std::array<int, 3>{70, 100, 100}));
  EXPECT_EQ(gold_events, std::vector<int>{0});
}

// The prices and the top tier the screen shows are the quotes of the seat's
// view; online the server's buy state brings them, read with range checks.
TEST_F(PlayerStateTest, TheShownPricesAreTheQuotesOfTheSeatsView) {
  SeatView view = player->view();
  view.quotes.reroll = 0;
  view.quotes.upgrade = 3;
  view.quotes.top_tier = 8;
  view.quotes.sell = {2, -1};
  player->take_view(view);
  EXPECT_EQ(player->quotes().reroll, 0);
  EXPECT_EQ(player->quotes().upgrade, 3);
  EXPECT_EQ(player->quotes().top_tier, 8);
  EXPECT_EQ(player->quotes().sell, (std::vector<int>{2, -1}));

  player->apply_server_state(
      {{"gold", 4}, {"quotes", {{"reroll", 1}, {"upgrade", -7}, {"top_tier", 6}, {"buy_skills", {"a"}}}}});
  EXPECT_EQ(player->quotes().reroll, 1);
  EXPECT_EQ(player->quotes().upgrade, -1) << "below -1 reads as the top tier";
  EXPECT_EQ(player->quotes().top_tier, 6);
  EXPECT_EQ(player->quotes().buy_skills, std::vector<std::string>{"a"});
  player->apply_server_state({{"gold", 5}});
  EXPECT_EQ(player->quotes().top_tier, 6) << "a state without quotes keeps the last";
}

// Entry 1 of the list is the price of tier 2, which is what current_upgrade_cost gives at tier 1.
// Given entries stand, and missing ones come from the same places of the default table, so {0, 4}
// gains 7, 9, 12 and 15.
TEST_F(PlayerStateTest, ShortCostListsAreCompletedFromTheDefaults) {
  auto take = [&](const std::vector<int>& costs) {
    start(GameRules::from_dict(Dict{{"tavern_upgrade_costs", costs}}));
  };
  take({0, 4});
  EXPECT_EQ(player->rules().tavern_upgrade_costs(), (std::vector<int>{0, 4, 7, 9, 12, 15}));
  EXPECT_EQ(player->current_upgrade_cost(), 4);
  take({});
  EXPECT_EQ(player->rules().tavern_upgrade_costs(), PlayerState::DEFAULT_TAVERN_UPGRADE_COSTS);
  // A list longer than the defaults is not cut: the number of entries sets the top tier, here 8.
  take({0, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(player->rules().max_tavern_tier(), 8);
}

// Builds an event for side 0, the side whose events move this player's values. The fields are
// taken by value, so the caller's record stays as it was; a type or side already in them is
// overwritten.
Dict fight_event(const char* type, Dict fields) {
  fields["type"] = type;
  fields["side"] = 0;
  return fields;
}

// The fight's gold events move the gold shown until the settlement's view;
// a spend never shows less than nothing.
TEST_F(PlayerStateTest, TheFightsGoldEventsMoveTheShownGold) {
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 3; });
  gold_events.clear();
  player->show_fight_event(fight_event(CombatEvent::GOLD_GRANTED, {{"amount", 0}}));
  EXPECT_TRUE(gold_events.empty()) << "adding 0 is silent";
  // From 3, the grant of 2 shows 5; the spend of 9 would give -4 and is held at 0.
  player->show_fight_event(fight_event(CombatEvent::GOLD_GRANTED, {{"amount", 2}}));
  player->show_fight_event(fight_event(CombatEvent::GOLD_SPENT, {{"amount", 9}}));
  EXPECT_EQ(gold_events, (std::vector<int>{5, 0}));
  // Granted income raises the income and its bonus part together: the default 5 becomes 7, of
  // which 2 is bonus.
  player->show_fight_event(fight_event(CombatEvent::INCOME_GRANTED, {{"amount", 2}}));
  EXPECT_EQ(player->income(), 7);
  EXPECT_EQ(player->income_bonus(), 2);
  player->show_fight_event(fight_event(CombatEvent::TALLY_CHANGED, {{"key", "blood"}, {"amount", 3}, {"total", 3}}));
  EXPECT_EQ(player->tally_value("blood"), 3);
  EXPECT_EQ(player->tally_value("missing"), 0);

  // The settlement's view replaces whatever the events showed.
  show_seat(*player, [&](OwnSeatView& s) {
    // An empty tally in a view clears the old counts, unlike a server state, which merges its
    // tally into the one shown.
    s.economy.gold = 4;
    s.economy.tally = SeatTally{};
  });
  EXPECT_EQ(player->gold(), 4);
  EXPECT_EQ(player->tally_value("blood"), 0);
}

// The hit points shown are the event's own; the fall to 0 ends the match once.
TEST_F(PlayerStateTest, DamageEndsTheMatchOnce) {
  player->show_fight_event(fight_event(CombatEvent::HERO_DAMAGED, {{"amount", 60}, {"hp", 40}}));
  EXPECT_EQ(player->current_hp(), 40);
  // A count below 0 is shown as 0, and this first fall to 0 sends game_over. The event after it
  // reports 0 again, which is no new fall, so the record keeps its single false.
  player->show_hp(-5);
  EXPECT_EQ(player->current_hp(), 0);
  player->show_fight_event(fight_event(CombatEvent::HERO_DAMAGED, {{"amount", 5}, {"hp", 0}}));
  EXPECT_EQ(game_overs, std::vector<bool>{false});
}

TEST_F(PlayerStateTest, RoyalesAndWatchersDecideEliminationThemselves) {
  bool* flags[] = {&offline_royale, &online_royale, &watch_only};
  for (bool* flag : flags) {
    // Each pass must start with hit points above 0: without the reset, the second and third flags
    // would be tried on a hero already at 0, where nothing falls.
    player->reset_match_state();
    *flag = true;
    player->show_hp(0);
    EXPECT_EQ(player->current_hp(), 0);
    *flag = false;
  }
  EXPECT_TRUE(game_overs.empty());
}

TEST_F(PlayerStateTest, HealingAndMaximumBonus) {
  hero_manager->select_hero(true, hero("knight"));  // 50 HP
  player->show_fight_event(fight_event(CombatEvent::HERO_DAMAGED, {{"amount", 20}, {"hp", 30}}));
  player->show_fight_event(fight_event(CombatEvent::HERO_HEALED, {{"amount", 20}, {"hp", 50}}));
  EXPECT_EQ(player->current_hp(), 50);
  hp_events.clear();
  player->show_fight_event(fight_event(CombatEvent::HERO_MAX_HP_CHANGED, {{"amount", 5}, {"max_hp", 55}, {"hp", 55}}));
  EXPECT_EQ(player->get_max_hp(), 55);
  EXPECT_EQ(player->current_hp(), 55);
  // The event lowers the maximum to 50 but still names 55 hit points. The state shows the event's
  // count and does not cut it to the maximum, so the signal carries 55, 55, 50.
  player->show_fight_event(fight_event(CombatEvent::HERO_MAX_HP_CHANGED, {{"amount", -5}, {"max_hp", 50}, {"hp", 55}}));
  EXPECT_EQ(player->get_max_hp(), 50);
  EXPECT_EQ(player->max_hp_bonus(), 0);
  ASSERT_EQ(hp_events.size(), 2u) << "an unchanged count still redraws the maximum";
  EXPECT_EQ(hp_events[1], (std::array<int, 3>{55, 55, 50}));
  player->show_fight_event(fight_event(CombatEvent::HERO_DAMAGED, {{"amount", 15}, {"hp", 40}}));
  EXPECT_EQ(hero_manager->player_hero_health(), 40) << "the hero holder reads the hit points shown";
}

// No damage event comes here: the loss of the maximum alone brings the hit points to 0, and that
// path has to send game_over just as damage does.
TEST_F(PlayerStateTest, AMaximumCutToNothingEndsTheMatch) {
  hero_manager->select_hero(true, hero("witch"));  // 30 HP
  player->show_fight_event(fight_event(CombatEvent::HERO_MAX_HP_CHANGED, {{"amount", -40}, {"max_hp", 0}, {"hp", 0}}));
  EXPECT_EQ(player->current_hp(), 0);
  EXPECT_EQ(game_overs, std::vector<bool>{false});
}

// The level and experience shown are the view's; the bar's length follows
// the thresholds (6, 10, 12, 14 ... to the next level) and each level passed
// is announced once.
TEST_F(PlayerStateTest, ExperienceAndLevelsFollowTheView) {
  struct Row {
    int level, xp, current, max;
  };
  // At level 10 the view's xp is 0 and yet the bar reads full, 30 of 30. In the other rows the
  // view's xp comes through unchanged.
  const Row rows[] = {{1, 5, 5, 6}, {2, 0, 0, 10}, {3, 0, 0, 12}, {4, 12, 12, 14}, {9, 29, 29, 30}, {10, 0, 30, 30}};
  for (const Row& row : rows) {
    // level_up is sent for the levels passed between the old and the new one, so each row has to
    // start from level 1. A jump to 4 then sends 2, 3 and 4, which makes level - 1 signals.
    player->reset_match_state();
    levels.clear();
    show_seat(*player, [&](OwnSeatView& s) {
      s.hero.level = row.level;
      s.hero.xp = row.xp;
    });
    SCOPED_TRACE(row.level);
    EXPECT_EQ(player->hero_level(), row.level);
    EXPECT_EQ(player->current_xp(), row.current);
    EXPECT_EQ(player->max_xp(), row.max);
    EXPECT_EQ(static_cast<int>(levels.size()), row.level - 1);
  }
}

// The table is indexed by the level itself: level 2 reads the third entry, 5. An entry of 0 is a
// real value, so level 3 gets nothing and does not fall back to the 2 per level.
TEST_F(PlayerStateTest, SkillPointsPerLevelFollowTheTable) {
  Dict rules = {{"skill_points_per_level", 2}, {"skill_points_by_level", {0, 0, 5, 0}}};
  start(match_test::rules_of(rules));
  EXPECT_EQ(player->skill_points_for_level(2), 5);
  EXPECT_EQ(player->skill_points_for_level(3), 0);
  EXPECT_EQ(player->skill_points_for_level(4), 2) << "past the table: the per-level points";
}

// Fatigue from round 20 in steps of 3 with the defaults; either rule at 0
// turns it off.
TEST_F(PlayerStateTest, FatigueDamagePerRound) {
  struct Row {
    int from, step, round, damage;
  };
  // From the first tired round on, the damage is step * (round - from + 1): round 20 gives 3 * 1 =
  // 3, round 30 gives 3 * 11 = 33, and with 10 and 2 round 12 gives 2 * 3 = 6. Round 19 still
  // costs nothing.
  const Row rows[] = {{20, 3, 1, 0},  {20, 3, 19, 0}, {20, 3, 20, 3}, {20, 3, 21, 6},
                      {20, 3, 30, 33}, {10, 2, 12, 6}, {0, 3, 50, 0},  {20, 0, 50, 0}};
  for (const Row& row : rows) {
    start(match_test::rules_of({{"fatigue_from_round", row.from}, {"fatigue_step", row.step}}));
    // The match is started with these rules, by which its model tires the seats.
    const GameRules& rules = player->rules();
    EXPECT_EQ(ShopRules::fatigue_damage(row.round, rules.fatigue_from_round(), rules.fatigue_step()), row.damage)
        << "from " << row.from << " step " << row.step << " round " << row.round;
  }
}

// A limit of 0 is a value of its own and is not replaced by the default 120; a negative one ends
// at the same 0.
TEST_F(PlayerStateTest, RoundLimitFromTheRules) {
  EXPECT_EQ(player->rules().max_match_rounds(), 120);
  start(match_test::rules_of({{"max_match_rounds", 0}}));
  EXPECT_EQ(player->rules().max_match_rounds(), 0);
  start(match_test::rules_of({{"max_match_rounds", -4}}));
  EXPECT_EQ(player->rules().max_match_rounds(), 0) << "raised to the floor";
  start(match_test::rules_of({{"max_match_rounds", 30}}));
  EXPECT_EQ(player->rules().max_match_rounds(), 30);
}

// A length that is given but too short is raised to 5 seconds, whereas a missing one becomes the
// default 30 and not the floor.
TEST_F(PlayerStateTest, BuyPhaseLengthHasAFloor) {
  start(match_test::rules_of({{"timers", {{"buy_phase_sec", 2}}}}));
  EXPECT_DOUBLE_EQ(player->rules().timers_buy_phase_sec(), 5.0);
  start(match_test::rules_of({{"timers", Dict::object()}}));
  EXPECT_DOUBLE_EQ(player->rules().timers_buy_phase_sec(), 30.0);
  start(match_test::rules_of({{"timers", "soon"}}));
  EXPECT_DOUBLE_EQ(player->rules().timers_buy_phase_sec(), 30.0) << "timers that are no record: the default length";
}

// A match whose rules file is missing plays by the built-in table whole:
// nothing of the match before is kept.
TEST_F(PlayerStateTest, AMissingRulesFileStartsTheMatchOnTheBuiltInRules) {
  // The first match has a round limit of 40 and a buy phase of 50 seconds, unlike the built-in 120
  // and 30, so values left over from it would show below.
  start(match_test::rules_of(
      {{"starting_gold", 7}, {"max_match_rounds", 40}, {"fatigue_step", 5}, {"timers", {{"buy_phase_sec", 50}}}}));
  MatchRulesSource source((dir.path() + "/no_such_rules.json").toStdString());
  // A missing file still yields complete rules from read(); file_read() tells that they did not
  // come from a file.
  start(source.read());
  const GameRules built_in;
  EXPECT_FALSE(player->rules().file_read());
  EXPECT_EQ(player->gold(), built_in.starting_gold());
  EXPECT_DOUBLE_EQ(player->rules().timers_buy_phase_sec(), 30.0);
  EXPECT_EQ(player->rules().tavern_upgrade_costs(), PlayerState::DEFAULT_TAVERN_UPGRADE_COSTS);
  EXPECT_EQ(player->rules().max_match_rounds(), built_in.max_match_rounds());
  EXPECT_EQ(player->rules().fatigue_step(), built_in.fatigue_step());
}

TEST_F(PlayerStateTest, RulesFileIsRead) {
  const std::string path = (dir.path() + "/rules.json").toStdString();
  // The unnamed stream is closed at the end of this statement, so the text is written out before
  // the source reads it.
  std::ofstream(path) << R"({"starting_gold": 3, "starting_income": 4, "tavern_upgrade_costs": [0, 2]})";
  MatchRulesSource source(path);
  {
    LogCapture quiet;  // the file names no leagues
    start(source.read());
  }
  EXPECT_EQ(player->gold(), 3);
  EXPECT_EQ(player->current_upgrade_cost(), 2);
  // The seats play by what the file said (their first round: MatchModelEconomy.TheFirstRoundFollowsTheRules).
  const GameRules& rules = player->rules();
  EXPECT_EQ(rules.starting_gold(), 3);
  EXPECT_EQ(rules.starting_income(), 4);
  ASSERT_GE(rules.tavern_upgrade_costs().size(), 2u);
  EXPECT_EQ(rules.tavern_upgrade_costs()[1], 2);
}

// The fight timers saved while the game runs count for the next match at
// once, over the file and over a file that cannot be read; another file drops them.
TEST_F(PlayerStateTest, SavedFightTimersAreTheNextMatchsRules) {
  const std::string path = (dir.path() + "/rules.json").toStdString();
  std::ofstream(path) << R"({"starting_gold": 3, "timers": {"strike_turn_sec": 25, "buy_phase_sec": 40}})";
  MatchRulesSource source(path);
  LogCapture quiet;
  EXPECT_EQ(source.fight_timers().strike_turn_sec, 25.0);
  // The first call saves 17 and 3; the second hands over a string in place of a record, which is
  // ignored and leaves the saved values standing.
  source.set_fight_timers(Dict{{"strike_turn_sec", 17}, {"first_strike_bonus_sec", 3}});
  source.set_fight_timers(Dict("no record"));
  const GameRules next = source.read();
  // The saved 17 wins over the file's 25. The merge goes key by key inside the timers record, so
  // the buy phase, which was not saved, keeps the file's 40 seconds.
  EXPECT_EQ(CombatTimers::from_rules(next), (CombatTimers{17.0, 3.0}));
  EXPECT_EQ(next.starting_gold(), 3) << "the rest of the file stands";
  EXPECT_DOUBLE_EQ(next.timers_buy_phase_sec(), 40.0);
  std::ofstream(path) << "{ not json";
  EXPECT_EQ(source.fight_timers(), (CombatTimers{17.0, 3.0}));
  // Setting the path forgets the saved timers, even when the path is the same as before. The file
  // is no longer valid JSON by now, so the defaults remain.
  source.set_path(path);
  EXPECT_EQ(source.fight_timers(), CombatTimers{});
}

TEST_F(PlayerStateTest, ServerStateReplacesTheEconomy) {
  Dict state = {{"gold", 12},  {"income", 9},        {"income_bonus", 1}, {"income_growth", 3},
                {"tavern_tier", 3}, {"upgrade_cost", 8}, {"frozen", true},     {"free_rerolls_used", 1},
                {"blood_price_used", 2}, {"buy_discount_used", true}, {"tally", {{"debt", 4}}}};
  // Set first so that the merge can be seen: the state sends debt and leaves out blood, and both
  // must be there afterwards.
  show_seat(*player, [&](OwnSeatView& s) { s.economy.tally = SeatTally::from_dict(Dict{{"blood", 2}}); });
  player->apply_server_state(state);
  EXPECT_EQ(player->gold(), 12);
  EXPECT_EQ(player->income(), 9);
  EXPECT_EQ(player->income_bonus(), 1);
  EXPECT_EQ(player->income_growth(), 3);
  EXPECT_EQ(player->tavern_tier(), 3);
  EXPECT_EQ(player->current_upgrade_cost(), 8);
  EXPECT_TRUE(player->is_shop_frozen());
  EXPECT_EQ(player->free_rerolls_used(), 1);
  EXPECT_EQ(player->blood_price_used(), 2);
  EXPECT_TRUE(player->buy_discount_used());
  EXPECT_EQ(player->tally_value("debt"), 4);
  EXPECT_EQ(player->tally_value("blood"), 2) << "keys the server does not send keep their values";
  // The jump from tier 1 to 3 is announced once, with the tier reached, and not once per tier as
  // levels are.
  EXPECT_EQ(upgraded_to, std::vector<int>{3});

  gold_events.clear();
  player->apply_server_state({{"gold", 12}, {"tavern_tier", 2}});
  EXPECT_TRUE(gold_events.empty()) << "unchanged gold is not announced";
  EXPECT_EQ(upgraded_to, std::vector<int>{3}) << "a lower tier is no upgrade";
}

// The rules a match is started with are the whole table read: the leagues
// and the royale keys come through with it, and reading them warns of nothing.
TEST_F(PlayerStateTest, TheMatchRulesAreTheWholeTableRead) {
  const std::string path = (dir.path() + "/rules.json").toStdString();
  std::ofstream(path) << R"({"starting_gold": 3, "rank_tiers": [{"id": "tin", "min_mmr": 0}, {"id": "lead", "min_mmr": 900}],
                            "royale": {"bot_mmr": 1234}})";
  LogCapture log;
  start(MatchRulesSource(path).read());
  const GameRules& rules = player->rules();
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
  EXPECT_EQ(rules.starting_gold(), 3);
  ASSERT_EQ(rules.rank_tiers().size(), 2u);
  EXPECT_EQ(rules.rank_tiers()[1].id, "lead");
  EXPECT_EQ(rules.royale_bot_mmr(), 1234);
}

// The kind of each key is checked on its own: text for gold, a number for a flag and null for the
// tier leave the old values. The 1 for frozen is not read as true.
TEST_F(PlayerStateTest, ServerStateKeysOfTheWrongKindAreIgnored) {
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 5; });
  player->apply_server_state({{"gold", "lots"}, {"frozen", 1}, {"tavern_tier", nullptr}});
  EXPECT_EQ(player->gold(), 5);
  EXPECT_FALSE(player->is_shop_frozen());
  EXPECT_EQ(player->tavern_tier(), 1);
  // The capture starts after the first state, so the one warning counted belongs to the state that
  // is an array and not a record.
  LogCapture log;
  player->apply_server_state(Dict::array());
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
}

TEST_F(PlayerStateTest, ServerStateHeroAndLevels) {
  hero_manager->select_hero(true, hero("knight"));
  levels.clear();
  // hero_max_hp is the full maximum; the bonus is worked out against the knight's own 50, so 58
  // gives 8.
  player->apply_server_state({{"hero_max_hp", 58}, {"hero_hp", 0}, {"level", 3}, {"xp", 4}, {"total_xp", 20}});
  EXPECT_EQ(player->max_hp_bonus(), 8);
  EXPECT_EQ(player->current_hp(), 0);
  EXPECT_EQ(hero_manager->player_hero_health(), 0);
  EXPECT_TRUE(game_overs.empty()) << "the server ends an online match";
  EXPECT_EQ(levels, (std::vector<int>{2, 3}));
  EXPECT_EQ(player->current_xp(), 4);
  EXPECT_EQ(player->total_xp(), 20);
  // The bar's length is not among the keys sent; it follows from level 3.
  EXPECT_EQ(player->max_xp(), 12);

  levels.clear();
  player->apply_server_state({{"level", 1}});
  EXPECT_EQ(player->hero_level(), 1);
  EXPECT_TRUE(levels.empty()) << "a lower level is taken without a signal";
}

}  // namespace
