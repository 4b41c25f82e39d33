#include "model/data/elemental_fusion.h"

#include <algorithm>
#include <bit>

#include "core/text.h"

const std::vector<std::string> ElementalFusion::ELEMENTS = {"fire",      "air", "earth", "water",
                                                            "lightning", "ice", "light", "void"};

const std::vector<std::pair<std::string, std::string>> ElementalFusion::FORM_IDS = {
    {"fire", "card_7001"},
    {"air", "card_7002"},
    {"earth", "card_7003"},
    {"water", "card_7004"},
    {"lightning", "card_7005"},
    {"ice", "card_7006"},
    {"light", "card_7007"},
    {"void", "card_7008"},
    {"air+fire", "card_49021002"},
    {"earth+fire", "card_49028003"},
    {"fire+water", "card_49035004"},
    {"air+earth", "card_49035006"},
    {"air+water", "card_49042008"},
    {"earth+water", "card_49049012"},
    {"air+earth+fire", "card_elemental_fire_air_earth"},
    {"air+fire+water", "card_elemental_fire_air_water"},
    {"earth+fire+water", "card_elemental_fire_earth_water"},
    {"air+earth+water", "card_elemental_air_earth_water"},
};

const std::vector<std::pair<std::string, std::string>> ElementalFusion::MINOR_FORM_IDS = {
    {"fire", "card_mage_fire"},
    {"air", "card_mage_air"},
    {"earth", "card_mage_earth"},
    {"water", "card_mage_water"},
    {"air+fire", "card_mage_fire_air"},
    {"earth+fire", "card_mage_fire_earth"},
    {"fire+water", "card_mage_fire_water"},
    {"air+earth", "card_mage_air_earth"},
    {"air+water", "card_mage_air_water"},
    {"earth+water", "card_mage_earth_water"},
    {"air+earth+fire", "card_mage_fire_air_earth"},
    {"air+fire+water", "card_mage_fire_air_water"},
    {"earth+fire+water", "card_mage_fire_earth_water"},
    {"air+earth+water", "card_mage_air_earth_water"},
};

namespace {

using IdTable = std::vector<std::pair<std::string, std::string>>;

int element_bit(const std::string& name) {
  const auto& all = ElementalFusion::ELEMENTS;
  auto it = std::find(all.begin(), all.end(), name);
  return it == all.end() ? 0 : 1 << static_cast<int>(it - all.begin());
}

const IdTable* table_listing(const IdTable& table, const std::string& card_id, std::string& key) {
  for (const auto& [k, id] : table) {
    if (id == card_id) {
      key = k;
      return &table;
    }
  }
  return nullptr;
}

// The mask written after a generated-id prefix: decimal digits only, 1..255.
int generated_mask(const std::string& rest) {
  if (rest.empty()) return 0;
  int mask = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return 0;
    mask = std::min(mask * 10 + (c - '0'), 1000);  // capped: any long number is out of range
  }
  return mask <= ElementalFusion::ALL_ELEMENTS_MASK ? mask : 0;
}

std::vector<std::string> names_in_bit_order(int mask) {
  std::vector<std::string> out;
  for (size_t i = 0; i < ElementalFusion::ELEMENTS.size(); ++i) {
    if (mask & (1 << i)) out.push_back(ElementalFusion::ELEMENTS[i]);
  }
  return out;
}

}  // namespace

std::vector<std::string> ElementalFusion::elements_of(const std::string& card_id) {
  if (card_id == COSMOS_ID || card_id == MINOR_COSMOS_ID) return ELEMENTS;
  std::string key;
  if (table_listing(FORM_IDS, card_id, key) || table_listing(MINOR_FORM_IDS, card_id, key)) {
    return text::split(key, '+');
  }
  if (text::starts_with(card_id, MINOR_FORM_PREFIX)) {
    return names_in_bit_order(generated_mask(card_id.substr(std::string(MINOR_FORM_PREFIX).size())));
  }
  if (text::starts_with(card_id, FORM_PREFIX)) {
    return names_in_bit_order(generated_mask(card_id.substr(std::string(FORM_PREFIX).size())));
  }
  return {};
}

int ElementalFusion::mask_of(const std::string& card_id) {
  int mask = 0;
  for (const std::string& name : elements_of(card_id)) mask |= element_bit(name);
  return mask;
}

bool ElementalFusion::is_minor(const std::string& card_id) {
  if (card_id == MINOR_COSMOS_ID || text::starts_with(card_id, MINOR_FORM_PREFIX)) return true;
  std::string key;
  return table_listing(MINOR_FORM_IDS, card_id, key) != nullptr;
}

std::string ElementalFusion::key_of_mask(int mask) {
  std::vector<std::string> names = names_in_bit_order(mask);
  std::sort(names.begin(), names.end());
  return text::join(names, "+");
}

std::string ElementalFusion::id_for_mask(int mask, bool minor) {
  mask &= ALL_ELEMENTS_MASK;
  if (mask == 0) return "";
  if (mask == ALL_ELEMENTS_MASK) return minor ? MINOR_COSMOS_ID : COSMOS_ID;
  std::string key = key_of_mask(mask);
  for (const auto& [k, id] : minor ? MINOR_FORM_IDS : FORM_IDS) {
    if (k == key) return id;
  }
  std::string digits = std::to_string(mask);
  digits.insert(0, 3 - digits.size(), '0');
  return std::string(minor ? MINOR_FORM_PREFIX : FORM_PREFIX) + digits;
}

std::string ElementalFusion::result_id_for_cards(const std::string& id_a, const std::string& id_b) {
  if (id_a == id_b) return "";
  int mask_a = mask_of(id_a);
  int mask_b = mask_of(id_b);
  if (mask_a == 0 || mask_b == 0) return "";
  bool minor = is_minor(id_a);
  if (minor != is_minor(id_b)) return "";
  return id_for_mask(mask_a | mask_b, minor);
}

std::string ElementalFusion::normal_form_id(const std::string& card_id) { return id_for_mask(mask_of(card_id), false); }

int ElementalFusion::shared_count(const std::string& id_a, const std::string& id_b) {
  return std::popcount(static_cast<unsigned>(mask_of(id_a) & mask_of(id_b)));
}

int ElementalFusion::distinct_count(const std::string& id_a, const std::string& id_b) {
  return std::popcount(static_cast<unsigned>(mask_of(id_a) ^ mask_of(id_b)));
}
