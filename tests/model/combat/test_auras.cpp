// Adjacent auras, veils, AURA passives and the end-of-fight clean-up: small
// fixture fights (tests/fixtures/combat/guards/auras.json), and the property
// that a fight made only of changes for the fight leaves every unit as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "guards_case_runner.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/det_rng.h"

namespace {

// Each instance of the suite is one case from the fixture file. The parameter carries the whole
// case, so the class needs no set-up of its own.
class AuraFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(AuraFixture, EventsWarningsAndState) { guard_cases::run_case(GetParam().spec); }

// The file is read when gtest collects the parameters, before any test runs, and each case becomes
// a separately named test that can be filtered by itself.
INSTANTIATE_TEST_SUITE_P(Auras, AuraFixture, testing::ValuesIn(guard_cases::load("auras.json")),
                         effect_cases::case_name);

// ----------------------------------------------------------- the property

// What a unit is, with keyword and status order set aside (a keyword taken
// and given back returns at the end of the list).
struct Form {
  // The uid is not part of the form. The cleanup test keeps it beside the form and looks units up
  // by it.
  std::string card_id;
  int side, slot, attack, health, max_health, max_attacks, attacks_left, stack_count;
  std::vector<std::string> tags;
  // An ordered map keyed by the status text, so the order in which statuses were given cannot make
  // two forms differ.
  std::map<std::string, int64_t> statuses;
  // Unlike tags and statuses, poison stacks are compared in their stored order.
  std::vector<PoisonStack> poison;
  // Memberwise comparison, so a field added to the struct is compared without further work,
  // provided form_of fills it.
  bool operator==(const Form&) const = default;
};

// The braces fill the fields by position, so the order here must follow the declaration order in
// Form. The empty braces stand for the statuses, which the loop below fills in.
Form form_of(const CombatUnit& u) {
  Form f{u.card_id, u.side, u.slot, u.attack, u.health, u.max_health, u.max_attacks, u.attacks_left, u.stack_count,
         u.tag_list(), {}, u.poison_stacks};
  // Sorting is what sets the keyword order aside. Without it a keyword lost and returned would
  // count as a difference.
  std::sort(f.tags.begin(), f.tags.end());
  for (const auto& [key, value] : u.statuses()) f.statuses[key.str()] = value.value;
  return f;
}

// Text for a failure message only. Side, slot, remaining strikes and stack count are compared but
// not printed, and poison shows only as present, so two equal lines in a failure point to one of
// those.
std::string describe(const Form& f) {
  std::string out = f.card_id + " " + std::to_string(f.attack) + "/" + std::to_string(f.health) + "/" +
                    std::to_string(f.max_health) + " strikes " + std::to_string(f.max_attacks) + " tags";
  for (const std::string& t : f.tags) out += " " + t;
  out += " statuses";
  for (const auto& [k, v] : f.statuses) out += " " + k + "=" + std::to_string(v);
  if (!f.poison.empty()) out += " poisoned";
  return out;
}

// The cards of the cleanup fixture together with the lists the random changes draw from. The order
// of each list matters: reordering one gives the same seed a different fight.
struct Pack {
  std::shared_ptr<const CombatCatalog> catalog;
  std::vector<std::string> card_ids;
  std::vector<std::string> statuses;
  std::vector<std::string> lose;
};

// The keys of the "cards" object serve as the card ids, and each value is that card's
// specification.
Pack load_pack() {
  const Dict doc = engine_test::load_json(std::string(QUORVAL_FIXTURES) + "/combat/guards/cleanup_cards.json");
  Pack pack;
  std::vector<CardPtr> cards;
  const Dict& specs = dict::get(doc, "cards");
  for (auto it = specs.begin(); it != specs.end(); ++it) {
    cards.push_back(engine_test::card_from(it.key(), it.value()));
    pack.card_ids.push_back(it.key());
  }
  pack.catalog = CombatCatalog::from_cards(cards);
  pack.statuses = dict_str_list(doc, "statuses");
  pack.lose = dict_str_list(doc, "lose");
  return pack;
}

// Picks one entry, both bounds included: five entries draw an index from 0 to 4. The list must not
// be empty, as the upper bound would then be -1. The result refers into the list, which has to
// outlive it.
template <typename T>
const T& draw(DetRng& rng, const std::vector<T>& list) {
  return list[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(list.size()) - 1))];
}

// One change for the fight only, drawn from the kinds the clean-up undoes.
void combat_only_change(CombatEngine& engine, DetRng& rng, const Pack& pack) {
  CombatState& state = engine.state;
  // The list is taken once, before the change, and is not updated by it.
  std::vector<CombatUnit*> living = state.all_living_units();
  if (living.empty()) return;
  CombatUnit* unit = draw(rng, living);
  // Nine outcomes, 0 to 8. The cases cover 0 to 7, so the default branch stands for 8 alone. A new
  // case needs the upper bound raised as well, or it is never drawn.
  switch (rng.randi_range(0, 8)) {
    case 0:
      CombatEffects::combat_buff(engine, unit, static_cast<int>(rng.randi_range(0, 3)),
                                 static_cast<int>(rng.randi_range(0, 3)));
      break;
    case 1:
      CombatEffects::grant_combat_status(engine, unit, draw(rng, pack.statuses));
      break;
    case 2:
      CombatEffects::drown(engine, unit);
      break;
    case 3:
      engine.apply_poison(unit, static_cast<int>(rng.randi_range(1, 3)), 2);
      break;
    case 4:
      CombatEffects::summon_for(engine, static_cast<int>(rng.randi_range(0, 1)), draw(rng, pack.card_ids), -1, -1,
                                static_cast<int>(rng.randi_range(1, 2)), true);
      break;
    case 5: {  // a keyword taken from an enemy for the fight
      Dict ability = {{"effect", "LOSE_STATUS"}, {"string_value", draw(rng, pack.lose)}, {"target", "ALL_ENEMIES"}};
      CombatEffects::execute(engine, unit, ability);
      break;
    }
    case 6: {  // a combat-only summon leaves the board early
      for (CombatUnit* u : living) {
        const StatusValue* v = u->status(CombatEffects::COMBAT_SUMMON);
        // Only a unit marked as a combat summon may be killed here. Killing one that began the
        // fight would rightly change the list of uids compared at the end.
        if (v && v->truthy()) {
          engine.kill_unit(u, -1, false);
          break;
        }
      }
      break;
    }
    case 7: {
      Dict ability = {{"effect", "COMBAT_STATUS"}, {"string_value", draw(rng, pack.statuses)}, {"target", "ALL_ALLIES"}};
      CombatEffects::execute(engine, unit, ability);
      break;
    }
    default:
      BoardAuras::refresh(engine);
      break;
  }
}

// Plays 80 seeded rounds of random changes on random boards, runs the clean-up, and compares every
// starting unit with its form from before. The failure text names the seed, which is enough to
// repeat the fight.
TEST(CombatCleanup, AFightOfCombatOnlyChangesLeavesEveryUnitAsItStarted) {
  const Pack pack = load_pack();
  for (int64_t seed = 1; seed <= 80; ++seed) {
    DetRng rng;
    rng.set_seed(seed);
    CombatState state;
    state.catalog = pack.catalog;
    state.set_seed(seed);
    state.hero_present = {true, true};
    state.hero_hp = {20, 20};
    state.hero_max_hp = {40, 40};
    for (int side = 0; side < 2; ++side) {
      // At least one unit on each side, so the first change always has a unit to draw.
      const int count = static_cast<int>(rng.randi_range(1, 5));
      for (int k = 0; k < count; ++k) {
        const std::string& id = draw(rng, pack.card_ids);
        CombatUnit u = CombatUnit::from_card_data(pack.catalog->get_card(id), pack.catalog->get_faction_key(id));
        u.attacks_left = u.max_attacks;
        state.add_unit(std::move(u), side, -1);
      }
    }
    state.started = true;
    state.opening_turn_pending = false;
    std::vector<std::pair<int, Form>> before;
    // The forms are taken before the first aura refresh, because the refresh may already alter
    // units. The uid is kept with each form since the same card can be drawn more than once.
    for (const CombatUnit* u : state.all_living_units()) before.emplace_back(u->uid, form_of(*u));

    CombatEngine engine(state);
    engine.quiet = seed % 2 == 0;  // the rules are the same with or without events
    BoardAuras::refresh(engine);  // as the fight's opening does
    const int changes = static_cast<int>(rng.randi_range(5, 25));
    for (int k = 0; k < changes; ++k) combat_only_change(engine, rng, pack);
    state.is_over = true;
    CombatEffects::clear_combat_statuses(engine);

    std::vector<int> now;
    for (const CombatUnit* u : state.all_living_units()) now.push_back(u->uid);
    std::vector<int> then;
    for (const auto& [uid, f] : before) then.push_back(uid);
    // Comparing the uid lists in order catches a summon left behind, a starting unit lost and a
    // changed board order in one step.
    EXPECT_EQ(now, then) << "seed " << seed << ": the board after the clean-up";
    for (const auto& [uid, want] : before) {
      const CombatUnit* u = state.get_unit(uid);
      // Stops the test before form_of would dereference a null pointer.
      ASSERT_NE(u, nullptr);
      const Form got = form_of(*u);
      EXPECT_EQ(got, want) << "seed " << seed << "\n got  " << describe(got) << "\n want " << describe(want);
    }
  }
}

}  // namespace
