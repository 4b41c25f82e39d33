#pragma once
// The hero skill and passive cases (tests/fixtures/combat/heroes): effect
// cases (effect_case_runner.h) with named heroes, steps that use a skill or
// stand for the next round's recharge, the passive lines written
// "passive a <id> <trigger>", and the check that a skill leaves the engine's
// skill side and sacrifice flag as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dict.h"
#include "effect_case_runner.h"
#include "model/data/compiled_skill.h"

namespace hero_cases {

using effect_cases::Case;
using effect_cases::side_letter;
using engine_test::Fight;

inline std::vector<Case> load(const std::string& file) { return effect_cases::load_from("heroes", file); }

// "b0" a unit, "hero_a" a hero ("hero" one without a side), "slot:a3" a slot, "slot:a3@b1" a slot with a
// copy source, "" or "none" no target.
inline TargetRef target_of(const Fight& f, const std::string& name) {
  if (name.empty() || name == "none") return {};
  if (name.rfind("slot:", 0) == 0) {
    const std::string rest = name.substr(5);
    const size_t at = rest.find('@');
    const std::string place = rest.substr(0, at);
    TargetRef t = CombatAction::target_slot(place[0] == 'b' ? 1 : 0, std::stoi(place.substr(1)));
    if (at != std::string::npos) t.source_uid = f.uid_of(rest.substr(at + 1));
    return t;
  }
  if (name == "hero_a" || name == "hero_b") return engine_test::target_from(f, name);
  if (name == "hero") {
    TargetRef t;
    t.kind = TargetRef::Kind::HERO;
    return t;
  }
  const int uid = f.uid_of(name);
  // An unknown name stands for a uid the state has never had.
  return CombatAction::target_unit(uid < 0 ? 999 : uid);
}

inline const effect_cases::Family& family() {
  static const effect_cases::Family heroes = [] {
    effect_cases::Family fam;
    fam.steps = {
        {"skill",
         [](effect_cases::Step& s) {
           HeroSkills::execute(s.engine, s.side(), dict::get(s.spec, "skill"),
                                             target_of(s.f, s.str("target")));
         }},
        {"round_start",
         [](effect_cases::Step& s) {
           // What the next round does to recharge counters.
           const int side = s.side();
           const Dict tally = s.f.state.get_tally(side);
           for (auto it = tally.begin(); it != tally.end(); ++it)
             if (it.key().rfind(CombatState::SKILL_RECHARGE_PREFIX, 0) == 0)
               s.f.state.counters[static_cast<size_t>(side)].set(
                   it.key(), std::max<int64_t>(0, dict::to_int(it.value(), 0) - 1));
         }},
    };
    fam.render = [](const Fight&, const Dict& e) -> std::string {
      if (dict_str(e, "type", "") != CombatEvent::PASSIVE_FIRED) return "";
      return "passive " + side_letter(dict_int(e, "side", -1)) + " " + dict_str(e, "skill_id", "") + " " +
             dict_str(e, "trigger", "");
    };
    fam.prepare = [](Fight& f) { f.state.hero_ids = {"hero_a", "hero_b"}; };
    fam.check_after = [](const CombatEngine& engine) {
      EXPECT_EQ(engine.skill_side, -1) << "skill_side restored";
      EXPECT_FALSE(engine.sacrificing) << "sacrificing restored";
    };
    return fam;
  }();
  return heroes;
}

inline void run_case(const Dict& spec) { effect_cases::run_case(family(), spec); }

}  // namespace hero_cases
