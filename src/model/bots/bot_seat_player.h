#pragma once
// A bot playing one seat of a match model: it reads the seat and decides with
// the bot policy, and every change it makes is a command through its seat's
// port, the same commands a player's screen sends. Its own
// choices (an easy bot's whims) come from the match's bot stream of its seat,
// so a bot's turn replays with the match.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_buy_plan.h"
#include "model/combat/det_rng.h"
#include "model/match/match_model.h"
#include "model/match/seat_port.h"

class BotSeatPlayer {
 public:
  static constexpr int MAX_ACTIONS_PER_PHASE = BotBuyPlan::MAX_ACTIONS_PER_PHASE;
  static constexpr double FREEZE_FACTOR = BotBuyPlan::FREEZE_FACTOR;
  static constexpr int MAX_SKILL_UNLOCKS = BotBuyPlan::MAX_SKILL_UNLOCKS;
  static constexpr int MAX_LEFTOVER_UPGRADES = BotBuyPlan::MAX_LEFTOVER_UPGRADES;
  static constexpr int MIN_SCHEDULE_UNITS = 3;

  // The port of a bot's seat (SeatSight::BOT: it scouts its rivals' boards as the bots do).
  explicit BotSeatPlayer(SeatPort port, std::string difficulty = "normal");

  // Plays the seat's whole buy turn and ends it (unless end_turn is false, as a
  // benchmark of the buy phase alone asks); nothing when the seat may not act.
  void play_turn(bool end_turn = true);
  // Answers the hero offer of the draft.
  void choose_hero();

  // Called after each command the model accepted, with what it answered: the
  // screen's seat shows the turn step by step from these.
  using Observer = std::function<void(const Command& command, const Outcome& outcome)>;
  void set_observer(Observer observer) { _observer = std::move(observer); }
  // The opponent's board as the seat's owner sees it, for a match whose model
  // does not hold that board (the duel on screen); the model's other seats
  // are scouted otherwise.
  void set_scouted_rivals(std::vector<GiantProfile> rivals) { _scouted = std::move(rivals); }
  const std::optional<std::vector<GiantProfile>>& scouted_rivals() const { return _scouted; }

  int seat_index() const { return _seat; }
  const std::string& difficulty() const { return _difficulty; }
  // The commands this bot sent that were refused; a sound bot sends none.
  int refused() const { return _refused; }

 private:
  struct Offer {
    ShopRowId row = ShopRowId::RACIAL;
    int index = -1;
    std::string id;
    double score = 0.0;
    int target = -1;
    bool empty() const { return index < 0; }
  };
  using Facts = BotBuyPlan::Facts;

  const SeatState& seat() const { return _port.state(); }
  // The match's tuning tables (none: the bots value cards by their stats).
  const BotTuning& tuning() const;
  bool send(const Command& command);
  bool smart() const { return _difficulty == "hard"; }
  bool easy() const { return _difficulty == "easy"; }
  BotBuyPlan::Units units() const;
  Facts facts() const;
  void answer_pending();
  void unlock_skills();
  void cast_skills();
  void scout();
  void adapt_strategy();
  void shop_loop();
  // The best offer the seat can pay for now, and the best of all offers.
  std::pair<Offer, Offer> best_offers();
  bool maybe_reroll(int rerolls);
  bool replace_weakest(const CardPtr& card);
  void combine(bool force_room);
  void arrange();
  bool blood_for(const CardData* card) const;
  int cheapest_racial() const;

  SeatPort _port;
  int _seat;
  std::string _difficulty;
  DetRng _rng;
  StrategyBuild _build = Dict::object();
  std::vector<GiantProfile> _rivals;
  std::optional<std::vector<GiantProfile>> _scouted;
  Observer _observer;
  int _turns = 0;
  int _refused = 0;
};
