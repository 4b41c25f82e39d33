/*
 * Answers questions about a single card record: which name and lore to show, whether its faction
 * is known, and which tags and statuses it carries. Texts are looked up by card id in the
 * translations. Status checks look at the tags first and then at abilities that put the status on
 * the card itself, and the ranged check is built on them. Tag normalisation is shared with the
 * code that loads and rewrites card data, so each tag has one stored spelling.
 */
#include "model/data/card_data.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/text.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"

const std::vector<std::string> CardData::INNATE_STATUS_KEYS = {"ranged", "long_distance"};

const std::vector<std::string> CardData::UNIT_KEYWORDS = {
    "defender", "regeneration", "vampirism", "madness",       "inspiration", "ranged", "invisible", "cleave",
    "poison",   "healer",       "carapace",  "cannot_attack", "machine",     "swift",  "legacy",    "pierce",
};

namespace {
std::string lookup(const I18nManager* i18n, const std::string& pattern, const std::string& id) {
  // Without translations the result is empty, which sends get_display_name on to its fallbacks.
  return i18n ? i18n->text(text::fmt(pattern, {id})) : std::string();
}
}  // namespace

bool CardData::is_faction_valid(const FactionDatabase* factions) const {
  return FactionDatabase::or_builtin(factions).is_valid(faction);
}

std::string CardData::get_display_name(const I18nManager* i18n) const {
  std::string name = lookup(i18n, "card.%s.name", id);
  if (!name.empty()) return name;
  return card_name.empty() ? id : card_name;
}

std::string CardData::get_lore_text(const I18nManager* i18n) const { return lookup(i18n, "card.%s.lore", id); }

// The fights ask these of every unit: compared in place, nothing is built.
bool CardData::has_tag(const std::string& tag) const {
  const std::string_view wanted = text::trimmed_view(tag);
  // A blank question is answered with no, so it cannot match a blank tag.
  if (wanted.empty()) return false;
  return std::any_of(tags.begin(), tags.end(), [&](const std::string& t) { return text::same_key(t, wanted); });
}

bool CardData::has_keyword_status(const std::string& status) const {
  const std::string_view wanted = text::trimmed_view(status);
  if (wanted.empty()) return false;
  // Tags answer first, so the abilities are walked only when no tag matches.
  if (has_tag(status)) return true;
  return std::any_of(abilities.begin(), abilities.end(), [&](const AbilityData& a) {
    if (a.get_effect_label() != "APPLY_STATUS") return false;
    const std::string_view target = text::trimmed_view(a.target_type);
    // A blank target counts as the card itself. A status aimed at anyone else does not make it a
    // keyword of this card.
    if (!target.empty() && !text::same_key(target, "SELF")) return false;
    return text::same_key(a.string_value, wanted);
  });
}

bool CardData::is_ranged() const { return has_keyword_status("ranged") || has_keyword_status("long_distance"); }

bool CardData::is_innate_status(const std::string& status) {
  std::string key = text::lower(text::trim(status));
  return std::find(INNATE_STATUS_KEYS.begin(), INNATE_STATUS_KEYS.end(), key) != INNATE_STATUS_KEYS.end();
}

std::string CardData::normalize_tag(const std::string& tag) {
  std::string t = text::lower(text::trim(tag));
  // An alternative spelling is folded here, so " Clief " and "cleave" both end up as "cleave" and
  // count as duplicates.
  return t == "clief" ? "cleave" : t;
}
