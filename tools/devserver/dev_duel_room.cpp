/*
 * Runs a match from the hero pick to its result by turning client messages and clock time into
 * commands on one hosted model. Control goes in a ring: open_buy_phase() sends the states and lets
 * the bots buy, the last end of turn leads to start_fight(), play_bots_in_fight() goes on until a
 * client must move, and finish_round() opens the next buy phase or ends the match. Messages and
 * tick() enter that ring at the model's current phase, which is read again after commands because
 * one command can move the match several steps on.
 */
#include "dev_duel_room.h"

#include <algorithm>
#include <limits>

#include "dev_room_common.h"
#include "dev_royale_room.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/bots/hosted_duel.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/det_rng.h"
#include "model/match/match_fight.h"
#include "model/net/client_messages.h"
#include "model/net/match_messages.h"
#include "model/net/wire_names.h"

namespace {

// A missing key and a value of another type both read as false; a number or a text is not
// converted.
bool bool_of(const Dict& d, const char* key) {
  if (!d.is_object()) return false;
  const auto it = d.find(key);
  return it != d.end() && it->is_boolean() && it->get<bool>();
}

using dev_room::text_of;

}  // namespace

MatchSetup DevDuelRoom::setup_of(uint64_t seed, const std::vector<DevRoomSeat>& seats, const GameRules& rules) {
  MatchSetup setup;
  setup.seed = seed;
  setup.rules = rules;
  setup.hero_draft = false;
  setup.external_fights = true;
  setup.seats.clear();
  // The seats are added in the room's order, so a seat index means the same seat in the room, the
  // model and the log.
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

DevDuelRoom::DevDuelRoom(uint64_t seed, std::vector<DevRoomSeat> seats, const GameRules& rules, const MatchCatalogs& catalogs,
                 DevRoomTimes times, Send send)
    : _seats(std::move(seats)), _rules(rules), _times(times), _send(std::move(send)), _seed(seed) {
  _host = std::make_unique<MatchHost>(setup_of(seed, _seats, rules), catalogs, FightResolver{});
  // The seed is read back from the model, so log_record() writes the one the match really runs on.
  _seed = _host->model().seed();
  for (int i = 0; i < _host->seat_count(); ++i) {
    _ports.push_back(_host->port(i));
    _last_seq.push_back(0);
    // Stands for "never paused". Half the minimum leaves room for now minus this value, which
    // would overflow int64 with the full minimum, and the difference is still far longer than the
    // cooldown.
    _pause_ended_ms.push_back(std::numeric_limits<int64_t>::min() / 2);
    const DevRoomSeat& s = _seats[static_cast<size_t>(i)];
    _buyers.push_back(s.bot ? std::make_unique<BotSeatPlayer>(_host->bot_port(i), s.difficulty) : nullptr);
    _fighters.push_back(s.bot ? std::make_unique<FightSeatPlayer>(_host->bot_port(i), s.difficulty) : nullptr);
  }
}

const std::string& DevDuelRoom::faction_of(int seat) const { return _host->model().seat(seat).faction; }

std::string DevDuelRoom::hero_of(int seat) const { return _host->model().seat(seat).hero.hero_id; }

int DevDuelRoom::round() const { return _host->model().state().round; }

std::string DevDuelRoom::phase_name() const { return dev_room::phase_name(_host->model().state().phase, _result.over); }

// ---- snapshots

void DevDuelRoom::send_buy_state(int seat, int64_t now_ms) {
  if (is_bot(seat)) return;
  const SeatView view = _host->view_for(seat);
  BuyStatePayload p;
  p.round = view.round;
  p.state = BuySnapshot::of(view).to_dict();
  for (const RivalSeatView& r : view.rivals)
    p.opponent = OpponentSummary{r.hero_id, r.hp, gold_edge(r.index), AIPolicy::tavern_early(view.round, r.tavern_tier), {}, {}, {}};
  // Clients get the time left, not a clock reading, so their clocks need not agree with the
  // server's. A deadline of 65000 read at 50500 is sent as 14.5, and one already past as 0.
  p.deadline_sec = static_cast<double>(std::max<int64_t>(0, _deadline_ms - now_ms)) / 1000.0;
  _send(seat, wire::BUY_STATE, p.to_dict());
}

// ---- the hero pick

void DevDuelRoom::begin(int64_t now_ms) {
  _turn_mark_ms = now_ms;
  _deadline_ms = now_ms + _times.pick_ms;
  // The match may already stand in the buy phase, when no seat is left to pick. No pick message
  // would come to open it then, so it is opened here.
  if (_host->model().state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
}

void DevDuelRoom::pick_hero(int seat, const Dict& payload, int64_t now_ms) {
  if (!dev_room::answer_hero_pick(_ports[static_cast<size_t>(seat)], seat, payload, _send)) return;
  if (_host->model().state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
}

// ---- the buy phase

void DevDuelRoom::open_buy_phase(int64_t now_ms) {
  // A new phase starts its clocks afresh: a pause does not outlast the phase it was asked in.
  if (paused()) lift_pause(now_ms);
  _turn_mark_ms = now_ms;
  // A positive buy_ms takes the place of the rules' length, which is in seconds: 45 there becomes
  // 45000 ms.
  const int64_t length = _times.buy_ms > 0 ? _times.buy_ms : static_cast<int64_t>(_rules.timers_buy_phase_sec() * 1000.0);
  _deadline_ms = now_ms + length;
  // The states go out before the bots move, so a client has its buy state before it hears that a
  // rival is ready or that a fight begins.
  for (int s = 0; s < seat_count(); ++s) send_buy_state(s, now_ms);
  // The bots play their whole turn at once, through their own ports.
  for (int s = 0; s < seat_count(); ++s) {
    // The phase is checked again for each bot, since the turn of the one before may have been the
    // last the buy phase waited for.
    if (!_buyers[static_cast<size_t>(s)] || _host->model().state().phase != MatchPhase::BUY) continue;
    _buyers[static_cast<size_t>(s)]->play_turn();
    for (int other = 0; other < seat_count(); ++other)
      if (other != s && !is_bot(other)) _send(other, wire::OPPONENT_UPDATE, Dict{{"ready", true}});
  }
  // When the bots' turns were the last ones missing, no client message follows to start the fight,
  // so it starts from here.
  if (_host->model().state().phase == MatchPhase::COMBAT) start_fight(now_ms);
}

void DevDuelRoom::buy_answer(int seat, const std::string& intent, const Outcome& out, int client_seq,
                         const std::string& error) {
  if (is_bot(seat)) return;
  // A payload that could not be read arrives with an empty Outcome and an error text. The text
  // therefore decides first, and the outcome's own code is used only without one.
  const bool ok = error.empty() && out.ok();
  const BuyAnswer answer{intent,      ok, ok ? "" : (error.empty() ? error_code(out.error) : error), out.seat_combat_events(seat),
                         client_seq, BuySnapshot::of(_host->view_for(seat)).to_dict()};
  _send(seat, wire::BUY_UPDATE, answer.to_dict());
}

void DevDuelRoom::buy_intent(int seat, const Dict& payload, int64_t now_ms) {
  const BuyIntent in = BuyIntent::from_dict(payload);
  const std::string& intent = in.intent;
  const int seq = in.client_seq;
  if (_result.over) return buy_answer(seat, intent, Outcome{MatchError::WRONG_PHASE, {}, {}, {}, "", {}}, seq);
  // An intent already taken (a resend after a drop) is answered with the seat as it stands, not taken twice.
  if (seq > 0 && seq <= _last_seq[static_cast<size_t>(seat)]) return buy_answer(seat, intent, Outcome{}, seq);
  // The payload is read against the seat's present state. An intent that gives no command is
  // answered with the reader's error and does not use up its number.
  const BuyIntent::Read read = in.command(seat, _ports[static_cast<size_t>(seat)].state());
  if (!read.command) return buy_answer(seat, intent, Outcome{}, seq, read.error);
  const Outcome out = _ports[static_cast<size_t>(seat)].apply(*read.command);
  // Intents and fight actions share the client's one rising counter.
  _last_seq[static_cast<size_t>(seat)] = std::max(_last_seq[static_cast<size_t>(seat)], seq);
  buy_answer(seat, intent, out, seq);
  if (out.ok()) after_buy_command(seat, out, now_ms);
}

void DevDuelRoom::after_buy_command(int seat, const Outcome& out, int64_t now_ms) {
  if (_ports[static_cast<size_t>(seat)].state().ended_turn)
    for (int other = 0; other < seat_count(); ++other)
      if (other != seat && !is_bot(other)) _send(other, wire::OPPONENT_UPDATE, Dict{{"ready", true}});
  // The model itself changes the phase when the last seat has ended its turn. Until then nothing
  // more is to be done after a purchase.
  if (_host->model().state().phase != MatchPhase::COMBAT) return;
  // The last turn ended: each seat gets the closing steps of its own board.
  for (int s = 0; s < seat_count(); ++s)
    if (!is_bot(s))
      _send(s, wire::BUY_UPDATE,
            BuyAnswer{wire::INTENT_ROUND_END, true, "", out.seat_combat_events(s), _last_seq[static_cast<size_t>(s)],
                      BuySnapshot::of(_host->view_for(s)).to_dict()}
                .to_dict());
  start_fight(now_ms);
}

// ---- the fight

Dict DevDuelRoom::combat_start_payload(int seat, bool resumed, bool with_opening) const {
  CombatStartPayload p = dev_room::fight_start_of(_host->model().fight(), seat, round());
  if (with_opening) p.initial_state = _fight_opening;
  if (!resumed) p.events = _fight_opening_events;
  p.resumed = resumed;
  return p.to_dict();
}

void DevDuelRoom::start_fight(int64_t now_ms) {
  const MatchModel& model = _host->model();
  std::vector<int> alive;
  for (const SeatState& s : model.state().seats)
    if (s.alive) alive.push_back(s.index);
  // Without two living seats there is nobody to fight, so the round goes straight to its
  // settlement, which can end the match.
  if (alive.size() < 2) return finish_round(now_ms);
  if (paused()) lift_pause(now_ms);
  const Outcome out = _host->start_fight(alive[0], alive[1]);
  if (!out.ok() || !model.fight()) return finish_match(-1, "server_error");
  // The opening is kept beside the running fight because resend_view() sends it to a seat that
  // comes back after moves have been made.
  _fight_opening = model.fight_opening(alive[0], alive[1], model.fight()->seed).to_dict();
  _fight_opening_events = out.combat_events;
  // This count does two jobs: it is held against the move cap, and it goes into the seed of each
  // bot decision. It has to start at 0 for every fight.
  _fight_moves = 0;
  _turn_mark_ms = now_ms;
  // One payload for both seats, only the side told apart: the whole fight is
  // not built twice, and the opening is lent to it, not copied.
  Dict start;
  for (int s = 0; s < seat_count(); ++s) {
    if (is_bot(s)) continue;
    // The first client's payload is built without the opening, which is then moved in. A later
    // client's differs only in "side", where the max turns a negative side into 0.
    if (start.is_null()) {
      start = combat_start_payload(s, false, false);
      start["initial_state"] = std::move(_fight_opening);
    } else {
      start["side"] = std::max(0, model.fight()->side_of(s));
    }
    _send(s, wire::COMBAT_START, start);
  }
  // The opening has to come back before the bots play and before a seat can rejoin, or
  // combat_start_payload() would send an empty one. With no client seat the payload stays null and
  // the opening never left its member.
  if (start.is_object()) _fight_opening = std::move(start["initial_state"]);
  play_bots_in_fight(now_ms);
}

void DevDuelRoom::reject_action(int seat, const std::string& error, int client_seq, const std::string& detail) {
  if (is_bot(seat)) return;
  _send(seat, wire::ACTION_REJECTED, ActionRejected{error, detail, client_seq}.to_dict());
}

void DevDuelRoom::broadcast_move(const Dict& action, const Outcome& out, int by_seat, int client_seq, int64_t now_ms) {
  // The move may have ended the fight and left none to show; the state is then sent as an empty
  // object.
  const MatchFight* fight = _host->model().fight();
  // Built once for every seat (the mover's with its action number), not copied per seat.
  Dict p = CombatEventsPayload{action, fight ? fight->state.to_dict() : Dict::object(), out.combat_events, std::nullopt}
               .to_dict();
  for (int s = 0; s < seat_count(); ++s) {
    if (is_bot(s)) continue;
    // Only the mover gets its action number back, and it is taken out again before the next seat
    // is served. Callers pass -1 as by_seat for moves no client asked for, and then nobody gets
    // one.
    if (s == by_seat) p["client_seq"] = client_seq;
    _send(s, wire::COMBAT_EVENTS, p);
    if (s == by_seat) p.erase("client_seq");
  }
  // Time-outs and closing turns come through here too, so they count towards the cap like played
  // moves.
  ++_fight_moves;
  _turn_mark_ms = clock_now(now_ms);
}

// Charges the time since the last mark to the side to move, never more than its turn has left.
// With a limit of 30000, 22000 used and 9500 passed, it charges 8000, and the turn is then used
// up. During a pause clock_now() stands at the pause's start, so a second action in the same pause
// is charged nothing.
void DevDuelRoom::charge_clock(int64_t now_ms) {
  const MatchFight* fight = _host->model().fight();
  if (!fight || fight->over()) return;
  const int64_t used = std::max<int64_t>(0, clock_now(now_ms) - _turn_mark_ms);
  const int left = std::max(0, fight->turn_limit_ms() - fight->turn_used_ms());
  const int ms = static_cast<int>(std::min<int64_t>(used, left));
  _turn_mark_ms = clock_now(now_ms);
  if (ms > 0) _host->fight_clock(ms);
}

void DevDuelRoom::combat_action(int seat, const Dict& payload, int64_t now_ms) {
  const CombatActionMessage in = CombatActionMessage::from_dict(payload);
  const int seq = in.client_seq;
  const Dict& action = in.action;
  const MatchModel& model = _host->model();
  const MatchFight* fight = model.fight();
  if (!fight || fight->over() || _result.over) return reject_action(seat, error_code(MatchError::NO_FIGHT), seq);
  // An action already taken (a resend) is not taken twice.
  if (seq > 0 && seq <= _last_seq[static_cast<size_t>(seat)]) return reject_action(seat, "busy", seq);
  // The side is taken before the command is applied, as the fight may be over or gone when the
  // move is recorded below.
  const int my_side = fight->side_of(seat);
  const BuyIntent::Read read = in.command(seat, my_side);
  if (!read.command) return reject_action(seat, read.error, seq);
  const Command& command = *read.command;
  // This test must come before the charge: otherwise a message from the waiting seat would make
  // time run into the model on the other side's turn.
  if (fight->side_of(seat) != fight->side_to_move()) return reject_action(seat, error_code(MatchError::NOT_YOUR_TURN), seq);
  charge_clock(now_ms);
  // The time was charged first so that an action arriving after the turn ran out meets the
  // time-out instead of being played. The fight then goes on without it, and the sender is told
  // that it is no longer its turn.
  if (model.fight() && model.fight()->time_up()) {
    time_out_fight_turn(now_ms);
    play_bots_in_fight(now_ms);
    return reject_action(seat, error_code(MatchError::NOT_YOUR_TURN), seq);
  }
  const Outcome out = _ports[static_cast<size_t>(seat)].apply(command);
  if (!out.ok()) return reject_action(seat, error_code(out.error), seq, out.detail);
  // The number is kept only for an accepted action, so a refused one may be corrected and sent
  // again under the same number.
  if (seq > 0) _last_seq[static_cast<size_t>(seat)] = seq;
  Dict record = action;
  // The side comes from the seat and replaces any "side" the client wrote into its action.
  record["side"] = my_side;
  broadcast_move(record, out, seat, seq, now_ms);
  play_bots_in_fight(now_ms);
}

void DevDuelRoom::time_out_fight_turn(int64_t now_ms) {
  const MatchModel& model = _host->model();
  const MatchFight* fight = model.fight();
  if (!fight || fight->over()) return;
  const int side = fight->side_to_move();
  const int left = fight->turn_limit_ms() - fight->turn_used_ms();
  // The rest of the turn is charged first, so the model has the whole limit as used when the
  // time-out reaches it: 22000 of 30000 used adds 8000.
  if (left > 0) _host->fight_clock(left);
  const Outcome out = _host->fight_timeout();
  if (out.ok()) broadcast_move(Dict{{"type", "TIMEOUT"}, {"side", side}}, out, -1, 0, now_ms);
}

void DevDuelRoom::play_bots_in_fight(int64_t now_ms) {
  const MatchModel& model = _host->model();
  // The match's move cap closes a long fight; one that outlasts it (its
  // closing end turns did not end it) the room closes by its own record.
  const int bound = model.fight_close_after();
  // The fight is fetched from the model again for every turn, because the move just applied may
  // have ended it or taken it away.
  for (const MatchFight* fight = model.fight(); fight && !fight->over(); fight = model.fight()) {
    const int seat = fight->seat_on(fight->side_to_move());
    // The cap is tested before asking whose turn it is, so a long fight is closed on a client's
    // turn as well.
    if (_fight_moves >= bound) {
      const int side = fight->side_to_move();
      const Outcome out = _host->close_fight();
      if (out.ok()) broadcast_move(Dict{{"type", "END_TURN"}, {"side", side}}, out, -1, 0, now_ms);
      break;
    }
    if (!is_bot(seat)) return;  // a client's turn: its action or the clock moves the fight on
    // A bot is charged a fixed thinking time, not the time really spent, so its clock does not
    // depend on how fast the server runs.
    _host->fight_clock(_times.bot_think_ms);
    // The seed comes from the fight's seed and the moves made so far, so a bot's random choices do
    // not depend on other fights or on when the server calls.
    DetRng rng(RoyaleFightSim::ai_step_seed(fight->seed, _fight_moves));
    const std::optional<CombatAction> move = _fighters[static_cast<size_t>(seat)]->decide(rng);
    const std::optional<Command> command = move ? FightSeatPlayer::command_for(seat, *move) : std::nullopt;
    // A bot without a move, or with one that makes no command, gets a refused outcome. It then
    // takes the same way as a move the model refuses: its turn is timed out below, and the loop
    // goes on.
    const Outcome out = command ? _ports[static_cast<size_t>(seat)].apply(*command) : Outcome{MatchError::FIGHT_REFUSED, {}, {}, {}, "", {}};
    if (out.ok()) {
      broadcast_move(move->to_dict(), out, -1, 0, now_ms);
      continue;
    }
    time_out_fight_turn(now_ms);
  }
  // Reached when the fight ended or the cap broke the loop; a client's turn has returned above. A
  // fight still open at the cap ends the whole match, not just the round.
  if (!model.fight() || model.fight()->over()) {
    finish_round(now_ms);
  } else if (_fight_moves >= bound) {
    _host->close_match();
    finish_match(model.state().winner, "round_limit");
  }
}

void DevDuelRoom::finish_round(int64_t now_ms) {
  const MatchModel& model = _host->model();
  // Read before settle() changes the state, so the limit is judged by the round that was fought.
  const int fought = model.state().round;
  // The model's settlement applies the round's fatigue and ends the match at
  // one seat standing or at the round limit.
  _host->settle(RoundSettlement{});
  if (model.game_over()) {
    int standing = 0;
    for (const SeatState& s : model.state().seats) standing += s.alive ? 1 : 0;
    // The limit is the reason only if more than one seat still stands. A last round that leaves
    // one seat standing counts as "hero_dead".
    const bool at_limit = standing > 1 && model.round_limit_reached(fought);
    return finish_match(model.state().winner, at_limit ? "round_limit" : "hero_dead");
  }
  _host->open_round();
  open_buy_phase(now_ms);
}

void DevDuelRoom::finish_match(int winner, const std::string& reason) {
  // The first result stands: a forfeit or time-out that comes later changes neither the winner nor
  // the reason.
  if (_result.over) return;
  _result.over = true;
  _result.winner = winner;
  _result.reason = reason;
  _result.rounds = round();
}

void DevDuelRoom::forfeit(int seat, const std::string& reason) {
  if (_result.over) return;
  // seat -1: nobody is left to win (every client went away). Otherwise the
  // model lets the seat go and names the one standing the winner.
  if (seat < 0) return finish_match(-1, reason);
  // The seat is retired through the host only while the match runs and the seat lives, so a seat
  // already out is not let go twice.
  if (!_host->model().game_over() && _host->model().seat(seat).alive) _host->retire_seat(seat);
  int winner = _host->model().state().winner;
  // If the model goes on after the seat left, it has named no winner yet, and the living other
  // seat is taken.
  if (!_host->model().game_over())
    for (int s = 0; s < seat_count(); ++s)
      if (s != seat && _host->model().seat(s).alive) winner = s;
  finish_match(winner, reason);
}

// ---- time

void DevDuelRoom::tick(int64_t now_ms) {
  if (_result.over) return;
  // Nothing times out while the match is paused.
  if (paused()) {
    if (now_ms - _paused_at_ms < PAUSE_MAX_MS) return;
    // The lift moves the clocks on by the pause's length, so the switch below sees only the time
    // that was running before it.
    lift_pause(now_ms);
  }
  const MatchModel& model = _host->model();
  switch (model.state().phase) {
    case MatchPhase::HERO_SELECT: {
      if (now_ms < _deadline_ms) return;
      // Time is up: a seat that did not pick takes the first hero it was offered.
      for (int s = 0; s < seat_count() && model.state().phase == MatchPhase::HERO_SELECT; ++s) {
        const SeatState& st = model.seat(s);
        if (!st.hero.hero_id.empty() || st.hero.offers.empty()) continue;
        // A copy, because choosing the hero may change the offers this name is read from.
        const std::string hero = st.hero.offers.front();
        if (_ports[static_cast<size_t>(s)].apply(Command::choose_hero(s, hero)).ok() && !is_bot(s))
          _send(s, wire::HERO_ACCEPTED, HeroAnswer{hero, ""}.to_dict(false));
      }
      if (model.state().phase == MatchPhase::BUY) open_buy_phase(now_ms);
      return;
    }
    case MatchPhase::BUY: {
      if (now_ms < _deadline_ms) return;
      // The last seat's end of turn starts the fight inside this loop. The phase check then keeps
      // the remaining seats from being sent an end of turn.
      for (int s = 0; s < seat_count() && model.state().phase == MatchPhase::BUY; ++s) {
        const SeatState& st = model.seat(s);
        if (!st.alive || st.ended_turn) continue;
        const Outcome out = _ports[static_cast<size_t>(s)].apply(Command::end_turn(s));
        if (out.ok()) {
          // No client message caused this answer, so it carries the last number taken from the
          // seat and cannot be mistaken for a newer intent.
          buy_answer(s, "end_turn", out, _last_seq[static_cast<size_t>(s)]);
          after_buy_command(s, out, now_ms);
        }
      }
      return;
    }
    case MatchPhase::COMBAT: {
      const MatchFight* fight = model.fight();
      if (!fight || fight->over()) return;
      const int left = fight->turn_limit_ms() - fight->turn_used_ms();
      // The model knows only charged time; what has passed since the mark is added here. With
      // 12000 of 30000 used and the mark at 100000, the turn times out at 118000.
      if (now_ms - _turn_mark_ms < left) return;
      time_out_fight_turn(now_ms);
      play_bots_in_fight(now_ms);
      return;
    }
    case MatchPhase::GAME_OVER: return;
  }
}

// ---- the pause

bool DevDuelRoom::mode_message(int seat, const std::string& type, const Dict& payload, int64_t now_ms) {
  if (type == wire::PAUSE_REQUEST) {
    // A request without a "pause" field reads as false, which asks to lift the pause.
    ask_pause(seat, dict_bool(payload, "pause", false), now_ms);
    return true;
  }
  // A duel puts no pause to a vote: each seat's own request decides.
  return type == wire::PAUSE_VOTE;
}

// Needs a running pause, since _paused_by is used as an index and is -1 otherwise. After 4000 ms
// the asker is sent a lift wait of 0 and the other seat 6.0 seconds; both get 56.0 as the longest
// time left.
Dict DevDuelRoom::pause_record(int seat, int64_t now_ms) const {
  const int64_t held = now_ms - _paused_at_ms;
  const bool mine = seat == _paused_by;
  return Dict{{"mine", mine},
              {"by_name", _seats[static_cast<size_t>(_paused_by)].name},
              {"lift_after_sec", mine ? 0.0 : static_cast<double>(std::max<int64_t>(0, PAUSE_LIFT_AFTER_MS - held)) / 1000.0},
              {"max_sec", static_cast<double>(std::max<int64_t>(0, PAUSE_MAX_MS - held)) / 1000.0}};
}

void DevDuelRoom::ask_pause(int seat, bool pause, int64_t now_ms) {
  if (is_bot(seat)) return;
  const auto refuse = [&](const char* reason) { _send(seat, wire::PAUSE_REFUSED, Dict{{"reason", reason}}); };
  if (!pause) {
    // The asker lifts its pause at once; the other seat once its wait is over.
    if (paused() && (seat == _paused_by || now_ms - _paused_at_ms >= PAUSE_LIFT_AFTER_MS)) lift_pause(now_ms);
    return;
  }
  const MatchPhase phase = _host->model().state().phase;
  if (_result.over || (phase != MatchPhase::BUY && phase != MatchPhase::COMBAT)) return refuse("not_now");
  // An asker that repeats its request gets the running pause again, with the times now left, and
  // the pause does not start anew.
  if (paused()) return seat == _paused_by ? _send(seat, wire::MATCH_PAUSED, pause_record(seat, now_ms)) : refuse("already_paused");
  // The cooldown runs from the end of the seat's own last pause, whoever lifted it, and does not
  // hold back the other seat.
  if (now_ms - _pause_ended_ms[static_cast<size_t>(seat)] < PAUSE_COOLDOWN_MS) return refuse("cooldown");
  _paused_at_ms = now_ms;
  _paused_by = seat;
  for (int s = 0; s < seat_count(); ++s)
    if (!is_bot(s)) _send(s, wire::MATCH_PAUSED, pause_record(s, now_ms));
}

void DevDuelRoom::lift_pause(int64_t now_ms) {
  if (!paused()) return;
  // The clocks go on from where they stood: the pause's length is added to each.
  const int64_t held = std::max<int64_t>(0, now_ms - _paused_at_ms);
  // A deadline of 90000, paused at 70000 and lifted at 82000, becomes 102000: the 20 seconds left
  // before the pause are left again.
  _deadline_ms += held;
  // A mark set during the pause stands at the pause's start, so adding the length brings it
  // exactly to now and no paused time is charged.
  _turn_mark_ms += held;
  // Must be written before _paused_by is cleared, as it is the index of the seat whose cooldown
  // begins.
  _pause_ended_ms[static_cast<size_t>(_paused_by)] = now_ms;
  _paused_at_ms = -1;
  _paused_by = -1;
  const bool buying = _host->model().state().phase == MatchPhase::BUY;
  const double left = buying ? static_cast<double>(std::max<int64_t>(0, _deadline_ms - now_ms)) / 1000.0 : 0.0;
  for (int s = 0; s < seat_count(); ++s)
    if (!is_bot(s)) _send(s, wire::MATCH_UNPAUSED, Dict{{"deadline_sec", left}});
}

// ---- coming back

void DevDuelRoom::resend_view(int seat, int64_t now_ms) {
  if (is_bot(seat)) return;
  switch (_host->model().state().phase) {
    case MatchPhase::BUY: send_buy_state(seat, now_ms); break;
    case MatchPhase::COMBAT:
      if (_host->model().fight()) _send(seat, wire::COMBAT_START, combat_start_payload(seat, true));
      break;
    // In the hero pick and after the end nothing is sent, not even the notice of a pause.
    default: return;
  }
  // A seat that comes back into a paused match is told of the pause.
  if (paused()) _send(seat, wire::MATCH_PAUSED, pause_record(seat, now_ms));
}

// ---- the log

Dict DevDuelRoom::log_record() const {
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

DevDuelRoom::Replayed DevDuelRoom::replay(const Dict& log, const GameRules& rules, const MatchCatalogs& catalogs) {
  Replayed r;
  // The fields are tested before any is read, so a record of another shape gives an error text.
  // The seed must be an unsigned number because it is read as uint64 below.
  if (!log.is_object() || !log.contains("seed") || !log["seed"].is_number_unsigned() || !log.contains("seats") ||
      !log["seats"].is_array() || !log.contains("log") || !log["log"].is_array()) {
    r.error = "not a room log";
    return r;
  }
  std::vector<DevRoomSeat> seats;
  for (const Dict& s : log["seats"])
    seats.push_back(DevRoomSeat{text_of(s, "name"), text_of(s, "faction"), bool_of(s, "bot"), text_of(s, "difficulty")});
  const uint64_t seed = log["seed"].get<uint64_t>();
  // A duel's own record has no "mode", so it takes the duel's setup; only a record naming the
  // royale is built with the other one.
  MatchHost host(text_of(log, "mode") == "online_royale" ? DevRoyaleRoom::setup_of(seed, seats, rules)
                                                        : setup_of(seed, seats, rules),
                 catalogs, FightResolver{});
  size_t index = 0;
  for (const Dict& entry : log["log"]) {
    const std::optional<Command> c = Command::from_dict(entry);
    // The replay stops at the first entry that cannot be read or that the model refuses, since
    // later commands rest on its effect. The index counts from 0, so "record 3" is the fourth
    // entry.
    if (!c || !host.replay(*c).ok()) {
      r.error = "record " + std::to_string(index) + " does not replay";
      return r;
    }
    ++index;
  }
  r.ok = true;
  // The fingerprint is handed back and not compared here; a caller can hold it against the one
  // log_record() wrote.
  r.fingerprint = host.model().state_fingerprint();
  r.winner = host.model().state().winner;
  return r;
}
