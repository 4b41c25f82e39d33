/*
 * Builds a lookup of cards, resolved factions, random-pick pools and compiled abilities, then
 * answers queries from it. Construction runs in two stages: from_cards gathers every record, and
 * only then does _index_compiled bind the abilities and build a hash table pointing at them.
 * Compiled records are found by card address, everything else by id or faction key. Trigger names
 * are matched through a separate table built at compile time.
 */
#include "combat/combat_catalog.h"

#include <array>
#include <cstdint>

#include "combat/combat_effects.h"
#include "combat/combat_engine.h"
#include "combat/det_rng.h"
#include "core/log.h"
#include "core/text.h"
#include "data/card_database.h"
#include "data/faction_database.h"

// Null cards and cards without an id are skipped. With no resolver the card's own faction text
// serves as the key.
std::shared_ptr<const CombatCatalog> CombatCatalog::from_cards(const std::vector<CardPtr>& cards,
                                                               const FactionResolver& resolver) {
  auto catalog = std::make_shared<CombatCatalog>();
  std::vector<std::string> all_factions;
  for (const CardPtr& card : cards) {
    if (!card || card->id.empty()) continue;
    // A second record under one id would stand in the pools twice and double
    // its chance in every random pick; the first record wins.
    if (catalog->_cards.count(card->id)) {
      Log::warning(text::fmt("CombatCatalog: Duplicate card id '%s'; keeping first entry.", {card->id}));
      continue;
    }
    catalog->_cards.emplace(card->id, card);
    if (!card->abilities.empty()) catalog->_compiled.push_back(CombatEffects::compile(*card));
    const std::string faction = resolver ? resolver(card->faction) : card->faction;
    catalog->_faction_of.emplace(card->id, faction);
    // Consumables can still be found by id and faction but enter no pool, so random picks never
    // return them.
    if (card->is_consumable) continue;
    // The pool is created before the sale check, so a faction with only unsold cards has an empty
    // pool rather than none.
    std::vector<std::string>& pool = catalog->_faction_pools[faction];
    if (card->not_sold_in_tavern) continue;
    pool.push_back(card->id);
    all_factions.push_back(card->id);
  }
  // The empty key means all factions. Assigning it last replaces whatever cards with an empty
  // faction key had gathered there.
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

// The fired triggers grouped by length, -1 after the last of each length.
constexpr size_t TRIGGER_MAX_LENGTH = 32;
constexpr size_t TRIGGERS_PER_LENGTH = 8;
struct TriggersByLength {
  // Rows are indexed by text length, 0 to 32; each holds indices into FIRED_TRIGGERS.
  std::array<std::array<int8_t, TRIGGERS_PER_LENGTH>, TRIGGER_MAX_LENGTH + 1> at{};
  bool fits = true;
};

// Anything that does not fit clears the flag, which the static_assert below turns into a build
// error.
constexpr TriggersByLength build_triggers_by_length() {
  TriggersByLength t{};
  for (auto& row : t.at)
    for (int8_t& i : row) i = -1;
  const auto& keys = CombatEngine::FIRED_TRIGGERS;
  if (keys.size() > 64) t.fits = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    const size_t n = keys[i].size();
    if (n == 0 || n > TRIGGER_MAX_LENGTH) {
      t.fits = false;
      continue;
    }
    size_t free = 0;
    while (free < TRIGGERS_PER_LENGTH && t.at[n][free] >= 0) ++free;
    if (free == TRIGGERS_PER_LENGTH) {
      t.fits = false;
      continue;
    }
    t.at[n][free] = static_cast<int8_t>(i);
  }
  return t;
}

constexpr TriggersByLength TRIGGERS_BY_LENGTH = build_triggers_by_length();
static_assert(TRIGGERS_BY_LENGTH.fits, "every fired trigger has a bit of the 64-bit mask and fits the length table");
static_assert(CombatEngine::FIRED_TRIGGERS.size() <= CompiledCard::FIRST_CAPABILITY_BIT,
              "the fired triggers' bits stay below the capability bits");

// The mask must be a power of two minus one, so that the result is a valid slot index.
size_t slot_hash(const CardData* card, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(card) >> 4) * 0x9E3779B97F4A7C15ull) & mask;
}

}  // namespace

void CombatCatalog::_index_compiled() {
  // The list is complete and stays put from here on: the records may borrow
  // from their abilities and the table may point at them.
  for (CompiledCard& entry : _compiled)
    for (CompiledAbility& c : entry.abilities) c.bind();
  // A power of two at least twice the entry count: 3 entries give 8 slots, 5 give 16. The free
  // slots this guarantees are what ends the probing loops.
  size_t size = 1;
  while (size < _compiled.size() * 2) size <<= 1;
  _compiled_slots.assign(_compiled.empty() ? 0 : size, CompiledSlot{});
  for (const CompiledCard& compiled : _compiled) {
    // On a collision the entry moves to the next free slot, wrapping at the end; lookups must walk
    // the same way.
    size_t i = slot_hash(compiled.card, size - 1);
    while (_compiled_slots[i].card) i = (i + 1) & (size - 1);
    _compiled_slots[i] = {compiled.card, &compiled};
  }
}

// Probes from the hashed slot until it meets the card or an empty slot. Cards without abilities
// give null, as does another object with the same id, because addresses are compared.
const std::vector<CompiledAbility>* CombatCatalog::compiled_abilities(const CardData* card) const {
  if (_compiled_slots.empty() || !card) return nullptr;
  const size_t mask = _compiled_slots.size() - 1;
  for (size_t i = slot_hash(card, mask);; i = (i + 1) & mask) {
    const CompiledSlot& slot = _compiled_slots[i];
    if (slot.card == card) return &slot.compiled->abilities;
    if (!slot.card) return nullptr;
  }
}

const CompiledCard* CombatCatalog::compiled_card(const CardData* card) const {
  if (_compiled_slots.empty() || !card) return nullptr;
  const size_t mask = _compiled_slots.size() - 1;
  for (size_t i = slot_hash(card, mask);; i = (i + 1) & mask) {
    const CompiledSlot& slot = _compiled_slots[i];
    // Unlike compiled_abilities, this refuses a record whose ability count no longer equals the
    // card's, so the answer is null after abilities were added or removed.
    if (slot.card == card) return slot.compiled->ability_count == card->abilities.size() ? slot.compiled : nullptr;
    if (!slot.card) return nullptr;
  }
}

// The answer is the trigger's index in FIRED_TRIGGERS, or -1 if it is not listed.
int CombatCatalog::trigger_bit(std::string_view trigger) {
  if (trigger.empty() || trigger.size() > TRIGGER_MAX_LENGTH) return -1;
  // Every trigger starts "ON_": the last letter tells most of one length apart.
  // The texts are short and every firing asks: compared in place, not by a library call.
  const size_t n = trigger.size();
  for (const int8_t i : TRIGGERS_BY_LENGTH.at[n]) {
    // Rows are filled from the front, so the first -1 ends the search.
    if (i < 0) return -1;
    const std::string_view k = CombatEngine::FIRED_TRIGGERS[static_cast<size_t>(i)];
    if (k[n - 1] != trigger[n - 1]) continue;
    size_t at = 0;
    while (at < n && k[at] == trigger[at]) ++at;
    if (at == n) return i;
  }
  return -1;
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

// The pointer refers into the catalogue and must not outlive it; null means the key has no pool.
const std::vector<std::string>* CombatCatalog::faction_pool(const std::string& faction_key) const {
  auto it = _faction_pools.find(faction_key);
  return it == _faction_pools.end() ? nullptr : &it->second;
}

// A tier of 0 or less accepts every tier. Filtering comes before the draw, so each remaining card
// is one entry: from three cards with one excluded, the index range is 0 to 1.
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
  // With no candidates the generator is not advanced.
  if (candidates.empty()) return "";
  const int64_t index = rng.randi_range(0, static_cast<int64_t>(candidates.size()) - 1);
  return *candidates[static_cast<size_t>(index)];
}
