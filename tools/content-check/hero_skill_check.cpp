/*
 * Walks every hero's skills, collects the vocabulary names they use, and turns each mismatch into
 * one line of text. Checker drives the walk and asks ModelVocabulary, which finds out what the
 * model supports by running it on a small probe board and reading the log or the targets it
 * offers. Names that pass go into per-kind sets, so the unused-entry report has to come after the
 * last hero. Both classes keep state for a single pass; print_all loads the heroes, prints the
 * lines and settles the exit status.
 */
#include "hero_skill_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "core/dict.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_database.h"

// Entries must be upper case without surrounding spaces, because key_of normalises a skill's
// effect that way before looking it up here. The order of this list is also the order in which
// unused and unknown entries are printed.
const std::vector<std::string> HeroSkillCheck::ACTIVE_EFFECTS = {
    "DEAL_DAMAGE",        "AOE_DAMAGE",   "SELF_DAMAGE_AOE",     "HEART_RELEASE", "APPLY_STATUS_ALL",
    "CREDIT",             "ADD_ATTACK",   "LEGION_RAISE",        "GRANT_ATTACK",  "BUY_STATS",
    "BUFF_STATUS",        "APPLY_STATUS", "MUTATE",              "HEAL",          "HEAL_ALL",
    "BUFF_ALL",           "SUMMON",       "SUMMON_COPY",         "SUMMON_FILL",   "SUMMON_SQUAD",
    "SUMMON_RANDOM",      "SACRIFICE_HEAL_HERO", "SELL_UNIT",    "STEAL_UNIT",    "HERO_PAY_BUFF",
    "SACRIFICE_BUFF_ALL", "SACRIFICE_AOE", "HERO_PAY_GOLD",      "HERO_PAY_SUMMON", "SACRIFICE_HEAL_MAX",
    "SACRIFICE_OPPOSITE"};

// Compared with the effect exactly as the skill writes it. Names such as SUMMON and AOE_DAMAGE
// stand in the active list too: the two kinds run through different model code and are counted as
// used separately.
const std::vector<std::string> HeroSkillCheck::PASSIVE_EFFECTS = {
    "HEAL_HERO",          "HEAL_HERO_IF_BELOW", "ADD_MAX_HP",          "ADD_GOLD",
    "ADD_INCOME",         "GOLD_PER_MISSING_HP", "COMEBACK_GOLD",      "COMEBACK_INVEST",
    "GOLD_PER_LOST_UNIT", "INTEREST",           "HEART_CHARGE",        "HEART_BLAZE",
    "GOLD_HOARD",         "AOE_DAMAGE",         "DAMAGE_RANDOM_ENEMY", "DAMAGE_RANDOM_ENEMY_BY_HEAL",
    "EXPLODE_ON_FRIENDLY_FIRE", "DROWN_RANDOM_ENEMY", "DROWN_KILLER_IF_DEFENDER", "DROWN_ALL_ENEMIES",
    "HEAL_ALL",           "HEAL_MOST_WOUNDED",  "BUFF_SURVIVORS",      "BUFF_OTHER_ALLIES",
    "BUFF_RANDOM_ALLY",   "BUFF_FACTION",       "BUFF_TAGGED",         "BUFF_WEAKEST",
    "BUFF_ALL_SELF_DAMAGE", "BUFF_KILLER",      "COMBAT_BUFF_KILLER",  "BUFF_PURCHASED",
    "ADD_ATTACK",         "STATUS_RANDOM_ALLY", "GRANT_COMBAT_STATUS", "COMBAT_STATUS_STRONGEST",
    "ELEMENTAL_ASCENSION", "GROW_ALL",          "SUMMON",              "SUMMON_FILL",
    "SUMMON_RANDOM",      "SUMMON_RANDOM_SLOT", "SUMMON_OR_BUFF",      "SUMMON_IN_PLACE",
    "MACHINE_SCRAP",      "LEGION_RAISE",       "LEGION_FILL"};

// No table in the model holds these: each is read by name where its rule
// applies, and a MODIFIER passive itself never runs.
const std::vector<std::string> HeroSkillCheck::MODIFIER_EFFECTS = {
    "SPELL_POWER",    "SPELL_ECHO",     "HEART_ASH",          "SELL_BONUS",           "TAVERN_DISCOUNT",
    "FREE_REROLL",    "BLOOD_PRICE",    "LEGION_ATTACK",      "SKELETON_UPGRADE",     "SUMMON_STATUS",
    "STEALTH_GROWTH", "STEALTH_AMBUSH", "DROWN_ATTACK_DECAY", "DROWN_NO_RETALIATION", "DROWN_SPLASH",
    "OVERHEAL_TO_GOLD", "LETHAL_REDIRECT", "LETHAL_GUARD",    "HEAL_TEMPER",          "OVERHEAL_MAX_HP"};

// NONE must stay listed, since a skill that names no target is looked up under it.
const std::vector<std::string> HeroSkillCheck::TARGETS = {
    "ENEMY_UNIT", "FRIENDLY_UNIT", "ANY_UNIT", "FRIENDLY_UNIT_OR_HERO", "ANY_UNIT_OR_HERO",
    "EMPTY_SLOT", "FRIENDLY_MACHINE", "NONE"};

// Checked by membership alone, as are the phases below: no probe asks the model about them, so
// this list has to be kept in step by hand.
const std::vector<std::string> HeroSkillCheck::COOLDOWNS = {CombatRules::COOLDOWN_TURN, "ONCE_PER_COMBAT_PHASE",
                                                            "ONCE_PER_BUY_PHASE", CombatRules::COOLDOWN_EVERY_OTHER_BUY};

const std::vector<std::string> HeroSkillCheck::PHASES = {CombatRules::PHASE_BUY, CombatRules::PHASE_COMBAT};

// AURA has its own case in runs_trigger; the others, MODIFIER included, pass only while
// CombatEvent::passive_triggers() lists them.
const std::vector<std::string> HeroSkillCheck::TRIGGERS = {
    "AURA",           "ON_UNLOCK",      "MODIFIER",          "BUY_PHASE_START",         "COMBAT_START",
    "COMBAT_END",     "HERO_DAMAGED",   "ENEMY_UNIT_KILLED", "ALLY_UNIT_DIED",          "LAST_ALLY_DIED",
    "UNIT_SUMMONED_IN_COMBAT", "HERO_HEALED", "HERO_LOST_HP_BUY_PHASE", "BLOOD_PURCHASE", "MACHINE_BOUGHT",
    "TURN_START",     "COMEBACK"};

namespace {

const char* const HEROES_FILE = "data/heroes.json";
const char* const AURA = "AURA";
const char* const MODIFIER = "MODIFIER";

bool listed(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// Zero takes the plural: 0 gives "0 errors", 1 gives "1 error".
std::string plural_of(size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "the target kind X", "the 2 target kinds X, Y".
std::string entries(const std::string& kind, const std::vector<std::string>& keys) {
  // The parentheses matter: the joined keys follow either form. Callers return early on an empty
  // list, so "the 0 target kinds" is not printed.
  return (keys.size() == 1 ? kind : plural_of(keys.size(), kind, kind + "s")) + " " + text::join(keys, ", ");
}

// The model reads these keys trimmed and upper-cased (passive triggers and
// effects, by contrast, exactly as written).
std::string key_of(const Dict& skill, const char* field, const std::string& fallback = "") {
  // A field holding just spaces counts as missing: it trims to an empty key and yields the
  // fallback, while " none " becomes "NONE".
  const std::string key = text::upper(text::trim(dict_str(skill, field, "")));
  return key.empty() ? fallback : key;
}

// A board with both heroes, gold and free slots, on which a skill's effect
// can run once without a target to act on.
CombatState probe_board() {
  // Both heroes stand at 20 of 40 health, so healing as well as damage has room to act. A new
  // board is built for each call, so one probed effect can't influence the next.
  CombatState state;
  state.hero_present = {true, true};
  state.hero_hp = {20, 20};
  state.hero_max_hp = {40, 40};
  state.gold = {10, 10};
  return state;
}

// Whether the code behind `run` knows what it is given: one run on a probe
// board logs no warning that contains `unhandled`.
template <typename Run>
bool runs_handled(Run&& run, std::string_view unhandled) {
  // The capture opens after the engine is built, so just the lines logged by `run` are judged.
  CombatState state = probe_board();
  CombatEngine engine(state);
  LogCapture capture;
  run(engine);
  // Other warnings are ignored, for instance a complaint about a missing target, since they don't
  // mean the name is unknown. The phrase must remain part of the model's own warning: if that
  // wording changes, an unknown name counts as handled.
  for (const LogCapture::Line& line : capture.lines())
    if (line.level == LogLevel::Warning && line.text.find(unhandled) != std::string::npos) return false;
  return true;
}

// Answers of the model, each asked once per name.
class ModelVocabulary {
 public:
  bool runs_active(const std::string& effect) {
    return remember(_active, effect, [&] {
      const Dict skill{{"id", "probe"}, {"effect", effect}, {"value", 1}};
      return runs_handled(
          [&](CombatEngine& e) { HeroSkills::execute(e, 0, skill, CombatAction::target_hero(0)); },
          "unhandled hero skill effect");
    });
  }
  bool runs_passive(const std::string& effect) {
    // The passive runs with an empty event, so this shows whether its name is recognised, not
    // whether it does something useful.
    return remember(_passive, effect, [&] {
      const Dict skill{{"id", "probe"}, {"type", "passive"}, {"effect", effect}, {"value", 1}};
      return runs_handled([&](CombatEngine& e) { HeroPassives::run_effect(e, 0, skill, Dict::object()); },
                          "unhandled hero passive");
    });
  }
  // A target kind is known when it offers something on a board that has a
  // unit (a machine) on each side, free slots and both heroes.
  bool offers_targets(const std::string& target) {
    // The effect is held at DEAL_DAMAGE so that the target kind is the one thing that varies
    // between probes. Each side's unit takes slot 0 and leaves the other slots free for
    // EMPTY_SLOT, and the machine tag serves FRIENDLY_MACHINE.
    return remember(_targets, target, [&] {
      CombatState state = probe_board();
      for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
        CombatUnit unit;
        unit.attack = 1;
        unit.health = unit.max_health = 2;
        unit.add_tag("machine");
        state.add_unit(unit, side, 0);
      }
      const Dict skill{{"effect", "DEAL_DAMAGE"}, {"target", target}};
      return !CombatRules::hero_skill_targets(state, CombatState::SIDE_A, skill).empty();
    });
  }
  // The triggers a passive fires under (those its event may name), and AURA,
  // which buffs entering units and is never announced.
  static bool runs_trigger(const std::string& trigger) {
    if (trigger == AURA) return true;
    for (const char* t : CombatEvent::passive_triggers())
      if (trigger == t) return true;
    return false;
  }

 private:
  template <typename Ask>
  static bool remember(std::map<std::string, bool>& answers, const std::string& key, Ask&& ask) {
    // `ask` runs on the first request for a key, and a false answer is kept just like a true one.
    // Each kind of question needs its own map, because the same name may be known as an active
    // effect and unknown as a passive one.
    auto it = answers.find(key);
    if (it == answers.end()) it = answers.emplace(key, ask()).first;
    return it->second;
  }
  std::map<std::string, bool> _active, _passive, _targets;
};

class Checker {
 public:
  // Meant for one call per object: the result is moved out, while the used sets and the twin count
  // are not cleared.
  std::vector<std::string> run(const std::vector<Dict>& heroes) {
    for (const Dict& hero : heroes) check_hero(hero);
    report_unused();
    report_unknown_entries();
    return std::move(_out);
  }

 private:
  void check_hero(const Dict& hero) {
    // Must be set before any skill is checked, because fault() puts it into each line.
    _hero = text::trim(dict_str(hero, "id", ""));
    const Dict& tree = dict::get(hero, "skills");
    if (tree.is_object()) {
      // Tier names are not checked, and a tier that is not a list, or an entry that is not an
      // object, is passed over without a fault.
      for (const auto& [tier, skills] : tree.items()) {
        if (!skills.is_array()) continue;
        for (const Dict& skill : skills)
          if (skill.is_object()) check_tree_skill(skill);
      }
    }
    // The comeback entry goes straight to the passive check, so its "type" is not looked at; an
    // empty object counts as having none.
    const Dict& comeback = dict::get(hero, "comeback");
    if (comeback.is_object() && !comeback.empty()) check_passive(comeback);
  }

  void check_tree_skill(const Dict& skill) {
    // The type is read without regard to case or outer spaces, so " Passive" is accepted. Any
    // other type ends the check here, and none of that skill's names count as used.
    const std::string type = text::lower(text::trim(dict_str(skill, "type", "")));
    if (type == "passive") return check_passive(skill);
    if (type != "active") return fault(skill, text::fmt("the type '%s' is neither active nor passive", {type}));
    check_active(skill);
    // Reached for active skills alone; a twin written on a passive is not examined.
    const Dict& twin = dict::get(skill, "phase_twin");
    if (!twin.is_object() || twin.empty()) return;
    // Unlocking makes the twin an active face of its skill, whatever its own "type" says.
    ++_twins;
    // The twin gets the full active check and its names count as used, so it can be what keeps an
    // effect off the unused list.
    check_active(twin);
    // Both sides use the same default as check_active. If neither the skill nor its twin names a
    // phase, both read as the fight and the twin is reported.
    const std::string phase = key_of(skill, "usable_phase", CombatRules::PHASE_COMBAT);
    if (key_of(twin, "usable_phase", CombatRules::PHASE_COMBAT) == phase)
      fault(twin, text::fmt("the phase twin of '%s' is usable in the same phase %s",
                            {text::trim(dict_str(skill, "id", "")), phase}));
  }

  void check_active(const Dict& skill) {
    // The four checks in this method are independent, so one skill can yield up to four faults.
    // The list is consulted first, so a name outside it is reported without being run on the probe
    // board.
    const std::string effect = key_of(skill, "effect");
    if (listed(HeroSkillCheck::ACTIVE_EFFECTS, effect) && _model.runs_active(effect))
      _used_active.insert(effect);
    else
      fault(skill, text::fmt("the effect '%s' is not one the hero skill code runs", {effect}));

    // A skill without a target asks for none, as the model reads it.
    const std::string target = key_of(skill, "target", "NONE");
    if (listed(HeroSkillCheck::TARGETS, target) && _model.offers_targets(target))
      _used_targets.insert(target);
    else
      fault(skill, text::fmt("the target kind '%s' is not one the model offers targets for", {target}));

    // Unlike the target and the phase, the cooldown has no fallback: leaving it out gives an empty
    // key and a fault.
    const std::string cooldown = key_of(skill, "cooldown_type");
    if (listed(HeroSkillCheck::COOLDOWNS, cooldown))
      _used_cooldowns.insert(cooldown);
    else
      fault(skill, text::fmt("the cooldown type '%s' is not one the model knows", {cooldown}));

    // Validation reads a missing phase as the fight.
    const std::string phase = key_of(skill, "usable_phase", CombatRules::PHASE_COMBAT);
    if (listed(HeroSkillCheck::PHASES, phase))
      _used_phases.insert(phase);
    else
      fault(skill, text::fmt("the usable phase '%s' is not one the model knows", {phase}));
  }

  void check_passive(const Dict& skill) {
    // Read without trimming or changing case, so "aura" is a fault although "AURA" passes.
    const std::string trigger = dict_str(skill, "trigger", "");
    const std::string effect = dict_str(skill, "effect", "");
    if (listed(HeroSkillCheck::TRIGGERS, trigger) && ModelVocabulary::runs_trigger(trigger))
      _used_triggers.insert(trigger);
    else
      fault(skill, text::fmt("the trigger '%s' is not one the model runs", {trigger}));

    // Returns before the probe below, because a modifier's effect has no passive code to run and
    // would be reported as unhandled. An unknown trigger does not stop here: its effect is still
    // checked and may add a second fault.
    if (trigger == MODIFIER) {
      if (listed(HeroSkillCheck::MODIFIER_EFFECTS, effect))
        _used_modifiers.insert(effect);
      else
        fault(skill, text::fmt("the modifier '%s' is not one the model reads", {effect}));
      return;
    }
    // An AURA's effect must also pass this test, even though it is not counted afterwards. If
    // BUFF_FACTION appears on AURA skills alone, it raises no fault here but is still listed as
    // unused.
    if (!listed(HeroSkillCheck::PASSIVE_EFFECTS, effect) || !_model.runs_passive(effect))
      return fault(skill, text::fmt("the effect '%s' is not one the hero passive code runs", {effect}));
    // An AURA buffs by its values alone: its effect never runs, so it uses none.
    if (trigger != AURA) _used_passive.insert(effect);
  }

  void fault(const Dict& skill, const std::string& what) {
    _out.push_back(text::fmt("HeroSkills: skill '%s' of hero '%s': %s.",
                             {text::trim(dict_str(skill, "id", "")), _hero, what}));
  }

  // One line per list, so a small root does not drown its own findings.
  void unused(const std::string& kind, const std::vector<std::string>& vocabulary, const std::set<std::string>& used) {
    // Follows the vocabulary's order rather than the set's sorted one, so the report reads like
    // the list it refers to.
    std::vector<std::string> missing;
    for (const std::string& key : vocabulary)
      if (!used.count(key)) missing.push_back(key);
    if (missing.empty()) return;
    _out.push_back(text::fmt("HeroSkills: no hero skill uses the %s.", {entries(kind, missing)}));
  }

  void report_unused() {
    unused("active effect", HeroSkillCheck::ACTIVE_EFFECTS, _used_active);
    unused("passive effect", HeroSkillCheck::PASSIVE_EFFECTS, _used_passive);
    unused("modifier", HeroSkillCheck::MODIFIER_EFFECTS, _used_modifiers);
    unused("passive trigger", HeroSkillCheck::TRIGGERS, _used_triggers);
    unused("target kind", HeroSkillCheck::TARGETS, _used_targets);
    unused("cooldown type", HeroSkillCheck::COOLDOWNS, _used_cooldowns);
    unused("usable phase", HeroSkillCheck::PHASES, _used_phases);
    if (_twins == 0) _out.push_back("HeroSkills: no active skill has a phase twin.");
  }

  // A vocabulary entry with no code behind it would pass content that does nothing.
  void report_unknown_entries() {
    // Probes entries that no hero used, and reuses the remembered answers for the rest. A listed
    // active effect that a skill names but the model doesn't run shows up three times: as that
    // skill's fault, as unused, and here. Modifiers, cooldowns and phases are left out because
    // there is no probe for them.
    auto unknown = [this](const std::string& kind, const std::vector<std::string>& vocabulary, auto&& known) {
      std::vector<std::string> missing;
      for (const std::string& key : vocabulary)
        if (!known(key)) missing.push_back(key);
      if (missing.empty()) return;
      _out.push_back(text::fmt("HeroSkills: the combat model does not know the %s.", {entries(kind, missing)}));
    };
    unknown("active effect", HeroSkillCheck::ACTIVE_EFFECTS, [this](const std::string& k) { return _model.runs_active(k); });
    unknown("passive effect", HeroSkillCheck::PASSIVE_EFFECTS,
            [this](const std::string& k) { return _model.runs_passive(k); });
    unknown("target kind", HeroSkillCheck::TARGETS, [this](const std::string& k) { return _model.offers_targets(k); });
    unknown("passive trigger", HeroSkillCheck::TRIGGERS, &ModelVocabulary::runs_trigger);
  }

  ModelVocabulary _model;
  std::string _hero;
  std::vector<std::string> _out;
  // Hold just the names that passed their check, so a rejected name doesn't count as use of its
  // entry.
  std::set<std::string> _used_active, _used_passive, _used_modifiers, _used_triggers, _used_targets,
      _used_cooldowns, _used_phases;
  int _twins = 0;
};

}  // namespace

std::vector<std::string> HeroSkillCheck::problems(const std::vector<Dict>& heroes) { return Checker().run(heroes); }

int HeroSkillCheck::print_all(const std::string& root, std::ostream& out, int status) {
  if (status == 2) return status;
  // The checker has already reported what the loader says; only the skills matter here.
  std::optional<LogCapture> quiet;
  // The optional lets the capture end at reset(), while `heroes` stays in scope. It ends before
  // problems() runs, whose probes open captures of their own.
  quiet.emplace();
  HeroDatabase heroes;
  heroes.load_database_from_json(Paths::join(root, HEROES_FILE));
  const std::vector<Dict> all = heroes.get_all_heroes();
  quiet.reset();

  // A root that yields no heroes does not pass: each of the seven vocabularies is reported as
  // unused and the missing twin adds one more, so at least eight errors are printed.
  const std::vector<std::string> found = problems(all);
  for (const std::string& line : found) out << HEROES_FILE << ": error: " << line << "\n";
  out << "hero skills of " << plural_of(all.size(), "hero", "heroes") << ": "
      << plural_of(found.size(), "error", "errors") << "\n";
  if (status != 0) return status;
  return found.empty() ? 0 : 1;
}
