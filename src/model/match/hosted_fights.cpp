#include "model/match/hosted_fights.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "model/combat/apply_result.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_event_record.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/match/match_fight.h"
#include "model/match/match_fight_rows.h"
#include "model/match/match_model.h"
#include "model/match/match_streams.h"

namespace {

void emit(Outcome& out, MatchEventKind kind, int seat, int value = 0) {
  out.events.push_back(MatchEvent{kind, seat, value, ""});
}

Outcome refused(MatchError error, std::string detail = "") {
  Outcome out;
  out.error = error;
  out.detail = std::move(detail);
  return out;
}

// The owner's record of a fight after the round's first names it.
void name_fight(Command& record, int index) {
  if (index > 0) record.slot = index;
}

// Whether two copies of a seat open the same fight: what its opening is made
// of (the board, the hero, gold, tally, the passives' sources) is equal. The
// revision alone would not do: the buy phase's closing steps touch every
// board, and most leave it as it was.
bool opens_alike(const SeatState& a, const SeatState& b) {
  if (a.index != b.index) return false;
  if (a.revision == b.revision) return true;
  return a.hero.hp == b.hero.hp && a.hero.max_hp() == b.hero.max_hp() && a.hero.hero_id == b.hero.hero_id &&
         a.hero.level == b.hero.level && a.economy.gold == b.economy.gold && a.economy.tally == b.economy.tally &&
         a.hero.skills == b.hero.skills && a.hero.comeback == b.hero.comeback && a.board == b.board &&
         a.hero.used_skills == b.hero.used_skills && a.economy.upgrade_cost == b.economy.upgrade_cost;
}

}  // namespace

HostedFights::HostedFights() = default;
HostedFights::~HostedFights() = default;
HostedFights::HostedFights(const HostedFights&) = default;
HostedFights::HostedFights(HostedFights&&) noexcept = default;

bool HostedFights::is_fight_command(CommandKind kind) {
  switch (kind) {
    case CommandKind::FIGHT_ATTACK:
    case CommandKind::FIGHT_SKILL:
    case CommandKind::FIGHT_END_TURN:
    case CommandKind::FIGHT_START:
    case CommandKind::FIGHT_CLOCK:
    case CommandKind::FIGHT_TIMEOUT:
    case CommandKind::FIGHT_HOST_MOVE: return true;
    default: return false;
  }
}

void HostedFights::clear() { _hosted.clear(); }

bool HostedFights::any_running() const {
  return std::any_of(_hosted.begin(), _hosted.end(), [](const DeepPtr<MatchFight>& f) { return !f->over(); });
}

void HostedFights::add_to(Dict& d) const {
  if (!_hosted.empty()) d["fight"] = _hosted.front()->to_dict();
  // The fights after the first, which a royale hosts for more pairs.
  if (_hosted.size() > 1) {
    Dict more = Dict::array();
    for (size_t i = 1; i < _hosted.size(); ++i) more.push_back(_hosted[i]->to_dict());
    d["more_fights"] = std::move(more);
  }
}

const MatchFight* HostedFights::at(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return _hosted[static_cast<size_t>(index)].get();
}

MatchFight* HostedFights::hosted(int index) {
  if (index < 0 || index >= count()) return nullptr;
  return _hosted[static_cast<size_t>(index)].get();
}

int HostedFights::index_of(int seat) const {
  for (int i = 0; i < count(); ++i) {
    const MatchFight& f = *_hosted[static_cast<size_t>(i)];
    const int side = f.side_of(seat);
    if (side >= 0 && !f.is_ghost(side)) return i;
  }
  return -1;
}

bool HostedFights::settles(int seat) const {
  return std::any_of(_hosted.begin(), _hosted.end(), [seat](const DeepPtr<MatchFight>& f) { return f->settles(seat); });
}

CombatState HostedFights::opening(const MatchModel& model, const SeatState& a, const SeatState& b, int64_t seed,
                                  bool ghost_b, std::array<Dict, 2>* kept) {
  const MatchSetup& setup = model.setup();
  const SeatState* seats[2] = {&a, &b};
  std::array<FightRows::SeatRecord, 2> records;
  if (setup.record_fights || kept) {
    for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
      records[side] = FightRows::seat_record(model, *seats[side]);
      records[side]["is_ghost"] = side == CombatState::SIDE_B && ghost_b;
    }
  }
  if (setup.record_fights) {
    // The opening of the seats' fight records, as the royale's fight log
    // keeps them; the units keep their seats' keys (the records drop them),
    // which no fight reads.
    CombatState opening = FightRows::build_state(records[0], records[1], seed, model.catalogs().combat);
    for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
      const SeatState& st = *seats[side];
      opening.used_skills[static_cast<size_t>(side)] = st.hero.used_skills;
      for (CombatUnit* u : opening.living_units(side))
        if (const CombatUnit* had = st.unit_at(u->slot); had && had->card_id == u->card_id) u->instance_key = had->instance_key;
    }
    if (kept) *kept = std::move(records);
    return opening;
  }
  if (kept) *kept = std::move(records);
  CombatState opening(CombatState::DEFAULT_SLOTS);
  opening.catalog = model.catalogs().combat;
  opening.set_seed(seed);
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
    const SeatState& st = *seats[side];
    const size_t s = static_cast<size_t>(side);
    opening.hero_present[s] = !(side == CombatState::SIDE_B && ghost_b);
    opening.hero_hp[s] = st.hero.hp;
    opening.hero_max_hp[s] = st.hero.max_hp();
    opening.hero_ids[s] = st.hero.hero_id;
    opening.gold[s] = st.economy.gold;
    opening.set_hero_passives(side, CompiledSkill::records(model.passives(st)));
    opening.used_skills[s] = st.hero.used_skills;
    opening.set_tally(side, st.economy.tally.to_dict());
    for (CombatUnit u : st.board) {
      const int slot = u.slot;
      u.uid = -1;
      u.is_dead = false;
      opening.add_unit(std::move(u), side, slot);
    }
  }
  return opening;
}

Outcome HostedFights::start(const MatchModel& model, int seat_a, int seat_b, int64_t seed, FightSides sides,
                            Command& record) {
  const MatchSetup& setup = model.setup();
  const MatchState& state = model.state();
  if (!setup.external_fights || state.phase != MatchPhase::COMBAT) return refused(MatchError::WRONG_PHASE);
  // Another fight may run beside those hosted, of seats none of them holds.
  for (int s : {seat_a, seat_b}) {
    if (s < 0 || s >= model.seat_count()) return refused(MatchError::UNKNOWN_SEAT);
    if ((s == seat_a || !sides.ghost_b) && index_of(s) >= 0) return refused(MatchError::FIGHT_RUNNING);
  }
  for (int s : {seat_a, seat_b}) {
    // A ghost is fought from the board its seat kept, in the match or out of it.
    if (!model.seat(s).alive && !(s == seat_b && sides.ghost_b)) return refused(MatchError::SEAT_ELIMINATED);
  }
  // No seat moves a ghost: its moves are the owner's.
  if (sides.ghost_b) sides.host_plays[1] = true;
  sides.move_cap = std::max(0, setup.fight_move_cap);
  sides.closing_end_turns = std::max(0, setup.closing_end_turns);
  if (seat_a == seat_b) return refused(MatchError::BAD_COMMAND);
  if (seed < 0)
    seed = static_cast<int64_t>(
        MatchStreams::derive(state.seed, StreamKind::FIGHT, static_cast<uint64_t>(state.round) << 1 | 1) & 0x7FFFFFFFull);

  CombatState open = opening(model, model.seat(seat_a), model.seat(seat_b), seed, sides.ghost_b, nullptr);
  MatchFight& fight = *_hosted.emplace_back(std::make_unique<MatchFight>(
      seat_a, seat_b, seed, std::move(open), setup.fight_clock ? *setup.fight_clock : CombatTimers::from_rules(setup.rules),
      std::array<int, 2>{model.seat(seat_a).economy.upgrade_cost, model.seat(seat_b).economy.upgrade_cost}, sides));
  Outcome out;
  emit(out, MatchEventKind::FIGHT_STARTED, seat_a, seat_b);
  report_move(fight, fight.begin(), true, out);
  record.kind = CommandKind::FIGHT_START;
  record.slot = seat_a;
  record.target = seat_b;
  record.data = Dict{{"seed", seed}};
  if (sides.ghost_b) record.data.edit()["ghost"] = true;
  if (sides.host_plays[0] || sides.host_plays[1])
    record.data.edit()["host_plays"] = Dict::array({sides.host_plays[0], sides.host_plays[1]});
  return out;
}

MatchError HostedFights::owner_check(const MatchModel& model, int index) const {
  const MatchFight* fight = at(index);
  if (!fight) return MatchError::NO_FIGHT;
  if (model.state().phase != MatchPhase::COMBAT) return MatchError::WRONG_PHASE;
  if (fight->over()) return MatchError::FIGHT_OVER;
  return MatchError::OK;
}

Outcome HostedFights::clock(const MatchModel& model, int ms, int index, Command& record) {
  if (const MatchError e = owner_check(model, index); e != MatchError::OK) return refused(e);
  if (ms < 0) return refused(MatchError::BAD_COMMAND);
  MatchFight& fight = *hosted(index);
  Outcome out;
  if (fight.use_time(ms)) emit(out, MatchEventKind::FIGHT_TIME_UP, fight.seat_on(fight.side_to_move()));
  record.kind = CommandKind::FIGHT_CLOCK;
  record.index = ms;
  name_fight(record, index);
  return out;
}

Outcome HostedFights::timeout(const MatchModel& model, int index, Command& record) {
  if (const MatchError e = owner_check(model, index); e != MatchError::OK) return refused(e);
  MatchFight& fight = *hosted(index);
  ApplyResult applied = fight.act(CombatAction::timeout(fight.side_to_move()));
  if (!applied.ok) return refused(MatchError::FIGHT_REFUSED, applied.error);
  Outcome out;
  report_move(fight, std::move(applied.events), true, out);
  record.kind = CommandKind::FIGHT_TIMEOUT;
  name_fight(record, index);
  return out;
}

Outcome HostedFights::close(const MatchModel& model, int index, Command& record) {
  if (const MatchError e = owner_check(model, index); e != MatchError::OK) return refused(e);
  MatchFight& fight = *hosted(index);
  Outcome out;
  report_move(fight, fight.close(), true, out);
  record.kind = CommandKind::FIGHT_CLOSE;
  name_fight(record, index);
  return out;
}

Outcome HostedFights::host_move(const MatchModel& model, const CombatAction& action, int index, Command& record) {
  if (const MatchError e = owner_check(model, index); e != MatchError::OK) return refused(e);
  MatchFight& fight = *hosted(index);
  const int side = fight.side_to_move();
  if (!fight.host_plays(side) || action.side != side) return refused(MatchError::NOT_YOUR_TURN);
  // The host strikes and ends turns; a skill is a seat's, a time-out the clock's.
  if (action.type != CombatAction::Type::ATTACK && action.type != CombatAction::Type::END_TURN)
    return refused(MatchError::BAD_COMMAND);
  ApplyResult applied = fight.act(action);
  if (!applied.ok) return refused(MatchError::FIGHT_REFUSED, applied.error);
  Outcome out;
  report_move(fight, std::move(applied.events), true, out);
  record.kind = CommandKind::FIGHT_HOST_MOVE;
  record.data = action.to_dict();
  name_fight(record, index);
  return out;
}

Outcome HostedFights::seat_move(const MatchModel& model, const Command& c) {
  // Only the owner keeps the fight's time: a seat asking is answered as the server answers a client.
  if (c.by_owner()) return refused(MatchError::SERVER_ONLY);
  if (c.seat < 0 || c.seat >= model.seat_count()) return refused(MatchError::UNKNOWN_SEAT);
  // The seat's own fight; a seat in none is answered as the first fight answers it.
  const int index = std::max(0, index_of(c.seat));
  if (const MatchError e = owner_check(model, index); e != MatchError::OK) return refused(e);
  MatchFight& fight = *hosted(index);
  const int side = fight.side_of(c.seat);
  // A side the owner plays takes no seat's move.
  if (side < 0 || side != fight.side_to_move() || fight.host_plays(side)) return refused(MatchError::NOT_YOUR_TURN);
  CombatAction action;
  switch (c.kind) {
    case CommandKind::FIGHT_ATTACK: action = CombatAction::attack(side, c.index, TargetRef::from_dict(c.data)); break;
    case CommandKind::FIGHT_SKILL: {
      // The skill is the seat's own combat active, never one the command brings.
      const std::vector<SkillHandle> actives = model.seat(c.seat).actives(CombatRules::PHASE_COMBAT);
      const auto entry = std::find_if(actives.begin(), actives.end(),
                                      [&c](const SkillHandle& s) { return s->id_raw == c.id; });
      if (c.id.empty() || entry == actives.end()) return refused(MatchError::UNKNOWN_SKILL);
      action = CombatAction::hero_skill(side, *entry, TargetRef::from_dict(c.data));
      break;
    }
    default: action = CombatAction::end_turn(side); break;
  }
  ApplyResult applied = fight.act(action);
  if (!applied.ok) return refused(MatchError::FIGHT_REFUSED, applied.error);
  Outcome out;
  report_move(fight, std::move(applied.events), action.type != CombatAction::Type::HERO_SKILL, out);
  return out;
}

MatchError HostedFights::dry_run(const MatchModel& model, const Command& c) {
  // A fight's move changes only the seat's own fight.
  const int index = c.seat >= 0 && c.seat < model.seat_count() ? index_of(c.seat) : -1;
  if (index < 0 || index >= count()) return seat_move(model, c).error;
  DeepPtr<MatchFight> fight_before = _hosted[static_cast<size_t>(index)];
  const MatchError error = seat_move(model, c).error;
  _hosted[static_cast<size_t>(index)] = std::move(fight_before);
  return error;
}

// A fight's start and moves change no seat (its settlement does), so they
// leave the seats' revisions alone: a seat fought as a ghost keeps its side
// fight's result.
void HostedFights::report_move(const MatchFight& fight, std::vector<Dict> events, bool new_turn, Outcome& out) {
  out.combat_event_seats.insert(out.combat_event_seats.end(), events.size(), -1);
  // A ghost's seat does not fight: its board is a copy.
  const int ghost_seat = fight.is_ghost(CombatState::SIDE_B) ? -1 : fight.seat_on(CombatState::SIDE_B);
  out.combat_event_fights.insert(out.combat_event_fights.end(), events.size(),
                                 std::array<int, 2>{fight.seat_on(CombatState::SIDE_A), ghost_seat});
  out.combat_events.insert(out.combat_events.end(), std::make_move_iterator(events.begin()),
                           std::make_move_iterator(events.end()));
  if (fight.over()) {
    emit(out, MatchEventKind::FIGHT_ENDED, -1, fight.loser_seat());
  } else if (new_turn) {
    emit(out, MatchEventKind::FIGHT_TURN, fight.seat_on(fight.side_to_move()), fight.turn_limit_ms());
  }
}

void HostedFights::each_result(const MatchModel& model,
                               const std::function<void(const SeatFightResult&)>& apply) const {
  for (const DeepPtr<MatchFight>& hosted_fight : _hosted) {
    const MatchFight& fight = *hosted_fight;
    for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
      if (fight.is_ghost(side)) continue;
      const int index = fight.seat_on(side);
      if (fight.host_plays(side)) {
        // A side the owner played is read as a side fight's seat is (its own
        // units that stood, its hit points and the kills' experience); its
        // tally stays as its buy phase left it.
        SeatFightResult r = fought_result(model, fight.fought_side(side));
        r.tally = SeatTally{};
        apply(r);
        continue;
      }
      apply(fight.result_of(side, model.seat(index)));
    }
  }
}

// ------------------------------------------------------------------ side fights

std::shared_ptr<SideFight> HostedFights::side_fight(const MatchModel& model, int seat_a, int seat_b, int64_t seed,
                                                    bool ghost_b, MatchError* error) {
  auto refuse = [error](MatchError e) {
    if (error) *error = e;
    return std::shared_ptr<SideFight>();
  };
  const MatchSetup& setup = model.setup();
  const MatchState& state = model.state();
  const bool phase = state.phase == MatchPhase::COMBAT || (state.phase == MatchPhase::BUY && state.deferred.empty());
  if (!setup.external_fights || !phase) return refuse(MatchError::WRONG_PHASE);
  for (int s : {seat_a, seat_b}) {
    if (s < 0 || s >= model.seat_count()) return refuse(MatchError::UNKNOWN_SEAT);
    // A ghost is fought from the board its seat kept, in the match or out of it.
    if (!model.seat(s).alive && !(s == seat_b && ghost_b)) return refuse(MatchError::SEAT_ELIMINATED);
  }
  if (seat_a == seat_b || seed < 0) return refuse(MatchError::BAD_COMMAND);
  if (error) *error = MatchError::OK;
  const uint64_t ticket = ++_side_tickets;
  _side_open.emplace_back(ticket, state.round);
  std::array<std::shared_ptr<const SeatState>, 2> copies{std::make_shared<const SeatState>(model.seat(seat_a)),
                                                         std::make_shared<const SeatState>(model.seat(seat_b))};
  // The same clock and move cap as the hosted fight; a match without a cap
  // still closes its side fights, which nobody times out.
  const int cap = setup.fight_move_cap > 0 ? setup.fight_move_cap : FightSides::DEFAULT_MOVE_CAP;
  return std::shared_ptr<SideFight>(new SideFight(model, ticket, state.round, std::move(copies), seed, ghost_b,
                                                  setup.fight_clock ? *setup.fight_clock : CombatTimers::from_rules(setup.rules),
                                                  cap, std::max(0, setup.closing_end_turns)));
}

bool HostedFights::issued(const MatchModel& model, const SideFight& f, int round) const {
  return f._issuer == &model && f.round() == round &&
         std::any_of(_side_open.begin(), _side_open.end(), [&f](const auto& t) { return t.first == f._ticket; });
}

bool HostedFights::carry(const MatchModel& model, SideFight& earlier, const SideFight& later) {
  const int round = model.state().round;
  if (&earlier == &later || !issued(model, earlier, round) || !issued(model, later, round)) return false;
  if (earlier.seed() != later.seed() || earlier.ghost_b() != later.ghost_b()) return false;
  for (int side : {0, 1})
    if (!opens_alike(earlier.seat_copy(side), later.seat_copy(side))) return false;
  earlier._revision = later._revision;
  std::erase_if(_side_open, [&later](const auto& t) { return t.first == later._ticket; });
  return true;
}

MatchError HostedFights::read_side_fights(const MatchModel& model, const RoundSettlement& settlement,
                                          std::vector<FoughtSide>& fought) const {
  std::vector<uint64_t> tickets;
  for (const std::shared_ptr<const SideFight>& f : settlement.side_fights) {
    if (!f) return MatchError::BAD_COMMAND;
    if (!issued(model, *f, model.settling_round())) return MatchError::FOREIGN_FIGHT;
    if (!f->over()) return MatchError::FIGHT_RUNNING;
    tickets.push_back(f->_ticket);
  }
  std::sort(tickets.begin(), tickets.end());
  if (std::adjacent_find(tickets.begin(), tickets.end()) != tickets.end()) return MatchError::BAD_COMMAND;
  for (const std::shared_ptr<const SideFight>& f : settlement.side_fights) {
    for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
      if (side == CombatState::SIDE_B && f->ghost_b()) continue;
      // A seat that changed after its fight was issued keeps what it has.
      if (model.seat(f->seat_on(side)).revision != f->revision(side)) continue;
      fought.push_back(f->end().sides[static_cast<size_t>(side)]);
    }
  }
  return MatchError::OK;
}

void HostedFights::settle_side_fights(int round, const RoundSettlement& given) {
  // Each side fight settles once; those of rounds gone by (superseded, never handed back) go too.
  std::erase_if(_side_open, [&](const std::pair<uint64_t, int>& t) {
    if (t.second < round) return true;
    return std::any_of(given.side_fights.begin(), given.side_fights.end(),
                       [&t](const std::shared_ptr<const SideFight>& f) { return f->_ticket == t.first; });
  });
}

// ------------------------------------------------------------------ fights the owner played

SeatFightResult HostedFights::fought_result(const MatchModel& model, const FoughtSide& f) {
  SeatFightResult r;
  r.seat = f.seat;
  if (f.seat < 0 || f.seat >= model.seat_count()) return r;
  const SeatState& st = model.seat(f.seat);
  r.hero_hp = std::max(0, f.hero_hp);
  r.xp = std::max(0, f.xp);
  r.tally = f.tally;
  r.outcome = !CombatState::is_side(f.loser_side) ? 0 : (f.loser_side == f.side ? -1 : 1);
  r.replace_board = true;
  for (const auto& [slot, card_id] : f.survivors)
    for (const CombatUnit& u : st.board)
      if (u.slot == slot && u.card_id == card_id) r.survivors.push_back(u);
  return r;
}

MatchError HostedFights::settlement_check(const MatchModel& model, const RoundSettlement& settlement) const {
  std::vector<int> fought;
  for (const FoughtSide& f : settlement.fought) {
    if (f.seat < 0 || f.seat >= model.seat_count()) return MatchError::UNKNOWN_SEAT;
    // The hosted fight's seats are settled from that fight alone.
    if (settles(f.seat)) return MatchError::BAD_COMMAND;
    fought.push_back(f.seat);
  }
  std::sort(fought.begin(), fought.end());
  if (std::adjacent_find(fought.begin(), fought.end()) != fought.end()) return MatchError::BAD_COMMAND;
  for (const SeatFightResult& r : settlement.results)
    if (std::binary_search(fought.begin(), fought.end(), r.seat)) return MatchError::BAD_COMMAND;
  return MatchError::OK;
}
