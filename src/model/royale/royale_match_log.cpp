/*
 * Gathers one record per finished fight and turns them into the saved document. A side fight is
 * added in a single call, while the live fight is opened by begin_focus(), may have its seats
 * replaced, and is closed by end_focus(). All finished records land in one list, in the order they
 * were closed, which both the round view and the document read. Saving works on text the caller
 * supplies.
 */
#include "model/royale/royale_match_log.h"

#include <set>
#include <utility>

#include "core/path_text.h"
#include "model/match/match_fight.h"
#include "model/royale/royale_config.h"
#include "model/royale/royale_fight_log.h"
#include "model/royale/side_fights.h"

// Add each run once only, since its fight gives up its seat records and moves here. Index 0 is
// side a and index 1 side b in the seats, hit points and xp alike.
void RoyaleMatchLog::add_side_run(SideRun& run, int round_index) {
  const RoyalePair& p = run.pair;
  SideFight& f = *run.fight;
  // The run is done with: its seat records and moves go into the record.
  std::array<Dict, 2> seats = f.take_records();
  for (size_t k = 0; k < 2; ++k) run.sides[k].name_record(seats[k]);
  Dict actions = Dict::array();
  for (CombatActionRecord& a : f.take_moves()) actions.push_back(std::move(a));
  const SideFight::End& end = f.end();
  // Keys set one by one: a braced list would copy the seat records and moves it is given.
  Dict record = Dict::object();
  record["fight_id"] = p.fight_id;
  record["round"] = round_index;
  record["seed"] = p.seed;
  record["is_ghost"] = p.is_ghost;
  record["ghost_source"] = p.ghost_source;
  record["is_focus"] = false;
  record["has_human"] = false;
  record["seat_a"] = std::move(seats[0]);
  record["seat_b"] = std::move(seats[1]);
  record["a_id"] = p.a;
  record["b_id"] = p.b_real;
  record["a_name"] = _name_of(p.a, false);
  // For a ghost b_real is the source's id, so the flag is what tells the naming function to name a
  // copy and not the participant itself.
  record["b_name"] = _name_of(p.b_real, p.is_ghost);
  record["actions"] = std::move(actions);
  record["event_fingerprint"] = end.fingerprint;
  record["result"] = Dict{{"hero_hp_a", end.hero_hp[0]}, {"hero_hp_b", end.hero_hp[1]}, {"end_reason", end.end_reason},
                          {"loser_side", end.loser_side}, {"xp_a", end.xp[0]},       {"xp_b", end.xp[1]}};
  record["pending"] = false;
  _records.push_back(std::move(record));
}

// Assigning an object is what makes focus_open() true. Moves, fingerprint, result and the pending
// flag are still absent until end_focus() adds them. A second call replaces a record not yet
// closed.
void RoyaleMatchLog::begin_focus(const RoyalePair& p, int round_index, const RoyaleSeat& seat_a,
                                     const RoyaleSeat& seat_b, const std::string& player_id,
                                     const std::string& opponent_name) {
  _focus = Dict{{"fight_id", p.fight_id},
                {"round", round_index},
                {"seed", p.seed},
                {"is_ghost", p.is_ghost},
                {"ghost_source", p.ghost_source},
                {"is_focus", true},
                {"has_human", true},
                {"seat_a", seat_a},
                {"seat_b", seat_b},
                {"a_id", player_id},
                {"b_id", p.b_real},
                {"a_name", "You"},
                {"b_name", opponent_name}};
}

// Call only after begin_focus(): on a null record these assignments would create an object with
// nothing but two seats, and focus_open() would report it as open.
void RoyaleMatchLog::set_focus_seats(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b) {
  _focus["seat_a"] = seat_a;
  _focus["seat_b"] = seat_b;
}

// Works on a copy and leaves _focus as it is, so the record stays open until drop_focus(); calling
// this twice before that would list the fight twice. The moves are copied because the fight is
// const here.
std::string RoyaleMatchLog::end_focus(const MatchFight& fight, bool ghost) {
  Dict record = _focus;
  Dict actions = Dict::array();
  for (const CombatActionRecord& a : fight.moves()) actions.push_back(a);
  record["actions"] = std::move(actions);
  // The record's fingerprint and what settles both seats are the model's fight's.
  record["event_fingerprint"] = fight.event_fingerprint();
  // Unlike a side fight's result this one has no xp_a or xp_b, so a reader of the records must
  // allow for their absence.
  record["result"] = Dict{{"hero_hp_a", fight.state.hero_hp[0]},
                          {"hero_hp_b", ghost ? 0 : fight.state.hero_hp[1]},
                          {"end_reason", "live"},
                          {"loser_side", fight.state.loser_side}};
  record["pending"] = false;
  _records.push_back(record);
  return dict_str(record, "fight_id", "");
}

// With five pairs in the current round and two of them recorded, the result is those two records
// followed by three pending entries. Pending entries carry no seats, moves or result.
std::vector<Dict> RoyaleMatchLog::fights_for_round(int round, int current_round,
                                                       const std::vector<RoyalePair>& pairs) const {
  std::vector<Dict> out;
  std::set<std::string> recorded;
  for (const Dict& rec : _records) {
    if (!rec.is_object() || dict_int(rec, "round", -1) != round) continue;
    recorded.insert(dict_str(rec, "fight_id", ""));
    out.push_back(rec);
  }
  // The pairs passed in belong to the current round, so another round can only be answered from
  // the records.
  if (round != current_round) return out;
  for (const RoyalePair& p : pairs) {
    if (recorded.count(p.fight_id)) continue;
    out.push_back(Dict{{"fight_id", p.fight_id},
                       {"round", round},
                       {"seed", p.seed},
                       {"is_ghost", p.is_ghost},
                       {"ghost_source", p.ghost_source},
                       {"is_focus", p.is_focus},
                       {"pending", true},
                       {"a_id", p.a},
                       {"b_id", p.b_real},
                       {"a_name", _name_of(p.a, false)},
                       {"b_name", _name_of(p.b_real, p.is_ghost)}});
  }
  return out;
}

// The records are copied, so the log can go on growing and be saved again later.
Dict RoyaleMatchLog::document(int rounds, int lobby_size, int player_place, const Dict& finale) const {
  Dict fights = Dict::array();
  for (const Dict& f : _records) fights.push_back(f);
  return Dict{{"version", RoyaleFightLog::LOG_VERSION}, {"rounds", rounds},          {"lobby_size", lobby_size},
              {"fights", std::move(fights)},             {"player_place", player_place}, {"finale", finale}};
}

void RoyaleMatchLog::save(const std::string& user_data, const std::string& log_path, const std::string& text,
                              const std::function<int64_t()>& unix_now) {
  // When the main file can't be written, no archive copy is tried either.
  if (!RoyaleFightLog::write(PathText::join(user_data, log_path), text)) return;
  if (log_path != RoyaleConfig::DEFAULT_LOG_PATH) return;
  // The name is kept after the first save, so later saves of the match overwrite the same archive
  // file instead of adding new ones.
  if (_archive_path.empty())
    _archive_path = RoyaleFightLog::new_archive_path(PathText::join(user_data, RoyaleFightLog::ARCHIVE_DIR), unix_now());
  RoyaleFightLog::archive(_archive_path, text);
}
