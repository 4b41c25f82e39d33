/*
 * Loads the data of a content root through the game's own databases, then cross-checks it: texts
 * for the ids in use, card ids named in payloads, and ability keys the combat model can handle.
 * Findings are grouped per file in one shared list that the counting, exit status and printing
 * methods read, so run() has to come first. Inside run() the loads come before the cross-checks,
 * and the shop check comes before the locale check, which needs the ids it found.
 */
#include "content_checker.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>

#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/data/ability_catalog.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/data/status_catalog.h"
#include "shop_check.h"
#include "trials_check.h"
#if __has_include("model/match/rules/game_rules.h")
#include "model/match/rules/game_rules.h"
// Defined just when the rules header is found, so the tool also builds in a tree without it; the
// block in run() that checks the rules file is then left out.
#define CONTENT_CHECK_HAS_RULES 1
#endif

namespace {

// The languages whose tables must hold every text the content uses.
const std::vector<std::string> REQUIRED_LANGUAGES{"ru", "en"};

const char* const FACTIONS_FILE = "data/factions.json";
const char* const LOCALE_DIR = "data/locale";
const char* const HEROES_FILE = "data/heroes.json";
const char* const CARDS_FILE = "data/cards.json";
const char* const RULES_FILE = "data/rules.json";
const char* const STRATEGIES_FILE = "data/strategies.json";
const char* const PLAY_MODES_FILE = "data/play_modes.json";
const char* const STRATEGY_TIERS_FILE = "data/strategy_tiers.json";
// No data file of these comes near it.
constexpr size_t MAX_DATA_FILE_BYTES = 8u << 20;

// Card abilities whose payload is one card id (with an optional ":combat"
// suffix, "tier:N" or empty for a random card).
const std::set<std::string> CARD_EFFECTS{"SUMMON", "SPAWN_TOKEN", "TRANSFORM", "JOIN_SQUAD"};
// For these the whole trimmed payload is one status name, which ability_statuses() passes on for
// the keyword texts.
const std::set<std::string> STATUS_EFFECTS{"APPLY_STATUS", "COMBAT_STATUS", "COMBAT_LOSE_STATUS"};
// Hero skills whose payload is exactly one card id, which they summon.
const std::set<std::string> SKILL_CARD_EFFECTS{"SUMMON",          "SUMMON_FILL",   "SUMMON_SQUAD",
                                               "LEGION_RAISE",    "LEGION_FILL",   "HERO_PAY_SUMMON",
                                               "SUMMON_RANDOM_SLOT", "SUMMON_OR_BUFF", "SUMMON_IN_PLACE",
                                               "MACHINE_SCRAP"};
// Hero skills whose payload is a status name.
const std::set<std::string> SKILL_STATUS_EFFECTS{"APPLY_STATUS", "APPLY_STATUS_ALL", "BUFF_STATUS",
                                                 "STATUS_RANDOM_ALLY", "GRANT_COMBAT_STATUS", "BUFF_PURCHASED"};

// Effects that the shop rules read from a card and the interpreter never
// runs (ShopRules::guild_discount); they have no branch on purpose.
const std::set<std::string> SHOP_MARKERS{"BUY_DISCOUNT"};
// Older target keys the interpreter still reads (as ALL_UNITS and ALL_ALLIES);
// an empty target reads as SELF.
const std::set<std::string> LEGACY_TARGETS{"ALL", "FRIENDLY_BOARD", ""};

// The comparison is exact, including case, so the caller has to pass the trigger label in the
// spelling the engine lists.
bool fired_trigger(const std::string& key) {
  return std::find(CombatEngine::FIRED_TRIGGERS.begin(), CombatEngine::FIRED_TRIGGERS.end(), key) !=
         CombatEngine::FIRED_TRIGGERS.end();
}

bool listed(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

std::string plural_of(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// A summon payload without its ":combat" suffix (any case).
std::string without_combat_suffix(const std::string& payload) {
  // The suffix is looked for in a lowered copy but cut from the payload itself, so the card id
  // keeps its own case: "Wolf:COMBAT" gives "Wolf". A payload without the suffix comes back
  // unchanged.
  static const std::string SUFFIX = ":combat";
  std::string lowered = text::lower(payload);
  if (text::ends_with(lowered, SUFFIX)) return text::trim(payload.substr(0, payload.size() - SUFFIX.size()));
  return payload;
}

// Every skill object of a hero: its tiers (and their phase twins) and its comeback passive.
std::vector<Dict> skills_of(const Dict& hero) {
  std::vector<Dict> out;
  // A twin is placed right after its skill and is treated as a skill of its own in the later
  // checks. A twin inside a twin is not followed.
  auto add = [&out](const Dict& skill) {
    if (!skill.is_object()) return;
    out.push_back(skill);
    const Dict& twin = dict::get(skill, "phase_twin");
    if (twin.is_object() && !twin.empty()) out.push_back(twin);
  };
  const Dict& tree = dict::get(hero, "skills");
  if (tree.is_object()) {
    for (const auto& [tier, skills] : tree.items()) {
      // A tier that is not a list is passed over without a finding, so its skills are neither
      // counted nor checked.
      if (!skills.is_array()) continue;
      for (const Dict& skill : skills) add(skill);
    }
  }
  add(dict::get(hero, "comeback"));
  return out;
}

// Status names a hero skill hands out or asks for.
std::vector<std::string> skill_statuses(const Dict& skill) {
  // Effect and trigger are trimmed and raised to upper case before the comparison, so the case
  // used in the file does not matter; the payload keeps its case.
  std::string effect = text::upper(text::trim(dict_str(skill, "effect")));
  std::string trigger = text::upper(text::trim(dict_str(skill, "trigger")));
  std::string payload = text::trim(dict_str(skill, "string_value"));
  if (payload.empty()) return {};
  // The trigger decides before the effect does: an aura hands its payload to no later branch.
  // "tag:undead" gives "undead", and an aura payload without that prefix names no status.
  if (trigger == "AURA") {
    if (text::starts_with(payload, "tag:")) return {payload.substr(4)};
    return {};
  }
  if (SKILL_STATUS_EFFECTS.count(effect) || effect == "BUFF_TAGGED") return {payload};
  // Both sides of the colon are statuses here, so "burn:shield" asks for the texts of "burn" and
  // of "shield", while a payload without a colon is one status.
  if (effect == "COMBAT_STATUS_STRONGEST") {
    size_t colon = payload.find(':');
    if (colon == std::string::npos) return {payload};
    return {payload.substr(0, colon), payload.substr(colon + 1)};
  }
  // The part before the colon is a card id, which check_skill_references() looks up; just the part
  // after it is a status. "wolf:shield" gives "shield", and without a colon there is no status to
  // name.
  if (effect == "SUMMON_STATUS") {
    size_t colon = payload.find(':');
    if (colon != std::string::npos) return {payload.substr(colon + 1)};
  }
  return {};
}

// Status names a card ability hands out or takes away.
std::vector<std::string> ability_statuses(const AbilityData& ability) {
  std::string effect = ability.get_effect_label();
  std::string payload = text::trim(ability.string_value);
  if (payload.empty()) return {};
  if (STATUS_EFFECTS.count(effect)) return {payload};
  // The status stands after the first colon and may carry a "combat_" prefix of seven characters.
  // With "x: Combat_Shield" the tail is trimmed and lowered to "combat_shield" and then cut to
  // "shield". No colon means no status.
  if (effect == "REFORGE_ALLY") {
    size_t colon = payload.find(':');
    if (colon == std::string::npos) return {};
    std::string status = text::lower(text::trim(payload.substr(colon + 1)));
    if (text::starts_with(status, "combat_")) status = status.substr(7);
    return {status};
  }
  return {};
}

}  // namespace

ContentChecker::ContentChecker(std::string root) : _root(std::move(root)) {}

int ContentChecker::FileReport::count(LogLevel level) const {
  return static_cast<int>(
      std::count_if(findings.begin(), findings.end(), [level](const Finding& f) { return f.level == level; }));
}

// Finds the entry of a file or appends a new one, so the order of first use is the order in which
// print() lists the files. Use the returned reference before asking for another file, since an
// append can invalidate it.
ContentChecker::FileReport& ContentChecker::report(const std::string& file) {
  for (FileReport& r : _reports) {
    if (r.file == file) return r;
  }
  _reports.push_back(FileReport{file, "", {}});
  return _reports.back();
}

void ContentChecker::note(const std::string& file, LogLevel level, const std::string& message) {
  report(file).findings.push_back({level, message});
}

bool ContentChecker::run() {
  std::error_code ec;
  // The overload with an error code makes a missing or unreachable root answer false instead of
  // throwing. The flag is what later turns into exit code 2.
  _root_found = !_root.empty() && std::filesystem::is_directory(_root, ec);
  if (!_root_found) return false;
  // This sets the content folder for the whole process, and it is done before the first load so
  // that code asking Paths for it gets the root under check.
  Paths::set_content(_root);

  // The hero and card databases below are given a pointer to this object, so it has to outlive
  // them; all the checks therefore run inside this one function.
  FactionDatabase factions;
  load(FACTIONS_FILE, [&] {
    factions.load_from_json(Paths::join(_root, FACTIONS_FILE));
    return plural_of(static_cast<int>(factions.all_factions().size()), "faction", "factions");
  });

  I18nSetup setup;
  setup.locale_dir = Paths::join(_root, LOCALE_DIR);
  setup.story_dir = Paths::join(setup.locale_dir, "story");
  // The user's saved language plays no part in a check; nothing is written at start-up.
  setup.settings_path = "/dev/null";
  // A fixed system locale keeps the outcome independent of the machine the check runs on.
  setup.system_locale = SystemLocale::from_name("ru_RU");
  // The manager is built inside the callback, so that its construction happens within the load
  // step. The dereferences further down rely on that callback having run.
  std::optional<I18nManager> i18n;
  load(LOCALE_DIR, [&] {
    i18n.emplace(setup);
    std::vector<std::string> codes;
    for (const LanguageInfo& info : i18n->languages()) codes.push_back(info.code);
    return plural_of(static_cast<int>(codes.size()), "language", "languages") +
           (codes.empty() ? "" : " (" + text::join(codes, ", ") + ")");
  });
  // The texts can be attached only once the manager exists, and this is done before heroes and
  // cards are loaded with these factions.
  factions.set_texts(&*i18n);

  HeroDatabase heroes(&factions);
  load(HEROES_FILE, [&] {
    heroes.load_database_from_json(Paths::join(_root, HEROES_FILE));
    size_t skill_count = 0;
    // The count goes through skills_of(), so phase twins and comeback skills are part of the
    // number shown, not just the entries of the tiers.
    for (const Dict& hero : heroes.get_all_heroes()) skill_count += skills_of(hero).size();
    return plural_of(static_cast<int>(heroes.get_all_heroes().size()), "hero", "heroes") + ", " +
           plural_of(static_cast<int>(skill_count), "skill", "skills");
  });

  CardDatabase cards(&factions);
  load(CARDS_FILE, [&] {
    cards.load_database_from_json(Paths::join(_root, CARDS_FILE));
    return plural_of(static_cast<int>(cards.all_cards().size()), "card", "cards");
  });

#ifdef CONTENT_CHECK_HAS_RULES
  {
    // The game would silently run on built-in rules the file never meant:
    // a missing, unreadable or mistyped rules file is an error, not a note.
    LogCapture capture;
    const std::string path = Paths::join(_root, RULES_FILE);
    const bool present = FileIO::exists(path);
    // The load is tried even when the file is absent. Whatever it logs above Info level is turned
    // into an error below, so a line logged as a warning also makes the check fail.
    const GameRules rules = GameRules::load_file(path);
    FileReport& r = report(RULES_FILE);
    for (const LogCapture::Line& line : capture.lines())
      if (line.level != LogLevel::Info) r.findings.push_back({LogLevel::Error, line.text});
    // A missing file gets this line on top of anything the loader logged. The fallback after it
    // applies just when the file is present, was not read and nothing was logged, so that such a
    // failure still leaves a finding.
    if (!present) r.findings.push_back({LogLevel::Error, "ContentCheck: the rules file is missing."});
    else if (!rules.file_read() && r.findings.empty())
      r.findings.push_back({LogLevel::Error, "ContentCheck: the rules file could not be read."});
    r.detail = rules.file_read() ? "read" : "not read";
  }
#endif

  // The living-art catalogue: its entries here, its texts with the others.
  const ShopCheck::Result shop = ShopCheck::run(_root, cards);
  {
    FileReport& r = report(ShopCheck::FILE);
    for (const ShopCheck::Finding& f : shop.findings) r.findings.push_back({f.level, f.text});
    r.detail = shop.detail;
  }
  // Kept in a member because check_locale_keys() asks for a name and a description for each of
  // these ids; it has to be set before that call.
  _shop_ids = shop.ids;

  // The challenges: the trials and the guided match's tile and texts.
  const TrialsCheck::Result trials = TrialsCheck::run(_root, cards, factions, *i18n);
  // Without a trials file no entry is created, so the summary does not mention it. The shop file
  // above gets its entry in either case.
  if (trials.present) {
    FileReport& r = report(TrialsCheck::FILE);
    for (const TrialsCheck::Finding& f : trials.findings) r.findings.push_back({f.level, f.text});
    r.detail = trials.detail;
  }

  // Data files read by the game with no checker of their own: one that does
  // not read would leave its screen or the bots on defaults without a word.
  for (const char* file : {STRATEGIES_FILE, PLAY_MODES_FILE, STRATEGY_TIERS_FILE}) check_readable_json(file);

  // The cross-checks come last because they compare the databases with each other and with the
  // texts, so each of these has to be loaded by now.
  check_locale_keys(*i18n, factions, heroes, cards);
  check_card_references(cards);
  check_skill_references(heroes, cards);
  check_ability_keys(cards);
  return true;
}

// Tests just that the file can be read and parsed, not what its entries mean. The outcome is
// collected in one error text, and an empty text at the end stands for success.
void ContentChecker::check_readable_json(const std::string& file) {
  LogCapture quiet;  // the reader's own warning is said below, with the file's name
  const std::string path = Paths::join(_root, file);
  const FileReadResult r = FileIO::read(path, MAX_DATA_FILE_BYTES);
  // An absent file is accepted and gets no entry in the report; only one that exists and cannot be
  // used is an error.
  if (!r.exists) return;
  FileReport& report_of = report(file);
  Dict d;
  std::string error;
  if (!r.ok) {
    // EFBIG marks a file over the limit, which is 8 << 20 = 8388608 bytes. Other read failures
    // share the general wording.
    error = r.error == EFBIG ? "larger than " + std::to_string(MAX_DATA_FILE_BYTES) + " bytes" : "no readable regular file";
  } else if (!parse_dict(r.data, d, error)) {
    // error says why
  } else if (!d.is_object() && !d.is_array()) {
    // A lone number or string is valid JSON and parses without an error, so it has to be turned
    // down here by its type.
    error = "neither a JSON object nor a list";
  }
  if (!error.empty()) {
    report_of.findings.push_back({LogLevel::Error, "ContentCheck: " + file + " cannot be read: " + error + "."});
    report_of.detail = "not read";
  } else if (report_of.detail.empty()) {
    report_of.detail = "read";
  }
}

// Works in two passes: first it collects the keys the content needs, then it looks each one up in
// each required language. A missing text is a warning, a missing table an error.
void ContentChecker::check_locale_keys(const I18nManager& i18n, const FactionDatabase& factions,
                                       const HeroDatabase& heroes, const CardDatabase& cards) {
  // Each key once, in the order the content names it, so the report reads like the files.
  std::vector<std::string> keys;
  std::set<std::string> seen;
  auto want = [&](const std::string& key) {
    if (seen.insert(key).second) keys.push_back(key);
  };
  std::vector<std::string> keyword_keys;
  std::set<std::string> keyword_seen;
  // Tags and statuses go through the badge key first, so raw names that share one badge are asked
  // for once. A name that yields an empty key needs no text.
  auto want_keyword = [&](const std::string& raw) {
    std::string key = StatusCatalog::badge_key(raw);
    if (!key.empty() && keyword_seen.insert(key).second) keyword_keys.push_back(key);
  };

  for (const Dict& faction : factions.all_factions()) {
    std::string id = dict_str(faction, "id");
    want("faction." + id + ".name");
    want("faction." + id + ".lore");
  }
  // Campaign skills may take their name from the campaign reward of the same id.
  std::set<std::string> name_alternatives;
  for (const Dict& hero : heroes.get_all_heroes()) {
    std::string id = dict_str(hero, "id");
    want("hero." + id + ".name");
    want("hero." + id + ".description");
    for (const Dict& skill : skills_of(hero)) {
      std::string sid = text::trim(dict_str(skill, "id"));
      // A skill without an id has no text key to ask for, and this also skips the statuses it
      // names.
      if (sid.empty()) continue;
      want("skill." + sid + ".name");
      want("skill." + sid + ".text");
      // Only the name has a substitute; the ".text" key of a campaign skill is still required in
      // its own right.
      if (text::starts_with(sid, "camp_")) name_alternatives.insert("skill." + sid + ".name");
      for (const std::string& status : skill_statuses(skill)) want_keyword(status);
    }
  }
  for (const CardPtr& card : cards.all_cards()) {
    want("card." + card->id + ".name");
    want("card." + card->id + ".lore");
    for (const std::string& tag : card->tags) want_keyword(tag);
    for (const AbilityData& ability : card->abilities) {
      for (const std::string& status : ability_statuses(ability)) want_keyword(status);
    }
  }
  // The bots' strategies are named to the player in the card's strategy hints.
  const FileReadResult strategies_file = FileIO::read(Paths::join(_root, STRATEGIES_FILE), 8 * 1024 * 1024);
  // A file that could not be read leaves an empty value, so no strategy names are asked for. The
  // failure itself is reported by check_readable_json(), which run() calls earlier.
  const Dict strategies = strategies_file.ok ? dict_from_text(strategies_file.data) : Dict();
  // Two layouts are accepted: a list at the top level, or an object holding the list under
  // "strategies". Anything else counts as an empty list.
  const Dict strategy_list = strategies.is_array() ? strategies
                             : strategies.is_object() && strategies.contains("strategies") ? strategies["strategies"]
                                                                                          : Dict::array();
  if (strategy_list.is_array())
    for (const Dict& strategy : strategy_list) {
      const std::string id = strategy.is_object() ? text::trim(dict_str(strategy, "id")) : "";
      if (!id.empty()) want("strategy." + id + ".name");
    }
  for (const std::string& id : _shop_ids) {
    want("shop.anim." + id + ".name");
    want("shop.anim." + id + ".desc");
  }
  // The unit keywords are asked for even when no card in this root carries them.
  for (const std::string& keyword : CardData::UNIT_KEYWORDS) want_keyword(keyword);
  // Keyword keys were gathered apart and join the list here, so their warnings follow those for
  // factions, heroes, cards, strategies and the shop.
  for (const std::string& key : keyword_keys) {
    want("keyword." + key + ".name");
    want("keyword." + key + ".desc");
  }

  for (const std::string& lang : REQUIRED_LANGUAGES) {
    std::string file = std::string(LOCALE_DIR) + "/" + lang + ".json";
    FileReport& r = report(file);
    // Without the table each key would be missing, so one error stands for them all and the loop
    // goes on with the next language.
    if (!i18n.has_language(lang)) {
      r.detail = "missing";
      r.findings.push_back({LogLevel::Error, text::fmt("ContentCheck: no locale table for '%s'.", {lang})});
      continue;
    }
    r.detail = plural_of(static_cast<int>(i18n.get_table(lang).size()), "text", "texts");
    for (const std::string& key : keys) {
      // A text of blanks shows nothing, so it counts as missing.
      if (!text::trim(i18n.get_text_in(lang, key)).empty()) continue;
      if (name_alternatives.count(key)) {
        // Cuts the reward id out of the key: "skill.camp_wolf.name" loses the 11 characters of
        // "skill.camp_" and then the 5 of ".name", which leaves "wolf". The text looked up instead
        // is "campaign.reward.wolf.name", in the same language.
        std::string reward = key.substr(std::string("skill.camp_").size());
        reward = reward.substr(0, reward.size() - std::string(".name").size());
        if (!text::trim(i18n.get_text_in(lang, "campaign.reward." + reward + ".name")).empty()) continue;
      }
      r.findings.push_back({LogLevel::Warning, text::fmt("ContentCheck: no '%s' text for '%s'.", {lang, key})});
    }
  }
}

// Unknown ids are warnings, so they do not change the exit code. An id named twice by one ability
// is reported twice, as the list is not freed of duplicates.
void ContentChecker::check_card_references(const CardDatabase& cards) {
  for (const CardPtr& card : cards.all_cards()) {
    for (size_t i = 0; i < card->abilities.size(); ++i) {
      const AbilityData& ability = card->abilities[i];
      std::string effect = ability.get_effect_label();
      std::vector<std::string> named;
      std::string payload = text::trim(ability.string_value);
      // For these effects the payload as a whole is the id, so a misspelt one is caught. For the
      // others card_ids_in() has to pick the ids out of the text.
      if (CARD_EFFECTS.count(effect)) {
        std::string id = without_combat_suffix(payload);
        // An empty payload or "tier:N" asks for a random card of the faction.
        if (!id.empty() && !text::starts_with(text::lower(id), "tier:")) named.push_back(id);
      } else {
        named = CardDatabase::card_ids_in(payload);
      }
      // These four fields are searched whatever the effect is, because a condition or filter can
      // name a card even when the payload does not.
      for (const std::string* field : {&ability.filter, &ability.recipient_filter, &ability.per, &ability.condition}) {
        for (std::string& id : CardDatabase::card_ids_in(*field)) named.push_back(std::move(id));
      }
      for (const std::string& id : named) {
        if (cards.get_card(id)) continue;
        note(CARDS_FILE, LogLevel::Warning,
             text::fmt("ContentCheck: card '%s' ability %d (%s) names unknown card '%s'.",
                       {card->id, std::to_string(i + 1), effect, id}));
      }
    }
  }
}

// Follows the same plan as the card check, but the effect decides how the payload is split into
// ids. An empty id counts as unknown here, whereas an empty card payload stands for a random card.
void ContentChecker::check_skill_references(const HeroDatabase& heroes, const CardDatabase& cards) {
  for (const Dict& hero : heroes.get_all_heroes()) {
    std::string hero_id = dict_str(hero, "id");
    for (const Dict& skill : skills_of(hero)) {
      std::string sid = text::trim(dict_str(skill, "id"));
      std::string effect = text::upper(text::trim(dict_str(skill, "effect")));
      std::string payload = text::trim(dict_str(skill, "string_value"));
      std::vector<std::string> named;
      if (SKILL_CARD_EFFECTS.count(effect)) {
        named.push_back(payload);  // an empty payload summons nothing: reported as a missing card
      } else if (effect == "SUMMON_RANDOM") {
        // Blank entries between commas are dropped, so "a, ,b" names "a" and "b". If nothing is
        // left, an empty id is added on purpose so that the lookup below reports the skill.
        for (const std::string& entry : text::split(payload, ',')) {
          if (!text::trim(entry).empty()) named.push_back(text::trim(entry));
        }
        if (named.empty()) named.push_back("");
      } else if (effect == "SKELETON_UPGRADE") {
        // Each step of the chain has to exist: "a>b" checks both cards. An empty step is kept and
        // therefore reported.
        for (const std::string& part : text::split(payload, '>')) named.push_back(text::trim(part));
      } else if (effect == "SUMMON_STATUS") {
        // Without a colon, find() answers npos and substr() takes the whole payload, so a bare
        // card id works too.
        named.push_back(text::trim(payload.substr(0, payload.find(':'))));
      } else {
        named = CardDatabase::card_ids_in(payload);
      }
      for (const std::string& id : named) {
        if (!id.empty() && cards.get_card(id)) continue;
        note(HEROES_FILE, LogLevel::Warning,
             text::fmt("ContentCheck: skill '%s' of hero '%s' (%s) names unknown card '%s'.",
                       {sid, hero_id, effect, id}));
      }
    }
  }
}

// Tests each ability against the lists the combat code works with, then turns the question round
// and asks which known keys no card uses. Findings from both halves are errors and make the exit
// code 1.
void ContentChecker::check_ability_keys(const CardDatabase& cards) {
  std::set<std::string> used_triggers, used_effects, used_targets;
  for (const CardPtr& card : cards.all_cards()) {
    for (size_t i = 0; i < card->abilities.size(); ++i) {
      const AbilityData& ability = card->abilities[i];
      const std::string trigger = text::trim(ability.get_trigger_label());
      const std::string effect = text::trim(ability.get_effect_label());
      const std::string target = text::upper(text::trim(ability.target_type));
      // The keys are recorded before they are judged, so an ability that is reported below still
      // counts as using its trigger, effect and target.
      used_triggers.insert(trigger);
      used_effects.insert(effect);
      used_targets.insert(target);
      // The position is shown counting from 1, and an empty target is printed as SELF, which is
      // how it is read.
      auto bad = [&](const std::string& what) {
        note(CARDS_FILE, LogLevel::Error,
             text::fmt("ContentCheck: card '%s' ability %d (%s/%s/%s): %s.",
                       {card->id, std::to_string(i + 1), trigger, effect, target.empty() ? "SELF" : target, what}));
      };
      // Trigger, effect and target are judged independently, so one ability can give up to three
      // errors.
      if (!fired_trigger(trigger)) bad(text::fmt("the combat model never fires the trigger '%s'", {trigger}));
      // The vocabulary is tested first, so an unknown effect gets one message, not two. A known
      // effect needs a handler, except that BUY_DISCOUNT passes without one when its trigger is
      // PASSIVE; with another trigger and no handler it is an error.
      if (!listed(AbilityCatalog::EFFECTS, effect)) {
        bad(text::fmt("the effect '%s' is not in the ability vocabulary", {effect}));
      } else if (!CombatEffects::handler_for(effect) && !(SHOP_MARKERS.count(effect) && trigger == "PASSIVE")) {
        bad(text::fmt("the effect interpreter has no branch for '%s'", {effect}));
      }
      if (!listed(AbilityCatalog::TARGETS, target) && !LEGACY_TARGETS.count(target))
        bad(text::fmt("the target '%s' is not one the interpreter resolves", {target}));
    }
  }
  // One line per list, so a small root does not drown its own findings.
  auto unused = [&](const char* kind, const std::vector<std::string>& vocabulary, const std::set<std::string>& used) {
    // The missing keys keep the order of the vocabulary, which makes the line the same from run to
    // run.
    std::vector<std::string> missing;
    for (const std::string& key : vocabulary)
      if (!used.count(key)) missing.push_back(key);
    if (missing.empty()) return;
    note(CARDS_FILE, LogLevel::Error,
         text::fmt("ContentCheck: no card uses the %s %s.", {plural_of(static_cast<int>(missing.size()), kind,
                                                                       (std::string(kind) + "s").c_str()),
                                                              text::join(missing, ", ")}));
  };
  unused("trigger", AbilityCatalog::TRIGGERS, used_triggers);
  unused("effect", AbilityCatalog::EFFECTS, used_effects);
  // Keys are compared as written, so a card with an empty target does not count as using SELF, nor
  // one with the older ALL as using ALL_UNITS.
  unused("target", AbilityCatalog::TARGETS, used_targets);
}

int ContentChecker::warnings() const {
  int n = 0;
  for (const FileReport& r : _reports) n += r.count(LogLevel::Warning);
  return n;
}

int ContentChecker::errors() const {
  int n = 0;
  for (const FileReport& r : _reports) n += r.count(LogLevel::Error);
  return n;
}

// Warnings alone leave the code at 0: twelve warnings and no error still pass. A root that is no
// folder gives 2 whatever the counts are, which sets it apart from content with errors.
int ContentChecker::exit_code() const {
  if (!_root_found) return 2;
  return errors() > 0 ? 1 : 0;
}

void ContentChecker::print(std::ostream& out) const {
  if (!_root_found) {
    out << "quorval-content-check: content root '" << _root << "' is not a folder.\n";
    return;
  }
  // The findings of all files come first and the summary lines after them, so the counts stand
  // together at the end of a long output. A file without findings still gets its summary line.
  for (const FileReport& r : _reports) {
    for (const Finding& f : r.findings) {
      out << r.file << ": " << (f.level == LogLevel::Error ? "error" : "warning") << ": " << f.text << "\n";
    }
  }
  for (const FileReport& r : _reports) {
    out << r.file << ": " << r.detail << ", " << plural_of(r.count(LogLevel::Warning), "warning", "warnings") << ", "
        << plural_of(r.count(LogLevel::Error), "error", "errors") << "\n";
  }
  out << "content check of " << _root << ": " << plural_of(errors(), "error", "errors") << ", "
      << plural_of(warnings(), "warning", "warnings") << "\n";
}
