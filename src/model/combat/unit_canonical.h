#pragma once
// A unit's snapshot (CombatUnit::to_dict()) in canonical form, written from its
// fields with the keys in byte order, as the canonical form sorts them. Inline
// so the event log's and the state's writers, which write units in their
// loops, keep it there.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "model/combat/canonical_writer.h"
#include "model/combat/combat_unit.h"

inline void write_unit_canonical(const CombatUnit& u, CanonicalWriter& out) {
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
