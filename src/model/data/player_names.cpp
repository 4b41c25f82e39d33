/*
 * Builds a player name by drawing an adjective and a noun from the word lists of one language,
 * with a fixed word when no language offers both. Loading reports no error: a file that cannot be
 * used leaves an object whose loaded() is false and which answers with the fixed word. The
 * randomness comes from the caller, as a generator or as a source that seeds one.
 */
#include "model/data/player_names.h"

#include <regex>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/data/i18n_manager.h"

namespace {

// Only non-empty texts are words; anything else in a list is skipped.
std::vector<std::string> words(const Dict& entry, const char* key) {
  std::vector<std::string> out;
  const Dict& list = dict::get(entry, key);
  if (!list.is_array()) return out;
  for (const auto& w : list) {
    if (w.is_string() && !w.get_ref<const std::string&>().empty()) out.push_back(w.get<std::string>());
  }
  return out;
}

// count must be at least 1, since 0 - 1 wraps to the largest size_t; generate() rules out empty
// lists first.
size_t draw_index(std::mt19937_64& rng, size_t count) {
  return std::uniform_int_distribution<size_t>(0, count - 1)(rng);
}

}  // namespace

std::string PlayerNames::language_of(const I18nManager* i18n) { return i18n ? i18n->current_language() : ""; }

PlayerNames::PlayerNames(const Dict& names) : _names(names.is_object() ? names : Dict()) {}

PlayerNames PlayerNames::load(const std::string& path) {
  const FileReadResult r = FileIO::read(path);
  Dict parsed;
  if (!r.ok || !parse_dict(r.data, parsed)) return PlayerNames();
  return PlayerNames(parsed);
}

PlayerNames::WordLists PlayerNames::word_lists(const std::string& lang) const {
  if (!loaded()) return {};
  const Dict& names = _names;
  std::string code = lang;
  if (code.empty()) code = I18nManager::PRIMARY_LANGUAGE;
  // A language whose lists are missing or empty borrows the English ones,
  // so a player still gets a real name.
  for (const std::string& candidate : {code, std::string(I18nManager::SECONDARY_LANGUAGE)}) {
    const Dict& entry = dict::get(names, candidate);
    if (!entry.is_object()) continue;
    // Both lists must come from the same language: one with adjectives but no nouns is passed over
    // whole, so a name never mixes two languages.
    WordLists lists{words(entry, "adjectives"), words(entry, "nouns")};
    if (!lists.adjectives.empty() && !lists.nouns.empty()) return lists;
  }
  return {};
}

std::string PlayerNames::generate(const std::string& lang, RandomSource& random, bool numbered) const {
  // One value is taken from random even when the name ends up as FALLBACK.
  std::mt19937_64 fresh(random.next_u64());
  return generate(lang, numbered, fresh);
}

std::string PlayerNames::generate(const std::string& lang, bool numbered, std::mt19937_64& generator) const {
  WordLists lists = word_lists(lang);
  if (lists.adjectives.empty() || lists.nouns.empty()) return FALLBACK;
  std::mt19937_64* rng = &generator;
  // Draw order is adjective, noun, number: a seeded generator gives the same name.
  std::string name = lists.adjectives[draw_index(*rng, lists.adjectives.size())];
  name += " " + lists.nouns[draw_index(*rng, lists.nouns.size())];
  // Both bounds are inclusive, so the number has two digits.
  if (numbered) name += " " + std::to_string(std::uniform_int_distribution<int>(10, 99)(*rng));
  return name;
}

bool PlayerNames::is_default(const std::string& name) {
  static const std::regex pattern(OLD_DEFAULT, std::regex::ECMAScript | std::regex::icase);
  std::string trimmed = text::trim(name);
  // The pattern must cover the whole trimmed name: "PLAYER_12" counts as a default, "Player One"
  // does not, and a blank name does.
  return trimmed.empty() || std::regex_match(trimmed, pattern);
}
