// Every locale key the sources name must have a text in both packaged tables;
// otherwise a screen shows the English fallback written beside the call (or
// the raw key) to every player. Keys are found as string literals anywhere in
// src/, so key constants and helper wrappers count as well as t()/text()
// calls; keys built at run time are expanded from the lists their code uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/file_io.h"

namespace fs = std::filesystem;

namespace {

#ifdef QUORVAL_SOURCE
const fs::path SOURCE_ROOT = QUORVAL_SOURCE;
#else
const fs::path SOURCE_ROOT = fs::path(QUORVAL_CONTENT).parent_path();
#endif
const fs::path LOCALE_DIR = fs::path(QUORVAL_CONTENT) / "data" / "locale";
const char* const LANGUAGES[] = {"ru", "en"};

// The families of screen texts. Rule texts (ability., card., ...) come from
// the content generator, which checks them itself.
const std::regex KEY_LITERAL(R"re("((?:ui|hud|menu|toast|tutorial)\.[A-Za-z0-9_.%]*)")re");
const std::regex PLACEHOLDER(R"re(\{([A-Za-z0-9_]+)\})re");

using Table = std::map<std::string, std::string>;

struct KeyUse {
  std::string key;
  std::string where;  // "src/screens/x.cpp:12"
  bool plural = false;  // read through plural(), which splits the "|" forms
};

struct Scan {
  std::vector<KeyUse> keys;      // whole keys
  std::vector<KeyUse> patterns;  // keys completed at run time: "%s" inside or a "." at the end
};

std::string read_text(const fs::path& path) { return FileIO::read(path.string()).data; }

std::vector<fs::path> source_files(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".cpp" || ext == ".h")) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Scan scan_sources(const fs::path& root) {
  Scan scan;
  for (const fs::path& file : source_files(root / "src")) {
    const std::string text = read_text(file);
    const std::string name = fs::relative(file, root).generic_string();
    size_t line_start = 0;
    for (int line_no = 1; line_start <= text.size(); ++line_no) {
      size_t line_end = text.find('\n', line_start);
      if (line_end == std::string::npos) line_end = text.size();
      const std::string line = text.substr(line_start, line_end - line_start);
      line_start = line_end + 1;
      if (line.find('.') == std::string::npos || line.find('"') == std::string::npos) continue;
      for (std::sregex_iterator m(line.begin(), line.end(), KEY_LITERAL), end; m != end; ++m) {
        const std::string key = (*m)[1];
        // A user-data file name ("tutorial.cfg") is no key.
        static const std::regex FILE_NAME(R"re(^[a-z_]+\.(cfg|json|save)$)re");
        if (std::regex_match(key, FILE_NAME)) continue;
        static const std::regex PLURAL_CALL(R"re(plural\(\s*$)re");
        const bool plural = std::regex_search(line.substr(0, static_cast<size_t>(m->position(0))), PLURAL_CALL);
        KeyUse use{key, name + ":" + std::to_string(line_no), plural};
        if (key.find('%') != std::string::npos || key.back() == '.') scan.patterns.push_back(use);
        else scan.keys.push_back(use);
      }
    }
  }
  return scan;
}

// The quoted words of the first "{...}" after anchor in file ("" when the
// anchor is missing, so the caller reports the stale list).
std::vector<std::string> quoted_list(const fs::path& file, const std::string& anchor) {
  const std::string text = read_text(file);
  const size_t at = text.find(anchor);
  if (at == std::string::npos) return {};
  const size_t open = text.find('{', at), close = text.find('}', at);
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  const std::string body = text.substr(open, close - open);
  std::vector<std::string> out;
  static const std::regex word(R"re("([a-z_]+)")re");
  for (std::sregex_iterator m(body.begin(), body.end(), word), end; m != end; ++m) out.push_back((*m)[1]);
  return out;
}

// Every capture of re in file.
std::vector<std::string> captures(const fs::path& file, const std::string& re) {
  const std::string text = read_text(file);
  const std::regex pattern(re);
  std::vector<std::string> out;
  for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m) out.push_back((*m)[1]);
  return out;
}

// How each key family built at run time is completed. A family with no entry
// here fails the check, so a new one is noticed.
struct Family {
  std::string pattern;
  std::vector<std::string> keys;
  std::string problem;  // why the expansion could not be made
};

std::vector<Family> families(const fs::path& root) {
  std::vector<Family> out;
  auto expand = [&](const std::string& pattern, const std::string& fmt, const std::vector<std::string>& words,
                    const std::string& source) {
    Family f{pattern, {}, words.empty() ? "no words found in " + source + "; update this test" : ""};
    for (const std::string& w : words) {
      std::string key = fmt;
      key.replace(key.find("%s"), 2, w);
      f.keys.push_back(key);
    }
    out.push_back(f);
  };

  // Refusals of the combat rules, the shop and the match model share one family.
  std::vector<std::string> codes = captures(root / "src/model/combat/combat_rules.h", R"re(ERR_[A-Z_]+\s*=\s*"([a-z_]+)")re");
  for (const auto& [file, re] : std::vector<std::pair<std::string, std::string>>{
           {"src/services/match/shop_controller.cpp", R"re(reject\("([a-z_]+)"\))re"},
           {"src/model/match/rules/shop_rules.cpp", R"re(return "([a-z_]+)";)re"},
           {"src/model/match/match_command.cpp", R"re(MatchError::[A-Z_]+: return "([a-z_]+)";)re"}}) {
    std::vector<std::string> found = captures(root / file, re);
    if (found.empty()) out.push_back({"ui.combat.reject.", {}, "no refusal codes found in " + file + "; update this test"});
    codes.insert(codes.end(), found.begin(), found.end());
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  expand("ui.combat.reject.", "ui.combat.reject.%s", codes, "src/model/combat/combat_rules.h");
  expand("ui.combat.reject.%s", "ui.combat.reject.%s", codes, "src/model/combat/combat_rules.h");

  // The first-striker toast: how the side was found, then whose side it is.
  Family first{"ui.combat.first_%s_%s", {}, ""};
  for (const char* how : {"lots", "more"})
    for (const char* who : {"you", "enemy"}) first.keys.push_back(std::string("ui.combat.first_") + how + "_" + who);
  out.push_back(first);

  expand("ui.status.", "ui.status.%s_detail", quoted_list(root / "src/screens/card/status_badge_bar.h", "COUNTER_KEYS ="),
         "src/screens/card/status_badge_bar.h");

  // The royale's bot names: each default name (and the spare one) becomes its
  // key in lower case with "_" for blanks.
  {
    const fs::path names_file = root / "src/model/royale/royale_names.cpp";
    const std::string text = read_text(names_file);
    const size_t at = text.find("names = {");
    const size_t close = at == std::string::npos ? std::string::npos : text.find('}', at);
    std::vector<std::string> names;
    if (close != std::string::npos) {
      const std::string body = text.substr(at, close - at);
      static const std::regex name(R"re("([A-Z][A-Za-z ]+)")re");
      for (std::sregex_iterator m(body.begin(), body.end(), name), end; m != end; ++m) names.push_back((*m)[1]);
    }
    const std::vector<std::string> spare = captures(root / "src/model/royale/royale_names.h", R"re(EXTRA_NAME\s*=\s*"([A-Za-z ]+)")re");
    names.insert(names.end(), spare.begin(), spare.end());
    for (std::string& n : names)
      for (char& c : n) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    expand("ui.bot_name.", "ui.bot_name.%s", names, "src/model/royale/royale_names.cpp");
  }

  // The league names: the ids of the built-in league table (a rules file
  // naming other leagues brings its own texts).
  expand("ui.league.", "ui.league.%s", captures(root / "src/services/app/ranked_manager.cpp", R"re(\{"([a-z]+)", [0-9]+\})re"),
         "src/services/app/ranked_manager.cpp");

  // The avatar frames' tooltips: league frames name their league, the others
  // have a text of their own.
  {
    const std::string src = "src/screens/cosmetics/avatar_frame.cpp";
    std::vector<std::string> styles = captures(root / src, R"re(\{"([a-z0-9_]+)", \{rgb\()re");
    styles.erase(std::remove_if(styles.begin(), styles.end(),
                                [](const std::string& id) { return id.rfind("league_", 0) == 0; }),
                 styles.end());
    expand("ui.frame.", "ui.frame.%s", styles, src);
  }

  // The home play block: its group ids and the play-mode ids of their variants.
  {
    const std::string src = "src/screens/home/home_mode_choice.cpp";
    const std::vector<std::string> groups = captures(root / src, R"re(\{"([a-z]+)", \{")re");
    std::vector<std::string> modes = captures(root / src, R"re("((?:mp|sp|sr)_[a-z0-9_]+)")re");
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    for (const char* f : {"ui.home.mode.%s.line1", "ui.home.mode.%s.line2", "ui.home.mode.%s.tag", "ui.home.seg.%s"})
      expand(f, f, groups, src);
    for (const char* f : {"ui.home.hint.%s", "ui.home.variant.%s"}) expand(f, f, modes, src);
  }
  // The home top bar's links and round buttons.
  {
    std::vector<std::string> ids = quoted_list(root / "src/screens/home/menu_top_bar.h", "LINK_IDS =");
    if (!ids.empty()) ids.insert(ids.end(), {"feedback", "exit"});
    expand("ui.menu.nav.", "ui.menu.nav.%s", ids, "src/screens/home/menu_top_bar.h");
  }
  // The home posters' captions, and the line of a section whose screen the build lacks.
  expand("ui.menu.poster.", "ui.menu.poster.%s", quoted_list(root / "src/screens/home/menu_posters.h", "IDS ="),
         "src/screens/home/menu_posters.h");
  expand("ui.menu.unavailable.", "ui.menu.unavailable.%s",
         captures(root / "src/screens/menu/main_menu_ui.h", R"re(\{"([a-z]+)", "[A-Za-z]+UI"\})re"),
         "src/screens/menu/main_menu_ui.h");
  // A tile's default title and blurb: trials bring their own texts; the
  // guided first match's tile is the one the menu builds itself.
  out.push_back({"ui.menu.challenge.%s.title", {"ui.menu.challenge.tutorial.title"}, ""});
  out.push_back({"ui.menu.challenge.%s.blurb", {"ui.menu.challenge.tutorial.blurb"}, ""});

  // The tutorial coach's steps, and the touch texts of the steps that have one.
  {
    Family steps{"tutorial.", {}, ""};
    for (const std::string& id : quoted_list(root / "src/services/app/tutorial_state.h", "STEP_IDS ="))
      steps.keys.push_back("tutorial." + id);
    if (steps.keys.size() != 17) steps.problem = "the tutorial's 17 step ids were not found in tutorial_state.h";
    for (const char* id : {"buy", "skill_tree", "skill_pick", "inspect", "hero_cast", "combat"})
      steps.keys.push_back(std::string("tutorial.") + id + ".touch");
    out.push_back(steps);
  }
  // A chapter's flowchart title when the chapter names no title_key of its
  // own; every packaged chapter names one.
  out.push_back({"ui.menu.campaign.", {}, ""});

  // The inspection's running tallies: fallen allies and spilled blood.
  out.push_back({"ui.card_preview.", {"ui.card_preview.fallen_now", "ui.card_preview.blood_now"}, ""});

  // The server's refusals of a match search that the client words itself:
  // the language-model opponent's and the version's (others show the
  // server's own message).
  {
    const std::string src = "src/model/net/online_messages.cpp";
    std::vector<std::string> codes = quoted_list(root / src, "LLM_ERRORS =");
    const std::vector<std::string> version = quoted_list(root / src, "VERSION_ERRORS =");
    if (!codes.empty() && !version.empty()) codes.insert(codes.end(), version.begin(), version.end());
    else codes.clear();
    expand("ui.online.error.", "ui.online.error.%s", codes, src);
  }

  // The parts of the account's experience are the server's; these are the
  // ones it names today, and an unknown one shows its key.
  out.push_back({"ui.result.xp_part.", {"ui.result.xp_part.match", "ui.result.xp_part.win", "ui.result.xp_part.quests"}, ""});

  // A refused buy intent is worded by its code where the table has it, else
  // by the generic text with the code.
  out.push_back({"ui.online.reject.",
                 {"ui.online.reject.other", "ui.online.reject.not_enough_gold", "ui.online.reject.wrong_phase"}, ""});
  // The kinds of rating a match over reports; an unknown kind shows itself.
  out.push_back({"ui.rating.kind.", {"ui.rating.kind.duel", "ui.rating.kind.royale", "ui.rating.kind.solo"}, ""});

  // The reasons of a refused pause are the server's own; there is no list of
  // them on this side, and an unknown one shows the generic fallback.
  out.push_back({"ui.pause.refused.", {}, ""});

  // The lobby screens: a lobby error has its own text for every code the
  // client knows, and the entry form's own time-out; friend and invitation
  // failures name the reasons the client forms itself, the server's own
  // details falling back to the generic texts.
  {
    const std::string src = "src/model/net/online_messages.cpp";
    std::vector<std::string> codes = quoted_list(root / src, "LOBBY_ERRORS =");
    if (!codes.empty()) codes.push_back("timeout");
    expand("ui.lobby_entry.err.", "ui.lobby_entry.err.%s", codes, src);
  }
  out.push_back({"ui.friends.error.",
                 {"ui.friends.error.in_lobby", "ui.friends.error.no_account", "ui.friends.error.unreachable",
                  "ui.friends.error.unauthorized", "ui.friends.error.bad_response", "ui.friends.error.not_friends",
                  "ui.friends.error.friend_not_in_match", "ui.friends.error.use_lobby_code",
                  "ui.friends.error.friend_watch_unsupported", "ui.friends.error.spectators_full",
                  "ui.friends.error.queued_elsewhere", "ui.friends.error.in_match"},
                 ""});
  // Invite error codes are the server's; a code without a text of its own
  // falls back to the friends' text and then to the generic one.
  out.push_back({"ui.lobby_invite.error.",
                 {"ui.lobby_invite.error.generic", "ui.lobby_invite.error.not_found",
                  "ui.lobby_invite.error.not_friends", "ui.lobby_invite.error.not_in_lobby"},
                 ""});
  {
    const std::string src = "src/screens/lobby/lobby_setup_ui.h";
    expand("ui.lobby.difficulty.", "ui.lobby.difficulty.%s", quoted_list(root / src, "DIFFICULTIES ="), src);
  }
  // Every play mode of the packaged catalogue has a title and a description.
  {
    Family modes{"ui.play.mode.", {}, ""};
    Dict catalogue;
    if (parse_dict(read_text(root / "content/data/play_modes.json"), catalogue) && catalogue.is_object()) {
      for (const auto& [tab, sections] : catalogue.items())
        for (const auto& [section, list] : sections.items())
          for (const Dict& e : list)
            for (const char* part : {".title", ".desc"})
              modes.keys.push_back("ui.play.mode." + dict_str(e, "id") + part);
    }
    if (modes.keys.empty()) modes.problem = "no play modes found in content/data/play_modes.json; update this test";
    out.push_back(modes);
  }
  // The platforms an account can be linked to, and what a tournament reminder asks.
  out.push_back({"ui.store.", {"ui.store.yandex", "ui.store.vk", "ui.store.fake"}, ""});
  out.push_back({"ui.tournament.alert.", {"ui.tournament.alert.checkin", "ui.tournament.alert.match"}, ""});
  // The tournaments page: the phase lines it names, and the error codes the
  // client forms itself or the development server sends (others, the
  // server's own words among them, show the generic text with the code).
  out.push_back({"ui.tournament.phase.",
                 {"ui.tournament.phase.registration", "ui.tournament.phase.checkin", "ui.tournament.phase.starting",
                  "ui.tournament.phase.running", "ui.tournament.phase.finished", "ui.tournament.phase.cancelled"},
                 ""});
  out.push_back({"ui.tournament.err.",
                 {"ui.tournament.err.generic", "ui.tournament.err.unreachable", "ui.tournament.err.in_match",
                  "ui.tournament.err.replay_missing", "ui.tournament.err.full", "ui.tournament.err.registration_closed",
                  "ui.tournament.err.checkin_closed", "ui.tournament.err.not_registered", "ui.tournament.err.no_match",
                  "ui.tournament.err.match_playing", "ui.tournament.err.not_found", "ui.tournament.err.unauthorized",
                  "ui.tournament.err.server_busy", "ui.tournament.err.not_playing"},
                 ""});
  // The kinds of a campaign reward, as the reward overlay names them.
  out.push_back({"ui.campaign.reward.kind.",
                 {"ui.campaign.reward.kind.active", "ui.campaign.reward.kind.passive", "ui.campaign.reward.kind.item",
                  "ui.campaign.reward.kind.ally", "ui.campaign.reward.kind.gold"},
                 ""});
  // The profile's rows, filters, match card, overview and replay errors.
  out.push_back({"ui.history.result.", {"ui.history.result.draw", "ui.history.result.left", "ui.history.result.loss", "ui.history.result.win"}, ""});
  out.push_back({"ui.history.type.", {"ui.history.type.casual", "ui.history.type.casual_bot", "ui.history.type.lobby", "ui.history.type.offline", "ui.history.type.ranked", "ui.history.type.ranked_bot"}, ""});
  out.push_back({"ui.history.rating_short.", {"ui.history.rating_short.duel", "ui.history.rating_short.royale", "ui.history.rating_short.solo"}, ""});
  out.push_back({"ui.profile.filter.", {"ui.profile.filter.period", "ui.profile.filter.period.30d", "ui.profile.filter.period.all", "ui.profile.filter.queue", "ui.profile.filter.queue.all", "ui.profile.filter.queue.casual", "ui.profile.filter.queue.ranked", "ui.profile.filter.version", "ui.profile.filter.version.all", "ui.profile.filter.version.current"}, ""});
  out.push_back({"ui.profile.reason.", {"ui.profile.reason.hero_dead", "ui.profile.reason.left", "ui.profile.reason.surrender", "ui.profile.reason.timeout"}, ""});
  out.push_back({"ui.history.mode.", {"ui.history.mode.offline_1v1", "ui.history.mode.offline_royale", "ui.history.mode.online_1v1", "ui.history.mode.online_royale"}, ""});
  out.push_back({"ui.season.mode.", {"ui.season.mode.1v1", "ui.season.mode.royale", "ui.season.mode.solo"}, ""});
  // The rating header's short kind names, the quest tabs and the quest metrics the server sends.
  out.push_back({"ui.rating.short.", {"ui.rating.short.duel", "ui.rating.short.solo"}, ""});
  out.push_back({"ui.quests.", {"ui.quests.daily", "ui.quests.weekly"}, ""});
  out.push_back({"ui.quests.metric.",
                 {"ui.quests.metric.play_matches", "ui.quests.metric.win_matches", "ui.quests.metric.win_with_faction",
                  "ui.quests.metric.reach_tier", "ui.quests.metric.board_units"},
                 ""});
  out.push_back({"ui.quests.metric.%s_one", {"ui.quests.metric.play_matches_one"}, ""});
  out.push_back({"ui.badge.", {"ui.badge.tournament_finalist", "ui.badge.tournament_participant", "ui.badge.tournament_semifinalist", "ui.badge.tournament_winner"}, ""});
  out.push_back({"ui.profile.col.", {"ui.profile.col.avg_placement", "ui.profile.col.games", "ui.profile.col.name", "ui.profile.col.on_final_board_rate", "ui.profile.col.times_bought", "ui.profile.col.winrate"}, ""});
  out.push_back({"ui.replay.error.", {"ui.replay.error.bad_file", "ui.replay.error.bad_gzip", "ui.replay.error.download", "ui.replay.error.empty", "ui.replay.error.file_missing", "ui.replay.error.forbidden", "ui.replay.error.in_match", "ui.replay.error.not_found", "ui.replay.error.round_missing", "ui.replay.error.shared_missing", "ui.replay.error.too_big", "ui.replay.error.unauthorized", "ui.replay.error.unknown_format", "ui.replay.error.unreachable", "ui.replay.error.unsupported_version"}, ""});
  // The campaign heroes' tabs and names.
  out.push_back({"ui.campaign.hero.", {"ui.campaign.hero.kyle", "ui.campaign.hero.lina"}, ""});

  // The profile: the history kinds and result words, the short rating names,
  // the mode words of device games, the filter items, the end reasons, the
  // season modes, the tournament awards and the table columns. Server words
  // the client does not know show themselves.
  auto family = [&](const std::string& prefix, std::vector<std::string> ends) {
    Family f{prefix, {}, ""};
    for (const std::string& e : ends) f.keys.push_back(prefix + e);
    out.push_back(f);
  };
  family("ui.history.type.", {"offline", "lobby", "ranked_bot", "casual_bot", "ranked", "casual"});
  family("ui.history.result.", {"win", "loss", "left", "draw"});
  family("ui.history.rating_short.", {"duel", "royale", "solo"});
  family("ui.history.mode.", {"online_1v1", "online_royale", "offline_1v1", "offline_royale"});
  family("ui.profile.filter.", {"queue.all", "queue.ranked", "queue.casual", "period.all", "period.30d",
                                "version.all", "version.current"});
  family("ui.profile.reason.", {"hero_dead", "left", "surrender", "timeout"});
  family("ui.season.mode.", {"1v1", "solo", "royale"});
  family("ui.badge.", {"tournament_winner", "tournament_finalist", "tournament_semifinalist", "tournament_participant"});
  family("ui.profile.col.", {"name", "games", "winrate", "avg_placement", "times_bought", "on_final_board_rate"});
  family("ui.replay.error.", {"download", "unauthorized", "forbidden", "not_found", "empty", "unreachable", "in_match"});

  return out;
}

bool load_table(const std::string& lang, Table& out) {
  Dict dict;
  if (!parse_dict(read_text(LOCALE_DIR / (lang + ".json")), dict) || !dict.is_object()) return false;
  for (auto it = dict.begin(); it != dict.end(); ++it)
    if (it.value().is_string()) out[it.key()] = it.value().get<std::string>();
  return true;
}

std::set<std::string> placeholders(const std::string& text) {
  std::set<std::string> out;
  for (std::sregex_iterator m(text.begin(), text.end(), PLACEHOLDER), end; m != end; ++m) out.insert((*m)[1]);
  return out;
}

// One line per fault: a key missing or empty in a table, a Russian and an
// English text with different placeholders, a "|" in a text that is read
// whole (plural() is the only reader that splits forms), or a built key the
// test cannot complete.
std::vector<std::string> problems(const Scan& scan, const std::vector<Family>& known,
                                  const std::map<std::string, Table>& tables) {
  std::vector<std::string> out;
  std::set<std::string> reported;
  auto check_key = [&](const std::string& key, const std::string& where, bool plural) {
    if (!reported.insert(key).second) return;
    bool complete = true;
    for (const char* lang : LANGUAGES) {
      const Table& table = tables.at(lang);
      auto it = table.find(key);
      if (it == table.end() || it->second.empty()) {
        out.push_back(std::string(lang) + ".json has no text for \"" + key + "\" (" + where + ")");
        complete = false;
      } else if (!plural && it->second.find('|') != std::string::npos) {
        out.push_back(std::string(lang) + ".json: \"" + key + "\" has plural forms but is read whole (" + where + ")");
      }
    }
    if (complete && placeholders(tables.at("ru").at(key)) != placeholders(tables.at("en").at(key)))
      out.push_back("\"" + key + "\": the Russian and English texts have different placeholders (" + where + ")");
  };
  for (const KeyUse& use : scan.keys) check_key(use.key, use.where, use.plural);
  for (const KeyUse& use : scan.patterns) {
    auto family = std::find_if(known.begin(), known.end(), [&](const Family& f) { return f.pattern == use.key; });
    if (family == known.end()) {
      out.push_back("\"" + use.key + "\" is completed at run time (" + use.where +
                    "); list its completions in test_locale_keys.cpp");
      continue;
    }
    if (!family->problem.empty()) out.push_back(family->problem);
    for (const std::string& key : family->keys) check_key(key, use.where, use.plural);
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "  " + l + "\n";
  return out;
}

class LocaleKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* lang : LANGUAGES) ASSERT_TRUE(load_table(lang, tables[lang])) << LOCALE_DIR / lang;
  }
  std::map<std::string, Table> tables;
};

TEST_F(LocaleKeys, EveryKeyTheSourcesNameHasRussianAndEnglishTexts) {
  const Scan scan = scan_sources(SOURCE_ROOT);
  ASSERT_FALSE(scan.keys.empty()) << "no locale keys found under " << SOURCE_ROOT / "src";
  const std::vector<std::string> found = problems(scan, families(SOURCE_ROOT), tables);
  EXPECT_TRUE(found.empty()) << found.size() << " locale problem(s):\n" << joined(found);
}

TEST_F(LocaleKeys, EveryRefusalCodeOfTheRulesAndTheShopHasATextAndMutationsHaveNames) {
  std::vector<std::string> missing;
  for (const Family& f : families(SOURCE_ROOT)) {
    if (f.pattern != "ui.combat.reject.%s") continue;
    EXPECT_TRUE(f.problem.empty()) << f.problem;
    // The codes the shop raises itself, besides those of the combat rules.
    for (const char* code : {"no_target", "no_space", "one_on_board", "not_enough_gold", "not_enough_hp"})
      EXPECT_NE(std::find(f.keys.begin(), f.keys.end(), std::string("ui.combat.reject.") + code), f.keys.end())
          << code << " was not found among the refusal codes";
    for (const std::string& key : f.keys)
      for (const char* lang : LANGUAGES)
        if (!tables[lang].count(key)) missing.push_back(std::string(lang) + ": " + key);
  }
  // The combat view names a unit's mutation under "mutation.<id>.name".
  const std::vector<std::string> pool = quoted_list(SOURCE_ROOT / "src/model/combat/mutations.h", "POOL =");
  EXPECT_FALSE(pool.empty()) << "Mutations::POOL not found in src/model/combat/mutations.h";
  for (const std::string& id : pool)
    for (const char* lang : LANGUAGES)
      if (!tables[lang].count("mutation." + id + ".name")) missing.push_back(std::string(lang) + ": mutation." + id + ".name");
  EXPECT_TRUE(missing.empty()) << joined(missing);
}

// The check itself: a made-up key, an untranslated key, a mismatched
// placeholder and an unknown built key in a small source tree are all named;
// plural forms are a fault only where the text is read whole.
TEST_F(LocaleKeys, ReportsEachKindOfFaultInAMadeUpSourceTree) {
  const fs::path root = fs::temp_directory_path() / ("quorval_locale_keys_" + std::to_string(::getpid()));
  fs::remove_all(root);
  ASSERT_TRUE(FileIO::write_atomic((root / "src/screens/x/screen.cpp").string(),
                                   "QString a = card_t(\"ui.made_up.key\", \"Made up\");\n"
                                   "auto b = i18n->t(\"ui.only_ru\");\n"
                                   "auto c = i18n->t(\"ui.odd_params\");\n"
                                   "auto d = i18n->t(\"ui.both\");\n"
                                   "auto e = text::fmt(\"ui.built.%s\", {code});\n"
                                   "auto f = card_t(\"ui.status.\" + counter + \"_detail\", \"\");\n"
                                   "auto g = i18n->t(\"ui.forms\", {{\"n\", 3}});\n"
                                   "auto h = plural(\"ui.counted\", n, \"{n} fights\");\n"));
  std::map<std::string, Table> local = {
      {"ru", {{"ui.only_ru", "Только"}, {"ui.odd_params", "{a} и {b}"}, {"ui.both", "Оба"}, {"ui.forms", "{n} бой|{n} боя|{n} боёв"},
              {"ui.counted", "{n} бой|{n} боя|{n} боёв"}}},
      {"en", {{"ui.odd_params", "{a} and {c}"}, {"ui.both", "Both"}, {"ui.forms", "{n} fights"},
              {"ui.counted", "{n} fight|{n} fights"}}},
  };
  std::vector<Family> known = {{"ui.status.", {"ui.status.streak_detail"}, ""}};
  const std::vector<std::string> found = problems(scan_sources(root), known, local);
  fs::remove_all(root);

  const std::vector<std::string> expected = {
      "ru.json has no text for \"ui.made_up.key\" (src/screens/x/screen.cpp:1)",
      "en.json has no text for \"ui.made_up.key\" (src/screens/x/screen.cpp:1)",
      "en.json has no text for \"ui.only_ru\" (src/screens/x/screen.cpp:2)",
      "\"ui.odd_params\": the Russian and English texts have different placeholders (src/screens/x/screen.cpp:3)",
      "ru.json: \"ui.forms\" has plural forms but is read whole (src/screens/x/screen.cpp:7)",
      "\"ui.built.%s\" is completed at run time (src/screens/x/screen.cpp:5); list its completions in "
      "test_locale_keys.cpp",
      "ru.json has no text for \"ui.status.streak_detail\" (src/screens/x/screen.cpp:6)",
      "en.json has no text for \"ui.status.streak_detail\" (src/screens/x/screen.cpp:6)",
  };
  EXPECT_EQ(found, expected) << joined(found);
}

}  // namespace
