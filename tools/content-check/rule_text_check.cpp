#include "rule_text_check.h"

#include <optional>
#include <set>
#include <string_view>

#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/ability_text.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"

const std::vector<std::string> RuleTextCheck::LANGUAGES = {"ru", "en"};

namespace {

// Plain scans, each one pass over the text: a backtracking pattern engine
// recursed once per character and overflowed the stack on long texts.
bool word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower_or_underscore(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// Where a word starts (nothing of a word right before it).
bool word_start(std::string_view s, size_t i) { return i < s.size() && word(s[i]) && (i == 0 || !word(s[i - 1])); }

size_t run_end(std::string_view s, size_t i, bool (*in)(char)) {
  while (i < s.size() && in(s[i])) ++i;
  return i;
}

bool upper_digit_or_underscore(char c) { return upper(c) || (c >= '0' && c <= '9') || c == '_'; }

// Each answers the length of its find starting at i, 0 for none.
using Finder = size_t (*)(std::string_view, size_t);

// Locale keys ("ability.effect.HEAL", "card.card_x.name").
size_t locale_key(std::string_view s, size_t i) {
  if (!word_start(s, i)) return 0;
  for (std::string_view head : {"ability", "card", "keyword", "faction", "hero", "skill"}) {
    if (s.substr(i, head.size()) != head) continue;
    size_t j = i + head.size();
    if (j + 1 >= s.size() || s[j] != '.' || !word(s[j + 1])) continue;
    j = run_end(s, j + 1, word);
    while (j + 1 < s.size() && s[j] == '.' && word(s[j + 1])) j = run_end(s, j + 1, word);
    return j - i;
  }
  return 0;
}

// Trigger, effect and target keys ("ON_PLAY", "PASSIVE").
size_t upper_key(std::string_view s, size_t i) {
  if (!word_start(s, i) || !upper(s[i])) return 0;
  const size_t j = run_end(s, i + 1, upper_digit_or_underscore);
  if (j - (i + 1) < 3 || (j < s.size() && word(s[j]))) return 0;
  return j - i;
}

// A condition, filter or per token as written ("streak:4", "limit:x:round").
size_t token(std::string_view s, size_t i) {
  if (!word_start(s, i) || !lower_or_underscore(s[i])) return 0;
  const size_t j = run_end(s, i, lower_or_underscore);
  if (j + 1 >= s.size() || s[j] != ':' || !word(s[j + 1])) return 0;
  return j + 2 - i;
}

// A card id where a card's name belongs.
size_t card_id(std::string_view s, size_t i) {
  if (!word_start(s, i)) return 0;
  for (std::string_view head : {"new_card_", "card_"}) {
    if (s.substr(i, head.size()) != head) continue;
    const size_t j = i + head.size();
    if (j < s.size() && word(s[j])) return run_end(s, j, word) - i;
  }
  return 0;
}

// A placeholder nobody filled.
size_t placeholder(std::string_view s, size_t i) {
  if (i + 2 >= s.size() || s[i] != '{' || !(lower_or_underscore(s[i + 1]) || upper(s[i + 1]))) return 0;
  const size_t j = run_end(s, i + 2, word);
  return j < s.size() && s[j] == '}' ? j + 1 - i : 0;
}

// Plural forms that were never split.
size_t unsplit_plural(std::string_view s, size_t i) { return s[i] == '|' ? 1 : 0; }

// What a missing text falls back to, and what a broken one leaves behind.
constexpr Finder kFlawFinders[] = {locale_key, upper_key, token, card_id, placeholder, unsplit_plural};

}  // namespace

std::vector<std::string> RuleTextCheck::flaws(const std::string& text) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  // Each find is blanked out, so a key is reported once and not again for the words inside it.
  std::string rest = text;
  for (const Finder find : kFlawFinders) {
    const std::string scanned = rest;
    for (size_t i = 0; i < scanned.size();) {
      const size_t length = find(scanned, i);
      if (length == 0) {
        ++i;
        continue;
      }
      const std::string found = scanned.substr(i, length);
      rest.replace(i, length, length, ' ');
      if (seen.insert(found).second) out.push_back(found);
      i += length;
    }
  }
  return out;
}

int RuleTextCheck::print_all(const std::string& root, std::ostream& out, int status) {
  if (status == 2) return status;
  // The checker has already reported what the loaders say; only the texts matter here.
  std::optional<LogCapture> quiet;
  quiet.emplace();
  FactionDatabase factions;
  factions.load_from_json(Paths::join(root, "data/factions.json"));
  I18nSetup setup;
  setup.locale_dir = Paths::join(root, I18nManager::LOCALE_DIR);
  setup.story_dir = Paths::join(setup.locale_dir, "story");
  setup.settings_path = "/dev/null";
  setup.system_locale = SystemLocale::from_name("ru_RU");
  I18nManager i18n(setup);
  factions.set_texts(&i18n);
  CardDatabase cards(&factions);
  cards.load_database_from_json(Paths::join(root, "data/cards.json"));
  quiet.reset();
  const AbilityText rules(&i18n, &cards);

  int flawed = 0;
  for (const std::string& lang : LANGUAGES) {
    i18n.switch_language(lang, false);
    out << "rule text [" << lang << "]\n";
    for (const CardPtr& card : cards.all_cards()) {
      const std::string composed = rules.for_card(card.get());
      if (composed.empty()) continue;
      out << card->id << ":\n";
      for (const std::string& line : text::split(composed, '\n')) out << "  " << line << "\n";
      const std::vector<std::string> found = flaws(composed);
      if (found.empty()) continue;
      ++flawed;
      out << "data/cards.json: error: RuleText: card '" << card->id << "' [" << lang
          << "] shows " << text::join(found, ", ") << "\n";
    }
  }
  out << "rule text of " << cards.all_cards().size() << " cards in " << LANGUAGES.size() << " languages: " << flawed
      << (flawed == 1 ? " flawed text" : " flawed texts") << "\n";
  if (status != 0) return status;
  return flawed > 0 ? 1 : 0;
}
