#pragma once
// What the server's rooms have in common, whatever their mode: the match's
// owner over the model, a port per seat, the seats' messages by seat, the
// room's clock, the view a returning seat is sent and the log that replays.
// DevRooms holds each room through this and adds the sockets, the resume
// tokens and the accounts.
#include <cstdint>
#include <functional>
#include <string>

#include "core/dict.h"

class MatchModel;

struct DevRoomSeat {
  std::string name;
  std::string faction;  // a faction id, or "" for a random one
  bool bot = false;
  std::string difficulty = "normal";  // a bot's
};

struct DevRoomTimes {
  int64_t pick_ms = 30'000;     // the hero pick
  int64_t buy_ms = 0;           // a buy phase; 0: the rules' buy-phase length
  int bot_think_ms = 700;       // what a bot's fight move costs on the fight's clock
  // A royale: how long the round waits for the clients' answers to its bot fights.
  int64_t fight_answer_ms = 10'000;
  int bot_jobs_per_client = 3;  // bot fights handed to one client at once; 0: none
};

// How a room ended, for the server's ratings and the match-over message.
struct DevRoomResult {
  bool over = false;
  int winner = -1;           // the winning seat, -1 for none
  std::string reason;        // "hero_dead", "round_limit", "disconnect", "surrender"
  int rounds = 0;
};

class DevHostedRoom {
 public:
  // What the room sends one seat: a message type and its payload.
  using Send = std::function<void(int seat, const std::string& type, const Dict& payload)>;
  // The same with the payload as JSON text already written: byte for byte
  // what the payload's Dict dumps to.
  using SendText = std::function<void(int seat, const std::string& type, const std::string& payload)>;
  virtual ~DevHostedRoom() = default;
  // A room that writes its busiest messages as text sends them through this
  // once given it; until then (a room rebuilt from its record) every message goes through its Send.
  virtual void set_send_text(SendText send) { (void)send; }

  // "online_1v1" or "online_royale".
  virtual std::string mode() const = 0;
  virtual void begin(int64_t now_ms) = 0;
  virtual void pick_hero(int seat, const Dict& payload, int64_t now_ms) = 0;
  virtual void buy_intent(int seat, const Dict& payload, int64_t now_ms) = 0;
  virtual void combat_action(int seat, const Dict& payload, int64_t now_ms) = 0;
  // A message only this mode takes; false when the room has no use for it.
  virtual bool mode_message(int seat, const std::string& type, const Dict& payload, int64_t now_ms) {
    (void)seat, (void)type, (void)payload, (void)now_ms;
    return false;
  }
  // The seat's client came back or went away.
  virtual void set_connected(int seat, bool connected) { (void)seat, (void)connected; }
  virtual void forfeit(int seat, const std::string& reason) = 0;
  virtual void tick(int64_t now_ms) = 0;
  virtual void resend_view(int seat, int64_t now_ms) = 0;
  // The highest action number taken from the seat's client (a resume tells it back).
  virtual int last_client_seq(int seat) const = 0;

  // Keys the mode adds to "online_match_started", "match_resumed" and "match_over".
  virtual Dict start_extras(int seat) const { (void)seat; return Dict::object(); }
  virtual Dict resume_extras(int seat) const { (void)seat; return Dict::object(); }
  virtual Dict over_extras(int seat) const { (void)seat; return Dict::object(); }
  virtual bool won(int seat) const { return result().winner == seat; }
  // The seat's place once the match is over (1 for the winner).
  virtual int placement(int seat) const { return won(seat) ? 1 : seat_count(); }
  // The name "opponent_name" carries for the seat.
  virtual std::string opponent_name(int seat) const = 0;

  virtual std::string phase_name() const = 0;
  virtual int round() const = 0;
  virtual const DevRoomResult& result() const = 0;
  virtual int seat_count() const = 0;
  virtual const DevRoomSeat& seat(int index) const = 0;
  virtual const std::string& faction_of(int seat) const = 0;
  virtual std::string hero_of(int seat) const = 0;
  virtual Dict log_record() const = 0;
  virtual std::string fingerprint() const = 0;
  virtual const MatchModel& model() const = 0;
};
