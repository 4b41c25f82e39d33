/*
 * Turns raw creature tags into badge keys and badge keys into names to show. badge_key()
 * normalises the tag, filters hidden ones and merges variants; its result is what display_name()
 * expects, since that compares keys exactly. Names come from the installed I18nManager first, then
 * from the built-in table, then from the key itself.
 */
#include "data/status_catalog.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "core/text.h"
#include "data/content.h"
#include "data/i18n_manager.h"

namespace {

struct BuiltinName {
  const char* key;
  const char* ru;
  const char* en;
};

// Names used when the locale tables hold none, in badge display order.
constexpr BuiltinName BUILTIN_NAMES[] = {
    {"defender", "Защитник", "Defender"},
    {"carapace", "Панцирь", "Carapace"},
    {"ranged", "Дальний бой", "Ranged"},
    {"inspiration", "Воодушевление", "Inspiration"},
    {"swift", "Стремительность", "Swift"},
    {"madness", "Безумие", "Madness"},
    {"cleave", "Рассечение", "Cleave"},
    {"pierce", "Пробивание", "Pierce"},
    {"vampirism", "Вампиризм", "Vampirism"},
    {"poison", "Яд", "Poison"},
    {"poisoned", "Отравлен", "Poisoned"},
    {"regeneration", "Регенерация", "Regeneration"},
    {"healer", "Целитель", "Healer"},
    {"invisible", "Невидимость", "Invisible"},
    {"cannot_attack", "Не атакует", "Cannot Attack"},
    {"machine", "Машина", "Machine"},
    {"legacy", "Наследие", "Legacy"},
    {"streak", "Серия", "Streak"},
    {"fallen", "Павшие", "Fallen"},
    {"spilled", "Пролитая кровь", "Spilled"},
    {"blood_cost", "Цена крови", "Blood Cost"},
    {"aura", "Аура", "Aura"},
    {"risen", "Восставший", "Risen"},
    {"legion", "Легион", "Legion"},
    {"drowned", "Утопление", "Drowned"},
};

// Matched whole, so "invisible_keep" is hidden while "invisible" still shows.
constexpr const char* HIDDEN_KEYS[] = {"carapace_up", "drowned_attack_loss", "token", "invisible_keep"};

constexpr const char* HIDDEN_PREFIXES[] = {
    "combat_only_", "hunger_loss_", "combat_buff_", "squad_kw:", "mutation_", "limit_r_", "limit_c_"};

struct Synonym {
  const char* raw;
  const char* badge;
};
constexpr Synonym SYNONYMS[] = {{"long_distance", "ranged"}, {"lifesteal", "vampirism"}, {"clief", "cleave"}};

// "first_strike" becomes "First Strike"; letters after the first of a word keep their case.
std::string words_of(const std::string& key) {
  std::string out = text::replace_all(key, "_", " ");
  bool word_start = true;
  for (char& c : out) {
    if (c == ' ') {
      word_start = true;
    } else if (word_start) {
      // std::toupper needs a value in unsigned char range, and bytes above 127 would be negative
      // where char is signed.
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      word_start = false;
    }
  }
  return out;
}

}  // namespace

std::string StatusCatalog::badge_key(const std::string& raw) {
  // Trimmed and lowered first, because the tables hold bare lower-case keys: " Lifesteal " becomes
  // "lifesteal", then "vampirism".
  std::string key = text::lower(text::trim(raw));
  if (key.empty()) return "";
  for (const char* hidden : HIDDEN_KEYS) {
    if (key == hidden) return "";
  }
  for (const char* prefix : HIDDEN_PREFIXES) {
    if (text::starts_with(key, prefix)) return "";
  }
  for (const auto& s : SYNONYMS) {
    if (key == s.raw) return s.badge;
  }
  // Keys that share a prefix collapse into one badge, so "aura_attack" shows as "aura". This comes
  // after the hidden checks, which therefore win.
  if (text::starts_with(key, "aura_")) return "aura";
  if (text::starts_with(key, "blood_cost")) return "blood_cost";
  return key;
}

std::string StatusCatalog::display_name(const std::string& key) {
  const I18nManager* i18n = Content::i18n();
  if (i18n) {
    std::string localised = i18n->text(text::fmt("keyword.%s.name", {key}));
    if (!localised.empty()) return localised;
  }
  // A language code beginning with "ru" picks the Russian built-in name; another code, or no
  // manager at all, picks the English one.
  bool russian = i18n && text::starts_with(i18n->current_language(), "ru");
  for (const auto& name : BUILTIN_NAMES) {
    if (key == name.key) return russian ? name.ru : name.en;
  }
  return words_of(key);
}
