/*
 * Turns a rating into a league and division, and keeps the player's online rating in step with the
 * server. reload_rules fills the league table and division settings that get_league_data reads for
 * every lookup, including the league ids compared when a rating changes. A server answer enters
 * through fetch_player_elo, which stores the placement counts first and then calls
 * apply_server_elo. That call updates the rating, saves it into the profile and then emits the
 * signals, so listeners find the new state in place.
 */
#include "services/app/ranked_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/file_io.h"
#include "core/log.h"
#include "model/data/i18n_manager.h"
#include "services/app/profile_manager.h"
#include "services/app/server_api.h"

// Indexed by division, which counts from 1; slot 0 only fills the gap. The clamp of _divisions to
// 5 in reload_rules keeps the index inside the array.
const char* const RankedManager::ROMAN[6] = {"", "I", "II", "III", "IV", "V"};

std::vector<RankedManager::League> RankedManager::built_in_leagues() {
  return {{"bronze", 0}, {"silver", 1100}, {"gold", 1250}, {"diamond", 1400}, {"master", 1600}};
}

// The first league must begin at 0 and each later one strictly above the one before: minimums 0,
// 1100, 1100 are refused, and so is a table that starts at 50. out is assigned only after the last
// entry passed, so a refused array leaves the caller's table as it was.
bool RankedManager::parse_leagues(const Dict& raw, std::vector<League>& out) {
  if (!raw.is_array() || raw.empty()) return false;
  std::vector<League> table;
  for (const Dict& e : raw) {
    if (!e.is_object()) return false;
    std::string id = dict::to_str(dict::get(e, "id"));
    const auto first = id.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    id = id.substr(first, id.find_last_not_of(" \t\r\n") - first + 1);
    const int min_mmr = dict_int(e, "min_mmr", 0);
    if (table.empty() ? min_mmr != 0 : min_mmr <= table.back().min_mmr) return false;
    table.push_back({id, min_mmr});
  }
  out = std::move(table);
  return true;
}

RankedManager::RankedManager(QString rules_path, ProfileManager& profile, const I18nManager& i18n, QObject* parent)
    : QObject(parent), _rules_path(std::move(rules_path)), _profile(profile), _i18n(i18n) {
  reload_rules();
  _current_elo = _start_mmr;
  _current_elo = std::max(0, _profile.mmr);
}

void RankedManager::reload_rules() {
  _start_mmr = 1000;
  _online_qualifying = _solo_qualifying = 0;
  const FileReadResult file = FileIO::read(_rules_path.toStdString(), 4 << 20);
  Dict rules;
  if (!file.ok || !parse_dict(file.data, rules) || !rules.is_object()) {
    _leagues = built_in_leagues();
    return;
  }
  const Dict rating = dict_obj(rules, "rating");
  _start_mmr = std::max(0, dict_int(rating, "start_mmr", 1000));
  _online_qualifying = std::max(0, dict_int(rating, "qualifying_games", 0));
  // Solo placement takes the online count unless a "solo" object names its own.
  _solo_qualifying = _online_qualifying;
  if (dict::get(rules, "solo").is_object())
    _solo_qualifying = std::max(0, dict_int(dict_obj(rules, "solo"), "qualifying_games", _online_qualifying));
  if (dict::get(rules, "rank_divisions").is_object()) {
    const Dict div = dict_obj(rules, "rank_divisions");
    // At most 5 divisions, as ROMAN has no numeral beyond that, and at least 1, as the band
    // arithmetic divides by this number.
    _divisions = std::clamp(dict_int(div, "per_league", 3), 1, 5);
    _top_step = std::max(10, dict_int(div, "top_step", 100));
  }
  // Filled before parsing because a refused "rank_tiers" keeps what is there, and get_league_data
  // needs at least one league to index.
  if (_leagues.empty()) _leagues = built_in_leagues();
  if (!parse_leagues(dict::get(rules, "rank_tiers"), _leagues))
    Log::warning("RankedManager: invalid rank_tiers in rules.json; keeping previous values.");
}

// An upper of -1 means there is no upper end and counts as full. Otherwise it is the share
// covered, held to 0..1: 1175 between 1100 and 1250 gives 0.5.
double RankedManager::position(int elo, int lower, int upper) {
  if (upper == -1) return 1.0;
  return std::clamp(static_cast<double>(elo - lower) / std::max(1, upper - lower), 0.0, 1.0);
}

// With the built-in table and 3 divisions, 1160 falls in silver (1100 up to 1250). Its bands begin
// at 1100, 1150 and 1200, so the rating sits in the middle one: division 2, label numeral "II",
// division_progress (1160 - 1150) / 50 = 0.2.
Dict RankedManager::get_league_data(int elo) {
  elo = std::max(0, elo);
  if (_leagues.empty()) reload_rules();
  size_t at = 0;
  // The table ascends, so the last league whose minimum is reached is the right one. The first
  // begins at 0 and elo is not negative, so index 0 is a true match too.
  for (size_t i = 0; i < _leagues.size(); ++i)
    if (elo >= _leagues[i].min_mmr) at = i;
  const League& league = _leagues[at];
  const bool top = at + 1 >= _leagues.size();
  const int next_min = top ? -1 : _leagues[at + 1].min_mmr;
  const std::string name_key = "ui.league." + league.id;
  const std::string name = _i18n.t(name_key);
  Dict d = Dict::object();
  d["id"] = league.id;
  d["min"] = league.min_mmr;
  d["max"] = top ? TOP_LEAGUE_MAX : next_min - 1;
  d["next_id"] = top ? std::string() : _leagues[at + 1].id;
  d["next_min_mmr"] = next_min;
  d["icon"] = "icon_league_" + league.id;
  d["name_key"] = name_key;
  d["name"] = name;
  d["label"] = name;
  // Division 0 stands for a league without divisions; these values and the plain label are the
  // final ones when _divisions is 1.
  d["division"] = 0;
  d["division_min"] = league.min_mmr;
  d["division_next_mmr"] = next_min;
  if (_divisions <= 1) {
    d["division_progress"] = position(elo, league.min_mmr, next_min);
    return d;
  }
  // Band d begins a share of the way to the next league; the top league's
  // bands are fixed steps and its highest has no upper end.
  std::vector<int> begins;
  for (int b = 0; b < _divisions; ++b) {
    const double share = static_cast<double>(next_min - league.min_mmr) * b / _divisions;
    // Each start is rounded by itself, so the error does not add up: bronze from 0 to 1100 gives
    // 0, 367 and 733. In the top league next_min is -1 and share is not used; master gives 1600,
    // 1700 and 1800 with a step of 100.
    begins.push_back(top ? league.min_mmr + b * _top_step : league.min_mmr + static_cast<int>(std::lround(share)));
  }
  size_t band = 0;
  for (size_t b = 0; b < begins.size(); ++b)
    if (elo >= begins[b]) band = b;
  // Numbers run against the bands: the lowest band has the highest number and the last band is
  // division 1.
  const int division = _divisions - static_cast<int>(band);
  const int band_next = band + 1 < begins.size() ? begins[band + 1] : next_min;
  d["division"] = division;
  d["division_min"] = begins[band];
  d["division_next_mmr"] = band_next;
  d["division_progress"] = position(elo, begins[band], band_next);
  d["label"] = name + " " + ROMAN[division];
  return d;
}

QColor RankedManager::get_league_color(const std::string& league_id) {
  struct Row {
    const char* id;
    double r, g, b;
  };
  static const Row ROWS[] = {{"bronze", 0.8, 0.52, 0.3},
                             {"silver", 0.78, 0.8, 0.86},
                             {"gold", 1.0, 0.84, 0.0},
                             {"diamond", 0.45, 0.82, 1.0},
                             {"master", 0.85, 0.45, 1.0}};
  for (const Row& row : ROWS)
    if (league_id == row.id) return QColor::fromRgbF(row.r, row.g, row.b);
  return QColor::fromRgbF(0.75, 0.75, 0.75);
}

// Progress through the whole league, not the division: 1160 in silver gives 60 / 150 = 0.4, while
// its division_progress is 0.2.
double RankedManager::get_elo_progress(int elo) {
  const Dict d = get_league_data(elo);
  return position(std::max(0, elo), dict_int(d, "min"), dict_int(d, "next_min_mmr", -1));
}

QString RankedManager::qualifying_label(const I18nManager& i18n, int left, int total) {
  if (left <= 0) return {};
  // With 3 left of 10 the text gets 7 of 10. A total smaller than left is raised to it, so the
  // number played cannot fall below zero.
  const int games = std::max(total, left);
  return QString::fromStdString(i18n.t("ui.league.qualifying", Dict{{"n", games - left}, {"total", games}}));
}

int RankedManager::online_qualifying_left() const {
  return _server && !_server->account().token.isEmpty() ? _server->account().qualifying_left : 0;
}

int RankedManager::solo_qualifying_left() const {
  return _server && !_server->account().token.isEmpty() ? _server->account().solo_qualifying_left : 0;
}

void RankedManager::apply_server_elo(int new_elo) {
  // Both the old league and the change must be taken before _current_elo is overwritten.
  const std::string old_id = get_league_id(_current_elo);
  const int change = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(new_elo) - _current_elo,
                                                          std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));
  _current_elo = std::max(0, new_elo);
  _profile.mmr = _current_elo;
  _profile.save_profile();
  Q_EMIT elo_updated(_current_elo);
  const std::string new_id = get_league_id(_current_elo);
  // While online placement games remain, a league change is not announced; elo_updated has gone
  // out regardless.
  if (new_id != old_id && online_qualifying_left() <= 0)
    Q_EMIT rank_changed(QString::fromStdString(old_id), QString::fromStdString(new_id), change);
}

void RankedManager::fetch_player_elo() {
  if (!_server || !_server->has_account()) return;
  if (_fetching) {
    Log::warning("RankedManager: failed to start ELO fetch (error " + std::to_string(ServerTransport::ERR_BUSY) + ").");
    return;
  }
  _fetching = true;
  // The reply can come after this object is destroyed; the guarded pointer then reads null and the
  // reply is dropped.
  QPointer<RankedManager> self(this);
  _server->send("GET", "/me", {}, true, 0.0, [self](const HttpReply& reply) {
    if (!self) return;
    // Cleared before any of the early returns below, or one failed answer would block every later
    // fetch.
    self->_fetching = false;
    if (reply.error != 0) {
      Log::warning("RankedManager: failed to start ELO fetch (error " + std::to_string(reply.error) + ").");
      return;
    }
    if (!reply.transport_ok() || !reply.is_2xx()) {
      Log::warning("RankedManager: ELO fetch failed (result " + std::to_string(static_cast<int>(reply.result)) +
                   ", HTTP " + std::to_string(reply.code) + ").");
      return;
    }
    Dict d;
    if (!parse_dict(std::string_view(reply.body.constData(), static_cast<size_t>(reply.body.size())), d) ||
        !d.is_object())
      return;
    // A rating or a count of another type is refused, never read as a number from text.
    for (const char* key : {"elo", "qualifying_left", "solo_qualifying_left"}) {
      const Dict& v = dict::get(d, key);
      if (!v.is_null() && !v.is_number()) {
        Log::warning(std::string("RankedManager: the answer's ") + key + " is no number; ignored.");
        return;
      }
    }
    ServerAPI* server = self->_server;
    if (!server) return;
    const AccountState& acc = server->account();
    // Must come before apply_server_elo, which asks online_qualifying_left whether to announce a
    // new league. A count the answer lacks keeps its present value.
    server->set_qualifying_left(std::max(0, dict_int(d, "qualifying_left", acc.qualifying_left)),
                                std::max(0, dict_int(d, "solo_qualifying_left", acc.solo_qualifying_left)));
    const double raw = dict_double(d, "elo", self->_current_elo);
    // The bound of 1e9 lies within int, so the rounded value fits the cast; a value that is not
    // finite leaves the rating as it is.
    const int elo = std::isfinite(raw) ? static_cast<int>(std::lround(std::clamp(raw, -1e9, 1e9))) : self->_current_elo;
    self->apply_server_elo(elo);
  });
}
