#pragma once
// An ability effect as the effect handlers read it, and the same read done
// once per ability when the fight catalogue is built, so that firing an
// ability neither builds its dictionary nor folds the case of its labels.
#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "core/dict.h"
#include "model/combat/use_limit.h"

class CardData;
class CombatEngine;
class CombatUnit;

// The record an effect's visual events are built from: borrowed from a
// compiled ability while unchanged, owned once something writes to it.
class EffectRecordDict {
 public:
  EffectRecordDict() = default;
  explicit EffectRecordDict(Dict owned) : _owned(std::move(owned)) {}
  static EffectRecordDict borrow(const Dict& record) {
    EffectRecordDict r;
    r._borrowed = &record;
    return r;
  }
  const Dict& get() const { return _borrowed ? *_borrowed : _owned; }
  operator const Dict&() const { return get(); }
  // The record to write to: a borrowed one is copied first.
  Dict& own() {
    if (_borrowed) {
      _owned = *_borrowed;
      _borrowed = nullptr;
    }
    return _owned;
  }

 private:
  Dict _owned = Dict::object();
  const Dict* _borrowed = nullptr;
};

// One ability effect as the handlers see it: read once from the record.
struct EffectRecord {
  std::string effect;        // upper-cased
  int value = 0;             // after the per-count
  std::string string_value;  // trimmed; an A/H pair after the per-count
  std::string target;        // upper-cased; "SELF" when the key is absent
  std::string rule;          // recipient_filter, else filter (trimmed)
  std::string filter;        // the record's own filter key (damage, kill, echo, volley)
  int pick_count = 0;        // allies to pick for "RANDOM_ALLIES" (from the per-count)
  EffectRecordDict record;   // what the visual-effect events are built from
};

using EffectHandler = void (*)(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect);

// One card ability read when the catalogue is built: its trigger label, the
// target and filter checks of a trigger, its effect dictionary with and
// without the subject filter, the handlers' reading of each, and the handler.
struct CompiledAbility {
  std::string trigger;     // the upper-cased trigger label
  int trigger_bit = -1;    // its bit among the fired triggers (CombatCatalog::trigger_bit), -1 outside them
  // The trimmed condition is not empty: the condition is read at each firing.
  bool conditional = false;
  UseLimit limit;  // the condition read as a use limit (its stem counts this ability's index on the card)
  // PASSIVE DOUBLE_TRIGGER with the labels as written (untrimmed), and the
  // trigger it doubles (its payload trimmed, upper-cased, synonyms merged)
  // with that trigger's bit (-1 for a text outside the fired triggers).
  bool doubles_trigger = false;
  std::string doubled_trigger;
  int doubled_trigger_bit = -1;
  bool chosen_ally = false;  // aims at an ally the player chooses
  // Passive gifts to neighbours the refresh after every death looks for.
  bool adjacent_aura = false;  // PASSIVE ADJACENT_AURA (labels trimmed)
  // An adjacent aura's stat pair, read from its payload once, and how many
  // times it counts: once (no per-count), once per living neighbour (a
  // per-count of every adjacent unit), or as the per-count reads it.
  enum class AuraTimes : uint8_t { ONCE, LIVING_NEIGHBOURS, PER_COUNT };
  AuraTimes aura_times = AuraTimes::ONCE;
  std::pair<int, int> aura_pair{0, 0};
  bool veils_allies = false;   // PASSIVE VEIL_ALLIES
  bool passive = false;        // the trigger label is PASSIVE
  std::string effect_label;    // the trimmed, upper-cased effect label
  std::string filter;      // the trimmed subject filter
  std::string per;         // the trimmed per-count
  Dict effect;             // the ability's effect dictionary
  Dict effect_unfiltered;  // the same without "filter", once the subject passed it
  EffectRecord record;
  EffectRecord record_unfiltered;
  EffectHandler handler = nullptr;

  // Points the records at this ability's own dictionaries; done once the
  // ability stands where it stays (the records borrow them).
  void bind() {
    record.record = EffectRecordDict::borrow(effect);
    record_unfiltered.record = EffectRecordDict::borrow(effect_unfiltered);
  }
};

// A card's compiled abilities with what the rules ask of all of them at
// once: which fired triggers they answer (a trigger outside the mask finds
// no ability, so the card is passed over), and the passive rules and the
// counters they read.
struct CompiledCard {
  // Bits of the trigger mask above the fired triggers, for card-wide answers
  // that a side's mask (CombatState::side_may_fire) then gives for the whole
  // side: a trigger doubled, an adjacent aura given, allies veiled, a counter
  // badge read.
  static constexpr int DOUBLES_TRIGGER_BIT = 63;
  static constexpr int ADJACENT_AURA_BIT = 62;
  static constexpr int VEILS_ALLIES_BIT = 61;
  static constexpr int READS_COUNTER_BIT = 60;
  static constexpr int FIRST_CAPABILITY_BIT = 60;

  const CardData* card = nullptr;  // the record compiled
  size_t ability_count = 0;        // its ability list's length when compiled
  std::vector<CompiledAbility> abilities;
  uint64_t triggers = 0;         // bits of the abilities' trigger labels, and the capability bits above
  bool passive = false;          // some trigger label is PASSIVE
  bool doubles_triggers = false;  // some ability doubles a trigger
  bool adjacent_aura = false;
  bool veils_allies = false;
  // The counter badges the abilities read (a "streak:" condition, a "fallen:" or "blood:" per-count).
  bool counts_streak = false;
  bool counts_fallen = false;
  bool counts_spilled = false;

  // One bit per passive effect label, by a hash of the label (passive_rule_bit):
  // a rule whose bit is clear is held by no passive of the card.
  uint64_t passive_rules = 0;

  bool may_fire(int bit) const { return bit < 0 || ((triggers >> bit) & 1u); }
  bool may_hold_rule(uint64_t rule_bit) const { return (passive_rules & rule_bit) != 0; }
};

// The bit of a passive rule (a trimmed, upper-cased effect label) in
// CompiledCard::passive_rules. Different labels may share a bit.
constexpr uint64_t passive_rule_bit(std::string_view label) {
  uint64_t h = 1469598103934665603ull;
  for (const char c : label) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return uint64_t{1} << (h >> 58);
}
