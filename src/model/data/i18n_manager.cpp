/*
 * Serves interface texts from per-language tables in memory, falling back from the current
 * language to a primary and then a secondary one. A reload fills the tables from the locale folder
 * and lays story files over them, remembering what each story text covered. Edits change only
 * memory until their language is saved; the save uses that record to keep unedited story texts out
 * of the locale file, then marks the edited keys in an existing review file. One signal reports
 * switches and saves, another reports reloads.
 */
#include "model/data/i18n_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "core/config_file.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/path_text.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace {

const char* const SETTINGS_SECTION = "ui";
const char* const SETTINGS_KEY = "language";
const char* const LOCALE_SUFFIX = ".json";
// This also ends in LOCALE_SUFFIX, so a folder scan must test for it separately or "en.meta.json"
// would load as a language named "en.meta".
const char* const REVIEW_SUFFIX = ".meta.json";

struct CjkFont {
  const char* language;
  const char* font;
};

const CjkFont CJK_FONTS[] = {
    {"ja", "assets/fonts/NotoSansJP-VF.ttf"},
    {"ko", "assets/fonts/NotoSansKR-VF.ttf"},
    {"zh_CN", "assets/fonts/NotoSansSC-VF.ttf"},
    {"zh_TW", "assets/fonts/NotoSansTC-VF.ttf"},
};

std::string env(const char* name) {
  // getenv returns null for an unset variable, and building a string from null is not allowed.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Uses the code as the display name, so a language without metadata can still be listed and saved.
Dict default_meta(const std::string& code) {
  Dict meta = Dict::object();
  meta["language"] = code;
  meta["name"] = code;
  return meta;
}

}  // namespace

// ---- system locale ----

SystemLocale SystemLocale::from_name(const std::string& locale_name) {
  std::string name = text::trim(locale_name);
  // Drops the encoding and modifier: "pt_BR.UTF-8" becomes the full name "pt_BR" and the language
  // "pt". This comes before the test for "C", so "C.UTF-8" counts as the C locale too.
  size_t cut = name.find_first_of(".@");
  if (cut != std::string::npos) name = name.substr(0, cut);
  SystemLocale out;
  if (name.empty()) return out;
  // The C locale speaks English messages.
  if (name == "C" || name == "POSIX") {
    out.language = "en";
    out.full_name = "en";
    return out;
  }
  out.full_name = name;
  // Accepts both separators, so "de_DE" and "de-DE" give "de"; a name with neither is taken whole.
  out.language = text::lower(name.substr(0, name.find_first_of("_-")));
  return out;
}

SystemLocale SystemLocale::from_environment() {
  // The order is the POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A
  // variable that is set but blank is passed over.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = env(var);
    if (!text::trim(value).empty()) return from_name(value);
  }
  return {};
}

// ---- construction ----

I18nManager::I18nManager(I18nSetup setup)
    : _locale_dir(setup.locale_dir),
      _story_dir(setup.story_dir.empty() ? PathText::join(_locale_dir, "story") : setup.story_dir),
      _settings_path(setup.settings_path) {
  _system_locale = setup.system_locale ? *setup.system_locale : SystemLocale::from_environment();
  // The tables must be loaded before the switch below, because switch_language accepts only
  // languages that have one.
  reload();
  // A saved language whose table is gone falls back to the default without
  // overwriting the choice: the table may come back with the next update.
  switch_language(saved_language(), false);
}

// ---- lookup ----

std::string I18nManager::text(const std::string& key, const Dict& params) const {
  const std::string chain[] = {_current_language, PRIMARY_LANGUAGE, SECONDARY_LANGUAGE};
  for (size_t i = 0; i < 3; ++i) {
    // Skips a language already tried, as when the current language is also the primary one.
    if (std::find(chain, chain + i, chain[i]) != chain + i) continue;
    auto table = _tables.find(chain[i]);
    if (table == _tables.end()) continue;
    auto entry = table->second.find(key);
    if (entry != table->second.end() && !entry->second.empty()) return format(entry->second, params);
  }
  return "";
}

// Makes a gap visible instead of blank: with no translation and no fallback, the key itself is
// returned.
std::string I18nManager::t(const std::string& key, const Dict& params, const std::string& fallback) const {
  std::string found = text(key, params);
  if (!found.empty()) return found;
  if (!fallback.empty()) return format(fallback, params);
  return key;
}

// Picks one of the "|"-separated forms by n. Three forms follow the rule of languages such as
// Russian, two separate one from the rest, and a single form serves every number.
std::string I18nManager::plural(const std::string& key, int64_t n, const Dict& params) const {
  Dict with_n = params.is_object() ? params : Dict::object();
  // Set after copying the caller's parameters, so a caller's own "n" gives way to the number that
  // picks the form.
  with_n["n"] = n;
  std::vector<std::string> forms = text::split(t(key, with_n), '|');
  if (forms.size() >= 3) {
    // Unsigned magnitude, so the most negative number cannot overflow.
    uint64_t a = n < 0 ? uint64_t(0) - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    uint64_t m10 = a % 10, m100 = a % 100;
    // The last two digits set the teens apart: 1 and 21 take the first form, 2 and 24 the second,
    // while 5, 11, 12 and 111 take the third.
    if (m10 == 1 && m100 != 11) return forms[0];
    if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return forms[1];
    return forms[2];
  }
  if (forms.size() == 2) return n == 1 ? forms[0] : forms[1];
  return forms[0];
}

std::string I18nManager::format(const std::string& tmpl, const Dict& params) {
  // Without parameters the braces stay in the text as written.
  if (!params.is_object() || params.empty() || tmpl.find('{') == std::string::npos) return tmpl;
  std::string out = tmpl;
  for (auto it = params.begin(); it != params.end(); ++it) {
    // A placeholder with no matching parameter is left in place, so "{value}" stays visible if the
    // caller passes only "n".
    out = text::replace_all(out, "{" + it.key() + "}", dict::to_str(it.value(), ""));
  }
  return out;
}

bool I18nManager::has_key(const std::string& key, const std::string& lang) const {
  // Without a language, a key counts as present if any language of the fallback chain has a text
  // for it; with one, only that language's table is asked.
  if (lang.empty()) return !text(key).empty();
  return !get_text_in(lang, key).empty();
}

// ---- languages ----

std::vector<LanguageInfo> I18nManager::languages() const {
  std::vector<LanguageInfo> out;
  auto info_of = [this](const std::string& code) {
    std::string name;
    auto info = _info.find(code);
    if (info != _info.end()) name = text::trim(dict_str(info->second, "name"));
    return LanguageInfo{code, name.empty() ? code : name};
  };
  // The primary language goes first, and the loop below skips it so that it is not listed twice.
  if (has_language(PRIMARY_LANGUAGE)) out.push_back(info_of(PRIMARY_LANGUAGE));
  for (const auto& [code, table] : _tables) {
    if (code != PRIMARY_LANGUAGE) out.push_back(info_of(code));
  }
  return out;
}

bool I18nManager::has_language(const std::string& lang) const { return _tables.count(lang) > 0; }

// Chooses a loaded table from the system locale. Chinese needs the full name, because "zh" alone
// does not tell the scripts apart: "zh_HK" and "zh_Hant" lead to zh_TW, "zh_CN" or plain "zh" to
// zh_CN.
std::string I18nManager::default_language() const {
  std::string sys = text::lower(_system_locale.language);
  if (sys == "zh") {
    std::string full = text::lower(_system_locale.full_name);
    bool traditional = full.find("tw") != std::string::npos || full.find("hk") != std::string::npos ||
                       full.find("hant") != std::string::npos;
    std::string chinese = traditional ? "zh_TW" : "zh_CN";
    return has_language(chinese) ? chinese : PRIMARY_LANGUAGE;
  }
  if (!sys.empty() && has_language(sys)) return sys;
  return has_language(PRIMARY_LANGUAGE) ? PRIMARY_LANGUAGE : SECONDARY_LANGUAGE;
}

// An unknown language becomes the default one, and that resolved code is what is saved and
// announced, not the one asked for. The signal goes out even when the language stays the same.
void I18nManager::switch_language(const std::string& lang, bool persist) {
  std::string code = has_language(lang) ? lang : default_language();
  _current_language = code;
  // No platform text-translation service here: every text goes through text().
  if (persist) persist_language(code);
  language_changed.emit(code);
}

// Neither saves the choice nor tells listeners, and an unknown language changes nothing instead of
// falling back to the default.
bool I18nManager::set_current_language_quietly(const std::string& lang) {
  if (!has_language(lang)) return false;
  _current_language = lang;
  return true;
}

std::string I18nManager::saved_language() const {
  // An empty settings path turns persistence off, both here and in persist_language.
  if (_settings_path.empty()) return "";
  ConfigFile cfg;
  cfg.load(_settings_path);
  return text::trim(cfg.get_str(SETTINGS_SECTION, SETTINGS_KEY, ""));
}

void I18nManager::persist_language(const std::string& code) const {
  if (_settings_path.empty()) return;
  // A settings file that exists but cannot be read would be replaced by one
  // holding only the language, losing every other service's settings.
  FileReadResult existing = FileIO::read(_settings_path);
  // A file that does not exist yet passes this test and can be created by the update below.
  if (existing.exists && !existing.ok) {
    Log::warning(text::fmt("I18nManager: cannot read %s; the language is not saved.", {_settings_path}));
    return;
  }
  if (!ConfigFile::update_key(_settings_path, SETTINGS_SECTION, SETTINGS_KEY, code)) {
    Log::warning(text::fmt("I18nManager: cannot write %s.", {_settings_path}));
  }
}

// ---- fonts ----

std::string I18nManager::cjk_font_for(const std::string& lang) {
  for (const auto& f : CJK_FONTS) {
    if (lang == f.language) return f.font;
  }
  return "";
}

std::vector<std::string> I18nManager::cjk_fonts() {
  std::vector<std::string> out;
  for (const auto& f : CJK_FONTS) out.push_back(f.font);
  return out;
}

const std::vector<std::string>& I18nManager::interface_fonts() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::vector<std::string> fonts = {
      "assets/fonts/Manrope-Variable.ttf",
      "assets/fonts/CormorantGaramond-Variable.ttf",
      "assets/fonts/CormorantGaramond-Italic-Variable.ttf",
      "assets/fonts/Alegreya-Variable.ttf",
      "assets/fonts/Inter-Variable.ttf",
      "assets/fonts/Inter-Italic-Variable.ttf",
      "assets/fonts/Forum-Regular.ttf",
      "assets/fonts/Cinzel-Variable.ttf",
  };
  return fonts;
}

std::string I18nManager::cjk_font() const {
  // The result is cached per language. The flag is needed because "" is a proper result for
  // languages without a CJK font and cannot mean "not made yet".
  if (!_font_made || _font_language != _current_language) {
    _font = cjk_font_for(_current_language);
    _font_language = _current_language;
    _font_made = true;
  }
  return _font;
}


// ---- editing ----

std::string I18nManager::get_text_in(const std::string& lang, const std::string& key) const {
  // find is used instead of operator[], which would create the language and make has_language
  // report it.
  auto table = _tables.find(lang);
  if (table == _tables.end()) return "";
  auto entry = table->second.find(key);
  return entry == table->second.end() ? "" : entry->second;
}

Dict I18nManager::get_table(const std::string& lang) const {
  Dict out = Dict::object();
  auto table = _tables.find(lang);
  if (table == _tables.end()) return out;
  for (const auto& [key, value] : table->second) out[key] = value;
  return out;
}

bool I18nManager::is_valid_code(const std::string& code) {
  // The code becomes a file name in the locale folder; ".meta" would name a review file.
  if (code.empty() || code.size() > 32 || code.front() == '.' || text::ends_with(code, ".meta")) return false;
  // Path separators do not pass, so the code names a file in the locale folder itself. The cast is
  // needed because isalnum must not be given a negative char.
  return std::all_of(code.begin(), code.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

// Changes one text in memory; save_language writes it out. A valid code without a table starts a
// new language, and a blank value removes the key, which lets lookups fall through to the next
// language.
void I18nManager::set_text(const std::string& lang, const std::string& key, const std::string& value) {
  // META_KEY holds the language's metadata in the same JSON object, so a text under that key would
  // clash with it.
  if (key.empty() || key == META_KEY) {
    Log::warning(text::fmt("I18nManager: %s is not a text key.", {key}));
    return;
  }
  if (!has_language(lang)) {
    if (!is_valid_code(lang)) {
      Log::warning(text::fmt("I18nManager: %s is not a language code.", {lang}));
      return;
    }
    // The bare index creates the empty table, and from here on has_language finds the language.
    _tables[lang];
    _info[lang] = default_meta(lang);
  }
  Table& table = _tables[lang];
  if (text::trim(value).empty()) {
    table.erase(key);
  } else {
    table[key] = value;
  }
  // A removal is recorded as an edit as well.
  _manual_edits[lang].insert(key);
}

std::string I18nManager::file_path(const std::string& lang, const std::string& suffix) const {
  return PathText::join(_locale_dir, lang + suffix);
}

Dict I18nManager::language_meta(const std::string& lang) const {
  auto info = _info.find(lang);
  if (info == _info.end() || !info->second.is_object() || info->second.empty()) return default_meta(lang);
  return info->second;
}

// Rebuilds what the locale file should hold from the merged table. The language must have a table,
// since at() throws otherwise; save_language checks this first.
I18nManager::Table I18nManager::file_table(const std::string& lang) const {
  Table out = _tables.at(lang);
  auto overlaid = _overlaid.find(lang);
  if (overlaid == _overlaid.end()) return out;
  // Story texts that were not edited stay in their story file.
  for (const auto& [key, o] : overlaid->second) {
    auto entry = out.find(key);
    // A text that differs from the story's was edited and stays in the output. If the locale file
    // had "A", the story "B" and the table still has "B", "A" is written back; if an edit made it
    // "C", "C" is written.
    if (entry == out.end() || entry->second != o.story_text) continue;
    if (o.in_locale_file) {
      entry->second = o.locale_text;
    } else {
      // The key came only from the story file, so writing it here would copy story text into the
      // locale file.
      out.erase(entry);
    }
  }
  return out;
}

// Writes the locale file first and marks reviews second. If the first step fails, nothing in
// memory has changed and the edits stay pending; if the second fails, the texts are already on
// disk although the result is false.
bool I18nManager::save_language(const std::string& lang) {
  if (!has_language(lang)) {
    Log::error(text::fmt("I18nManager: no language %s to save.", {lang}));
    return false;
  }
  Table table = file_table(lang);
  Dict out = Dict::object();
  for (const auto& [key, value] : table) out[key] = value;
  // Added after the texts, because file_table leaves the metadata out.
  out[META_KEY] = language_meta(lang);

  std::string path = file_path(lang, LOCALE_SUFFIX);
  if (!FileIO::write_atomic(path, Hashing::packaged_json(out))) {
    Log::error(text::fmt("I18nManager: cannot write %s.", {path}));
    return false;
  }
  // The locale file now holds these texts under the story ones.
  auto overlaid = _overlaid.find(lang);
  if (overlaid != _overlaid.end()) {
    for (auto& [key, o] : overlaid->second) {
      auto entry = table.find(key);
      // Brings the record in line with the file just written, so the next save restores these
      // texts and not the ones from the last load.
      o.in_locale_file = entry != table.end();
      o.locale_text = o.in_locale_file ? entry->second : "";
    }
  }

  std::set<std::string> edits;
  auto pending = _manual_edits.find(lang);
  if (pending != _manual_edits.end()) {
    // The edits are taken out of the pending set before marking; the failure branch below puts
    // them back.
    edits = std::move(pending->second);
    _manual_edits.erase(pending);
  }
  if (!edits.empty() && !mark_reviewed(lang, edits)) {
    // Kept pending, so the next save marks them again.
    _manual_edits[lang].insert(edits.begin(), edits.end());
    return false;
  }
  language_changed.emit(_current_language);
  return true;
}

// Flags the given keys as reviewed by a person and leaves the other entries as they are. Returns
// false only when the write fails, so an unreadable review file costs a warning but does not fail
// the save.
bool I18nManager::mark_reviewed(const std::string& lang, const std::set<std::string>& keys) const {
  std::string path = file_path(lang, REVIEW_SUFFIX);
  FileReadResult r = FileIO::read(path);
  if (!r.exists) return true;  // languages without a review file get none
  Dict review;
  if (!r.ok || !parse_dict(r.data, review) || !review.is_object()) {
    Log::warning(text::fmt("I18nManager: %s is not a JSON object.", {path}));
    return true;
  }
  for (const auto& key : keys) {
    Dict& entry = review[key];
    // A missing or malformed entry starts as a fresh object; an existing one keeps its other
    // fields.
    if (!entry.is_object()) entry = Dict::object();
    entry["machine"] = false;
    entry["reviewed"] = true;
  }
  if (!FileIO::write_atomic(path, Hashing::packaged_json(review))) {
    Log::error(text::fmt("I18nManager: cannot write %s.", {path}));
    return false;
  }
  return true;
}

// ---- loading ----

std::vector<std::pair<std::string, std::string>> I18nManager::json_files(const std::string& dir, bool& opened) {
  std::vector<std::pair<std::string, std::string>> out;
  std::error_code ec;
  opened = fs::is_directory(dir, ec);
  if (!opened) return out;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    opened = false;
    return out;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!text::ends_with(name, LOCALE_SUFFIX) || text::ends_with(name, REVIEW_SUFFIX)) continue;
    // Cuts the suffix, so "zh_CN.json" gives the code "zh_CN".
    std::string code = name.substr(0, name.size() - std::char_traits<char>::length(LOCALE_SUFFIX));
    if (code.empty() || !it->is_regular_file(ec)) continue;
    out.emplace_back(code, it->path().string());
  }
  // Directory order is whatever the file system gives; the log and the
  // overlay order should not depend on it.
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// The file's object, or nothing when it cannot be read or is not an object.
bool read_object(const std::string& path, Dict& out) {
  FileReadResult r = FileIO::read(path);
  return r.ok && parse_dict(r.data, out) && out.is_object();
}

}  // namespace

// Reads one table per file and moves the metadata into _info, so META_KEY never shows up as a
// text. A malformed file is skipped and the rest still load; only an unreadable folder gives
// false.
bool I18nManager::load_locale_folder() {
  bool opened = false;
  auto files = json_files(_locale_dir, opened);
  if (!opened) {
    Log::error(text::fmt("I18nManager: locale folder %s is missing.", {_locale_dir}));
    return false;
  }
  for (const auto& [code, path] : files) {
    Dict content;
    if (!read_object(path, content)) {
      Log::warning(text::fmt("I18nManager: %s is not a JSON object.", {path}));
      continue;
    }
    _info[code] = dict_obj(content, META_KEY);
    Table& table = _tables[code];
    for (auto it = content.begin(); it != content.end(); ++it) {
      if (it.key() != META_KEY) table[it.key()] = dict::to_str(it.value(), "");
    }
  }
  return true;
}

// Lays story texts over the locale tables and records what they cover for file_table. A missing
// story folder is no error: the list is then empty. A story file may also bring a language that
// has no locale file.
void I18nManager::merge_story_folder() {
  bool opened = false;
  auto files = json_files(_story_dir, opened);
  for (const auto& [code, path] : files) {
    Dict content;
    if (!read_object(path, content)) {
      Log::warning(text::fmt("I18nManager: story locale %s is not a JSON object.", {path}));
      continue;
    }
    // Must come before the table is indexed below, which would make has_language true and leave
    // the language without metadata.
    if (!has_language(code)) _info[code] = default_meta(code);
    Table& table = _tables[code];
    auto& overlaid = _overlaid[code];
    for (auto it = content.begin(); it != content.end(); ++it) {
      if (it.key() == META_KEY) continue;
      std::string story_text = dict::to_str(it.value(), "");
      auto [o, first] = overlaid.try_emplace(it.key());
      // The covered text has to be recorded before the table entry is overwritten below; a key
      // already recorded keeps its first locale text.
      if (first) {
        auto entry = table.find(it.key());
        o->second.in_locale_file = entry != table.end();
        if (o->second.in_locale_file) o->second.locale_text = entry->second;
      }
      o->second.story_text = story_text;
      table[it.key()] = story_text;
    }
  }
}

// Drops everything in memory and reads the folders again. The current language is left as it is,
// so if its table has gone, lookups use the rest of the chain until the next switch.
void I18nManager::reload() {
  _tables.clear();
  _info.clear();
  _overlaid.clear();
  // Unsaved edits are gone with the tables; keeping them would mark
  // untouched texts as reviewed on the next save.
  _manual_edits.clear();

  // The story texts go second because they must win over locale texts with the same key; without a
  // locale folder they are not loaded at all.
  if (load_locale_folder()) merge_story_folder();

  std::vector<std::string> codes;
  for (const auto& info : languages()) codes.push_back(info.code);
  Log::info(text::fmt("I18nManager: %d languages (%s).", {std::to_string(codes.size()), text::join(codes, ", ")}));

  // Sent last, so listeners that ask for texts already see the new tables.
  locale_reloaded.emit();
}
