#pragma once
// Every visible text of the game is found here: one flat table per language
// read from the packaged locale folder, story texts laid over it, lookups
// along current -> "ru" -> "en", placeholders, plural forms, the language
// choice kept in settings.cfg, and the editing operations of the admin panel.
// Lookups are synchronous and meant for the main thread; the tables are only
// read between reloads, so readers elsewhere see a stable catalogue.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/signal.h"

// What the operating system says about its locale: the bare language code
// ("zh") and the full locale name ("zh_TW").
struct SystemLocale {
  std::string language;
  std::string full_name;

  // From LC_ALL, else LC_MESSAGES, else LANG (the POSIX precedence); the
  // encoding and modifier ("zh_TW.UTF-8@x") are dropped.
  static SystemLocale from_environment();
  static SystemLocale from_name(const std::string& locale_name);
};

struct LanguageInfo {
  std::string code;
  std::string name;
};

// Where the service reads and writes; empty fields take the packaged and
// user-data defaults, so tests point it at their own folders.
struct I18nSetup {
  // Given by the owner (the program: Services::packaged_i18n_setup()).
  std::string locale_dir;
  std::string story_dir;      // empty: <locale_dir>/story
  std::string settings_path;  // where the chosen language is kept; empty: nowhere
  std::optional<SystemLocale> system_locale;  // default: from the environment
};

class I18nManager {
 public:
  static constexpr const char* PRIMARY_LANGUAGE = "ru";
  static constexpr const char* SECONDARY_LANGUAGE = "en";
  static constexpr const char* META_KEY = "_meta";
  static constexpr const char* LOCALE_DIR = "data/locale";
  static constexpr const char* STORY_DIR = "data/locale/story";
  // The user-data file the chosen language is kept in.
  static constexpr const char* SETTINGS_FILE = "settings.cfg";

  explicit I18nManager(I18nSetup setup);

  // After every switch_language (also to the same code) and every successful save.
  Signal<const std::string&> language_changed;
  // At the end of every reload.
  Signal<> locale_reloaded;

  // Lookup.
  std::string text(const std::string& key, const Dict& params = Dict::object()) const;
  std::string t(const std::string& key, const Dict& params = Dict::object(), const std::string& fallback = "") const;
  std::string plural(const std::string& key, int64_t n, const Dict& params = Dict::object()) const;
  static std::string format(const std::string& tmpl, const Dict& params);
  const std::string& current_language() const { return _current_language; }
  bool has_key(const std::string& key, const std::string& lang = "") const;

  // Languages.
  std::vector<LanguageInfo> languages() const;
  bool has_language(const std::string& lang) const;
  void switch_language(const std::string& lang, bool persist = true);
  // For composing one text in another language and setting the former back:
  // no signal, nothing saved, no fonts installed. A language without a table
  // is refused (false).
  bool set_current_language_quietly(const std::string& lang);
  std::string default_language() const;

  // Fonts: packaged paths relative to the content root.
  std::string cjk_font() const;
  static std::string cjk_font_for(const std::string& lang);
  static std::vector<std::string> cjk_fonts();  // every language's, in one order
  static const std::vector<std::string>& interface_fonts();

  // Editing.
  std::string get_text_in(const std::string& lang, const std::string& key) const;
  Dict get_table(const std::string& lang) const;
  void set_text(const std::string& lang, const std::string& key, const std::string& value);
  bool save_language(const std::string& lang);
  void reload();

  const std::string& locale_dir() const { return _locale_dir; }
  const std::string& settings_path() const { return _settings_path; }

 private:
  using Table = std::map<std::string, std::string>;

  // An entry laid over a table by a story file, with what the locale file
  // itself held for that key, so saving writes back the locale file's own
  // texts instead of copying story texts into it.
  struct Overlaid {
    bool in_locale_file = false;
    std::string locale_text;
    std::string story_text;
  };

  bool load_locale_folder();
  void merge_story_folder();
  void persist_language(const std::string& code) const;
  std::string saved_language() const;
  Table file_table(const std::string& lang) const;
  bool mark_reviewed(const std::string& lang, const std::set<std::string>& keys) const;
  Dict language_meta(const std::string& lang) const;
  std::string file_path(const std::string& lang, const std::string& suffix) const;
  static bool is_valid_code(const std::string& code);
  static std::vector<std::pair<std::string, std::string>> json_files(const std::string& dir, bool& opened);

  std::string _locale_dir;
  std::string _story_dir;
  std::string _settings_path;
  SystemLocale _system_locale;

  std::string _current_language = PRIMARY_LANGUAGE;
  std::map<std::string, Table> _tables;
  std::map<std::string, Dict> _info;  // code -> the "_meta" object of its file
  std::map<std::string, std::map<std::string, Overlaid>> _overlaid;
  std::map<std::string, std::set<std::string>> _manual_edits;

  mutable std::string _font_language;
  mutable std::string _font;
  mutable bool _font_made = false;
};
