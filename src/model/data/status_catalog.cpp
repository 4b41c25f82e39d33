/*
 * Maps raw tags and statuses to badge keys, gives those keys names, colours and ranks, and uses
 * the names to find and mark keywords in rules text. Names come from the locale texts first and
 * from a built-in table next, so the words that get marked follow the language of the i18n passed
 * in. For matching, the text is decoded to code points and tried against one rule for each
 * eligible key of ORDER. Highlighting applies the rules one after another to the already marked
 * text, so a later rule also sees the tags an earlier one inserted.
 */
#include "model/data/status_catalog.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "core/text.h"
#include "model/data/i18n_manager.h"

namespace {

// The ru column is used when the current language code starts with "ru"; other languages, and
// calls without an i18n, get the en column.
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
    {"inspiration", "Вдохновение", "Inspiration"},
    {"swift", "Порыв", "Swift"},
    {"madness", "Безумие", "Madness"},
    {"cleave", "Рассечение", "Cleave"},
    {"pierce", "Пробой", "Pierce"},
    {"vampirism", "Вампиризм", "Vampirism"},
    {"poison", "Яд", "Poison"},
    {"poisoned", "Отравлен", "Poisoned"},
    {"regeneration", "Регенерация", "Regeneration"},
    {"healer", "Лекарь", "Healer"},
    {"invisible", "Невидимость", "Invisible"},
    {"cannot_attack", "Не атакует", "Cannot attack"},
    {"machine", "Машина", "Machine"},
    {"legacy", "Наследие", "Legacy"},
    {"streak", "Ярость", "Rage"},
    {"fallen", "Павшие", "The fallen"},
    {"spilled", "Пролитая кровь", "Spilled blood"},
    {"blood_cost", "Цена крови", "Blood cost"},
    {"aura", "Аура героя", "Hero aura"},
    {"risen", "Восставший", "Risen"},
    {"legion", "Легион", "Legion"},
    {"drowned", "Утопление", "Drowned"},
    {"fused_copies", "Слияния", "Fusions"},
    {"fusion_shared", "Общие стихии", "Shared essences"},
    {"fusion_distinct", "Новые стихии", "New essences"},
    {"fusion_keywords", "Ключевые слова слияния", "Fusion keywords"},
};

// hex is pasted unchanged into the [color=...] tag, so it has to be a complete colour value
// including the "#".
struct BadgeColor {
  const char* key;
  const char* hex;
};
// The fusion keys have a colour here but no place in ORDER, so order_of ranks them UNRANKED and
// they get no highlight rule.
constexpr BadgeColor COLORS[] = {
    {"defender", "#f2b833"},       {"carapace", "#59bfd9"},        {"ranged", "#8cd959"},
    {"inspiration", "#ffe659"},    {"swift", "#73d9ff"},           {"madness", "#bf59f2"},
    {"cleave", "#f28033"},         {"pierce", "#e6e6f2"},          {"vampirism", "#e62640"},
    {"poison", "#73e64d"},         {"poisoned", "#59cc33"},        {"regeneration", "#4df28c"},
    {"healer", "#ff8ca6"},         {"invisible", "#b3ccff"},       {"cannot_attack", "#f24d4d"},
    {"machine", "#c79e61"},        {"legacy", "#d9bf8c"},          {"streak", "#f27340"},
    {"fallen", "#bfbfcc"},         {"spilled", "#d91f33"},         {"blood_cost", "#cc1a26"},
    {"aura", "#ffd966"},           {"risen", "#d9d1b3"},           {"legion", "#ccd9bf"},
    {"drowned", "#3373d9"},        {"fused_copies", "#b88af5"},    {"fusion_shared", "#e08ae3"},
    {"fusion_distinct", "#8f9cff"}, {"fusion_keywords", "#ff87c7"},
};

// Badges whose names are never highlighted in rules text.
constexpr const char* NOT_HIGHLIGHTED[] = {"poisoned", "aura", "blood_cost"};

// Compared with the whole key: "carapace_up" is hidden while "carapace" still shows.
constexpr const char* HIDDEN_KEYS[] = {"carapace_up", "drowned_attack_loss", "token", "invisible_keep"};

// Compared with the start of the key, so whatever follows the prefix is hidden with it.
constexpr const char* HIDDEN_PREFIXES[] = {
    "combat_only_", "hunger_loss_", "combat_buff_", "squad_kw:", "mutation_", "limit_r_", "limit_c_"};

struct Synonym {
  const char* raw;
  const char* badge;
};
// Alternative raw spellings that share a badge: "lifesteal" and "vampirism" both end up as the
// vampirism badge.
constexpr Synonym SYNONYMS[] = {{"long_distance", "ranged"}, {"lifesteal", "vampirism"}, {"clief", "cleave"}};

// Last resort for a key without a name: "some_key" becomes "Some Key". The cast to unsigned char
// matters because toupper is undefined for negative values, which non-ASCII bytes can be where
// char is signed.
std::string words_of(const std::string& key) {
  std::string out = text::replace_all(key, "_", " ");
  bool word_start = true;
  for (char& c : out) {
    if (c == ' ') {
      word_start = true;
    } else if (word_start) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      word_start = false;
    }
  }
  return out;
}

}  // namespace

// Normalises first, then tests hidden keys, synonyms and families in that order; a key that meets
// none of them is returned trimmed and lower-cased. For example " Long_Distance " becomes
// "long_distance" and then "ranged".
std::string StatusCatalog::badge_key(const std::string& raw) {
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
  if (text::starts_with(key, "aura_")) return "aura";
  // No trailing underscore here, so the plain "blood_cost" and longer forms such as "blood_cost_2"
  // give the same badge.
  if (text::starts_with(key, "blood_cost")) return "blood_cost";
  return key;
}

// An empty localised text counts as missing, so the lookup goes on to the built-in names and then
// to the key itself.
std::string StatusCatalog::display_name(const I18nManager* i18n, const std::string& key) {
  if (i18n) {
    std::string localised = i18n->text(text::fmt("keyword.%s.name", {key}));
    if (!localised.empty()) return localised;
  }
  bool russian = i18n && text::starts_with(i18n->current_language(), "ru");
  for (const auto& name : BUILTIN_NAMES) {
    if (key == name.key) return russian ? name.ru : name.en;
  }
  return words_of(key);
}

// This list also decides which badges can be highlighted or reported as mentioned. It holds 25
// entries with ranks 0 to 24, and UNRANKED equals that count, so a new entry needs UNRANKED raised
// with it.
const std::vector<std::string> StatusCatalog::ORDER = {
    "defender", "carapace", "ranged", "inspiration", "swift", "madness", "cleave", "pierce", "vampirism",
    "poison", "poisoned", "regeneration", "healer", "invisible", "cannot_attack", "machine", "legacy", "streak",
    "fallen", "spilled", "blood_cost", "aura", "risen", "legion", "drowned"};

std::string StatusCatalog::asset_key(const std::string& key) { return "icon_status_" + key; }

std::string StatusCatalog::color_of(const std::string& key) {
  for (const auto& c : COLORS) {
    if (key == c.key) return c.hex;
  }
  return DEFAULT_COLOR;
}

int StatusCatalog::order_of(const std::string& key) {
  for (size_t i = 0; i < ORDER.size(); ++i) {
    if (ORDER[i] == key) return static_cast<int>(i);
  }
  return UNRANKED;
}

std::string StatusCatalog::description(const I18nManager* i18n, const std::string& key) {
  return i18n ? i18n->text(text::fmt("keyword.%s.desc", {key})) : "";
}

namespace {

// Rules text is UTF-8; matching works on code points so that Cyrillic letters
// count as letters and the first letter's case can be folded.
std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits tell how many continuation bytes follow. 0xD0 >> 5 is 6, so that byte
    // expects one more; 0x9F fits no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The second test catches a sequence cut off by the end of the text: with 5 bytes and i = 4, a
    // lead byte expecting one more gives 5 >= 5. For a plain ASCII byte the added 1 keeps the test
    // false.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(c);  // a stray byte passes through as itself
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // extra bytes. For D0 9F that leaves 0x10, and (0x10 << 6) | 0x1F is 0x41F, the letter П.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // After a broken sequence just the lead byte is consumed, so the bytes behind it are decoded
    // afresh and a valid character there is not lost.
    if (!ok) {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// The inverse of the decoding above, choosing the length by the size of the code point: 0x41F
// falls in the two-byte branch and gives 0xC0 | 0x10 = D0 and 0x80 | 0x1F = 9F.
std::string encode_utf8(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Latin letters without accents and the Cyrillic block U+0400 to U+04FF count as letters; a digit,
// hyphen or accented Latin letter ends a word.
bool is_word_letter(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0x0400 && c <= 0x04FF);
}

// The main Cyrillic capitals lie 32 below their small letters (А 0x410, а 0x430), but the group
// with Ё lies 80 below (0x401, 0x451), hence two ranges.
char32_t fold_lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x0410 && c <= 0x042F) return c + 32;
  if (c >= 0x0400 && c <= 0x040F) return c + 80;
  return c;
}

char32_t fold_upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= 0x0430 && c <= 0x044F) return c - 32;
  if (c >= 0x0450 && c <= 0x045F) return c - 80;
  return c;
}

// stem has at least two characters, because shorter names are dropped before the ending is cut;
// match_at relies on that when it reads stem[0].
struct HighlightRule {
  std::u32string stem;
  std::u32string open_tag;  // "[b][color=#rrggbb]"
  std::string key;
};

// Built for each text from the catalogue and language asked, so two players
// reading two catalogues each see their own names highlighted.
std::vector<HighlightRule> highlight_rules(const I18nManager* i18n) {
  std::vector<HighlightRule> rules;
  static const std::u32string SOFT_ENDINGS = U"аеиоуыэюяйь";
  for (const std::string& key : StatusCatalog::ORDER) {
    bool skipped = false;
    for (const char* k : NOT_HIGHLIGHTED) skipped = skipped || key == k;
    if (skipped) continue;
    std::u32string name = decode_utf8(text::trim(StatusCatalog::display_name(i18n, key)));
    // Very short names would match the start of too many words. The built-in "Яд" has two
    // characters and so yields no rule.
    if (name.size() < 3) continue;
    // Dropping a final vowel, й or ь lets the stem meet inflected forms: "Машина" becomes "Машин",
    // which also matches "Машины". English names keep their full length, as the set holds Cyrillic
    // letters.
    if (SOFT_ENDINGS.find(fold_lower(name.back())) != std::u32string::npos) name.pop_back();
    rules.push_back({name, decode_utf8("[b][color=" + StatusCatalog::color_of(key) + "]"), key});
  }
  return rules;
}

// The end of the word that the rule matches at position i, or npos.
size_t match_at(const std::u32string& s, size_t i, const std::u32string& stem) {
  static const std::u32string BLOCKERS = U"[]=/#";
  if (i + stem.size() > s.size()) return std::u32string::npos;
  // A match must start a word and must not sit inside markup such as "[color=" or "[/b]". Since
  // "]" blocks too, a word already wrapped by an earlier rule, or placed right behind a tag by the
  // caller, is not wrapped again.
  if (i > 0 && (is_word_letter(s[i - 1]) || BLOCKERS.find(s[i - 1]) != std::u32string::npos)) {
    return std::u32string::npos;
  }
  // The first letter may have either case, while the rest must equal the stem exactly: "swift" and
  // "Swift" match, "SWIFT" does not.
  if (s[i] != fold_lower(stem[0]) && s[i] != fold_upper(stem[0])) return std::u32string::npos;
  if (s.compare(i + 1, stem.size() - 1, stem, 1, stem.size() - 1) != 0) return std::u32string::npos;
  // The end then runs on over the remaining letters, so the word is wrapped whole: stem "Машин" at
  // the start of "Машиной" covers all seven letters.
  size_t end = i + stem.size();
  while (end < s.size() && is_word_letter(s[end])) ++end;
  return end;
}

}  // namespace

std::string StatusCatalog::highlight_keywords(const I18nManager* i18n, const std::string& text) {
  if (text.empty()) return text;
  std::u32string s = decode_utf8(text);
  static const std::u32string CLOSE = U"[/color][/b]";
  // When two stems match at the same position, the key earlier in ORDER gets the word, because its
  // closing "]" of the opening tags stops the later rule there.
  for (const HighlightRule& rule : highlight_rules(i18n)) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
      size_t end = match_at(s, i, rule.stem);
      if (end == std::u32string::npos) {
        out.push_back(s[i++]);
        continue;
      }
      out += rule.open_tag;
      out.append(s, i, end - i);
      out += CLOSE;
      i = end;
    }
    s = std::move(out);
  }
  return encode_utf8(s);
}

std::vector<std::string> StatusCatalog::mentioned_keywords(const I18nManager* i18n, const std::string& text) {
  std::vector<std::string> keys;
  if (text.empty()) return keys;
  std::u32string s = decode_utf8(text);
  // The text is not rewritten here, so one word may count for two keys whose stems both fit it,
  // although highlighting would mark it once.
  for (const HighlightRule& rule : highlight_rules(i18n)) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (match_at(s, i, rule.stem) != std::u32string::npos) {
        keys.push_back(rule.key);
        break;
      }
    }
  }
  return keys;
}
