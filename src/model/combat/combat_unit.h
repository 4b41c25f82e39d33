#pragma once
// One unit on one side of a fight or of a buy-phase board: a card placed on a
// board, possibly a squad of several creatures of that card. Knows nothing of
// the board; the state writes its side and slot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/unit_keywords.h"
#include "model/data/card_ptr.h"
#include "model/data/content_limits.h"

class CombatCatalog;
struct CompiledCard;

// A unit's handle to its card's compiled abilities, set by the catalogue that
// answered (CombatCatalog::bind_compiled) and checked against the asking
// catalogue at every use, so a stale or foreign handle only costs a lookup.
// Not part of the unit's value: units compare equal whatever they hold.
struct CompiledHandle {
  const CompiledCard* card = nullptr;
  bool operator==(const CompiledHandle&) const { return true; }
};
class SnapshotTextReader;

struct PoisonStack {
  int amount = 0;
  int turns_left = 0;
  bool operator==(const PoisonStack&) const = default;
};

// The dictionary form of a unit.
using UnitSnapshot = Dict;
class AbilityData;

// A keyword or status key written as a literal, with its interned bit
// (UnitKeywords::key_bit, -1 for a key that is not interned) found by the compiler.
struct UnitKeyLiteral {
  std::string_view name;
  int bit;
  template <size_t N>
  consteval UnitKeyLiteral(const char (&s)[N])  // literals convert implicitly
      : name(s, N - 1), bit(UnitKeywords::key_bit(std::string_view(s, N - 1))) {}
};

class CombatUnit {
 public:
  static constexpr const char* CARAPACE_TAG = "carapace";
  static constexpr const char* CARAPACE_UP = "carapace_up";
  static constexpr const char* INVISIBLE_KEEP = "invisible_keep";
  static constexpr const char* SQUAD_KW_PREFIX = "squad_kw:";
  // Restored snapshots come from outside; a squad larger than this would make
  // the per-creature keyword lists (one list per creature) unbounded.
  static constexpr int MAX_STACK_COUNT = content_limits::MAX_CREATURES;
  // Whole numbers read from a snapshot are clamped to this magnitude, so later
  // sums and products of stats stay far from overflow.
  static constexpr int64_t SNAPSHOT_INT_LIMIT = content_limits::VALUE_LIMIT;
  static constexpr size_t MAX_SNAPSHOT_TAGS = 256;
  static constexpr size_t MAX_SNAPSHOT_STATUSES = 1024;
  static constexpr size_t MAX_SNAPSHOT_POISON_STACKS = 256;

  int uid = -1;
  int side = 0;
  int slot = -1;
  std::string card_id;
  CardPtr card_data;
  std::string faction_key;
  int attack = 0;
  int health = 0;
  int max_health = 1;
  int base_attack = 0;
  int base_health = 1;
  int max_attacks = 1;
  int attacks_left = 0;
  int stack_count = 1;
  int xp_bounty = 0;
  std::vector<PoisonStack> poison_stacks;
  bool is_dead = false;
  int death_slot = -1;
  std::string instance_key;
  CompiledHandle compiled;

  static CombatUnit from_card_data(const CardPtr& data, const std::string& faction_key = "");
  UnitSnapshot to_dict() const;
  static CombatUnit from_dict(const UnitSnapshot& data, const CombatCatalog* catalog = nullptr);
  static std::vector<std::string> card_tags(const CardData* data);
  static std::string normalize_tag(std::string_view tag);
  static int creatures_alive(int64_t hp, int64_t max_hp, int64_t count);

  bool is_alive() const { return !is_dead && health > 0; }
  bool can_strike() const { return is_alive() && attacks_left > 0 && !has_status("cannot_attack"); }
  bool is_defender() const { return has_status("defender"); }
  bool is_ranged() const { return has_tag("ranged") || has_tag("long_distance"); }
  // A key written as a literal: its bit is found when the program is
  // compiled, not at every question (the rules ask them of every unit at
  // every strike).
  using LiteralKey = UnitKeyLiteral;
  bool has_tag(LiteralKey key) const { return key.bit >= 0 ? _kw.has_tag_bit(key.bit) : _has_tag_other(key.name); }
  bool has_status(LiteralKey key) const {
    return key.bit >= 0 ? (_kw.has_tag_bit(key.bit) || _kw.status_bit_truthy(key.bit)) : _has_status_other(key.name);
  }
  // Any other text (a string, a view, a pointer): the bit is looked up.
  template <typename Text>
    requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_array_v<Text>)
  bool has_tag(const Text& text) const {
    const std::string_view tag(text);
    const int bit = UnitKeywords::key_bit(tag);
    return bit >= 0 ? _kw.has_tag_bit(bit) : _has_tag_other(tag);
  }
  template <typename Text>
    requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_array_v<Text>)
  bool has_status(const Text& text) const {
    const std::string_view name(text);
    const int bit = UnitKeywords::key_bit(name);
    return bit >= 0 ? (_kw.has_tag_bit(bit) || _kw.status_bit_truthy(bit)) : _has_status_other(name);
  }
  std::vector<std::string> gained_tags() const;
  bool owns_invisibility() const;
  bool has_carapace_up() const {
    static constexpr int BIT = UnitKeywords::key_bit(CARAPACE_UP);
    return _kw.status_bit_truthy(BIT);
  }
  const std::vector<AbilityData>& get_abilities() const;
  std::vector<std::vector<std::string>> squad_members() const;

  bool add_tag(std::string_view tag);
  bool remove_tag(std::string_view tag);
  void set_squad_members(const std::vector<std::vector<std::string>>& members);
  bool refresh_carapace();
  void break_carapace();

  // Keywords in the order gained, without duplicates.
  UnitKeywords::TagRange tags() const { return _kw.tags(); }
  std::vector<std::string> tag_list() const { return _kw.tag_list(); }
  // The status store: every tag as true plus the markers and counters that
  // the engine, the effects and the hero skills attach, in the order first set.
  std::span<const UnitKeywords::Entry> statuses() const { return _kw.statuses(); }
  size_t status_count() const { return _kw.status_count(); }
  const StatusValue* status(std::string_view key) const { return _kw.find_status(key); }
  // Whether an interned key (UnitKeywords::key_bit) is stored as a status.
  bool holds_status_bit(int bit) const { return _kw.status_bit_present(bit); }
  // The interned keys held, as bits of UnitKeywords::KEYS.
  uint32_t tag_mask() const { return _kw.tag_mask(); }
  uint32_t status_mask() const { return _kw.status_mask(); }
  void set_status(std::string_view key, bool on) { _kw.set_status(key, StatusValue::flag(on)); }
  void set_status_int(std::string_view key, int64_t value) { _kw.set_status(key, StatusValue::number(value)); }
  int64_t status_int(LiteralKey key, int64_t def = 0) const { return status_int_bit(key.bit, key.name, def); }
  template <typename Text>
    requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_array_v<Text>)
  int64_t status_int(const Text& text, int64_t def = 0) const {
    const std::string_view key(text);
    return status_int_bit(UnitKeywords::key_bit(key), key, def);
  }
  // The same for a key whose bit (UnitKeywords::key_bit) the caller already holds.
  int64_t status_int_bit(int bit, std::string_view key, int64_t def = 0) const {
    const StatusValue* v = _kw.find_status(key, bit);
    return v ? v->value : def;
  }
  bool erase_status(std::string_view key) { return _kw.erase_status(key); }

  // Field by field; the card record compares by identity.
  bool operator==(const CombatUnit& other) const = default;

 private:
  UnitKeywords _kw;

  // The steps of a restore after the plain fields, shared by the dictionary
  // and the text readers and taken in this order: the stack cap, each tag,
  // then (when the snapshot stores them) the statuses, then each poison
  // stack. The three list steps answer false once their limit is reached.
  void _restore_stack_cap();
  bool _restore_tag(std::string_view tag, bool statuses_stored);
  bool _restore_status(std::string_view key, StatusValue value);
  bool _restore_poison(PoisonStack stack);
  friend class SnapshotTextReader;

  bool _has_tag_exact(std::string_view tag) const { return _kw.has_tag(tag); }
  // has_tag and has_status for a key that is not interned.
  bool _has_tag_other(std::string_view tag) const;
  bool _has_status_other(std::string_view name) const;
  bool _status_truthy(std::string_view key) const;
  const StatusKey* _squad_entry_key() const;
  int _member_count() const;
};
