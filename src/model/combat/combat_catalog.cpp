/*
 * Turns a list of card records into lookup tables that a fight reads without changing them.
 * Building first fills the maps, the pools and the compiled list, then indexes that list by record
 * address once it has stopped growing. Trigger names take another route: a hash table worked out
 * at compile time maps each fired trigger to its bit, and a full text comparison confirms the hit.
 * Random picks filter a faction pool in its stored order and draw one index from the caller's
 * generator.
 */
#include "model/combat/combat_catalog.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"

std::shared_ptr<const CombatCatalog> CombatCatalog::from_cards(const std::vector<CardPtr>& cards,
                                                               const FactionResolver& resolver) {
  auto catalog = std::make_shared<CombatCatalog>();
  std::vector<std::string> all_factions;
  for (const CardPtr& card : cards) {
    // Null records and records without an id are skipped, since the id is the key of the maps
    // below.
    if (!card || card->id.empty()) continue;
    // A second record under one id would stand in the pools twice and double
    // its chance in every random pick; the first record wins.
    if (catalog->_cards.count(card->id)) {
      Log::warning(text::fmt("CombatCatalog: Duplicate card id '%s'; keeping first entry.", {card->id}));
      continue;
    }
    catalog->_cards.emplace(card->id, card);
    // Cards without abilities get no compiled entry, so compiled_card() answers null for them.
    if (!card->abilities.empty()) catalog->_compiled.push_back(CombatEffects::compile(*card));
    const std::string faction = resolver ? resolver(card->faction) : card->faction;
    catalog->_faction_of.emplace(card->id, faction);
    if (card->is_consumable) continue;
    // Taking the reference creates the pool even if the card is then held back from it. A faction
    // whose cards are all unsold therefore has an empty pool, not a missing one. Consumables leave
    // before this line, so they can be looked up by id but are never drawn.
    std::vector<std::string>& pool = catalog->_faction_pools[faction];
    if (card->not_sold_in_tavern) continue;
    pool.push_back(card->id);
    all_factions.push_back(card->id);
  }
  // The pool across all factions, in card order. The assignment replaces whatever the loop
  // gathered under the same key; those ids are in this list too.
  catalog->_faction_pools[""] = std::move(all_factions);
  catalog->_index_compiled();
  return catalog;
}

std::shared_ptr<const CombatCatalog> CombatCatalog::from_database(const CardDatabase& database) {
  const FactionDatabase* factions = database.factions();
  return from_cards(database.get_all_cards(),
                    [factions](const std::string& raw) { return FactionDatabase::resolve_in(factions, raw); });
}

namespace {

// The fired triggers in a table with one entry per slot: a slot is found
// from the text's length and three of its letters (the fourth, the last and
// the ninth, or the first of a shorter text), with multipliers the
// compiler searches for until no two triggers share a slot.
constexpr size_t TRIGGER_MAX_LENGTH = 32;
constexpr size_t TRIGGER_MIN_LENGTH = 5;  // every hash reads s[3]
// Must stay a power of two, because trigger_slot() reduces the hash with a mask.
constexpr size_t TRIGGER_SLOTS = 256;

// The four bytes of k are the multipliers. With k = 0x01010101 the text "ABCDE" gives 5 + 69 + 65
// + 68 = 207; 207 ^ (207 >> 7) is 206, which is the slot. The caller checks the length first, as a
// text under four letters would be read past its end.
constexpr size_t trigger_slot(std::string_view s, uint32_t k) {
  const uint32_t h = static_cast<uint32_t>(s.size()) * (k & 0xFFu) +
                     static_cast<unsigned char>(s[s.size() - 1]) * ((k >> 8) & 0xFFu) +
                     static_cast<unsigned char>(s[s.size() > 8 ? 8 : 0]) * ((k >> 16) & 0xFFu) +
                     static_cast<unsigned char>(s[3]) * (k >> 24);
  return (h ^ (h >> 7)) & (TRIGGER_SLOTS - 1);
}

// For each slot, at holds an index into FIRED_TRIGGERS, or -1 when the slot is free; fits stays
// false unless the search succeeded.
struct TriggerTable {
  uint32_t k = 0;
  std::array<int8_t, TRIGGER_SLOTS> at{};
  bool fits = false;
};

constexpr TriggerTable build_trigger_table() {
  const auto& keys = CombatEngine::FIRED_TRIGGERS;
  for (uint32_t seed = 1; seed < 1024; ++seed) {
    TriggerTable t{};
    // The OR makes each of the four multipliers odd, so none can be zero and drop its letter from
    // the hash.
    t.k = (seed * 2654435761u) | 0x01010101u;
    for (int8_t& i : t.at) i = -1;
    // With more than 64 triggers every seed counts as a clash, so the search fails and the
    // static_assert below stops the build.
    bool clash = keys.size() > 64;
    for (size_t i = 0; i < keys.size() && !clash; ++i) {
      // A length outside the limits fails for every seed alike, so the search ends here with fits
      // still false.
      if (keys[i].size() < TRIGGER_MIN_LENGTH || keys[i].size() > TRIGGER_MAX_LENGTH) return t;
      int8_t& slot = t.at[trigger_slot(keys[i], t.k)];
      if (slot >= 0) clash = true;
      slot = static_cast<int8_t>(i);
    }
    if (!clash) {
      t.fits = true;
      return t;
    }
  }
  return TriggerTable{};
}

constexpr TriggerTable TRIGGER_TABLE = build_trigger_table();
static_assert(TRIGGER_TABLE.fits, "every fired trigger has a bit of the 64-bit mask and a slot of its own");
static_assert(CombatEngine::FIRED_TRIGGERS.size() <= CompiledCard::FIRST_CAPABILITY_BIT,
              "the fired triggers' bits stay below the capability bits");

// Equal texts of one length, compared eight bytes at a time (the last word
// may overlap the one before it).
bool same_text(const char* a, const char* b, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  const auto word = [](const char* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  // For 20 bytes the loop compares the words at 0 and 8, and the return compares the one at 12, so
  // bytes 12 to 15 are read twice and nothing past the end is read.
  for (size_t at = 0; at + 8 < n; at += 8)
    if (word(a + at) != word(b + at)) return false;
  return word(a + n - 8) == word(b + n - 8);
}

// The shift drops low address bits that alignment tends to make equal. The mask has to be a power
// of two less one.
size_t slot_hash(const CardData* card, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(card) >> 4) * 0x9E3779B97F4A7C15ull) & mask;
}

}  // namespace

void CombatCatalog::_index_compiled() {
  // The list is complete and stays put from here on: the records may borrow
  // from their abilities and the table may point at them.
  for (CompiledCard& entry : _compiled)
    for (CompiledAbility& c : entry.abilities) c.bind();
  // At least twice as many slots as entries: 5 entries need 10, so the table gets 16. Being at
  // most half full, it always has a free slot, and that is what ends the probing for a record it
  // does not hold.
  size_t size = 1;
  while (size < _compiled.size() * 2) size <<= 1;
  _compiled_slots.assign(_compiled.empty() ? 0 : size, CompiledSlot{});
  for (const CompiledCard& compiled : _compiled) {
    size_t i = slot_hash(compiled.card, size - 1);
    while (_compiled_slots[i].card) i = (i + 1) & (size - 1);
    _compiled_slots[i] = {compiled.card, &compiled};
  }
}

const CompiledCard* CombatCatalog::compiled_card(const CardData* card) const {
  if (_compiled_slots.empty() || !card) return nullptr;
  const size_t mask = _compiled_slots.size() - 1;
  // Probes in the same order in which _index_compiled() placed the entries, so a free slot proves
  // the record is not in the table.
  for (size_t i = slot_hash(card, mask);; i = (i + 1) & mask) {
    const CompiledSlot& slot = _compiled_slots[i];
    if (slot.card == card) return slot.compiled->ability_count == card->abilities.size() ? slot.compiled : nullptr;
    if (!slot.card) return nullptr;
  }
}

int CombatCatalog::trigger_bit(std::string_view trigger) {
  if (trigger.size() < TRIGGER_MIN_LENGTH || trigger.size() > TRIGGER_MAX_LENGTH) return -1;
  const int8_t i = TRIGGER_TABLE.at[trigger_slot(trigger, TRIGGER_TABLE.k)];
  if (i < 0) return -1;
  const std::string_view k = CombatEngine::FIRED_TRIGGERS[static_cast<size_t>(i)];
  // Other texts can hash to an occupied slot, so the hit counts just when length and letters
  // agree.
  return k.size() == trigger.size() && same_text(k.data(), trigger.data(), k.size()) ? i : -1;
}

bool CombatCatalog::has_card(const std::string& card_id) const { return _cards.count(card_id) > 0; }

CardPtr CombatCatalog::get_card(const std::string& card_id) const {
  auto it = _cards.find(card_id);
  return it == _cards.end() ? nullptr : it->second;
}

std::string CombatCatalog::get_faction_key(const std::string& card_id) const {
  auto it = _faction_of.find(card_id);
  return it == _faction_of.end() ? std::string() : it->second;
}

const std::vector<std::string>* CombatCatalog::faction_pool(const std::string& faction_key) const {
  auto it = _faction_pools.find(faction_key);
  return it == _faction_pools.end() ? nullptr : &it->second;
}

// A tier of 0 or less accepts every tier. Candidates keep the pool's order, so the same pool,
// filters and generator state give the same card.
std::string CombatCatalog::random_card_id(const std::string& faction_key, DetRng& rng, const std::string& exclude,
                                          int tier) const {
  const std::vector<std::string>* pool = faction_pool(faction_key);
  if (!pool) return "";
  std::vector<const std::string*> candidates;
  candidates.reserve(pool->size());
  for (const std::string& id : *pool) {
    if (id == exclude) continue;
    if (tier > 0) {
      const CardPtr card = get_card(id);
      if (!card || card->tier != tier) continue;
    }
    candidates.push_back(&id);
  }
  if (candidates.empty()) return "";
  // The upper bound is the last index, not the count.
  const int64_t index = rng.randi_range(0, static_cast<int64_t>(candidates.size()) - 1);
  return *candidates[static_cast<size_t>(index)];
}
