#pragma once
// The cards an editor row can name: one choice per card with an id, labelled
// "<display name> [<id>]" in the interface language.
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class I18nManager;

struct CardChoice {
  std::string id;
  std::string label;
};

class CardChoices {
 public:
  // Cards without a trimmed id are left out; the name falls back to the
  // entry's card_name.
  static std::vector<CardChoice> make(const I18nManager* i18n, const std::vector<Dict>& cards);
};
