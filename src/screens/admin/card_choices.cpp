/*
 * Turns card entries into choices in input order; a repeated id gives a repeated choice.
 */
#include "screens/admin/card_choices.h"

#include "core/text.h"
#include "model/data/i18n_manager.h"

std::vector<CardChoice> CardChoices::make(const I18nManager* i18n, const std::vector<Dict>& cards) {
  std::vector<CardChoice> out;
  for (const Dict& card : cards) {
    const std::string id = text::trim(dict_str(card, "id", ""));
    if (id.empty()) continue;
    const std::string fallback = dict_str(card, "card_name", "");
    // Without an I18nManager the label takes card_name directly, so a null pointer is accepted
    // here.
    const std::string name = i18n ? i18n->t("card." + id + ".name", Dict::object(), fallback) : fallback;
    out.push_back({id, text::fmt("%s [%s]", {name, id})});
  }
  return out;
}
