/*
 * Runs one match for client and bot seats on top of a MatchHost: payloads become Commands, go
 * through the seat's port, and the resulting state and events are sent back. Control runs from
 * begin and the hero picks to open_buy_phase, start_fight, play_bots_in_fight and finish_round,
 * which opens the next buy phase or ends in finish_match. Time comes in only as now_ms, and tick
 * acts on deadlines that have passed. The phase lives in the model; the room keeps the deadline,
 * the turn mark, the move count and each seat's last action number. log_record and replay carry a
 * match out and run it again.
 */
#include "dev_room.h"

#include <algorithm>
#include <limits>

#include "dev_room_common.h"
#include "dev_royale_room.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/bots/hosted_duel.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/det_rng.h"
#include "model/match/match_fight.h"

namespace {

Dict string_list(const std::vector<std::string>& ids) {
  Dict a = Dict::array();
  for (const std::string& id : ids) a.push_back(id);
  return a;
}

Dict event_list(const std::vector<Dict>& events) {
  Dict a = Dict::array();
  for (const Dict& e : events) a.push_back(e);
  return a;
}

// A missing key, a fraction such as 2.0 or a number beyond a million either way gives the
// fallback. Callers pass -1 for slots and indexes, so a malformed field reaches the model as -1
// rather than as some real slot.
int int_of(const Dict& d, const char* key, int fallback) {
  if (!d.is_object()) return fallback;
  const auto it = d.find(key);
  if (it == d.end() || !it->is_number_integer()) return fallback;
  const int64_t v = it->get<int64_t>();
  return v < -1'000'000 || v > 1'000'000 ? fallback : static_cast<int>(v);
}

// The client's action number: any whole number up to the int range (its counter rises over a whole run).
int seq_of(const Dict& d) {
  // 0 means "no number": callers skip the resend check for it. Negative numbers also become 0, and
  // 5000000000 becomes 2147483647.
  if (!d.is_object()) return 0;
  const auto it = d.find("client_seq");
  if (it == d.end() || !it->is_number_integer()) return 0;
  return static_cast<int>(std::clamp<int64_t>(it->get<int64_t>(), 0, std::numeric_limits<int>::max()));
}

// Only a JSON true counts; 1 or "true" reads as false.
bool bool_of(const Dict& d, const char* key) {
  if (!d.is_object()) return false;
  const auto it = d.find(key);
  return it != d.end() && it->is_boolean() && it->get<bool>();
}

using dev_room::text_of;

}  // namespace

// Used both by the constructor and by replay, so a change here also changes how records already
// written replay.
MatchSetup DevRoom::setup_of(uint64_t seed, const std::vector<DevRoomSeat>& seats, const GameRules& rules) {
  MatchSetup setup;
  setup.seed = seed;
  setup.rules = rules;
  setup.hero_draft = false;
  setup.external_fights = true;
  setup.seats.clear();
  for (const DevRoomSeat& s : seats) {
    SeatSetup seat{s.name, s.faction, ""};
    // A server bot plays with its difficulty's income edge, as a bot on the player's device does.
    if (s.bot) seat.income_edge = BotBuySeat::gold_edge_for(s.difficulty, rules.starting_income());
    // A client picks its hero from the whole catalogue on its screen; a bot gets one at once.
    seat.picks_hero = !s.bot;
    setup.seats.push_back(std::move(seat));
  }
  return setup;
}

DevRoom::DevRoom(uint64_t seed, std::vector<DevRoomSeat> seats, const GameRules& rules, const MatchCatalogs& catalogs,
                 DevRoomTimes times, Send send)
    : _seats(std::move(seats)), _rules(rules), _times(times), _send(std::move(send)), _seed(seed) {
  // Built from _seats, because the seats parameter has already been moved from at this point.
  _host = std::make_unique<MatchHost>(setup_of(seed, _seats, rules), catalogs, FightResolver{});
  // Read back from the model, so that log_record stores the seed the match really runs on.
  _seed = _host->model().seed();
  // The vectors filled here are all indexed by seat and must stay the same length. Client seats
  // get null in _buyers and _fighters, and open_buy_phase tells the bots by that.
  for (int i = 0; i < _host->seat_count(); ++i) {
    _ports.push_back(_host->port(i));
    _last_seq.push_back(0);
    const DevRoomSeat& s = _seats[static_cast<size_t>(i)];
    _buyers.push_back(s.bot ? std::make_unique<BotSeatPlayer>(_host->bot_port(i), s.difficulty) : nullptr);
    _fighters.push_back(s.bot ? std::make_unique<FightSeatPlayer>(_host->bot_port(i), s.difficulty) : nullptr);
  }
}

const std::string& DevRoom::faction_of(int seat) const { return _host->model().seat(seat).faction; }

std::string DevRoom::hero_of(int seat) const { return _host->model().seat(seat).hero.hero_id; }

int DevRoom::round() const { return _host->model().state().round; }

// The room can be over before the model is, for instance after a forfeit with seat -1, so the
// result is passed along with the phase.
std::string DevRoom::phase_name() const { return dev_room::phase_name(_host->model().state().phase, _result.over); }

// ---- snapshots

Dict DevRoom::buy_snapshot(const SeatView& view) {
  const OwnSeatView& o = view.own;
  Dict s = Dict::object();
  s["gold"] = o.economy.gold;
  s["income"] = o.economy.income;
  s["income_bonus"] = o.economy.income_bonus;
  s["income_growth"] = o.economy.income_growth;
  s["tavern_tier"] = o.economy.tavern_tier;
  s["upgrade_cost"] = o.economy.upgrade_cost;
  s["frozen"] = o.economy.frozen;
  s["free_rerolls_used"] = o.economy.free_rerolls_used;
  s["blood_price_used"] = o.economy.blood_price_used;
  s["buy_discount_used"] = o.economy.buy_discount_used;
  s["skill_points"] = o.hero.skill_points;
  s["hero_id"] = o.hero.hero_id;
  s["unlocked_skills"] = string_list(o.hero.unlocked_ids);
  s["used_skills"] = string_list(o.hero.used_skills);
  s["tally"] = o.economy.tally.to_dict();
  s["hero_max_hp"] = o.hero.max_hp();
  s["hero_hp"] = o.hero.hp;
  s["level"] = o.hero.level;
  s["total_xp"] = o.hero.total_xp;
  s["xp"] = o.hero.xp;
  s["racial_row"] = string_list(o.rows.racial);
  s["general_row"] = string_list(o.rows.general);
  Dict board = Dict::array();
  for (const CombatUnit& u : o.board) {
    Dict unit = u.to_dict();
    unit["slot"] = u.slot;
    unit["instance_key"] = u.instance_key;
    board.push_back(std::move(unit));
  }
  s["board"] = std::move(board);
  // Both keys are always sent and at most one is filled, as a seat has a single pending choice; an
  // empty object means there is nothing to answer. "remaining" never drops below 1, so a
  // drafts_left of 0 is still sent as 1.
  Dict mutation = Dict::object(), play = Dict::object();
  if (o.pending && o.pending->kind == PendingChoice::Kind::MUTATION)
    mutation = Dict{{"options", string_list(o.pending->options)}, {"remaining", std::max(1, o.pending->drafts_left)}};
  if (o.pending && o.pending->kind == PendingChoice::Kind::PLAY_TARGET)
    play = Dict{{"source_key", o.pending->instance_key}};
  s["pending_mutation"] = std::move(mutation);
  s["pending_play_target"] = std::move(play);
  s["ended_turn"] = o.ended_turn;
  // The prices and usable skills the seat's screen shows, as the model quotes them.
  s["quotes"] = view.quotes.to_dict();
  return s;
}

void DevRoom::send_buy_state(int seat, int64_t now_ms) {
  if (is_bot(seat)) return;
  const SeatView view = _host->view_for(seat);
  Dict opponent = Dict::object();
  // Each rival overwrites the one before, which suits a room of two seats, where there is exactly
  // one.
  for (const RivalSeatView& r : view.rivals)
    opponent = Dict{{"hero_id", r.hero_id}, {"hero_hp", r.hp}, {"gold_edge", gold_edge(r.index)}, {"tavern_early", false}};
  // The client gets the time left rather than a clock time, so its own clock need not agree with
  // the server's. A deadline of 61500 at 60000 is sent as 1.5, and a deadline already passed as 0.
  const double left = static_cast<double>(std::max<int64_t>(0, _deadline_ms - now_ms)) / 1000.0;
  _send(seat, "buy_state",
        Dict{{"round", view.round}, {"state", buy_snapshot(view)}, {"opponent", opponent}, {"deadline_sec", left},
             {"events", Dict::array()}});
}

// ---- the hero pick

void DevRoom::begin(int64_t now_ms) {
  // If the model already stands in the buy phase, there is no pick to wait for, and open_buy_phase
  // replaces the deadline set here.
  _turn_mark_ms = now_ms;
  _deadline_ms = now_ms + _times.pick_ms;
  if (_host->model().state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
}

void DevRoom::pick_hero(int seat, const Dict& payload, int64_t now_ms) {
  // A pick that was not accepted ends here. After an accepted one the model may still be waiting
  // for other seats, so buying opens only once the phase has changed.
  if (!dev_room::answer_hero_pick(_ports[static_cast<size_t>(seat)], seat, payload, _send)) return;
  if (_host->model().state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
}

// ---- the buy phase

void DevRoom::open_buy_phase(int64_t now_ms) {
  _turn_mark_ms = now_ms;
  // A buy_ms above zero overrides the rules' timer; otherwise 45.5 seconds in the rules becomes
  // 45500 ms.
  const int64_t length = _times.buy_ms > 0 ? _times.buy_ms : static_cast<int64_t>(_rules.timers_buy_phase_sec() * 1000.0);
  _deadline_ms = now_ms + length;
  // The clients get their opening state before the bots move, so the "ready" updates below arrive
  // in a phase they already know.
  for (int s = 0; s < seat_count(); ++s) send_buy_state(s, now_ms);
  // The bots play their whole turn at once, through their own ports.
  for (int s = 0; s < seat_count(); ++s) {
    if (!_buyers[static_cast<size_t>(s)] || _host->model().state().phase != MatchPhase::BUY) continue;
    _buyers[static_cast<size_t>(s)]->play_turn();
    for (int other = 0; other < seat_count(); ++other)
      if (other != s && !is_bot(other)) _send(other, "opponent_update", Dict{{"ready", true}});
  }
  // If the bots closed the last open turns, no client intent will follow to start the fight, so it
  // starts here. With bots in every seat the later rounds run nested inside this call.
  if (_host->model().state().phase == MatchPhase::COMBAT) start_fight(now_ms);
}

// Expects the type in upper case, as combat_action makes it. An empty type counts as an attack, a
// target that is not an object becomes an empty one, and an unknown type gives nullopt, which the
// caller answers with BAD_COMMAND.
std::optional<Command> DevRoom::fight_command(int seat, const std::string& type, const Dict& action) {
  const Dict target = action.contains("target") && action["target"].is_object() ? action["target"] : Dict::object();
  if (type == "ATTACK" || type.empty()) return Command::fight_attack(seat, int_of(action, "attacker_uid", -1), target);
  if (type == "HERO_SKILL") {
    const Dict skill = action.contains("skill") && action["skill"].is_object() ? action["skill"] : Dict::object();
    return Command::fight_skill(seat, text_of(skill, "id"), target);
  }
  if (type == "END_TURN") return Command::fight_end_turn(seat);
  return std::nullopt;
}

// Only translates. It fills error and returns nullopt when no command can be formed, and leaves
// the question whether the move is legal to the model. Nothing in the match changes here.
std::optional<Command> DevRoom::intent_command(const SeatState& st, int seat, const std::string& intent,
                                               const Dict& p, std::string& error) {
  if (intent == "buy") {
    const std::string row = text_of(p, "row");
    // Any other row is refused instead of falling through to the general one, which would buy from
    // a row the client did not name.
    if (row != "racial" && row != "general") {
      error = error_code(MatchError::NO_OFFER);
      return std::nullopt;
    }
    Command c = Command::buy(seat, row == "racial" ? ShopRowId::RACIAL : ShopRowId::GENERAL, int_of(p, "index", -1),
                             int_of(p, "slot", -1), int_of(p, "target", -1));
    c.flag = bool_of(p, "blood_price");
    return c;
  }
  if (intent == "sell") return Command::sell(seat, int_of(p, "slot", -1));
  if (intent == "reroll") return Command::reroll(seat);
  // The intent carries no value, while the command takes the wanted state, so it is the opposite
  // of the present one. This is why a resend must not be applied twice: it would undo the first.
  if (intent == "freeze") return Command::freeze(seat, !st.economy.frozen);
  if (intent == "upgrade") return Command::upgrade(seat);
  if (intent == "move") return Command::move(seat, int_of(p, "from", -1), int_of(p, "to", -1), bool_of(p, "fuse"));
  if (intent == "split") return Command::split(seat, int_of(p, "slot", -1));
  if (intent == "end_turn") return Command::end_turn(seat);
  // Taken back while another seat still buys; the model refuses it once the round moved on.
  if (intent == "undo_end_turn") return Command::undo_end_turn(seat);
  if (intent == "unlock_skill") return Command::unlock_skill(seat, text_of(p, "skill_id"));
  if (intent == "choose_mutation") {
    const std::string id = text_of(p, "mutation_id");
    // The client names the option by id, but the model takes its position: with options a, b, c
    // the id c gives 2. An id that is not offered leaves -1, and the error then tells a wrong
    // choice from no choice pending.
    int index = -1;
    if (st.pending && st.pending->kind == PendingChoice::Kind::MUTATION)
      for (size_t i = 0; i < st.pending->options.size(); ++i)
        if (st.pending->options[i] == id) index = static_cast<int>(i);
    if (index < 0) {
      error = error_code(st.pending ? MatchError::BAD_CHOICE : MatchError::NO_CHOICE_PENDING);
      return std::nullopt;
    }
    return Command::choose_mutation(seat, index);
  }
  if (intent == "choose_play_target") {
    // The unit waiting for its target is found by its instance key, and the slot is read from the
    // board as it stands now. The payload's "slot" is the target, not the source.
    int source = -1;
    if (st.pending && st.pending->kind == PendingChoice::Kind::PLAY_TARGET)
      for (const CombatUnit& u : st.board)
        if (u.instance_key == st.pending->instance_key) source = u.slot;
    if (source < 0) {
      error = error_code(MatchError::NO_CHOICE_PENDING);
      return std::nullopt;
    }
    return Command::play(seat, source, int_of(p, "slot", -1));
  }
  if (intent == "cast_skill") {
    // The kind of target decides which field is used: flag for a hero, target for a unit's slot,
    // index for a bare slot. Any other kind leaves all three at their defaults.
    Command c = Command::cast(seat, text_of(p, "skill_id"));
    const Dict target = p.is_object() && p.contains("target") ? p["target"] : Dict::object();
    const std::string kind = text_of(target, "kind");
    if (kind == "hero") c.flag = true;
    if (kind == "unit") c.target = int_of(target, "slot", -1);
    if (kind == "slot") c.index = int_of(target, "slot", -1);
    return c;
  }
  error = error_code(MatchError::BAD_COMMAND);
  return std::nullopt;
}

// A non-empty error means the command never reached the model, so out is an empty Outcome and the
// text decides. The full state goes out on a refusal too, which lets the client drop whatever it
// had already shown.
void DevRoom::buy_answer(int seat, const std::string& intent, const Outcome& out, int client_seq,
                         const std::string& error) {
  if (is_bot(seat)) return;
  const bool ok = error.empty() && out.ok();
  _send(seat, "buy_update",
        Dict{{"intent", intent},
             {"ok", ok},
             {"error", ok ? "" : (error.empty() ? error_code(out.error) : error)},
             {"events", event_list(out.seat_combat_events(seat))},
             {"client_seq", client_seq},
             {"state", buy_snapshot(_host->view_for(seat))}});
}

void DevRoom::buy_intent(int seat, const Dict& payload, int64_t now_ms) {
  const std::string intent = text_of(payload, "intent");
  const int seq = seq_of(payload);
  if (_result.over) return buy_answer(seat, intent, Outcome{MatchError::WRONG_PHASE, {}, {}, {}, "", {}}, seq);
  // An intent already taken (a resend after a drop) is answered with the seat as it stands, not taken twice.
  if (seq > 0 && seq <= _last_seq[static_cast<size_t>(seat)]) return buy_answer(seat, intent, Outcome{}, seq);
  std::string error;
  const std::optional<Command> command = intent_command(_ports[static_cast<size_t>(seat)].state(), seat, intent, payload, error);
  // Returns before _last_seq moves, so the same number can still be used for a well-formed intent.
  if (!command) return buy_answer(seat, intent, Outcome{}, seq, error);
  const Outcome out = _ports[static_cast<size_t>(seat)].apply(*command);
  // Intents and fight actions share the client's one rising counter.
  _last_seq[static_cast<size_t>(seat)] = std::max(_last_seq[static_cast<size_t>(seat)], seq);
  // The answer must go out before after_buy_command, which may send the round's end and the start
  // of the fight; the client would otherwise get its own update last.
  buy_answer(seat, intent, out, seq);
  if (out.ok()) after_buy_command(seat, out, now_ms);
}

// Call it after each accepted buy command, with that command's own outcome: when the command
// closed the buy phase, the closing steps of all seats are read from it. The round_end message
// answers no intent, so it repeats the last number taken from the seat.
void DevRoom::after_buy_command(int seat, const Outcome& out, int64_t now_ms) {
  if (_ports[static_cast<size_t>(seat)].state().ended_turn)
    for (int other = 0; other < seat_count(); ++other)
      if (other != seat && !is_bot(other)) _send(other, "opponent_update", Dict{{"ready", true}});
  if (_host->model().state().phase != MatchPhase::COMBAT) return;
  // The last turn ended: each seat gets the closing steps of its own board.
  for (int s = 0; s < seat_count(); ++s)
    if (!is_bot(s))
      _send(s, "buy_update",
            Dict{{"intent", "round_end"},
                 {"ok", true},
                 {"error", ""},
                 {"events", event_list(out.seat_combat_events(s))},
                 {"client_seq", _last_seq[static_cast<size_t>(s)]},
                 {"state", buy_snapshot(_host->view_for(s))}});
  start_fight(now_ms);
}

// ---- the fight

Dict DevRoom::combat_start_payload(int seat, bool resumed) const {
  // "initial_state" is the board as the fight opened and "state" the board now. A resumed client
  // gets no events, because it continues from the present state instead of playing the opening
  // again. Without a fight, or with a negative side, side 0 is sent.
  const MatchFight* fight = _host->model().fight();
  Dict heroes = Dict::array();
  for (int side : {0, 1}) {
    const size_t s = static_cast<size_t>(side);
    heroes.push_back(Dict{{"side", side},
                          {"hero_id", fight ? fight->state.hero_ids[s] : ""},
                          {"hp", fight ? fight->state.hero_hp[s] : 0}});
  }
  return Dict{{"round", round()},
              {"side", fight ? std::max(0, fight->side_of(seat)) : 0},
              {"initial_state", _fight_opening},
              {"state", fight ? fight->state.to_dict() : Dict::object()},
              {"events", resumed ? Dict::array() : event_list(_fight_opening_events)},
              {"heroes", heroes},
              {"resumed", resumed}};
}

void DevRoom::start_fight(int64_t now_ms) {
  const MatchModel& model = _host->model();
  std::vector<int> alive;
  for (const SeatState& s : model.state().seats)
    if (s.alive) alive.push_back(s.index);
  // With fewer than two seats standing there is nothing to fight, and settling the round lets the
  // model decide the match.
  if (alive.size() < 2) return finish_round(now_ms);
  const Outcome out = _host->start_fight(alive[0], alive[1]);
  if (!out.ok() || !model.fight()) return finish_match(-1, "server_error");
  // The opening is kept because a client that comes back in mid-fight needs it again, when the
  // live state has long moved on.
  _fight_opening = model.fight_opening(alive[0], alive[1], model.fight()->seed).to_dict();
  _fight_opening_events = out.combat_events;
  _fight_moves = 0;
  _turn_mark_ms = now_ms;
  // Must come before the bots play: their moves are sent as combat_events, which make sense only
  // to a client that has the opening.
  for (int s = 0; s < seat_count(); ++s)
    if (!is_bot(s)) _send(s, "combat_start", combat_start_payload(s, false));
  play_bots_in_fight(now_ms);
}

void DevRoom::reject_action(int seat, const std::string& error, int client_seq, const std::string& detail) {
  if (is_bot(seat)) return;
  _send(seat, "action_rejected", Dict{{"error", error}, {"detail", detail}, {"client_seq", client_seq}});
}

// Call it after the move was applied, since it sends the state that resulted. Only the acting seat
// gets client_seq; moves made by the server pass -1 as by_seat, so nobody does. It also advances
// the move count, which feeds the fight's bound and the bots' seeds.
void DevRoom::broadcast_move(const Dict& action, const Outcome& out, int by_seat, int client_seq, int64_t now_ms) {
  const MatchFight* fight = _host->model().fight();
  const Dict state = fight ? fight->state.to_dict() : Dict::object();
  for (int s = 0; s < seat_count(); ++s) {
    if (is_bot(s)) continue;
    Dict p{{"action", action}, {"state", state}, {"events", event_list(out.combat_events)}};
    if (s == by_seat) p["client_seq"] = client_seq;
    _send(s, "combat_events", p);
  }
  ++_fight_moves;
  _turn_mark_ms = now_ms;
}

// Charges the time since the last mark to the side to move, at most what its turn has left. With a
// limit of 60000, 50000 used and 15000 passed, 10000 is charged. Moving the mark to now keeps the
// same milliseconds from being charged twice.
void DevRoom::charge_clock(int64_t now_ms) {
  const MatchFight* fight = _host->model().fight();
  if (!fight || fight->over()) return;
  const int64_t used = std::max<int64_t>(0, now_ms - _turn_mark_ms);
  const int left = std::max(0, fight->turn_limit_ms() - fight->turn_used_ms());
  const int ms = static_cast<int>(std::min<int64_t>(used, left));
  _turn_mark_ms = now_ms;
  if (ms > 0) _host->fight_clock(ms);
}

void DevRoom::combat_action(int seat, const Dict& payload, int64_t now_ms) {
  const int seq = seq_of(payload);
  const Dict action = payload.is_object() && payload.contains("action") && payload["action"].is_object()
                          ? payload["action"]
                          : Dict::object();
  const MatchModel& model = _host->model();
  const MatchFight* fight = model.fight();
  if (!fight || fight->over() || _result.over) return reject_action(seat, error_code(MatchError::NO_FIGHT), seq);
  // An action already taken (a resend) is not taken twice.
  if (seq > 0 && seq <= _last_seq[static_cast<size_t>(seat)]) return reject_action(seat, "busy", seq);
  std::string type = text_of(action, "type");
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Clients may not declare a timeout; the server alone ends a turn by the clock, in
  // time_out_fight_turn.
  if (type == "TIMEOUT") return reject_action(seat, error_code(MatchError::SERVER_ONLY), seq);
  const int my_side = fight->side_of(seat);
  // The side is optional but must match when sent. One that is not a whole number reads as -2,
  // which is neither side 0 nor side 1.
  if (action.contains("side") && int_of(action, "side", -2) != my_side)
    return reject_action(seat, error_code(MatchError::WRONG_SEAT), seq);
  const std::optional<Command> fight_move = fight_command(seat, type, action);
  if (!fight_move) return reject_action(seat, error_code(MatchError::BAD_COMMAND), seq);
  const Command& command = *fight_move;
  if (fight->side_of(seat) != fight->side_to_move()) return reject_action(seat, error_code(MatchError::NOT_YOUR_TURN), seq);
  // The clock is charged before the move is tried, so an action that comes after the time ran out
  // is refused even if no tick has run since. The turn is then closed, the bots go on, and the
  // client hears that it is not its turn.
  charge_clock(now_ms);
  if (model.fight() && model.fight()->time_up()) {
    time_out_fight_turn(now_ms);
    play_bots_in_fight(now_ms);
    return reject_action(seat, error_code(MatchError::NOT_YOUR_TURN), seq);
  }
  const Outcome out = _ports[static_cast<size_t>(seat)].apply(command);
  if (!out.ok()) return reject_action(seat, error_code(out.error), seq, out.detail);
  // Only an accepted action uses up its number, so a refused one can be sent again under the same
  // number.
  if (seq > 0) _last_seq[static_cast<size_t>(seat)] = seq;
  // The other clients get the action as it was sent, with the side set from the seat.
  Dict record = action;
  record["side"] = my_side;
  broadcast_move(record, out, seat, seq, now_ms);
  play_bots_in_fight(now_ms);
}

void DevRoom::time_out_fight_turn(int64_t now_ms) {
  const MatchModel& model = _host->model();
  const MatchFight* fight = model.fight();
  if (!fight || fight->over()) return;
  // Read before the timeout, which may hand the move to the other side; the record must name the
  // side that ran out.
  const int side = fight->side_to_move();
  const int left = fight->turn_limit_ms() - fight->turn_used_ms();
  // The rest of the turn is charged first, so the model's clock stands at the limit when the
  // timeout is applied.
  if (left > 0) _host->fight_clock(left);
  const Outcome out = _host->fight_timeout();
  if (out.ok()) broadcast_move(Dict{{"type", "TIMEOUT"}, {"side", side}}, out, -1, 0, now_ms);
}

void DevRoom::play_bots_in_fight(int64_t now_ms) {
  const MatchModel& model = _host->model();
  // The match's move cap closes a long fight; one that outlasts it (its
  // closing end turns did not end it) the room closes by its own record.
  const int bound = std::max(1, model.setup().fight_move_cap) + model.setup().closing_end_turns;
  // The fight is fetched again on each pass, because the move just applied may have ended it. A
  // cap of 100 with 2 closing turns gives a bound of 102 moves.
  for (const MatchFight* fight = model.fight(); fight && !fight->over(); fight = model.fight()) {
    const int seat = fight->seat_on(fight->side_to_move());
    if (_fight_moves >= bound) {
      const int side = fight->side_to_move();
      const Outcome out = _host->close_fight();
      if (out.ok()) broadcast_move(Dict{{"type", "END_TURN"}, {"side", side}}, out, -1, 0, now_ms);
      break;
    }
    if (!is_bot(seat)) return;  // a client's turn: its action or the clock moves the fight on
    // The thinking time is only booked on the model's clock. Nothing waits, so several bot moves
    // can go out in one call.
    _host->fight_clock(_times.bot_think_ms);
    // The seed depends on the fight and the number of moves made, so the choice does not hang on
    // any outside randomness, and each move gets a seed of its own.
    DetRng rng(RoyaleFightSim::ai_step_seed(fight->seed, _fight_moves));
    const std::optional<CombatAction> move = _fighters[static_cast<size_t>(seat)]->decide(rng);
    const std::optional<Command> command = move ? FightSeatPlayer::command_for(seat, *move) : std::nullopt;
    // A bot without a move, or with one that cannot become a command, is handled like a refused
    // command: its turn times out below and the fight goes on.
    const Outcome out = command ? _ports[static_cast<size_t>(seat)].apply(*command) : Outcome{MatchError::FIGHT_REFUSED, {}, {}, {}, "", {}};
    if (out.ok()) {
      broadcast_move(move->to_dict(), out, -1, 0, now_ms);
      continue;
    }
    time_out_fight_turn(now_ms);
  }
  // Reached only when the fight ended or hit the bound, as a client's turn returns from inside the
  // loop. A fight that is still open at the bound closes the whole match, and the model names the
  // winner.
  if (!model.fight() || model.fight()->over()) {
    finish_round(now_ms);
  } else if (_fight_moves >= bound) {
    _host->close_match();
    finish_match(model.state().winner, "round_limit");
  }
}

void DevRoom::finish_round(int64_t now_ms) {
  const MatchModel& model = _host->model();
  // Taken before settling, which may change the model's round; the limit has to be checked against
  // the round that was fought.
  const int fought = model.state().round;
  // The model's settlement applies the round's fatigue and ends the match at
  // one seat standing or at the round limit.
  _host->settle(RoundSettlement{});
  if (model.game_over()) {
    int standing = 0;
    for (const SeatState& s : model.state().seats) standing += s.alive ? 1 : 0;
    // With two seats standing at the limit the reason is "round_limit". If the last fight left one
    // seat, it is "hero_dead", even in the limit's own round.
    const bool at_limit = standing > 1 && model.round_limit_reached(fought);
    return finish_match(model.state().winner, at_limit ? "round_limit" : "hero_dead");
  }
  // The model must open the round first, since open_buy_phase sends snapshots of it straight away.
  _host->open_round();
  open_buy_phase(now_ms);
}

void DevRoom::finish_match(int winner, const std::string& reason) {
  // The first result stands, so a forfeit or a late call cannot change a match that is decided. A
  // winner of -1 means nobody won.
  if (_result.over) return;
  _result.over = true;
  _result.winner = winner;
  _result.reason = reason;
  _result.rounds = round();
}

void DevRoom::forfeit(int seat, const std::string& reason) {
  if (_result.over) return;
  // seat -1: nobody is left to win (every client went away). Otherwise the
  // model lets the seat go and names the one standing the winner.
  if (seat < 0) return finish_match(-1, reason);
  if (!_host->model().game_over() && _host->model().seat(seat).alive) _host->retire_seat(seat);
  int winner = _host->model().state().winner;
  // If the match goes on in the model after the seat left, the winner is taken from the other
  // living seats; when seat 0 of two leaves, that is seat 1.
  if (!_host->model().game_over())
    for (int s = 0; s < seat_count(); ++s)
      if (s != seat && _host->model().seat(s).alive) winner = s;
  finish_match(winner, reason);
}

// ---- time

void DevRoom::tick(int64_t now_ms) {
  if (_result.over) return;
  const MatchModel& model = _host->model();
  switch (model.state().phase) {
    case MatchPhase::HERO_SELECT: {
      if (now_ms < _deadline_ms) return;
      // Time is up: a seat that did not pick takes the first hero it was offered.
      for (int s = 0; s < seat_count() && model.state().phase == MatchPhase::HERO_SELECT; ++s) {
        const SeatState& st = model.seat(s);
        if (!st.hero.hero_id.empty() || st.hero.offers.empty()) continue;
        // Copied rather than referenced, as applying the pick may change the offers it came from,
        // and the name is still needed for the message.
        const std::string hero = st.hero.offers.front();
        if (_ports[static_cast<size_t>(s)].apply(Command::choose_hero(s, hero)).ok() && !is_bot(s))
          _send(s, "hero_accepted", Dict{{"hero_id", hero}});
      }
      if (model.state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
      return;
    }
    case MatchPhase::BUY: {
      if (now_ms < _deadline_ms) return;
      for (int s = 0; s < seat_count() && model.state().phase == MatchPhase::BUY; ++s) {
        const SeatState& st = model.seat(s);
        if (!st.alive || st.ended_turn) continue;
        const Outcome out = _ports[static_cast<size_t>(s)].apply(Command::end_turn(s));
        if (out.ok()) {
          // The same answer and follow-up as for a client's own end_turn, so the client needs no
          // special case for the clock. No intent asked for it, hence the last number taken.
          buy_answer(s, "end_turn", out, _last_seq[static_cast<size_t>(s)]);
          after_buy_command(s, out, now_ms);
        }
      }
      return;
    }
    case MatchPhase::COMBAT: {
      const MatchFight* fight = model.fight();
      if (!fight || fight->over()) return;
      // Time since the mark has not been charged yet, so it is compared with what the turn has
      // left: with 60000 allowed and 45000 used, the turn ends 15000 ms after the mark.
      const int left = fight->turn_limit_ms() - fight->turn_used_ms();
      if (now_ms - _turn_mark_ms < left) return;
      time_out_fight_turn(now_ms);
      play_bots_in_fight(now_ms);
      return;
    }
    case MatchPhase::GAME_OVER: return;
  }
}

// ---- coming back

void DevRoom::resend_view(int seat, int64_t now_ms) {
  // Sends a full view, so the client needs none of the messages it missed. The deadline and the
  // turn mark stay as they are: coming back buys no extra time. In the other phases nothing is
  // sent.
  if (is_bot(seat)) return;
  switch (_host->model().state().phase) {
    case MatchPhase::BUY: return send_buy_state(seat, now_ms);
    case MatchPhase::COMBAT:
      if (_host->model().fight()) _send(seat, "combat_start", combat_start_payload(seat, true));
      return;
    default: return;
  }
}

// ---- the log

Dict DevRoom::log_record() const {
  // Holds what replay needs to build the same match. "bot" and "difficulty" belong to it because
  // setup_of derives a bot's income edge from them. The rules and catalogs are not included, so
  // replay must be given the ones the match was played with.
  Dict seats = Dict::array();
  for (const DevRoomSeat& s : _seats)
    seats.push_back(Dict{{"name", s.name}, {"faction", s.faction}, {"bot", s.bot}, {"difficulty", s.difficulty}});
  Dict commands = Dict::array();
  for (const Command& c : _host->model().log()) commands.push_back(c.to_dict());
  return Dict{{"seed", _seed},
              {"seats", seats},
              {"log", commands},
              {"result", Dict{{"over", _result.over}, {"winner", _result.winner}, {"reason", _result.reason}}},
              {"fingerprint", fingerprint()}};
}

DevRoom::Replayed DevRoom::replay(const Dict& log, const GameRules& rules, const MatchCatalogs& catalogs) {
  Replayed r;
  // The shape is checked before anything is read. The seed must be an unsigned whole number; a
  // negative one or a fraction is refused.
  if (!log.is_object() || !log.contains("seed") || !log["seed"].is_number_unsigned() || !log.contains("seats") ||
      !log["seats"].is_array() || !log.contains("log") || !log["log"].is_array()) {
    r.error = "not a room log";
    return r;
  }
  std::vector<DevRoomSeat> seats;
  for (const Dict& s : log["seats"])
    seats.push_back(DevRoomSeat{text_of(s, "name"), text_of(s, "faction"), bool_of(s, "bot"), text_of(s, "difficulty")});
  const uint64_t seed = log["seed"].get<uint64_t>();
  // The setup has to be the one the room was played with, or the commands would meet a different
  // match. A log without a mode is read as one of this room's.
  MatchHost host(text_of(log, "mode") == "online_royale" ? DevRoyaleRoom::setup_of(seed, seats, rules)
                                                        : setup_of(seed, seats, rules),
                 catalogs, FightResolver{});
  size_t index = 0;
  // Stops at the first command that cannot be read or applied, since the later ones build on it.
  // Positions count from 0, so a failing third entry is reported as record 2.
  for (const Dict& entry : log["log"]) {
    const std::optional<Command> c = Command::from_dict(entry);
    if (!c || !host.replay(*c).ok()) {
      r.error = "record " + std::to_string(index) + " does not replay";
      return r;
    }
    ++index;
  }
  // Here ok means only that each command applied. The fingerprint is returned for the caller to
  // compare with the recorded one; no comparison is made here.
  r.ok = true;
  r.fingerprint = host.model().state_fingerprint();
  r.winner = host.model().state().winner;
  return r;
}
