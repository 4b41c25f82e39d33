#pragma once
// Checks the hero skills of a content root against the hero file's
// vocabulary and against what the combat model actually does with them: a
// skill whose effect, target kind, cooldown type, usable phase or passive
// trigger the model does not know is an error, and so is every vocabulary
// entry that no hero uses (with a phase twin counted as one entry), so the
// pack keeps showing every kind of skill the game can play.
#include <ostream>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class HeroSkillCheck {
 public:
  // The hero file's vocabularies. Entries the model does not know are
  // reported as well: a list entry with no code behind it is a fault.
  static const std::vector<std::string> ACTIVE_EFFECTS;
  static const std::vector<std::string> PASSIVE_EFFECTS;
  static const std::vector<std::string> MODIFIER_EFFECTS;
  static const std::vector<std::string> TARGETS;
  static const std::vector<std::string> COOLDOWNS;
  static const std::vector<std::string> PHASES;
  static const std::vector<std::string> TRIGGERS;

  // One text per fault: the skills' faults in file order, then the entries
  // no hero uses and the entries the model does not know.
  static std::vector<std::string> problems(const std::vector<Dict>& heroes);

  // Loads the root's hero file, prints one error line per fault and a
  // summary, and answers the exit status: `status` when it is already
  // non-zero, else 1 with faults, else 0. A root the checker could not open
  // (status 2) is not read again.
  static int print_all(const std::string& root, std::ostream& out, int status);
};
