/*
 * Runs a match from opening to end as a state machine over hero select, buy, combat and game over.
 * Seats act through apply, which checks a command, runs it and either logs it or puts the seat
 * back. The owner's calls open and settle rounds, host fights and retire seats, and replay sends
 * stored records through the same methods. Board effects run in a temporary combat engine built
 * from one seat, whose results are copied back. With external fights the match stops in combat
 * until the owner settles and then opens a round; otherwise the last end of turn fights the whole
 * round at once.
 */
#include "model/match/match_model.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/hashing.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/elemental_fusion.h"
#include "model/match/buy_commands.h"
#include "model/match/command_check.h"
#include "model/match/match_opening.h"
#include "model/match/round_settler.h"
#include "model/match/story_round.h"
#include "model/match/tavern/buy_board_ops.h"
#include "model/match/tavern/economy_rules.h"

namespace {

// The side a seat takes whenever its board is put into a combat state on its own. Code that reads
// such a state or its events must use the same side, as board_step and apply_board_events do.
constexpr int SIDE = CombatState::SIDE_A;

// Seat -1 marks an event of the whole match, such as a phase change; note_revisions passes over
// those.
void emit(Outcome& out, MatchEventKind kind, int seat, int value = 0, std::string id = "") {
  out.events.push_back(MatchEvent{kind, seat, value, std::move(id)});
}

// An owner's record of the log (its seat is set as it is logged).
Command owner_record(CommandKind kind, int index = -1) {
  Command record;
  record.kind = kind;
  record.index = index;
  return record;
}

}  // namespace

const char* phase_name(MatchPhase phase) {
  switch (phase) {
    case MatchPhase::HERO_SELECT: return "hero_select";
    case MatchPhase::BUY: return "buy";
    case MatchPhase::COMBAT: return "combat";
    case MatchPhase::GAME_OVER: return "game_over";
  }
  // Reached only for a value with no case above, for instance one cast from a bad number.
  return "";
}

// The seed goes out as text, so a reader that holds numbers as doubles cannot round it. The story
// key appears only when the match has one. The list of deferred seats is not part of this record.
Dict MatchState::to_dict() const {
  Dict d = Dict::object();
  d["seed"] = std::to_string(seed);
  d["round"] = round;
  d["phase"] = phase_name(phase);
  d["winner"] = winner;
  Dict p = Dict::object();
  for (const auto& [id, copies] : pool) p[id] = copies;
  d["pool"] = std::move(p);
  Dict s = Dict::array();
  for (const SeatState& seat : seats) s.push_back(seat.to_dict());
  d["seats"] = std::move(s);
  if (story) d["story"] = story->to_dict();
  return d;
}

namespace {

// Writes a list of seat numbers; the overload below reads it back.
Dict int_list(const std::vector<int>& values) {
  Dict a = Dict::array();
  for (int v : values) a.push_back(v);
  return a;
}

// Entries that are not integers are dropped and not read as 0, which would name a real seat: [1,
// "x", 2] gives {1, 2}.
std::vector<int> int_list(const Dict& d, std::string_view key) {
  std::vector<int> out;
  for (const Dict& v : dict_arr(d, key))
    if (v.is_number_integer()) out.push_back(v.get<int>());
  return out;
}

}  // namespace

// Must stay in step with from_dict below, since a logged settlement is replayed from these keys.
Dict SeatFightResult::to_dict() const {
  Dict d = Dict::object();
  d["seat"] = seat;
  d["hero_hp"] = hero_hp;
  d["hero_max_hp"] = hero_max_hp;
  d["xp"] = xp;
  d["damage_dealt"] = damage_dealt;
  d["outcome"] = outcome;
  d["tally"] = tally.to_dict();
  d["replace_board"] = replace_board;
  Dict units = Dict::array();
  for (const CombatUnit& u : survivors) units.push_back(u.to_dict());
  d["survivors"] = std::move(units);
  d["gold"] = gold;
  d["income_bonus"] = income_bonus;
  d["upgrade_cost"] = upgrade_cost;
  return d;
}

// A missing gold or upgrade cost reads as -1, which stays distinct from a real amount of 0; a
// missing seat is also -1, as 0 is the first seat. Survivors are rebuilt against the catalogue
// passed in.
SeatFightResult SeatFightResult::from_dict(const Dict& d, const CombatCatalog* catalog) {
  SeatFightResult r;
  r.seat = dict_int(d, "seat", -1);
  r.hero_hp = dict_int(d, "hero_hp", 0);
  r.hero_max_hp = dict_int(d, "hero_max_hp", 0);
  r.xp = dict_int(d, "xp", 0);
  r.damage_dealt = dict_int(d, "damage_dealt", 0);
  r.outcome = dict_int(d, "outcome", 0);
  r.tally = SeatTally::from_dict(dict::get(d, "tally"));
  r.replace_board = dict_bool(d, "replace_board", false);
  for (const Dict& u : dict_arr(d, "survivors"))
    if (u.is_object()) r.survivors.push_back(CombatUnit::from_dict(u, catalog));
  r.gold = dict_int(d, "gold", -1);
  r.income_bonus = dict_int(d, "income_bonus", 0);
  r.upgrade_cost = dict_int(d, "upgrade_cost", -1);
  return r;
}

// Becomes the data of the SETTLE record in the log. The partial and fought keys are written only
// when they say something, and from_dict reads their absence as false and empty.
Dict RoundSettlement::to_dict() const {
  Dict d = Dict::object();
  Dict rs = Dict::array();
  for (const SeatFightResult& r : results) rs.push_back(r.to_dict());
  d["results"] = std::move(rs);
  d["fatigue"] = fatigue;
  d["fatigue_blood"] = fatigue_blood;
  d["fatigue_seats"] = int_list(fatigue_seats);
  d["spared"] = int_list(spared);
  if (partial) d["partial"] = true;
  if (!fought.empty()) {
    Dict fs = Dict::array();
    for (const FoughtSide& f : fought) fs.push_back(f.to_dict());
    d["fought"] = std::move(fs);
  }
  return d;
}

// A missing fatigue_blood reads as true, unlike the other flag, so a record without the key keeps
// that behaviour.
RoundSettlement RoundSettlement::from_dict(const Dict& d, const CombatCatalog* catalog) {
  RoundSettlement s;
  for (const Dict& r : dict_arr(d, "results"))
    if (r.is_object()) s.results.push_back(SeatFightResult::from_dict(r, catalog));
  s.fatigue = dict_int(d, "fatigue", 0);
  s.fatigue_blood = dict_bool(d, "fatigue_blood", true);
  s.fatigue_seats = int_list(d, "fatigue_seats");
  s.spared = int_list(d, "spared");
  s.partial = dict_bool(d, "partial", false);
  for (const Dict& f : dict_arr(d, "fought"))
    if (f.is_object()) s.fought.push_back(FoughtSide::from_dict(f));
  return s;
}

// ------------------------------------------------------------------ set-up

MatchModel::MatchModel(MatchSetup setup, MatchCatalogs catalogs, FightResolver fights)
    : _setup(std::move(setup)), _catalogs(std::move(catalogs)), _fights(std::move(fights)) {
  // The match is already open when the constructor returns: in hero select, or in the buy phase of
  // its first round. None of this is logged, so a replay needs the same setup and catalogues
  // before the first record.
  start_match();
}

MatchModel::~MatchModel() = default;
MatchModel::MatchModel(const MatchModel&) = default;
MatchModel::MatchModel(MatchModel&&) noexcept = default;

// The story's own cards come first and can stand in front of a catalogue card with the same id.
// Gives null for an empty id or without a card database, so callers test the result.
CardPtr MatchModel::card(const std::string& card_id) const {
  if (CardPtr offer = _story.card(card_id)) return offer;
  return _catalogs.cards && !card_id.empty() ? _catalogs.cards->get_card(card_id) : nullptr;
}

// A setup without seats gets one default seat, so the state has at least one. The order below
// matters: the state is opened first, the rows are set up before a buy phase rolls them, and the
// story starts last, over finished boards.
void MatchModel::start_match() {
  if (_setup.seats.empty()) _setup.seats.push_back(SeatSetup{"Player", "", ""});
  _state = MatchOpening(_setup, _catalogs).open();
  _rows.set_up(_catalogs.cards);
  // Events raised while the match opens are dropped, since a constructor has no outcome to hand
  // back; the owner reads the opened state instead.
  Outcome ignored;
  // One seat with hero offers holds the whole match in hero select, including seats that already
  // have a hero.
  const bool waiting = std::any_of(_state.seats.begin(), _state.seats.end(),
                                   [](const SeatState& s) { return !s.hero.offers.empty(); });
  if (waiting) {
    _state.phase = MatchPhase::HERO_SELECT;
  } else {
    begin_buy_phase(ignored);
  }
  // After the round's opening, so no round-start effect touches a fixed board.
  for (SeatState& seat : _state.seats) place_preset_board(seat, _setup.seats[static_cast<size_t>(seat.index)].board);
  _story.start(*this);
}

// Places the cards from left to right as one board step, so a list that is not empty draws once
// from the seat's board_rng. Ids the combat catalogue does not know are skipped, and the first
// unit that finds no room ends the placing. Keys join seat and counter: seat 1 with next_instance
// 4 gives "s1_4", and the counter moves to 5.
void MatchModel::place_preset_board(SeatState& seat, const std::vector<std::string>& card_ids) {
  if (card_ids.empty()) return;
  board_step(seat, [&](CombatEngine& engine, int side) {
    for (const std::string& id : card_ids) {
      if (!engine.state.catalog || !engine.state.catalog->get_card(id)) continue;
      CombatUnit unit = BuyBoardOps::new_unit(engine, id);
      unit.instance_key = "s" + std::to_string(seat.index) + "_" + std::to_string(seat.next_instance++);
      if (!engine.state.add_unit(std::move(unit), side, -1)) break;
    }
  });
}

// Called after each hero choice. While a living seat still has offers nothing happens; the last
// choice starts the first buy phase for all seats, inside that seat's own command.
void MatchModel::hero_select_done(Outcome& out) {
  for (const SeatState& s : _state.seats)
    if (s.alive && !s.hero.offers.empty()) return;
  begin_buy_phase(out);
}

// ------------------------------------------------------------------ reading

std::vector<SkillHandle> MatchModel::passives(const SeatState& seat) const {
  // The comeback passive is worked out afresh from the hero's level and losses on each call and is
  // not stored on the seat. An empty record means the seat has not earned it. A story can switch
  // it off for its own seat only.
  std::vector<SkillHandle> out = seat.passives();
  if (_setup.story && _setup.story->comeback_off && seat.index == _setup.story->seat) return out;
  const GameRules& r = _setup.rules;
  const Dict comeback =
      ShopRules::comeback_passive(seat.hero.level, r.comeback_gold(), r.comeback_min_hero_level(),
                                  seat.hero.comeback.to_dict(), r.comeback_min_loss(), r.comeback_loss_gold());
  if (comeback.is_object() && !comeback.empty()) out.push_back(CompiledSkill::compile(comeback));
  return out;
}

// Builds a combat state with just this seat in it, its units in their own slots and the other side
// left empty. The seat is only read here; changes made to the state reach it through board_step.
CombatState MatchModel::board_state(const SeatState& seat) const {
  CombatState state(CombatState::DEFAULT_SLOTS);
  state.catalog = _catalogs.combat;
  const size_t s = static_cast<size_t>(SIDE);
  state.hero_present[s] = true;
  state.hero_hp[s] = seat.hero.hp;
  state.hero_max_hp[s] = seat.hero.max_hp();
  state.hero_ids[s] = seat.hero.hero_id;
  state.gold[s] = seat.economy.gold;
  state.set_hero_passives(SIDE, CompiledSkill::records(passives(seat)));
  state.used_skills[s] = seat.hero.used_skills;
  state.set_tally(SIDE, seat.economy.tally.to_dict());
  for (const CombatUnit& u : seat.board) state.add_unit(u, SIDE, u.slot);
  return state;
}

// Keeps the order of the options, because the answer to the choice is an index into them. Empty
// when nothing is pending or the pending choice is of another kind.
std::vector<Dict> MatchModel::pending_mutations(const SeatState& seat) const {
  std::vector<Dict> out;
  if (!seat.pending || seat.pending->kind != PendingChoice::Kind::MUTATION) return out;
  for (const std::string& id : seat.pending->options) out.push_back(Dict{{"id", id}});
  return out;
}

// Tells whether the offer itself can be bought; the price and the seat's gold are not looked at
// here. An empty id in a row is a place without an offer. The board limit is tested last, on a
// card known to exist.
MatchError MatchModel::buy_error(const SeatState& seat, ShopRowId row, int index) const {
  const std::vector<std::string>& ids = row == ShopRowId::RACIAL ? seat.rows.racial : seat.rows.general;
  if (index < 0 || index >= static_cast<int>(ids.size()) || ids[static_cast<size_t>(index)].empty())
    return MatchError::NO_OFFER;
  const CardPtr c = card(ids[static_cast<size_t>(index)]);
  if (!c || !ShopRules::is_shoppable(c.get())) return MatchError::NO_OFFER;
  if (!ShopRules::board_limit_error(c.get(), seat.board_ids()).empty()) return MatchError::BOARD_LIMIT;
  return MatchError::OK;
}

// Decides what dragging one unit onto another means, without changing anything. An empty target
// slot returns the join with its default kind and no error.
MoveJoin MatchModel::move_join(const SeatState& seat, int from, int to, bool fusion_wanted) const {
  MoveJoin j;
  if (from < 0 || from >= CombatState::DEFAULT_SLOTS || to < 0 || to >= CombatState::DEFAULT_SLOTS || from == to) {
    j.error = MatchError::BAD_TARGET;
    return j;
  }
  const CombatUnit* a = seat.unit_at(from);
  const CombatUnit* b = seat.unit_at(to);
  if (!a) {
    j.error = MatchError::NO_UNIT;
    return j;
  }
  if (!b) return j;
  if (fusion_wanted) {
    // When a fusion is asked for, a pair that cannot graft becomes an absorb; this branch reports
    // no error of its own.
    j.kind = BuyBoardOps::can_graft(a, b) ? CommandKind::GRAFT : CommandKind::ABSORB;
  } else if (a->card_id == b->card_id && !(a->card_data && a->card_data->is_unique)) {
    // Merging is tried before fusing, and fusing before swapping. Two copies of a unique card
    // never merge: they go on to the fusion table and otherwise swap. A fusion whose result card
    // is not known also ends as a swap.
    j.kind = CommandKind::MERGE;
  } else if (std::string fused = ElementalFusion::result_id_for_cards(a->card_id, b->card_id);
             !fused.empty() && card(fused)) {
    j.kind = CommandKind::FUSE;
    j.fused = std::move(fused);
  } else {
    j.kind = CommandKind::SWAP;
  }
  return j;
}

// Hashes one line of text per accepted command, in order. Two matches agree only if their logs do,
// so a change to the text a command writes changes the hash of the same play.
std::string MatchModel::log_sha256() const {
  std::string text;
  for (const Command& c : _log) {
    text += c.to_dict().dump();
    text += '\n';
  }
  return Hashing::sha256_hex(text);
}

// ------------------------------------------------------------------ phases

void MatchModel::begin_buy_phase(Outcome& out) {
  // The round is counted up first, so ROUND_STARTED carries the new number. Seats are prepared in
  // seat order and share one state, pool included, so changing that order can change what they are
  // offered.
  ++_state.round;
  _state.phase = MatchPhase::BUY;
  emit(out, MatchEventKind::PHASE_CHANGED, -1, static_cast<int>(MatchPhase::BUY));
  emit(out, MatchEventKind::ROUND_STARTED, -1, _state.round);
  for (SeatState& seat : _state.seats)
    if (seat.alive) prepare_seat_round(seat, out);
}

// Resets the limits that hold for one round, then runs the start effects, pays the income and
// rolls the rows. The closing events are sent last, so the gold they report is what the seat has
// to spend.
void MatchModel::prepare_seat_round(SeatState& seat, Outcome& out) {
  const int per_round = _setup.rules.income_per_round();
  seat.ended_turn = false;
  seat.pending.reset();
  SeatEconomy& e = seat.economy;
  e.free_rerolls_used = 0;
  e.blood_price_used = 0;
  e.buy_discount_used = false;
  seat.hero.used_skills.clear();
  for (CombatUnit& u : seat.board) u.refresh_carapace();
  // The round's start runs before the income is paid.
  apply_board_events(seat, board_step(seat, [](CombatEngine& engine, int side) {
                       BuyBoardOps::start_of_round(engine, side);
                       CombatEffects::run_hero_passives(engine, side, "BUY_PHASE_START");
                     }), out);
  // Growth is worked out from the phases begun before this one, so the counter goes up only
  // afterwards. Gold left over is kept: with 2 gold, an income of 3 and a growth of 1, the income
  // becomes 4 and the gold 6. Income granted by a start effect is already in e.income and is paid
  // in the same round.
  const int growth = EconomyRules::round_growth(e.buy_phases_started, per_round);
  e.income_growth += growth;
  e.income += growth;
  ++e.buy_phases_started;
  e.gold += e.income;
  e.upgrade_cost = EconomyRules::round_upgrade_cost(e.upgrade_cost);
  roll_rows(seat, false);
  emit(out, MatchEventKind::GOLD_CHANGED, seat.index, e.gold);
  emit(out, MatchEventKind::ECONOMY_CHANGED, seat.index);
  emit(out, MatchEventKind::ROWS_CHANGED, seat.index);
}

// Choices still open are dropped, then each living seat's end-of-round effects run before any
// fight, so the fights see the finished boards.
void MatchModel::begin_combat(Outcome& out) {
  _state.phase = MatchPhase::COMBAT;
  emit(out, MatchEventKind::PHASE_CHANGED, -1, static_cast<int>(MatchPhase::COMBAT));
  std::vector<int> alive;
  for (SeatState& seat : _state.seats) {
    if (!seat.alive) continue;
    seat.pending.reset();
    apply_board_events(seat, board_step(seat, [](CombatEngine& engine, int side) {
                         BuyBoardOps::end_of_round(engine, side);
                       }), out);
    alive.push_back(seat.index);
  }
  // The owner fights the round: the match waits in the combat phase until settle is called, and
  // open_round then starts the next one.
  if (_setup.external_fights) return;
  RoundSettler settler(*this, out);
  // True ends the match. Otherwise the next buy phase opens at once, so one END_TURN can carry
  // events from the end of this round up to the rows of the next.
  if (settler.fight_round(std::move(alive))) {
    settler.finish();
    return;
  }
  begin_buy_phase(out);
}

// ------------------------------------------------------------------ rounds fought by the owner

Outcome MatchModel::settle(const RoundSettlement& settlement) {
  // Only the model reads a fought seat's result, from a fight it issued.
  if (!settlement.fought.empty()) {
    Outcome refused;
    refused.error = MatchError::BAD_COMMAND;
    return refused;
  }
  return settle_now(settlement, false);
}

// The shared path of a live settlement and a logged one. Results are applied to seats only after
// all the checks below have passed.
Outcome MatchModel::settle_now(const RoundSettlement& given, bool from_log) {
  Outcome out;
  // After open_round has started a round for one seat alone, the match is in the buy phase while
  // the other seats' fights may still be open. The deferred list marks that time, and a settlement
  // is taken then too.
  const bool early = _state.phase == MatchPhase::BUY && !_state.deferred.empty();
  if (!_setup.external_fights || (_state.phase != MatchPhase::COMBAT && !early)) {
    out.error = MatchError::WRONG_PHASE;
    return out;
  }
  // A fight that is still running has no final result to read.
  if (_hosted.any_running()) {
    out.error = MatchError::FIGHT_RUNNING;
    return out;
  }
  // What is settled and logged: the side fights' seats as the model reads them (a log's as it kept them).
  RoundSettlement settlement;
  // Copied field by field, without the given fatigue and fatigue_seats; round_end gets both the
  // settlement and what was given.
  settlement.results = given.results;
  settlement.partial = given.partial;
  settlement.fatigue_blood = given.fatigue_blood;
  settlement.spared = given.spared;
  if (from_log) {
    settlement.fought = given.fought;
  } else if (const MatchError e = _hosted.read_side_fights(*this, given, settlement.fought); e != MatchError::OK) {
    out.error = e;
    return out;
  }
  if (const MatchError e = _hosted.settlement_check(*this, settlement); e != MatchError::OK) {
    out.error = e;
    return out;
  }
  _hosted.settle_side_fights(settled_round(), given);
  _story.note_fight(*this);
  // The hosted fight's seats are settled from the fight itself.
  RoundSettler settler(*this, out);
  // Hosted results are read here because the clear below drops the fights. A seat that a hosted
  // fight settles is then skipped in the given list, so it is not settled twice and the fight's
  // own result counts.
  _hosted.each_result(*this, [&settler](const SeatFightResult& r) { settler.apply_result(r); });
  for (const SeatFightResult& r : settlement.results)
    if (!_hosted.settles(r.seat)) settler.apply_result(r);
  for (const FoughtSide& f : settlement.fought) settler.apply_result(fought_result(f));
  _hosted.clear();
  // A partial settlement applies its results and leaves the round open, to be ended by a later
  // settlement that is not partial.
  if (!settlement.partial) settler.round_end(settlement, given, from_log);
  note_revisions(out);
  // Recorded after round_end has run, so the log keeps the settlement in its final form.
  Command record;
  record.kind = CommandKind::SETTLE;
  record.seat = -1;
  record.data = settlement.to_dict();
  _log.push_back(std::move(record));
  return out;
}

// Adds one per event, so three events for a seat raise its revision by 3. A reader can rely on the
// number growing when the seat changes, not on the size of the step.
void MatchModel::note_revisions(const Outcome& out) {
  for (const MatchEvent& e : out.events)
    if (e.seat >= 0 && e.seat < seat_count()) ++seat_mut(e.seat).revision;
}

// Refused while hosted fights are held, even finished ones, because settling is what clears them.
// Only a round that did open is logged, with only_seat in the index for replay.
Outcome MatchModel::open_round(int only_seat) {
  if (!_hosted.empty()) {
    Outcome refused;
    refused.error = MatchError::FIGHT_RUNNING;
    return refused;
  }
  Outcome out = open_round_now(only_seat);
  if (!out.ok()) return out;
  Command record;
  record.kind = CommandKind::OPEN_ROUND;
  record.seat = -1;
  record.index = only_seat;
  _log.push_back(std::move(record));
  return out;
}

// Works from two phases. From combat it starts the next round, for all seats or for one. From the
// buy phase it lets the deferred seats catch up, without counting a new round.
Outcome MatchModel::open_round_now(int only_seat) {
  Outcome out;
  if (!_setup.external_fights) {
    out.error = MatchError::WRONG_PHASE;
    return out;
  }
  if (_state.phase == MatchPhase::BUY) {
    if (_state.deferred.empty()) {
      out.error = MatchError::WRONG_PHASE;
      return out;
    }
    // The list is emptied before the seats are prepared, because do_end_turn holds combat back
    // while it has entries. A seat eliminated in the meantime is passed over.
    const std::vector<int> waiting = std::move(_state.deferred);
    _state.deferred.clear();
    for (int i : waiting)
      if (seat(i).alive) prepare_seat_round(seat_mut(i), out);
    note_revisions(out);
    return out;
  }
  if (_state.phase != MatchPhase::COMBAT) {
    out.error = MatchError::WRONG_PHASE;
    return out;
  }
  // An only_seat that is out of range or eliminated means everyone, as the default -1 does.
  const bool one = only_seat >= 0 && only_seat < seat_count() && seat(only_seat).alive;
  if (!one) {
    begin_buy_phase(out);
    note_revisions(out);
    return out;
  }
  ++_state.round;
  _state.phase = MatchPhase::BUY;
  emit(out, MatchEventKind::PHASE_CHANGED, -1, static_cast<int>(MatchPhase::BUY));
  emit(out, MatchEventKind::ROUND_STARTED, -1, _state.round);
  // With seats 0, 1 and 2 alive and only_seat 1, seat 1 gets its income and rows now, while 0 and
  // 2 go on the deferred list. The next open_round call prepares those two.
  for (SeatState& s : _state.seats) {
    if (!s.alive) continue;
    if (s.index == only_seat) {
      prepare_seat_round(s, out);
    } else {
      s.ended_turn = true;  // no turn before its round is prepared
      _state.deferred.push_back(s.index);
    }
  }
  note_revisions(out);
  return out;
}

// Closing a finished match succeeds without a second record, so the call can be repeated.
Outcome MatchModel::close_match() {
  Outcome out;
  if (_state.phase == MatchPhase::GAME_OVER) return out;
  RoundSettler(*this, out).finish();
  Command record;
  record.kind = CommandKind::CLOSE_MATCH;
  record.seat = -1;
  _log.push_back(std::move(record));
  return out;
}

// Takes a seat out in any phase before the match is over. Its hit points go to 0 and it counts as
// having ended its turn, so the others do not wait for it.
Outcome MatchModel::retire_seat(int index) {
  Outcome out;
  if (index < 0 || index >= seat_count()) {
    out.error = MatchError::UNKNOWN_SEAT;
    return out;
  }
  if (_state.phase == MatchPhase::GAME_OVER || !seat(index).alive) {
    out.error = !seat(index).alive ? MatchError::SEAT_ELIMINATED : MatchError::WRONG_PHASE;
    return out;
  }
  SeatState& s = seat_mut(index);
  s.hero.hp = 0;
  _rows.release_general(s, _state);
  s.alive = false;
  s.ended_turn = true;
  // A retired seat left on this list would keep it from being empty, and do_end_turn would hold
  // combat back for a seat that no longer plays.
  _state.deferred.erase(std::remove(_state.deferred.begin(), _state.deferred.end(), index), _state.deferred.end());
  emit(out, MatchEventKind::HP_CHANGED, index, 0);
  RoundSettler settler(*this, out);
  settler.place_fallen({index});
  int standing = 0;
  for (const SeatState& st : _state.seats) standing += st.alive ? 1 : 0;
  // With one seat or none standing the match is decided. A story match is not closed here.
  if (standing <= 1 && !_setup.story) settler.finish();
  note_revisions(out);
  Command record;
  record.kind = CommandKind::RETIRE_SEAT;
  record.index = index;
  log_owner(std::move(record));
  return out;
}

// Sends each record through the method that first made it, so it is checked and logged again and
// the log grows anew. A settlement skips settle, which refuses one with fought sides; from_log
// makes settle_now take those sides as recorded. Kinds not listed are seat commands and go to
// apply.
Outcome MatchModel::replay(const Command& record) {
  switch (record.kind) {
    case CommandKind::SETTLE: return settle_now(RoundSettlement::from_dict(record.data, _catalogs.combat.get()), true);
    case CommandKind::OPEN_ROUND: return open_round(record.index);
    case CommandKind::CLOSE_MATCH: return close_match();
    case CommandKind::FIGHT_START: {
      FightSides sides;
      sides.ghost_b = dict_bool(record.data, "ghost", false);
      const Dict& plays = dict::get(record.data, "host_plays");
      // Reads at most two flags, one per side; an entry that is not a boolean counts as false.
      for (size_t k = 0; k < 2 && plays.is_array() && k < plays.size(); ++k)
        sides.host_plays[k] = plays[k].is_boolean() && plays[k].get<bool>();
      return start_fight(record.slot, record.target, dict_int64(record.data, "seed", -1), sides);
    }
    // A record of a fight after the round's first names it by its slot.
    case CommandKind::FIGHT_HOST_MOVE: return fight_host_move(CombatAction::from_dict(record.data), std::max(0, record.slot));
    // The milliseconds travel in the record's index. An unset slot is negative and becomes 0, the
    // round's first fight.
    case CommandKind::FIGHT_CLOCK: return fight_clock(record.index, std::max(0, record.slot));
    case CommandKind::FIGHT_TIMEOUT: return fight_timeout(std::max(0, record.slot));
    case CommandKind::FIGHT_CLOSE: return close_fight(std::max(0, record.slot));
    case CommandKind::RETIRE_SEAT: return retire_seat(record.index);
    case CommandKind::STORY_ROUND_END: return end_story_round();
    case CommandKind::STORY_TAVERN_OPEN: return open_story_tavern(record.index);
    case CommandKind::STORY_TAVERN_CLOSE: return close_story_tavern();
    default: return apply(record);
  }
}

Outcome MatchModel::end_story_round() {
  return logged(_story.end_round(*this), owner_record(CommandKind::STORY_ROUND_END));
}

// The campaign gold is kept in the record's index, from where replay passes it back.
Outcome MatchModel::open_story_tavern(int campaign_gold) {
  return logged(_story.open_tavern(*this, campaign_gold),
                owner_record(CommandKind::STORY_TAVERN_OPEN, campaign_gold));
}

Outcome MatchModel::close_story_tavern() {
  return logged(_story.close_tavern(*this), owner_record(CommandKind::STORY_TAVERN_CLOSE));
}

// ------------------------------------------------------------------ rows and the pool

void MatchModel::roll_rows(SeatState& seat, bool force) {
  // When the story answers true it has dealt with the rows itself, and the usual roll is left out.
  if (!_story.rows(*this, seat)) _rows.roll(seat, force, _state);
}

// ------------------------------------------------------------------ board steps

std::vector<Dict> MatchModel::board_step(SeatState& seat, const std::function<void(CombatEngine&, int)>& step) {
  // Runs one piece of board logic for a seat: copy the seat into a state, let the step act on it
  // through an engine, then write gold, hero, tally and board back. The events are returned and
  // not applied, so a caller that wants their income and upgrade cost passes them to
  // apply_board_events.
  CombatState state = board_state(seat);
  // Each step takes one number from the seat's own generator. Adding, leaving out or reordering
  // steps shifts the seed of the later ones, and a stored log would then replay differently.
  state.set_seed(static_cast<int64_t>(seat.board_rng.next_u32()));
  CombatEngine engine(state);
  engine.quiet = false;
  step(engine, SIDE);
  std::vector<Dict> events = engine.take_events();
  // Gold a buy-phase effect takes counts as spent like a purchase: what it really took.
  int gold = seat.economy.gold;
  for (const Dict& e : events) {
    if (!e.is_object() || dict_int(e, "side", -1) != SIDE) continue;
    const std::string type = dict_str(e, "type", "");
    const int amount = std::max(0, dict_int(e, "amount", 0));
    if (type == CombatEvent::GOLD_GRANTED) {
      gold += amount;
    } else if (type == CombatEvent::GOLD_SPENT) {
      // Follows the gold in event order so that only what the seat could pay counts. With 3 gold,
      // a grant of 2 and then a cost of 6, paid is 5 and gold_spent rises by 5. This running sum
      // serves the statistic alone; the seat's gold comes from the state below.
      const int paid = std::min(amount, std::max(0, gold));
      gold -= paid;
      seat.stats.gold_spent += paid;
    }
  }
  const size_t s = static_cast<size_t>(SIDE);
  seat.economy.gold = std::max(0, state.gold[s]);
  // The maximum is stored as a difference from the base: base 30 and a state maximum of 34 give a
  // bonus of 4. It is set before the hit points, which are clamped to the new maximum on the next
  // line.
  seat.hero.max_hp_bonus = std::max(1, state.hero_max_hp[s]) - seat.hero.base_max_hp;
  seat.hero.hp = std::clamp(state.hero_hp[s], 0, seat.hero.max_hp());
  seat.economy.tally.take(SeatTally::from_dict(state.get_tally(SIDE)));
  seat.hero.used_skills = state.used_skills[s];
  // The board is rebuilt from the living units that hold a slot, so dead ones vanish here.
  // Pointers into the old board do not survive a step. Units made during the step get a key; the
  // others keep theirs.
  seat.board.clear();
  for (const CombatUnit* u : std::as_const(state).living_units(SIDE)) {
    if (u->slot < 0) continue;
    CombatUnit copy = *u;
    if (copy.instance_key.empty()) copy.instance_key = "s" + std::to_string(seat.index) + "_" + std::to_string(seat.next_instance++);
    seat.board.push_back(std::move(copy));
  }
  std::sort(seat.board.begin(), seat.board.end(), [](const CombatUnit& x, const CombatUnit& y) { return x.slot < y.slot; });
  return events;
}

// Books what the events grant beyond gold, which board_step has already settled. Granted income
// goes into both the bonus and the current income, so it counts from the next payment on.
void MatchModel::apply_board_events(SeatState& seat, const std::vector<Dict>& events, Outcome& out) {
  const EconomyRules::Granted granted = EconomyRules::granted(events, SIDE, seat.economy.upgrade_cost);
  seat.economy.income_bonus += granted.income;
  seat.economy.income += granted.income;
  seat.economy.upgrade_cost = granted.upgrade_cost;
  out.combat_events.insert(out.combat_events.end(), events.begin(), events.end());
  // The three lists run in parallel: entry i of each belongs to the same event, so they must grow
  // by the same number.
  out.combat_event_seats.insert(out.combat_event_seats.end(), events.size(), seat.index);
  out.combat_event_fights.insert(out.combat_event_fights.end(), events.size(), std::array<int, 2>{-1, -1});
  emit(out, MatchEventKind::BOARD_CHANGED, seat.index);
}

// ------------------------------------------------------------------ apply

MatchError MatchModel::check(const Command& c) const {
  // The dry runs change only what the command touches and put it back as it
  // was (the object itself is never a const one: the owner holds it).
  return CommandCheck(const_cast<MatchModel&>(*this)).check(c);
}

// The entry for a seat's commands. Fight moves go to the hosted fights; the rest act on the seat
// directly and are undone if refused. Only accepted commands reach the log.
Outcome MatchModel::apply(const Command& c) {
  if (!command_kind_known(c.kind)) {
    Outcome refused;
    refused.error = MatchError::BAD_COMMAND;
    return refused;
  }
  if (HostedFights::is_fight_command(c.kind)) {
    Outcome out = _hosted.seat_move(*this, c);
    if (out.ok()) _log.push_back(c);
    return out;
  }
  Outcome out;
  // Owner records are refused here even when well formed; they come in through their own methods
  // or replay.
  out.error = c.by_owner() ? MatchError::BAD_COMMAND : CommandCheck(*this).seat_may_act(c);
  if (!out.ok()) return out;
  // A command changes its own seat and the pool until it is accepted (ending
  // the last turn, which runs the fights, cannot be refused), so these two
  // copies are all a refusal needs to leave the match as it was.
  SeatState& s = seat_mut(c.seat);
  const bool may_refuse = c.kind != CommandKind::END_TURN;
  // The kinds that get a copy of the pool. A command that may change the pool and then be refused
  // belongs in this list, or its refusal would leave the pool changed.
  const bool draws = c.kind == CommandKind::BUY || c.kind == CommandKind::REROLL || c.kind == CommandKind::UPGRADE;
  std::optional<SeatState> seat_before;
  std::optional<CardPool> pool_before;
  if (may_refuse) seat_before = s;
  if (draws) pool_before = _state.pool;
  BuyCommands buy(*this, s, out);
  switch (c.kind) {
    case CommandKind::BUY: out.error = buy.buy(c); break;
    case CommandKind::SELL: out.error = buy.sell(c); break;
    case CommandKind::REROLL: out.error = buy.reroll(); break;
    case CommandKind::FREEZE:
      s.economy.frozen = c.flag;
      emit(out, MatchEventKind::ECONOMY_CHANGED, s.index);
      break;
    case CommandKind::UPGRADE: out.error = buy.upgrade(); break;
    case CommandKind::MOVE:
    case CommandKind::SWAP:
    case CommandKind::MERGE:
    case CommandKind::FUSE:
    case CommandKind::GRAFT:
    case CommandKind::ABSORB: out.error = buy.board_pair(c); break;
    case CommandKind::SPLIT: out.error = buy.split(c); break;
    case CommandKind::PLAY: out.error = buy.play(c); break;
    case CommandKind::CAST_SKILL: out.error = buy.cast(c); break;
    case CommandKind::CHOOSE_MUTATION: out.error = buy.mutation(c); break;
    case CommandKind::CHOOSE_HERO: {
      // A seat that has a hero and no offers has already chosen. A seat with offers must name one
      // of them, and the last seat to do so starts the round.
      if (!s.hero.hero_id.empty() && s.hero.offers.empty()) {
        out.error = MatchError::HERO_CHOSEN;
      } else if (std::find(s.hero.offers.begin(), s.hero.offers.end(), c.id) == s.hero.offers.end()) {
        out.error = MatchError::UNKNOWN_HERO;
      } else {
        MatchOpening::choose_hero(s, c.id, _catalogs.heroes);
        emit(out, MatchEventKind::HERO_CHOSEN, s.index, 0, c.id);
        hero_select_done(out);
      }
      break;
    }
    case CommandKind::UNLOCK_SKILL: out.error = buy.unlock(c); break;
    case CommandKind::END_TURN: out.error = do_end_turn(s, out); break;
    case CommandKind::UNDO_END_TURN:
      // Only the flag is taken back. A mutation that do_end_turn answered for the seat stays
      // answered.
      s.ended_turn = false;
      emit(out, MatchEventKind::TURN_RESUMED, s.index);
      break;
    case CommandKind::SETTLE:
    case CommandKind::OPEN_ROUND:
    case CommandKind::CLOSE_MATCH:
    // The fight's commands were answered above.
    case CommandKind::FIGHT_ATTACK:
    case CommandKind::FIGHT_SKILL:
    case CommandKind::FIGHT_END_TURN:
    case CommandKind::FIGHT_START:
    case CommandKind::FIGHT_CLOCK:
    case CommandKind::FIGHT_TIMEOUT:
    case CommandKind::FIGHT_HOST_MOVE:
    case CommandKind::FIGHT_CLOSE:
    case CommandKind::RETIRE_SEAT:
    case CommandKind::STORY_ROUND_END:
    case CommandKind::STORY_TAVERN_OPEN:
    case CommandKind::STORY_TAVERN_CLOSE: out.error = MatchError::BAD_COMMAND; break;
  }
  // The copies go back and the events are cleared, so a refused command leaves just its error in
  // the outcome.
  if (!out.ok()) {
    if (seat_before) seat_mut(c.seat) = std::move(*seat_before);
    if (pool_before) _state.pool = std::move(*pool_before);
    out.events.clear();
    out.combat_events.clear();
    out.combat_event_seats.clear();
    out.combat_event_fights.clear();
    return out;
  }
  _log.push_back(c);
  // Counts the command itself, so the seat's revision rises even when no event names it;
  // note_revisions then adds the seats the events touched.
  ++seat_mut(c.seat).revision;
  note_revisions(out);
  return out;
}

MatchError MatchModel::do_end_turn(SeatState& seat, Outcome& out) {
  // An unanswered choice falls to its first option, so a turn always ends.
  if (seat.pending && seat.pending->kind == PendingChoice::Kind::MUTATION) {
    // The pending choice is tested again after each answer, because answering one may bring up
    // another.
    while (seat.pending && seat.pending->kind == PendingChoice::Kind::MUTATION)
      BuyCommands(*this, seat, out).mutation(Command::choose_mutation(seat.index, 0));
  }
  seat.pending.reset();
  seat.ended_turn = true;
  emit(out, MatchEventKind::TURN_ENDED, seat.index);
  // The last living seat to end its turn starts combat; eliminated seats are not waited for.
  for (const SeatState& s : _state.seats)
    if (s.alive && !s.ended_turn) return MatchError::OK;
  if (!_state.deferred.empty()) return MatchError::OK;  // the others' round has not begun yet
  begin_combat(out);
  return MatchError::OK;
}

// ------------------------------------------------------------------ hero progress

int MatchModel::skill_points_for_level(int level) const {
  // A battle that brings its own loadout gives no points on a level.
  if (_setup.story && _setup.story->own_loadout) return 0;
  return _setup.rules.skill_points_for_level(level);
}

// Amounts of 0 or less do nothing. xp_earned counts all experience, while total_xp and xp stop
// growing once the hero is at the top level.
void MatchModel::add_xp(SeatState& seat, int amount, Outcome& out) {
  if (amount <= 0) return;
  SeatHero& h = seat.hero;
  h.xp_earned += amount;
  const std::vector<int>& thresholds = _setup.rules.hero_xp_thresholds();
  const int top = ShopRules::max_hero_level(thresholds, GameRules::MAX_HERO_LEVEL);
  if (h.level >= top) return;
  h.total_xp += amount;
  h.xp += amount;
  // One gain can bring several levels, and what is left carries over. With 3 xp, a gain of 6 and
  // needs of 4 and then 5, the hero rises twice and ends with 0. Each level reached gives its own
  // skill points and event.
  while (h.level < top) {
    const int need = ShopRules::xp_to_next(thresholds, h.level, GameRules::MAX_HERO_LEVEL);
    if (h.xp < need) break;
    h.xp -= need;
    ++h.level;
    h.skill_points += skill_points_for_level(h.level);
    emit(out, MatchEventKind::LEVEL_UP, seat.index, h.level);
  }
  emit(out, MatchEventKind::XP_CHANGED, seat.index, h.xp);
}
