/*
 * Checks how ElementalFusion turns card ids into sets of elements and pairs of cards into a fusion
 * result. An id is read as a set, held both as a list of names and as a bit mask. Fusing two cards
 * of one family joins their masks, and the joined mask and the family together pick the resulting
 * id. The tables of fixed ids are then walked to prove that id, mask and key lead back to each
 * other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/data/elemental_fusion.h"

using Names = std::vector<std::string>;

TEST(ElementalFusionTest, ElementsOfCards) {
  // The order here is the bit order, from fire as 1, air as 2, earth as 4 and water as 8 up to
  // void as 128. Moving a name changes the masks expected below.
  const Names all = {"fire", "air", "earth", "water", "lightning", "ice", "light", "void"};
  struct Case {
    std::string id;
    Names elements;
  };
  // The digits after "form_" are a decimal mask, even with leading zeros: 017 is 16 + 1, lightning
  // and fire, and 0160 is 128 + 32, void and ice. Zero, 256 (past the eight bits), a sign, a stray
  // letter and a number too long for an integer all give an empty list.
  const std::vector<Case> cases = {
      {"card_7001", {"fire"}},
      {"card_7005", {"lightning"}},
      {"card_7008", {"void"}},
      {"card_49021002", {"air", "fire"}},  // alphabetical, as its key
      {"card_elemental_fire_earth_water", {"earth", "fire", "water"}},
      {"card_mage_fire_air", {"air", "fire"}},
      {"card_mage_water", {"water"}},
      {"card_elemental_form_017", {"fire", "lightning"}},  // bit order
      {"card_elemental_form_15", {"fire", "air", "earth", "water"}},
      {"card_mage_form_016", {"lightning"}},
      {"card_mage_form_0160", {"ice", "void"}},  // leading zeros are still the number
      {"card_elemental_form_000", {}},
      {"card_elemental_form_256", {}},
      {"card_elemental_form_", {}},
      {"card_elemental_form_01x", {}},
      {"card_elemental_form_-01", {}},
      {"card_elemental_form_99999999999999999999", {}},
      {"card_98056008", all},
      {"card_mage_cosmos", all},
      {"card_7009", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const Names& first = ElementalFusion::elements_of(c.id);
    EXPECT_EQ(first, c.elements) << c.id;
    // Each answer is one shared list, not a fresh copy per call.
    EXPECT_EQ(&ElementalFusion::elements_of(c.id), &first) << c.id;
    // The mask names the same elements, each by its bit.
    int mask = 0;
    // The mask does not depend on list order: {"air", "fire"} gives 2 | 1 = 3, the same as
    // {"fire", "air"}.
    for (const std::string& name : c.elements)
      for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == name) mask |= 1 << i;
    EXPECT_EQ(ElementalFusion::mask_of(c.id), mask) << c.id;
  }
}

TEST(ElementalFusionTest, FusionResults) {
  struct Case {
    std::string a;
    std::string b;
    std::string result;
  };
  // The result is the union of both sets: card_7005 (16) and card_7006 (32) give form 048. A set
  // with a fixed id uses that id, so form_001 with card_7002 gives card_49021002 and not form_003.
  // A union of 255 gives the family's card of all elements. Two equal sets, a card without
  // elements or two families give an empty id.
  const std::vector<Case> cases = {
      {"card_7001", "card_7002", "card_49021002"},
      {"card_7002", "card_7001", "card_49021002"},
      {"card_mage_fire", "card_mage_air", "card_mage_fire_air"},
      {"card_7001", "card_mage_air", ""},  // different families
      {"card_7001", "card_7001", ""},      // copies merge instead
      {"card_7001", "card_1234", ""},
      {"", "card_7001", ""},
      {"card_elemental_fire_air_earth", "card_7004", "card_elemental_form_015"},
      {"card_mage_fire_air_earth", "card_mage_water", "card_mage_form_015"},
      {"card_7001", "card_49021002", "card_49021002"},  // one set contains the other
      {"card_7005", "card_7006", "card_elemental_form_048"},
      {"card_mage_form_016", "card_mage_fire", "card_mage_form_017"},
      {"card_elemental_form_001", "card_7002", "card_49021002"},
      {"card_49035004", "card_7003", "card_elemental_fire_earth_water"},
      {"card_7007", "card_98056008", "card_98056008"},
      {"card_49049012", "card_98056008", "card_98056008"},
      {"card_mage_earth", "card_mage_cosmos", "card_mage_cosmos"},
      {"card_mage_earth", "card_98056008", ""},
      {"card_elemental_form_127", "card_7008", "card_98056008"},
      {"card_mage_form_127", "card_mage_form_128", "card_mage_cosmos"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ElementalFusion::result_id_for_cards(c.a, c.b), c.result) << c.a << " + " << c.b;
  }
}

// The set of elements is kept and only the family changes: card_mage_form_016 is lightning, so it
// becomes card_7005. Mask 15 has no fixed id and stays a numbered form. A main-family id returns
// itself, and a card without elements gives an empty id.
TEST(ElementalFusionTest, NormalFormRaisesMinorCardsIntoTheMainFamily) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"card_mage_earth_water", "card_49049012"},
      {"card_mage_form_016", "card_7005"},
      {"card_mage_fire", "card_7001"},
      {"card_mage_cosmos", "card_98056008"},
      {"card_mage_form_015", "card_elemental_form_015"},
      {"card_49021002", "card_49021002"},
      {"card_some_unit", ""},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(ElementalFusion::normal_form_id(id), expected) << id;
}

TEST(ElementalFusionTest, SharedAndDistinctCounts) {
  struct Case {
    std::string a;
    std::string b;
    int shared;
    int distinct;
  };
  // Shared counts the elements in both sets, distinct those in exactly one. Fire against all eight
  // gives 1 shared and 7 distinct. A card without elements counts as the empty set, so it adds
  // nothing to either number.
  const std::vector<Case> cases = {
      {"card_49021002", "card_49028003", 1, 2}, {"card_7001", "card_7002", 0, 2},  {"card_7001", "card_7001", 1, 0},
      {"card_98056008", "card_7001", 1, 7},     {"card_7001", "card_plain", 0, 1}, {"card_plain", "card_other", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ElementalFusion::shared_count(c.a, c.b), c.shared) << c.a << " " << c.b;
    EXPECT_EQ(ElementalFusion::distinct_count(c.a, c.b), c.distinct) << c.a << " " << c.b;
  }
}

TEST(ElementalFusionTest, EveryFixedIdRoundTripsThroughItsElements) {
  for (const auto* table : {&ElementalFusion::FORM_IDS, &ElementalFusion::MINOR_FORM_IDS}) {
    // The tables are told apart by address, so the expected family comes from the table a row
    // stands in and not from the look of its id.
    bool minor = table == &ElementalFusion::MINOR_FORM_IDS;
    for (const auto& [key, id] : *table) {
      EXPECT_EQ(ElementalFusion::is_minor(id), minor) << id;
      // Going from id to mask to key must end at the key of the same row, and the next check goes
      // from the mask back to the id. A new row in either table is covered without a change here.
      EXPECT_EQ(ElementalFusion::key_of_mask(ElementalFusion::mask_of(id)), key) << id;
      EXPECT_EQ(ElementalFusion::id_for_mask(ElementalFusion::mask_of(id), minor), id) << id;
    }
  }
}
