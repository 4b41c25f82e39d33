// A seat's skills as compiled records: the dictionary each came from is its
// edge form, so a packaged hero's skills, a story battle's granted skills and
// a hero's comeback settings read back as the same text they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dict.h"
#include "core/file_io.h"
#include "match_model_support.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_database.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/seat_state.h"
#include "model/match/seat_view.h"

namespace {

// Reads one packaged JSON file. A failed read or parse is reported without stopping, since gtest's
// ASSERT macros cannot be used in a function that returns a value; the callers then go on with
// whatever out holds.
Dict packaged(const std::string& rel) {
  Dict out;
  const auto r = FileIO::read(std::string(QUORVAL_CONTENT) + "/" + rel);
  EXPECT_TRUE(r.ok && parse_dict(r.data, out)) << rel;
  return out;
}

// Every skill of every packaged hero's tiers, with the entries an unlock adds (phase twins).
Dict packaged_hero_skills() {
  // Starts as an array, so that even with nothing found the result is an empty list and the test
  // fails on its size, not on its kind.
  Dict out = Dict::array();
  const Dict heroes = packaged("data/heroes.json");
  auto take = [&out](const Dict& hero) {
    const Dict& tiers = dict::get(hero, "skills");
    for (const char* tier : {"tier_1", "tier_2", "tier_3"})
      for (const Dict& skill : dict_arr(tiers, tier))
        for (const Dict& entry : ShopRules::unlock_entries(skill)) out.push_back(entry);
  };
  // The heroes may be a plain list or an object keyed by id, and both give the same entries. Any
  // other form gives none, which the minimum size in the test then catches.
  if (heroes.is_array())
    for (const Dict& hero : heroes) take(hero);
  else if (heroes.is_object())
    for (const auto& [id, hero] : heroes.items()) take(hero);
  return out;
}

// The skills the campaign's rewards grant a story battle.
Dict story_battle_skills() {
  Dict out = Dict::array();
  for (const Dict& reward : dict_arr(packaged("data/campaign/rewards.json"), "rewards")) {
    const Dict& skill = dict::get(reward, "skill");
    // Rewards that grant no skill are passed over.
    if (skill.is_object()) out.push_back(skill);
  }
  return out;
}

TEST(SeatSkills, TheEdgeFormIsTheTextTheSkillsCameFrom) {
  struct Case {
    const char* what;
    Dict skills;
    size_t at_least;
  } cases[] = {
      {"a packaged hero's skills", packaged_hero_skills(), 10},
      {"a story battle's skills", story_battle_skills(), 3},
      {"odd entries", Dict::parse(R"([{"id": " x ", "type": "PASSIVE", "value": "3"}, {}, null, "not a record"])"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.skills.is_array());
    ASSERT_GE(c.skills.size(), c.at_least) << "the packaged content lists them";
    // Each entry must give one handle, even an empty record, a null or a bare text. Dropping the
    // odd ones would shift the list and change the text written back.
    const std::vector<SkillHandle> typed = CompiledSkill::from_dict(c.skills);
    ASSERT_EQ(typed.size(), c.skills.size());
    // Comparing texts catches any tidying of the values: the id " x " keeps its spaces, "PASSIVE"
    // its capitals, and the value "3" stays a text and does not become a number.
    EXPECT_EQ(CompiledSkill::to_dict(typed).dump(), c.skills.dump());
    // The second list is compiled afresh from the text, so the comparison has to hold for handles
    // made separately.
    EXPECT_TRUE(CompiledSkill::same(typed, CompiledSkill::from_dict(Dict::parse(c.skills.dump()))));
    std::vector<Dict> records = CompiledSkill::records(typed);
    EXPECT_EQ(Dict(records).dump(), c.skills.dump());
  }
}

TEST(SeatSkills, TheSeatsRulesReadTheKeysAsWritten) {
  // The rules compare type, phase, trigger and effect exactly as written, as they did on dictionaries.
  SeatState s;
  // The odd records differ from a matching one in a single spelling: d2 in its type, d3 in its
  // trigger, c by a space before its phase. A rule that trimmed or ignored case would let one of
  // them in and change a result below.
  s.hero.skills = CompiledSkill::from_dict(Dict::parse(R"([
      {"id": "d", "type": "passive", "trigger": "MODIFIER", "effect": "TAVERN_DISCOUNT", "value": 2},
      {"id": "d2", "type": "Passive", "trigger": "MODIFIER", "effect": "TAVERN_DISCOUNT", "value": 5},
      {"id": "d3", "type": "passive", "trigger": "modifier", "effect": "TAVERN_DISCOUNT", "value": 7},
      {"id": "b", "type": "active", "usable_phase": "BUY_PHASE"},
      {"id": "c", "type": "active", "usable_phase": " BUY_PHASE"},
      {"id": "blood", "type": "passive", "effect": "BLOOD_PRICE", "value": 3, "value2": 1}])"));
  // d gives 2 and d2 gives 5; the 7 of d3 stays out because its trigger is in lower case. With it
  // the sum would be 14.
  EXPECT_EQ(s.modifier("TAVERN_DISCOUNT"), 2 + 5) << "a passive's type is not needed, its trigger is exact";
  std::vector<std::string> passives;
  for (const SkillHandle& p : s.passives()) passives.push_back(p->id_raw);
  // Here the type decides and the trigger does not: d2 drops out for its capital letter, while d3
  // and the record without a trigger stay, in the order of the list.
  EXPECT_EQ(passives, (std::vector<std::string>{"d", "d3", "blood"}));
  ASSERT_EQ(s.actives("BUY_PHASE").size(), 1u);
  EXPECT_EQ(s.actives("BUY_PHASE")[0]->id_raw, "b");
  ASSERT_TRUE(s.blood_price_skill());
  EXPECT_EQ(s.blood_price_skill()->id_raw, "blood");
  s.economy.blood_price_used = 1;
  EXPECT_FALSE(s.blood_price_skill()) << "its one use is spent";
}

// The actives a seat may use now, as its quotes list them for the screen:
// the phase's own, neither used this phase nor recharging.
TEST(SeatSkills, TheUsableSkillsAreThePhasesUnusedUnrechargingActives) {
  SeatState s;
  s.hero.skills = CompiledSkill::from_dict(Dict::parse(R"([
      {"id": "buy", "type": "active", "usable_phase": "BUY_PHASE"},
      {"id": "fight", "type": "active", "usable_phase": "COMBAT_PHASE"},
      {"id": "charge", "type": "active", "usable_phase": "BUY_PHASE", "cooldown_type": "EVERY_OTHER_BUY_PHASE"},
      {"id": "anytime", "type": "active", "usable_phase": "ANY"},
      {"id": "unwritten", "type": "active"},
      {"id": "aura", "type": "passive", "usable_phase": "BUY_PHASE"}])"));
  using Ids = std::vector<std::string>;
  EXPECT_EQ(s.usable_skills("BUY_PHASE"), (Ids{"buy", "charge"}));
  EXPECT_EQ(s.usable_skills("COMBAT_PHASE"), (Ids{"fight", "unwritten"})) << "a skill without a phase is the fight's";
  // Two separate marks take a skill off the list: "buy" is named among the hero's used skills, and
  // "charge" has a tally above 0 under its own recharge key.
  s.hero.used_skills = {"buy"};
  s.economy.tally.set("skill_recharge:charge", 1);
  EXPECT_EQ(s.usable_skills("BUY_PHASE"), Ids{}) << "used this phase, or recharging";
  // At 0 the recharge is over and "charge" returns, while "buy" stays out because its used mark
  // still stands.
  s.economy.tally.set("skill_recharge:charge", 0);
  EXPECT_EQ(s.usable_skills("BUY_PHASE"), (Ids{"charge"}));
}

// The quotes a server sends read back as sent; values out of range read as
// none (a price never below -1, a top tier never below 1, skills only as texts).
TEST(SeatSkills, TheQuotesReadBackFromTheirDictionary) {
  SeatQuotes q;
  q.reroll = 1;
  q.upgrade = 4;
  q.racial = {3, -1};
  q.general = {2};
  q.sell = {1, -1, -1, -1, -1, -1, -1};
  q.top_tier = 6;
  q.buy_skills = {"a"};
  q.fight_skills = {"b", "c"};
  EXPECT_EQ(SeatQuotes::from_dict(q.to_dict()).to_dict().dump(), q.to_dict().dump());
  // The fallback differs by field: a reroll of -5 becomes 0, but an unreadable upgrade price
  // becomes -1. In the racial list -9 and null both become -1 and 2.5 is cut to 2, so each price
  // keeps its position. The skill lists instead drop what is no text or is empty, and a missing
  // list reads as empty.
  const SeatQuotes bad = SeatQuotes::from_dict(Dict::parse(
      R"({"reroll": -5, "upgrade": "x", "racial": [-9, 2.5, null], "top_tier": 0, "buy_skills": [1, "", "z"]})"));
  EXPECT_EQ(bad.reroll, 0);
  EXPECT_EQ(bad.upgrade, -1);
  EXPECT_EQ(bad.racial, (std::vector<int>{-1, 2, -1}));
  EXPECT_EQ(bad.top_tier, 1);
  EXPECT_EQ(bad.buy_skills, std::vector<std::string>{"z"});
  EXPECT_TRUE(bad.fight_skills.empty());
}

TEST(SeatSkills, AHerosComebackSettingsReadBackAsWritten) {
  const Dict own = Dict::parse(R"({"id": "own_comeback", "type": "passive", "effect": "COMEBACK_INVEST", "value": 4})");
  struct Case {
    Dict given;
    bool empty;
    const char* edge;
  } cases[] = {
      {own, false, R"({"id":"own_comeback","type":"passive","effect":"COMEBACK_INVEST","value":4})"},
      {Dict::object(), true, "{}"},
      {Dict("soon"), true, "{}"},
      {Dict(), true, "{}"},
  };
  // Anything other than a record, here a text and a null, reads as no settings and is written back
  // as an empty object, not as the value given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.dump());
    const HeroComeback comeback = HeroComeback::from_dict(c.given);
    EXPECT_EQ(comeback.empty(), c.empty);
    EXPECT_EQ(comeback.to_dict().dump(), c.edge);
    EXPECT_EQ(comeback, HeroComeback::from_dict(comeback.to_dict()));
  }
  // The equality checks in the loop would also pass if the comparison ignored the contents; this
  // one shows that it does not.
  EXPECT_FALSE(HeroComeback::from_dict(own) == HeroComeback{});
}

TEST(SeatSkills, TheModelsPassivesEndWithTheComebackTheRulesMake) {
  // A packaged hero with comeback settings of its own, and one without (the rules' default).
  for (const char* hero : {"hero_hum_king", "hero_hum_engineer"}) {
    SCOPED_TRACE(hero);
    MatchSetup setup = match_test::duel(7, hero, hero);
    // Only these two comeback values are given; the others used below are read back from the same
    // rules object.
    setup.rules = GameRules::from_dict(Dict{{"comeback_gold", 3}, {"comeback_min_hero_level", 1}});
    MatchModel m(setup, match_test::catalogs(), match_test::scripted());
    const SeatState& seat = m.seat(0);
    // A hero without settings of its own has to compare as "{}", the text an empty HeroComeback
    // writes, so the default is an empty object and not null.
    Dict own = Dict::object();
    if (!seat.hero.hero_id.empty()) own = dict_obj(m.catalogs().heroes->get_hero(seat.hero.hero_id), "comeback");
    EXPECT_EQ(seat.hero.comeback.to_dict().dump(), own.dump()) << "the hero's settings as the hero file has them";
    // The model's list is asked for here, not the seat's own passives(), because the comeback is
    // made from the rules and added at the end.
    const std::vector<SkillHandle> passives = m.passives(seat);
    ASSERT_FALSE(passives.empty());
    const GameRules& r = setup.rules;
    // Built by the rules function from the seat's level, the hero's settings and the match's
    // rules, so the test checks that the model hands over these same inputs, not the numbers that
    // come out.
    const Dict expected = ShopRules::comeback_passive(seat.hero.level, r.comeback_gold(), r.comeback_min_hero_level(),
                                                      own, r.comeback_min_loss(), r.comeback_loss_gold());
    EXPECT_EQ(passives.back()->record().dump(), expected.dump());
    EXPECT_EQ(passives.back()->trigger_raw, "COMEBACK");
  }
}

}  // namespace
