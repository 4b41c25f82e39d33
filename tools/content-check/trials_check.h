#pragma once
// Checks the challenges of a content root: the trials file
// (data/challenges/trials.json) and the guided match its section opens with.
// Every trial names cards of the pack on both boards, a tile picture card
// that has packaged art, factions the pack has, and its tile texts in Russian
// and English; the guided match's tile card exists, has art and is never sold
// in the tavern, and every coach step has its text in both languages. A root
// without a trials file has no challenges to check.
#include <string>
#include <vector>

#include "core/log.h"

class CardDatabase;
class FactionDatabase;
class I18nManager;

class TrialsCheck {
 public:
  static constexpr const char* FILE = "data/challenges/trials.json";
  static constexpr const char* TUTORIAL_CARD = "card_3001";

  struct Finding {
    LogLevel level;
    std::string text;
  };
  struct Result {
    bool present = false;  // the root has a trials file
    std::vector<Finding> findings;
    std::string detail;  // "6 trials"
  };

  static Result run(const std::string& root, const CardDatabase& cards, const FactionDatabase& factions,
                    const I18nManager& i18n);
};
