#pragma once
// The fight's read-only view of the card catalogue: cards by id, each card's
// resolved faction, and per-faction pools for random summons. Built once and
// then shared, unchanged, by every state and worker thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/combat/combat_unit.h"
#include "model/combat/effect_record.h"

#include "model/data/card_data.h"

class CardDatabase;
class DetRng;

class CombatCatalog {
 public:
  using FactionResolver = std::function<std::string(const std::string&)>;

  CombatCatalog() = default;
  // The compiled table points into the catalogue itself: it is shared, never copied.
  CombatCatalog(const CombatCatalog&) = delete;
  CombatCatalog& operator=(const CombatCatalog&) = delete;

  static std::shared_ptr<const CombatCatalog> from_cards(const std::vector<CardPtr>& cards,
                                                         const FactionResolver& resolver = nullptr);
  // The card catalogue's full list in its order, factions resolved by the
  // catalogue's own faction catalogue (or the built-in factions without one).
  static std::shared_ptr<const CombatCatalog> from_database(const CardDatabase& database);

  bool has_card(const std::string& card_id) const;
  CardPtr get_card(const std::string& card_id) const;
  std::string get_faction_key(const std::string& card_id) const;
  // One draw from rng when there is a candidate; "" (and no draw) otherwise.
  std::string random_card_id(const std::string& faction_key, DetRng& rng, const std::string& exclude = "",
                             int tier = 0) const;

  // Read-only views for callers that list what the catalogue holds.
  const std::vector<std::string>* faction_pool(const std::string& faction_key) const;
  size_t card_count() const { return _cards.size(); }
  // The same with the card-wide answers; nullptr also when the record's
  // ability list no longer matches what was compiled.
  const CompiledCard* compiled_card(const CardData* card) const;
  // The same for the unit's record, answered by the unit's handle when that
  // names this catalogue's entry for the record (else looked up).
  const CompiledCard* compiled_card(const CombatUnit& unit) const {
    const CompiledCard* held = unit.compiled.card;
    const CardData* card = unit.card_data.get();
    if (held && card && _holds(held) && held->card == card && held->ability_count == card->abilities.size())
      return held;
    return compiled_card(card);
  }
  // The same, and the unit keeps the answer as its handle.
  const CompiledCard* bind_compiled(CombatUnit& unit) const {
    const CompiledCard* found = compiled_card(static_cast<const CombatUnit&>(unit));
    unit.compiled.card = found;
    return found;
  }
  // The trigger's bit in CompiledCard::triggers (its index among
  // CombatEngine::FIRED_TRIGGERS, exact upper-case text), -1 for any other text.
  static int trigger_bit(std::string_view trigger);

 private:
  // Looked up by id for every summon and restored unit, never walked in order.
  std::unordered_map<std::string, CardPtr> _cards;
  std::unordered_map<std::string, std::string> _faction_of;
  std::map<std::string, std::vector<std::string>> _faction_pools;
  // By record: units hold the catalogue's own records.
  std::vector<CompiledCard> _compiled;
  // Whether the entry is one of this catalogue's own (compared by address
  // only: a handle from another catalogue is never read).
  bool _holds(const CompiledCard* entry) const {
    const auto at = reinterpret_cast<uintptr_t>(entry);
    const auto first = reinterpret_cast<uintptr_t>(_compiled.data());
    return at >= first && at < first + _compiled.size() * sizeof(CompiledCard) &&
           (at - first) % sizeof(CompiledCard) == 0;
  }
  // The same entries in an open-addressed table (a power of two in size,
  // empty slots null) with the compiled length of each ability list: every
  // trigger of every unit asks it.
  struct CompiledSlot {
    const CardData* card = nullptr;
    const CompiledCard* compiled = nullptr;
  };
  std::vector<CompiledSlot> _compiled_slots;
  void _index_compiled();
};
