#pragma once
// Prints the composed rule text of every card of a content root in Russian
// and English, and counts the texts that show what a player must never see:
// a raw locale or ability key, a trigger key, a condition as written, a bare
// card id, an unfilled placeholder or an unsplit plural form.
#include <ostream>
#include <string>
#include <vector>

class RuleTextCheck {
 public:
  static const std::vector<std::string> LANGUAGES;  // "ru", "en"

  // The pieces of a text that give a missing or broken text away, each once.
  static std::vector<std::string> flaws(const std::string& text);

  // Loads the root's factions, locale tables and cards, prints every card's
  // text per language with one error line per flawed text and a summary, and
  // answers the exit status: `status` when it is already non-zero, else 1 when
  // a text is flawed, else 0. A root the checker could not open (status 2) is
  // not read again.
  static int print_all(const std::string& root, std::ostream& out, int status);
};
