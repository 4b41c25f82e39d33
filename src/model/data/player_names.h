#pragma once
// Random player names ("Bold Fox", "Bold Fox 42") from packaged word lists per
// language, and recognition of the old default names ("Player", "player_12").
// The parsed name file is cached for the run once it has been read; a missing
// or malformed file is tried again on the next call.
#include <random>
#include <string>
#include <vector>

class I18nManager;
class RandomSource;

class PlayerNames {
 public:
  static constexpr const char* DATA_PATH = "data/player_names.json";
  static constexpr const char* FALLBACK = "Player";
  // "player" in any case, optionally digits after one blank or underscore.
  static constexpr const char* OLD_DEFAULT = "^player([ _]?[0-9]+)?$";

  // lang "" means the primary language ("ru"): callers pass the language of
  // the texts they show. The same generator state gives the same name.
  static std::string generate(const std::string& lang, bool numbered, std::mt19937_64& rng);
  // A fresh generator seeded from `random` (the program's cosmetic one).
  static std::string generate(const std::string& lang, RandomSource& random, bool numbered = false);
  static bool is_default(const std::string& name);
  // The language of the given texts, "" without them.
  static std::string language_of(const I18nManager* i18n);

  // Reads the names from another file ("" = the packaged one) and drops the cache.
  static void set_data_path(const std::string& path);
  static void clear_cache();

 private:
  struct WordLists {
    std::vector<std::string> adjectives;
    std::vector<std::string> nouns;
  };
  static WordLists word_lists(const std::string& lang);
};
