#pragma once
// Checks the ability icons of a content root (assets/icons/abilities/):
// every stem the ability icon lookup can give has its picture (<stem>.png or
// <stem>.svg), and every trigger and effect of the pack's cards, and every
// hero skill without art of its own, resolves to a stem that has one. A
// stem without a packaged picture would show an empty glyph on the chips.
#include <ostream>
#include <string>
#include <vector>

class AbilityIconCheck {
 public:
  // One line per fault, each starting with "assets/icons/abilities: error: AbilityIcons: ".
  static std::vector<std::string> errors(const std::string& root);

  // Prints the errors and a summary line and answers the exit status:
  // `status` when it is already non-zero, else 1 with errors, else 0.
  static int print_all(const std::string& root, std::ostream& out, int status);
};
