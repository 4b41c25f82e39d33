#pragma once
// The ability-effect interpreter with hero skills, passives and auras.
//
// execute() reads one ability effect record once into an EffectRecord
// (normalised keys, the per-count already applied) and hands it to the
// handler registered for its effect key. Handlers live one family per file
// (combat_effects_damage.cpp, combat_effects_summons.cpp, ...) and are listed
// in the single registration table, combat_effects_table.cpp; a new family
// adds its file and its rows there and touches nothing else.
//
// Handler signature (EffectHandler):
//   void handler(CombatEngine& engine, CombatUnit& source, const EffectRecord& effect)
// source is the unit whose ability fires (for a consumed item a unit that
// stands on no slot, uid -2); effect is the normalised record. A handler
// changes the state only through the engine's operations, which emit the
// events, and draws random picks only from engine.state.rng in list order.
//
// The families with rules of their own are classes of their own, which the
// handlers and the engine call: HeroSkills (hero_skills.h), HeroPassives
// (hero_passives.h), BoardAuras (auras and veils, board_auras.h), Devouring
// (own units consumed or reshaped, devouring.h) and Mutations (mutations.h).
// CombatEffects keeps the interpreter, the queries and helpers the families
// share, summons and squads, inheritance, the reactions, the settlements and
// the end-of-fight clean-up; the few calls that the buy phase, the match and
// the bots make through it are handed on to those classes.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/board_auras.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/ability_data.h"
#include "model/combat/effect_record.h"
#include "model/data/compiled_skill.h"
#include "model/combat/hero_passives.h"
#include "model/combat/hero_skills.h"
#include "model/combat/mutations.h"

class CombatEngine;

class CombatEffects {
 public:
  // Unit status marking a side's legion squad.
  static constexpr const char* LEGION = "legion";
  // Prefix of fight-only markers ("combat_only_" + a tag or status, "combat_only_hurt_t" + turn).
  static constexpr const char* COMBAT_ONLY_PREFIX = "combat_only_";
  // Status of a unit summoned for this fight only; it expires when the fight ends.
  static constexpr const char* COMBAT_SUMMON = "combat_summon";
  static constexpr char DROWNED[] = "drowned";  // an array: has_tag finds its bit when compiled
  // Markers of a status lost during the fight, given back by the clean-up.
  static constexpr const char* COMBAT_LOST_PREFIX = "combat_lost_";
  // Side counters of creatures waiting for a free slot ("join_wait:" + card id).
  static constexpr const char* JOIN_WAIT_PREFIX = "join_wait:";
  // Target keys with which a status effect does nothing in the buy phase.
  static constexpr std::array<const char*, 8> ENEMY_TARGETS = {
      "RANDOM_ENEMY", "RANDOM_ENEMY_OR_HERO", "ALL_ENEMIES", "ENEMY", "ENEMY_HERO", "KILLER", "ALL_UNITS", "ALL"};
  // Keywords counted by the per token "keywords" and carried over by absorption.
  static constexpr std::array<const char*, 14> ABSORBED_KEYWORDS = {
      "defender", "carapace", "ranged",    "inspiration",  "swift",   "madness",   "cleave",
      "pierce",   "vampirism", "poison",   "regeneration", "healer", "invisible", "legacy"};

  // The side's first living unit, in slot order, whose "legion" status is true.
  static const CombatUnit* legion_of(const CombatState& state, int side);
  static CombatUnit* legion_of(CombatState& state, int side);

  // ------------------------------------------------------------ queries
  // One of the unit's card abilities has exactly this effect (trimmed,
  // upper-cased label) and exactly this trigger label.
  static bool has_effect(const CombatUnit* unit, std::string_view effect, std::string_view trigger);
  // The unit filter language: comma-separated tokens that must all hold.
  static bool unit_matches(const CombatUnit* unit, const CombatUnit* source, const std::string& rule);
  // The unit's slot; off the board its death slot; -10 with neither.
  static int board_slot(const CombatUnit* unit);
  struct CountersUsed {
    bool streak = false;
    bool fallen = false;
    bool spilled = false;
  };
  // Which counter badges the unit's abilities read (the catalogue's compiled
  // answer when the state's catalogue holds the unit's record).
  static CountersUsed counters_used(const CombatUnit* unit);
  static CountersUsed counters_used(const CardData& card);
  static CountersUsed counters_used(const CombatState& state, const CombatUnit* unit);
  // Sides, A first, with a living unit whose PASSIVE POISON_HEALS_HERO turns poison into hero healing.
  static std::vector<int> poison_healer_sides(const CombatEngine& engine);

  // ------------------------------------------------------------ the interpreter
  // Carries out one ability effect of the source; nothing for a missing source.
  static void execute(CombatEngine& engine, CombatUnit* source, Dict ability);
  // The same for a card ability compiled with the catalogue; unfiltered when
  // the subject filter was already checked (the record then lacks "filter").
  static void execute(CombatEngine& engine, CombatUnit* source, const CompiledAbility& ability, bool unfiltered);
  // The reading of one card ability that execute would do at every firing.
  static CompiledAbility compile(const AbilityData& ability);
  // Every ability of the card, with the card-wide answers.
  static CompiledCard compile(const CardData& card);
  // The handler registered for an effect key (upper case); nullptr when the
  // interpreter has none, in which case execute logs the key as unhandled.
  static EffectHandler handler_for(std::string_view effect_key);
  // The keys that act by being present (their handler does nothing).
  static bool is_passive_marker(std::string_view effect_key);

  // Shared by the effect families.
  static std::vector<CombatUnit*> filter_units(const std::vector<CombatUnit*>& units, const CombatUnit* source,
                                               const std::string& rule);
  static int per_count(CombatEngine& engine, const CombatUnit* source, const std::string& per);
  // "A/H" (plus signs and blanks ignored, a leading minus allowed) gives (A, H); anything else (value, value).
  static std::pair<int, int> stat_pair(const std::string& payload, int value);
  static int random_targets_count(const EffectRecord& effect);
  static int lose_status_count(int value);
  // The general resolver: recipients of a target key, narrowed by the rule.
  static std::vector<CombatUnit*> _stat_recipients(CombatEngine& engine, CombatUnit& source, const std::string& target,
                                                   const std::string& rule);
  // One event per recipient for one or two other units, else one from the source to itself.
  static void _emit_stat_fx(CombatEngine& engine, const EffectRecord& effect, const CombatUnit& source,
                            const std::vector<CombatUnit*>& recipients);
  // One draw of the state's generator over a non-empty list.
  static CombatUnit* _pick(CombatState& state, const std::vector<CombatUnit*>& units);
  // Up to k picks without replacement; an empty list costs no draw.
  static std::vector<CombatUnit*> pick_up_to(CombatState& state, std::vector<CombatUnit*> units, int k);
  // The living units of the source's side in slot order, with or without the source.
  static std::vector<CombatUnit*> living_allies(CombatState& state, const CombatUnit& source, bool with_source);
  static std::vector<CombatUnit*> living_enemies(CombatState& state, const CombatUnit& source);
  // The living unit in the slot right of the source (slot 0 for a unit never on a board).
  static CombatUnit* right_ally(CombatState& state, const CombatUnit& source, bool item_reaches_slot_zero);

  // Combat-only changes (undone by the end-of-fight clean-up).
  static void combat_buff(CombatEngine& engine, CombatUnit* unit, int attack_bonus, int health_bonus);
  static void grant_combat_status(CombatEngine& engine, CombatUnit* unit, const std::string& name);

  // Summons and squads.
  // The trimmed id without a trailing ":combat" (any case), and whether it had one.
  static std::pair<std::string, bool> split_combat_suffix(const std::string& card_id);
  static CombatUnit* summon_for(CombatEngine& engine, int side, const std::string& card_id, int slot = -1,
                                int source_uid = -1, int creatures = 1, bool combat_only = false,
                                const CombatUnit* copy_of = nullptr);
  // The side's first living unit, in slot order, of exactly this card id.
  static CombatUnit* squad_of(CombatState& state, int side, const std::string& card_id);
  // count creatures join the side's squad of the card, or form one; on a full
  // side they wait for a slot during a fight and are lost in the buy phase.
  static void join_squad(CombatEngine& engine, int side, const std::string& card_id, int count, int source_uid = -1,
                         bool mirror = true);
  // Lets creatures waiting for a slot in once the side has room (after each death in a fight).
  static void release_waiting(CombatEngine& engine, int side);

  // ------------------------------------------------------------ reactions and entry
  // Every other living ally of the unit resolves the trigger with the unit as subject.
  static void react_to_ally(CombatEngine& engine, CombatUnit* unit, std::string_view trigger);
  // A unit has entered a board: auras, ally reactions, summon passives.
  static void on_unit_entered(CombatEngine& engine, CombatUnit* unit);
  // The end-of-fight clean-up of fight-only summons, markers, limits, poison and buffs.
  static void clear_combat_statuses(CombatEngine& engine);

  // ------------------------------------------------------------ inheritance, consumption, reactions
  // (combat_effects_inherit.cpp)
  // The unit a death, kill or ally reaction is about (dying, kill victim, entered; a dead unit counts).
  static CombatUnit* _trigger_subject(CombatEngine& engine);
  // True when the killer took the victim over instead of killing it.
  static bool try_enthrall(CombatEngine& engine, CombatUnit* unit, CombatUnit* killer);
  // The return ticket of a unit about to be consumed (empty: it does not come back) and its redemption.
  static Dict fed_ticket(CombatEngine& engine, const CombatUnit* unit);
  static void fed_return(CombatEngine& engine, const Dict& ticket);
  // Raises the shell of every carapace unit of the side, in slot order.
  static void refresh_carapaces(CombatEngine& engine, int side);
  // A smith's PASSIVE REFORGE_ALLY strike on an ally; ability is its effect record.
  static void reforge_ally(CombatEngine& engine, CombatUnit* smith, CombatUnit* ally, const Dict& ability);

  // ------------------------------------------------------------ mutations (Mutations, mutations.h)
  static constexpr const auto& MUTATION_POOL = Mutations::POOL;
  static constexpr const char* MUTATION_STATUS_PREFIX = Mutations::STATUS_PREFIX;
  static void apply_mutation(CombatEngine& engine, CombatUnit* unit, const std::string& mutation_id) {
    Mutations::apply(engine, unit, mutation_id);
  }
  static void apply_random_mutation(CombatEngine& engine, CombatUnit* unit) { Mutations::apply_random(engine, unit); }

  // ------------------------------------------------------------ hero skills (HeroSkills, hero_skills.h)
  static void execute_hero_skill(CombatEngine& engine, int side, const CompiledSkill& skill, const TargetRef& target) {
    HeroSkills::execute(engine, side, skill, target);
  }
  static void execute_hero_skill(CombatEngine& engine, int side, const Dict& skill, const TargetRef& target) {
    HeroSkills::execute(engine, side, skill, target);
  }

  // ------------------------------------------------------------ hero passives (HeroPassives, hero_passives.h)
  static constexpr const char* COMBAT_BUFF_ATTACK = "combat_buff_attack";
  static constexpr const char* COMBAT_BUFF_HEALTH = "combat_buff_health";
  static void run_hero_passives(CombatEngine& engine, int side, std::string_view trigger,
                                const Dict& context = Dict::object()) {
    HeroPassives::run(engine, side, trigger, context);
  }
  static void on_skill_unlocked(CombatEngine& engine, int side, const Dict& skill) {
    HeroPassives::on_unlocked(engine, side, skill);
  }

  // ------------------------------------------------------------ settlements (combat_effects_settlements.cpp)
  // The buy-phase start's settlements of the side's tallies, run in this order
  // before the buy phase's passives: each spends its whole tally, then debt
  // spends that much gold and the other three grant it.
  static void settle_debt(CombatEngine& engine, int side);
  static void settle_pending_gold(CombatEngine& engine, int side);
  static void settle_comeback(CombatEngine& engine, int side);
  static void settle_interest(CombatEngine& engine, int side);

  // ------------------------------------------------------------ reactions (combat_effects_reactions.cpp)
  // The attack a drowned unit lost to attack decay in this fight, given back at its end.
  static constexpr const char* DROWN_ATTACK_LOSS = "drowned_attack_loss";
  // Makes a living unit drowned (once; the clean-up undoes it).
  static void drown(CombatEngine& engine, CombatUnit* unit);
  // A unit that strikes out of invisibility grows by the side's STEALTH_GROWTH modifier.
  static void stealth_growth(CombatEngine& engine, CombatUnit* unit);
  // Every hit a carapace did not absorb; only drowned units react.
  static void on_unit_damaged(CombatEngine& engine, CombatUnit* unit, int amount, int dealt, int source_uid,
                              const std::string& kind);
  // Lethal hero damage may be lowered; each answers the amount to take.
  static int redirect_lethal_damage(CombatEngine& engine, int side, int amount);
  static int guard_lethal_damage(CombatEngine& engine, int side, int amount);
  // surplus: the part of the heal that found no room below the hero's cap.
  static void on_hero_healed(CombatEngine& engine, int side, int healed, int surplus);

  // ------------------------------------------------------------ auras and veils (BoardAuras, board_auras.h)
  static void apply_auras(CombatEngine& engine, CombatUnit* unit) { BoardAuras::apply(engine, unit); }
  // The text without its leading and trailing blanks (as text::trim), in place.
  static std::string_view trimmed(std::string_view s);

  // ------------------------------------------------------------ squads (combat_effects_squads.cpp)
  // The side's SUMMON_STATUS modifier ("card id:status") on a fresh summon.
  static void summon_status(CombatEngine& engine, CombatUnit* unit);
};
