/*
 * Turns a running match into a timeline of typed messages and, when it ends, saves a replay file
 * and puts a summary entry in a JSON index beside it. Online matches arrive as messages through
 * online_message; offline ones are put together from match_started, buy_started, a poll on frame
 * ticks, the combat driver's signals and game_over. Both kinds go through begin, record, finish
 * and save, and _active marks the stretch in which recording is allowed. An offline duel is also
 * written from the opponent's seat. The fight state seen at each combat_start is kept until
 * finish, which builds the entry's boards from it.
 */
#include "services/replay/local_history.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/damaged_file.h"
#include "core/file_io.h"
#include "core/gzip.h"
#include "core/log.h"
#include "core/outside_values.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "model/combat/combat_unit.h"
#include "model/match/match_model.h"
#include "model/net/wire_fields.h"
#include "model/replay/replay_format.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

namespace {

// A value that is no array, or is too short, gives def: index 1 of [30] with def 0 reads as 0.
int at_or(const Dict& list, int index, int def) {
  if (!list.is_array() || index < 0 || static_cast<size_t>(index) >= list.size()) return def;
  return ReplayFormat::int_of(list[static_cast<size_t>(index)], def);
}

std::string str_at(const Dict& list, int index) {
  if (!list.is_array() || index < 0 || static_cast<size_t>(index) >= list.size()) return "";
  const Dict& v = list[static_cast<size_t>(index)];
  return v.is_string() ? v.get<std::string>() : "";
}

Dict row_ids(const std::vector<std::string>& row) {
  Dict out = Dict::array();
  for (const std::string& id : row) out.push_back(id);
  return out;
}

// Both fields can be set at once: a damaged index may still carry the entries that could be
// salvaged, so callers that write must look at damaged and not at whether entries is empty.
struct IndexRead {
  Dict entries = Dict::array();
  bool damaged = false;  // the file stands but does not read whole
};

// A missing index is a normal empty history, not damage. A directory standing in its place, a
// failed read, text that does not parse and JSON that is no array all count as damaged.
IndexRead read_index(const std::string& path) {
  IndexRead out;
  const FileReadResult r = FileIO::read(path, LocalHistory::MAX_INDEX_BYTES);
  std::error_code ec;
  if (!r.exists && !std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) return out;
  Dict index;
  if (r.ok && parse_dict(r.data, index) && index.is_array()) {
    out.entries = std::move(index);
    return out;
  }
  // Stays set even when the salvage below succeeds, because entries may then be incomplete and a
  // writer must not replace the file as if they were whole.
  out.damaged = true;
  // A file cut short keeps its whole first entries.
  if (r.ok && salvage_dict(r.data, index) && index.is_array()) out.entries = std::move(index);
  return out;
}

}  // namespace

// A null frames is accepted, but then no tick arrives and the tavern is not polled. Starting the
// id counter at the current time makes it differ between runs begun in different seconds.
LocalHistory::LocalHistory(FrameClock* frames, std::string folder, LocalHistoryLinks links, QObject* parent)
    : QObject(parent),
      _frames(frames),
      _clock(&FrameClock::wall_of(frames)),
      _folder(std::move(folder)),
      _links(std::move(links)) {
  setObjectName("LocalHistory");
  if (_frames) connect(_frames, &FrameClock::ticked, this, [this](double) { on_tick(); });
  _id_counter = static_cast<uint64_t>(_clock->unix_seconds());
}

LocalHistory::~LocalHistory() = default;

// Compares the tavern at most once per BUY_POLL_SEC. buy_started turns polling on; a fight's
// start, the match's end or a phase other than BUY turns it off.
void LocalHistory::on_tick() {
  if (!_polling || _clock->now_seconds() - _last_poll < BUY_POLL_SEC) return;
  _last_poll = _clock->now_seconds();
  poll_buy_state();
}

// Any of the three may be null: the code that uses them checks first and falls back to empty or
// zero values.
void LocalHistory::set_match(GameManager* match, PlayerState* player, HeroManager* heroes) {
  _match = match;
  _player = player;
  _heroes = heroes;
}

// Every call adds new connections, so a driver must be given once; giving it twice would record
// its fights twice.
void LocalHistory::set_combat_driver(CombatController* driver) {
  if (!driver) return;
  connect(driver, &CombatController::fight_began, this, &LocalHistory::offline_combat_start);
  connect(driver, &CombatController::action_applied, this,
          [this, driver](const Dict& action, const std::vector<Dict>& events) {
            // The state is asked from the driver while the signal is handled, so it belongs to the
            // action just reported. A driver without a state gives an empty object.
            const CombatState* state = driver->get_state();
            offline_combat_events(action, events, state ? state->to_dict() : Dict::object());
          });
}

// True when an argument lies under the content root's tests/ or tools/. The slash is added first
// so that only whole folder names match: with root "/app", "/app/tests/a" counts and
// "/app2/tests/a" does not. An empty root matches nothing, otherwise a relative "tests/a" would.
bool LocalHistory::is_tool_run(const std::vector<std::string>& args, const std::string& content_root) {
  std::string root = content_root;
  if (!root.empty() && root.back() != '/') root += '/';
  for (const std::string& a : args) {
    if (root.empty()) break;
    if (a.rfind(root + "tests/", 0) == 0 || a.rfind(root + "tools/", 0) == 0) return true;
  }
  return false;
}

std::string LocalHistory::folder_path() const { return Paths::user_path(_folder); }

std::string LocalHistory::replay_path(const std::string& match_id) const {
  return folder_path() + ReplayFormat::file_id(match_id) + ReplayFormat::EXTENSION;
}

std::string LocalHistory::text(const std::string& key, const std::string& fallback) const {
  return _links.text ? _links.text(key, fallback) : fallback;
}

int64_t LocalHistory::now_ms() const { return static_cast<int64_t>(_clock->now_seconds() * 1000.0); }

// UTC text such as the match's started_at. With a four-digit year it takes 20 characters, so the
// buffer has room for it and its terminator.
std::string LocalHistory::now_iso() const {
  const std::time_t t = static_cast<std::time_t>(_clock->unix_seconds());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Null when no match is set, and possibly when the match has no model, so callers check the result
// before use.
const MatchModel* LocalHistory::model() const {
  if (!_match) return nullptr;
  // The royale's model stays the match's after the player is out of it.
  if (_royale && _match->royale() && _match->royale()->match()) return _match->royale()->match();
  return _match->match_model();
}

// ---------------------------------------------------------------- recording

void LocalHistory::begin(const Dict& meta, const Dict& players, int seat, bool offline) {
  // Clears what the previous match left. _royale is not touched, as the callers set it themselves,
  // and _last_saved_id and _last_royale_id are kept because current_bytes and attach_finale still
  // refer to the match saved before.
  _active = true;
  _offline = offline;
  _seat = seat;
  final_board.clear();
  // Ties final_board to one match, so final_board_of can refuse any other id.
  _board_match_id = dict_str(meta, "id", "");
  _start_ms = now_ms();
  _round = 0;
  _seq = 0;
  _last_buy_text.clear();
  _last_other_buy_text.clear();
  _hero_sent = false;
  _timeline = Dict::array();
  _last_boards = Dict::array();
  _last_opponent.clear();
  _pending_finale = Dict();
  Dict m = Dict::object();
  m["id"] = dict_str(meta, "id", "");
  m["mode"] = dict_str(meta, "mode", "online_1v1");
  m["queue"] = "local";
  m["vs_bot"] = true;
  m["started_at"] = now_iso();
  m["rounds"] = 0;
  // -1 holds until finish writes the real result.
  m["winner_seat"] = -1;
  m["end_reason"] = "";
  m["content_version"] = _links.content_version ? _links.content_version() : "";
  m["balance_label"] = dict_str(meta, "balance_label", "");
  m["offline"] = offline;
  _document = Dict::object();
  _document["format"] = ReplayFormat::FORMAT_ID;
  _document["version"] = ReplayFormat::VERSION;
  _document["match"] = std::move(m);
  _document["players"] = players;
}

// Every timeline entry of the recorded seat is made here. The opponent's twin is added after it,
// so in the timeline the player's own entry comes first.
void LocalHistory::record(const std::string& type, const Dict& payload) {
  if (!_active) return;
  if (type == "combat_start") {
    // The boards are taken from the payload as it came, before sanitize makes the version that is
    // stored.
    remember_boards(payload);
    const bool offline_royale = _offline && _royale;
    _last_opponent = offline_royale && _royales.offline_opponent ? _royales.offline_opponent() : "";
  }
  Dict e = Dict::object();
  // Milliseconds since begin, held at 0 or more in case the clock steps back.
  e["t_ms"] = std::max<int64_t>(0, now_ms() - _start_ms);
  e["seat"] = _seat;
  e["type"] = type;
  e["payload"] = ReplayFormat::sanitize(payload);
  _timeline.push_back(std::move(e));
  record_opponent_twin(type, payload);
}

// An offline duel is recorded from both seats: the replay's other side shows
// the opponent's hero, tavern and fights as that seat saw them.
void LocalHistory::record_opponent_twin(const std::string& type, const Dict& payload) {
  // Twins exist for offline duels recorded from seat 0. Online the other seat's tavern is not
  // known here, and in a royale the opponent is not fixed to seat 1.
  if (!_offline || _royale || _seat != 0) return;
  const int other = 1;
  Dict twin;
  if (type == "online_match_started") {
    // The start is mirrored: the opponent sits on side 1, faces the player's display name and
    // plays the enemy faction.
    twin = payload;
    twin["side"] = other;
    twin["opponent_name"] = _links.display_name ? _links.display_name() : "";
    twin["faction"] = _match ? _match->match_config().enemy_faction : "";
  } else if (type == "hero_accepted") {
    const Dict state = buy_snapshot_of(other);
    // An opponent that has no hero yet gets no hero_accepted entry.
    if (dict_str(state, "hero_id", "").empty()) return;
    twin = {{"hero_id", dict_str(state, "hero_id", "")}, {"hero_hp", dict_int(state, "hero_hp", 0)}};
  } else if (type == "buy_state") {
    twin = payload;
    twin["state"] = buy_snapshot_of(other);
    twin["opponent"] = opponent_summary_of(_seat);
    // Kept as the base for the buy_update branch, so the first poll does not repeat the state just
    // recorded.
    _last_other_buy_text = twin["state"].dump();
  } else if (type == "buy_update") {
    Dict state = buy_snapshot_of(other);
    std::string text_now = state.dump();
    // The opponent's state is compared apart from the player's, so a change on one side does not
    // write a duplicate for the other.
    if (text_now == _last_other_buy_text) return;
    _last_other_buy_text = std::move(text_now);
    twin = payload;
    twin["state"] = std::move(state);
  } else if (type == "combat_start") {
    twin = payload;
    // The fight's state and events are numbered by side and hold for both viewers; just the
    // viewer's own side changes.
    twin["side"] = other;
  } else if (type == "combat_events") {
    twin = payload;
  } else if (type == "match_over") {
    twin = payload;
    // The result is told from the other seat: you_won is flipped and the hero_hp pair swapped, so
    // [12, 0] becomes [0, 12].
    twin["you_won"] = !dict_bool(payload, "you_won", false);
    const Dict& hp = dict::get(payload, "hero_hp");
    if (hp.is_array() && hp.size() == 2) twin["hero_hp"] = Dict::array({hp[1], hp[0]});
  } else {
    return;
  }
  Dict e = Dict::object();
  e["t_ms"] = std::max<int64_t>(0, now_ms() - _start_ms);
  e["seat"] = other;
  e["type"] = type;
  e["payload"] = ReplayFormat::sanitize(twin);
  _timeline.push_back(std::move(e));
}

// Entry point for online play. A start message opens a new recording and is then recorded itself;
// later messages are kept if ReplayFormat lists their type and the running match is online.
void LocalHistory::online_message(const std::string& type, const Dict& payload) {
  if (watch_only()) return;
  if (type == "online_match_started") {
    // The earlier match must be closed before begin replaces the document; if it got past round 0
    // it is still saved.
    if (_active) abandon();
    // The seat is held to the room's seats: the other seat of a duel is 1 - side.
    const int side = static_cast<int>(dict::whole_in(dict::get(payload, "side"), 0, wire::SEAT_LIMIT - 1).value_or(0));
    Dict players = Dict::array();
    const Dict& seats = dict::get(payload, "seats");
    // With a seats list each listed seat becomes a player. Without one the message describes a
    // duel, and two players are built from side: side 1 gives seat 1 for the player and seat 0 for
    // the opponent.
    if (seats.is_array() && !seats.empty()) {
      for (const Dict& s : seats) {
        if (!s.is_object()) continue;
        players.push_back({{"seat", dict_int(s, "side", 0)},
                           {"name", dict_str(s, "name", "")},
                           {"is_bot", dict_bool(s, "is_bot", false)},
                           {"faction", dict_str(s, "faction", "")},
                           {"hero_id", ""}});
      }
    } else {
      players.push_back({{"seat", side},
                         {"name", _links.display_name ? _links.display_name() : ""},
                         {"is_bot", false},
                         {"faction", dict_str(payload, "faction", "")},
                         {"hero_id", ""}});
      players.push_back({{"seat", 1 - side},
                         {"name", dict_str(payload, "opponent_name", "")},
                         {"is_bot", false},
                         {"faction", ""},
                         {"hero_id", ""}});
    }
    // The flag stands for a local royale. An online royale is known by its mode, which
    // named_boards checks.
    _royale = false;
    begin({{"id", dict_str(payload, "room_id", "")}, {"mode", dict_str(payload, "mode", "online_1v1")}}, players, side,
          false);
  }
  // A royale's result is stored under the duel's type, so one branch below ends both kinds of
  // match.
  const std::string recorded = type == "royale_result" ? "match_over" : type;
  if (!_active || _offline || !ReplayFormat::is_recorded(recorded)) return;
  // A buy_state sent while other fights are awaited does not count as a new round, and the maximum
  // keeps a late or repeated message from lowering the count.
  if (recorded == "buy_state" && !dict_bool(payload, "waiting_fights", false))
    _round = std::max(_round, dict_int(payload, "round", 0));
  record(recorded, payload);
  if (recorded == "match_over") {
    const Dict& p = dict::get(payload, "placement");
    // The placement may be null or absent, which reads as 0, meaning no place. If you_won is no
    // boolean, first place decides: placement 1 is a win, 0 or 3 is not.
    const int placement = p.is_number() ? ReplayFormat::int_of(p, 0) : 0;
    const Dict& won = dict::get(payload, "you_won");
    finish(won.is_boolean() ? won.get<bool>() : placement == 1, dict_str(payload, "reason", ""), placement);
  }
}

// Starts an offline recording with the player in seat 0 and the AI in seat 1, and returns its id.
// Returns an empty string when this instance only watches.
std::string LocalHistory::match_started(bool royale) {
  if (watch_only()) return "";
  if (_active) abandon();
  const int64_t unix_now = _clock->unix_seconds();
  // The counter rises before each id and its multiplier is odd, so different counts give different
  // products modulo 2^64. Two matches started in the same second therefore get different seeds.
  RandomSource rng(static_cast<uint64_t>(unix_now) ^ (++_id_counter * 0x9E3779B97F4A7C15ull));
  const std::string id = "local-" + std::to_string(unix_now) + "-" + std::to_string(rng.range(0, MAX_RANDOM_ID));
  const std::string opponent = text("ui.history.ai_opponent", "AI opponent");
  const std::string faction = _player ? _player->faction() : "";
  const std::string enemy_faction = _match ? _match->match_config().enemy_faction : "";
  Dict players = Dict::array();
  players.push_back({{"seat", 0},
                     {"name", _links.display_name ? _links.display_name() : ""},
                     {"is_bot", false},
                     {"faction", faction},
                     {"hero_id", ""}});
  players.push_back({{"seat", 1}, {"name", opponent}, {"is_bot", true}, {"faction", enemy_faction}, {"hero_id", ""}});
  // Set after abandon, because saving the previous match still reads its own _royale, and before
  // record, which decides by it whether to write a twin.
  _royale = royale;
  begin({{"id", id},
         {"mode", royale ? "offline_royale" : "offline_1v1"},
         {"balance_label", _links.balance_label ? _links.balance_label() : ""}},
        players, 0, true);
  // The opening message has the shape of an online duel's start, mode included. The real mode is
  // the one in the document's match object.
  record("online_match_started", {{"room_id", id},
                                  {"side", 0},
                                  {"round", 0},
                                  {"phase", "draft"},
                                  {"mode", "online_1v1"},
                                  {"opponent_name", opponent},
                                  {"faction", faction}});
  return id;
}

Dict LocalHistory::buy_snapshot() const { return buy_snapshot_of(_seat); }

// A missing model or a seat outside it gives an empty object. The pollers compare the dumped text
// of this result, so anything that changes by itself, such as a time, must stay out or every poll
// would record an update.
Dict LocalHistory::buy_snapshot_of(int seat_index) const {
  Dict s = Dict::object();
  const MatchModel* m = model();
  if (!m || seat_index < 0 || m->seat_count() <= seat_index) return s;
  const SeatState& seat = m->seat(seat_index);
  const SeatEconomy& e = seat.economy;
  s["gold"] = e.gold;
  s["income"] = e.income;
  s["income_bonus"] = e.income_bonus;
  s["income_growth"] = e.income_growth;
  s["tavern_tier"] = e.tavern_tier;
  s["upgrade_cost"] = e.upgrade_cost;
  s["frozen"] = e.frozen;
  s["skill_points"] = seat.hero.skill_points;
  s["unlocked_skills"] = row_ids(seat.hero.unlocked_ids);
  s["used_skills"] = row_ids(seat.hero.used_skills);
  s["free_rerolls_used"] = e.free_rerolls_used;
  s["hero_id"] = seat.hero.hero_id;
  s["hero_hp"] = seat.hero.hp;
  s["hero_max_hp"] = seat.hero.max_hp();
  s["level"] = seat.hero.level;
  s["xp"] = seat.hero.xp;
  s["total_xp"] = seat.hero.total_xp;
  s["racial_row"] = row_ids(seat.rows.racial);
  s["general_row"] = row_ids(seat.rows.general);
  Dict board = Dict::array();
  for (const CombatUnit& u : seat.board) {
    Dict unit = u.to_dict();
    unit["slot"] = u.slot;
    unit["instance_key"] = u.instance_key;
    board.push_back(std::move(unit));
  }
  s["board"] = std::move(board);
  s["pending_mutation"] = Dict::object();
  s["pending_play_target"] = Dict::object();
  s["ended_turn"] = false;
  return s;
}

// For a duel this is the other seat. A recorded seat above 1 gives a negative index, which yields
// a summary of zeros.
Dict LocalHistory::opponent_summary() const { return opponent_summary_of(1 - _seat); }

Dict LocalHistory::opponent_summary_of(int other) const {
  // The twin asks for the recorded seat itself, which is the opponent from the other side's view;
  // that is when the player's own display name is used.
  const std::string name = other == _seat ? (_links.display_name ? _links.display_name() : "")
                                          : text("ui.history.ai_opponent", "AI opponent");
  Dict o = {{"name", name}, {"hero_id", ""}, {"hero_hp", 0},
            {"hero_max_hp", 0}, {"tavern_tier", 0}, {"ready", false}};
  const MatchModel* m = model();
  if (m && other >= 0 && m->seat_count() > other) {
    const SeatHero& h = m->seat(other).hero;
    o["hero_id"] = h.hero_id;
    o["hero_hp"] = h.hp;
    // The maximum is asked for once a hero is chosen; until then it stays 0.
    o["hero_max_hp"] = h.hero_id.empty() ? 0 : h.max_hp();
  }
  return o;
}

// Opens an offline round: hero_accepted is recorded once per match and ahead of the first
// buy_state that has a hero, then the round is counted up.
void LocalHistory::buy_started() {
  if (!_active || !_offline) return;
  const Dict state = buy_snapshot();
  const std::string hero = dict_str(state, "hero_id", "");
  if (!hero.empty() && !_hero_sent) {
    record("hero_accepted", {{"hero_id", hero}, {"hero_hp", dict_int(state, "hero_hp", 0)}});
    _hero_sent = true;
  }
  ++_round;
  // Stored before polling begins, so the first poll records something only if the tavern has
  // changed since.
  _last_buy_text = state.dump();
  record("buy_state", {{"round", _round},
                       {"deadline_sec", _player ? _player->rules().timers_buy_phase_sec() : 0.0},
                       {"events", Dict::array()},
                       {"state", state},
                       {"opponent", opponent_summary()}});
  _polling = true;
  _last_poll = _clock->now_seconds();
}

// Records a buy_update when the snapshot's text differs from the last one. The phase is checked
// first, so a poll that comes after buying has ended switches itself off.
void LocalHistory::poll_buy_state() {
  if (!_active || !_offline || !_match || _match->current_phase() != MatchPhase::BUY) {
    _polling = false;
    return;
  }
  const Dict state = buy_snapshot();
  std::string text_now = state.dump();
  const Dict update{{"intent", "sync"}, {"ok", true}, {"error", ""}, {"events", Dict::array()}};
  if (text_now == _last_buy_text) {
    // The opponent's tavern may have changed while the player's did not.
    record_opponent_twin("buy_update", update);
    return;
  }
  _last_buy_text = std::move(text_now);
  Dict own = update;
  own["state"] = state;
  record("buy_update", own);
}

void LocalHistory::offline_combat_start(const Dict& initial, const Dict& state, const std::vector<Dict>& events) {
  if (!_active || !_offline || watch_only()) return;
  _polling = false;
  // The number runs on through the whole match and is shared with offline_combat_events: a first
  // fight with two actions takes 1, 2 and 3, and the next fight starts at 4.
  ++_seq;
  Dict heroes = Dict::array();
  // Lists missing from the state leave an empty hero id and 0 health, so both sides are present in
  // any case.
  for (int side = 0; side < 2; ++side) {
    heroes.push_back({{"side", side},
                      {"name", ""},
                      {"hero_id", str_at(dict::get(state, "hero_ids"), side)},
                      {"hp", at_or(dict::get(state, "hero_hp"), side, 0)},
                      {"max_hp", at_or(dict::get(state, "hero_max_hp"), side, 0)}});
  }
  Dict list = Dict::array();
  for (const Dict& e : events) list.push_back(e);
  record("combat_start", {{"round", _round},
                          {"seq", _seq},
                          {"side", 0},
                          {"initial_state", initial},
                          {"state", state},
                          {"events", std::move(list)},
                          {"heroes", std::move(heroes)}});
}

void LocalHistory::offline_combat_events(const Dict& action, const std::vector<Dict>& events, const Dict& state) {
  if (!_active || !_offline || watch_only()) return;
  ++_seq;
  Dict list = Dict::array();
  for (const Dict& e : events) list.push_back(e);
  record("combat_events", {{"seq", _seq}, {"action", action}, {"events", std::move(list)}, {"state", state}});
}

// Ends an offline match. The match_over entry must be recorded before finish, which clears _active
// and would make record ignore it.
void LocalHistory::game_over(bool won) {
  if (!_active || !_offline) return;
  int placement = 0;
  const bool royale = _royale || (_match && _match->match_config().is_local_royale());
  const MatchModel* m = model();
  // The royale's place is its model's: the seat is placed as it falls or as the match ends, before the game is over.
  if (royale && m) placement = m->seat(_seat).placement;
  // Health comes from the model when there is one; otherwise from the player state and hero
  // manager, and 0 if those are not set.
  const int own_hp = m ? m->seat(_seat).hero.hp : (_player ? _player->current_hp() : 0);
  const int enemy_hp = m && m->seat_count() > 1 ? m->seat(1 - _seat).hero.hp : (_heroes ? _heroes->enemy_health() : 0);
  record("match_over", {{"winner_side", won ? 0 : 1},
                        {"you_won", won},
                        {"reason", "hero_dead"},
                        {"round", _round},
                        {"elo", nullptr},
                        {"hero_hp", Dict::array({own_hp, enemy_hp})},
                        {"placement", placement > 0 ? Dict(placement) : Dict(nullptr)}});
  finish(won, "hero_dead", placement);
}

// Closes a match that got no result. An eliminated online royale is saved as a loss with its
// place, a match past round 0 is saved as "left", and one that never reached a round is dropped
// without a file.
void LocalHistory::abandon() {
  if (!_active) return;
  // Knocked out of an online royale that plays on: the seat's end is its place.
  if (!_offline && _royales.online_eliminated && _royales.online_eliminated()) {
    const int placement = _royales.online_placement ? std::max(0, _royales.online_placement()) : 0;
    record("match_over", {{"mode", "online_royale"},
                          {"you_won", false},
                          {"placement", placement},
                          {"reason", "eliminated"},
                          {"round", _round}});
    finish(false, "eliminated", placement);
    return;
  }
  if (_round > 0) {
    finish(false, "left", 0);
    return;
  }
  _active = false;
  _polling = false;
}

// ---------------------------------------------------------------- boards and saving

void LocalHistory::remember_boards(const Dict& payload) {
  // The state before the fight is preferred, so the kept boards show the line-up as it went in;
  // "state" serves when initial_state is absent or empty.
  Dict state = dict::get(payload, "initial_state");
  if (!state.is_object() || state.empty()) state = dict::get(payload, "state");
  if (!state.is_object()) state = Dict::object();
  const int my_side = dict_int(payload, "side", _seat);
  Dict boards = Dict::array();
  for (int side = 0; side < 2; ++side) {
    std::vector<Dict> units;
    const Dict& all = dict::get(state, "units");
    if (all.is_array()) {
      for (const Dict& u : all) {
        // A unit without a side reads as -1 and so lands on neither board; dead units are left out
        // as well.
        if (!u.is_object() || dict_int(u, "side", -1) != side || dict_bool(u, "is_dead", false)) continue;
        units.push_back({{"card_id", dict_str(u, "card_id", "")},
                         {"attack", dict_int(u, "attack", 0)},
                         {"health", dict_int(u, "health", 0)},
                         {"stack_count", dict_int(u, "stack_count", 1)},
                         {"slot", dict_int(u, "slot", 0)}});
      }
    }
    // Units are put in board order; the stable sort leaves units with equal slots in the order
    // they came.
    std::stable_sort(units.begin(), units.end(),
                     [](const Dict& a, const Dict& b) { return dict_int(a, "slot") < dict_int(b, "slot"); });
    int seat = _seat;
    // The other side's seat can be told just when seats and sides coincide, as in a duel. Seat 0
    // on side 0 gives seat 1 for the enemy; seat 3 on side 0 gives -1, meaning unknown.
    if (side != my_side) seat = (_seat == 0 || _seat == 1) && _seat == my_side ? 1 - _seat : -1;
    Dict list = Dict::array();
    for (Dict& u : units) list.push_back(std::move(u));
    boards.push_back({{"seat", seat},
                      {"hero_id", str_at(dict::get(state, "hero_ids"), side)},
                      {"final_board", list},
                      {"final_hero_hp", at_or(dict::get(state, "hero_hp"), side, 0)},
                      {"hero_max_hp", at_or(dict::get(state, "hero_max_hp"), side, 0)}});
    if (seat == _seat) final_board = std::vector<Dict>(list.begin(), list.end());
  }
  // Replaced at every combat_start, so the saved entry shows the last fight's boards.
  _last_boards = std::move(boards);
}

// Adds names and factions to the last fight's boards and puts the player's own board first,
// whatever side it fought on.
Dict LocalHistory::named_boards() const {
  Dict own_entry = Dict::object();
  std::string opponent;
  for (const Dict& p : _document["players"]) {
    if (dict_int(p, "seat", -1) == _seat && own_entry.empty()) own_entry = p;
    else if (opponent.empty() && dict_int(p, "seat", -1) != _seat) opponent = dict_str(p, "name", "");
  }
  Dict out = Dict::array();
  Dict others = Dict::array();
  for (Dict b : _last_boards) {
    // A board of unknown seat holds -1 and must count as an opponent's, so the default for a
    // missing seat is a different value.
    if (dict_int(b, "seat", -2) == _seat) {
      b["name"] = dict_str(own_entry, "name", "");
      b["faction"] = dict_str(own_entry, "faction", "");
      if (dict_str(b, "hero_id", "").empty()) b["hero_id"] = dict_str(own_entry, "hero_id", "");
      b["is_bot"] = false;
      out.push_back(std::move(b));
    } else {
      const std::string mode = dict_str(_document["match"], "mode", "");
      // The length check comes first because size() - 6 would wrap on a shorter mode and compare
      // would throw. "online_royale" has 13 characters, so the last six are compared from position
      // 7.
      const bool royale = _royale || (mode.size() >= 6 && mode.compare(mode.size() - 6, 6, "royale") == 0);
      b["name"] = royale && !_last_opponent.empty() ? _last_opponent : opponent;
      b["faction"] = "";
      b["is_bot"] = _offline;
      others.push_back(std::move(b));
    }
  }
  for (Dict& b : others) out.push_back(std::move(b));
  return out;
}

void LocalHistory::finish(bool won, const std::string& reason, int placement) {
  if (!_active) return;
  // Cleared at once, so a second ending, such as abandon after game_over, does nothing.
  _active = false;
  _polling = false;
  const MatchModel* m = model();
  if (_offline && m) {
    // The model's own log: a rerun of it from the same setup ends in this fingerprint.
    Dict commands = Dict::array();
    for (const Command& c : m->log()) commands.push_back(c.to_dict());
    _document["match_log"] = {{"seed", m->seed()},
                              {"commands", std::move(commands)},
                              {"log_sha256", m->log_sha256()},
                              {"fingerprint", m->state_fingerprint()}};
  }

  // Taken after every key is added: an insert moves the document's values.
  Dict& meta = _document["match"];
  meta["ended_at"] = now_iso();
  meta["rounds"] = _round;
  // A lost match keeps -1: the winner's seat is written just when it is the recorded one.
  meta["winner_seat"] = won ? _seat : -1;
  meta["end_reason"] = reason;

  Dict* own = nullptr;
  std::string opponent;
  for (Dict& p : _document["players"]) {
    if (!own && dict_int(p, "seat", -1) == _seat) own = &p;
    else if (opponent.empty() && dict_int(p, "seat", -1) != _seat) opponent = dict_str(p, "name", "");
  }
  // The hero was unknown when the players were listed, so it is filled in from the model, and a
  // hero already present is left alone.
  const std::string hero = m && m->seat_count() > _seat ? m->seat(_seat).hero.hero_id : "";
  if (own && dict_str(*own, "hero_id", "").empty() && !hero.empty()) (*own)["hero_id"] = hero;
  // Offline every listed seat is the model's own: the replay's side switch
  // shows the other seat's hero from here.
  if (_offline && m && dict_str(meta, "mode", "") != "offline_royale")
    for (Dict& p : _document["players"]) {
      const int seat = dict_int(p, "seat", -1);
      if (seat >= 0 && seat < m->seat_count() && dict_str(p, "hero_id", "").empty())
        p["hero_id"] = m->seat(seat).hero.hero_id;
    }

  // An offline royale lists two players in the document though more take part, so the largest
  // known count wins: 2 listed and 8 seats in the model give 8.
  int players = static_cast<int>(_document["players"].size());
  if (_offline && dict_str(meta, "mode", "") == "offline_royale") {
    if (m) players = std::max(players, m->seat_count());
    if (_royales.offline_seats) players = std::max(players, _royales.offline_seats());
  }
  // The summary must be built before _last_boards is cleared, as named_boards reads it. Here
  // ended_at is in unix seconds, while the document holds it as ISO text.
  Dict entry = {{"id", dict_str(meta, "id", "")},
                {"mode", dict_str(meta, "mode", "")},
                {"offline", _offline},
                {"ended_at", _clock->unix_seconds()},
                {"result", won ? "win" : (reason == "left" ? "left" : "loss")},
                {"placement", placement},
                {"rounds", _round},
                {"faction", own ? dict_str(*own, "faction", "") : ""},
                {"hero_id", own ? dict_str(*own, "hero_id", "") : ""},
                {"opponent", opponent},
                {"seat", _seat},
                {"players", players},
                {"end_reason", reason},
                {"balance_label", dict_str(meta, "balance_label", "")},
                {"boards", named_boards()}};
  const bool offline_royale = _offline && dict_str(meta, "mode", "") == "offline_royale";
  if (offline_royale && _pending_finale.is_object() && !_pending_finale.empty()) {
    // Written to the entry and the document before save, so the index and the replay file agree.
    entry["finale"] = _pending_finale;
    meta["finale"] = _pending_finale;
  }
  _pending_finale = Dict();
  save(entry);
  // Copied after save, which is where _last_saved_id takes this match's id. Both being equal later
  // shows that no other match was saved since.
  if (offline_royale) _last_royale_id = _last_saved_id;
  _last_boards = Dict::array();
}

// Adds the royale's finale. While that royale is still being recorded it waits for finish; after
// that the saved index entry and replay file are rewritten.
void LocalHistory::attach_finale(const Dict& finale) {
  if (!finale.is_object() || finale.empty()) return;
  if (_active && _offline && _royale) {
    _pending_finale = finale;
    return;
  }
  // Only the royale the play-out belongs to: a later duel was saved after it.
  if (_last_royale_id.empty() || _last_royale_id != _last_saved_id) return;
  const std::string index_path = folder_path() + INDEX_FILE;
  IndexRead index_read = read_index(index_path);
  if (index_read.damaged) {
    // The next save keeps the damaged index aside; nothing is written over it here.
    Log::warning("LocalHistory: the history index does not read; the finale is not attached");
    return;
  }
  Dict& index = index_read.entries;
  bool found = false;
  for (Dict& e : index) {
    if (!e.is_object() || dict_str(e, "id", "") != _last_royale_id) continue;
    e["finale"] = finale;
    found = true;
  }
  // The entry can be absent, for instance when its save failed; then neither the index nor the
  // replay is rewritten.
  if (!found) return;
  if (!FileIO::write_atomic(index_path, index.dump(2))) Log::warning("LocalHistory: the history index could not be written");
  const std::string bytes = load_bytes(_last_royale_id);
  ReplayReadResult read = bytes.empty() ? ReplayReadResult{} : ReplayFormat::read(bytes, false);
  // A replay that cannot be loaded or has no match object stays as it is, and the finale is then
  // held by the index entry alone.
  if (read.ok && read.document.is_object() && read.document["match"].is_object()) {
    Dict doc = std::move(read.document);
    doc["match"]["finale"] = finale;
    const std::string out = ReplayFormat::write(doc);
    if (out.empty() || !FileIO::write_atomic(replay_path(_last_royale_id), out))
      Log::warning("LocalHistory: the replay's finale could not be written");
  }
  Q_EMIT history_changed();
}

// The timeline joins a copy, so _document itself stays small and a replay can be produced in
// mid-match without disturbing the recording.
Dict LocalHistory::document_now() const {
  Dict doc = _document;
  doc["timeline"] = _timeline;
  return doc;
}

// Writes the replay first and lists it second, so a replay that could not be written does not get
// an entry.
void LocalHistory::save(const Dict& entry) {
  const std::string id = dict_str(entry, "id", "");
  _last_saved_id = id;
  const std::string bytes = ReplayFormat::write(document_now());
  int err = 0;
  if (bytes.empty() || !FileIO::write_atomic(replay_path(id), bytes, &err)) {
    Log::warning("LocalHistory: the replay file could not be written (" + std::to_string(err) + ")");
    return;
  }
  const std::string index_path = folder_path() + INDEX_FILE;
  IndexRead read = read_index(index_path);
  if (read.damaged) {
    // Never written over: the damaged index is kept whole, what of it reads goes on.
    const std::string aside = DamagedFile::keep_aside(index_path);
    // If the damaged index cannot be moved away the save stops here: the new replay file is on
    // disk but is not listed.
    if (aside.empty()) {
      Log::warning("LocalHistory: the history index is damaged and could not be moved aside; nothing is written over it");
      return;
    }
    Log::warning("LocalHistory: the history index was damaged; kept as " + aside);
    Q_EMIT file_kept_aside(QString::fromStdString(std::string(_folder) + INDEX_FILE));
  }
  Dict& index = read.entries;
  // Newest first, so the trimming below takes the oldest from the back, as many as it needs to
  // reach MAX_ENTRIES.
  index.insert(index.begin(), entry);
  while (index.size() > static_cast<size_t>(MAX_ENTRIES)) {
    const std::string dropped = dict_str(index.back(), "id", "");
    index.erase(index.size() - 1);
    // Only a file of the history folder goes: the id becomes a plain file name.
    if (!dropped.empty() && dropped != id) {
      std::error_code ec;
      // With the error code a failed removal throws nothing, and the entry is dropped all the
      // same.
      std::filesystem::remove(replay_path(dropped), ec);
    }
  }
  if (!FileIO::write_atomic(index_path, index.dump(2))) {
    Log::warning("LocalHistory: the history index could not be written");
    return;
  }
  Q_EMIT history_changed();
}

// Reads the index from disk on each call, newest first. From a damaged index come the entries that
// could be salvaged, and the file is left untouched.
std::vector<Dict> LocalHistory::entries() {
  Dict index = read_index(folder_path() + INDEX_FILE).entries;
  std::vector<Dict> out;
  for (Dict& e : index) {
    if (e.is_object()) out.push_back(std::move(e));
  }
  return out;
}

// An id that gives no file name is refused, since the path would otherwise be just the folder and
// the extension. An empty result stands for every failure to read.
std::string LocalHistory::load_bytes(const std::string& match_id) const {
  if (ReplayFormat::file_id(match_id).empty()) return "";
  const FileReadResult r = FileIO::read(replay_path(match_id), Gzip::MAX_OUTPUT);
  return r.ok ? r.data : "";
}

std::vector<Dict> LocalHistory::final_board_of(const std::string& match_id) const {
  // The empty id is refused on its own, because a match begun without an id leaves _board_match_id
  // empty and the two would compare equal.
  if (match_id.empty() || match_id != _board_match_id) return {};
  return final_board;
}

// During a match this is the recording so far, still without a result; afterwards it is the last
// saved replay read back from disk, or empty if nothing was saved.
std::string LocalHistory::current_bytes() const {
  if (_active) return ReplayFormat::write(document_now());
  return _last_saved_id.empty() ? "" : load_bytes(_last_saved_id);
}
