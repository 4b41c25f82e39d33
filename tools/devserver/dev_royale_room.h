#pragma once
// One hosted battle royale of the development server: 2 to 100 seats, the
// clients' and the server's bots, on one match model whose owner is the room
// (a MatchHost, its rounds fought outside the model and settled into it, as
// the offline royale's are). Each client holds its seat's port and is sent its
// seat's view; the bots buy through their own ports. Every round the living
// seats are paired with the offline royale's pairing (a ghost copy for an odd
// count), the room plays each pair's side fight, issued by the model, with
// the bot policy, and hands some of the fights between bots to connected
// clients as "bot_fight_job": an answer is checked against the room's own run
// and only counted when it agrees, so a forged result never reaches the
// match. The model settles each seat from its own fight; the settlements are
// the owner's records of the model's log, so the log replays headless.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dev_hosted_room.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/det_rng.h"
#include "model/match/match_fight.h"
#include "model/match/match_host.h"
#include "model/royale/royale_pairing.h"

class DevRoyaleRoom : public DevHostedRoom {
 public:
  static constexpr int MIN_SEATS = 2;
  static constexpr int MAX_SEATS = 100;
  static constexpr size_t MAX_LOG_FIGHTS = 400;    // records one "fight_log" of every fight carries, newest kept
  static constexpr size_t MAX_KEPT_FIGHTS = 2000;  // full records the room holds, newest kept

  DevRoyaleRoom(std::string room_id, uint64_t seed, std::vector<DevRoomSeat> seats, const GameRules& rules,
                const MatchCatalogs& catalogs, DevRoomTimes times, Send send);
  DevRoyaleRoom(const DevRoyaleRoom&) = delete;
  DevRoyaleRoom& operator=(const DevRoyaleRoom&) = delete;

  std::string mode() const override { return "online_royale"; }
  void begin(int64_t now_ms) override;
  void pick_hero(int seat, const Dict& payload, int64_t now_ms) override;
  void buy_intent(int seat, const Dict& payload, int64_t now_ms) override;
  void combat_action(int seat, const Dict& payload, int64_t now_ms) override;
  // "get_fight_log" and "bot_fight_result".
  bool mode_message(int seat, const std::string& type, const Dict& payload, int64_t now_ms) override;
  void set_connected(int seat, bool connected) override;
  // The seat is out at once with the place below every seat still standing.
  void forfeit(int seat, const std::string& reason) override;
  void tick(int64_t now_ms) override;
  void resend_view(int seat, int64_t now_ms) override;
  int last_client_seq(int seat) const override { return _last_seq.at(static_cast<size_t>(seat)); }

  Dict start_extras(int seat) const override;
  Dict resume_extras(int seat) const override;
  Dict over_extras(int seat) const override;
  bool won(int seat) const override { return seat >= 0 && _host->model().state().winner == seat; }
  int placement(int seat) const override { return place_of(seat); }
  std::string opponent_name(int seat) const override;

  std::string phase_name() const override;
  int round() const override { return _host->model().state().round; }
  const DevRoomResult& result() const override { return _result; }
  int seat_count() const override { return static_cast<int>(_seats.size()); }
  const DevRoomSeat& seat(int index) const override { return _seats.at(static_cast<size_t>(index)); }
  const std::string& faction_of(int seat) const override { return _host->model().seat(seat).faction; }
  std::string hero_of(int seat) const override { return _host->model().seat(seat).hero.hero_id; }
  Dict log_record() const override;
  std::string fingerprint() const override { return _host->model().state_fingerprint(); }
  const MatchModel& model() const override { return _host->model(); }

  // 0 while the seat plays.
  int place_of(int seat) const;
  // Clients' bot-fight answers that agreed with the room's run, and those that did not.
  int answers_agreed() const { return _answers_agreed; }
  int answers_refused() const { return _answers_refused; }
  // The fights still waiting for a client's answer this round.
  int jobs_outstanding() const;
  const std::vector<RoyalePair>& pairs() const { return _pairs; }
  // The seats as every "standings" list carries them, in seat order.
  Dict standings() const;
  // The setup a royale's match is built from (a replay of its log rebuilds it).
  static MatchSetup setup_of(uint64_t seed, const std::vector<DevRoomSeat>& seats, const GameRules& rules);

 private:
  struct Fight {
    RoyalePair pair;
    std::array<int, 2> seat_index{-1, -1};  // -1 for a ghost's side
    RoyaleSeat seat_a, seat_b;
    // The model's fight of the pair, played by the room; it settles the pair's seats.
    std::shared_ptr<SideFight> fight;
    // A pair a client fights: the model's hosted fight of this number, moved
    // by its seats' commands, the room's time-outs and the host's moves for a
    // bot or a ghost; -1 for a side fight.
    int hosted = -1;
    int64_t mark_ms = 0;  // when its clock was last charged
    Dict opening;         // the fight as it began, for a client that comes back
    std::vector<Dict> opening_events;
    Dict record;
    std::set<int> asked;     // seats whose answer is awaited
    std::set<int> declined;  // seats that declined it (never asked again)
  };

  bool is_bot(int seat) const { return _seats[static_cast<size_t>(seat)].bot; }
  int seat_number(const std::string& participant) const;
  std::string participant(int seat) const { return "seat_" + std::to_string(seat); }
  std::vector<int> living() const;
  Dict seat_record(int seat) const;
  Dict pair_record(const RoyalePair& p) const;
  Dict pair_list() const;
  const RoyalePair* pair_of(int seat) const;
  Dict opponent_of(int seat) const;
  void send_humans(const std::string& type, const Dict& payload);
  void send_buy_state(int seat, int64_t now_ms, bool waiting_fights);
  void pair_round();
  void open_buy_phase(int64_t now_ms);
  void after_buy_command(int64_t now_ms);
  void run_fights(int64_t now_ms);
  void hand_out_jobs();
  // A client with room for another job that has not declined this one; -1 for none.
  int client_for(const Fight& f, size_t& next) const;
  void send_job(Fight& f, int seat);
  void answer(int seat, const Dict& payload);
  void finish_round(int64_t now_ms);
  // ---- the clients' live fights
  bool fought_live(const RoyalePair& p) const;
  void start_live(Fight& f, int64_t now_ms);
  Fight* live_of(int seat);
  const Fight* live_of(int seat) const;
  Dict combat_start_payload(const Fight& f, int seat, bool resumed) const;
  // Every client seat of the fight that may be sent its moves.
  std::vector<int> live_clients(const Fight& f) const;
  void send_move(Fight& f, const Dict& action, const Outcome& out, int by_seat, int client_seq, int64_t now_ms);
  void charge_clock(Fight& f, int64_t now_ms);
  void time_out_turn(Fight& f, int64_t now_ms);
  // Plays the sides nobody answers for (a bot, a ghost, a seat that left) until a client is to move.
  void play_hosted(Fight& f, int64_t now_ms);
  bool live_fights_over() const;
  // The round ends once its live fights are over and no answer is awaited.
  void maybe_finish_round(int64_t now_ms);
  void record_live(Fight& f);
  void finish_match(const std::string& reason);
  void rank_the_living();

  std::string _room_id;
  std::vector<DevRoomSeat> _seats;
  GameRules _rules;
  DevRoomTimes _times;
  Send _send;
  uint64_t _seed = 0;
  std::unique_ptr<MatchHost> _host;
  std::vector<SeatPort> _ports;
  std::vector<std::unique_ptr<BotSeatPlayer>> _buyers;  // null for a client's seat
  std::vector<bool> _connected, _left;
  std::set<int> _announced_out;  // seats whose elimination the room has announced
  std::vector<int> _last_seq;
  DetRng _rng;  // the pairing's draws
  std::map<std::string, std::string> _last_opponent;
  std::string _last_leftover;
  std::vector<RoyalePair> _pairs;
  std::vector<Fight> _fights;  // this round's, while the round waits for answers
  bool _fights_wait = false;
  int64_t _deadline_ms = 0;  // of the pick, the buy phase or the wait for answers
  std::map<int, std::vector<Dict>> _summaries;  // 0-based round -> its fights as summarised
  std::map<std::string, Dict> _records;         // fight id -> the full record
  std::vector<std::string> _record_order;
  int _answers_agreed = 0, _answers_refused = 0;
  DevRoomResult _result;
};
