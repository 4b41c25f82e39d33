/*
 * Pins down how the card catalogue files cards into faction pools and how it picks from them. Most
 * tests build a small catalogue from hand-made cards, and the last one loads a fixture database
 * and compares the two. Order matters throughout: a pool lists ids in input order, and a random
 * pick is an index into that list, so a changed order would change the outcome for the same seed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/combat_catalog.h"
#include "combat/det_rng.h"
#include "combat_test_support.h"
#include "core/log.h"
#include "data/card_database.h"

using combat_test::make_card;

namespace {

// The const is cast away so that the two flags can be set before the card goes into a catalogue.
// They decide whether it joins a pool.
CardPtr card(const std::string& id, const std::string& faction, int tier = 1, bool consumable = false,
             bool not_sold = false) {
  auto c = std::const_pointer_cast<CardData>(make_card(id, 1, 1, {}, faction, 3, tier));
  c->is_consumable = consumable;
  c->not_sold_in_tavern = not_sold;
  return c;
}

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
  // Eight entries go in; the null and the card with an empty id are dropped. The potion, flask and
  // token still count and can be looked up, though no pool lists them.
  EXPECT_EQ(catalog->card_count(), 6u);
  EXPECT_TRUE(catalog->has_card("card_potion"));
  EXPECT_FALSE(catalog->has_card(""));
  ASSERT_TRUE(catalog->faction_pool("humans"));
  EXPECT_EQ(*catalog->faction_pool("humans"), (std::vector<std::string>{"card_h1", "card_h2"}));
  // The empty name stands for all factions. Its pool keeps the input order instead of grouping by
  // faction, so card_h2 comes after card_u1.
  EXPECT_EQ(*catalog->faction_pool(""), (std::vector<std::string>{"card_h1", "card_u1", "card_h2"}));
  ASSERT_TRUE(catalog->faction_pool("evolphs")) << "a card not sold creates its faction's key";
  EXPECT_TRUE(catalog->faction_pool("evolphs")->empty());
  EXPECT_EQ(catalog->faction_pool("elementals"), nullptr) << "consumables create no key";
  EXPECT_EQ(catalog->get_faction_key("card_u1"), "undeads");
  EXPECT_EQ(catalog->get_faction_key("card_missing"), "");
  EXPECT_EQ(catalog->get_card("card_missing"), nullptr);
}

TEST(CombatCatalog, ResolverTurnsFactionTextIntoIds) {
  // The resolver's answer is used both for a card's key and for the name of its pool. Without a
  // resolver the faction text itself is the key.
  const auto catalog = CombatCatalog::from_cards({card("card_a", "Humans"), card("card_b", "Undeads")},
                                                 [](const std::string& raw) { return "id_" + raw; });
  EXPECT_EQ(catalog->get_faction_key("card_a"), "id_Humans");
  EXPECT_TRUE(catalog->faction_pool("id_Undeads"));
  const auto raw = CombatCatalog::from_cards({card("card_a", "Humans")});
  EXPECT_EQ(raw->get_faction_key("card_a"), "Humans");
}

TEST(CombatCatalog, DuplicateIdKeepsTheFirstRecord) {
  LogCapture log;
  const CardPtr first = card("card_a", "humans");
  const auto catalog = CombatCatalog::from_cards({first, card("card_a", "undeads"), card("card_b", "humans")});
  EXPECT_EQ(catalog->get_card("card_a"), first);
  EXPECT_EQ(*catalog->faction_pool("humans"), (std::vector<std::string>{"card_a", "card_b"}));
  // The rejected duplicate leaves no trace: its faction does not even get an empty pool.
  EXPECT_EQ(catalog->faction_pool("undeads"), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "CombatCatalog: Duplicate card id 'card_a'; keeping first entry."));
}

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
    // Zero means any tier: the first case finds tiers 1 and 3 together.
    int tier;
    std::vector<std::string> candidates;  // in pool order; empty: answers "" without a draw
  };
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
    // Starts from the same seed and replays the one draw expected of the catalogue. Equal states
    // afterwards prove how many draws were made, which the picked id alone could not.
    DetRng twin(31);
    const std::string picked = catalog->random_card_id(c.faction, rng, c.exclude, c.tier);
    if (c.candidates.empty()) {
      EXPECT_EQ(picked, "") << c.name;
      EXPECT_EQ(rng.state(), twin.state()) << c.name << ": no draw";
      continue;
    }
    // Both ends are included, hence the minus one: two candidates give an index of 0 or 1.
    const int64_t index = twin.randi_range(0, static_cast<int64_t>(c.candidates.size()) - 1);
    EXPECT_EQ(picked, c.candidates[static_cast<size_t>(index)]) << c.name;
    EXPECT_EQ(rng.state(), twin.state()) << c.name << ": exactly one draw";
  }
}

TEST(CombatCatalog, BuiltFromTheCardDatabase) {
  const std::string path = std::string(QUORVAL_FIXTURES) + "/combat/cards.json";
  CardDatabase db;
  {
    // The inner scope ends the capture as soon as the database is loaded.
    LogCapture log;
    db.load_database_from_json(path);
  }
  ASSERT_EQ(db.get_all_cards().size(), 7u);
  const auto catalog = CombatCatalog::from_database(db);
  ASSERT_EQ(catalog->card_count(), db.get_all_cards().size());
  EXPECT_EQ(catalog->get_faction_key("card_cmb_knight"), "humans") << "older capitalised names resolve";
  const std::vector<std::string>* all = catalog->faction_pool("");
  ASSERT_TRUE(all);
  // Rebuilt from the database's own order with the membership rule written out, so both a wrong
  // member and a wrong order fail.
  std::vector<std::string> expected;
  for (const CardPtr& c : db.get_all_cards())
    if (!c->is_consumable && !c->not_sold_in_tavern) expected.push_back(c->id);
  EXPECT_EQ(*all, expected);
}

}  // namespace
