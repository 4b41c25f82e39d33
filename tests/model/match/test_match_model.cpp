// The match model's rules through its commands: the economy of a buy phase,
// refusals that change nothing, the phase checks, blood price, the statistics
// and what a fight leaves for the next one.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/elemental_fusion.h"
#include "model/data/hero_database.h"
#include "model/match/tavern/buy_board_ops.h"

#include "../../services/match/model_seat_access.h"
#include "match_model_support.h"
#include "model/match/match_model.h"

using match_test::catalogs;
using match_test::duel;
using match_test::first_buyable;
using match_test::scripted;

TEST(MatchModelEconomy, FirstBuyPhaseAndUpgradeWithDefaultRules) {
  MatchModel m(duel(11), catalogs(), scripted());
  ASSERT_EQ(m.state().phase, MatchPhase::BUY);
  EXPECT_EQ(m.state().round, 1);
  const SeatState& p = m.seat(0);
  EXPECT_EQ(p.economy.gold, 5);
  EXPECT_EQ(p.economy.upgrade_cost, 4);
  EXPECT_GT(p.rows.racial_count(), 0);
  EXPECT_GT(p.rows.general_count(), 0);

  ASSERT_TRUE(m.apply(Command::upgrade(0)).ok());
  EXPECT_EQ(m.seat(0).economy.gold, 1);
  EXPECT_EQ(m.seat(0).economy.tavern_tier, 2);
  EXPECT_EQ(m.seat(0).economy.income, 6);
  EXPECT_EQ(m.seat(0).economy.upgrade_cost, 7);
  // The upgrade's price is gold spent like any purchase.
  EXPECT_EQ(m.seat(0).stats.gold_spent, 4);
  EXPECT_EQ(m.seat(0).stats.upgrades, 1);

  EXPECT_EQ(m.apply(Command::upgrade(0)).error, MatchError::NOT_ENOUGH_GOLD);
}

TEST(MatchModelEconomy, SecondRoundPaysIncomeGrowthAndLowersTheCost) {
  MatchModel m(duel(12), catalogs(), scripted());
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  EXPECT_EQ(m.state().round, 1);  // the other seat has not ended its turn
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  EXPECT_EQ(m.state().round, 2);
  EXPECT_EQ(m.seat(0).economy.gold, 11);
  EXPECT_EQ(m.seat(0).economy.income, 6);
  EXPECT_EQ(m.seat(0).economy.upgrade_cost, 3);
}

TEST(MatchModelEconomy, BuyingPaysPlacesAndCountsAndSellingGivesBack) {
  MatchModel m(duel(13), catalogs(), scripted());
  const auto [row, index] = first_buyable(m, 0);
  ASSERT_GE(index, 0);
  const CardPtr card = m.card(row == ShopRowId::RACIAL ? m.seat(0).rows.racial[index] : m.seat(0).rows.general[index]);
  const Outcome bought = m.apply(Command::buy(0, row, index, 3));
  ASSERT_TRUE(bought.ok()) << error_code(bought.error);
  const SeatState& s = m.seat(0);
  ASSERT_EQ(s.unit_count(), 1);
  EXPECT_EQ(s.board[0].card_id, card->id);
  EXPECT_EQ(s.board[0].slot, 3);
  EXPECT_EQ(s.economy.gold, 5 - card->cost);
  EXPECT_EQ(s.stats.gold_spent, card->cost);
  EXPECT_EQ(s.stats.units_bought, 1);

  const int gold = m.seat(0).economy.gold;
  ASSERT_TRUE(m.apply(Command::sell(0, 3)).ok());
  EXPECT_EQ(m.seat(0).unit_count(), 0);
  EXPECT_EQ(m.seat(0).economy.gold, gold + ShopRules::sell_price(card.get(), 0, 1));
  EXPECT_EQ(m.seat(0).stats.cards_sold, 1);
}

TEST(MatchModelEconomy, RerollChargesOnceAndDrawsFromThePool) {
  MatchModel m(duel(14), catalogs(), scripted());
  int in_pool = 0;
  for (const auto& [id, copies] : m.state().pool) in_pool += copies;
  const int offered = m.seat(0).rows.general_count() + m.seat(1).rows.general_count();
  ASSERT_TRUE(m.apply(Command::reroll(0)).ok());
  EXPECT_EQ(m.seat(0).economy.gold, 4);
  EXPECT_EQ(m.seat(0).stats.rerolls, 1);
  EXPECT_EQ(m.seat(0).stats.gold_spent, 1);
  int after = 0;
  for (const auto& [id, copies] : m.state().pool) after += copies;
  // Offers given back and drawn anew: the pool and the rows together keep every copy.
  EXPECT_EQ(after + m.seat(0).rows.general_count() + m.seat(1).rows.general_count(), in_pool + offered);
}

TEST(MatchModelEconomy, FrozenRowIsKeptOnce) {
  MatchModel m(duel(15), catalogs(), scripted());
  const std::vector<std::string> row = m.seat(0).rows.general;
  ASSERT_TRUE(m.apply(Command::freeze(0, true)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  EXPECT_EQ(m.seat(0).rows.general, row);
  EXPECT_FALSE(m.seat(0).economy.frozen);
}

TEST(MatchModelRefusals, RefusedCommandsChangeNothing) {
  MatchModel m(duel(21), catalogs(), scripted());
  const auto [row, index] = first_buyable(m, 0);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(m.apply(Command::buy(0, row, index, 0)).ok());
  struct Case {
    const char* name;
    Command command;
    MatchError error;
  };
  const std::vector<Case> cases = {
      {"unknown seat", Command::reroll(5), MatchError::UNKNOWN_SEAT},
      {"no offer there", Command::buy(0, ShopRowId::GENERAL, 7), MatchError::NO_OFFER},
      {"offer index out of range", Command::buy(0, ShopRowId::RACIAL, 99), MatchError::NO_OFFER},
      {"sell an empty slot", Command::sell(0, 5), MatchError::NO_UNIT},
      {"move onto itself", Command::pair(CommandKind::MOVE, 0, 0, 0), MatchError::BAD_TARGET},
      {"move from an empty slot", Command::pair(CommandKind::MOVE, 0, 4, 5), MatchError::NO_UNIT},
      {"swap with an empty slot", Command::pair(CommandKind::SWAP, 0, 0, 5), MatchError::NO_UNIT},
      {"fuse into nothing", Command::pair(CommandKind::FUSE, 0, 0, 5, ""), MatchError::NO_UNIT},
      {"unknown skill", Command::unlock_skill(0, "no_such_skill"), MatchError::UNKNOWN_SKILL},
      {"cast an unknown skill", Command::cast(0, "no_such_skill"), MatchError::UNKNOWN_SKILL},
      {"no mutation pending", Command::choose_mutation(0, 0), MatchError::NO_CHOICE_PENDING},
      {"hero chosen outside the draft", Command::choose_hero(0, "anyone"), MatchError::WRONG_PHASE},
  };
  for (const Case& c : cases) {
    const Dict before = m.state().to_dict();
    const size_t logged = m.log().size();
    const Outcome out = m.apply(c.command);
    EXPECT_EQ(out.error, c.error) << c.name << ": " << error_code(out.error);
    EXPECT_TRUE(out.events.empty()) << c.name;
    EXPECT_EQ(m.state().to_dict(), before) << c.name;
    EXPECT_EQ(m.log().size(), logged) << c.name;
  }
}

// An item bought with nothing on the board to take it is refused as the
// screen refuses it ("no_target"), apart from an aim at the wrong slot.
TEST(MatchModelRefusals, AnItemWithNoAllyToTakeItIsNoTarget) {
  std::optional<MatchModel> m;
  std::pair<ShopRowId, int> item{ShopRowId::RACIAL, -1};
  for (uint64_t seed = 1; seed < 400 && item.second < 0; ++seed) {
    m.emplace(duel(seed), catalogs(), scripted());
    const SeatState& s = m->seat(0);
    for (ShopRowId row : {ShopRowId::RACIAL, ShopRowId::GENERAL}) {
      const auto& ids = row == ShopRowId::RACIAL ? s.rows.racial : s.rows.general;
      for (size_t i = 0; i < ids.size() && item.second < 0; ++i) {
        const CardPtr c = m->card(ids[i]);
        if (c && c->is_consumable && c->cost <= s.economy.gold && BuyBoardOps::needs_play_target(c.get()))
          item = {row, static_cast<int>(i)};
      }
    }
  }
  ASSERT_GE(item.second, 0) << "no seed offers an item aimed at an ally in the first round";
  ASSERT_TRUE(m->seat(0).board.empty());
  const Dict before = m->state().to_dict();
  const Outcome out = m->apply(Command::buy(0, item.first, item.second, -1, 0));
  EXPECT_EQ(out.error, MatchError::NO_TARGET);
  EXPECT_STREQ(error_code(out.error), "no_target");
  EXPECT_EQ(m->state().to_dict(), before);
}

// Rerolls the seat's tavern until its general row offers the card: the
// card's index there, or -1 when it never came (or a reroll was refused).
static int reroll_until_offered(MatchModel& m, int seat, const std::string& card_id) {
  for (int tries = 0; tries < 300; ++tries) {
    const auto& general = m.seat(seat).rows.general;
    for (size_t i = 0; i < general.size(); ++i)
      if (general[i] == card_id) return static_cast<int>(i);
    if (!m.apply(Command::reroll(seat)).ok()) return -1;
  }
  return -1;
}

// A summoning item with the board full is refused before it is paid for, as
// the screen refuses it ("no_space"); it used to take the gold and summon nothing.
TEST(MatchModelRefusals, ASummoningItemWithTheBoardFullIsNotSold) {
  const std::string scroll = "card_neu_summoning_scroll";
  ASSERT_TRUE(match_test::catalogs().cards->get_card(scroll)) << scroll << " is gone from the content";
  MatchSetup setup = duel(5);
  setup.rules = GameRules::from_dict(Dict{{"starting_gold", 400}});
  MatchModel m(setup, catalogs(), scripted());
  ASSERT_TRUE(m.apply(Command::upgrade(0)).ok());
  // Fill every slot with units, answering the drafts they bring.
  for (int tries = 0; tries < 200 && m.seat(0).unit_count() < CombatState::DEFAULT_SLOTS; ++tries) {
    if (m.seat(0).pending) {
      ASSERT_TRUE(m.apply(Command::choose_mutation(0, 0)).ok());
      continue;
    }
    const auto [row, index] = first_buyable(m, 0);
    const auto& ids = row == ShopRowId::RACIAL ? m.seat(0).rows.racial : m.seat(0).rows.general;
    const CardPtr card = index >= 0 ? m.card(ids[static_cast<size_t>(index)]) : nullptr;
    if (!card || BuyBoardOps::needs_play_target(card.get()) || !m.apply(Command::buy(0, row, index)).ok()) {
      ASSERT_TRUE(m.apply(Command::reroll(0)).ok());
    }
  }
  if (m.seat(0).pending) {
    ASSERT_TRUE(m.apply(Command::choose_mutation(0, 0)).ok());
  }
  ASSERT_EQ(m.seat(0).unit_count(), CombatState::DEFAULT_SLOTS);
  const int at = reroll_until_offered(m, 0, scroll);
  ASSERT_GE(at, 0) << "the scroll was never offered";
  const Dict before = m.state().to_dict();
  const Outcome out = m.apply(Command::buy(0, ShopRowId::GENERAL, at));
  EXPECT_EQ(out.error, MatchError::BOARD_FULL);
  EXPECT_STREQ(error_code(out.error), "no_space");
  EXPECT_EQ(m.state().to_dict(), before);
  // With a slot free it is bought and summons into it.
  ASSERT_TRUE(m.apply(Command::sell(0, m.seat(0).board.back().slot)).ok());
  const int gold = m.seat(0).economy.gold;
  ASSERT_TRUE(m.apply(Command::buy(0, ShopRowId::GENERAL, at)).ok());
  EXPECT_LT(m.seat(0).economy.gold, gold);
  EXPECT_EQ(m.seat(0).unit_count(), CombatState::DEFAULT_SLOTS);
}

// The duel bot buys on its own seat: the seat's buy command runs the bought
// card's on-play ability as it does for the player (the screen only draws the seat).
TEST(MatchModelBots, TheBotSeatsPurchaseRunsItsOnPlayAbility) {
  const std::string scroll = "card_neu_summoning_scroll";
  ASSERT_TRUE(match_test::catalogs().cards->get_card(scroll)) << scroll << " is gone from the content";
  MatchSetup setup = duel(11);
  setup.rules = GameRules::from_dict(Dict{{"starting_gold", 400}});
  MatchModel m(setup, catalogs(), scripted());
  const int bot = 1;
  ASSERT_TRUE(m.apply(Command::upgrade(bot)).ok());
  const int at = reroll_until_offered(m, bot, scroll);
  ASSERT_GE(at, 0) << "the scroll was never offered";
  const int units = m.seat(bot).unit_count();
  ASSERT_TRUE(m.apply(Command::buy(bot, ShopRowId::GENERAL, at)).ok());
  ASSERT_EQ(m.seat(bot).unit_count(), units + 1);
  int hounds = 0;
  for (const CombatUnit& u : m.seat(bot).board) hounds += u.card_id == "card_neu_stray_hound" ? 1 : 0;
  EXPECT_EQ(hounds, 1) << "the scroll's summon did not run";
  EXPECT_EQ(m.seat(0).unit_count(), 0);  // the player's seat is untouched
}

// A purchase runs the bought unit's entry and the seat's "MACHINE_BOUGHT"
// passives once, on either seat: the engineer's passive gives a bought
// machine +1/+1, and the board steps that follow do not run it again.
TEST(MatchModelBuys, ABoughtMachineTakesTheSeatsPassiveOnce) {
  const std::string golem = "card_neu_golem";
  const CardPtr card = match_test::catalogs().cards->get_card(golem);
  ASSERT_TRUE(card) << golem << " is gone from the content";
  for (int buyer : {0, 1}) {
    MatchSetup setup = duel(23, "hero_hum_engineer", "hero_hum_engineer");
    setup.seats[1].faction = "humans";
    setup.rules = GameRules::from_dict(Dict{{"starting_gold", 400}});
    MatchModel m(setup, catalogs(), scripted());
    MatchModelTestAccess::seat(m, buyer).hero.skill_points = 5;
    ASSERT_TRUE(m.apply(Command::unlock_skill(buyer, "hero_hum_engineer_tier_1_2")).ok()) << "seat " << buyer;
    ASSERT_TRUE(m.apply(Command::upgrade(buyer)).ok());
    const int at = reroll_until_offered(m, buyer, golem);
    ASSERT_GE(at, 0) << "the golem was never offered";
    ASSERT_TRUE(m.apply(Command::buy(buyer, ShopRowId::GENERAL, at)).ok());
    ASSERT_EQ(m.seat(buyer).board.size(), 1u);
    const CombatUnit& bought = m.seat(buyer).board.front();
    EXPECT_EQ(bought.attack, card->base_attack + 1) << "seat " << buyer;
    EXPECT_EQ(bought.health, card->base_health + 1) << "seat " << buyer;
    ASSERT_TRUE(m.apply(Command::pair(CommandKind::MOVE, buyer, bought.slot, bought.slot + 1)).ok());
    const CombatUnit& moved = m.seat(buyer).board.front();
    EXPECT_EQ(moved.attack, card->base_attack + 1) << "a later board step runs no purchase passive";
    EXPECT_EQ(moved.health, card->base_health + 1);
    EXPECT_TRUE(m.seat(1 - buyer).board.empty());
  }
}

// An item aimed at an ally is spent on that ally alone: the whetstone's
// +2 attack lands on the unit of the aimed slot and the item takes no slot.
TEST(MatchModelBuys, AnItemAimedAtAnAllyIsSpentOnThatAlly) {
  const std::string whetstone = "card_neu_whetstone";
  ASSERT_TRUE(match_test::catalogs().cards->get_card(whetstone)) << whetstone << " is gone from the content";
  MatchSetup setup = duel(31);
  setup.rules = GameRules::from_dict(Dict{{"starting_gold", 400}});
  MatchModel m(setup, catalogs(), scripted());
  for (int units = 0; units < 2; ++units) {
    const auto [row, index] = first_buyable(m, 0);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(m.apply(Command::buy(0, row, index)).ok());
  }
  ASSERT_EQ(m.seat(0).board.size(), 2u);
  const std::vector<CombatUnit> before = m.seat(0).board;
  const int at = reroll_until_offered(m, 0, whetstone);
  ASSERT_GE(at, 0) << "the whetstone was never offered";
  ASSERT_TRUE(m.apply(Command::buy(0, ShopRowId::GENERAL, at, -1, before[1].slot)).ok());
  const std::vector<CombatUnit>& after = m.seat(0).board;
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].attack, before[0].attack);
  EXPECT_EQ(after[1].attack, before[1].attack + 2);
  EXPECT_EQ(after[1].health, before[1].health);
}

// Each refusal has its own code: the screen's text and a server's answer tell them apart.
TEST(MatchModelRefusals, EveryErrorHasItsOwnCode) {
  std::set<std::string> codes;
  for (int e = static_cast<int>(MatchError::OK); e <= static_cast<int>(MatchError::BAD_COMMAND); ++e) {
    const std::string code = error_code(static_cast<MatchError>(e));
    if (static_cast<MatchError>(e) == MatchError::OK) {
      EXPECT_TRUE(code.empty());
      continue;
    }
    EXPECT_FALSE(code.empty()) << e;
    EXPECT_TRUE(codes.insert(code).second) << code << " names two errors";
  }
}

// Blood paid through the blood price alone is paid before the card lands, as
// on the screen: the hero's passive that buffs an ally on a blood purchase
// finds the empty board, not the unit being bought.
TEST(MatchModelBloodPrice, TheBoughtUnitDoesNotFeelThePriceOfItsOwnPurchase) {
  // The first fight's experience pays for the second skill.
  auto fight = scripted([](const MatchModel&, const FightRequest&, FightReport& r) { r.xp[0] = 60; });
  MatchModel m(duel(41, "hero_und_bloodqueen"), catalogs(), fight);
  ASSERT_TRUE(m.apply(Command::unlock_skill(0, "hero_und_bloodqueen_tier_1_2")).ok());  // the blood price
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  const Outcome buff = m.apply(Command::unlock_skill(0, "hero_und_bloodqueen_tier_1_3"));  // a blood purchase buffs an ally
  ASSERT_TRUE(buff.ok()) << error_code(buff.error);
  ASSERT_TRUE(m.seat(0).board.empty());
  const SeatState& s = m.seat(0);
  int index = -1;
  for (size_t i = 0; i < s.rows.racial.size() && index < 0; ++i) {
    const CardPtr c = m.card(s.rows.racial[i]);
    if (c && !c->is_consumable && c->blood_cost == 0 && c->cost >= 2 && c->cost <= s.economy.gold &&
        !BuyBoardOps::needs_play_target(c.get()))
      index = static_cast<int>(i);
  }
  ASSERT_GE(index, 0);
  MatchModel with_gold = m;
  Command buy = Command::buy(0, ShopRowId::RACIAL, index);
  ASSERT_TRUE(with_gold.apply(buy).ok());
  buy.flag = true;
  const int hp = m.seat(0).hero.hp;
  ASSERT_TRUE(m.apply(buy).ok());
  ASSERT_LT(m.seat(0).hero.hp, hp) << "the blood price was not used";
  ASSERT_EQ(m.seat(0).unit_count(), 1);
  ASSERT_EQ(with_gold.seat(0).unit_count(), 1);
  EXPECT_EQ(m.seat(0).board[0].to_dict(), with_gold.seat(0).board[0].to_dict());
}

TEST(MatchModelRefusals, EveryCommandChecksThePhaseAndTheTurn) {
  // During the hero draft nothing but choosing a hero is allowed.
  MatchSetup setup = duel(31);
  setup.hero_draft = true;
  MatchModel draft(setup, catalogs(), scripted());
  ASSERT_EQ(draft.state().phase, MatchPhase::HERO_SELECT);
  const Dict before = draft.state().to_dict();
  for (const Command& c : {Command::reroll(0), Command::freeze(0, true), Command::upgrade(0),
                           Command::buy(0, ShopRowId::RACIAL, 0), Command::end_turn(0)})
    EXPECT_EQ(draft.apply(c).error, MatchError::WRONG_PHASE) << command_name(c.kind);
  EXPECT_EQ(draft.state().to_dict(), before);

  // After its turn ended a seat waits for the fight.
  MatchModel m(duel(32), catalogs(), scripted());
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  EXPECT_EQ(m.apply(Command::reroll(0)).error, MatchError::TURN_ENDED);
  EXPECT_EQ(m.seat(0).economy.gold, 5);
}

TEST(MatchModelRefusals, NothingIsChargedOrRerolledDuringAFight) {
  MatchModel* self = nullptr;
  std::vector<MatchError> answers;
  int gold_during_fight = -1;
  auto fight = scripted([&](const MatchModel& model, const FightRequest&, FightReport&) {
    gold_during_fight = model.seat(0).economy.gold;
    const std::vector<std::string> rows = model.seat(0).rows.general;
    answers.push_back(self->apply(Command::reroll(0)).error);
    answers.push_back(self->apply(Command::freeze(0, true)).error);
    answers.push_back(self->apply(Command::upgrade(0)).error);
    EXPECT_EQ(model.seat(0).economy.gold, gold_during_fight);
    EXPECT_EQ(model.seat(0).rows.general, rows);
    EXPECT_EQ(model.state().phase, MatchPhase::COMBAT);
  });
  MatchModel m(duel(33), catalogs(), fight);
  self = &m;
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  ASSERT_EQ(answers.size(), 3u);
  for (MatchError e : answers) EXPECT_EQ(e, MatchError::WRONG_PHASE);
  EXPECT_EQ(m.seat(0).stats.rerolls, 0);
  EXPECT_EQ(m.seat(0).stats.gold_spent, 0);
}

// While the owner fights the round on its screen a seat may still learn a
// skill; nothing of the tavern is open to it then.
TEST(MatchModelRefusals, AnOwnersFightLeavesOnlyTheSkillUnlockOpen) {
  MatchSetup setup = duel(34, "hero_und_bloodqueen");
  setup.external_fights = true;
  MatchModel m(setup, catalogs(), scripted());
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  ASSERT_EQ(m.state().phase, MatchPhase::COMBAT);
  for (const Command& c : {Command::reroll(0), Command::upgrade(0), Command::buy(0, ShopRowId::RACIAL, 0)})
    EXPECT_EQ(m.apply(c).error, MatchError::WRONG_PHASE) << command_name(c.kind);
  const int points = m.seat(0).hero.skill_points;
  ASSERT_TRUE(m.apply(Command::unlock_skill(0, "hero_und_bloodqueen_tier_1_2")).ok());
  EXPECT_LT(m.seat(0).hero.skill_points, points);
  EXPECT_EQ(m.log().back().kind, CommandKind::UNLOCK_SKILL);
}

TEST(MatchModelBloodPrice, NeverBringsTheHeroToZero) {
  const std::string hero = "hero_und_bloodqueen";
  const std::string skill = "hero_und_bloodqueen_tier_1_2";
  // The first fight leaves the hero with 2 hit points.
  auto fight = scripted([](const MatchModel&, const FightRequest&, FightReport& r) { r.hero_hp[0] = 2; });
  MatchModel m(duel(41, hero), catalogs(), fight);
  ASSERT_TRUE(m.apply(Command::unlock_skill(0, skill)).ok());
  ASSERT_TRUE(m.seat(0).blood_price_skill());
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  ASSERT_EQ(m.seat(0).hero.hp, 2);

  // A card with no blood cost of its own, its price paid in part with blood.
  const SeatState& s = m.seat(0);
  int index = -1;
  for (size_t i = 0; i < s.rows.racial.size() && index < 0; ++i) {
    const CardPtr c = m.card(s.rows.racial[i]);
    if (c && !c->is_consumable && c->blood_cost == 0 && c->cost >= 2) index = static_cast<int>(i);
  }
  ASSERT_GE(index, 0);
  Command buy = Command::buy(0, ShopRowId::RACIAL, index);
  buy.flag = true;
  const Dict before = m.state().to_dict();
  EXPECT_EQ(m.apply(buy).error, MatchError::BLOOD_PRICE_FATAL);
  EXPECT_EQ(m.seat(0).hero.hp, 2);
  EXPECT_EQ(m.state().to_dict(), before);
  // Without blood price the same card is bought with gold.
  buy.flag = false;
  EXPECT_TRUE(m.apply(buy).ok());
  EXPECT_EQ(m.seat(0).hero.hp, 2);
}

TEST(MatchModelFights, MaximumHitPointsGainedInAFightStay) {
  int seen_max = 0;
  int fights = 0;
  auto fight = scripted([&](const MatchModel& model, const FightRequest& request, FightReport& r) {
    ++fights;
    const SeatState& enemy = model.seat(request.seat_b);
    seen_max = enemy.hero.max_hp();
    if (fights == 1) {
      r.hero_max_hp[1] = enemy.hero.max_hp() + 5;
      r.hero_hp[1] = enemy.hero.hp + 5;
    }
  });
  MatchModel m(duel(51), catalogs(), fight);
  const int base = m.seat(1).hero.max_hp();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
    ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  }
  EXPECT_EQ(fights, 2);
  EXPECT_EQ(seen_max, base + 5);  // the second fight starts from the raised maximum
  EXPECT_EQ(m.seat(1).hero.max_hp(), base + 5);
  EXPECT_EQ(m.seat(1).hero.hp, base + 5);
}

// A round fought by the match's owner (the fight on screen): what the fight
// did to a seat is settled into it and carries into the next round.
TEST(MatchModelFights, AnOwnersFightResultCarriesIntoTheNextRound) {
  auto fought = [](bool with_economy) {
    MatchSetup setup = duel(53);
    setup.external_fights = true;
    auto m = std::make_unique<MatchModel>(setup, catalogs(), FightResolver{});
    EXPECT_TRUE(m->apply(Command::end_turn(0)).ok());
    EXPECT_TRUE(m->apply(Command::end_turn(1)).ok());
    EXPECT_EQ(m->state().phase, MatchPhase::COMBAT);
    const SeatState& bot = m->seat(1);
    SeatFightResult r;
    r.seat = 1;
    r.hero_hp = bot.hero.hp - 7;
    r.hero_max_hp = bot.hero.max_hp() + 4;
    if (with_economy) {
      r.gold = bot.economy.gold + 3;
      r.income_bonus = 2;
      r.upgrade_cost = 0;
    }
    RoundSettlement settlement;
    settlement.results.push_back(r);
    EXPECT_TRUE(m->settle(settlement).ok());
    EXPECT_TRUE(m->open_round().ok());
    return m;
  };
  const auto plain = fought(false);
  const auto rich = fought(true);
  const SeatState& a = plain->seat(1);
  const SeatState& b = rich->seat(1);
  EXPECT_EQ(plain->state().round, 2);
  EXPECT_EQ(a.hero.max_hp(), a.hero.base_max_hp + 4);
  EXPECT_EQ(a.hero.max_hp(), b.hero.max_hp());
  EXPECT_EQ(a.hero.hp, b.hero.hp);
  EXPECT_EQ(b.economy.income, a.economy.income + 2);
  EXPECT_EQ(b.economy.gold, a.economy.gold + 3 + 2);
  EXPECT_EQ(b.economy.upgrade_cost, 0);
  EXPECT_GT(a.economy.upgrade_cost, 0);
  // A settlement outside the combat phase is refused.
  EXPECT_EQ(rich->settle(RoundSettlement{}).error, MatchError::WRONG_PHASE);
}

// The owner's rounds are in the log: settlements (survivors, fatigue, a seat
// spared), an early buy for one seat and the close of the match replay on a
// fresh model to the same state.
TEST(MatchModelFights, AnOwnersRoundsReplayFromTheLog) {
  MatchSetup setup = duel(57);
  setup.external_fights = true;
  MatchModel m(setup, catalogs(), FightResolver{});
  const auto [row, index] = first_buyable(m, 0);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(m.apply(Command::buy(0, row, index, 0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  SeatFightResult won;
  won.seat = 0;
  won.hero_hp = m.seat(0).hero.hp;
  won.outcome = 1;
  won.xp = 3;
  won.replace_board = true;
  won.survivors = m.seat(0).board;
  won.survivors.front().health = 1;  // wounded in the fight
  SeatFightResult lost;
  lost.seat = 1;
  lost.hero_hp = m.seat(1).hero.hp - 5;
  lost.outcome = -1;
  lost.tally = SeatTally::from_dict(Dict{{"blood", 2}});
  RoundSettlement first;
  first.results = {won, lost};
  ASSERT_TRUE(m.settle(first).ok());
  // Seat 0 buys early while seat 1 waits for its settlement.
  ASSERT_TRUE(m.open_round(0).ok());
  ASSERT_TRUE(m.apply(Command::reroll(0)).ok());
  RoundSettlement late;
  lost.hero_hp = 0;
  late.results = {lost};
  late.spared = {1};
  ASSERT_TRUE(m.settle(late).ok());
  ASSERT_TRUE(m.open_round().ok());
  ASSERT_TRUE(m.close_match().ok());
  ASSERT_TRUE(m.game_over());

  MatchModel again(m.setup(), m.catalogs(), FightResolver{});
  for (const Command& c : m.log()) {
    const std::optional<Command> record = Command::from_dict(Dict::parse(c.to_dict().dump()));
    ASSERT_TRUE(record.has_value());
    ASSERT_TRUE(again.replay(*record).ok()) << command_name(c.kind);
  }
  EXPECT_EQ(again.state().to_dict(), m.state().to_dict());
  EXPECT_EQ(again.seat(0).board.front().health, 1);
  EXPECT_EQ(again.log_sha256(), m.log_sha256());
}

TEST(MatchModelFights, AFallenHeroEndsTheDuel) {
  auto fight = scripted([](const MatchModel&, const FightRequest&, FightReport& r) {
    r.loser_side = 1;
    r.hero_hp[1] = 0;
  });
  MatchModel m(duel(52), catalogs(), fight);
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  const Outcome out = m.apply(Command::end_turn(1));
  ASSERT_TRUE(out.ok());
  EXPECT_TRUE(m.game_over());
  EXPECT_EQ(m.state().winner, 0);
  EXPECT_EQ(m.seat(0).placement, 1);
  EXPECT_EQ(m.seat(1).placement, 2);
  EXPECT_EQ(m.seat(0).stats.fights_won, 1);
  EXPECT_EQ(m.seat(0).stats.damage_dealt, m.seat(1).stats.damage_taken);
  EXPECT_EQ(m.apply(Command::reroll(0)).error, MatchError::WRONG_PHASE);
  bool over = false;
  for (const MatchEvent& e : out.events) over = over || (e.kind == MatchEventKind::GAME_OVER && e.value == 0);
  EXPECT_TRUE(over);
}

TEST(MatchModelDraft, SeatsChooseAmongTheirOwnOffers) {
  MatchSetup setup = duel(61);
  setup.hero_draft = true;
  MatchModel m(setup, catalogs(), scripted());
  const std::vector<std::string> a = m.seat(0).hero.offers;
  const std::vector<std::string> b = m.seat(1).hero.offers;
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (const std::string& id : a) EXPECT_EQ(std::count(b.begin(), b.end(), id), 0) << id;
  EXPECT_EQ(m.apply(Command::choose_hero(0, b[0])).error, MatchError::UNKNOWN_HERO);
  ASSERT_TRUE(m.apply(Command::choose_hero(0, a[1])).ok());
  EXPECT_EQ(m.apply(Command::choose_hero(0, a[0])).error, MatchError::HERO_CHOSEN);
  EXPECT_EQ(m.state().phase, MatchPhase::HERO_SELECT);
  ASSERT_TRUE(m.apply(Command::choose_hero(1, b[2])).ok());
  EXPECT_EQ(m.state().phase, MatchPhase::BUY);
  EXPECT_EQ(m.seat(0).hero.hero_id, a[1]);
}

// The player who drafts on a screen while the bots start: the seat waits for
// its pick among every hero of the match, one another seat holds included,
// and the buy phase opens with the pick.
TEST(MatchModelDraft, ASeatThatPicksItsHeroWaitsAloneAndMayPickAnyHero) {
  MatchSetup setup = duel(62);
  setup.seats[0].picks_hero = true;
  MatchModel m(setup, catalogs(), scripted());
  ASSERT_EQ(m.state().phase, MatchPhase::HERO_SELECT);
  EXPECT_TRUE(m.seat(0).hero.hero_id.empty());
  const std::string bots_hero = m.seat(1).hero.hero_id;
  ASSERT_FALSE(bots_hero.empty());
  EXPECT_TRUE(m.seat(1).hero.offers.empty());
  const std::vector<std::string> offers = m.seat(0).hero.offers;
  // Any hero a draft may offer: every hero but the story-only ones.
  EXPECT_EQ(offers.size(), catalogs().heroes->drawable_hero_data().size());
  EXPECT_EQ(m.apply(Command::reroll(1)).error, MatchError::WRONG_PHASE);
  EXPECT_EQ(m.apply(Command::choose_hero(0, "no_such_hero")).error, MatchError::UNKNOWN_HERO);
  ASSERT_TRUE(m.apply(Command::choose_hero(0, bots_hero)).ok());
  EXPECT_EQ(m.state().phase, MatchPhase::BUY);
  EXPECT_EQ(m.seat(0).hero.hero_id, bots_hero);
  EXPECT_GT(m.seat(0).hero.hp, 0);
  EXPECT_FALSE(m.seat(0).rows.general.empty());
  // With a hero of its own the seat does not wait.
  MatchSetup given = duel(62);
  given.seats[0].picks_hero = true;
  given.seats[0].hero_id = bots_hero;
  EXPECT_EQ(MatchModel(given, catalogs(), scripted()).state().phase, MatchPhase::BUY);
}

// A fixed board (a story battle's): the units stand in order from the first
// slot as their cards make them, after the round's opening; an unknown card is
// skipped and a board past its slots keeps what fits. The same setup gives the
// same seats.
TEST(MatchModelSetup, AFixedBoardStandsAsItsCardsMakeIt) {
  MatchSetup setup = duel(63);
  setup.seats[0].board = {"card_hum_militia", "card_no_such_card", "card_hum_squire"};
  setup.seats[1].board.assign(CombatState::MAX_SLOTS + 2, "card_und_skeleton");
  MatchModel m(setup, catalogs(), scripted());
  ASSERT_EQ(m.state().phase, MatchPhase::BUY);
  const SeatState& me = m.seat(0);
  ASSERT_EQ(me.board.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const CombatUnit& u = me.board[i];
    const CardPtr card = m.card(u.card_id);
    ASSERT_TRUE(card);
    EXPECT_EQ(u.card_id, i == 0 ? "card_hum_militia" : "card_hum_squire");
    EXPECT_EQ(u.slot, static_cast<int>(i));
    EXPECT_EQ(u.attack, card->base_attack);
    EXPECT_EQ(u.health, card->base_health);
    EXPECT_FALSE(u.instance_key.empty());
  }
  EXPECT_NE(me.board[0].instance_key, me.board[1].instance_key);
  EXPECT_EQ(m.seat(1).unit_count(), CombatState::MAX_SLOTS);
  // The fixed board changes nothing else of the opening: the economy and the rows are a plain seat's.
  MatchModel plain(duel(63), catalogs(), scripted());
  EXPECT_EQ(me.economy.gold, plain.seat(0).economy.gold);
  EXPECT_EQ(me.rows.racial, plain.seat(0).rows.racial);
  EXPECT_TRUE(plain.seat(0).board.empty());
  EXPECT_EQ(MatchModel(setup, catalogs(), scripted()).state().to_dict(), m.state().to_dict());
}

TEST(MatchCommands, RecordsRoundTrip) {
  Command fuse = Command::pair(CommandKind::FUSE, 1, 2, 3, "card_x");
  Command buy = Command::buy(0, ShopRowId::GENERAL, 4, 2, 6);
  buy.flag = true;
  for (const Command& c : {fuse, buy, Command::end_turn(1), Command::cast(0, "s", 3), Command::freeze(1, true),
                         Command::split(0, 4)}) {
    const std::optional<Command> back = Command::from_dict(c.to_dict());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c);
  }
  EXPECT_FALSE(Command::from_dict(Dict{{"kind", "teleport"}}).has_value());
  EXPECT_FALSE(Command::from_dict(Dict::array()).has_value());
}

TEST(MatchOwnerRecords, NoSeatMaySettleOrOpenARound) {
  Command settle;
  settle.kind = CommandKind::SETTLE;
  settle.seat = 0;
  settle.data = RoundSettlement{}.to_dict();
  Command open;
  open.kind = CommandKind::OPEN_ROUND;
  Command close;
  close.kind = CommandKind::CLOSE_MATCH;
  for (const Command& c : {settle, open, close}) {
    EXPECT_TRUE(c.by_owner());
    const std::optional<Command> back = Command::from_dict(c.to_dict());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c);
  }
  MatchSetup setup = duel(5);
  setup.external_fights = true;
  MatchModel model(setup, catalogs(), FightResolver{});
  const Dict before = model.state().to_dict();
  for (const Command& c : {settle, open, close}) EXPECT_EQ(model.apply(c).error, MatchError::BAD_COMMAND) << command_name(c.kind);
  EXPECT_EQ(model.state().to_dict(), before);
  EXPECT_TRUE(model.log().empty());
}

// The round's end in the settlement: after the fights' results the model
// applies the rules' fatigue in the match's order, lets the fallen go each
// on its own place (the lower seat first) and ends the match at one seat
// standing or at the round limit, ranking the standing by hit points (the
// later seat first at equal hit points). The owner names none of it.
TEST(MatchModelFights, TheSettlementDecidesTheRoundsEnd) {
  struct Case {
    const char* name;
    FatigueOrder order;
    int max_rounds;
    int own_after_fight, other_after_fight;
    int own_hp, other_hp, own_blood;
    int own_place, other_place;  // 0: still playing
    int winner;                  // -1: none, or the match goes on
    bool over;
  };
  const std::vector<Case> cases = {
      {"every seat pays", FatigueOrder::EVERY_SEAT, 0, 20, 30, 17, 27, 3 + 1, 0, 0, -1, false},
      {"the duel's fatigue fells the player and spares the enemy", FatigueOrder::UNTIL_ONE_FALLS, 0, 2, 30, 0, 30,
       2 + 1, 2, 1, 1, true},
      {"seats that fall together each take a place, the lower seat first", FatigueOrder::EVERY_SEAT, 0, 2, 3, 0, 0,
       2 + 1, 1, 2, -1, true},
      {"at the round limit more hit points win", FatigueOrder::EVERY_SEAT, 1, 20, 10, 17, 7, 3 + 1, 1, 2, 0, true},
      {"at the round limit the later seat wins at equal hit points", FatigueOrder::EVERY_SEAT, 1, 20, 20, 17, 17,
       3 + 1, 2, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatchSetup setup = duel(59);
    setup.external_fights = true;
    setup.fatigue_order = c.order;
    setup.rules = GameRules::from_dict(
        Dict{{"max_match_rounds", c.max_rounds}, {"fatigue_from_round", 1}, {"fatigue_step", 3}});
    MatchModel m(setup, catalogs(), FightResolver{});
    ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
    ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
    SeatFightResult own;
    own.seat = 0;
    own.hero_hp = c.own_after_fight;
    own.tally = SeatTally::from_dict(Dict{{"blood", 1}});
    SeatFightResult other;
    other.seat = 1;
    other.hero_hp = c.other_after_fight;
    RoundSettlement settlement;
    settlement.results = {own, other};
    // What an owner might still name is not read: the rules give the fatigue.
    settlement.fatigue = 50;
    ASSERT_TRUE(m.settle(settlement).ok());
    EXPECT_EQ(m.seat(0).hero.hp, c.own_hp);
    EXPECT_EQ(m.seat(1).hero.hp, c.other_hp);
    EXPECT_EQ(m.seat(0).economy.tally.get("blood"), c.own_blood) << "only what was paid";
    EXPECT_EQ(m.seat(0).placement, c.own_place);
    EXPECT_EQ(m.seat(1).placement, c.other_place);
    EXPECT_EQ(m.game_over(), c.over);
    if (c.over) {
      EXPECT_EQ(m.state().winner, c.winner);
    }
    // The record keeps the fatigue the model applied, and a replay of the log ends alike.
    EXPECT_EQ(dict_int(m.log().back().data.get(), "fatigue", -1), 3);
    MatchModel again(m.setup(), m.catalogs(), FightResolver{});
    for (const Command& cmd : m.log()) ASSERT_TRUE(again.replay(cmd).ok()) << command_name(cmd.kind);
    EXPECT_EQ(again.state_fingerprint(), m.state_fingerprint());
  }
}

// A settlement of part of the round (the player's fight before the side
// fights) lets nobody go and applies no fatigue: the round's end does.
TEST(MatchModelFights, APartialSettlementLeavesTheRoundsEndToTheLast) {
  MatchSetup setup = duel(60);
  setup.external_fights = true;
  setup.rules = GameRules::from_dict(Dict{{"fatigue_from_round", 1}, {"fatigue_step", 3}});
  setup.seats.push_back(SeatSetup{"Third", "", ""});
  MatchModel m(setup, catalogs(), FightResolver{});
  for (int s = 0; s < 3; ++s) ASSERT_TRUE(m.apply(Command::end_turn(s)).ok());
  SeatFightResult felled;
  felled.seat = 1;
  felled.hero_hp = 0;
  RoundSettlement first;
  first.results = {felled};
  first.partial = true;
  ASSERT_TRUE(m.settle(first).ok());
  EXPECT_TRUE(m.seat(1).alive);
  EXPECT_EQ(m.seat(1).placement, 0);
  const int hp0 = m.seat(0).hero.hp;
  ASSERT_TRUE(m.settle(RoundSettlement{}).ok());
  EXPECT_FALSE(m.seat(1).alive);
  EXPECT_EQ(m.seat(1).placement, 3);
  EXPECT_EQ(m.seat(0).hero.hp, hp0 - 3);
  EXPECT_FALSE(m.game_over());
}

TEST(MatchModelFights, FatigueAndTheRoundLimit) {
  struct Case {
    const char* name;
    int max_rounds;
    int rounds_played;
    bool over;
  };
  const std::vector<Case> cases = {
      {"limit of two ends after the second fight", 2, 2, true},
      {"no limit keeps going", 0, 3, false},
  };
  for (const Case& c : cases) {
    MatchSetup setup = duel(71);
    setup.rules = GameRules::from_dict(Dict{{"max_match_rounds", c.max_rounds}, {"fatigue_from_round", 2}, {"fatigue_step", 3}});
    // Seat 0 ends each fight with more hit points, so the limit has a winner.
    MatchModel m(setup, catalogs(), scripted([](const MatchModel& model, const FightRequest& r, FightReport& rep) {
      rep.hero_hp[1] = model.seat(r.seat_b).hero.hp - 1;
    }));
    const int start_hp = m.seat(0).hero.hp;
    for (int i = 0; i < c.rounds_played && !m.game_over(); ++i) {
      ASSERT_TRUE(m.apply(Command::end_turn(0)).ok()) << c.name;
      ASSERT_TRUE(m.apply(Command::end_turn(1)).ok()) << c.name;
    }
    EXPECT_EQ(m.game_over(), c.over) << c.name;
    if (c.over) {
      EXPECT_EQ(m.state().winner, 0) << c.name;
    }
    // Fatigue from round 2: 3 hit points, paid into the blood tally.
    EXPECT_EQ(m.seat(0).hero.hp, start_hp - (c.rounds_played >= 2 ? 3 : 0) - (c.rounds_played >= 3 ? 6 : 0)) << c.name;
    EXPECT_EQ(m.seat(0).economy.tally.get("blood"), start_hp - m.seat(0).hero.hp) << c.name;
  }
}

TEST(MatchModelBoard, MoveSwapAndMergeThroughCommands) {
  MatchModel m(duel(81), catalogs(), scripted());
  // The second round's gold buys two copies.
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  // The cheapest racial unit; a copy of the seat's own faction leaves its offer in place.
  const SeatState& s = m.seat(0);
  int index = -1;
  int cost = 0;
  for (size_t i = 0; i < s.rows.racial.size(); ++i) {
    const CardPtr c = m.card(s.rows.racial[i]);
    if (!c || c->is_consumable || c->is_unique || c->blood_cost > 0) continue;
    if (index < 0 || c->cost < cost) {
      index = static_cast<int>(i);
      cost = c->cost;
    }
  }
  ASSERT_GE(index, 0);
  ASSERT_LE(cost * 2, m.seat(0).economy.gold);
  const std::string id = s.rows.racial[static_cast<size_t>(index)];
  ASSERT_TRUE(m.apply(Command::buy(0, ShopRowId::RACIAL, index, 2)).ok());
  EXPECT_EQ(m.seat(0).rows.racial[static_cast<size_t>(index)], id);
  ASSERT_TRUE(m.apply(Command::buy(0, ShopRowId::RACIAL, index, 5)).ok());
  ASSERT_EQ(m.seat(0).unit_count(), 2);

  ASSERT_TRUE(m.apply(Command::pair(CommandKind::MOVE, 0, 5, 7)).ok());
  EXPECT_EQ(m.seat(0).unit_at(5), nullptr);
  ASSERT_NE(m.seat(0).unit_at(7), nullptr);
  const std::string key2 = m.seat(0).unit_at(2)->instance_key;
  const std::string key7 = m.seat(0).unit_at(7)->instance_key;
  ASSERT_TRUE(m.apply(Command::pair(CommandKind::SWAP, 0, 2, 7)).ok());
  EXPECT_EQ(m.seat(0).unit_at(2)->instance_key, key7);
  EXPECT_EQ(m.seat(0).unit_at(7)->instance_key, key2);
  // Onto its copy a move is a merge, as the model reads it; so is the merge of a stored log.
  MatchModel stored = m;
  const Outcome merged = m.apply(Command::move(0, 2, 7));
  ASSERT_TRUE(stored.apply(Command::pair(CommandKind::MERGE, 0, 2, 7)).ok());
  EXPECT_EQ(stored.state().to_dict(), m.state().to_dict());
  ASSERT_TRUE(merged.ok()) << error_code(merged.error);
  ASSERT_EQ(m.seat(0).unit_count(), 1);
  EXPECT_EQ(m.seat(0).board[0].card_id, id);
  EXPECT_EQ(m.seat(0).board[0].stack_count, 2);
  EXPECT_FALSE(merged.combat_events.empty());

  // The squad splits back into two units; a lone unit has nothing to split off.
  const int squad_slot = m.seat(0).board[0].slot;
  const int attack = m.seat(0).board[0].attack;
  const Outcome split = m.apply(Command::split(0, squad_slot));
  ASSERT_TRUE(split.ok()) << error_code(split.error);
  ASSERT_EQ(m.seat(0).unit_count(), 2);
  EXPECT_EQ(m.seat(0).board[0].card_id, id);
  EXPECT_EQ(m.seat(0).board[1].card_id, id);
  EXPECT_EQ(m.seat(0).board[0].stack_count + m.seat(0).board[1].stack_count, 2);
  EXPECT_EQ(m.seat(0).board[0].attack + m.seat(0).board[1].attack, attack);
  EXPECT_NE(m.seat(0).board[0].instance_key, m.seat(0).board[1].instance_key);
  const size_t logged = m.log().size();
  EXPECT_EQ(m.apply(Command::split(0, m.seat(0).board[0].slot)).error, MatchError::BAD_TARGET);
  EXPECT_EQ(m.apply(Command::split(0, 6)).error, MatchError::NO_UNIT);
  EXPECT_EQ(m.log().size(), logged);
}

// The pairs a drop on the board asks of the seat: an elemental pair fuses into
// the card it makes, an ally goes into a card that takes allies (grafted where
// it may be, else absorbed), a unique card never stacks with its copy.
TEST(MatchModelBoard, FuseGraftAbsorbAndUniquePairsThroughCommands) {
  MatchSetup setup = duel(83);
  setup.seats[0].board = {"card_7001", "card_7002", "card_evo_larva", "card_evo_chimera", "card_hum_high_king",
                          "card_hum_high_king"};
  MatchModel m(setup, catalogs(), scripted());
  ASSERT_EQ(m.seat(0).unit_count(), 6);
  const std::string fused = ElementalFusion::result_id_for_cards("card_7001", "card_7002");
  ASSERT_FALSE(fused.empty());

  // Two unique copies: refused, nothing moves, nothing is logged.
  const size_t logged = m.log().size();
  EXPECT_EQ(m.apply(Command::pair(CommandKind::MERGE, 0, 4, 5)).error, MatchError::CANNOT_JOIN);
  EXPECT_EQ(m.log().size(), logged);
  ASSERT_EQ(m.seat(0).unit_count(), 6);
  EXPECT_EQ(m.seat(0).unit_at(5)->stack_count, 1);
  // A fusion names a card the match knows.
  EXPECT_EQ(m.apply(Command::pair(CommandKind::FUSE, 0, 0, 1, "card_nobody")).error, MatchError::CANNOT_JOIN);

  const Outcome fusion = m.apply(Command::pair(CommandKind::FUSE, 0, 0, 1, fused));
  ASSERT_TRUE(fusion.ok()) << error_code(fusion.error);
  EXPECT_EQ(m.seat(0).unit_count(), 5);
  int made = 0;
  for (const CombatUnit& u : m.seat(0).board) {
    made += u.card_id == fused;
    EXPECT_NE(u.card_id, "card_7001");
    EXPECT_NE(u.card_id, "card_7002");
  }
  EXPECT_EQ(made, 1);

  const CombatUnit* larva = m.seat(0).unit_at(2);
  const CombatUnit* chimera = m.seat(0).unit_at(3);
  ASSERT_TRUE(larva && chimera);
  const std::string chimera_key = chimera->instance_key;
  const CommandKind into = BuyBoardOps::can_graft(larva, chimera) ? CommandKind::GRAFT : CommandKind::ABSORB;
  const Outcome joined = m.apply(Command::pair(into, 0, 2, 3));
  ASSERT_TRUE(joined.ok()) << error_code(joined.error);
  EXPECT_EQ(m.seat(0).unit_count(), 4);
  EXPECT_EQ(m.seat(0).unit_at(2), nullptr) << "the ally went into the chimera";
  ASSERT_NE(m.seat(0).unit_at(3), nullptr);
  EXPECT_EQ(m.seat(0).unit_at(3)->instance_key, chimera_key);
}

namespace {

// A buy-phase cast names the unit a copy would be made of by its board slot;
// a slot with no unit there is refused and changes nothing, a unit's slot is
// carried into the skill's target.
TEST(MatchModelSkills, ACastNamesTheUnitItCopiesByItsSlot) {
  MatchModel m(duel(31, "hero_hum_king"), catalogs(), scripted());
  const auto [row, index] = first_buyable(m, 0);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(m.apply(Command::buy(0, row, index, 0)).ok());
  const std::string skill = "hero_hum_king_tier_1_1";  // buys stats for an ally in the buy phase
  ASSERT_TRUE(m.apply(Command::unlock_skill(0, skill)).ok());
  Command cast = Command::cast(0, skill, 0);
  cast.slot = 5;  // nothing stands there
  const Dict before = m.state().to_dict();
  EXPECT_EQ(m.apply(cast).error, MatchError::BAD_TARGET);
  EXPECT_EQ(m.state().to_dict(), before);
  cast.slot = 0;
  const int attack = m.seat(0).board[0].attack;
  const Outcome out = m.apply(cast);
  ASSERT_TRUE(out.ok());
  EXPECT_GT(m.seat(0).board[0].attack, attack);
  // The board step's events are the casting seat's.
  ASSERT_FALSE(out.combat_events.empty());
  EXPECT_EQ(out.combat_event_seats.size(), out.combat_events.size());
  EXPECT_EQ(out.seat_combat_events(0), out.combat_events);
  EXPECT_TRUE(out.seat_combat_events(1).empty());
  EXPECT_EQ(m.log().back(), cast);
}

// A unit's round-start effect runs as its seat's round opens, for every
// seat that holds one: the architect takes one off the upgrade cost on top of
// the round's own step down.
TEST(MatchModelRounds, ABoardsRoundStartEffectRunsAsTheSeatsRoundOpens) {
  MatchSetup setup = duel(43);
  setup.seats[0].board = {"card_hum_architect"};
  setup.seats[1].board = {"card_hum_architect"};
  MatchModel m(std::move(setup), catalogs(), scripted());
  ASSERT_EQ(m.seat(0).board.size(), 1u);
  const int cost = m.seat(0).economy.upgrade_cost;
  ASSERT_GE(cost, 2);
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  ASSERT_EQ(m.seat(0).board.size(), 1u);
  EXPECT_EQ(m.seat(0).economy.upgrade_cost, cost - 2);
  EXPECT_EQ(m.seat(1).economy.upgrade_cost, m.seat(0).economy.upgrade_cost);
}

// Unlocking a passive runs its unlock effect on the seat at once, once; an
// active skill's unlock changes nothing but the skills.
TEST(MatchModelSkills, APassivesUnlockEffectRunsOnTheSeatOnce) {
  MatchModel m(duel(37, "hero_evo_geneticist"), catalogs(), scripted());
  const int max_hp = m.seat(0).hero.max_hp();
  const int hp = m.seat(0).hero.hp;
  ASSERT_TRUE(m.apply(Command::unlock_skill(0, "hero_evo_geneticist_tier_1_3")).ok());  // five more hit points
  EXPECT_EQ(m.seat(0).hero.max_hp(), max_hp + 5);
  EXPECT_GE(m.seat(0).hero.hp, hp);
  ASSERT_TRUE(m.apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(m.apply(Command::end_turn(1)).ok());
  EXPECT_EQ(m.seat(0).hero.max_hp(), max_hp + 5) << "the unlock effect ran again";

  MatchModel active(duel(37, "hero_hum_king"), catalogs(), scripted());
  const int king_max = active.seat(0).hero.max_hp();
  const int king_gold = active.seat(0).economy.gold;
  ASSERT_TRUE(active.apply(Command::unlock_skill(0, "hero_hum_king_tier_1_1")).ok());
  EXPECT_EQ(active.seat(0).hero.max_hp(), king_max);
  EXPECT_EQ(active.seat(0).economy.gold, king_gold);
}

}  // namespace
