/*
 * Translates card ids to eight-bit element masks and back, so that fusing two cards is a bitwise
 * or. An id is one of the two full-set ids, an id listed in a table, or a prefix followed by the
 * mask in decimal; reading and making ids both try these kinds in that order. The lists behind the
 * lookups are built once from the tables and then only read.
 */
#include "model/data/elemental_fusion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "core/text.h"

// The order fixes the bits: fire 1, air 2, earth 4, water 8, lightning 16, ice 32, light 64, void
// 128. Generated ids contain the mask as a number, so reordering would change what existing ids
// mean.
const std::vector<std::string> ElementalFusion::ELEMENTS = {"fire",      "air", "earth", "water",
                                                            "lightning", "ice", "light", "void"};

// id_for_mask() compares these keys with the sorted text of key_of_mask(). A key written
// "fire+air" would still be read by mask_of(), but its id would never be produced.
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

// Sets without an entry get a generated id: lightning alone, mask 16, becomes "card_mage_form_016"
// in this family.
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

// An unknown name gives 0 and so adds nothing to a mask.
int element_bit(const std::string& name) {
  const auto& all = ElementalFusion::ELEMENTS;
  auto it = std::find(all.begin(), all.end(), name);
  return it == all.end() ? 0 : 1 << static_cast<int>(it - all.begin());
}

// The mask written after a generated-id prefix: decimal digits only, 1..255.
int generated_mask(std::string_view rest) {
  if (rest.empty()) return 0;
  int mask = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return 0;
    mask = std::min(mask * 10 + (c - '0'), 1000);  // capped: any long number is out of range
  }
  // 0 stands for no elements, so "000", "256" and "1x" all read as not elemental, while "019"
  // gives 19: fire, air and lightning.
  return mask <= ElementalFusion::ALL_ELEMENTS_MASK ? mask : 0;
}

// Bit order differs from the alphabetical order of the table keys: mask 3 gives fire, air here,
// but its key is "air+fire".
std::vector<std::string> names_in_bit_order(int mask) {
  std::vector<std::string> out;
  for (size_t i = 0; i < ElementalFusion::ELEMENTS.size(); ++i) {
    if (mask & (1 << i)) out.push_back(ElementalFusion::ELEMENTS[i]);
  }
  return out;
}

// Every answer of elements_of, made on first use: the listed ids' names as
// their keys give them, and each mask's names in bit order.
struct ElementLists {
  struct Listed {
    std::string id;
    std::vector<std::string> names;
    int mask = 0;
  };
  std::vector<Listed> listed;  // the full family's ids first, then the minor one's
  std::array<std::vector<std::string>, ElementalFusion::ALL_ELEMENTS_MASK + 1> by_mask;

  ElementLists() {
    for (int mask = 0; mask <= ElementalFusion::ALL_ELEMENTS_MASK; ++mask)
      by_mask[static_cast<size_t>(mask)] = names_in_bit_order(mask);
    // Copies the static tables, so the first lookup must come after they are initialised, not from
    // another static's constructor that may run earlier.
    for (const IdTable* table : {&ElementalFusion::FORM_IDS, &ElementalFusion::MINOR_FORM_IDS})
      for (const auto& [key, id] : *table) {
        Listed entry{id, text::split(key, '+'), 0};
        for (const std::string& name : entry.names) entry.mask |= element_bit(name);
        listed.push_back(std::move(entry));
      }
  }
  // The first listing of the id, as the tables are searched in order.
  const Listed* find(std::string_view card_id) const {
    for (const Listed& entry : listed)
      if (entry.id == card_id) return &entry;
    return nullptr;
  }
  static const ElementLists& get() {
    // A function-local static is built on the first call, and the language makes that one
    // construction safe across threads.
    static const ElementLists lists;
    return lists;
  }
};

// The mask of a generated id's digits, or -1 when the id has neither prefix.
int prefixed_mask(std::string_view card_id) {
  for (const std::string_view prefix : {std::string_view(ElementalFusion::MINOR_FORM_PREFIX),
                                        std::string_view(ElementalFusion::FORM_PREFIX)})
    if (card_id.starts_with(prefix)) return generated_mask(card_id.substr(prefix.size()));
  return -1;
}

}  // namespace

const std::vector<std::string>& ElementalFusion::elements_of(const std::string& card_id) {
  // The full-set ids stand in neither table and have no generated prefix, so without this test
  // they would count as not elemental.
  if (card_id == COSMOS_ID || card_id == MINOR_COSMOS_ID) return ELEMENTS;
  const ElementLists& lists = ElementLists::get();
  if (const ElementLists::Listed* entry = lists.find(card_id)) return entry->names;
  // Slot 0 holds the empty list, which serves every id that is not elemental. The reference points
  // into static storage and stays valid after the call.
  return lists.by_mask[static_cast<size_t>(std::max(0, prefixed_mask(card_id)))];
}

int ElementalFusion::mask_of(const std::string& card_id) {
  if (card_id == COSMOS_ID || card_id == MINOR_COSMOS_ID) return ALL_ELEMENTS_MASK;
  if (const ElementLists::Listed* entry = ElementLists::get().find(card_id)) return entry->mask;
  return std::max(0, prefixed_mask(card_id));
}

bool ElementalFusion::is_minor(const std::string& card_id) {
  // The prefix alone decides, even with unusable digits; result_id_for_cards() has already
  // rejected such ids by their zero mask.
  if (card_id == MINOR_COSMOS_ID || text::starts_with(card_id, MINOR_FORM_PREFIX)) return true;
  for (const auto& entry : MINOR_FORM_IDS)
    if (entry.second == card_id) return true;
  return false;
}

std::string ElementalFusion::key_of_mask(int mask) {
  std::vector<std::string> names = names_in_bit_order(mask);
  // Sorting makes the text match the table keys; bit order would give "fire+air" for mask 3 and
  // miss "air+fire".
  std::sort(names.begin(), names.end());
  return text::join(names, "+");
}

std::string ElementalFusion::id_for_mask(int mask, bool minor) {
  // Bits above the eight elements are dropped first, so 256 counts as the empty set.
  mask &= ALL_ELEMENTS_MASK;
  if (mask == 0) return "";
  if (mask == ALL_ELEMENTS_MASK) return minor ? MINOR_COSMOS_ID : COSMOS_ID;
  std::string key = key_of_mask(mask);
  for (const auto& [k, id] : minor ? MINOR_FORM_IDS : FORM_IDS) {
    if (k == key) return id;
  }
  std::string digits = std::to_string(mask);
  // The mask is 1 to 254 here, so there are one to three digits and the unsigned subtraction
  // cannot wrap. Fire with lightning, 17, becomes "card_elemental_form_017".
  digits.insert(0, 3 - digits.size(), '0');
  return std::string(minor ? MINOR_FORM_PREFIX : FORM_PREFIX) + digits;
}

std::string ElementalFusion::result_id_for_cards(const std::string& id_a, const std::string& id_b) {
  // Only identical ids are refused. Different ids with overlapping or equal sets still fuse, so
  // the result may be one of the two inputs: card_7001 with card_49021002 gives card_49021002.
  if (id_a == id_b) return "";
  int mask_a = mask_of(id_a);
  int mask_b = mask_of(id_b);
  if (mask_a == 0 || mask_b == 0) return "";
  bool minor = is_minor(id_a);
  if (minor != is_minor(id_b)) return "";
  // Example: card_7001 (1) and card_7002 (2) give mask 3, key "air+fire", and so card_49021002.
  return id_for_mask(mask_a | mask_b, minor);
}

std::string ElementalFusion::normal_form_id(const std::string& card_id) { return id_for_mask(mask_of(card_id), false); }

int ElementalFusion::shared_count(const std::string& id_a, const std::string& id_b) {
  return std::popcount(static_cast<unsigned>(mask_of(id_a) & mask_of(id_b)));
}

int ElementalFusion::distinct_count(const std::string& id_a, const std::string& id_b) {
  // Counts elements that exactly one card has: air+fire (3) against air+earth (6) gives 5, so 2,
  // while shared_count() gives 1. A card that is not elemental counts as the empty set.
  return std::popcount(static_cast<unsigned>(mask_of(id_a) ^ mask_of(id_b)));
}
