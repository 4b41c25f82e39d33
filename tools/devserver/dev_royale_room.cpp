/*
 * Runs a match of many seats on one MatchHost: a hero pick, then rounds of buying and paired
 * fights until the model ends the game. open_buy_phase draws the round's pairs, and once the model
 * has moved to COMBAT, run_fights hosts the pairs with a client as live fights and plays the
 * others to their end on the spot. finish_round settles the results and opens the next buy phase.
 * _pairs and _fights describe the current round, _fights_wait says that its fights have begun and
 * are not settled, and _deadline_ms is the moment tick acts for seats that did not. Time enters
 * through now_ms, so a round that waits on a client moves on by a message or a tick.
 */
#include "dev_royale_room.h"

#include <algorithm>
#include <limits>

#include <QtGlobal>

#include "core/content_canonical.h"
#include "dev_duel_room.h"
#include "dev_room_common.h"
#include "model/bots/ai_policy.h"
#include "model/bots/fight_run.h"
#include "model/bots/fight_seat_player.h"
#include "model/match/match_fight.h"
#include "model/match/match_fight_rows.h"
#include "model/match/match_streams.h"
#include "model/match/rules/shop_rules.h"
#include "model/net/client_messages.h"
#include "model/net/match_messages.h"
#include "model/net/wire_names.h"

namespace {

using dev_room::text_of;

Dict list_of(const std::vector<Dict>& items) {
  Dict a = Dict::array();
  for (const Dict& d : items) a.push_back(d);
  return a;
}

}  // namespace

// The seat list is cut to MAX_SEATS before the setup is built from it, so the host and _seats
// agree on the numbering. Surplus seats at the end of the list are dropped.
DevRoyaleRoom::DevRoyaleRoom(std::string room_id, uint64_t seed, std::vector<DevRoomSeat> seats, const GameRules& rules,
                             const MatchCatalogs& catalogs, DevRoomTimes times, Send send)
    : _room_id(std::move(room_id)), _seats(std::move(seats)), _rules(rules), _times(times), _send(std::move(send)) {
  if (static_cast<int>(_seats.size()) > MAX_SEATS) _seats.resize(MAX_SEATS);
  MatchSetup setup = setup_of(seed, _seats, rules);
  _host = std::make_unique<MatchHost>(std::move(setup), catalogs, FightResolver{});
  // Read back from the model, so the pairing stream below and the log use the seed the model plays
  // with.
  _seed = _host->model().seed();
  _rng = MatchStreams::stream(_seed, StreamKind::ROYALE, 0);
  // These vectors run parallel to _seats and are indexed by seat number throughout. A null entry
  // in _buyers marks a client's seat, which is how open_buy_phase tells whose turn it has to play.
  for (int i = 0; i < _host->seat_count(); ++i) {
    _ports.push_back(_host->port(i));
    const DevRoomSeat& s = _seats[static_cast<size_t>(i)];
    _buyers.push_back(s.bot ? std::make_unique<BotSeatPlayer>(_host->bot_port(i), s.difficulty) : nullptr);
    _connected.push_back(!s.bot);
    _left.push_back(false);
    _last_seq.push_back(0);
  }
}

MatchSetup DevRoyaleRoom::setup_of(uint64_t seed, const std::vector<DevRoomSeat>& seats, const GameRules& rules) {
  MatchSetup setup = DevDuelRoom::setup_of(seed, seats, rules);
  // The fights open from the seats' fight records, as a client's run of a bot fight job does,
  // and the clients' live fights close after as many moves as the side fights.
  setup.record_fights = true;
  setup.fight_move_cap = FightSides::DEFAULT_MOVE_CAP;
  return setup;
}

// ---- reading

int DevRoyaleRoom::seat_number(const std::string& id) const {
  // Inverse of participant(): "seat_3" gives 3. Another prefix or a number beyond the table gives
  // -1, so in a room of eight "seat_7" is 7 and "seat_8" is -1. Callers test for the negative
  // before using it as an index.
  if (id.rfind("seat_", 0) != 0) return -1;
  const int n = std::atoi(id.c_str() + 5);
  return n >= 0 && n < seat_count() ? n : -1;
}

// Both tests are needed: a seat can hold a placement while the model still marks it alive, as the
// winner does at the end. These are the seats pair_round pairs and the count that decides on the
// lighter bot search.
std::vector<int> DevRoyaleRoom::living() const {
  std::vector<int> out;
  for (int s = 0; s < seat_count(); ++s)
    if (_host->model().seat(s).alive && _host->model().seat(s).placement == 0) out.push_back(s);
  return out;
}

// 0 means not placed yet; the messages carry that as null.
int DevRoyaleRoom::place_of(int seat) const { return _host->model().seat(seat).placement; }

std::string DevRoyaleRoom::phase_name() const { return dev_room::phase_name(_host->model().state().phase, _result.over); }

Dict DevRoyaleRoom::seat_record(int seat) const {
  // What every seat may see of it: its public row of the seats' views (the table they share).
  const std::shared_ptr<const std::vector<RivalSeatView>> rows = _host->model().public_rows();
  const RivalSeatView& s = (*rows)[static_cast<size_t>(seat)];
  const int place = s.placement;
  // A placement of 0 or 1 leaves the model's alive flag as it is; from 2 on the seat reads as out,
  // even if the model still marks it alive.
  return Dict{{"side", seat},
              {"name", _seats[static_cast<size_t>(seat)].name},
              {"hero_hp", s.hp},
              {"hero_max_hp", s.max_hp},
              {"tavern_tier", s.tavern_tier},
              {"hero_level", s.hero_level},
              {"hero_id", s.hero_id},
              {"faction", s.faction},
              // Placed seats are out, except the winner the last standings name first.
              {"alive", s.alive && place <= 1},
              {"placement", place > 0 ? Dict(place) : Dict()},
              {"is_bot", is_bot(seat)},
              {"creatures", s.units},
              {"gold_edge", _host->model().setup().seats.at(static_cast<size_t>(seat)).income_edge},
              {"tavern_early", AIPolicy::tavern_early(_host->model().state().round, s.tavern_tier)}};
}

Dict DevRoyaleRoom::standings() const {
  Dict list = Dict::array();
  for (int s = 0; s < seat_count(); ++s) list.push_back(seat_record(s));
  return list;
}

// seat_b of a ghost pair is the number of the seat that was copied, not of a seat that takes part.
// ghost_source is present for ghost pairs alone, so readers must look at is_ghost first.
Dict DevRoyaleRoom::pair_record(const RoyalePair& p) const {
  Dict d{{"fight_id", p.fight_id}, {"seat_a", seat_number(p.a)}, {"seat_b", seat_number(p.b_real)},
         {"is_ghost", p.is_ghost}};
  if (p.is_ghost) d["ghost_source"] = seat_number(p.ghost_source);
  return d;
}

Dict DevRoyaleRoom::pair_list() const {
  Dict list = Dict::array();
  for (const RoyalePair& p : _pairs) list.push_back(pair_record(p));
  return list;
}

// Finds the fight a seat takes part in itself. With the pairs 2 against a ghost of 0, and 0
// against 1, seat 0 gets the second one. Null for a seat without a pair, such as one already out.
// The pointer goes into _pairs and dies with the next pair_round.
const RoyalePair* DevRoyaleRoom::pair_of(int seat) const {
  const std::string id = participant(seat);
  // A ghost's source fights its own pair; the copy is not the seat.
  for (const RoyalePair& p : _pairs)
    if (p.a == id || (!p.is_ghost && p.b_real == id)) return &p;
  return nullptr;
}

Dict DevRoyaleRoom::opponent_of(int seat) const {
  const RoyalePair* p = pair_of(seat);
  if (!p) return Dict::object();
  // The seat may stand on either side of its pair, so the other end is taken. pair_of returns a
  // ghost pair to its side a alone, hence a ghost's opponent resolves to the seat it copies.
  const int other = p->a == participant(seat) ? seat_number(p->b_real) : seat_number(p->a);
  if (other < 0) return Dict::object();
  // Built from the seat as it is now, so a call later in the buy phase can show other values than
  // the one that opened it. The row is the public one, which keeps the opponent's private state
  // out of the message.
  const RivalSeatView o = SeatView::public_row(_host->model().seat(other));
  OpponentSummary summary{o.hero_id,
                          o.hp,
                          _host->model().setup().seats.at(static_cast<size_t>(other)).income_edge,
                          AIPolicy::tavern_early(_host->model().state().round, o.tavern_tier),
                          p->is_ghost,
                          other,
                          std::nullopt};
  if (p->is_ghost) summary.ghost_source = other;
  return summary.to_dict();
}

// Picks the other end of the pair as opponent_of does; a ghost goes by the name of the seat it
// copies, and a seat without a pair gets "".
std::string DevRoyaleRoom::opponent_name(int seat) const {
  const RoyalePair* p = pair_of(seat);
  if (!p) return "";
  const int other = p->a == participant(seat) ? seat_number(p->b_real) : seat_number(p->a);
  return other < 0 ? "" : _seats[static_cast<size_t>(other)].name;
}

// Counts fights with an answer still awaited, not the clients asked. At 0 the jobs no longer hold
// the round back.
int DevRoyaleRoom::jobs_outstanding() const {
  int n = 0;
  for (const Fight& f : _fights) n += f.asked.empty() ? 0 : 1;
  return n;
}

// ---- sending

void DevRoyaleRoom::send_humans(const std::string& type, const Dict& payload) {
  // Seats that left are skipped, but a dropped client is not: _connected is not looked at here,
  // and the _send callback gets its messages as well.
  for (int s = 0; s < seat_count(); ++s)
    if (!is_bot(s) && !_left[static_cast<size_t>(s)]) _send(s, type, payload);
}

// Sent when a buy phase opens, again with waiting_fights set once the fights run, and on a resume.
// The opponent and the pairs come from _pairs and the time from _deadline_ms, so both must be set
// for the round before this is called.
void DevRoyaleRoom::send_buy_state(int seat, int64_t now_ms, bool waiting_fights) {
  if (is_bot(seat) || _left[static_cast<size_t>(seat)]) return;
  const SeatView view = _host->view_for(seat);
  BuyStatePayload p;
  p.round = view.round;
  p.state = BuySnapshot::of(view).to_dict();
  if (const Dict o = opponent_of(seat); !o.empty()) p.opponent = OpponentSummary::from_dict(o);
  // Time left, not a point in time, so the client's clock need not match the server's: a deadline
  // of 45000 at 43500 gives 1.5. A deadline already past gives 0.
  p.deadline_sec = static_cast<double>(std::max<int64_t>(0, _deadline_ms - now_ms)) / 1000.0;
  p.waiting_fights = waiting_fights;
  p.extra = Dict{{"standings", standings()}, {"pairs", pair_list()}};
  _send(seat, wire::BUY_STATE, p.to_dict());
}

Dict DevRoyaleRoom::start_extras(int) const {
  return Dict{{"seat_count", seat_count()}, {"seats", standings()}};
}

Dict DevRoyaleRoom::resume_extras(int seat) const {
  const int place = place_of(seat);
  return Dict{{"seats", standings()}, {"pairs", pair_list()}, {"placement", place > 0 ? Dict(place) : Dict()}};
}

Dict DevRoyaleRoom::over_extras(int seat) const {
  // Keyed by the seat number as text and limited to placed seats: {"0": 2, "3": 1} says that seat
  // 3 came first and seat 0 second, and that the others have no place.
  Dict places = Dict::object();
  for (int s = 0; s < seat_count(); ++s)
    if (place_of(s) > 0) places[std::to_string(s)] = place_of(s);
  const int place = place_of(seat);
  return Dict{{"placement", place > 0 ? Dict(place) : Dict()}, {"standings", standings()}, {"placements", places}};
}

// ---- the hero pick and the buy phase

void DevRoyaleRoom::begin(int64_t now_ms) {
  // Set first, because open_buy_phase replaces it with the buy deadline if the model already
  // stands in BUY.
  _deadline_ms = now_ms + _times.pick_ms;
  if (_host->model().state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
}

void DevRoyaleRoom::pick_hero(int seat, const Dict& payload, int64_t now_ms) {
  // A pick that was not taken ends here. After one that was, the phase is read from the model,
  // which decides when the picks are complete; the room keeps no count of them.
  if (!dev_room::answer_hero_pick(_ports[static_cast<size_t>(seat)], seat, payload, _send)) return;
  if (_host->model().state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
}

// Pairs the living seats for the round that is opening. _last_opponent, _last_leftover and _rng
// carry over from round to round, so the calls must come once a round and in order for a seed to
// give the same pairs again.
void DevRoyaleRoom::pair_round() {
  std::vector<std::string> ids;
  for (int s : living()) ids.push_back(participant(s));
  // Cleared before the early return, so with fewer than two seats left no pair of the last round
  // remains.
  _pairs.clear();
  if (ids.size() < 2) return;
  // round() counts from 1 here and the pairing from 0; the max covers a round of 0.
  const int round_index = std::max(0, round() - 1);
  // No seat is the player's: every pair is fought the same way.
  RoyalePairing pairing = RoyalePairing::pair(ids, round_index, "", _last_opponent, _last_leftover, _rng);
  _last_leftover = pairing.leftover;
  _pairs = std::move(pairing.pairs);
}

void DevRoyaleRoom::open_buy_phase(int64_t now_ms) {
  if (_result.over) return;
  // Pairs before anything is sent: the buy states below already name each seat's next opponent.
  pair_round();
  // A positive buy_ms overrides the rules' length, which is in seconds: 45.0 becomes 45000.
  const int64_t length = _times.buy_ms > 0 ? _times.buy_ms : static_cast<int64_t>(_rules.timers_buy_phase_sec() * 1000.0);
  _deadline_ms = now_ms + length;
  for (int s = 0; s < seat_count(); ++s) send_buy_state(s, now_ms, false);
  // Seats that cannot buy end their turns at once: the bots after their turn, the seats gone.
  for (int s = 0; s < seat_count() && _host->model().state().phase == MatchPhase::BUY; ++s) {
    // The loop above reads the phase again at every step, since the end of the last open turn
    // moves the model on to COMBAT and later seats must not act then.
    const SeatState& st = _host->model().seat(s);
    if (!st.alive || st.ended_turn) continue;
    if (_buyers[static_cast<size_t>(s)]) _buyers[static_cast<size_t>(s)]->play_turn();
    else if (_left[static_cast<size_t>(s)]) _ports[static_cast<size_t>(s)].apply(Command::end_turn(s));
  }
  // This call may nest. If no living seat is a client's and no job is out, run_fights settles the
  // round at once and finish_round opens the next buy phase from inside this one. Nothing after
  // this line could rely on the round it started with.
  after_buy_command(now_ms);
}

// Applies one shop intent through the seat's port and answers with the outcome and the seat's
// fresh snapshot, also when it is refused, so the client can fall back to the true state.
void DevRoyaleRoom::buy_intent(int seat, const Dict& payload, int64_t now_ms) {
  const BuyIntent in = BuyIntent::from_dict(payload);
  const std::string& intent = in.intent;
  const int seq = in.client_seq;
  // WRONG_PHASE is the answer that stands when the block below is skipped because the match is
  // over or the seat has left.
  Outcome out{MatchError::WRONG_PHASE, {}, {}, {}, "", {}};
  std::string error;
  // An intent already taken (a resend after a drop) is answered with the seat as it stands, not taken twice.
  const bool taken = seq > 0 && seq <= _last_seq[static_cast<size_t>(seat)];
  if (taken) out = Outcome{};
  if (!taken && !_result.over && !_left[static_cast<size_t>(seat)]) {
    // An intent can read as an error, as a command, or as neither. The last case leaves the model
    // alone and counts as a success, so the client simply gets its state.
    const BuyIntent::Read read = in.command(seat, _ports[static_cast<size_t>(seat)].state());
    error = read.error;
    out = read.command ? _ports[static_cast<size_t>(seat)].apply(*read.command) : Outcome{};
  }
  // Raised for refused intents too, and never lowered: after 7, a late 5 leaves it at 7. The
  // combat actions share this counter, so a client must keep one rising sequence for both. A seq
  // of 0 is not checked for resends.
  _last_seq[static_cast<size_t>(seat)] = std::max(_last_seq[static_cast<size_t>(seat)], seq);
  const bool ok = error.empty() && out.ok();
  // The answer leaves before after_buy_command, so a client whose end of turn starts the fights
  // hears of its turn before royale_round_combat arrives.
  _send(seat, wire::BUY_UPDATE,
        BuyAnswer{intent, ok, ok ? "" : (error.empty() ? error_code(out.error) : error), out.seat_combat_events(seat), seq,
                  BuySnapshot::of(_host->view_for(seat)).to_dict()}
            .to_dict());
  // A refused or repeated intent changed nothing, so there is nothing to tell the others and no
  // phase change to follow up.
  if (!ok || taken) return;
  // The others' rosters follow a seat's tier and finished turn.
  if (intent == wire::INTENT_UPGRADE || intent == wire::INTENT_END_TURN || intent == wire::INTENT_UNDO_END_TURN)
    for (int s = 0; s < seat_count(); ++s)
      if (s != seat && !is_bot(s) && !_left[static_cast<size_t>(s)]) _send(s, "royale_seat_update", seat_record(seat));
  after_buy_command(now_ms);
}

// Takes one move of a client in its live fight. The checks run from the cheapest fact to the
// clock, and only an accepted move is sent out, followed by the hosted side's replies and, if that
// was the last open fight, the end of the round.
void DevRoyaleRoom::combat_action(int seat, const Dict& payload, int64_t now_ms) {
  const CombatActionMessage in = CombatActionMessage::from_dict(payload);
  const int seq = in.client_seq;
  // Every refusal repeats the client's own seq, so it can match the refusal to the action it sent.
  const auto reject = [&](const std::string& error, const std::string& detail = "") {
    _send(seat, wire::ACTION_REJECTED, ActionRejected{error, detail, seq}.to_dict());
  };
  Fight* f = live_of(seat);
  const MatchFight* fight = f ? _host->model().fight_at(f->hosted) : nullptr;
  if (!fight || fight->over() || _result.over || _left[static_cast<size_t>(seat)])
    return reject(error_code(MatchError::NO_FIGHT));
  // An action already taken (a resend) is not taken twice.
  if (seq > 0 && seq <= _last_seq[static_cast<size_t>(seat)]) return reject("busy");
  const Dict& action = in.action;
  const int my_side = fight->side_of(seat);
  const BuyIntent::Read read = in.command(seat, my_side);
  if (!read.command) return reject(read.error);
  const Command& command = *read.command;
  if (my_side != fight->side_to_move()) return reject(error_code(MatchError::NOT_YOUR_TURN));
  // The waiting time is charged before the action is tried, so a move that arrives after the turn
  // ran out finds the clock empty, even if no tick has come in between.
  charge_clock(*f, now_ms);
  if (const MatchFight* now = _host->model().fight_at(f->hosted); now && now->time_up()) {
    // The late move counts as a lost turn: the timeout is sent, the hosted side plays on, and then
    // the client is told that it was not its turn. The round may end here, because the timeout can
    // close the fight.
    time_out_turn(*f, now_ms);
    play_hosted(*f, now_ms);
    reject(error_code(MatchError::NOT_YOUR_TURN));
    return maybe_finish_round(now_ms);
  }
  const Outcome out = _ports[static_cast<size_t>(seat)].apply(command);
  if (!out.ok()) return reject(error_code(out.error), out.detail);
  // Recorded after the move was accepted, unlike in buy_intent, so a refused action may be
  // corrected and sent under the same seq.
  if (seq > 0) _last_seq[static_cast<size_t>(seat)] = seq;
  Dict record = action;
  // The side comes from the fight and replaces whatever the client wrote there.
  record["side"] = my_side;
  // The client's move goes out before the hosted side answers it, so the clients receive the moves
  // in the order they were played.
  send_move(*f, record, out, seat, seq, now_ms);
  play_hosted(*f, now_ms);
  maybe_finish_round(now_ms);
}

// ---- the clients' live fights

bool DevRoyaleRoom::fought_live(const RoyalePair& p) const {
  // A pair with a client on a side of its own; a ghost's source does not fight its copy.
  const int a = seat_number(p.a), b = seat_number(p.b_real);
  // A dropped client still counts as one, as _connected is not asked: its fight is hosted, its
  // turns run down on the clock, and it can come back to it. A seat that left does not count, nor
  // does a number of -1.
  const auto client = [this](int s) { return s >= 0 && !is_bot(s) && !_left[static_cast<size_t>(s)]; };
  return client(a) || (!p.is_ghost && client(b));
}

DevRoyaleRoom::Fight* DevRoyaleRoom::live_of(int seat) {
  // Side fights keep a negative hosted, so the test for >= 0 stops them from matching a seat for
  // which the model reports no fight. The result points into _fights and is void once run_fights
  // or finish_round clears it.
  const int index = _host->model().fight_index_of(seat);
  for (Fight& f : _fights)
    if (f.hosted >= 0 && f.hosted == index) return &f;
  return nullptr;
}

const DevRoyaleRoom::Fight* DevRoyaleRoom::live_of(int seat) const {
  // The other overload only reads, so the cast avoids a second copy of the search.
  return const_cast<DevRoyaleRoom*>(this)->live_of(seat);
}

// The clients that get a fight's messages. A ghost's side holds -1 in seat_index, so the seat that
// was copied hears nothing of a fight it is not in.
std::vector<int> DevRoyaleRoom::live_clients(const Fight& f) const {
  std::vector<int> out;
  for (int s : f.seat_index)
    if (s >= 0 && !is_bot(s) && !_left[static_cast<size_t>(s)]) out.push_back(s);
  return out;
}

void DevRoyaleRoom::start_live(Fight& f, int64_t now_ms) {
  // b is taken from the pair because seat_index[1] is -1 for a ghost, while the model still needs
  // the seat to copy.
  const int a = f.seat_index[0], b = seat_number(f.pair.b_real);
  const MatchModel& model = _host->model();
  // The seats' records as the fight opens from them, for the fight log.
  std::array<Dict, 2> records{FightRows::seat_record(model, model.seat(a)), FightRows::seat_record(model, model.seat(b))};
  records[1]["is_ghost"] = f.pair.is_ghost;
  FightSides sides;
  sides.ghost_b = f.pair.is_ghost;
  // The room plays a bot's side and a ghost's, as the offline royale's host plays its opponents.
  sides.host_plays = {is_bot(a), f.pair.is_ghost || is_bot(b)};
  const Outcome out = _host->start_fight(a, b, f.pair.seed, sides);
  // A fight that did not start keeps its negative hosted, and run_fights then leaves it out of the
  // round.
  if (!out.ok()) {
    qWarning("devserver: royale fight %s was not started: %s", f.pair.fight_id.c_str(), error_code(out.error));
    return;
  }
  // The new fight is the last in the model's list, so the index has to be read before another one
  // is started.
  f.hosted = model.fight_count() - 1;
  // Opening state and events are kept as they were at the start, because the fight's own state
  // changes with every move and combat_start_payload needs the opening for a resume as well.
  f.opening = model.fight_opening(a, b, f.pair.seed, f.pair.is_ghost).to_dict();
  f.opening_events = out.combat_events;
  // The first turn's time runs from here.
  f.mark_ms = now_ms;
  const std::array<int, 2> seats{a, b};
  const bool light = static_cast<int>(living().size()) > AIPolicy::LIGHT_SEARCH_BOTS;
  for (size_t k = 0; k < 2; ++k) {
    // play_hosted hands this record to FightRun::replies_of, so the narrower search has to be
    // noted in it before the fight is played.
    if (light) records[k]["reply_candidates"] = AIPolicy::LIGHT_REPLY_CANDIDATES;
    records[k]["difficulty"] = _seats[static_cast<size_t>(seats[k])].difficulty;
    records[k]["participant_id"] = k == 0 ? f.pair.a : f.pair.b_real;
    records[k]["name"] = _seats[static_cast<size_t>(seats[k])].name;
  }
  f.seat_a = std::move(records[0]);
  f.seat_b = std::move(records[1]);
}

// f must be a hosted fight. The opening state goes along even on a resume, but the opening events
// do not, so a returning client is not shown them twice. match_side is the seat's number in the
// room, not its side in the fight.
Dict DevRoyaleRoom::combat_start_payload(const Fight& f, int seat, bool resumed) const {
  CombatStartPayload p = dev_room::fight_start_of(_host->model().fight_at(f.hosted), seat, round());
  p.is_ghost = f.pair.is_ghost;
  p.initial_state = f.opening;
  if (!resumed) p.events = f.opening_events;
  p.resumed = resumed;
  p.extra = Dict{{"fight_id", f.pair.fight_id}, {"match_side", seat}};
  return p.to_dict();
}

// Sends a move and the state it led to. by_seat is the client that made it and the only one to get
// client_seq back; the room passes -1 for hosted moves and timeouts, which matches no client.
void DevRoyaleRoom::send_move(Fight& f, const Dict& action, const Outcome& out, int by_seat, int client_seq,
                              int64_t now_ms) {
  const MatchFight* fight = _host->model().fight_at(f.hosted);
  CombatEventsPayload p{action, fight ? fight->state.to_dict() : Dict::object(), out.combat_events, std::nullopt,
                        Dict{{"fight_id", f.pair.fight_id}}};
  for (int s : live_clients(f)) {
    p.client_seq = s == by_seat ? std::optional<int>(client_seq) : std::nullopt;
    _send(s, wire::COMBAT_EVENTS, p.to_dict());
  }
  // Every accepted move and every timeout passes through here, so the next turn's time is counted
  // from this moment.
  f.mark_ms = now_ms;
}

void DevRoyaleRoom::charge_clock(Fight& f, int64_t now_ms) {
  const MatchFight* fight = _host->model().fight_at(f.hosted);
  if (!fight || fight->over()) return;
  // Charges the time since the mark, but no more than the turn has left: with a limit of 60000,
  // 50000 used and 15000 gone by, 10000 is charged. A now_ms before the mark counts as 0.
  const int64_t used = std::max<int64_t>(0, now_ms - f.mark_ms);
  const int left = std::max(0, fight->turn_limit_ms() - fight->turn_used_ms());
  const int ms = static_cast<int>(std::min<int64_t>(used, left));
  // Moved on even when nothing is charged, or the next call would count the same stretch again.
  f.mark_ms = now_ms;
  if (ms > 0) _host->fight_clock(ms, f.hosted);
}

void DevRoyaleRoom::time_out_turn(Fight& f, int64_t now_ms) {
  const MatchFight* fight = _host->model().fight_at(f.hosted);
  if (!fight || fight->over()) return;
  // Read before the timeout, which can pass the turn to the other side; the message must name the
  // side that lost it.
  const int side = fight->side_to_move();
  const int left = fight->turn_limit_ms() - fight->turn_used_ms();
  // Uses up the rest of the turn's clock first, since a seat that left is timed out here while it
  // still has time.
  if (left > 0) _host->fight_clock(left, f.hosted);
  const Outcome out = _host->fight_timeout(f.hosted);
  if (out.ok()) send_move(f, Dict{{"type", "TIMEOUT"}, {"side", side}}, out, -1, 0, now_ms);
}

// Plays on until a present client has to move or the fight is over. It does not end the round
// itself: finish_round clears _fights, and callers hold a reference into that list or walk over
// it, so they check for the end afterwards.
void DevRoyaleRoom::play_hosted(Fight& f, int64_t now_ms) {
  const MatchModel& model = _host->model();
  // Every move ends a turn or costs the side its move; the model's move cap closes the fight.
  for (int guard = 0; guard < 4 * model.fight_close_after(); ++guard) {
    const MatchFight* fight = model.fight_at(f.hosted);
    if (!fight || fight->over()) return;
    const int side = fight->side_to_move();
    const int seat = fight->seat_on(side);
    // A seat that left loses every move of its own at once.
    if (!fight->host_plays(side)) {
      if (!_left[static_cast<size_t>(seat)]) return;  // a client's turn: its action or the clock moves on
      time_out_turn(f, now_ms);
      continue;
    }
    // The bot's thinking is charged as a fixed amount on the fight's clock; the server does not
    // wait for it.
    _host->fight_clock(_times.bot_think_ms, f.hosted);
    const RoyaleSeat& record = side == 0 ? f.seat_a : f.seat_b;
    // A hosted side need not be a bot's seat: a ghost may copy a client whose seat has no
    // difficulty, and then the default is used.
    std::string difficulty = dict_str(record, "difficulty", "");
    if (difficulty.empty()) difficulty = FightRun::DEFAULT_DIFFICULTY;
    // The choice is given the fight's seed and the number of moves so far. The room's _rng is not
    // touched, so the length of a fight cannot shift later pairings.
    const std::optional<CombatAction> move =
        FightRun::bot_move(fight->state, side, fight->seed, static_cast<int64_t>(fight->moves().size()), difficulty,
                           FightRun::replies_of(record));
    // No move found is treated like a refused one: both fall through to the timeout below, so the
    // fight goes on instead of asking the same side again.
    const Outcome out = move ? _host->fight_host_move(*move, f.hosted) : Outcome{MatchError::FIGHT_REFUSED, {}, {}, {}, "", {}};
    if (out.ok()) {
      send_move(f, move->to_dict(), out, -1, 0, now_ms);
      continue;
    }
    time_out_turn(f, now_ms);
  }
}

// True as well when there are no live fights: side fights were played out in run_fights and count
// as over.
bool DevRoyaleRoom::live_fights_over() const {
  for (const Fight& f : _fights) {
    const MatchFight* fight = f.hosted >= 0 ? _host->model().fight_at(f.hosted) : nullptr;
    if (fight && !fight->over()) return false;
  }
  return true;
}

void DevRoyaleRoom::maybe_finish_round(int64_t now_ms) {
  // Called after whatever may have been the last thing awaited. _fights_wait makes it do nothing
  // outside a running round, so a round cannot be settled twice.
  if (_fights_wait && live_fights_over() && jobs_outstanding() == 0) finish_round(now_ms);
}

// Writes the fight log entry of a hosted fight, at the round's end when its moves are complete.
// The keys are those run_fights writes for a side fight, so readers of the log need not tell them
// apart; a key changed here must change there too.
void DevRoyaleRoom::record_live(Fight& f) {
  const MatchFight* fight = _host->model().fight_at(f.hosted);
  if (!fight) return;
  const int a = f.seat_index[0], b = seat_number(f.pair.b_real);
  Dict actions = Dict::array();
  for (const CombatActionRecord& m : fight->moves()) actions.push_back(m);
  // The round is stored counted from 0. The seed is text because readers that hold JSON numbers as
  // doubles lose digits above 2^53.
  f.record = Dict{{"fight_id", f.pair.fight_id},
                  {"round", std::max(0, round() - 1)},
                  {"seed", std::to_string(f.pair.seed)},
                  {"seat_a", f.seat_a},
                  {"seat_b", f.seat_b},
                  {"seat_a_index", a},
                  {"seat_b_index", b},
                  {"is_ghost", f.pair.is_ghost},
                  {"ghost_source", f.pair.is_ghost ? Dict(b) : Dict()},
                  {"actions", std::move(actions)},
                  {"event_fingerprint", fight->event_fingerprint()},
                  {"result", Dict{{"loser_side", fight->state.loser_side},
                                  {"hero_hp_a", fight->state.hero_hp[0]},
                                  {"hero_hp_b", fight->state.hero_hp[1]},
                                  {"end_reason", fight->state.end_reason}}},
                  {"pending", false}};
}

void DevRoyaleRoom::after_buy_command(int64_t now_ms) {
  // The model stays in COMBAT while the fights run, so the phase alone would start them again;
  // _fights_wait marks them as begun.
  if (_host->model().state().phase == MatchPhase::COMBAT && !_fights_wait) run_fights(now_ms);
}

// ---- the round's fights

void DevRoyaleRoom::run_fights(int64_t now_ms) {
  _fights.clear();
  const bool light = static_cast<int>(living().size()) > AIPolicy::LIGHT_SEARCH_BOTS;
  for (const RoyalePair& p : _pairs) {
    Fight f;
    f.pair = p;
    const int a = seat_number(p.a), b = seat_number(p.b_real);
    if (a < 0 || b < 0) continue;
    if (fought_live(p)) {
      // A ghost's side gets -1: seat 2 against a copy of seat 5 is {2, -1}. The copied seat is
      // still found through pair.b_real.
      f.seat_index = {a, p.is_ghost ? -1 : b};
      start_live(f, now_ms);
      // Kept only if the model took it; later code uses hosted >= 0 to tell a live fight from a
      // side fight.
      if (f.hosted >= 0) _fights.push_back(std::move(f));
      continue;
    }
    f.fight = _host->side_fight(a, b, p.seed, p.is_ghost);
    // Without a fight the pair is left out of the round's results.
    if (!f.fight) continue;
    f.seat_index = {a, p.is_ghost ? -1 : b};
    const std::array<int, 2> seats{a, b};
    const std::array<std::string, 2> lines{_seats[static_cast<size_t>(a)].difficulty,
                                           _seats[static_cast<size_t>(b)].difficulty};
    // 0 leaves the search width unset here; the record then has no reply_candidates either, so a
    // client's run sees the same choice.
    const int width = light ? AIPolicy::LIGHT_REPLY_CANDIDATES : 0;
    // No client takes part, so the whole fight is played within this call. This run is the one the
    // match settles on, whatever the clients answer to their jobs.
    FightRun::play(*f.fight, lines, {width, width});
    // A fight that takes no move before its end settles nothing: its seats keep their state.
    if (!f.fight->over()) continue;
    // The model's seat records of the opening, named as a client's run reads them.
    std::array<Dict, 2> records = f.fight->take_records();
    for (size_t k = 0; k < 2; ++k) {
      records[k]["difficulty"] = lines[k];
      records[k]["participant_id"] = k == 0 ? p.a : p.b_real;
      records[k]["name"] = _seats[static_cast<size_t>(seats[k])].name;
      if (light) records[k]["reply_candidates"] = AIPolicy::LIGHT_REPLY_CANDIDATES;
    }
    f.seat_a = std::move(records[0]);
    f.seat_b = std::move(records[1]);
    Dict actions = Dict::array();
    for (CombatActionRecord& m : f.fight->take_moves()) actions.push_back(std::move(m));
    const SideFight::End& end = f.fight->end();
    f.record = Dict{{"fight_id", p.fight_id},
                    {"round", std::max(0, round() - 1)},
                    {"seed", std::to_string(p.seed)},
                    {"seat_a", f.seat_a},
                    {"seat_b", f.seat_b},
                    {"seat_a_index", a},
                    {"seat_b_index", b},
                    {"is_ghost", p.is_ghost},
                    {"ghost_source", p.is_ghost ? Dict(b) : Dict()},
                    {"actions", std::move(actions)},
                    {"event_fingerprint", end.fingerprint},
                    {"result", Dict{{"loser_side", end.loser_side},
                                    {"hero_hp_a", end.hero_hp[0]},
                                    {"hero_hp_b", end.hero_hp[1]},
                                    {"end_reason", end.end_reason}}},
                    {"pending", false}};
    _fights.push_back(std::move(f));
  }
  // Sent after all fights are set up. A client hears of the round first and of its own fight
  // second; a seat that is out still gets the round, with an empty your_fight.
  for (int s = 0; s < seat_count(); ++s) {
    if (is_bot(s) || _left[static_cast<size_t>(s)]) continue;
    const RoyalePair* mine = pair_of(s);
    _send(s, "royale_round_combat", Dict{{"round", round()}, {"standings", standings()}, {"pairs", pair_list()},
                                         {"your_fight", mine ? pair_record(*mine) : Dict::object()}});
    if (const Fight* live = live_of(s)) _send(s, wire::COMBAT_START, combat_start_payload(*live, s, false));
  }
  hand_out_jobs();
  // Set before any hosted move and before the finish below, since finish_round is what lowers it
  // again.
  _fights_wait = true;
  // Limits the wait for job answers. Live fights run on their own turn clocks and may go on past
  // it.
  _deadline_ms = now_ms + _times.fight_answer_ms;
  // The hosts' sides move first where they open the fight.
  for (Fight& f : _fights)
    if (f.hosted >= 0) play_hosted(f, now_ms);
  // With nothing to wait for, the round ends here and finish_round sends the next state, so no
  // waiting buy state goes out.
  if (live_fights_over() && jobs_outstanding() == 0) return finish_round(now_ms);
  for (int s = 0; s < seat_count(); ++s) send_buy_state(s, now_ms, true);
}

// Picks a connected client for a job, taking turns. next is where the search starts and is moved
// past the one chosen. With the clients 0, 3 and 5 and next at 1, client 3 is tried first; if it
// is full, 5 is taken, next becomes 3, and the following search starts at 0. Gives -1 when nobody
// has room.
int DevRoyaleRoom::client_for(const Fight& f, size_t& next) const {
  std::vector<int> clients;
  for (int s = 0; s < seat_count(); ++s)
    if (!is_bot(s) && _connected[static_cast<size_t>(s)] && !_left[static_cast<size_t>(s)] && !f.declined.count(s))
      clients.push_back(s);
  for (size_t k = 0; k < clients.size(); ++k) {
    const int c = clients[(next + k) % clients.size()];
    // Counts the jobs this client still owes over all fights of the round, which is what
    // bot_jobs_per_client limits.
    int held = 0;
    for (const Fight& other : _fights) held += other.asked.count(c) ? 1 : 0;
    if (held < _times.bot_jobs_per_client) {
      next = next + k + 1;
      return c;
    }
  }
  return -1;
}

void DevRoyaleRoom::send_job(Fight& f, int seat) {
  // Noted before sending, because answer ignores a seat that is not listed here. The job holds the
  // opening and the seed but not the room's own moves, so an answer has to come from a run of the
  // client's.
  f.asked.insert(seat);
  _send(seat, "bot_fight_job", Dict{{"fight_id", f.pair.fight_id}, {"round", round()}, {"seat_a", f.seat_a},
                                    {"seat_b", f.seat_b}, {"seed", std::to_string(f.pair.seed)}});
}

void DevRoyaleRoom::hand_out_jobs() {
  // A limit of 0 turns the jobs off, and the round waits for the live fights alone.
  if (_times.bot_jobs_per_client <= 0) return;
  size_t next = 0;
  for (Fight& f : _fights) {
    // Only fights between bots: a client never computes its own fight.
    if (f.hosted >= 0 || !f.asked.empty() || !is_bot(f.seat_index[0]) || !is_bot(seat_number(f.pair.b_real))) continue;
    const int chosen = client_for(f, next);
    // No fight has been declined yet at this point, so if no client has room for this one, none
    // has for the rest.
    if (chosen < 0) break;
    send_job(f, chosen);
  }
}

void DevRoyaleRoom::answer(int seat, const Dict& payload) {
  const std::string id = text_of(payload, "fight_id");
  for (Fight& f : _fights) {
    // An answer counts only while it is awaited. One from a seat that was not asked, or one that
    // comes after tick gave up waiting, changes nothing.
    if (f.hosted >= 0 || f.pair.fight_id != id || !f.asked.count(seat)) continue;
    // Taken off the list first, so the job neither holds the round back nor counts against the
    // client's limit.
    f.asked.erase(seat);
    const auto declined = payload.find("declined");
    if (declined != payload.end() && declined->is_boolean() && declined->get<bool>()) {
      // Another client may take it; else the room's run stands.
      f.declined.insert(seat);
      // The search starts from the declining seat's number instead of always from the first
      // client, which spreads the jobs passed on. The seat itself is in declined and cannot be
      // chosen again.
      size_t next = static_cast<size_t>(seat);
      if (const int other = client_for(f, next); other >= 0) send_job(f, other);
      return;
    }
    const auto actions = payload.find("actions");
    // Key order is the sender's: the actions are compared in canonical form.
    const bool same = text_of(payload, "event_fingerprint") == f.fight->end().fingerprint && actions != payload.end() &&
                      actions->is_array() &&
                      ContentCanonical::canonical(*actions) == ContentCanonical::canonical(f.record["actions"]);
    // Either way the room's own run is what the match takes.
    if (same) ++_answers_agreed;
    else ++_answers_refused;
    return;
  }
}

// Returns true when the message has been dealt with, even by ignoring it; false hands it back to
// the caller as unknown.
bool DevRoyaleRoom::mode_message(int seat, const std::string& type, const Dict& payload, int64_t now_ms) {
  // Eight seats' clocks do not stop for one of them.
  if (type == wire::PAUSE_REQUEST) {
    // Only a request to pause is answered. One to go on needs no reply, since the match was not
    // paused.
    if (dict_bool(payload, "pause", false)) _send(seat, wire::PAUSE_REFUSED, Dict{{"reason", "royale"}});
    return true;
  }
  if (type == wire::PAUSE_VOTE) return true;
  if (type == wire::BOT_FIGHT_RESULT) {
    if (!payload.is_object()) return true;
    answer(seat, payload);
    // This answer may have been the last one awaited.
    maybe_finish_round(now_ms);
    return true;
  }
  if (type != wire::GET_FIGHT_LOG) return false;
  const std::string id = text_of(payload, "fight_id");
  // With an id the reply holds one "fight", an empty object if it is not kept; without one it
  // holds "fights", a list of the newest.
  if (!id.empty()) {
    const auto it = _records.find(id);
    _send(seat, "fight_log", Dict{{"fight", it == _records.end() ? Dict::object() : it->second}});
    return true;
  }
  Dict all = Dict::array();
  // With 30 fights kept and a limit of 20, the list starts at index 10 and runs from older to
  // newer.
  const size_t from = _record_order.size() > MAX_LOG_FIGHTS ? _record_order.size() - MAX_LOG_FIGHTS : 0;
  for (size_t i = from; i < _record_order.size(); ++i) all.push_back(_records.at(_record_order[i]));
  _send(seat, "fight_log", Dict{{"fights", all}});
  return true;
}

// ---- the round's end

void DevRoyaleRoom::finish_round(int64_t now_ms) {
  // Lowered first, because open_buy_phase at the end may lead straight into the next round's
  // run_fights, which after_buy_command starts only while this is false.
  _fights_wait = false;
  const MatchModel& model = _host->model();
  const int round_index = std::max(0, round() - 1);
  RoundSettlement settlement;
  std::vector<Dict> summaries;
  for (Fight& f : _fights) {
    // The model reads each seat's result from the fight itself, a hosted one's included.
    if (f.hosted >= 0) record_live(f);
    else settlement.side_fights.push_back(f.fight);
    // Must follow record_live, which fills the f.record of a hosted fight that is read here.
    summaries.push_back(Dict{{"fight_id", f.pair.fight_id},
                             {"seat_a_index", f.record["seat_a_index"]},
                             {"seat_b_index", f.record["seat_b_index"]},
                             {"is_ghost", f.pair.is_ghost},
                             {"ghost_source", f.record["ghost_source"]},
                             {"result", f.record["result"]}});
    _records[f.pair.fight_id] = f.record;
    _record_order.push_back(f.pair.fight_id);
  }
  // The oldest record leaves the map and the order list together; GET_FIGHT_LOG looks up each id
  // of the list with at(), so the two must hold the same fights.
  while (_record_order.size() > MAX_KEPT_FIGHTS) {
    _records.erase(_record_order.front());
    _record_order.erase(_record_order.begin());
  }
  // Seats the model still holds alive, and those that left this round (the
  // model let them go at once): the round's eliminations name both.
  std::vector<int> before;
  for (int s = 0; s < seat_count(); ++s)
    if (model.seat(s).alive || (_left[static_cast<size_t>(s)] && !_announced_out.count(s))) before.push_back(s);
  // Read before settling, so the round just fought is the one named in the log line and tested
  // against the round limit.
  const int fought = round();
  // The room builds only settlements the model takes; a refusal is a fault
  // worth a line in the log. The model applies the round's fatigue, places
  // whoever fell and ends the match at one seat standing or the round limit.
  if (const Outcome out = _host->settle(settlement); !out.ok())
    qWarning("devserver: royale round %d was not settled: %s", fought, error_code(out.error));
  _summaries[round_index] = summaries;
  _fights.clear();
  // Remembers who met whom for the next pairing. Seat 2 against a ghost of seat 5 notes the
  // prefixed id for seat 2 and nothing for seat 5, whose entry comes from its own pair.
  for (const RoyalePair& p : _pairs) {
    _last_opponent[p.a] = p.is_ghost ? std::string(RoyalePairing::GHOST_PREFIX) + p.b_real : p.b_real;
    if (!p.is_ghost) _last_opponent[p.b_real] = p.a;
  }
  send_humans("royale_round_results", Dict{{"round", round_index}, {"fights", list_of(summaries)}, {"standings", standings()}});
  Dict out = Dict::array();
  for (int s : before)
    if (!model.seat(s).alive) {
      out.push_back(Dict{{"side", s}, {"placement", place_of(s)}});
      // Keeps a seat that left from being announced again in a later round.
      _announced_out.insert(s);
    }
  if (!out.empty()) {
    send_humans("royale_eliminations", Dict{{"standings", standings()}, {"eliminated", out}});
    for (const Dict& e : out) {
      const int s = e["side"].get<int>();
      if (!is_bot(s) && !_left[static_cast<size_t>(s)])
        _send(s, "royale_result", Dict{{"room_id", _room_id}, {"placement", place_of(s)}, {"you_won", false}});
    }
  }
  if (model.game_over()) {
    // "round_limit" needs more than one seat standing. If the last rival falls in the very round
    // of the limit, one is left and the reason is "hero_dead".
    int standing = 0;
    for (const SeatState& st : model.state().seats) standing += st.alive ? 1 : 0;
    return finish_match(standing > 1 && model.round_limit_reached(fought) ? "round_limit" : "hero_dead");
  }
  // The model's round has to move on first: open_buy_phase pairs and labels its messages by
  // round().
  _host->open_round();
  open_buy_phase(now_ms);
}

void DevRoyaleRoom::rank_the_living() {
  // The model ranks the seats still standing as it closes the match.
  if (!_host->model().game_over()) _host->close_match();
}

// Writes the result once; a later call keeps the first reason. Nothing is sent from here.
void DevRoyaleRoom::finish_match(const std::string& reason) {
  if (_result.over) return;
  _result.over = true;
  _result.reason = reason;
  _result.rounds = round();
  // The model's winner: the seat placed first while it stands (seats that all
  // fell together are placed, but none of them won).
  _result.winner = _host->model().state().winner;
}

void DevRoyaleRoom::forfeit(int seat, const std::string& reason) {
  if (_result.over) return;
  // A negative seat stands for the room as a whole rather than one player.
  if (seat < 0) {
    // Nobody is left to play: the living are ranked as they stand.
    rank_the_living();
    return finish_match(reason);
  }
  if (_left[static_cast<size_t>(seat)]) return;
  // Final for the match: set_connected cannot bring the seat back. If its live fight is still
  // open, tick and play_hosted time out its turns.
  _left[static_cast<size_t>(seat)] = true;
  _connected[static_cast<size_t>(seat)] = false;
  // Its answers are no longer awaited; its turn ends, then the model lets it
  // go at once with the place below every seat still standing.
  for (Fight& f : _fights) f.asked.erase(seat);
  const MatchModel& model = _host->model();
  // Ending the turn may move the model into COMBAT. The fights are not started here but by the
  // next tick.
  if (model.state().phase == MatchPhase::BUY && model.seat(seat).alive && !model.seat(seat).ended_turn)
    _ports[static_cast<size_t>(seat)].apply(Command::end_turn(seat));
  if (model.seat(seat).alive) _host->retire_seat(seat);
  bool humans = false;
  // A client counts while it is present and not yet placed. If the last such client leaves, the
  // match ends and the bots are ranked, even when clients already knocked out are still there.
  for (int s = 0; s < seat_count(); ++s) humans = humans || (!is_bot(s) && !_left[static_cast<size_t>(s)] && place_of(s) == 0);
  if (!humans) {
    rank_the_living();
    return finish_match(reason);
  }
  if (model.game_over()) return finish_match(reason);
}

void DevRoyaleRoom::set_connected(int seat, bool connected) {
  // A seat that left stays disconnected, whatever is reported later.
  _connected[static_cast<size_t>(seat)] = connected && !_left[static_cast<size_t>(seat)];
  // A client that went away answers nothing: the room's own runs stand for its jobs.
  if (!connected)
    for (Fight& f : _fights) f.asked.erase(seat);
}

// ---- time

void DevRoyaleRoom::tick(int64_t now_ms) {
  if (_result.over) return;
  const MatchModel& model = _host->model();
  // A seat that left ended the last turn between two messages: the round's fights begin now.
  if (model.state().phase == MatchPhase::COMBAT && !_fights_wait) return run_fights(now_ms);
  if (model.state().phase == MatchPhase::COMBAT) {
    // A client's turn whose time ran out, or one whose seat left, is lost.
    for (Fight& f : _fights) {
      // play_hosted does not clear _fights, so the loop may go on after it; the round is closed
      // below, once all fights have been looked at.
      const MatchFight* fight = f.hosted >= 0 ? model.fight_at(f.hosted) : nullptr;
      if (!fight || fight->over()) continue;
      const int seat = fight->seat_on(fight->side_to_move());
      const bool gone = _left[static_cast<size_t>(seat)];
      // With a limit of 60000 and 20000 already charged, the turn is lost 40000 after the mark. A
      // seat that left gets no such wait.
      if (!gone && now_ms - f.mark_ms < fight->turn_limit_ms() - fight->turn_used_ms()) continue;
      time_out_turn(f, now_ms);
      play_hosted(f, now_ms);
    }
    if (_result.over) return;
    // Before the deadline the round can still end, for example when a client dropped and its jobs
    // were taken off.
    if (now_ms < _deadline_ms) return maybe_finish_round(now_ms);
  }
  if (now_ms < _deadline_ms) return;
  switch (model.state().phase) {
    case MatchPhase::HERO_SELECT:
      for (int s = 0; s < seat_count() && model.state().phase == MatchPhase::HERO_SELECT; ++s) {
        const SeatState& st = model.seat(s);
        // Passes over seats that have picked already and those with nothing on offer.
        if (!st.hero.hero_id.empty() || st.hero.offers.empty()) continue;
        // A copy, because the pick may change the offers this string would otherwise refer to.
        const std::string hero = st.hero.offers.front();
        if (_ports[static_cast<size_t>(s)].apply(Command::choose_hero(s, hero)).ok() && !is_bot(s) && !_left[static_cast<size_t>(s)])
          _send(s, wire::HERO_ACCEPTED, HeroAnswer{hero, ""}.to_dict(false));
      }
      if (model.state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
      return;
    case MatchPhase::BUY:
      for (int s = 0; s < seat_count() && model.state().phase == MatchPhase::BUY; ++s) {
        const SeatState& st = model.seat(s);
        if (!st.alive || st.ended_turn) continue;
        // Ends the turn in the client's place. It is told by a BUY_UPDATE that looks like the
        // answer to its own end of turn, with the last seq it used.
        const Outcome out = _ports[static_cast<size_t>(s)].apply(Command::end_turn(s));
        if (out.ok() && !is_bot(s) && !_left[static_cast<size_t>(s)])
          _send(s, wire::BUY_UPDATE,
                BuyAnswer{wire::INTENT_END_TURN, true, "", out.seat_combat_events(s), _last_seq[static_cast<size_t>(s)],
                          BuySnapshot::of(_host->view_for(s)).to_dict()}
                    .to_dict());
      }
      return after_buy_command(now_ms);
    case MatchPhase::COMBAT:
      // The clients that did not answer in time: the room's own runs stand.
      for (Fight& f : _fights) f.asked.clear();
      // Live fights may outlast the deadline. It stays in the past, so each later tick comes back
      // here until they are over.
      return maybe_finish_round(now_ms);
    case MatchPhase::GAME_OVER: return;
  }
}

void DevRoyaleRoom::resend_view(int seat, int64_t now_ms) {
  if (is_bot(seat)) return;
  // A client back in its running fight goes on fighting it from the state it has come to.
  if (const Fight* f = live_of(seat); f && _fights_wait) {
    const MatchFight* fight = _host->model().fight_at(f->hosted);
    if (fight && !fight->over()) _send(seat, wire::COMBAT_START, combat_start_payload(*f, seat, true));
  }
  // In the hero pick nothing is sent from here. While fights run, the state follows the fight's
  // start and is marked as waiting.
  if (_host->model().state().phase == MatchPhase::BUY || _fights_wait) send_buy_state(seat, now_ms, _fights_wait);
}

// ---- the log

Dict DevRoyaleRoom::log_record() const {
  // Gathers what the match was played from, that is the seed, the seats and the model's commands
  // in order, next to what came out of it. It can be taken while the match runs; over is then
  // false and placements lists only the seats placed so far.
  Dict seats = Dict::array();
  for (const DevRoomSeat& s : _seats)
    seats.push_back(Dict{{"name", s.name}, {"faction", s.faction}, {"bot", s.bot}, {"difficulty", s.difficulty}});
  Dict commands = Dict::array();
  for (const Command& c : _host->model().log()) commands.push_back(c.to_dict());
  Dict places = Dict::object();
  for (int s = 0; s < seat_count(); ++s)
    if (place_of(s) > 0) places[std::to_string(s)] = place_of(s);
  return Dict{{"mode", mode()},
              {"seed", _seed},
              {"seats", seats},
              {"log", commands},
              {"result", Dict{{"over", _result.over}, {"winner", _result.winner}, {"reason", _result.reason}}},
              {"placements", places},
              {"answers", Dict{{"agreed", _answers_agreed}, {"refused", _answers_refused}}},
              {"fingerprint", fingerprint()}};
}
