#pragma once
// Random player names ("Bold Fox", "Bold Fox 42") from word lists per
// language, and recognition of the old default names ("Player", "player_12").
// The lists are a value read from the file its owner names (the program's
// profile: the packaged data/player_names.json).
#include <random>
#include <string>
#include <vector>

#include "core/dict.h"

class I18nManager;
class RandomSource;

class PlayerNames {
 public:
  static constexpr const char* DATA_PATH = "data/player_names.json";
  static constexpr const char* FALLBACK = "Player";
  // "player" in any case, optionally digits after one blank or underscore.
  static constexpr const char* OLD_DEFAULT = "^player([ _]?[0-9]+)?$";

  // No lists: every name is FALLBACK.
  PlayerNames() = default;
  // The lists of a parsed name file; anything but an object gives none.
  explicit PlayerNames(const Dict& names);
  // The file at path; one that is missing, unreadable or no object gives none.
  static PlayerNames load(const std::string& path);
  // Whether a name file was read (false: the owner may try again later).
  bool loaded() const { return _names.is_object(); }

  // lang "" means the primary language ("ru"): callers pass the language of
  // the texts they show. The same generator state gives the same name.
  std::string generate(const std::string& lang, bool numbered, std::mt19937_64& rng) const;
  // A fresh generator seeded from `random` (the program's cosmetic one).
  std::string generate(const std::string& lang, RandomSource& random, bool numbered = false) const;
  static bool is_default(const std::string& name);
  // The language of the given texts, "" without them.
  static std::string language_of(const I18nManager* i18n);

 private:
  struct WordLists {
    std::vector<std::string> adjectives;
    std::vector<std::string> nouns;
  };
  WordLists word_lists(const std::string& lang) const;

  Dict _names;
};
