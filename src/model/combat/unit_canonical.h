#pragma once
// A unit's snapshot (CombatUnit::to_dict()) in canonical form, written from its
// fields with the keys in byte order, as the canonical form sorts them. Inline
// so the event log's and the state's writers, which write units in their
// loops, keep it there. A unit is written in place in the writer's block
// when the block has room for the most it can take, without a check per
// piece; a text that needs escapes sends it back to the checked writer.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/combat/canonical_writer.h"
#include "model/combat/combat_unit.h"

namespace unit_canonical {

// Kept inline in the unit's writer: each is a few stores.
#if defined(__GNUC__)
#define QUORVAL_UNIT_INLINE [[gnu::always_inline]] inline
#else
#define QUORVAL_UNIT_INLINE inline
#endif

// The writer's calls, written into room already made: no room checks.
struct InPlace {
  char* p;
  bool plain = true;  // false once a text needed escapes (the bytes are then dropped)

  QUORVAL_UNIT_INLINE void put(char c) { *p++ = c; }
  template <size_t N>
  QUORVAL_UNIT_INLINE void put(const char (&s)[N]) {
    std::memcpy(p, s, N - 1);
    p += N - 1;
  }
  QUORVAL_UNIT_INLINE void integer(int64_t v) {
    if (static_cast<uint64_t>(v) < 10) {
      *p++ = static_cast<char>('0' + v);
    } else if (static_cast<uint64_t>(v) < 100) {
      p[0] = static_cast<char>('0' + v / 10);
      p[1] = static_cast<char>('0' + v % 10);
      p += 2;
    } else {
      p = std::to_chars(p, p + 20, v).ptr;
    }
  }
  QUORVAL_UNIT_INLINE void boolean(bool v) {
    if (v)
      put("true");
    else
      put("false");
  }
  QUORVAL_UNIT_INLINE void text(std::string_view s) {
    const char* in = s.data();
    const char* const end = in + s.size();
    for (; end - in >= 8; in += 8) {
      uint64_t word;
      std::memcpy(&word, in, 8);
      if (!CanonicalWriter::plain_word(word)) {
        plain = false;
        return;
      }
    }
    for (; in != end; ++in)
      if (!CanonicalWriter::plain_char(*in)) {
        plain = false;
        return;
      }
    *p++ = '"';
    std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = '"';
  }
};

// The most bytes a unit's snapshot can take: its keys and punctuation, 20
// per number, and its texts with their quotes.
inline size_t unit_bound(const CombatUnit& u) {
  constexpr size_t FIXED = 512;  // the keys and punctuation (about 250 bytes) and room to spare
  constexpr size_t NUMBER = 20;
  size_t n = FIXED + 12 * NUMBER + u.card_id.size() + u.faction_key.size() + u.instance_key.size();
  for (const auto& entry : u.statuses()) n += entry.first.size() + 4 + NUMBER;
  for (const std::string_view tag : u.tags()) n += tag.size() + 3;
  n += u.poison_stacks.size() * (32 + 2 * NUMBER);
  return n;
}

}  // namespace unit_canonical

#undef QUORVAL_UNIT_INLINE

template <typename Out>
void write_unit_fields(const CombatUnit& u, Out& out) {
  out.put("{\"attack\":");
  out.integer(u.attack);
  out.put(",\"attacks_left\":");
  out.integer(u.attacks_left);
  out.put(",\"base_attack\":");
  out.integer(u.base_attack);
  out.put(",\"base_health\":");
  out.integer(u.base_health);
  out.put(",\"card_id\":");
  out.text(u.card_id);
  out.put(",\"faction_key\":");
  out.text(u.faction_key);
  out.put(",\"health\":");
  out.integer(u.health);
  out.put(",\"instance_key\":");
  out.text(u.instance_key);
  out.put(",\"is_dead\":");
  out.boolean(u.is_dead);
  out.put(",\"max_attacks\":");
  out.integer(u.max_attacks);
  out.put(",\"max_health\":");
  out.integer(u.max_health);
  out.put(",\"poison_stacks\":[");
  for (size_t i = 0; i < u.poison_stacks.size(); ++i) {
    if (i) out.put(',');
    out.put("{\"amount\":");
    out.integer(u.poison_stacks[i].amount);
    out.put(",\"turns_left\":");
    out.integer(u.poison_stacks[i].turns_left);
    out.put('}');
  }
  out.put("],\"side\":");
  out.integer(u.side);
  out.put(",\"slot\":");
  out.integer(u.slot);
  out.put(",\"stack_count\":");
  out.integer(u.stack_count);
  out.put(",\"statuses\":{");
  {
    const auto statuses = u.statuses();
    // Few entries: sorted by pointer, in place on the stack when they fit.
    constexpr size_t INLINE = 48;
    std::array<const UnitKeywords::Entry*, INLINE> inline_order;
    std::vector<const UnitKeywords::Entry*> heap_order;
    const UnitKeywords::Entry** order = inline_order.data();
    if (statuses.size() > INLINE) {
      heap_order.resize(statuses.size());
      order = heap_order.data();
    }
    for (size_t i = 0; i < statuses.size(); ++i) order[i] = &statuses[i];
    std::sort(order, order + statuses.size(),
              [](const UnitKeywords::Entry* a, const UnitKeywords::Entry* b) { return CanonicalWriter::key_before(a->first, b->first); });
    for (size_t i = 0; i < statuses.size(); ++i) {
      if (i) out.put(',');
      out.text(order[i]->first);
      out.put(':');
      if (order[i]->second.boolean)
        out.boolean(order[i]->second.value != 0);
      else
        out.integer(order[i]->second.value);
    }
  }
  out.put("},\"tags\":[");
  bool first = true;
  for (const std::string_view tag : u.tags()) {
    if (!first) out.put(',');
    first = false;
    out.text(tag);
  }
  out.put("],\"uid\":");
  out.integer(u.uid);
  out.put(",\"xp_bounty\":");
  out.integer(u.xp_bounty);
  out.put('}');
}

inline void write_unit_canonical(const CombatUnit& u, CanonicalWriter& out) {
  if (char* room = out.room_for(unit_canonical::unit_bound(u))) {
    unit_canonical::InPlace in_place{room};
    write_unit_fields(u, in_place);
    if (in_place.plain) {
      out.advance_to(in_place.p);
      return;
    }
  }
  write_unit_fields(u, out);
}
