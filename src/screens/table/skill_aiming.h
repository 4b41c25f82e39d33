#pragma once
// The driver's aiming of a hero skill (CombatTargeting), as the skill slots
// use it; without it a press aims nothing.
#include "core/dict_fwd.h"

class QWidget;

struct SkillAiming {
  virtual ~SkillAiming() = default;
  virtual bool start_skill_targeting(QWidget* source, const Dict& skill) = 0;
  virtual void clear_targeting() = 0;  // the driver's _clear_targeting_state
};
