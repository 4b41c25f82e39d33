// Bonuses that follow the board from moment to moment (adjacent auras and
// veils) and the hero's AURA passives, which buff each unit once as it enters.
#include "model/combat/board_auras.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

namespace {

int clamp_stat(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

// The living units beside the unit on its row (as CombatEngine::adjacent_units finds them).
int living_neighbours(const CombatState& state, const CombatUnit& unit) {
  if (unit.slot < 0 || !CombatState::is_side(unit.side)) return 0;
  int count = 0;
  for (const int slot : {unit.slot - 1, unit.slot + 1}) {
    if (slot < 0 || slot >= state.slot_count(unit.side)) continue;
    const CombatUnit* u = state.unit_at(unit.side, slot);
    if (u && u->is_alive()) ++count;
  }
  return count;
}

// The adjacent-aura pair a unit's own PASSIVE ADJACENT_AURA abilities want
// now; compiled is the catalogue's reading of its card, when there is one.
std::pair<int, int> wanted_aura(CombatEngine& engine, const CombatUnit* unit, const CompiledCard* compiled) {
  int64_t attack = 0;
  int64_t health = 0;
  if (compiled) {
    // A card compiled without an aura wants none; one with an aura has its
    // pairs read already, and a count of every neighbour needs only its two slots.
    if (!compiled->adjacent_aura) return {0, 0};
    for (size_t i = 0; i < compiled->abilities.size(); ++i) {
      const CompiledAbility& c = compiled->abilities[i];
      if (!c.adjacent_aura) continue;
      int64_t times = 1;
      if (c.aura_times == CompiledAbility::AuraTimes::LIVING_NEIGHBOURS)
        times = living_neighbours(engine.state, *unit);
      else if (c.aura_times == CompiledAbility::AuraTimes::PER_COUNT)
        times = CombatEffects::per_count(engine, unit, compiled->card->abilities[i].per);
      attack += times * c.aura_pair.first;
      health += times * c.aura_pair.second;
    }
    return {clamp_stat(attack), clamp_stat(health)};
  }
  for (const AbilityData& a : unit->get_abilities()) {
    if (!BoardAuras::gives_adjacent_aura(a)) continue;
    const int64_t times = CombatEffects::trimmed(a.per).empty() ? 1 : CombatEffects::per_count(engine, unit, a.per);
    const auto [pa, ph] = CombatEffects::stat_pair(a.string_value, a.effect_value);
    attack += times * pa;
    health += times * ph;
  }
  return {clamp_stat(attack), clamp_stat(health)};
}

void store_or_erase(CombatUnit* unit, const char* key, int value) {
  if (value == 0)
    unit->erase_status(key);
  else
    unit->set_status_int(key, value);
}

// What an aura or veil refresh of a side needs to know, in one walk: whether
// a living unit gives an adjacent aura or veils its allies, and the statuses
// (interned keys, by bit) its living units carry. Without a giver and
// without the status, a refresh of the side changes nothing.
struct SideNeeds {
  bool aura_givers = false;
  bool veil_givers = false;
  uint32_t statuses = 0;
};

// Which of the two gifts the unit's abilities hold: read from the
// catalogue's compiled abilities when the unit holds its record.
void add_givers(const CombatState& state, const CombatUnit& u, SideNeeds& out) {
  const std::vector<AbilityData>& abilities = u.card_data->abilities;
  if (const CompiledCard* compiled = state.catalog ? state.catalog->compiled_card(u) : nullptr) {
    out.aura_givers = out.aura_givers || compiled->adjacent_aura;
    out.veil_givers = out.veil_givers || compiled->veils_allies;
    return;
  }
  for (const AbilityData& a : abilities) {
    out.aura_givers = out.aura_givers || BoardAuras::gives_adjacent_aura(a);
    out.veil_givers = out.veil_givers || BoardAuras::veils_allies(a);
  }
}

SideNeeds side_needs(const CombatState& state, int side) {
  SideNeeds out;
  // Only a side where a giver has stood can have one now.
  const bool may_give = state.side_may_fire(side, CompiledCard::ADJACENT_AURA_BIT) ||
                        state.side_may_fire(side, CompiledCard::VEILS_ALLIES_BIT);
  state.for_each_living(side, [&](const CombatUnit& u) {
    if (may_give && u.card_data && !u.card_data->abilities.empty()) add_givers(state, u, out);
    out.statuses |= u.status_mask();
  });
  return out;
}

// The statuses' bits, found once: the refreshes run after every death.
constexpr int VEIL_BIT = UnitKeywords::key_bit(BoardAuras::VEIL_STATUS);
constexpr int AURA_ATTACK_BIT = UnitKeywords::key_bit(BoardAuras::ADJACENT_AURA_ATTACK);
constexpr int AURA_HEALTH_BIT = UnitKeywords::key_bit(BoardAuras::ADJACENT_AURA_HEALTH);
static_assert(VEIL_BIT >= 0 && AURA_ATTACK_BIT >= 0 && AURA_HEALTH_BIT >= 0, "interned statuses");

constexpr uint32_t VEIL_BITS = 1u << VEIL_BIT;
constexpr uint32_t AURA_BITS = (1u << AURA_ATTACK_BIT) | (1u << AURA_HEALTH_BIT);

bool needs_aura_refresh(const SideNeeds& needs) { return needs.aura_givers || (needs.statuses & AURA_BITS) != 0; }
bool needs_veil_refresh(const SideNeeds& needs) { return needs.veil_givers || (needs.statuses & VEIL_BITS) != 0; }

// The fight-only marker of invisibility a veil gave.
constexpr std::string_view VEIL_MARKER = "combat_only_invisible";
static_assert(VEIL_MARKER.starts_with(std::string_view(CombatEffects::COMBAT_ONLY_PREFIX)) &&
              VEIL_MARKER.substr(std::string_view(CombatEffects::COMBAT_ONLY_PREFIX).size()) == "invisible");

bool gives_veil(const CombatState& state, const CombatUnit& u) {
  if (const CompiledCard* compiled = state.catalog ? state.catalog->compiled_card(u) : nullptr)
    return compiled->veils_allies;
  return CombatEffects::has_effect(&u, "VEIL_ALLIES", "PASSIVE");
}

// No giver can stand on a side without abilities, and only a veiled unit
// has anything to lose: needs says whether either holds, and whether the
// side has a giver now (it was read from the board as it stands).
void refresh_side_veils(CombatEngine& engine, int side, const SideNeeds& needs) {
  if (!needs_veil_refresh(needs)) return;
  CombatState& state = engine.state;
  const bool givers = needs.veil_givers;
  // Changing a unit's statuses moves no unit, so the walk is over the row itself.
  state.for_each_living(side, [&](CombatUnit& unit) {
    CombatUnit* u = &unit;
    const int64_t veiled = u->status_int_bit(VEIL_BIT, BoardAuras::VEIL_STATUS, 0);
    if (givers && veiled == 0) {
      if (gives_veil(state, *u)) return;  // a giver does not veil itself
      if (u->has_tag("invisible")) {
        // Invisible on its own: the veil leaves that alone and is spent on it.
        u->set_status_int(BoardAuras::VEIL_STATUS, 2);
        return;
      }
      u->set_status_int(BoardAuras::VEIL_STATUS, 1);
      u->add_tag("invisible");
      u->set_status(VEIL_MARKER, true);
      if (engine.recording())
        engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "status"}, {"status", "invisible"}});
    } else if (!givers && veiled == 1) {
      u->set_status_int(BoardAuras::VEIL_STATUS, 2);
      // A unit that already revealed itself by striking has nothing more to lose.
      if (u->erase_status(VEIL_MARKER) && u->remove_tag("invisible") && engine.recording())
        engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "stealth_revealed"}});
    }
  });
}

}  // namespace

bool BoardAuras::gives_adjacent_aura(const AbilityData& a) {
  return a.trimmed_trigger_label_is("PASSIVE") && a.trimmed_effect_label_is("ADJACENT_AURA");
}

bool BoardAuras::veils_allies(const AbilityData& a) {
  return a.trigger_label_is("PASSIVE") && a.trimmed_effect_label_is("VEIL_ALLIES");
}

void BoardAuras::refresh(CombatEngine& engine) {
  CombatState& state = engine.state;
  if (!state.started || state.is_over) return;
  // Without a giver on either side and no aura or veil held anywhere the
  // walks below would find nothing to change.
  // A side where no giver has stood has none now (the side masks).
  const auto may_give = [&](int side) {
    return state.side_may_fire(side, CompiledCard::ADJACENT_AURA_BIT) ||
           state.side_may_fire(side, CompiledCard::VEILS_ALLIES_BIT);
  };
  if (!may_give(CombatState::SIDE_A) && !may_give(CombatState::SIDE_B) &&
      !state.any_stored([](const CombatUnit& u) { return (u.status_mask() & (AURA_BITS | VEIL_BITS)) != 0; }))
    return;
  // Units without abilities want no aura; only one that holds an aura has
  // anything to change.
  const std::array<SideNeeds, 2> needs = {side_needs(state, CombatState::SIDE_A), side_needs(state, CombatState::SIDE_B)};
  if (!needs_aura_refresh(needs[0]) && !needs_aura_refresh(needs[1])) {
    // Nothing changed since the walk: it answers the veils too.
    refresh_side_veils(engine, CombatState::SIDE_A, needs[0]);
    refresh_side_veils(engine, CombatState::SIDE_B, needs[1]);
    return;
  }
  // Every pair is read from the board before any unit changes.
  // Runs after every death and arrival: a full board's pairs stay on the stack.
  using Wanted = std::pair<CombatUnit*, std::pair<int, int>>;
  std::array<Wanted, 2 * CombatState::MAX_SLOTS> inline_wanted;
  std::vector<Wanted> more;
  size_t count = 0;
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B})
    state.for_each_living(side, [&](CombatUnit& u) {
      const std::pair<int, int> want =
          wanted_aura(engine, &u, state.catalog ? state.catalog->compiled_card(u) : nullptr);
      // Wanting none and holding none, it has nothing to change.
      if (want.first == 0 && want.second == 0 && (u.status_mask() & AURA_BITS) == 0) return;
      Wanted w{&u, want};
      if (count < inline_wanted.size())
        inline_wanted[count++] = w;
      else
        more.push_back(w);
    });
  for (size_t i = 0; i < count; ++i)
    set_adjacent_aura(engine, inline_wanted[i].first, inline_wanted[i].second.first, inline_wanted[i].second.second);
  for (const auto& [unit, pair] : more) set_adjacent_aura(engine, unit, pair.first, pair.second);
  // An aura changes no unit's veil, veil gift or place on the board: the walk still answers the veils.
  refresh_side_veils(engine, CombatState::SIDE_A, needs[0]);
  refresh_side_veils(engine, CombatState::SIDE_B, needs[1]);
}

void BoardAuras::set_adjacent_aura(CombatEngine& engine, CombatUnit* unit, int want_atk, int want_hp) {
  if (!unit) return;
  const int have_atk = static_cast<int>(unit->status_int_bit(AURA_ATTACK_BIT, ADJACENT_AURA_ATTACK, 0));
  const int have_hp = static_cast<int>(unit->status_int_bit(AURA_HEALTH_BIT, ADJACENT_AURA_HEALTH, 0));
  if (have_atk == want_atk && have_hp == want_hp) return;
  unit->attack = std::max(0, clamp_stat(int64_t{unit->attack} + want_atk - have_atk));
  const int d = clamp_stat(int64_t{want_hp} - have_hp);
  unit->max_health = std::max(1, clamp_stat(int64_t{unit->max_health} + d));
  if (d > 0)
    unit->health = clamp_stat(int64_t{unit->health} + d);
  else
    unit->health = std::max(1, std::min(unit->health, unit->max_health));  // losing a bonus never kills
  store_or_erase(unit, ADJACENT_AURA_ATTACK, want_atk);
  store_or_erase(unit, ADJACENT_AURA_HEALTH, want_hp);
  if (engine.recording()) engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "stats"}});
}

std::string BoardAuras::marker_of(const Dict& skill) { return AURA_PREFIX + dict_str(skill, "id", ""); }

bool BoardAuras::_matches(const Dict& skill, const CombatUnit* unit) {
  if (!unit) return false;
  const std::string rule = text::trim(dict_str(skill, "string_value", ""));
  if (rule == "faction:own") return !unit->faction_key.empty() && text::lower(unit->faction_key) != "neutral";
  if (text::starts_with(rule, "faction:")) return unit->faction_key == rule.substr(8);
  if (text::starts_with(rule, "tag:")) return unit->has_status(rule.substr(4));
  return true;
}

void BoardAuras::apply(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !unit->is_alive() || !CombatState::is_side(unit->side)) return;
  for (const Dict& skill : engine.state.passives_for(unit->side, "AURA")) {
    const std::string marker = marker_of(skill);
    const StatusValue* had = unit->status(marker);
    if ((had && had->truthy()) || !_matches(skill, unit)) continue;
    unit->set_status(marker, true);
    engine.buff_unit(unit, clamp_stat(dict_int64(skill, "value", 0)), clamp_stat(dict_int64(skill, "value2", 0)), true);
  }
}
