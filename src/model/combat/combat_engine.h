#pragma once
// The rules engine of one fight, and the toolbox of board primitives that the
// buy phase uses on a state that never starts. Built on one CombatState, which
// it changes in place; it owns no loop and no clock. Every call reports what it
// changed as an ordered list of events.
//
// Deterministic: the same snapshot (generator included), catalogue and actions,
// with the same elapsed times, always give the same events and final state.
// Every random draw comes from state.rng.
//
// The implementation is split by topic over combat_engine*.cpp: turns and the
// end of a fight, healing, buffs and poison, deaths.
// The engine holds one of each of its parts: StrikeResolver (a strike),
// TriggerResolver (the firing of ability triggers), DamageResolver (a hit on
// a unit, creature deaths, poison ticks), HeroLedger (the heroes' hit points,
// gold), SummonResolver (summons, transformations, moves), AbilityConditions
// (conditions and use limits) and SideTallies (tallies and their badges).
//
// Ability effects, hero skills and passives, auras and reactions are
// CombatEffects' business (combat_effects.h): the engine hands every fired
// ability to CombatEffects::execute(engine, unit, effect) and calls its hooks
// (run_hero_passives, on_unit_entered, react_to_ally, ...) at fixed points.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/ability_conditions.h"
#include "model/combat/apply_result.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_event_log.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_timers.h"
#include "model/combat/combat_unit.h"
#include "model/combat/damage_resolver.h"
#include "model/combat/hero_ledger.h"
#include "model/combat/side_tallies.h"
#include "model/combat/strike_resolver.h"
#include "model/combat/summon_resolver.h"
#include "model/combat/trigger_resolver.h"
#include "model/combat/use_limit.h"

class CombatEngine {
 public:
  static constexpr int MAX_TRIGGER_DEPTH = 24;
  static constexpr const char* LIMIT_COMBAT_PREFIX = "limit_c_";
  static constexpr const char* LIMIT_ROUND_PREFIX = "limit_r_";
  static constexpr const char* HEAL_TEMPER_MARKER = "limit_c_heal_temper";
  static constexpr const char* KILL_STREAK = "kill_streak";
  static constexpr const char* STRUCK_PREFIX = "struck_";
  // Damage kinds that credit their source with creature kills and temper the unit hit.
  static constexpr std::array<const char*, 2> CREDITED_KINDS = {"attack", "cleave"};
  // The only triggers whose abilities still run for a unit already marked dead.
  static constexpr std::array<const char*, 4> RUNS_WHEN_DEAD = {"ON_DEATH", "ON_DEATH_CREATURE", "ON_FRIENDLY_STRIKE",
                                                                "ON_CLEAVE_OR_FRIENDLY_STRIKE"};
  // Every trigger that the fight or the buy-board operations resolve, and
  // PASSIVE, which the rules consult in place instead; an ability with any
  // other trigger never acts (the content checker rejects such cards).
  static constexpr std::array<std::string_view, 41> FIRED_TRIGGERS = {
      "ON_PLAY", "ON_SPAWN", "ON_DEATH", "ON_ANY_DEATH", "ON_KILL", "ON_TAKE_DAMAGE", "ON_ATTACK", "ON_STRIKE_END",
      "ON_TURN_START", "ON_BATTLE_START", "ON_COMBAT_START", "ON_COMBAT_PHASE_END", "ON_STORE_START",
      "ON_BUY_PHASE_START", "ON_BUY_START", "ON_BUY_PHASE_END", "ON_PHASE_END", "ON_STORE_END", "ON_STRIKE",
      "ON_FRIENDLY_STRIKE", "ON_CLEAVE_OR_FRIENDLY_STRIKE", "PASSIVE", "ON_KILL_CREATURE", "ON_DEATH_CREATURE",
      "ON_ANY_DEATH_CREATURE", "ON_HERO_DAMAGED", "ON_HERO_HEALED", "ON_ALLY_KILL", "ON_ALLY_SUMMONED",
      "ON_ALLY_MUTATED", "ON_ALLY_FUSED", "ON_CARAPACE_BROKEN", "ON_FRIENDLY_HIT", "ON_ALLY_FRIENDLY_HIT",
      "ON_ALLY_ENTERED", "ON_ALLY_DAMAGED", "ON_ALLY_CARAPACE_BROKEN", "ON_STEALTH_ATTACK", "ON_ALLY_STEALTH_ATTACK",
      "ON_SURVIVE_DAMAGE", "ON_ENEMY_POISON_DAMAGE"};

  // A parsed use-limit condition.
  using LimitSpec = UseLimit;

  explicit CombatEngine(CombatState& state);
  CombatEngine(const CombatEngine&) = delete;
  CombatEngine& operator=(const CombatEngine&) = delete;

  CombatState& state;
  // No event is recorded at all; rules and state changes are the same.
  bool quiet = false;
  // The match's fight timers: begin() fills each side's time bank from them.
  CombatTimers timers;

  // Context of the running resolution; every operation that sets one puts
  // the previous value back when it ends.
  int kill_victim_uid = -1;
  int dying_uid = -1;
  int entered_uid = -1;
  int chosen_ally_uid = -1;
  int hit_source_uid = -1;
  int skill_side = -1;
  bool sacrificing = false;
  bool fed_returning = false;
  bool combat_summon = false;
  int stealth_uid = -1;
  int ambush_uid = -1;

  // Told of every ability the engine fires, just before the interpreter runs
  // it (unit, trigger key, effect dictionary). A test seam: the program sets
  // none; the tests read which abilities fired, in order and with their
  // filters, which the event list does not show for an ability that changes
  // nothing.
  std::function<void(const CombatUnit&, const std::string&, const Dict&)> ability_observer;

  // ------------------------------------------------------------ the fight
  // first_side: SIDE_A, SIDE_B or CombatRules::FIRST_BY_BOARDS.
  CombatEventList begin(int first_side = CombatState::SIDE_A);
  void spend_time(int side, double seconds);
  ApplyResult apply(const CombatAction& action);

  // ------------------------------------------------------------ events
  // Events go straight into the hash as canonical bytes (see
  // CombatEventLog::stream_to): begin, apply and take_events then hand out
  // empty lists. Null records them again.
  void stream_events_to(EventHash* hash) { _log.stream_to(hash); }
  CombatEventList take_events();
  const CombatEventList& pending_events() const { return _log.events(); }
  // False while quiet: callers can skip building event data nobody records.
  bool recording() const { return !quiet; }
  // Typed events, the own fields in the type's key order (combat_event_record.h).
  void emit_event(CombatEvent::Type type, std::initializer_list<EventField> fields = {}) {
    if (!quiet) _log.emit(type, fields);
  }
  void emit_event(CombatEvent::Type type, const EventFields& fields) {
    if (!quiet) _log.emit(type, fields);
  }
  void emit_unit_event(CombatEvent::Type type, const CombatUnit& unit, std::initializer_list<EventField> fields = {}) {
    if (!quiet) _log.emit_unit(type, unit, fields);
  }
  void emit_unit_event(CombatEvent::Type type, const CombatUnit& unit, const EventFields& fields) {
    if (!quiet) _log.emit_unit(type, unit, fields);
  }
  // Events whose fields come as a dictionary; the data is taken over.
  void emit_event(const std::string& type, Dict data = Dict::object());
  void emit_unit_event(const std::string& type, const CombatUnit& unit, Dict extra = Dict::object());
  void emit_fx(const Dict& ability, int source_uid, int target_uid, int caster_side = -1);
  void emit_fx(const CompiledSkill& skill, int source_uid, int target_uid, int caster_side = -1) {
    if (!quiet) _log.emit_fx(skill, source_uid, target_uid, caster_side);
  }

  // ------------------------------------------------------------ strikes
  int strike_damage(const CombatUnit* attacker, const CombatUnit* victim) const {
    return _strikes.strike_damage(attacker, victim);
  }

  // ------------------------------------------------------------ damage
  // A hit (DamageResolver); the health lost.
  int damage_unit(CombatUnit* unit, int amount, int source_uid, const std::string& kind) {
    return _damage.damage(unit, amount, source_uid, kind);
  }
  void add_creatures(CombatUnit* unit, int count);
  int damage_source_side(int source_uid) const;
  void temper(CombatUnit* unit, int source_uid) { _damage.temper(unit, source_uid); }

  // ------------------------------------------------------------ healing, buffs, statuses, poison
  void damage_unit_splash(CombatUnit* unit, int amount, int source_uid);
  void damage_unit_and_resolve(CombatUnit* unit, int amount, int source_uid);
  int heal_unit(CombatUnit* unit, int amount, int source_uid = -1);
  void buff_unit(CombatUnit* unit, int attack_bonus, int health_bonus, bool raise_max);
  void add_status(CombatUnit* unit, const std::string& status_name);
  void grant_attacks(CombatUnit* unit, int amount);
  void apply_poison(CombatUnit* unit, int amount, int duration);
  void healer_mend(CombatUnit* unit, int amount, int source_uid = -1);
  void cleanse_poison(CombatUnit* unit);

  // ------------------------------------------------------------ deaths, heroes, gold
  void kill_unit(CombatUnit* unit, int killer_uid, bool credit_kill);
  void remove_unit(CombatUnit* unit, const std::string& reason);
  // The heroes' hit points and the sides' gold (HeroLedger).
  void damage_hero(int side, int amount, int source_uid = -1) { _heroes.damage_hero(side, amount, source_uid); }
  void pay_blood(int side, int amount) { _heroes.pay_blood(side, amount); }
  void raise_hero_max_hp(int side, int amount) { _heroes.raise_max_hp(side, amount); }
  void heal_hero(int side, int amount) { _heroes.heal_hero(side, amount); }
  void grant_gold(int side, int amount, int source_uid = -1) { _heroes.grant_gold(side, amount, source_uid); }
  void spend_gold(int side, int amount) { _heroes.spend_gold(side, amount); }
  void grant_income(int side, int amount) { _heroes.grant_income(side, amount); }

  // ------------------------------------------------------------ triggers, summons, moves
  // A trigger written as a literal: its bit (CombatCatalog::trigger_bit, -1
  // for a text outside the fired triggers) is found when the program is
  // compiled, not at every firing of every unit.
  struct TriggerLiteral {
    std::string_view name;
    int bit = -1;
    template <size_t N>
    consteval TriggerLiteral(const char (&s)[N])  // literals convert implicitly
        : name(s, N - 1) {
      for (size_t i = 0; i < FIRED_TRIGGERS.size(); ++i)
        if (FIRED_TRIGGERS[i] == name) bit = static_cast<int>(i);
    }
  };
  void resolve_trigger(CombatUnit* unit, TriggerLiteral trigger) {
    if (trigger.bit >= 0)
      _triggers.resolve(unit, trigger.name, trigger.bit);
    else
      _triggers.resolve_text(unit, trigger.name);
  }
  // Any other text (a string, a view, a pointer): its bit is looked up.
  template <typename Text>
    requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_array_v<Text>)
  void resolve_trigger(CombatUnit* unit, const Text& trigger) {
    _triggers.resolve_text(unit, std::string_view(trigger));
  }
  // The same for an upper-case trigger whose CombatCatalog::trigger_bit the caller holds.
  void resolve_trigger(CombatUnit* unit, std::string_view trigger, int trigger_bit) {
    _triggers.resolve(unit, trigger, trigger_bit);
  }
  int trigger_repeats(int side, const std::string& key) const { return _triggers.repeats(side, key); }
  void resolve_side_trigger(int side, std::string_view trigger) { _triggers.resolve_side(side, trigger); }
  void resolve_global_trigger(std::string_view trigger, int context_uid = -1) {
    _triggers.resolve_global(trigger, context_uid);
  }
  // Summons, transformations and moves (SummonResolver).
  CombatUnit* summon(int side, const std::string& card_id, int slot = -1, int source_uid = -1, int creatures = 1,
                     const CombatUnit* copy_of = nullptr) {
    return _summons.summon(side, card_id, slot, source_uid, creatures, copy_of);
  }
  CombatUnit* transform(CombatUnit* unit, const std::string& card_id) { return _summons.transform(unit, card_id); }
  bool move_unit(CombatUnit* unit, int to_side) { return _summons.move_unit(unit, to_side); }
  std::vector<CombatUnit*> adjacent_units(const CombatUnit* unit);
  void mark_skill_used(int side, const std::string& skill_id, const std::string& hero_id);

  // ------------------------------------------------------------ conditions, limits, tallies
  bool side_has_rule(int side, std::string_view effect, int exclude_uid = -1) const;
  // The unit's card has a PASSIVE ability with this effect (CombatEffects::has_effect).
  static bool has_passive(const CombatUnit* unit, std::string_view effect);
  // Ability conditions and use limits (AbilityConditions).
  bool condition_met(const CombatUnit* unit, const std::string& condition) const {
    return _conditions.met(unit, condition);
  }
  static void clear_limits(CombatUnit* unit, const std::vector<std::string>& prefixes) {
    AbilityConditions::clear(unit, prefixes);
  }
  bool limit_room(const CombatUnit* unit, int index, const std::string& condition) const {
    return _conditions.room(unit, index, condition);
  }
  void limit_spend(CombatUnit* unit, int index, const std::string& condition) {
    _conditions.spend(unit, index, condition);
  }
  bool limit_room(const CombatUnit* unit, const LimitSpec& spec) const { return _conditions.room(unit, spec); }
  void limit_spend(CombatUnit* unit, const LimitSpec& spec) { _conditions.spend(unit, spec); }
  // Side tallies, the kill streak and the counter badges (SideTallies).
  void add_tally(int side, const std::string& key, int amount) { _tallies.add(side, key, amount); }
  int spend_tally(int side, const std::string& key) { return _tallies.spend(side, key); }
  void refresh_counter_badges(int side) { _tallies.refresh_badges(side); }
  void add_rage(int side) { _tallies.add_rage(side); }
  int kill_streak(int side) const { return _tallies.kill_streak(side); }

 private:
  friend class CombatEffects;
  friend class BuyBoardOps;
  friend class StrikeResolver;
  friend class TriggerResolver;
  friend class HeroLedger;

  CombatEventLog _log;
  bool _ending = false;

  // The context of hero passives whose trigger has no subject; one shared
  // empty dictionary instead of a new one per call.
  static const Dict& _no_context();

  // Turn machine.
  // `checked`: the caller has just found the fight not over and changed
  // nothing since, so the end check is not repeated.
  void _start_turn(int side, int hops = 0, bool checked = false);
  void _advance(int side, CombatUnit* attacker, bool swift = false);
  void _revalidate_turn();
  bool _check_end();
  void _end_combat(const std::string& reason, int loser_side = -1);
  void _resolve_timeout(int side);
  void _resolve_end_turn(int side);
  void _emit_turn_started(int side, int follow_up_uid);
  void _fill_time_banks();
  // Whether the side has a ready attacker (CombatRules::ready_attackers is not empty).
  bool _has_ready_attacker(int side) const;

  // Healing and poison.
  void _heal_temper(CombatUnit* unit);
  void _overheal_growth(CombatUnit* unit, int overflow);

  // Deaths.
  struct Legacy {
    CombatUnit* heir = nullptr;
    int attack = 0;
    int health = 0;
  };
  Legacy _legacy_heir(const CombatUnit* unit);
  Dict _death_context(const CombatUnit* unit, int slot, int killer_uid, bool was_defender, bool friendly_fire) const;

  AbilityConditions _conditions{*this};
  DamageResolver _damage{*this};
  HeroLedger _heroes{*this};
  SummonResolver _summons{*this};
  SideTallies _tallies{*this};
  StrikeResolver _strikes{*this};
  TriggerResolver _triggers{*this};
};
