/*
 * Turns a match's JSON record into a typed MatchConfig and back, and answers questions that depend
 * on several of its fields, such as how many seats a royale has or whether a draft comes first.
 * Reading is forgiving: a value of the wrong kind is logged, noted in the result's warnings and
 * left at its default, so only a top level that is not a record fails. The read helpers share one
 * Reader over the top-level record and open further Readers on nested rows, all adding to the same
 * warnings list. Keys not in the known list are kept in extra, and writing puts them back after
 * the typed fields.
 */
#include "services/match/match_config.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log.h"
#include "core/outside_values.h"
#include "core/paths.h"
#include "core/text.h"

namespace {

// Each key read into a typed field below must be listed here. One left out would also land in
// extra, and to_dict would then write that raw copy over the typed field's value.
constexpr const char* KNOWN_KEYS[] = {
    "mode", "online_server", "replay", "resumed", "tutorial", "tutorial_skippable", "is_ranked", "tournament_id",
    "player_faction", "faction", "player_hero", "enemy_hero", "enemy_faction", "ai_difficulty", "draft_in_game",
    "allow_duplicates", "max_players", "player_count", "opponents", "match_seed", "log_path", "story_battle",
    "trial", "is_campaign_combat", "campaign_hero", "campaign_id", "story_tavern", "battle_gold", "round_gold",
    "player_board", "enemy_board", "enemy_waves", "story_rounds", "objectives", "fallen_effects", "story_skills",
    "player_character", "enemy_character", "player_portrait", "enemy_portrait", "is_challenge_mode",
    "challenge_id", "challenge_board_path", "challenge_board", "play_mode_id", "room_id", "opponent_name",
    "is_multiplayer", "from_lobby"};

// Compares by content, since the std::string on the left makes == a text comparison and not one of
// pointers.
bool is_known(const std::string& key) {
  return std::any_of(std::begin(KNOWN_KEYS), std::end(KNOWN_KEYS), [&key](const char* k) { return key == k; });
}

// Whole numbers arrive as JSON numbers; fractions are cut toward zero and
// values beyond the range of the field are held at its ends.
template <typename Int>
std::optional<Int> whole_of(const Dict& v) {
  const auto n = dict::whole_in(v, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
  return n ? std::optional<Int>(static_cast<Int>(*n)) : std::nullopt;
}

// Reads typed keys off one object, noting each value that is of the wrong
// kind. A null counts as a missing key.
class Reader {
 public:
  // Keeps references to the data and the warnings, so both must outlive the Reader. The where
  // prefix ends in a dot for nested records, so a bad hero in the third opponent row is reported
  // as 'opponents.2.hero'.
  Reader(const Dict& data, std::string where, std::vector<std::string>& warnings)
      : _data(data), _where(std::move(where)), _warnings(warnings) {}

  // Every typed getter goes through here, so they share one meaning of missing. Data that is not
  // an object also reads as having no keys, which lets a Reader be built on a row before its kind
  // is checked.
  const Dict* value(const char* key) const {
    if (!_data.is_object()) return nullptr;
    auto it = _data.find(key);
    if (it == _data.end() || it->is_null()) return nullptr;
    return &*it;
  }

  // Can be const although it adds a warning, because the list belongs to the caller and is held by
  // reference.
  void wrong(const char* key, const char* kind) const {
    std::string message = text::fmt("MatchConfig: '%s' should be %s; using the default.", {_where + key, kind});
    Log::warning(message);
    _warnings.push_back(std::move(message));
  }

  // A present but blank text gives an empty string, not nullopt, so callers can tell "given as
  // blank" from "not given". With lower set, " Hard " becomes "hard".
  std::optional<std::string> opt_text(const char* key, bool lower = false) const {
    const Dict* v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
      wrong(key, "a text");
      return std::nullopt;
    }
    std::string s = text::trim(v->get<std::string>());
    return lower ? text::lower(s) : s;
  }
  // Leaves out untouched when the key is missing or of the wrong kind, so the field keeps the
  // default it already had. A blank text does overwrite it.
  void text(const char* key, std::string& out, bool lower = false) const {
    if (auto s = opt_text(key, lower)) out = *s;
  }

  std::optional<bool> opt_flag(const char* key) const {
    const Dict* v = value(key);
    if (!v) return std::nullopt;
    // Only a real JSON boolean counts; 1 or "true" is reported as the wrong kind and ignored.
    if (!v->is_boolean()) {
      wrong(key, "true or false");
      return std::nullopt;
    }
    return v->get<bool>();
  }
  void flag(const char* key, bool& out) const {
    if (auto b = opt_flag(key)) out = *b;
  }

  // A missing key or a wrong kind gives nullopt, while a number that is merely too low is raised
  // to the floor with a warning. With a floor of 0, -3 becomes 0. The default floor is the type's
  // lowest value, which nothing can be below.
  template <typename Int>
  std::optional<Int> opt_whole(const char* key, Int floor = std::numeric_limits<Int>::min()) const {
    const Dict* v = value(key);
    if (!v) return std::nullopt;
    std::optional<Int> n = whole_of<Int>(*v);
    if (!n) {
      wrong(key, "a whole number");
      return std::nullopt;
    }
    if (*n < floor) {
      std::string message = text::fmt("MatchConfig: '%s' is below %d; using %d.",
                                      {_where + key, std::to_string(floor), std::to_string(floor)});
      Log::warning(message);
      _warnings.push_back(std::move(message));
      return floor;
    }
    return n;
  }
  template <typename Int>
  void whole(const char* key, Int& out, Int floor = std::numeric_limits<Int>::min()) const {
    if (auto n = opt_whole<Int>(key, floor)) out = *n;
  }

  // A list of card ids: texts, trimmed; blank entries are dropped.
  std::vector<std::string> ids_of(const Dict& list, const std::string& label) const {
    std::vector<std::string> out;
    for (const Dict& entry : list) {
      if (!entry.is_string()) {
        std::string message = text::fmt("MatchConfig: an entry of '%s' is not a text; skipped.", {label});
        Log::warning(message);
        _warnings.push_back(std::move(message));
        continue;
      }
      // Trimming comes before the empty test, so an entry of spaces alone is dropped as well,
      // without a warning.
      std::string id = text::trim(entry.get<std::string>());
      if (!id.empty()) out.push_back(std::move(id));
    }
    return out;
  }
  // A list that is given replaces out entirely, even when it is empty; a missing or wrong one
  // leaves out as it was.
  void ids(const char* key, std::vector<std::string>& out) const {
    const Dict* v = value(key);
    if (!v) return;
    if (!v->is_array()) {
      wrong(key, "a list");
      return;
    }
    out = ids_of(*v, _where + key);
  }

  // Null means missing or of the wrong kind, and the latter has already been reported, so callers
  // just return. An empty list comes back as a valid pointer. The pointer refers into the data and
  // is good only as long as the data lives.
  const Dict* list(const char* key) const {
    const Dict* v = value(key);
    if (v && !v->is_array()) {
      wrong(key, "a list");
      return nullptr;
    }
    return v;
  }
  const Dict* object(const char* key) const {
    const Dict* v = value(key);
    if (v && !v->is_object()) {
      wrong(key, "a record");
      return nullptr;
    }
    return v;
  }

  void note(std::string message) const {
    Log::warning(message);
    _warnings.push_back(std::move(message));
  }

 private:
  const Dict& _data;
  std::string _where;
  std::vector<std::string>& _warnings;
};

void read_kind(const Reader& r, MatchConfig& c) {
  // The mode is lower-cased here, so code that compares it can use lower-case names. The
  // tournament id further down is an identifier and keeps its case.
  r.text("mode", c.mode, true);
  r.flag("online_server", c.online_server);
  r.flag("replay", c.replay);
  r.flag("resumed", c.resumed);
  r.flag("tutorial", c.tutorial);
  r.flag("tutorial_skippable", c.tutorial_skippable);
  r.flag("is_ranked", c.is_ranked);
  r.text("tournament_id", c.tournament_id);
}

void read_players(const Reader& r, MatchConfig& c) {
  // These two stay optional so that resolved_player_faction can tell a missing key from a blank
  // one.
  c.player_faction = r.opt_text("player_faction");
  c.faction = r.opt_text("faction");
  r.text("player_hero", c.player_hero);
  r.text("enemy_hero", c.enemy_hero);
  r.text("enemy_faction", c.enemy_faction);
  // Stored as given apart from trimming and case; an unknown word is replaced only when
  // difficulty() is asked, so to_dict writes back what was read.
  r.text("ai_difficulty", c.ai_difficulty, true);
  c.draft_in_game = r.opt_flag("draft_in_game");
  r.flag("allow_duplicates", c.allow_duplicates);
}

void read_opponents(const Reader& r, MatchConfig& c, std::vector<std::string>& warnings) {
  const Dict* rows = r.list("opponents");
  if (!rows) return;
  for (size_t i = 0; i < rows->size(); ++i) {
    const Dict& row = (*rows)[i];
    MatchOpponent seat;
    // A bad row still seats a bot, one that chooses everything itself, so
    // the rows after it keep their seats.
    if (!row.is_object()) {
      r.note(text::fmt("MatchConfig: opponents row %d is not a record; the bot chooses at random.",
                       {std::to_string(i)}));
      c.opponents.push_back(seat);
      continue;
    }
    // The nested Reader gets the same warnings list, so problems inside a row reach the caller's
    // result with the row number in their key.
    Reader rr(row, "opponents." + std::to_string(i) + ".", warnings);
    rr.text("faction", seat.faction);
    rr.text("hero", seat.hero);
    rr.text("difficulty", seat.difficulty, true);
    seat.name = rr.opt_text("name");
    c.opponents.push_back(std::move(seat));
  }
}

void read_seats(const Reader& r, MatchConfig& c, std::vector<std::string>& warnings) {
  c.max_players = r.opt_whole<int>("max_players", 0);
  r.whole<int>("player_count", c.player_count, 0);
  read_opponents(r, c, warnings);
  // No floor is passed, so negative seeds are kept as they are.
  r.whole<int64_t>("match_seed", c.match_seed);
  r.text("log_path", c.log_path);
}

void read_story_tavern(const Reader& r, MatchConfig& c, std::vector<std::string>& warnings) {
  const Dict* rows = r.list("story_tavern");
  if (!rows) return;
  for (size_t i = 0; i < rows->size(); ++i) {
    const Dict& row = (*rows)[i];
    Reader rr(row, "story_tavern." + std::to_string(i) + ".", warnings);
    StoryTavernOffer offer;
    if (row.is_object()) {
      rr.text("card", offer.card);
      // The cost stays optional: a row without one differs from a row that sets 0. A negative cost
      // becomes 0 with a warning.
      offer.cost = rr.opt_whole<int>("cost", 0);
    }
    // Catches a row that is not a record, one without a card and one whose card is blank. Unlike
    // an opponent row, a skipped offer leaves no gap, so the offers after it move up.
    if (offer.card.empty()) {
      r.note(text::fmt("MatchConfig: story_tavern row %d names no card; skipped.", {std::to_string(i)}));
      continue;
    }
    c.story_tavern.push_back(std::move(offer));
  }
}

void read_objectives(const Reader& r, MatchConfig& c, std::vector<std::string>& warnings) {
  const Dict* goals = r.object("objectives");
  if (!goals) return;
  // Nothing is appended to the objectives when a sub-key is bad; each one falls back by itself, so
  // a wrong "protect" still lets "defeat" be read.
  Reader rr(*goals, "objectives.", warnings);
  rr.text("defeat", c.objectives.defeat);
  rr.whole<int>("survive_rounds", c.objectives.survive_rounds, 0);
  rr.ids("protect", c.objectives.protect);
  rr.ids("protect_required", c.objectives.protect_required);
}

void read_story(const Reader& r, MatchConfig& c, std::vector<std::string>& warnings) {
  r.flag("story_battle", c.story_battle);
  r.text("trial", c.trial);
  r.flag("is_campaign_combat", c.is_campaign_combat);
  r.text("campaign_hero", c.campaign_hero);
  r.text("campaign_id", c.campaign_id);
  read_story_tavern(r, c, warnings);
  r.whole<int>("battle_gold", c.battle_gold, 0);
  r.whole<int>("round_gold", c.round_gold, 0);
  r.ids("player_board", c.player_board);
  r.ids("enemy_board", c.enemy_board);
  // For example, [["a", " "], 7, ["b"]] becomes three waves: "a", an empty one, and "b".
  if (const Dict* waves = r.list("enemy_waves")) {
    for (size_t i = 0; i < waves->size(); ++i) {
      const Dict& wave = (*waves)[i];
      // A bad wave stays as an empty one, so later waves keep their rounds.
      if (!wave.is_array()) {
        r.note(text::fmt("MatchConfig: enemy_waves entry %d is not a list; that wave is empty.", {std::to_string(i)}));
        c.enemy_waves.emplace_back();
        continue;
      }
      c.enemy_waves.push_back(r.ids_of(wave, "enemy_waves." + std::to_string(i)));
    }
  }
  // The floor is 1, so a given 0 becomes 1 with a warning; a missing key keeps the default.
  r.whole<int>("story_rounds", c.story_rounds, 1);
  read_objectives(r, c, warnings);
  if (const Dict* fallen = r.object("fallen_effects")) {
    for (const auto& [card, effects] : fallen->items()) {
      if (effects.is_object()) {
        // The record is stored whole and unchecked beyond its kind, so the code that uses the
        // effects has to cope with their contents.
        c.fallen_effects[card] = effects;
      } else {
        r.note(text::fmt("MatchConfig: fallen_effects of '%s' is not a record; skipped.", {card}));
      }
    }
  }
  if (const Dict* skills = r.list("story_skills")) {
    for (const Dict& skill : *skills) {
      if (skill.is_object()) {
        c.story_skills.push_back(skill);
      } else {
        r.note("MatchConfig: an entry of 'story_skills' is not a record; skipped.");
      }
    }
  }
  r.text("player_character", c.player_character);
  r.text("enemy_character", c.enemy_character);
  r.text("player_portrait", c.player_portrait);
  r.text("enemy_portrait", c.enemy_portrait);
}

void read_challenge_and_record(const Reader& r, MatchConfig& c) {
  r.flag("is_challenge_mode", c.is_challenge_mode);
  r.text("challenge_id", c.challenge_id);
  r.text("challenge_board_path", c.challenge_board_path);
  if (const Dict* board = r.object("challenge_board")) c.challenge_board = *board;
  r.text("play_mode_id", c.play_mode_id);
  r.text("room_id", c.room_id);
  r.text("opponent_name", c.opponent_name);
  r.flag("is_multiplayer", c.is_multiplayer);
  r.flag("from_lobby", c.from_lobby);
}

Dict ids_to_dict(const std::vector<std::string>& ids) {
  Dict out = Dict::array();
  for (const std::string& id : ids) out.push_back(id);
  return out;
}

}  // namespace

// Warnings do not make the read fail: ok is set for every record, whatever its values were. On
// failure into still holds a complete default configuration.
MatchConfig::ReadResult MatchConfig::read(const Dict& data, MatchConfig& into) {
  ReadResult result;
  // The reset is needed because the readers append to lists such as opponents and story_tavern,
  // and skip missing keys. Without it, values from an earlier read would survive.
  into = MatchConfig();
  if (!data.is_object()) {
    result.error = "not_an_object";
    Log::warning("MatchConfig: the match configuration is not a record; using the defaults.");
    return result;
  }
  Reader r(data, "", result.warnings);
  read_kind(r, into);
  read_players(r, into);
  read_seats(r, into, result.warnings);
  read_story(r, into, result.warnings);
  read_challenge_and_record(r, into);
  for (const auto& [key, value] : data.items()) {
    // A known key with a wrong value is not kept here; it has been reported and its default is in
    // force.
    if (!is_known(key)) into.extra[key] = value;
  }
  result.ok = true;
  return result;
}

// For callers that don't need the result. Bad input still gives a usable configuration, and its
// warnings reach only the log.
MatchConfig MatchConfig::from_dict(const Dict& data) {
  MatchConfig config;
  read(data, config);
  return config;
}

// Fields equal to their default are mostly left out. Reading restores them because read starts
// from a default MatchConfig, which also means that an older saved record follows a default that
// is changed later.
Dict MatchConfig::to_dict() const {
  const MatchConfig def;
  Dict d = Dict::object();
  auto put = [&d](const char* key, const auto& value, const auto& default_value) {
    if (!(value == default_value)) d[key] = value;
  };
  // The mode always goes out: an empty mode means something to the results screen.
  d["mode"] = mode;
  put("online_server", online_server, def.online_server);
  put("replay", replay, def.replay);
  put("resumed", resumed, def.resumed);
  put("tutorial", tutorial, def.tutorial);
  put("tutorial_skippable", tutorial_skippable, def.tutorial_skippable);
  put("is_ranked", is_ranked, def.is_ranked);
  put("tournament_id", tournament_id, def.tournament_id);

  // Optionals go out whenever they are set, even if blank or false, because being set matters in
  // itself: draft_in_game set to false forbids the draft, while a missing one lets the heroes
  // decide.
  if (player_faction) d["player_faction"] = *player_faction;
  if (faction) d["faction"] = *faction;
  put("player_hero", player_hero, def.player_hero);
  put("enemy_hero", enemy_hero, def.enemy_hero);
  put("enemy_faction", enemy_faction, def.enemy_faction);
  put("ai_difficulty", ai_difficulty, def.ai_difficulty);
  if (draft_in_game) d["draft_in_game"] = *draft_in_game;
  put("allow_duplicates", allow_duplicates, def.allow_duplicates);

  if (max_players) d["max_players"] = *max_players;
  put("player_count", player_count, def.player_count);
  if (!opponents.empty()) {
    Dict rows = Dict::array();
    for (const MatchOpponent& seat : opponents) {
      Dict row = Dict::object();
      // These three are written even when blank, so a row keeps its place and reads back as the
      // same seat.
      row["faction"] = seat.faction;
      row["hero"] = seat.hero;
      row["difficulty"] = seat.difficulty;
      if (seat.name) row["name"] = *seat.name;
      rows.push_back(std::move(row));
    }
    d["opponents"] = std::move(rows);
  }
  put("match_seed", match_seed, def.match_seed);
  put("log_path", log_path, def.log_path);

  put("story_battle", story_battle, def.story_battle);
  put("trial", trial, def.trial);
  put("is_campaign_combat", is_campaign_combat, def.is_campaign_combat);
  put("campaign_hero", campaign_hero, def.campaign_hero);
  put("campaign_id", campaign_id, def.campaign_id);
  if (!story_tavern.empty()) {
    Dict rows = Dict::array();
    for (const StoryTavernOffer& offer : story_tavern) {
      Dict row = Dict::object();
      row["card"] = offer.card;
      if (offer.cost) row["cost"] = *offer.cost;
      rows.push_back(std::move(row));
    }
    d["story_tavern"] = std::move(rows);
  }
  put("battle_gold", battle_gold, def.battle_gold);
  put("round_gold", round_gold, def.round_gold);
  if (!player_board.empty()) d["player_board"] = ids_to_dict(player_board);
  if (!enemy_board.empty()) d["enemy_board"] = ids_to_dict(enemy_board);
  if (!enemy_waves.empty()) {
    Dict waves = Dict::array();
    // Empty waves are written as empty lists, which keeps each later wave at its index.
    for (const auto& wave : enemy_waves) waves.push_back(ids_to_dict(wave));
    d["enemy_waves"] = std::move(waves);
  }
  put("story_rounds", story_rounds, def.story_rounds);
  if (!objectives.empty()) {
    Dict goals = Dict::object();
    if (!objectives.defeat.empty()) goals["defeat"] = objectives.defeat;
    if (objectives.survive_rounds != 0) goals["survive_rounds"] = objectives.survive_rounds;
    if (!objectives.protect.empty()) goals["protect"] = ids_to_dict(objectives.protect);
    if (!objectives.protect_required.empty()) goals["protect_required"] = ids_to_dict(objectives.protect_required);
    d["objectives"] = std::move(goals);
  }
  if (!fallen_effects.empty()) d["fallen_effects"] = fallen_effects;
  if (!story_skills.empty()) d["story_skills"] = Dict(story_skills);
  put("player_character", player_character, def.player_character);
  put("enemy_character", enemy_character, def.enemy_character);
  put("player_portrait", player_portrait, def.player_portrait);
  put("enemy_portrait", enemy_portrait, def.enemy_portrait);

  put("is_challenge_mode", is_challenge_mode, def.is_challenge_mode);
  put("challenge_id", challenge_id, def.challenge_id);
  put("challenge_board_path", challenge_board_path, def.challenge_board_path);
  if (!challenge_board.empty()) d["challenge_board"] = challenge_board;
  put("play_mode_id", play_mode_id, def.play_mode_id);
  put("room_id", room_id, def.room_id);
  put("opponent_name", opponent_name, def.opponent_name);
  put("is_multiplayer", is_multiplayer, def.is_multiplayer);
  put("from_lobby", from_lobby, def.from_lobby);

  for (const auto& [key, value] : extra.items()) {
    // Typed fields win: should extra hold a known key, it must not overwrite the value written
    // above.
    if (!is_known(key)) d[key] = value;
  }
  return d;
}

std::string MatchConfig::resolved_player_faction() const {
  // The choice goes by presence, not content. With player_faction set to "" and faction set to
  // another name, player_faction is still chosen, and being blank it gives DEFAULT_FACTION.
  const std::optional<std::string>& chosen = player_faction ? player_faction : faction;
  if (!chosen || chosen->empty()) return DEFAULT_FACTION;
  return *chosen;
}

// The result is one of the three known words or DEFAULT_DIFFICULTY, so " HARD" gives "hard" and
// "insane" gives the default.
std::string MatchConfig::normalize_difficulty(const std::string& raw) {
  const std::string d = text::lower(text::trim(raw));
  if (d == "easy" || d == "normal" || d == "hard") return d;
  return DEFAULT_DIFFICULTY;
}

std::string MatchConfig::difficulty() const { return normalize_difficulty(ai_difficulty); }

// player_count comes first, then max_players, then ROYALE_LOBBY_SIZE; zero counts as not given.
// With player_count 0 and max_players 6 the count is 6, and whichever source is used is then held
// within the royale limits.
int MatchConfig::royale_seats() const {
  int seats = player_count;
  if (seats <= 0 && max_players) seats = *max_players;
  if (seats <= 0) seats = ROYALE_LOBBY_SIZE;
  return std::clamp(seats, ROYALE_MIN_PLAYERS, ROYALE_MAX_PLAYERS);
}

// The first rule that applies decides: an explicit draft_in_game, then a missing player hero. With
// the player's hero set, a local royale goes without a draft, and any other match drafts only if
// the enemy hero is still open.
bool MatchConfig::opens_with_draft() const {
  if (draft_in_game) return *draft_in_game;
  if (player_hero.empty()) return true;
  if (is_local_royale()) return false;
  return enemy_hero.empty();
}

std::string MatchConfig::fight_log_path() const {
  // This test has to come first, since front() on an empty string is undefined.
  if (log_path.empty()) return Paths::user_path(DEFAULT_LOG_FILE);
  if (log_path.front() == '/') return log_path;
  // A relative name stays inside the user-data folder.
  if (Paths::is_safe_relative(log_path)) return Paths::user_path(log_path);
  Log::warning(text::fmt("MatchConfig: log_path '%s' leaves the user data folder; using the default.", {log_path}));
  return Paths::user_path(DEFAULT_LOG_FILE);
}

// Any one of these conditions rules out a replay of the match, and so does an empty mode. A story
// battle that passes them may be played again only if it is a trial.
bool MatchConfig::allows_play_again() const {
  if (mode.empty() || online_server || is_campaign_combat || tutorial || replay || !tournament_id.empty()) {
    return false;
  }
  return !story_battle || is_trial();
}
