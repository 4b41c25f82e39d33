#pragma once
// The words a hero skill may be written with in the editor: usable phases,
// cooldown kinds, targets, triggers, the active and passive effect keys with
// the one-line description shown beside them, and the effects whose text
// parameter names a card. Constant tables only; the first entry of each list
// is what the editor shows for a missing value.
#include <string>
#include <utility>
#include <vector>

class HeroSkillCatalog {
 public:
  using Described = std::vector<std::pair<const char*, const char*>>;

  static const std::vector<const char*>& USABLE_PHASES();
  static const std::vector<const char*>& COOLDOWNS();
  static const std::vector<const char*>& TARGETS();
  static const std::vector<const char*>& TRIGGERS();
  static const std::vector<const char*>& CARD_EFFECTS();
  static const Described& ACTIVE_EFFECTS();
  static const Described& PASSIVE_EFFECTS();

  static bool is_card_effect(const std::string& key);
  // The description of key in the table of that skill type; "" when it has none.
  static std::string describe(const std::string& key, bool active);
};
