#pragma once
// One hosted duel of the development server: the room is the match's owner
// (a MatchHost with the model's hosted fights), each client holds the port of
// its seat, and a server bot plays a seat through its own port. The room turns
// a client's intents and fight actions into its seat's commands (through the
// message records both programs share) and sends each
// seat only what that seat may see (its buy state, the fight, the round's
// end). Time is the room's: every deadline is read off the now the server
// passes in, and every time-out becomes the owner's record in the match log,
// so the room's log replays headless to the same end.
//
// Plain C++ on the model's Dict; the server's socket side converts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "dev_hosted_room.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/fight_seat_player.h"
#include "model/match/match_host.h"

class DevDuelRoom : public DevHostedRoom {
 public:

  DevDuelRoom(uint64_t seed, std::vector<DevRoomSeat> seats, const GameRules& rules, const MatchCatalogs& catalogs,
          DevRoomTimes times, Send send);
  DevDuelRoom(const DevDuelRoom&) = delete;
  DevDuelRoom& operator=(const DevDuelRoom&) = delete;

  // Starts the clock of the hero pick; the bots pick at once.
  void begin(int64_t now_ms) override;
  // A client's messages, by seat. Each answers its seat and may move the match on.
  void pick_hero(int seat, const Dict& payload, int64_t now_ms) override;
  void buy_intent(int seat, const Dict& payload, int64_t now_ms) override;
  void combat_action(int seat, const Dict& payload, int64_t now_ms) override;
  // The seat's player gave up (left the match): the other seat wins.
  void forfeit(int seat, const std::string& reason) override;
  // Time-outs the room's clock has reached.
  void tick(int64_t now_ms) override;
  // "pause_request": a seat's pause stops the room's clocks until it is lifted.
  bool mode_message(int seat, const std::string& type, const Dict& payload, int64_t now_ms) override;
  // A pause lifts itself after PAUSE_MAX_MS; the seat that did not ask may lift
  // it after PAUSE_LIFT_AFTER_MS; a seat pauses again only after PAUSE_COOLDOWN_MS.
  static constexpr int64_t PAUSE_MAX_MS = 60'000;
  static constexpr int64_t PAUSE_LIFT_AFTER_MS = 10'000;
  static constexpr int64_t PAUSE_COOLDOWN_MS = 15'000;
  bool paused() const { return _paused_at_ms >= 0; }

  // What a seat that comes back is sent: "match_resumed" extras and the
  // phase's state ("buy_state", or "combat_start" with resumed).
  void resend_view(int seat, int64_t now_ms) override;
  int last_client_seq(int seat) const override { return _last_seq.at(static_cast<size_t>(seat)); }
  // The phase as the client names it: "buy", "combat" or "over" ("pick" before the first buy).
  std::string phase_name() const override;
  int round() const override;
  const DevRoomResult& result() const override { return _result; }
  int seat_count() const override { return static_cast<int>(_seats.size()); }
  const DevRoomSeat& seat(int index) const override { return _seats.at(static_cast<size_t>(index)); }
  const std::string& faction_of(int seat) const override;
  std::string hero_of(int seat) const override;

  // The room's log: the match's seed and seats, the model's command log and
  // how the room ended. replay() runs it headless.
  Dict log_record() const override;
  // A fresh model of the log's setup given its whole command log: its final
  // state's fingerprint and the result the log names ("" when the log does not replay).
  struct Replayed {
    bool ok = false;
    std::string fingerprint;
    int winner = -1;
    std::string error;
  };
  static Replayed replay(const Dict& log, const GameRules& rules, const MatchCatalogs& catalogs);
  std::string fingerprint() const override { return _host->model().state_fingerprint(); }
  const MatchModel& model() const override { return _host->model(); }
  std::string mode() const override { return "online_1v1"; }
  std::string opponent_name(int seat) const override { return _seats.at(static_cast<size_t>(1 - seat)).name; }
  // The setup a room's match is built from (both modes; replay() rebuilds it).
  static MatchSetup setup_of(uint64_t seed, const std::vector<DevRoomSeat>& seats, const GameRules& rules);
  // The seat's income edge of its bot difficulty (0 for a client's seat), as the rosters show it.
  int gold_edge(int seat) const { return _host->model().setup().seats.at(static_cast<size_t>(seat)).income_edge; }

 private:
  bool is_bot(int seat) const { return _seats[static_cast<size_t>(seat)].bot; }
  void send_buy_state(int seat, int64_t now_ms);
  void buy_answer(int seat, const std::string& intent, const Outcome& out, int client_seq, const std::string& error = "");
  void after_buy_command(int seat, const Outcome& out, int64_t now_ms);
  void open_buy_phase(int64_t now_ms);
  void start_fight(int64_t now_ms);
  void reject_action(int seat, const std::string& error, int client_seq, const std::string& detail = "");
  // A move of the fight was taken: every human seat sees the action and the fight after it.
  void broadcast_move(const Dict& action, const Outcome& out, int by_seat, int client_seq, int64_t now_ms);
  void charge_clock(int64_t now_ms);
  void play_bots_in_fight(int64_t now_ms);
  void time_out_fight_turn(int64_t now_ms);
  void finish_round(int64_t now_ms);
  void finish_match(int winner, const std::string& reason);
  void ask_pause(int seat, bool pause, int64_t now_ms);
  void lift_pause(int64_t now_ms);
  Dict pause_record(int seat, int64_t now_ms) const;
  // The clocks stand at the pause's start while it lasts.
  int64_t clock_now(int64_t now_ms) const { return paused() ? _paused_at_ms : now_ms; }
  // with_opening: false leaves "initial_state" null, for a caller that puts the opening in itself.
  Dict combat_start_payload(int seat, bool resumed, bool with_opening = true) const;

  std::vector<DevRoomSeat> _seats;
  GameRules _rules;
  DevRoomTimes _times;
  Send _send;
  uint64_t _seed = 0;
  std::unique_ptr<MatchHost> _host;
  std::vector<SeatPort> _ports;
  std::vector<std::unique_ptr<BotSeatPlayer>> _buyers;  // null for a client's seat
  std::vector<std::unique_ptr<FightSeatPlayer>> _fighters;
  std::vector<int> _last_seq;  // the highest action number taken from each seat
  int64_t _deadline_ms = 0;    // of the pick or the buy phase
  int64_t _turn_mark_ms = 0;   // when the fight's clock was last charged
  int64_t _paused_at_ms = -1;  // the running pause's start; -1: none
  int _paused_by = -1;
  std::vector<int64_t> _pause_ended_ms;  // each seat's last pause end, for its cooldown
  int _fight_moves = 0;
  Dict _fight_opening;         // the fight as it began, for a seat that joins it late
  std::vector<Dict> _fight_opening_events;
  DevRoomResult _result;
};
