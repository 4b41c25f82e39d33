#pragma once
// The royale's bots and their buy turns: one BotSeatPlayer for each bot seat
// (seat 1 on, "ai_<seat>"), the background buys cut into frames by a time
// budget, the turns all taken at once when combat comes, and the scouting that
// tells each bot its rivals' boards before it buys. The order of the turns
// never depends on the clock: a budget only decides in which frame a turn
// comes, so the pool's draws are the same however the frames fall.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/bots/bot_seat_player.h"
#include "model/match/match_host.h"
#include "model/royale/royale_pairing.h"

struct RoyaleBot {
  std::string id;
  std::string name;
  std::string difficulty;
  int gold_edge = 0;  // its difficulty's edge on the income
  std::unique_ptr<BotSeatPlayer> player;
};

class RoyaleBotBuys {
 public:
  static constexpr int PLAYER_SEAT = 0;
  static constexpr const char* PLAYER_ID = "player";
  static constexpr int64_t BACKGROUND_BUY_BUDGET_USEC = 6000;

  // clock: monotonic microseconds; decides only in which frame a turn comes.
  RoyaleBotBuys(MatchHost& host, std::function<int64_t()> clock);

  // The bot of the next seat (seats in order from 1), playing through its bot port.
  void add(const std::string& name, const std::string& difficulty);
  const std::vector<RoyaleBot>& bots() const { return _bots; }
  size_t size() const { return _bots.size(); }
  // The seat a participant id names: the player's, a bot's (1 to the bot count), else -1.
  int seat_of(const std::string& participant_id) const;
  const RoyaleBot* bot(const std::string& participant_id) const;

  // ---- the round's background buys: every bot but the player's opponent
  void begin_round();
  void stop() { _running = false; }
  bool running() const { return _running; }
  // One frame's share (nothing before the player picks a hero). True once,
  // when the last of the round's background turns is taken.
  bool background_step(const std::string& opponent_id);
  // Every bot takes its turn now, in seat order, the opponent last.
  void play_all(const std::string& opponent_id);
  // The given bot's turn, when its seat may still buy.
  bool play_turn_of(const std::string& participant_id);
  // The play-out's buys: from `next` on, every living bot whose turn is open,
  // within the frame's budget. False when the budget ran out first.
  bool play_slice(size_t& next);

  // ---- scouting
  // Every bot's rivals for its next turns, from the boards as the last round
  // left them: its opponent's board, then the strongest other board.
  void scout(const std::vector<RoyalePair>& pairs, const std::vector<std::string>& living_ids);
  std::vector<GiantProfile> rivals_of(const std::string& participant_id) const;

 private:
  RoyaleBot* find_bot(const std::string& participant_id);
  const SeatState& seat(int s) const { return _host.model().seat(s); }
  // Plays the turns from `next` on, skipping `skip_id`; stops (done) outside
  // the buy phase when asked to. False when the budget ran out first.
  bool play_turns(size_t& next, const std::string& skip_id, bool stop_outside_buy);

  MatchHost& _host;
  std::function<int64_t()> _clock;
  std::vector<RoyaleBot> _bots;
  bool _running = false;
  size_t _next = 0;
};
