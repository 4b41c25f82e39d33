/*
 * Checks the catalogue that fights read their cards from: the pools by faction, random picks,
 * trigger bits, and the compiled form of each card's abilities. Most tests build a small catalogue
 * from hand-made cards, and one goes over the whole packaged pack. The compiled answers are held
 * against the rule functions that read the ability labels directly, so a change in either reading
 * shows up as a disagreement. The last test follows a unit's handle to its compiled card through
 * copies, changed records and catalogues that come and go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat_test_support.h"
#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"
#include "packaged_pack.h"

using combat_test::make_card;

namespace {

// Builds a record and sets the two flags that decide pool membership. The const is cast away
// because make_card hands out a const record, and the flags are set before the card goes into a
// catalogue.
CardPtr card(const std::string& id, const std::string& faction, int tier = 1, bool consumable = false,
             bool not_sold = false) {
  auto c = std::const_pointer_cast<CardData>(make_card(id, 1, 1, {}, faction, 3, tier));
  c->is_consumable = consumable;
  c->not_sold_in_tavern = not_sold;
  return c;
}

// The input mixes sold, unsold and consumable cards with a null pointer and a card without an id,
// one for each membership rule.
TEST(CombatCatalog, PoolsFollowCatalogueOrderAndMembershipRules) {
  const auto catalog = CombatCatalog::from_cards({
      card("card_h1", "humans"),
      card("card_u1", "undeads"),
      card("card_potion", "humans", 1, true),
      card("card_token", "evolphs", 1, false, true),
      card("card_h2", "humans", 3),
      card("card_flask", "elementals", 1, true),
      nullptr,
      card("", "humans"),
  });
  // Eight entries go in. The null and the card with the empty id are skipped, which leaves six.
  // Consumable and unsold cards count here even though no pool lists them.
  EXPECT_EQ(catalog->card_count(), 6u);
  EXPECT_TRUE(catalog->has_card("card_potion"));
  EXPECT_FALSE(catalog->has_card(""));
  ASSERT_TRUE(catalog->faction_pool("humans"));
  EXPECT_EQ(*catalog->faction_pool("humans"), (std::vector<std::string>{"card_h1", "card_h2"}));
  // The empty faction name stands for all factions together. Its pool keeps the input order and is
  // not grouped by faction, so card_u1 stays between the two human cards.
  EXPECT_EQ(*catalog->faction_pool(""), (std::vector<std::string>{"card_h1", "card_u1", "card_h2"}));
  ASSERT_TRUE(catalog->faction_pool("evolphs")) << "a card not sold creates its faction's key";
  EXPECT_TRUE(catalog->faction_pool("evolphs")->empty());
  EXPECT_EQ(catalog->faction_pool("elementals"), nullptr) << "consumables create no key";
  EXPECT_EQ(catalog->get_faction_key("card_u1"), "undeads");
  EXPECT_EQ(catalog->get_faction_key("card_missing"), "");
  EXPECT_EQ(catalog->get_card("card_missing"), nullptr);
}

// The resolver is applied to the faction text of each card, and both the key lookup and the pools
// use its result. Without a resolver the text is kept as written, capitals included.
TEST(CombatCatalog, ResolverTurnsFactionTextIntoIds) {
  const auto catalog = CombatCatalog::from_cards({card("card_a", "Humans"), card("card_b", "Undeads")},
                                                 [](const std::string& raw) { return "id_" + raw; });
  EXPECT_EQ(catalog->get_faction_key("card_a"), "id_Humans");
  EXPECT_TRUE(catalog->faction_pool("id_Undeads"));
  const auto raw = CombatCatalog::from_cards({card("card_a", "Humans")});
  EXPECT_EQ(raw->get_faction_key("card_a"), "Humans");
}

TEST(CombatCatalog, DuplicateIdKeepsTheFirstRecord) {
  // The capture has to exist before the catalogue is built, since the warning is logged during the
  // build.
  LogCapture log;
  const CardPtr first = card("card_a", "humans");
  const auto catalog = CombatCatalog::from_cards({first, card("card_a", "undeads"), card("card_b", "humans")});
  EXPECT_EQ(catalog->get_card("card_a"), first);
  EXPECT_EQ(*catalog->faction_pool("humans"), (std::vector<std::string>{"card_a", "card_b"}));
  // The rejected duplicate leaves no trace at all: its faction does not even get an empty pool.
  EXPECT_EQ(catalog->faction_pool("undeads"), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "CombatCatalog: Duplicate card id 'card_a'; keeping first entry."));
}

// Checks the pick and the number of draws. How many numbers a pick takes from the generator
// matters, because an extra or missing draw would shift every later random result of the same
// seed.
TEST(CombatCatalog, RandomPicks) {
  const auto catalog = CombatCatalog::from_cards({
      card("card_h1", "humans", 1),
      card("card_h3", "humans", 3),
      card("card_h3b", "humans", 3),
      card("card_solo", "evolphs", 2),
      card("card_hidden", "undeads", 1, false, true),
      card("card_drink", "elementals", 1, true),
      card("card_u1", "undeads", 1),
  });
  struct Case {
    const char* name;
    std::string faction;
    std::string exclude;
    // Zero means any tier.
    int tier;
    std::vector<std::string> candidates;  // in pool order; empty: answers "" without a draw
  };
  // Row by row the filters combine: in "pool of unsold cards" the hidden card is not sold and the
  // other is excluded, so nothing is left. In "every faction" tier 1 leaves card_h1 and card_u1,
  // as the drink is a consumable.
  const std::vector<Case> cases = {
      {"whole faction", "humans", "", 0, {"card_h1", "card_h3", "card_h3b"}},
      {"tier filter", "humans", "", 3, {"card_h3", "card_h3b"}},
      {"exclude", "humans", "card_h1", 0, {"card_h3", "card_h3b"}},
      {"only card excluded", "evolphs", "card_solo", 0, {}},
      {"pool of unsold cards", "undeads", "card_u1", 0, {}},
      {"consumables only", "elementals", "", 0, {}},
      {"unknown faction", "giants", "", 0, {}},
      {"every faction", "", "", 1, {"card_h1", "card_u1"}},
      {"tier nobody has", "humans", "", 6, {}},
  };
  for (const Case& c : cases) {
    DetRng rng(31);
    // The twin starts from the same seed and shows what the generator should look like after the
    // pick.
    DetRng twin(31);
    const std::string picked = catalog->random_card_id(c.faction, rng, c.exclude, c.tier);
    if (c.candidates.empty()) {
      EXPECT_EQ(picked, "") << c.name;
      EXPECT_EQ(rng.state(), twin.state()) << c.name << ": no draw";
      continue;
    }
    // The twin makes the one draw expected, over the candidates' indexes. With two candidates the
    // range is 0 to 1. The pick must be the candidate at that index, so a wrong pool order fails
    // as well as a wrong pool.
    const int64_t index = twin.randi_range(0, static_cast<int64_t>(c.candidates.size()) - 1);
    EXPECT_EQ(picked, c.candidates[static_cast<size_t>(index)]) << c.name;
    EXPECT_EQ(rng.state(), twin.state()) << c.name << ": exactly one draw";
  }
}

TEST(CombatCatalog, BuiltFromTheCardDatabase) {
  const std::string path = std::string(QUORVAL_FIXTURES) + "/combat/cards.json";
  CardDatabase db;
  {
    // The inner scope limits the capture to the loading, so later messages are logged as usual.
    LogCapture log;
    db.load_database_from_json(path);
  }
  // Fixes the size of the fixture first, so that an empty or partly loaded database cannot pass
  // the comparisons below.
  ASSERT_EQ(db.get_all_cards().size(), 7u);
  const auto catalog = CombatCatalog::from_database(db);
  ASSERT_EQ(catalog->card_count(), db.get_all_cards().size());
  EXPECT_EQ(catalog->get_faction_key("card_cmb_knight"), "humans") << "older capitalised names resolve";
  const std::vector<std::string>* all = catalog->faction_pool("");
  ASSERT_TRUE(all);
  // The expected pool is worked out from the database's own flags and order, so the fixture can
  // gain sold or unsold cards without this list being rewritten.
  std::vector<std::string> expected;
  for (const CardPtr& c : db.get_all_cards())
    if (!c->is_consumable && !c->not_sold_in_tavern) expected.push_back(c->id);
  EXPECT_EQ(*all, expected);
}

// The trigger bits are exact: the upper-case names of the fired triggers,
// nothing else (a lower-case, padded or unknown text finds no bit, and its
// abilities are compared by label instead).
TEST(CombatCatalog, TriggerBitsNameExactlyTheFiredTriggers) {
  // A trigger's bit is its index in FIRED_TRIGGERS, so that array's order decides the bit numbers.
  for (size_t i = 0; i < CombatEngine::FIRED_TRIGGERS.size(); ++i) {
    const std::string name(CombatEngine::FIRED_TRIGGERS[i]);
    EXPECT_EQ(CombatCatalog::trigger_bit(name), static_cast<int>(i)) << name;
    EXPECT_EQ(CombatCatalog::trigger_bit(text::lower(name)), -1) << name;
    EXPECT_EQ(CombatCatalog::trigger_bit(" " + name), -1) << name;
    EXPECT_EQ(CombatCatalog::trigger_bit(name + "_X"), -1) << name;
    // The name without its last letter must fail too, which rules out matching by prefix. The line
    // above does the same for a longer text.
    EXPECT_EQ(CombatCatalog::trigger_bit(name.substr(0, name.size() - 1)), -1) << name;
    // One letter changed anywhere (no fired trigger holds a Q): the whole text is compared.
    for (size_t at = 0; at < name.size(); ++at) {
      std::string changed = name;
      changed[at] = 'Q';
      EXPECT_EQ(CombatCatalog::trigger_bit(changed), -1) << changed;
    }
  }
  EXPECT_EQ(CombatCatalog::trigger_bit(""), -1);
  // Shaped like a trigger name, but not among the fired ones.
  EXPECT_EQ(CombatCatalog::trigger_bit("ON_PING"), -1);
}

// The card-wide answers of every compiled card of the pack, and of cards
// whose labels are written loosely, agree with the rules' readings of the
// abilities themselves: the trigger mask with the trigger labels, the
// passive, doubling, aura and veil flags with the labels as each rule reads
// them, and the badge counters with the conditions and per-counts.
TEST(CombatCatalog, CompiledCardsAnswerAsTheirAbilities) {
  PackagedPack pack;
  // Positional shorthand for an ability: trigger, effect, string value, condition, per-count.
  // Parts left out stay empty.
  auto ability = [](std::string trigger, std::string effect, std::string value = "", std::string condition = "",
                    std::string per = "") {
    AbilityData a;
    a.trigger_label = std::move(trigger);
    a.effect_label = std::move(effect);
    a.string_value = std::move(value);
    a.condition = std::move(condition);
    a.per = std::move(per);
    return a;
  };
  std::vector<CardPtr> cards = pack.cards.get_all_cards();
  // One card per row, with odd case, stray blanks and malformed limits. The cards go to the end of
  // the list, and the checks after the loop find them by counting from the back: the first row is
  // at size minus 5, the second at size minus 4, the last at the back. Adding or moving a row
  // means adjusting those lookups.
  const std::vector<std::vector<AbilityData>> loose = {
      {ability("on_attack", "deal_damage"), ability(" ON_DEATH", "HEAL")},
      {ability("passive", "double_trigger", " on_buy_start "), ability("PASSIVE", " DOUBLE_TRIGGER", "ON_DEATH")},
      {ability(" PASSIVE ", "ADJACENT_AURA"), ability("PASSIVE", "VEIL_ALLIES ")},
      {ability("", "", "", "streak:2", "fallen:3"), ability("ON_KILL", "HEAL", "", "", "blood:1")},
      {ability("ON_PING", "HEAL", "", " limit:1:combat"), ability("ON_DEATH", "HEAL", "", "LIMIT:2:Round: Pack "),
       ability("ON_DEATH", "HEAL", "", "limit:x:combat"), ability("ON_DEATH", "HEAL", "", "limit:1:combat: ")},
  };
  for (size_t i = 0; i < loose.size(); ++i) {
    auto c = std::const_pointer_cast<CardData>(make_card("card_loose_" + std::to_string(i), 1, 1));
    c->abilities = loose[i];
    cards.push_back(c);
  }
  const auto catalog = CombatCatalog::from_cards(cards);
  size_t compiled_cards = 0;
  for (const CardPtr& card : cards) {
    const CompiledCard* compiled = catalog->compiled_card(card.get());
    // A compiled card exists exactly when the record has abilities, so a null answer is correct
    // for a plain card and the loop moves on.
    ASSERT_EQ(compiled != nullptr, !card->abilities.empty()) << card->id;
    if (!compiled) continue;
    ++compiled_cards;
    for (size_t t = 0; t < CombatEngine::FIRED_TRIGGERS.size(); ++t) {
      const std::string_view trigger = CombatEngine::FIRED_TRIGGERS[t];
      const bool has = std::any_of(card->abilities.begin(), card->abilities.end(),
                                   [&](const AbilityData& a) { return a.trigger_label_is(trigger); });
      // Checked in both directions: a missing bit would silence an ability, and a surplus one
      // means the mask no longer matches the labels.
      EXPECT_EQ(compiled->may_fire(static_cast<int>(t)), has) << card->id << " " << trigger;
    }
    EXPECT_TRUE(compiled->may_fire(-1)) << card->id << ": a trigger without a bit is compared by label";
    // Gathered over all abilities of the card and compared with the card-wide flags once the inner
    // loop is done.
    bool passive = false, doubles = false, aura = false, veil = false;
    for (size_t i = 0; i < card->abilities.size(); ++i) {
      const AbilityData& a = card->abilities[i];
      const CompiledAbility& c = compiled->abilities[i];
      // Both labels go through the label tests as they stand, with no trimming, so "
      // DOUBLE_TRIGGER" with a leading blank is not a doubling.
      const bool doubling = a.trigger_label_is("PASSIVE") && a.effect_label_is("DOUBLE_TRIGGER");
      EXPECT_EQ(c.doubles_trigger, doubling) << card->id;
      if (doubling) {
        // The trigger to double is trimmed, upper-cased and then mapped to its synonym: "
        // on_buy_start " becomes ON_BUY_START and finally ON_STORE_START.
        EXPECT_EQ(c.doubled_trigger, TriggerResolver::trigger_synonym(text::upper(text::trim(a.string_value)))) << card->id;
      }
      // A condition made of blanks alone counts as no condition.
      EXPECT_EQ(c.conditional, !text::trim(a.condition).empty()) << card->id;
      if (doubling) {
        EXPECT_EQ(c.doubled_trigger_bit, CombatCatalog::trigger_bit(c.doubled_trigger)) << card->id;
      }
      // The use limit as the engine reads it at a firing, with the ability's own place on the card.
      const CombatEngine::LimitSpec limit = AbilityConditions::limit_spec(a.condition, static_cast<int>(i));
      EXPECT_EQ(c.limit.valid, limit.valid) << card->id << " " << a.condition;
      EXPECT_EQ(c.limit.max, limit.max) << card->id << " " << a.condition;
      EXPECT_EQ(c.limit.stem, limit.stem) << card->id << " " << a.condition;
      passive = passive || a.trigger_label_is("PASSIVE");
      if (a.trigger_label_is("PASSIVE")) {
        // This holds in one direction only: each passive rule on the card must have its bit, while
        // extra bits are not tested for.
        EXPECT_TRUE(compiled->may_hold_rule(passive_rule_bit(text::upper(text::trim(a.get_effect_label())))))
            << card->id << ": every passive rule of the card has its bit";
      }
      doubles = doubles || doubling;
      aura = aura || BoardAuras::gives_adjacent_aura(a);
      veil = veil || BoardAuras::veils_allies(a);
    }
    EXPECT_EQ(compiled->passive, passive) << card->id;
    EXPECT_EQ(compiled->doubles_triggers, doubles) << card->id;
    EXPECT_EQ(compiled->adjacent_aura, aura) << card->id;
    EXPECT_EQ(compiled->veils_allies, veil) << card->id;
    // Counter use is read from the whole card at once, since it can come from a condition such as
    // streak:2 or a per-count such as fallen:3.
    const CombatEffects::CountersUsed used = CombatEffects::counters_used(*card);
    EXPECT_EQ(compiled->counts_streak, used.streak) << card->id;
    EXPECT_EQ(compiled->counts_fallen, used.fallen) << card->id;
    EXPECT_EQ(compiled->counts_spilled, used.spilled) << card->id;
    // The capability bits of the mask, which a side's mask carries for all its units.
    EXPECT_EQ(compiled->may_fire(CompiledCard::DOUBLES_TRIGGER_BIT), doubles) << card->id;
    EXPECT_EQ(compiled->may_fire(CompiledCard::ADJACENT_AURA_BIT), aura) << card->id;
    EXPECT_EQ(compiled->may_fire(CompiledCard::VEILS_ALLIES_BIT), veil) << card->id;
    // One shared bit for all three counters. It tells only that some counter is read, and the
    // separate flags tell which.
    EXPECT_EQ(compiled->may_fire(CompiledCard::READS_COUNTER_BIT), used.streak || used.fallen || used.spilled)
        << card->id;
  }
  // Each loose card has abilities and so adds one to the count. A larger total needs at least one
  // compiled card from the pack, without which the loop would have proved little about it.
  EXPECT_GT(compiled_cards, loose.size()) << "the pack's own ability cards are among them";
  // The loose spellings read as the rules read them.
  const CompiledCard* limits = catalog->compiled_card(cards.back().get());
  ASSERT_TRUE(limits);
  // A limit without a group is counted under the ability's own place on the card, here a0 for the
  // first. The leading blank in " limit:1:combat" does no harm.
  EXPECT_EQ(limits->abilities[0].limit.stem, std::string(CombatEngine::LIMIT_COMBAT_PREFIX) + "a0");
  // From "LIMIT:2:Round: Pack " the group is trimmed and lower-cased to "pack", the scope selects
  // the round prefix, and the maximum is 2.
  EXPECT_EQ(limits->abilities[1].limit.stem, std::string(CombatEngine::LIMIT_ROUND_PREFIX) + "pack");
  EXPECT_EQ(limits->abilities[1].limit.max, 2);
  EXPECT_FALSE(limits->abilities[2].limit.valid) << "no number: no limit";
  EXPECT_EQ(limits->abilities[3].limit.stem, std::string(CombatEngine::LIMIT_COMBAT_PREFIX) + "a3")
      << "a blank group counts the ability alone, by its place";
  const CompiledCard* first = catalog->compiled_card(cards[cards.size() - 5].get());
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->may_fire(CombatCatalog::trigger_bit("ON_ATTACK"))) << "labels are upper-cased";
  // The second ability's label is " ON_DEATH" with a leading blank, and it therefore sets no bit.
  EXPECT_FALSE(first->may_fire(CombatCatalog::trigger_bit("ON_DEATH"))) << "the trigger label is not trimmed";
  const CompiledCard* doubling = catalog->compiled_card(cards[cards.size() - 4].get());
  ASSERT_TRUE(doubling);
  ASSERT_TRUE(doubling->abilities[0].doubles_trigger);
  EXPECT_EQ(doubling->abilities[0].doubled_trigger, "ON_STORE_START");
  EXPECT_FALSE(doubling->abilities[1].doubles_trigger) << "the doubling test does not trim the effect label";
}

// A record whose ability list no longer has the compiled length is not
// answered from the compiled card (the rules read its labels instead).
TEST(CombatCatalog, ARecordOfAnotherLengthHasNoCompiledCard) {
  auto c = std::const_pointer_cast<CardData>(make_card("card_grown", 1, 1));
  AbilityData a;
  a.trigger_label = "ON_ATTACK";
  a.effect_label = "HEAL";
  c->abilities = {a};
  const auto catalog = CombatCatalog::from_cards({c});
  ASSERT_TRUE(catalog->compiled_card(c.get()));
  // The catalogue was given this very record, so the push changes the data behind its entry: one
  // compiled ability against two on the card. Answering from the entry would leave the second
  // ability out.
  c->abilities.push_back(a);
  EXPECT_EQ(catalog->compiled_card(c.get()), nullptr);
  EXPECT_EQ(catalog->compiled_card(nullptr), nullptr);
}

}  // namespace

// A unit's handle answers only for the catalogue that holds the entry and
// only while the unit keeps the record it was bound for: a handle from
// another or a dead catalogue, or one left from a record the unit no longer
// has, gives the asking catalogue's own answer. Units compare equal whatever
// handle they hold.
TEST(CombatCatalog, AUnitsHandleAnswersOnlyForItsOwnCatalogueAndRecord) {
  AbilityData a;
  a.trigger_label = "ON_ATTACK";
  a.effect_label = "HEAL";
  auto healer = std::const_pointer_cast<CardData>(make_card("card_healer", 1, 1));
  healer->abilities = {a};
  auto other = std::const_pointer_cast<CardData>(make_card("card_other", 1, 1));
  // Two abilities against the healer's one, so the two compiled cards have different contents as
  // well as different records.
  other->abilities = {a, a};
  const CardPtr plain = make_card("card_plain", 1, 1);
  const auto first = CombatCatalog::from_cards({healer, other, plain});
  // The same healer record in a second catalogue gets its own compiled entry, which is what lets
  // the test tell the two catalogues' answers apart.
  const auto second = CombatCatalog::from_cards({healer});

  CombatUnit unit = CombatUnit::from_card_data(healer);
  EXPECT_EQ(unit.compiled.card, nullptr) << "a unit made from a record holds no handle";
  EXPECT_EQ(first->compiled_card(unit), first->compiled_card(healer.get())) << "without a handle it is looked up";
  // Binding returns the entry and also stores it in the unit. Until this call the unit was
  // answered by looking up its record.
  const CompiledCard* bound = first->bind_compiled(unit);
  ASSERT_TRUE(bound);
  EXPECT_EQ(unit.compiled.card, bound);
  EXPECT_EQ(bound->card, healer.get());
  EXPECT_EQ(first->compiled_card(unit), bound);
  EXPECT_EQ(second->compiled_card(unit), second->compiled_card(healer.get())) << "a foreign handle is not used";
  // Guards the check above: if both catalogues shared one entry, a wrongly used foreign handle
  // would go unnoticed.
  EXPECT_NE(second->compiled_card(unit), bound);

  CombatUnit copy = unit;
  // The copy took the handle along with everything else, so it is cleared to leave that as the
  // only difference.
  copy.compiled = {};
  EXPECT_EQ(copy, unit) << "the handle is no part of the unit's value";

  // The handle still points to the healer's entry, so the catalogue has to compare the entry's
  // record with the unit's before using it.
  unit.card_data = other;  // the record changed under the handle
  EXPECT_EQ(first->compiled_card(unit), first->compiled_card(other.get()));
  unit.card_data = plain;
  EXPECT_EQ(first->compiled_card(unit), nullptr) << "a record without abilities has no compiled card";

  // A handle outliving its catalogue is never read: the new catalogue answers by lookup.
  CombatUnit stale = CombatUnit::from_card_data(healer);
  {
    // The only catalogue pointer held here ends with the block, while the unit keeps the handle it
    // was given. The ASSERT makes sure a handle was really set, as the check afterwards would
    // otherwise test nothing.
    const auto gone = CombatCatalog::from_cards({healer});
    gone->bind_compiled(stale);
    ASSERT_TRUE(stale.compiled.card);
  }
  const auto fresh = CombatCatalog::from_cards({plain, healer});
  // The answer must come from the record alone. Following the old handle, even just to compare its
  // card, would read freed memory.
  EXPECT_EQ(fresh->compiled_card(stale), fresh->compiled_card(healer.get()));

  // A state binds the units it places.
  CombatState state;
  // The catalogue is set before the unit is added, because the handle checked below has to come
  // from it.
  state.catalog = first;
  CombatUnit* placed = state.add_unit(CombatUnit::from_card_data(healer), CombatState::SIDE_A, 0);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->compiled.card, first->compiled_card(healer.get()));
}
