// Hero active skills: one use runs the skill's effect, records the use
// (recharge counter, "skill_used") and may run the effect once more through
// the spell-echo modifier. Validation happened before the call
// (CombatRules::validate_hero_skill); nothing here refuses anything.
//
// Also the summons, legion raises and side-wide damage that hero skills and
// passives share.
#include "model/combat/hero_skills.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/data/content_limits.h"
#include "model/data/elemental_fusion.h"

namespace {

using Units = std::vector<CombatUnit*>;

// One use of a skill, read once.
struct SkillRun {
  CombatEngine& engine;
  int side;
  int value;
  int value2;
  // The text is borrowed from the compiled skill, so a run is valid only while that skill exists.
  const std::string& string_value;
  CombatUnit* unit;  // the target unit, null for other targets or an unknown uid
  bool on_hero;
  int hero_side;            // the hero target's side (the caster's when the reference has none)
  int slot;                 // the target slot, -1 for other targets
  CombatUnit* copy_source;  // SUMMON_COPY only

  CombatState& state() const { return engine.state; }
  int enemy() const { return CombatState::opponent(side); }
  int spell_power() const { return static_cast<int>(state().modifier(side, "SPELL_POWER")); }
  Units own() const { return engine.state.living_units(side); }
};

int target_uid(int64_t field) {
  // A uid outside the int range becomes -1. A bare cast could wrap it round to the uid of some
  // other unit.
  const int64_t uid = TargetRef::value_or(field, -1);
  return uid < 0 || uid > CombatUnit::SNAPSHOT_INT_LIMIT ? -1 : static_cast<int>(uid);
}

void buff_each(CombatEngine& engine, const Units& units, int attack, int health) {
  for (CombatUnit* u : units) engine.buff_unit(u, attack, health, true);
}

// ------------------------------------------------------------ the effects

void deal_damage(SkillRun& r) {
  // Spell power is added for a hero target and a unit target alike.
  const int damage = r.value + r.spell_power();
  if (r.on_hero)
    r.engine.damage_hero(r.hero_side, damage, -1);
  else
    r.engine.damage_unit_and_resolve(r.unit, damage, -1);
}

void aoe_damage(SkillRun& r) { HeroSkills::damage_all(r.engine, r.enemy(), r.value + r.spell_power()); }

void self_damage_aoe(SkillRun& r) {
  // The blood price is paid before the enemies are hit. Spell power raises the damage but not the
  // price.
  r.engine.pay_blood(r.side, r.value2);
  HeroSkills::damage_all(r.engine, r.enemy(), r.value + r.spell_power());
}

void heart_release(SkillRun& r) {
  // The tally is emptied and its charges are turned into damage: 5 charges with value 3 deal 15 to
  // each enemy. Without charges nothing else happens, and spell power is not added.
  const int charges = r.engine.spend_tally(r.side, "heart");
  if (charges <= 0) return;
  HeroSkills::damage_all(r.engine, r.enemy(), charges * std::max(1, r.value));
  const Dict ash = r.state().modifier_skill(r.side, "HEART_ASH");
  if (ash.empty()) return;
  // Only full shares count: 7 charges with an ash value of 3 give +2/+2, and 2 charges give
  // nothing and announce nothing. A missing value counts as 1.
  const int gain = charges / std::max(1, dict_int(ash, "value", 0));
  if (gain <= 0) return;
  r.engine.emit_event(CombatEvent::Type::PASSIVE_FIRED,
                      {{"side", r.side}, {"skill_id", dict_str(ash, "id", "")}, {"trigger", "MODIFIER"}});
  buff_each(r.engine, r.own(), gain, gain);
}

void apply_status_all(SkillRun& r) {
  // Units that already have the status are passed over, so it is not added a second time.
  for (CombatUnit* u : r.own())
    if (!u->has_status(r.string_value)) r.engine.add_status(u, r.string_value);
}

void credit(SkillRun& r) {
  r.engine.grant_gold(r.side, r.value);
  // The gold is paid out now and value2 is recorded as debt, which HeroPassives::run settles at
  // the start of the buy phase. The two values are independent, so the debt can exceed the loan.
  r.engine.add_tally(r.side, "debt", r.value2);
}

void add_attack(SkillRun& r) { r.engine.buff_unit(r.unit, r.value, 0, false); }

void legion_raise(SkillRun& r) {
  // A value of 0 or less raises nothing here, while the passive effect of the same name raises at
  // least one creature.
  if (r.value > 0) HeroSkills::raise_legion(r.engine, r.side, r.string_value, r.value, r.slot);
}

void grant_attack(SkillRun& r) { r.engine.grant_attacks(r.unit, std::max(1, r.value)); }

void buy_stats(SkillRun& r) {
  // value2 is the price in gold; value is bought as both attack and health.
  r.engine.spend_gold(r.side, r.value2);
  r.engine.buff_unit(r.unit, r.value, r.value, true);
}

void buff_status(SkillRun& r) {
  r.engine.buff_unit(r.unit, r.value, r.value2, true);
  r.engine.add_status(r.unit, r.string_value);
}

void apply_status(SkillRun& r) { r.engine.add_status(r.unit, r.string_value); }

void mutate(SkillRun& r) {
  if (r.unit) Mutations::apply_random(r.engine, r.unit);
}

void heal(SkillRun& r) {
  if (r.on_hero)
    r.engine.heal_hero(r.hero_side, r.value);
  else
    r.engine.heal_unit(r.unit, r.value);
}

void heal_all(SkillRun& r) {
  for (CombatUnit* u : r.own()) r.engine.heal_unit(u, r.value);
  // The caster's hero is healed by the same value as the units, after all of them.
  r.engine.heal_hero(r.side, r.value);
}

void buff_all(SkillRun& r) { buff_each(r.engine, r.own(), r.value, r.value2); }

void summon(SkillRun& r) { HeroSkills::summon(r.engine, r.side, r.string_value, std::max(1, r.value), r.slot); }

void summon_copy(SkillRun& r) {
  const CombatUnit* source = r.copy_source;
  if (!source) return;
  // The source supplies the card id and is also passed on as the unit to copy. The call goes
  // straight to summon_for, so the id is not upgraded: the copy keeps the card of its source.
  CombatEffects::summon_for(r.engine, r.side, source->card_id, r.slot, source->uid, 1, true, source);
}

void summon_fill(SkillRun& r) {
  // The slot is left open even if the target names one, which is the difference from SUMMON.
  HeroSkills::summon(r.engine, r.side, r.string_value, std::max(1, r.value), -1);
}

void summon_squad(SkillRun& r) {
  int size = std::max(1, r.value);
  // The size is drawn from value to value2, both included: 2 and 4 give a squad of 2, 3 or 4. If
  // value2 is not larger, the size is fixed and nothing is drawn.
  if (r.value2 > size) size = static_cast<int>(r.state().rng.randi_range(size, r.value2));
  const std::string id = HeroSkills::upgraded_summon_id(r.state(), r.side, r.string_value);
  // The size makes one unit of several creatures, not several units. The grant below fills its
  // attacks up to the maximum: with a maximum of 1 and none left it adds 1, and with 1 left it
  // adds 0.
  CombatUnit* squad = r.engine.summon(r.side, id, r.slot, -1, size);
  // A squad called in mid-fight may strike at once.
  if (squad && squad->is_alive()) r.engine.grant_attacks(squad, std::max(1, squad->max_attacks) - squad->attacks_left);
}

std::vector<std::string> summon_pool(const std::string& list) {
  std::vector<std::string> pool;
  for (const std::string& entry : text::split(list, ','))
    if (!entry.empty()) pool.push_back(entry);
  return pool;
}

void summon_random(SkillRun& r) {
  const std::vector<std::string> pool = summon_pool(r.string_value);
  int slot = r.slot;
  const int rounds = std::min(std::max(1, r.value), content_limits::MAX_SUMMON_ROUNDS);
  for (int round = 0; round < rounds; ++round) {
    if (pool.empty()) break;
    const auto pick = static_cast<size_t>(r.state().rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1));
    // Only the first summon uses the targeted slot, which is then taken; later rounds pass -1. The
    // same card may be drawn more than once.
    HeroSkills::summon(r.engine, r.side, text::trim(pool[pick]), 1, slot);
    slot = -1;
  }
}

void sacrifice_heal_hero(SkillRun& r) {
  if (!r.unit) return;
  // Half the current health, rounded down, is read before the kill: a unit with 7 health restores
  // 3.
  const int restored = std::max(0, r.unit->health) / 2;
  r.engine.kill_unit(r.unit, -1, false);
  r.engine.heal_hero(r.side, restored);
}

void sell_unit(SkillRun& r) {
  // A dead unit cannot be sold, so no gold is paid for one that is already lost.
  if (!r.unit || r.unit->is_dead) return;
  // The price is worked out while the unit is still on the board, because the next line removes
  // it.
  const int price = CombatRules::unit_cost(r.unit) + static_cast<int>(r.state().modifier(r.side, "SELL_BONUS"));
  r.engine.remove_unit(r.unit, CombatEvent::REMOVED_SOLD);
  r.engine.grant_gold(r.side, price);
}

void steal_unit(SkillRun& r) {
  if (!r.unit) return;
  // The cost is read from the unit before it changes sides, and limited to the int range before it
  // is paid.
  r.engine.spend_gold(
      r.side, static_cast<int>(std::min<int64_t>(CombatRules::steal_cost(r.unit), CombatUnit::SNAPSHOT_INT_LIMIT)));
  r.engine.move_unit(r.unit, r.side);
}

void hero_pay_buff(SkillRun& r) {
  r.engine.pay_blood(r.side, r.value2);
  r.engine.buff_unit(r.unit, r.value, 0, false);
}

void sacrifice_buff_all(SkillRun& r) {
  // The kill comes first, so the sacrificed unit is no longer among the living when the others are
  // listed for the buff.
  r.engine.kill_unit(r.unit, -1, false);
  buff_each(r.engine, r.own(), r.value, r.value2);
}

void sacrifice_aoe(SkillRun& r) {
  if (!r.unit) return;
  // The attack is read before the kill, and a negative one counts as 0, which damage_all ignores.
  const int blast = std::max(0, r.unit->attack);
  r.engine.kill_unit(r.unit, -1, false);
  HeroSkills::damage_all(r.engine, r.enemy(), blast);
}

void hero_pay_gold(SkillRun& r) {
  r.engine.pay_blood(r.side, r.value2);
  r.engine.grant_gold(r.side, r.value);
}

void hero_pay_summon(SkillRun& r) {
  r.engine.pay_blood(r.side, r.value2);
  HeroSkills::summon(r.engine, r.side, r.string_value, 1, r.slot);
}

void sacrifice_heal_max(SkillRun& r) {
  if (!r.unit) return;
  // Full maximum health counts here, not what the unit has left: a unit at 2 of 9 restores 9.
  const int restored = std::max(0, r.unit->max_health);
  Devouring::sacrifice(r.engine, r.unit, true);
  r.engine.heal_hero(r.side, restored);
}

void sacrifice_opposite(SkillRun& r) {
  if (!r.unit) return;
  const int blast = std::max(0, r.unit->max_health);
  // Both values are saved before the sacrifice. The slot is needed afterwards to find the nearest
  // enemy, which is chosen only once the effects of the sacrifice are over.
  const int slot = r.unit->slot;
  Devouring::sacrifice(r.engine, r.unit);
  r.engine.damage_unit_and_resolve(HeroSkills::unit_across(r.state(), r.enemy(), slot), blast, -1);
}

using SkillEffect = void (*)(SkillRun&);

// The runner of each effect; every effect has a case, so a new one cannot be forgotten.
SkillEffect skill_effect(CompiledSkill::Effect effect) {
  using E = CompiledSkill::Effect;
  switch (effect) {
    case E::DEAL_DAMAGE: return deal_damage;
    case E::AOE_DAMAGE: return aoe_damage;
    case E::SELF_DAMAGE_AOE: return self_damage_aoe;
    case E::HEART_RELEASE: return heart_release;
    case E::APPLY_STATUS_ALL: return apply_status_all;
    case E::CREDIT: return credit;
    case E::ADD_ATTACK: return add_attack;
    case E::LEGION_RAISE: return legion_raise;
    case E::GRANT_ATTACK: return grant_attack;
    case E::BUY_STATS: return buy_stats;
    case E::BUFF_STATUS: return buff_status;
    case E::APPLY_STATUS: return apply_status;
    case E::MUTATE: return mutate;
    case E::HEAL: return heal;
    case E::HEAL_ALL: return heal_all;
    case E::BUFF_ALL: return buff_all;
    case E::SUMMON: return summon;
    case E::SUMMON_COPY: return summon_copy;
    case E::SUMMON_FILL: return summon_fill;
    case E::SUMMON_SQUAD: return summon_squad;
    case E::SUMMON_RANDOM: return summon_random;
    case E::SACRIFICE_HEAL_HERO: return sacrifice_heal_hero;
    case E::SELL_UNIT: return sell_unit;
    case E::STEAL_UNIT: return steal_unit;
    case E::HERO_PAY_BUFF: return hero_pay_buff;
    case E::SACRIFICE_BUFF_ALL: return sacrifice_buff_all;
    case E::SACRIFICE_AOE: return sacrifice_aoe;
    case E::HERO_PAY_GOLD: return hero_pay_gold;
    case E::HERO_PAY_SUMMON: return hero_pay_summon;
    case E::SACRIFICE_HEAL_MAX: return sacrifice_heal_max;
    case E::SACRIFICE_OPPOSITE: return sacrifice_opposite;
    case E::UNKNOWN: break;
  }
  // Null for UNKNOWN makes run log a warning instead of applying anything.
  return nullptr;
}

bool slot_is_free(const CombatState& state, int side, int slot) {
  // The no-slot value -1 is not in the list, so it counts as not free, just like a taken slot.
  const std::vector<int> free = state.empty_slots(side);
  return std::find(free.begin(), free.end(), slot) != free.end();
}

}  // namespace

// ================================================================ using a skill

void HeroSkills::execute(CombatEngine& engine, int side, const Dict& skill, const TargetRef& target) {
  // The compiled skill lives until the end of this full statement, which covers the whole call
  // that borrows it.
  execute(engine, side, *CompiledSkill::compile(skill), target);
}

void HeroSkills::run(CombatEngine& engine, int side, const Dict& skill, const TargetRef& target) {
  run(engine, side, *CompiledSkill::compile(skill), target);
}

void HeroSkills::execute(CombatEngine& engine, int side, const CompiledSkill& skill, const TargetRef& target) {
  if (!CombatState::is_side(side)) return;
  CombatState& state = engine.state;
  // The effect runs before the use is recorded, so events of the effect come before those of the
  // recharge and the use.
  run(engine, side, skill, target);

  const std::string& id = skill.id;
  if (skill.cooldown_raw == CombatRules::COOLDOWN_EVERY_OTHER_BUY) {
    // Set, not added: a use always starts a fresh two-round recharge.
    const std::string key = std::string(CombatRules::SKILL_RECHARGE_PREFIX) + id;
    state.counters[static_cast<size_t>(side)].set(key, 2);
    if (engine.recording())
      engine.emit_event(CombatEvent::Type::TALLY_CHANGED, {{"side", side}, {"key", key}, {"amount", 2}, {"total", 2}});
  }
  engine.mark_skill_used(side, id, state.hero_ids[static_cast<size_t>(side)]);
  // The echo calls run and not execute, so it records no second use, starts no recharge and cannot
  // echo itself.
  _spell_echo(engine, side, skill, target);
}

void HeroSkills::run(CombatEngine& engine, int side, const CompiledSkill& skill, const TargetRef& target) {
  CombatState& state = engine.state;
  // A target without a side, or with one that is not valid, falls back to the caster's side.
  const int64_t target_side = TargetRef::value_or(target.side, side);
  SkillRun run{engine,
               side,
               skill.value_int,
               skill.value2_int,
               skill.string_value,
               target.is_unit() ? state.get_unit(target_uid(target.uid)) : nullptr,
               target.is_hero(),
               CombatState::is_side(static_cast<int>(target_side)) ? static_cast<int>(target_side) : side,
               target.is_slot() ? TargetRef::int_or(target.slot, -1) : -1,
               skill.effect == CompiledSkill::Effect::SUMMON_COPY ? state.get_unit(target_uid(target.source_uid))
                                                                  : nullptr};

  if (skill.has_fx) {
    // The copied unit is shown first if there is one, then the target unit; -1 stands for neither.
    const int fx_target = run.copy_source ? run.copy_source->uid : run.unit ? run.unit->uid : -1;
    engine.emit_fx(skill, -1, fx_target, side);
  }

  // Effects can run passives or other skills that set the acting side too, so the earlier value is
  // put back at the end.
  const int saved_side = engine.skill_side;
  engine.skill_side = side;
  // A unit that comes back after being consumed is given its ticket before it goes.
  const Dict ticket = skill.sacrifice ? CombatEffects::fed_ticket(engine, run.unit) : Dict::object();
  if (SkillEffect apply = skill_effect(skill.effect))
    apply(run);
  else
    Log::warning(text::fmt("CombatEffects: unhandled hero skill effect '%s'.", {skill.effect_name}));
  // The ticket is redeemed only after the effect, when the consumed unit has left. Skills without
  // a sacrifice pass an empty one.
  CombatEffects::fed_return(engine, ticket);
  engine.skill_side = saved_side;
}

void HeroSkills::_spell_echo(CombatEngine& engine, int side, const CompiledSkill& skill, const TargetRef& target) {
  CombatState& state = engine.state;
  const int64_t every = state.modifier(side, "SPELL_ECHO");
  // Uses outside a running fight neither echo nor count towards the next echo.
  if (every <= 0 || !state.started || state.is_over) return;
  state.add_counter(side, "spells_cast", 1);
  // The use is counted first, so with every at 3 the third, sixth and ninth use echo. If no target
  // is found below, that echo is lost, since the count has already moved on.
  if (state.counter(side, "spells_cast") % every != 0) return;
  const std::optional<TargetRef> echo = _echo_target(state, side, skill, target);
  if (!echo) return;
  const Dict first = state.modifier_skill(side, "SPELL_ECHO");
  engine.emit_event(CombatEvent::Type::PASSIVE_FIRED,
                    {{"side", side}, {"skill_id", dict_str(first, "id", "")}, {"trigger", "MODIFIER"}});
  run(engine, side, skill, *echo);
}

std::optional<TargetRef> HeroSkills::_echo_target(CombatState& state, int side, const CompiledSkill& skill,
                                                     const TargetRef& target) {
  // A summoning skill needs a free slot for its second run; on a full board there is no echo.
  if (skill.summons() && state.first_empty_slot(side) < 0) return std::nullopt;
  if (target.is_unit()) {
    const CombatUnit* unit = state.get_unit(target_uid(target.uid));
    if (!unit) return std::nullopt;
    // A living unit is hit again even if the first use moved it to the other side, because the uid
    // stays the same.
    if (unit->is_alive()) return target;
    // The first use took its unit: the echo takes another of that side.
    const Units living = state.living_units(unit->side);
    if (living.empty()) return std::nullopt;
    return CombatAction::target_unit(CombatEffects::_pick(state, living)->uid);
  }
  // The first use has usually filled its own slot. Passing -1 leaves the place open instead of
  // naming a taken one.
  if (target.is_slot() && !slot_is_free(state, side, TargetRef::int_or(target.slot, -1)))
    return CombatAction::target_slot(side, -1);
  return target;
}

CombatUnit* HeroSkills::unit_across(CombatState& state, int side, int slot) {
  CombatUnit* best = nullptr;
  int best_distance = 0;
  for (CombatUnit* u : state.living_units(side)) {
    // The nearest slot wins: across from slot 2, enemies in slots 0 and 3 are 2 and 1 away, so the
    // one in slot 3 is chosen. On equal distance the earlier in the list stays, and an empty side
    // gives null.
    const int distance = std::abs(u->slot - slot);
    if (!best || distance < best_distance) {
      best = u;
      best_distance = distance;
    }
  }
  return best;
}

// ======================================================= shared hero summons

void HeroSkills::summon(CombatEngine& engine, int side, const std::string& card_id, int count, int slot) {
  // The suffix must come off before the upgrade lookup, which compares whole card ids and would
  // not match with it attached.
  const auto [bare, combat_only] = CombatEffects::split_combat_suffix(card_id);
  const std::string id = upgraded_summon_id(engine.state, side, bare);
  for (int round = 0; round < count; ++round) {
    // Checked before each round, since an arriving unit can fill the board. The requested slot
    // serves the first summon only.
    if (engine.state.first_empty_slot(side) < 0) break;
    CombatEffects::summon_for(engine, side, id, slot, -1, 1, combat_only);
    slot = -1;
  }
}

std::string HeroSkills::upgraded_summon_id(const CombatState& state, int side, const std::string& card_id) {
  // With the ascension on the side the function returns at once, so the skeleton upgrade below is
  // not consulted, not even for cards without the mage prefix.
  for (const Dict& p : state.passives_for(side, "ON_UNLOCK"))
    if (dict_str(p, "effect", "") == "ELEMENTAL_ASCENSION")
      return text::starts_with(card_id, "card_mage_") ? ElementalFusion::normal_form_id(card_id) : card_id;
  const Dict upgrade = state.modifier_skill(side, "SKELETON_UPGRADE");
  if (!upgrade.empty()) {
    // The upgrade is written as "from>to". Text with another number of parts, or a different left
    // side, leaves the card id as it is.
    const std::vector<std::string> parts = text::split(dict_str(upgrade, "string_value", ""), '>');
    if (parts.size() == 2 && text::trim(parts[0]) == card_id) return text::trim(parts[1]);
  }
  return card_id;
}

void HeroSkills::raise_legion(CombatEngine& engine, int side, const std::string& card_id, int count, int slot) {
  if (count <= 0) return;
  CombatState& state = engine.state;
  // A side with a legion adds the creatures to it, and then the card id and slot are ignored and
  // no free slot is needed.
  CombatUnit* legion = CombatEffects::legion_of(state, side);
  if (legion) {
    engine.add_creatures(legion, count);
  } else {
    if (state.first_empty_slot(side) < 0) return;
    const std::string id = upgraded_summon_id(state, side, card_id.empty() ? "card_5001" : card_id);
    // A requested slot that is taken or invalid is replaced by -1. The count becomes the number of
    // creatures in this one unit.
    legion = engine.summon(side, id, slot_is_free(state, side, slot) ? slot : -1, -1, count);
    if (!legion || !legion->is_alive()) return;
    // The mark is what the passive legion_raise checks on a fallen unit, so that a legion's own
    // death raises no successor. It is set only on a unit that survived its arrival.
    legion->set_status(CombatEffects::LEGION, true);
    if (engine.recording())
      engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *legion, {{"reason", "status"}, {"status", CombatEffects::LEGION}});
  }
  // The bonus is paid for the creatures added now, not for the whole legion: a bonus of 2 with
  // three new creatures gives +6 attack. Earlier creatures had theirs when they joined.
  const int64_t bonus = state.modifier(side, "LEGION_ATTACK");
  if (bonus > 0 && legion->is_alive())
    engine.buff_unit(legion, static_cast<int>(std::min<int64_t>(bonus * count, CombatUnit::SNAPSHOT_INT_LIMIT)), 0,
                     false);
}

void HeroSkills::raise_in_place(CombatEngine& engine, int side, const std::string& card_id, int slot) {
  // Any free slot passes this test; the slot asked for is handed to the engine as it is.
  if (engine.state.first_empty_slot(side) < 0) return;
  CombatUnit* risen = engine.summon(side, upgraded_summon_id(engine.state, side, card_id), slot, -1);
  if (!risen || !risen->is_alive()) return;
  // was_raised reads this mark, and through it the passive gate refuses to raise the same unit a
  // second time.
  risen->set_status(RISEN, true);
  if (engine.recording())
    engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *risen, {{"reason", "status"}, {"status", RISEN}});
}

bool HeroSkills::was_raised(const CombatState& state, const Dict& context) {
  const CombatUnit* unit = state.get_unit(dict_int(context, "uid", -1));
  if (!unit) return false;
  // The status can be absent or present with a false value, and neither counts as raised.
  const StatusValue* risen = unit->status(RISEN);
  return risen && risen->truthy();
}

void HeroSkills::damage_all(CombatEngine& engine, int side, int amount) {
  if (amount <= 0) return;
  std::vector<int> uids;  // listed once: deaths on the way do not reorder the rest
  for (const CombatUnit* u : engine.state.living_units(side)) uids.push_back(u->uid);
  // Each unit is looked up again by uid just before its hit, because a pointer kept from the start
  // could be stale after earlier hits were resolved. Units that arrive during the loop are not
  // hit.
  for (int uid : uids) engine.damage_unit_and_resolve(engine.state.get_unit(uid), amount, -1);
}
