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
// end of a fight, strikes, damage, healing and poison, deaths and heroes,
// summons and triggers, conditions and tallies.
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
#include "model/combat/apply_result.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_event_log.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_timers.h"
#include "model/combat/combat_unit.h"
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

  // Which engine field names the subject of a subject trigger.
  enum class Subject { NONE, DYING, KILL_VICTIM, ENTERED };
  static Subject subject_of(std::string_view trigger_key);
  // ON_BUY_PHASE_END / ON_STORE_END count as ON_PHASE_END, ON_BUY_PHASE_START /
  // ON_BUY_START as ON_STORE_START; only when counting doubled triggers.
  static std::string trigger_synonym(const std::string& key);

  // A parsed use-limit condition.
  using LimitSpec = UseLimit;
  // An empty spec when the condition is no use limit; index is the ability's place on its card.
  static LimitSpec _limit_spec(const std::string& condition, int index);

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
  int strike_damage(const CombatUnit* attacker, const CombatUnit* victim) const;
  std::vector<CombatUnit*> scorch_victims(const CombatUnit* attacker, const CombatUnit* target,
                                          const std::vector<CombatUnit*>& taken);

  // ------------------------------------------------------------ damage
  int damage_unit(CombatUnit* unit, int amount, int source_uid, const std::string& kind);
  void add_creatures(CombatUnit* unit, int count);
  int damage_source_side(int source_uid) const;
  void temper(CombatUnit* unit, int source_uid);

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
  void damage_hero(int side, int amount, int source_uid = -1);
  void pay_blood(int side, int amount);
  void raise_hero_max_hp(int side, int amount);
  void heal_hero(int side, int amount);
  void grant_gold(int side, int amount, int source_uid = -1);
  void spend_gold(int side, int amount);
  void grant_income(int side, int amount);

  // ------------------------------------------------------------ summons, moves, triggers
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
      resolve_trigger(unit, trigger.name, trigger.bit);
    else
      _resolve_trigger_text(unit, trigger.name);
  }
  // Any other text (a string, a view, a pointer): its bit is looked up.
  template <typename Text>
    requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_array_v<Text>)
  void resolve_trigger(CombatUnit* unit, const Text& trigger) {
    _resolve_trigger_text(unit, std::string_view(trigger));
  }
  // The same for an upper-case trigger whose CombatCatalog::trigger_bit the caller holds.
  void resolve_trigger(CombatUnit* unit, std::string_view trigger, int trigger_bit);
  int trigger_repeats(int side, const std::string& key) const;
  void resolve_side_trigger(int side, std::string_view trigger);
  void resolve_global_trigger(std::string_view trigger, int context_uid = -1);
  CombatUnit* summon(int side, const std::string& card_id, int slot = -1, int source_uid = -1, int creatures = 1,
                     const CombatUnit* copy_of = nullptr);
  CombatUnit* transform(CombatUnit* unit, const std::string& card_id);
  bool move_unit(CombatUnit* unit, int to_side);
  std::vector<CombatUnit*> adjacent_units(const CombatUnit* unit);
  void mark_skill_used(int side, const std::string& skill_id, const std::string& hero_id);

  // ------------------------------------------------------------ conditions, limits, tallies
  bool side_has_rule(int side, std::string_view effect, int exclude_uid = -1) const;
  // The unit's card has a PASSIVE ability with this effect (CombatEffects::has_effect).
  static bool has_passive(const CombatUnit* unit, std::string_view effect);
  bool condition_met(const CombatUnit* unit, const std::string& condition) const;
  static int limit_used(const CombatUnit* unit, const std::string& stem);
  static void clear_limits(CombatUnit* unit, const std::vector<std::string>& prefixes);
  bool limit_room(const CombatUnit* unit, int index, const std::string& condition) const;
  void limit_spend(CombatUnit* unit, int index, const std::string& condition);
  // The same for a limit read beforehand (a compiled ability's).
  bool limit_room(const CombatUnit* unit, const LimitSpec& spec) const;
  void limit_spend(CombatUnit* unit, const LimitSpec& spec);
  void add_tally(int side, const std::string& key, int amount);
  int spend_tally(int side, const std::string& key);
  void refresh_counter_badges(int side);
  void add_rage(int side);
  int kill_streak(int side) const;

 private:
  friend class CombatEffects;
  friend class BuyBoardOps;

  CombatEventLog _log;
  int _trigger_depth = 0;
  int _strike_depth = 0;
  std::vector<int> _pending_deaths;  // uids, in the order added
  bool _ending = false;
  std::vector<int> _risen_uids;                      // dead units raised once by a transformation
  std::vector<std::pair<int, int>> _transformed_into;  // old uid -> new uid, in the order recorded
  bool _mirroring = false;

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

  // Strikes.
  void _resolve_strike(CombatUnit* attacker, const TargetRef& target);
  bool _resolve_unit_strike(CombatUnit* attacker, CombatUnit* target, bool friendly);
  bool _resolve_hero_strike(CombatUnit* attacker, int hero_side, bool friendly);
  void _resolve_madness(CombatUnit* attacker);
  void _overflow_strike(CombatUnit* attacker, int side, int slot, int amount);
  void _finish_strike(CombatUnit* attacker, int side, bool swift);
  void _flush_pending_deaths();
  bool _hero_fell() const;
  CombatUnit* _nearest_unit(int side, int slot);
  int _retaliation_damage(const CombatUnit* answerer, const CombatUnit* attacker) const;
  bool _skips_retaliation(const CombatUnit* attacker, const CombatUnit* target) const;
  int _reforge_index(const CombatUnit* attacker) const;
  Dict _passive_ability(const CombatUnit* unit, const std::string& effect) const;
  void _apply_on_hit_keywords(CombatUnit* attacker, CombatUnit* victim, int dealt);
  void _vampire_heal(CombatUnit* attacker, const CombatUnit* victim, int dealt);
  void _retaliation_poison(const CombatUnit* defender, CombatUnit* attacker, int dealt);
  void _notify_card_attacked(CombatUnit* attacker, CombatUnit* defender);
  void _reveal_stealth(CombatUnit* attacker);
  CombatUnit* _transformed_successor(CombatUnit* unit);

  // Damage.
  // The marker of a unit hurt in this turn ("combat_only_hurt_t<turn>"),
  // written in place (no allocation) when the turn number changes.
  std::array<char, 48> _hurt_key{};
  size_t _hurt_size = 0;
  int _hurt_turn = -1;
  std::string_view _hurt_marker();
  // The drowning increase: (incoming * 3 + 1) / 2.
  static int _drowned_landed(int incoming);
  bool _pierces(int source_uid, const std::string& kind) const;
  void _poison_any_hit(CombatUnit* unit, int dealt, int source_uid, const std::string& kind);
  void _lose_creatures(CombatUnit* unit, int lost, int source_uid, const std::string& kind);
  void _fire_creature_deaths(CombatUnit* unit, CombatUnit* killer, int count, bool suppress_own = false);
  bool _tempers(const CombatUnit* unit, int source_uid) const;

  // Healing and poison.
  void _heal_temper(CombatUnit* unit);
  void _overheal_growth(CombatUnit* unit, int overflow);
  void _tick_side_poison(int side);
  void _tick_poison(CombatUnit* unit);

  // Deaths.
  struct Legacy {
    CombatUnit* heir = nullptr;
    int attack = 0;
    int health = 0;
  };
  Legacy _legacy_heir(const CombatUnit* unit);
  Dict _death_context(const CombatUnit* unit, int slot, int killer_uid, bool was_defender, bool friendly_fire) const;

  // Triggers.
  void _resolve_side_trigger(int side, std::string_view trigger);
  bool _doubles_summons(int side) const;
  bool _first_strike_swift(const CombatUnit* attacker);
  int _trigger_repeats(int side, std::string_view key, int trigger_bit) const;
  void _resolve_trigger_text(CombatUnit* unit, std::string_view trigger);
  int _subject_uid(Subject subject) const;
};
