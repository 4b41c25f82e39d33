#pragma once
// A hero skill read once: effect and target as enums, numbers, texts already
// trimmed and folded, the fx fields, and the dictionary it came from (kept for
// to_dict, the server and replays). The rules and the engine read only this,
// so using a skill never looks a key up or folds a case.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dict.h"
#include "model/data/skill_handle.h"

// Whether an ability's or skill's "vfx" shows anything: a non-empty object,
// unless it names a blank picture, as the editor's empty effect ({"path": "",
// ...}) does; a fight announces no effect for that.
bool vfx_shows(const Dict& vfx);

// The skill effects the engine runs, in the engine's table order.
#define QUORVAL_SKILL_EFFECTS(X)                                                                               \
  X(DEAL_DAMAGE) X(AOE_DAMAGE) X(SELF_DAMAGE_AOE) X(HEART_RELEASE) X(APPLY_STATUS_ALL) X(CREDIT) X(ADD_ATTACK) \
  X(LEGION_RAISE) X(GRANT_ATTACK) X(BUY_STATS) X(BUFF_STATUS) X(APPLY_STATUS) X(MUTATE) X(HEAL) X(HEAL_ALL)   \
  X(BUFF_ALL) X(SUMMON) X(SUMMON_COPY) X(SUMMON_FILL) X(SUMMON_SQUAD) X(SUMMON_RANDOM) X(SACRIFICE_HEAL_HERO) \
  X(SELL_UNIT) X(STEAL_UNIT) X(HERO_PAY_BUFF) X(SACRIFICE_BUFF_ALL) X(SACRIFICE_AOE) X(HERO_PAY_GOLD)         \
  X(HERO_PAY_SUMMON) X(SACRIFICE_HEAL_MAX) X(SACRIFICE_OPPOSITE)

class CompiledSkill {
 public:
#define QUORVAL_SKILL_ENUM(name) name,
  // UNKNOWN: an effect the engine does not run (it warns and does nothing).
  enum class Effect : uint8_t { QUORVAL_SKILL_EFFECTS(QUORVAL_SKILL_ENUM) UNKNOWN };
#undef QUORVAL_SKILL_ENUM
  static constexpr size_t EFFECT_COUNT = static_cast<size_t>(Effect::UNKNOWN);

  // The target keys the rules list targets for; NONE is also an empty key,
  // OTHER a key that lists no unit, slot or hero.
  enum class Target : uint8_t {
    NONE,
    FRIENDLY_UNIT,
    ENEMY_UNIT,
    ANY_UNIT,
    FRIENDLY_UNIT_OR_HERO,
    ANY_UNIT_OR_HERO,
    FRIENDLY_MACHINE,
    EMPTY_SLOT,
    OTHER,
  };

  // The phase a skill without "usable_phase" is used in.
  static constexpr const char* DEFAULT_PHASE = "COMBAT_PHASE";

  // False for a null, a non-object or an empty object (no skill at all).
  bool valid = false;
  // "type" folded to lower case is "passive" (a missing type is "active").
  bool passive = false;
  std::string id;            // trimmed
  std::string usable_phase;  // trimmed, upper case; DEFAULT_PHASE when missing
  std::string cooldown;      // "cooldown_type" trimmed, upper case
  // "cooldown_type" exactly as written: the recharge after a use compares it
  // unfolded, as it always has.
  std::string cooldown_raw;
  std::string effect_name;  // "effect" trimmed, upper case
  Effect effect = Effect::UNKNOWN;
  // "effect" exactly "LEGION_RAISE" as written (the legion's own target).
  bool raw_legion_raise = false;
  // The effect name begins with "SACRIFICE" (the consumed unit's ticket).
  bool sacrifice = false;
  Target target = Target::NONE;
  int64_t value = 0;
  int64_t value2 = 0;
  int value_int = 0;  // the same read into an int (clamped)
  int value2_int = 0;
  std::string string_value;  // trimmed

  // The keys a seat's rules compare exactly as written ("" when missing or
  // not a text): the type, phase and id of an unlocked entry, a modifier's
  // trigger ("effect" as written is fx_effect).
  std::string type_raw;
  std::string phase_raw;
  std::string id_raw;
  std::string trigger_raw;

  // The fields of the skill's fx event (see CombatEventLog::emit_fx).
  bool has_fx = false;  // a non-empty "vfx" object or a sound
  Dict vfx = Dict::object();
  std::string sound;       // trimmed
  std::string fx_effect;   // "effect" as written
  std::string fx_status;   // the status an APPLY_STATUS skill names

  // The dictionary the skill was compiled from; null when there was none.
  const Dict& record() const { return _record; }

  static SkillHandle compile(const Dict& skill);
  static std::vector<SkillHandle> compile_all(const std::vector<Dict>& skills);
  // The edge form of a list: each skill's own dictionary, in order (null for a missing handle).
  static std::vector<Dict> records(const std::vector<SkillHandle>& skills);
  static Dict to_dict(const std::vector<SkillHandle>& skills);
  // The skill's dictionary; an empty object for none.
  static const Dict& record_of(const SkillHandle& skill);
  // An array's entries compiled in order; anything else is no list.
  static std::vector<SkillHandle> from_dict(const Dict& skills);
  // Both lists hold the same dictionaries in the same order.
  static bool same(const std::vector<SkillHandle>& a, const std::vector<SkillHandle>& b);
  static bool same(const SkillHandle& a, const SkillHandle& b);
  static const char* effect_label(Effect effect);
  static Effect effect_from_name(std::string_view name);
  static Target target_from_key(std::string_view key);
  // The effects that place a unit: using them needs a free slot.
  bool summons() const;

 private:
  Dict _record;
};
