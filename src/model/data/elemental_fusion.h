#pragma once
// Elemental cards stand for sets of the eight elements; two cards of one
// family fuse into the card of the union of their sets. This only names ids:
// whether the result card exists is for the caller to check in the catalogue.
#include <string>
#include <utility>
#include <vector>

class ElementalFusion {
 public:
  // Element i has the mask bit 1 << i.
  static const std::vector<std::string> ELEMENTS;
  static constexpr int ALL_ELEMENTS_MASK = 255;
  static constexpr const char* COSMOS_ID = "card_98056008";
  static constexpr const char* MINOR_COSMOS_ID = "card_mage_cosmos";
  static constexpr const char* FORM_PREFIX = "card_elemental_form_";
  static constexpr const char* MINOR_FORM_PREFIX = "card_mage_form_";
  // Element-set key (names sorted alphabetically, joined by "+") -> card id.
  static const std::vector<std::pair<std::string, std::string>> FORM_IDS;
  static const std::vector<std::pair<std::string, std::string>> MINOR_FORM_IDS;

  // Element names of a card; empty when it is not elemental. The lists are
  // made once and shared: asking allocates nothing.
  static const std::vector<std::string>& elements_of(const std::string& card_id);
  // The fused card's id, or "" when the two do not fuse.
  static std::string result_id_for_cards(const std::string& id_a, const std::string& id_b);
  // The elemental-family card with the same elements, or "".
  static std::string normal_form_id(const std::string& card_id);
  static int shared_count(const std::string& id_a, const std::string& id_b);
  static int distinct_count(const std::string& id_a, const std::string& id_b);

  static int mask_of(const std::string& card_id);
  static bool is_minor(const std::string& card_id);
  // The id of an element set in one family; "" for the empty set.
  static std::string id_for_mask(int mask, bool minor);
  static std::string key_of_mask(int mask);
};
