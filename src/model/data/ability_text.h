#pragma once
// The rules text of a card, composed from the locale tables: an optional
// keyword line, then one line per ability built from its trigger's title, its
// effect's sentence for its target and the qualifiers (use limit, filters,
// per-count, condition). Designers write texts per trigger, effect and target,
// not per card; a hand-written "card.<id>.ability" text replaces the whole.
//
// Plural forms: any text an effect, limit, condition or per-count looks up may
// hold forms separated by "|"; the form is picked by I18nManager::plural with
// the number the phrase counts (see plural_number for effect sentences).
//
// An AbilityText reads the texts and the card catalogue it is made with (both
// may be null). Without a localisation service, or for keys the tables lack, the built-in
// English fallbacks apply; where there is none the key itself shows, so a
// missing text stays visible.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"

class AbilityData;
class CardData;
class CardDatabase;
class I18nManager;

class AbilityText {
 public:
  using Alias = std::pair<const char*, const char*>;

  explicit AbilityText(const I18nManager* i18n, const CardDatabase* cards = nullptr) : _i18n(i18n), _cards(cards) {}

  static const std::vector<Alias> TRIGGER_ALIASES;
  static const std::vector<Alias> EFFECT_ALIASES;
  static const std::vector<Alias> TARGET_ALIASES;
  // Triggers about another unit: their filter qualifies the trigger, not the effect.
  static const std::vector<std::string> SUBJECT_TRIGGERS;
  // The target word that replaces SUMMONED under these triggers.
  static const std::vector<Alias> RECIPIENT_BY_TRIGGER;
  // Under these the target KILLER is worded ATTACKER.
  static const std::vector<std::string> ATTACKER_TRIGGERS;
  static const std::vector<std::string> KEYWORD_ORDER;

  // Lines and effects.
  std::string for_card(const CardData* card) const;
  static std::vector<std::string> keywords_of(const CardData* card);
  std::string for_ability(const AbilityData* ability, bool consumable = false) const;
  // The line without its trigger title, for views that show the trigger apart.
  std::string body_for(const AbilityData* ability, bool consumable = false) const;
  std::string trigger_title(const AbilityData* ability, bool consumable = false) const;
  static std::string trigger_key(const std::string& raw);
  static std::string effect_key(const std::string& raw);
  static std::string target_key(const std::string& raw);
  std::string stats_text(int attack_bonus, int health_bonus) const;
  std::string unit_name(const std::string& card_id) const;
  Dict params_for(const AbilityData& ability) const;
  std::string effect_text(const std::string& effect, const std::string& target, const Dict& params) const;
  // The number whose plural form an effect sentence takes: "times" for
  // DEVOUR_ALLY, "count" for COMBAT_LOSE_STATUS and for the random-many
  // targets when the parameters carry one, otherwise "value".
  static int64_t plural_number(const std::string& effect, const std::string& target, const Dict& params);

  // Qualifiers.
  std::string condition_text(const std::string& condition) const;
  std::string limit_text(const std::string& condition) const;
  std::string filter_text(const std::string& rule) const;
  std::vector<std::string> filter_names(const std::string& rule) const;
  std::string per_text(const std::string& per) const;

 private:
  struct Parts {
    std::string trigger;          // the trigger text, with a subject trigger's filter phrase
    std::string body;             // the effect sentence with its qualifiers
    std::string condition;        // "" without a condition phrase
    std::string subject_filter;   // the filter phrase carried by the trigger text, if any
  };
  Parts _compose(const AbilityData& ability, bool consumable) const;
  std::string _trigger_text(const std::string& key) const;
  std::string _faction_name(const std::string& id) const;

  // The table text of a key with its placeholders filled, its plural form
  // chosen by n when given; "" when the tables hold none.
  std::string _find(const std::string& key, const Dict& params, const int64_t* n = nullptr) const;
  // _find, else the fallback template filled with the parameters.
  std::string _say(const std::string& key, const Dict& params, const std::string& fallback,
                          const int64_t* n = nullptr) const;
  // A number read from free text the way qualifier tokens are: digits
  // collected, an optional leading minus, stopping at a decimal point; 0 without digits.
  static int _loose_int(const std::string& s);
  // A text that is exactly a whole number (surrounding blanks allowed).
  static bool _strict_int(const std::string& s, int& out);
  static std::pair<int, int> _stat_pair(const std::string& payload, int value);

  const I18nManager* _i18n;
  const CardDatabase* _cards;
};
