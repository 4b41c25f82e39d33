/*
 * Builds a complete RoyaleConfig from a loosely typed dictionary. The lobby size and the shared
 * difficulty are settled first, because the loop over the bot seats reads both. Wrong types and
 * missing keys give defaults instead of errors. player_name, player_picks_hero and rules are not
 * read here and keep their initial values.
 */
#include "model/royale/royale_config.h"

#include <algorithm>

#include "core/dict.h"
#include "core/log.h"
#include "core/path_text.h"
#include "core/text.h"
#include "model/royale/royale_names.h"

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A fraction is cut toward zero, and text counts by its leading number, so "12abc" gives 12. Text
// without a number or beyond 64 bits, like other types, gives the fallback.
int64_t int_of(const Dict& d, const char* key, int64_t fallback) {
  const Dict& v = dict::get(d, key);
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return static_cast<int64_t>(v.get<double>());
  if (v.is_string()) {
    try {
      return std::stoll(v.get<std::string>());
    } catch (...) {
      return fallback;
    }
  }
  return fallback;
}

}  // namespace

bool RoyaleConfig::log_path_allowed(const std::string& path) {
  if (path.empty()) return true;
  // A drive letter or a scheme ("file:", "http://") names a place outside the folder.
  if (path.find(':') != std::string::npos || path.find('\\') != std::string::npos) return false;
  return PathText::is_safe_relative(path);
}

RoyaleConfig RoyaleConfig::from_dict(const Dict& config) {
  RoyaleConfig c;
  const Dict& cfg = config.is_object() ? config : Dict::object();
  int64_t count = LOBBY_SIZE;
  // player_count wins by being present: when its value can't be read, the count is LOBBY_SIZE, not
  // max_players.
  if (cfg.contains("player_count")) count = int_of(cfg, "player_count", LOBBY_SIZE);
  else if (cfg.contains("max_players")) count = int_of(cfg, "max_players", LOBBY_SIZE);
  // Clamped while still 64 bits wide, so narrowing can't wrap: 5000000000 becomes 100, and -3
  // becomes 2.
  c.lobby_size = static_cast<int>(std::clamp<int64_t>(count, MIN_PLAYERS, MAX_PLAYERS));
  c.seed = static_cast<uint64_t>(int_of(cfg, "match_seed", 0)) & 0xFFFFFFFFull;
  if (cfg.contains("log_path")) {
    const Dict& raw = cfg["log_path"];
    const std::string path = raw.is_string() ? text::trim(raw.get<std::string>()) : std::string();
    // The type is tested again because a non-string also leaves path empty, which would otherwise
    // pass as the request for no log.
    if (raw.is_string() && log_path_allowed(path)) {
      c.log_path = path;
    } else {
      Log::warning("BattleRoyaleManager: log_path outside the user-data folder ignored, using " +
                   std::string(DEFAULT_LOG_PATH));
    }
  }
  c.difficulty = lower(text::trim(dict_str(cfg, "ai_difficulty", "")));
  if (c.difficulty.empty()) c.difficulty = "normal";
  c.player_faction = text::trim(dict_str(cfg, "player_faction", ""));
  c.player_hero = text::trim(dict_str(cfg, "player_hero", ""));
  const Dict& opponents = dict::get(cfg, "opponents");
  // Seat 0 is the player's, so a lobby of 10 gives i = 0 to 8, nine bots. Surplus opponents
  // entries are ignored, and missing ones count as empty.
  for (int i = 0; i + 1 < c.lobby_size; ++i) {
    const Dict& spec = opponents.is_array() && i < static_cast<int>(opponents.size()) &&
                               opponents[static_cast<size_t>(i)].is_object()
                           ? opponents[static_cast<size_t>(i)]
                           : Dict::object();
    RoyaleBotSpec bot;
    bot.faction = text::trim(dict_str(spec, "faction", ""));
    bot.hero = text::trim(dict_str(spec, "hero", ""));
    bot.difficulty = lower(text::trim(dict_str(spec, "difficulty", "")));
    if (bot.difficulty.empty()) bot.difficulty = c.difficulty;
    // The enemy_ keys serve the first bot only, and only where its own entry leaves a gap.
    if (i == 0) {
      if (bot.faction.empty()) bot.faction = text::trim(dict_str(cfg, "enemy_faction", ""));
      if (bot.hero.empty()) bot.hero = text::trim(dict_str(cfg, "enemy_hero", ""));
    }
    bot.name = text::trim(dict_str(spec, "name", ""));
    if (bot.name.empty()) bot.name = RoyaleNames::default_name(i);
    c.bots.push_back(std::move(bot));
  }
  return c;
}
