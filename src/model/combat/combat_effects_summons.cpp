// Effect family: summons, squads, transformations, creatures and gold; with
// the summon and squad operations they share with hero skills and passives.
#include "model/combat/combat_effects_summons.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

namespace {

// The source stands as both origin and target of the visual event, for effects that act on no
// other unit at this point.
void fx_self(CombatEngine& engine, const EffectRecord& effect, const CombatUnit& source) {
  engine.emit_fx(effect.record, source.uid, source.uid);
}

// Text that does not parse gives 0, and so does a negative number: "3" gives 3, "-2" and "x" give
// 0. In summon, 0 is also the tier used when none was named.
int whole_or_zero(const std::string& s) {
  int64_t v = 0;
  if (!DetRng::parse_decimal(text::trim(s), v)) return 0;
  return static_cast<int>(std::clamp<int64_t>(v, 0, CombatUnit::SNAPSHOT_INT_LIMIT));
}

}  // namespace

// ======================================================== summons and squads

std::pair<std::string, bool> CombatEffects::split_combat_suffix(const std::string& card_id) {
  // " wolf:COMBAT " comes back as {"wolf", true} and "wolf" as {"wolf", false}. A bare ":combat"
  // gives an empty id with true, which the summon handler turns into a random combat-only unit.
  // The length is tested before the comparison because a shorter id would put its starting point
  // before the text begins.
  const std::string_view id = trimmed(card_id);
  static constexpr std::string_view kSuffix = ":combat";
  // The suffix in any case, compared in place.
  const bool suffixed = id.size() >= kSuffix.size() &&
                        std::equal(kSuffix.begin(), kSuffix.end(), id.end() - kSuffix.size(),
                                   [](char want, char c) { return text::ascii_lower(c) == want; });
  if (suffixed) return {std::string(trimmed(id.substr(0, id.size() - kSuffix.size()))), true};
  return {std::string(id), false};
}

CombatUnit* CombatEffects::summon_for(CombatEngine& engine, int side, const std::string& card_id, int slot,
                                      int source_uid, int creatures, bool combat_only, const CombatUnit* copy_of) {
  // The flag belongs to the whole engine, so it is put back to its earlier value instead of to
  // false: a summon nested inside another must not strip the outer one of its mark.
  const bool saved = engine.combat_summon;
  // Outside a fight nothing is marked: a combat-only summon in the buy phase stays.
  engine.combat_summon = combat_only && engine.state.started;
  CombatUnit* unit = engine.summon(side, card_id, slot, source_uid, creatures, copy_of);
  engine.combat_summon = saved;
  return unit;
}

CombatUnit* CombatEffects::squad_of(CombatState& state, int side, const std::string& card_id) {
  for (CombatUnit* u : state.living_units(side))
    if (u->card_id == card_id) return u;
  return nullptr;
}

// The creatures take one of three ways: they enlarge the side's living squad of that card, they
// wait if the row is full, or they become a new unit in the first empty slot. The squad is looked
// for first, so a full row does not stop an existing squad from growing.
void CombatEffects::join_squad(CombatEngine& engine, int side, const std::string& card_id, int count, int source_uid,
                               bool mirror) {
  CombatState& state = engine.state;
  if (count <= 0 || card_id.empty() || !CombatState::is_side(side)) return;
  // Doubled before the ways part, so that growing, waiting and summoning all work with the same
  // count: 3 becomes 6 in each case.
  if (mirror && state.started && engine._summons.doubles_summons(side)) count = sat::mul(count, 2);
  if (CombatUnit* squad = squad_of(state, side, card_id)) {
    engine.add_creatures(squad, count);
    return;
  }
  if (state.first_empty_slot(side) < 0) {
    // Repeated waits for one card add up under a single counter, which release_waiting reads back.
    // Outside a fight nothing is stored, and creatures that find no room are dropped.
    if (state.started) state.add_counter(side, std::string(JOIN_WAIT_PREFIX) + card_id, count);
    return;
  }
  // Already doubled above: the engine must not mirror this summon again.
  const bool saved = engine._summons.mirroring();
  // Set even when mirror is false. Counts from release_waiting were doubled when they were stored,
  // so 3 queued as 6 must arrive as 6, not 12.
  engine._summons.set_mirroring(true);
  engine.summon(side, card_id, state.first_empty_slot(side), source_uid, count);
  engine._summons.set_mirroring(saved);
}

void CombatEffects::release_waiting(CombatEngine& engine, int side) {
  CombatState& state = engine.state;
  if (!CombatState::is_side(side)) return;
  std::vector<std::string> keys;  // listed first: joining changes the map
  for (const auto& entry : state.counters[static_cast<size_t>(side)])
    if (text::starts_with(entry.first, JOIN_WAIT_PREFIX)) keys.push_back(entry.first);
  for (const std::string& key : keys) {
    // Asked again for each key, since the join before it may have taken the last slot. A key
    // passed over keeps its counter for a later call.
    if (state.first_empty_slot(side) < 0) continue;
    // Read before the erase, and erased before the join: anything queued under the same key while
    // the join runs then starts a fresh counter instead of being wiped.
    const int64_t count = state.counter(side, key);
    state.counters[static_cast<size_t>(side)].erase(key);
    const std::string card_id = key.substr(std::string_view(JOIN_WAIT_PREFIX).size());
    // The 64-bit counter is capped at the stack limit before it is narrowed to int. Source -1
    // stands for no unit, and mirror is off because doubling happened on the way in.
    join_squad(engine, side, card_id, static_cast<int>(std::min<int64_t>(count, CombatUnit::MAX_STACK_COUNT)), -1,
               false);
  }
}

// ================================================================ handlers

namespace effect_handlers {

// string_value names a card, a tier or nothing, each with an optional combat suffix.
// "tier:3:combat" loses its suffix first, then gives tier 3 and an empty card, so a random card is
// drawn and summoned as combat-only.
void summon(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  fx_self(engine, effect, source);
  auto [card, combat_only] = CombatEffects::split_combat_suffix(effect.string_value);
  int tier = 0;
  if (text::starts_with(text::lower(card), "tier:")) {
    // The prefix is matched in lower case, but the number is cut from the text itself after its
    // five characters. Clearing the card is what leads to the random draw below.
    tier = whole_or_zero(card.substr(5));
    card.clear();
  }
  if (card.empty() && state.catalog) card = state.catalog->random_card_id(source.faction_key, state.rng, source.card_id, tier);
  if (card.empty()) {
    Log::warning("CombatEffects: SUMMON missing string_value (unit id).");
    return;
  }
  // A value of 0 or less still summons one creature.
  CombatEffects::summon_for(engine, source.side, card, state.first_empty_slot(source.side), source.uid,
                            std::max(1, effect.value), combat_only);
}

// string_value is taken as the card id as it stands: the tier and combat suffix forms that summon
// understands are not parsed here.
void join_squad(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  fx_self(engine, effect, source);
  CombatEffects::join_squad(engine, source.side, effect.string_value, std::max(1, effect.value), source.uid);
}

void transform(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  CombatState& state = engine.state;
  const bool chosen = effect.target == "CHOSEN_ALLY";
  CombatUnit* subject = &source;
  if (chosen) {
    // The chosen ally may have died or gone since it was picked, so it is looked up by uid and
    // must be a living unit of the same side other than the source.
    subject = state.get_unit(engine.chosen_ally_uid);
    if (!subject || !subject->is_alive() || subject->side != source.side || subject->uid == source.uid) return;
  }
  // A unit about to die is not transformed; a dead one (its own death trigger) is raised.
  if (!subject->is_dead && subject->health <= 0) return;
  engine.emit_fx(effect.record, source.uid, subject->uid);
  std::string card = effect.string_value;
  // Without a named card one is drawn at random: from the chosen ally's faction, with its present
  // card id passed along, or from the source's faction. With no catalogue the card stays empty and
  // the effect ends in the warning.
  if (card.empty() && state.catalog) {
    card = chosen ? state.catalog->random_card_id(subject->faction_key, state.rng, subject->card_id)
                  : state.catalog->random_card_id(source.faction_key, state.rng);
  }
  if (card.empty()) {
    Log::warning("CombatEffects: TRANSFORM missing unit id.");
    return;
  }
  engine.transform(subject, card);
}

void transform_into_victim(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  const CombatUnit* victim = engine.state.get_unit(engine.kill_victim_uid);
  if (!victim || source.is_dead || victim->card_id.empty()) return;
  // Copied out first, so that the transformation does not depend on the victim's record staying as
  // it is. Unlike transform, this handler does not raise a dead source.
  const std::string card = victim->card_id;
  fx_self(engine, effect, source);
  engine.transform(&source, card);
}

// A positive value is the count itself. Otherwise the size of the unit just killed is used: value
// 0 and a victim of 4 creatures add 4, and without a victim nothing happens.
void add_creatures(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  int count = effect.value;
  if (count <= 0) {
    const CombatUnit* victim = engine.state.get_unit(engine.kill_victim_uid);
    count = victim ? std::max(1, victim->stack_count) : 0;
  }
  if (count <= 0) return;
  if (effect.target.empty() || effect.target == "SELF") {
    // A source already at 0 health gains nothing, even if its death has not been carried out yet.
    if (source.is_dead || source.health <= 0) return;
    fx_self(engine, effect, source);
    engine.add_creatures(&source, count);
    return;
  }
  for (CombatUnit* u : CombatEffects::_stat_recipients(engine, source, effect.target, effect.rule)) {
    engine.emit_fx(effect.record, source.uid, u->uid);
    engine.add_creatures(u, count);
  }
}

void add_gold(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  fx_self(engine, effect, source);
  engine.grant_gold(source.side, effect.value, source.uid);
}

void upgrade_discount(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect) {
  // Works only in the buy phase and only for a positive amount. No combat state changes: the event
  // below is the whole result, so without recording the discount leaves no trace.
  if (engine.state.started || !CombatState::is_side(source.side) || effect.value <= 0) return;
  fx_self(engine, effect, source);
  if (!engine.recording()) return;
  engine.emit_event(CombatEvent::Type::UPGRADE_DISCOUNTED,
                    {{"side", source.side}, {"amount", effect.value}, {"source_uid", source.uid}});
}

}  // namespace effect_handlers
