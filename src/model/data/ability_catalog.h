#pragma once
// The keys a card ability may use, in the order the editor offers them. Keys
// are upper-case snake case and compared in upper case.
#include <string>
#include <vector>

class AbilityCatalog {
 public:
  static const std::vector<std::string> TRIGGERS;
  static const std::vector<std::string> EFFECTS;
  static const std::vector<std::string> TARGETS;
  // Effects whose payload is a card id (empty for a random card).
  static const std::vector<std::string> CARD_EFFECTS;
  // Effects whose payload is a status key.
  static const std::vector<std::string> STATUS_EFFECTS;
};
