/*
 * Pins down the numbers the bots decide by: what a unit, a card or a whole board is worth, when to
 * upgrade the tavern, which cards join and which strategy to follow. Expected values are written
 * as sums of their terms, so a changed weight shows up as a particular term that no longer fits.
 * Plain tests call the static functions of AIPolicy directly. Tests on the TuningFiles fixture
 * first call use() with a folder, or assign tuning themselves, and then pass that tuning to
 * AIPolicy, because the same card is valued differently with and without a power table. One of
 * them checks the packaged tables against the packaged catalogues instead of against fixed
 * numbers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "ai_test_support.h"
#include "core/file_io.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_tuning.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"

namespace {

using ai_test::ability;
using ai_test::card;

using ai_test::TuningFiles;

// Builds a fresh unit with the card's own stats. Tests then overwrite single fields such as
// attack, health or poison_stacks to stand for a unit in the middle of a fight.
CombatUnit unit_of(const CardPtr& c) { return CombatUnit::from_card_data(c, "humans"); }

// A living unit starts at attack plus 0.8 per health, so 2/3 gives 2 + 2.4 = 4.4. Keywords,
// abilities and strikes left add to that, while poison takes off half the damage it will deal: 1
// for 3 turns deals 3 and costs 1.5. Where the sum falls too low, 0.5 is answered: cannot_attack
// brings a 2/3 unit to 4.4 - 4 = 0.4, which becomes 0.5.
TEST(UnitValue, TermsAddUpAsListed) {
  struct Case {
    const char* name;
    CardPtr card;
    int attacks_left;
    std::vector<PoisonStack> poison;
    bool with_strikes;
    double expected;
  };
  const std::vector<Case> cases = {
      {"plain", card("c", Dict{{"attack", 2}, {"health", 3}}), 0, {}, true, 2 + 2.4},
      {"inspiration adds keyword and 0.6 per attack", card("c", Dict{{"attack", 4}, {"health", 2}, {"tags", {"inspiration"}}}),
       0, {}, true, 4 + 1.6 + 3.0 + 2.4},
      {"intact carapace", card("c", Dict{{"attack", 3}, {"health", 4}, {"tags", {"carapace"}}}), 0, {}, true,
       3 + 3.2 + 2.5 + 0.6 + 2.0},
      {"strikes left count only with strikes", card("c", Dict{{"attack", 4}, {"health", 1}}), 2, {}, true, 4 + 0.8 + 2.0},
      {"strikes ignored without strikes", card("c", Dict{{"attack", 4}, {"health", 1}}), 2, {}, false, 4 + 0.8},
      {"poison 1 for 3 turns deals 3", card("c", Dict{{"attack", 5}, {"health", 5}}), 0, {{1, 3}}, true, 9 - 1.5},
      {"poison 3 for 3 turns deals 6 and the floor is 0.5", card("c", Dict{{"attack", 1}, {"health", 1}}), 0, {{3, 3}},
       true, 0.5},
      {"each ability adds one", card("c", Dict{{"attack", 1}, {"health", 5}, {"abilities", {ability("ON_DEATH", "HEAL", 2)}}}),
       0, {}, true, 1 + 4 + 1},
      {"cannot_attack costs four, floor 0.5", card("c", Dict{{"attack", 2}, {"health", 3}, {"tags", {"cannot_attack"}}}), 0,
       {}, true, 0.5},
      {"negative attack counts as zero", card("c", Dict{{"attack", -3}, {"health", 5}}), 0, {}, true, 4.0},
  };
  for (const Case& c : cases) {
    CombatUnit u = unit_of(c.card);
    // Set in every case, even to 0, so that the strikes a fresh unit starts with cannot leak into
    // the expected sum.
    u.attacks_left = c.attacks_left;
    u.poison_stacks = c.poison;
    EXPECT_NEAR(AIPolicy::unit_value(&u, c.with_strikes), c.expected, 1e-9) << c.name;
  }
  // The floor of 0.5 is for living units only; a dead unit and a null pointer are worth exactly 0.
  CombatUnit dead = unit_of(card("c"));
  dead.is_dead = true;
  EXPECT_EQ(AIPolicy::unit_value(&dead), 0.0);
  EXPECT_EQ(AIPolicy::unit_value(nullptr), 0.0);
}

// The score is the board difference plus the weighted hero health difference, seen from the side
// asked for, so side 1 gets the exact negative of side 0. A fallen hero replaces the whole sum
// with LETHAL_SCORE instead of adding to it.
TEST(Evaluate, LethalBeforeDifferenceAndGhostsHaveNoHeroTerm) {
  CombatState state;
  state.catalog = ai_test::catalog({card("c", Dict{{"attack", 2}, {"health", 3}})});
  ai_test::place(state, "c", 0);
  state.hero_present = {true, true};
  state.hero_hp = {10, 20};
  const double w = AIPolicy::HERO_HP_WEIGHT;
  // Only side 0 has a unit, a 2/3 worth 4.4, so the rest of the sum is 10 health against 20.
  EXPECT_NEAR(AIPolicy::evaluate(state, 0), 4.4 + 10 * w - 20 * w, 1e-9);
  EXPECT_NEAR(AIPolicy::evaluate(state, 1), -(4.4 + 10 * w - 20 * w), 1e-9);
  state.hero_hp[1] = 0;
  EXPECT_EQ(AIPolicy::evaluate(state, 0), AIPolicy::LETHAL_SCORE);
  EXPECT_EQ(AIPolicy::evaluate(state, 1), -AIPolicy::LETHAL_SCORE);
  // The health stays at 0 here and only the presence flag changes, which shows that the flag is
  // looked at before the health counts as lethal.
  state.hero_present[1] = false;  // a ghost at 0 has not fallen
  EXPECT_NEAR(AIPolicy::evaluate(state, 0), 4.4 + 10 * w, 1e-9);
}

// A folder that does not exist is no error: the tuning falls back to defaults, and the smart
// valuation then has to equal the plain one.
TEST_F(TuningFiles, WithoutPowerTableHardAndNormalValueAlike) {
  use("no_such_folder");
  const CardPtr c = card("card_big", Dict{{"attack", 3}, {"health", 4}, {"abilities", {ability("ON_BUY_PHASE_START", "GIVE_GOLD", 2)}}});
  // -1.0 is the answer for a card without an entry. Zero cannot serve for that, because 0.0 is a
  // valid power.
  EXPECT_EQ(tuning.card_power(c.get()), -1.0);
  EXPECT_DOUBLE_EQ(AIPolicy::card_value(c.get(), true, tuning), AIPolicy::card_value(c.get(), false, tuning));
  // 3 + 3.2 for the stats, 1.0 for having an ability, 3.0 for its trigger and gold, and 0.6 for
  // each of the 2 gold.
  EXPECT_NEAR(AIPolicy::card_value(c.get(), false, tuning), 3 + 3.2 + 1.0 + 3.0 + 1.2, 1e-9);
  CombatUnit u = unit_of(c);
  EXPECT_DOUBLE_EQ(AIPolicy::unit_worth(&u, tuning), AIPolicy::unit_value(&u));
  // The default weights are 1.0 per attack and 0.5 per health, so 3/4 gives 5.0.
  EXPECT_DOUBLE_EQ(tuning.stat_power(c.get()), 3 * 1.0 + 4 * 0.5);
  EXPECT_TRUE(tuning.builds().empty());
}

TEST_F(TuningFiles, PowerTableAndModelShapeTheHardBotsValues) {
  use("tuning");
  struct Case {
    const char* id;
    double power;        // card_power
    // False where the entry is missing or negative; the smart valuation then falls back to the
    // plain one.
    bool smart_uses_it;  // card_value(smart) answers the entry
  };
  const std::vector<Case> cases = {
      {"card_big", 20.5, true}, {"card_zero", 0.0, true}, {"card_neg", -3.0, false}, {"card_text", -1.0, false},
      {"card_none", -1.0, false}};
  for (const Case& c : cases) {
    // Every row has the same 3/4 stats, whose plain value is 6.2, so only the table entry can make
    // the results differ. card_zero is the telling row: its smart value must be 0.0 and not 6.2.
    const CardPtr cd = card(c.id, Dict{{"attack", 3}, {"health", 4}});
    EXPECT_DOUBLE_EQ(tuning.card_power(cd.get()), c.power) << c.id;
    const double plain = AIPolicy::card_value(cd.get(), false, tuning);
    EXPECT_DOUBLE_EQ(AIPolicy::card_value(cd.get(), true, tuning), c.smart_uses_it ? c.power : plain) << c.id;
  }
  const CardPtr big = card("card_big", Dict{{"attack", 3}, {"health", 4}});
  // This folder's model replaces the default weights with 2.0 per attack and 1.0 per health.
  EXPECT_DOUBLE_EQ(tuning.stat_power(big.get()), 3 * 2.0 + 4 * 1.0);
  CombatUnit u = unit_of(big);
  u.attack = 5;
  u.health = 3;
  // A unit is worth its card's power plus the weighted change from the printed stats. Going from
  // 3/4 to 5/3 is +2 attack and -1 health, so 20.5 + 4 - 1 = 23.5.
  EXPECT_DOUBLE_EQ(AIPolicy::unit_worth(&u, tuning), 20.5 + 2 * 2.0 - 1 * 1.0);
  // At 0 health the unit is worth nothing, although is_dead was not set and the card's power is
  // high.
  u.health = 0;
  EXPECT_EQ(AIPolicy::unit_worth(&u, tuning), 0.0);
  CombatUnit zero = unit_of(card("card_zero", Dict{{"attack", 1}, {"health", 1}}));
  // Starting from a power of 0, the lost attack pushes the sum below zero, so the living unit gets
  // the floor of 0.5.
  zero.attack = -20;
  EXPECT_EQ(AIPolicy::unit_worth(&zero, tuning), 0.5);

  ASSERT_EQ(tuning.builds().size(), 3u);
}

// A file that cannot be used must not spoil the others: power and weights stay at their defaults
// while the strategy list, a plain array without an object around it, still loads.
TEST_F(TuningFiles, MalformedFilesKeepDefaultsAndBareStrategyListsLoad) {
  use("tuning_broken");
  const CardPtr c = card("card_a", Dict{{"attack", 3}, {"health", 4}});
  EXPECT_EQ(tuning.card_power(c.get()), -1.0);
  EXPECT_DOUBLE_EQ(tuning.stat_power(c.get()), 5.0);
  ASSERT_EQ(tuning.builds().size(), 1u);
  EXPECT_EQ(tuning.builds()[0]["id"], "bare");
}

// Tables once read stay as they were for the matches holding them; the next
// read of the folder sees the files as they are then.
TEST_F(TuningFiles, ReadTablesKeepWhatTheyReadAndEachReadSeesItsFolder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorval_ai_builds_once";
  // The folder name is fixed, so leftovers of a run that stopped early are cleared first;
  // otherwise the first load could find an old strategies.json.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "data");
  const std::shared_ptr<const BotTuning> before = BotTuning::load(dir.string());
  EXPECT_TRUE(before->builds().empty());
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the next load reads it.
  std::ofstream(dir / "data" / "strategies.json") << R"([{"id": "late", "core": ["card_a"]}])";
  // Looked at again now that the file exists: a table that read lazily would pass the check above
  // and fail this one.
  EXPECT_TRUE(before->builds().empty());
  const std::shared_ptr<const BotTuning> after = BotTuning::load(dir.string());
  ASSERT_EQ(after->builds().size(), 1u);
  EXPECT_EQ(after->builds()[0]["id"], "late");
  // Two tables side by side: the other folder's own.
  use("tuning");
  EXPECT_EQ(tuning.builds().size(), 3u);
  EXPECT_EQ(after->builds().size(), 1u);
  std::filesystem::remove_all(dir);
}

// The packaged tables name cards, heroes and factions of the packaged
// catalogues: a renamed card would silently lose its power or strategy.
TEST_F(TuningFiles, PackagedTablesNameKnownContent) {
  // The databases take file paths, so their relative defaults are joined to the content folder
  // here. BotTuning::load takes the folder itself.
  const auto packaged = [](const std::string& relative) { return std::string(QUORVAL_CONTENT) + "/" + relative; };
  tuning = *BotTuning::load(QUORVAL_CONTENT);
  // Declared and loaded before the card database, which keeps a pointer to it and so must not
  // outlive it.
  FactionDatabase factions;
  factions.load_from_json(packaged(FactionDatabase::DEFAULT_PATH));
  CardDatabase cards(&factions);
  cards.load_database_from_json(packaged(CardDatabase::DEFAULT_CARDS_PATH));
  HeroDatabase heroes;
  heroes.load_database_from_json(packaged(HeroDatabase::DEFAULT_PATH));
  ASSERT_NE(cards.get_card("card_hum_militia"), nullptr);

  const CardPtr militia = cards.get_card("card_hum_militia");
  // A card without an entry answers -1, so this also proves that the power table was really read.
  EXPECT_GE(tuning.card_power(militia.get()), 0.0);
  const FileReadResult file = FileIO::read(packaged(BotTuning::CARD_POWER_PATH));
  Dict table;
  ASSERT_TRUE(file.ok && parse_dict(file.data, table));
  // An empty table would let this loop pass without checking anything; the militia check above
  // already fails in that case.
  for (auto it = table["power"].begin(); it != table["power"].end(); ++it) {
    const CardPtr card_data = cards.get_card(it.key());
    ASSERT_NE(card_data, nullptr) << it.key();
    // Consumables must not appear in the power table; its entries are for units.
    EXPECT_FALSE(card_data->is_consumable) << it.key();
    // A negative entry would load but be ignored by the smart valuation, so it is not accepted in
    // the packaged table.
    EXPECT_GE(tuning.card_power(card_data.get()), 0.0) << it.key();
  }

  const auto& builds = tuning.builds();
  // Stops here on an empty list, since the loop below would otherwise pass without looking at
  // anything.
  ASSERT_FALSE(builds.empty());
  for (const StrategyBuild& build : builds) {
    const std::string id = dict_str(build, "id", "");
    EXPECT_FALSE(id.empty());
    const std::string faction = dict_str(build, "faction", "");
    // A strategy may leave out its faction, which opens it to everyone; faction checks are skipped
    // for it.
    if (!faction.empty()) {
      EXPECT_TRUE(FactionDatabase::is_valid_in(&factions, faction)) << id;
    }
    for (const char* key : {"core", "support"})
      for (const std::string& card_id : dict_str_list(build, key)) {
        const CardPtr card_data = cards.get_card(card_id);
        // Has to be an ASSERT, because the pointer is dereferenced right after.
        ASSERT_NE(card_data, nullptr) << id << " " << card_id;
        // Neutral cards fit any strategy. The others must belong to its faction, compared after
        // resolving the name on the card.
        if (!faction.empty() && !CardDatabase::is_neutral(card_data.get())) {
          EXPECT_EQ(FactionDatabase::resolve_in(&factions, card_data->faction), faction) << id << " " << card_id;
        }
      }
    for (const std::string& hero_id : dict_str_list(build, "heroes"))
      EXPECT_FALSE(heroes.get_hero(hero_id).empty()) << id << " " << hero_id;
  }
}

// Trigger and effect must sit on the same ability. A card that heals at phase end and gives gold
// on death has both parts but no income.
TEST(IncomeCard, GoldEffectOnAnIncomeTrigger) {
  struct Case {
    const char* name;
    Dict abilities;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"gold at phase end", {ability("ON_PHASE_END", "ADD_GOLD", 1)}, true},
      {"gold at buy start", {ability("ON_BUY_PHASE_START", "GIVE_GOLD", 1)}, true},
      {"gold on death is no income", {ability("ON_DEATH", "GIVE_GOLD", 1)}, false},
      {"trigger and effect on different abilities", {ability("ON_PHASE_END", "HEAL", 1), ability("ON_DEATH", "ADD_GOLD", 1)},
       false},
      {"no abilities", Dict::array(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AIPolicy::income_card(card("c", Dict{{"abilities", c.abilities}}).get()), c.expected) << c.name;
  EXPECT_FALSE(AIPolicy::income_card(nullptr));
}

TEST(CardValue, AbilityTriggersAndGoldAddToTheUnitValue) {
  // 1/5 unit with two abilities: 1 + 4 + 2 (abilities) = 7 before the bonuses.
  const CardPtr c = card("c", Dict{{"attack", 1},
                                  {"health", 5},
                                  {"abilities", {ability("ON_KILL", "BUFF_STATS", 1), ability("ON_PHASE_END", "ADD_GOLD", 3)}}});
  // ON_KILL brings 1.5, the gold ability at phase end 3.0, and its 3 gold another 0.6 each, giving
  // 13.3 in all.
  EXPECT_NEAR(AIPolicy::card_value(c.get()), 7 + 1.5 + 3.0 + 0.6 * 3, 1e-9);
  EXPECT_EQ(AIPolicy::card_value(nullptr), 0.0);
}

TEST(TavernSchedule, WantedTierAndUpgradeFirst) {
  // Rounds before the schedule count as its start and rounds past its end keep the last tier, so
  // -3 answers 1 and 40 answers 6.
  const std::vector<std::pair<int, int>> wanted = {{-3, 1}, {0, 1}, {1, 1}, {4, 2}, {6, 3}, {11, 5}, {12, 6}, {40, 6}};
  for (const auto& [round, tier] : wanted) EXPECT_EQ(AIPolicy::tavern_tier_wanted(round), tier) << round;
  // With an empty schedule there is nothing to look up, and tier 1 is the answer.
  EXPECT_EQ(AIPolicy::tavern_tier_wanted(5, {}), 1);
  // Early: above the tier the schedule wants at that round; never at the schedule's top.
  const std::vector<std::tuple<int, int, bool>> early = {{1, 1, false}, {1, 2, true},  {3, 2, true},  {4, 2, false},
                                                         {5, 3, true},  {6, 3, false}, {12, 6, false}, {30, 6, false}};
  for (const auto& [round, tier, expected] : early)
    EXPECT_EQ(AIPolicy::tavern_early(round, tier), expected) << "round " << round << ", tier " << tier;

  struct Case {
    const char* name;
    // The rows below fill these by position, and all six are plain ints, so two swapped values
    // would still compile.
    int round, tier, units, gold, cost, min_units;
    bool expected;
  };
  // Gold is a hard condition: even five tiers behind, 4 gold against a cost of 5 means no. One
  // tier behind also needs min_units on the board, while two tiers behind upgrades regardless. In
  // round 6 tier 3 is wanted, so tier 1 with 4 units goes ahead; in round 4 only tier 2 is wanted,
  // so the same board waits.
  const std::vector<Case> cases = {
      {"one tier behind with 4 units waits", 4, 1, 4, 10, 5, 5, false},
      {"two tiers behind upgrades", 6, 1, 4, 10, 5, 5, true},
      {"one tier behind with 5 units upgrades", 4, 1, 5, 10, 5, 5, true},
      {"never without the gold", 12, 1, 8, 4, 5, 5, false},
      {"gold exactly the cost is enough", 12, 1, 8, 5, 5, 5, true},
      {"on schedule stays", 6, 3, 8, 20, 5, 5, false},
      {"off-screen least unit count of 3", 4, 1, 3, 10, 5, 3, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AIPolicy::upgrade_first(c.round, c.tier, c.units, c.gold, c.cost, AIPolicy::TAVERN_TIER_BY_ROUND, c.min_units),
              c.expected)
        << c.name;
}

TEST(TavernSchedule, DefendersWanted) {
  struct Case {
    int tier, units;
    bool plan;
    int expected;
  };
  // At tier 1 with a plan, the third unit makes the difference between 0 and 1. From tier 3 on,
  // defenders are wanted even with an empty board and no plan: 2 at tiers 3 and 4, 3 at tiers 5
  // and 6.
  const std::vector<Case> cases = {{1, 2, true, 0}, {1, 3, true, 1}, {2, 7, false, 0}, {3, 0, false, 2},
                                   {4, 8, true, 2}, {5, 0, false, 3}, {6, 8, true, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(AIPolicy::defenders_wanted(c.tier, c.units, c.plan), c.expected) << c.tier << "/" << c.units;
  EXPECT_EQ(AIPolicy::plan_rerolls("easy"), 1);
  EXPECT_EQ(AIPolicy::plan_rerolls("hard"), 4);
  // An unknown difficulty is treated like easy instead of failing.
  EXPECT_EQ(AIPolicy::plan_rerolls("nightmare"), 1);
}

TEST(JoiningUnits, GraftFiltersAndFusionNeed) {
  // One matching graft ability is enough. card_grafter has a filtered and an unfiltered one, so it
  // takes any other known card, while card_picky has only a filter that shuts machines out.
  const auto cat = ai_test::catalog({
      card("card_grafter", Dict{{"abilities", {ability("PASSIVE", "GRAFT_ALLIES", 1, "SELF", "", "tag:machine"),
                                               ability("PASSIVE", "GRAFT_ALLIES", 1, "SELF", "", "")}}}),
      card("card_picky", Dict{{"abilities", {ability("PASSIVE", "GRAFT_ALLIES", 1, "SELF", "", "no_tag:machine")}}}),
      card("card_machine", Dict{{"tags", {"machine"}}}),
      card("card_plain"),
  });
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"card_grafter", "card_plain", true},     // the second, unfiltered ability admits it
      {"card_grafter", "card_machine", true},
      {"card_picky", "card_machine", false},
      {"card_picky", "card_plain", true},
      {"card_picky", "card_picky", false},      // same id
      {"card_plain", "card_machine", false},    // no graft ability
      {"card_picky", "card_unknown", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AIPolicy::bot_graft(c.a, c.b, cat.get()), c.expected) << c.a << " " << c.b;

  EXPECT_EQ(AIPolicy::bot_fusion("card_7001", "card_7002"), "card_49021002");
  EXPECT_EQ(AIPolicy::bot_fusion("card_7001", "card_plain"), "");
  // The partner stands second on the board, so a first card that does not fuse must not end the
  // search.
  EXPECT_TRUE(AIPolicy::fusion_need("card_7001", {"card_plain", "card_7002"}));
  EXPECT_FALSE(AIPolicy::fusion_need("card_7001", {"card_49021002"}));  // fire already there
  EXPECT_FALSE(AIPolicy::fusion_need("card_7001", {"card_plain"}));     // no elements on board
  EXPECT_FALSE(AIPolicy::fusion_need("card_plain", {"card_7002"}));
}

// The bonus is a base of 2.0 for core or 1.25 for support, plus a small addition that grows with
// the third argument, and is then scaled by a fraction that never drops below 0.35.
TEST(Builds, BonusFadeAndMembership) {
  const StrategyBuild build = {{"id", "b"}, {"core", {"card_core"}}, {"support", {"card_sup", "card_core"}}};
  // card_core is listed under both keys and gets the higher core base. The fraction is (2 + 1) /
  // (6 + 1) = 3/7, just above the 0.35 floor, and the 0.6 comes from the last argument being 1
  // instead of 0.
  EXPECT_NEAR(AIPolicy::build_bonus(build, "card_core", 2, 6, 1), (2.0 + 0.5) * 0.6 * std::max(0.35, 3.0 / 7.0), 1e-12);
  EXPECT_NEAR(AIPolicy::build_bonus(build, "card_sup", 1, 1, 0), 1.25 + 0.15, 1e-12);
  // Here the fraction would be 1/7, so the floor of 0.35 applies.
  EXPECT_NEAR(AIPolicy::build_bonus(build, "card_sup", 0, 6, 0), 1.25 * 0.35, 1e-12);
  EXPECT_EQ(AIPolicy::build_bonus(build, "card_other", 3, 3, 0), 0.0);
  // An empty object stands for having no strategy: it gives no bonus and contains no card.
  EXPECT_EQ(AIPolicy::build_bonus(Dict::object(), "card_core", 3, 3, 0), 0.0);
  EXPECT_TRUE(AIPolicy::in_build(build, "card_sup"));
  EXPECT_FALSE(AIPolicy::in_build(build, "card_other"));
  EXPECT_FALSE(AIPolicy::in_build(Dict::object(), "card_core"));

  // Nothing is taken off until the tavern is two tiers above the card, then 4.5 for each tier from
  // there: tier 1 in tavern 3 gives 4.5, in tavern 6 it gives 4 * 4.5 = 18. A card above the
  // tavern's tier gives 0, not a negative value.
  const std::vector<std::tuple<int, int, double>> fades = {{1, 1, 0.0}, {1, 2, 0.0}, {1, 3, 4.5}, {1, 6, 18.0}, {5, 2, 0.0}};
  for (const auto& [card_tier, tavern, expected] : fades) EXPECT_EQ(AIPolicy::tier_fade(card_tier, tavern), expected);
}

TEST(Builds, FitAndAdaptation) {
  const StrategyBuild humans = {{"id", "h"}, {"faction", "humans"}, {"heroes", {"hero_k"}}, {"core", {"card_a"}}, {"support", {"card_b"}}};
  const StrategyBuild any = {{"id", "any"}, {"core", {"card_c", "card_d"}}};
  const StrategyBuild undead = {{"id", "u"}, {"faction", "undeads"}, {"core", {"card_a", "card_b", "card_c"}}};

  // A core card on the board counts 2, a support card 1, the matching hero 1, and each match in
  // the shop 0.5. The second card_a adds nothing, as copies count once.
  EXPECT_DOUBLE_EQ(AIPolicy::build_fit(humans, "hero_k", {"card_a", "card_a", "card_b"}, {"card_a", "card_b"}),
                   2.0 + 1.0 + 1.0 + 0.5 + 0.5);
  EXPECT_DOUBLE_EQ(AIPolicy::build_fit(humans, "hero_k", {}, {}), 0.0);  // no hero bonus on nothing

  struct Case {
    const char* name;
    std::string faction;
    std::vector<std::string> board, shop;
    StrategyBuild current;
    std::string expected_id;  // "" for {}
  };
  // The second entry is text instead of an object. It sits in the list for every case, so each one
  // also checks that such an entry is passed over.
  const std::vector<StrategyBuild> builds = {humans, Dict("junk"), any, undead};
  // Taking up a strategy needs a fit of at least 2, and leaving the current one needs a rival at
  // least 2 better. Holding card_a and card_c with card_d in the shop, the rival reaches 2.5
  // against 2 and humans stays; with card_c and card_d on the board and card_c in the shop it is
  // 4.5 against 0, so the bot switches.
  const std::vector<Case> cases = {
      {"fit 1.5 is never taken up", "humans", {"card_b"}, {"card_b"}, Dict::object(), ""},
      {"fit 2 is taken up", "humans", {"card_a"}, {}, Dict::object(), "h"},
      {"faction-less competes for everyone", "evolphs", {"card_c", "card_d"}, {}, Dict::object(), "any"},
      {"other faction never chosen", "evolphs", {"card_a", "card_b"}, {"card_a"}, Dict::object(), ""},
      {"older faction names match", "Humans", {"card_a"}, {}, Dict::object(), "h"},
      {"current kept against a rival less than 2 better", "humans", {"card_a", "card_c"}, {"card_d"}, humans, "h"},
      {"switch when the rival fits 2 better", "humans", {"card_c", "card_d"}, {"card_c"}, humans, "any"},
      {"weak fit keeps the current strategy", "humans", {"card_b"}, {}, any, "any"},
  };
  for (const Case& c : cases) {
    const StrategyBuild got = AIPolicy::adapt_build(builds, c.faction, "", c.board, c.shop, c.current);
    EXPECT_EQ(dict_str(got, "id", ""), c.expected_id) << c.name;
  }
}

}  // namespace
