#pragma once
// What a mode's flow (LocalDuelFlow, StoryBattleFlow, OnlineMatchFlow,
// OfflineRoyaleFlow) asks of the match it runs in (GameManager, which
// implements this). The match's shared state moves only through these calls:
// its phase, whether it runs, the player's ended turn, the phase countdown,
// the local seat and the duel bot; the lifecycle's steps a flow hands on to
// are here too. The services the match is wired to come as one record, read
// afresh at each ask (a screen or a driver may come or go between two).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/match/match_phase.h"
#include "model/match/seat_port.h"

class QObject;
class BotTuning;
class CardDatabase;
class CombatController;
class DuelBot;
class EventBus;
class FactionDatabase;
class HeroDatabase;
class HeroManager;
class I18nManager;
class LocalSeat;
class MatchScreen;
class MatchStats;
class PlayerState;
struct FightDriver;
struct MatchAccount;
struct MatchConfig;
struct OnlineRoyaleFalls;
struct RoyaleRounds;

// The services around the match, as a flow uses them; a null one is not in this program.
struct MatchFlowServices {
  EventBus* bus = nullptr;
  PlayerState* player = nullptr;
  HeroManager* heroes = nullptr;
  // The combat driver (its catalogue, remote fights, shown events) and the
  // lifecycle's calls on it (start, abort).
  CombatController* driver = nullptr;
  FightDriver* fights = nullptr;
  const CardDatabase* cards = nullptr;
  HeroDatabase* hero_db = nullptr;
  const FactionDatabase* factions = nullptr;
  const I18nManager* texts = nullptr;
  MatchStats* stats = nullptr;
  MatchAccount* account = nullptr;
  RoyaleRounds* royale = nullptr;                 // the offline royale on the screen
  OnlineRoyaleFalls* online_royale = nullptr;     // the online royale's link
};

class MatchFlowHost {
 public:
  // ---- the match's state
  // The running match's configuration and seed.
  virtual const MatchConfig& match_config() const = 0;
  virtual uint64_t match_seed() const = 0;
  // The phase; enter_phase moves it and announces it on the bus.
  virtual MatchPhase current_phase() const = 0;
  virtual void enter_phase(MatchPhase phase) = 0;
  // The match takes the player's actions; stop_match ends that, and its end
  // then comes by the usual signals (a game over, the match's end).
  virtual bool match_active() const = 0;
  virtual void stop_match() = 0;
  virtual bool is_online_match() const = 0;
  // Only watched or played back here: nothing is sent, no game over is the player's.
  virtual bool watch_only() const = 0;
  // The player ended the buy turn (an online buy state may say so as well).
  virtual bool has_local_player_ended_turn() const = 0;
  virtual void set_local_player_ended_turn(bool ended) = 0;
  // The phase countdown: stopped, or started for the seconds given.
  virtual void stop_countdown() = 0;
  virtual void start_countdown(double seconds) = 0;
  // The round the match is in (see GameManager::match_round).
  virtual int match_round() const = 0;
  // The wall clock's seconds now.
  virtual double now_seconds() const = 0;

  // ---- the screen
  // The registered match screen; none when no screen shows the match.
  virtual MatchScreen* game_board() const = 0;
  // The combat driver's side that is the player's.
  virtual int local_side() const = 0;
  virtual void notify(const std::string& kind, const std::string& key, const std::string& fallback,
                      const Dict& values = Dict::object(), double seconds = 2.0) const = 0;

  // ---- the seats on this machine
  // The player's seat; none online or before the seat's model opens.
  virtual LocalSeat* player_seat() = 0;
  // Seats the player on the port, with the match's seat services; none: no seat here.
  virtual void seat_player(std::optional<SeatPort> port) = 0;
  // The duel bot (a royale's opponent of the round is the royale's).
  virtual DuelBot* ai_controller() const = 0;
  virtual void set_ai_controller(DuelBot* bot) = 0;
  // What a bot the match makes hangs on, and what the match's deferred calls check is still there.
  virtual QObject* match_object() = 0;
  virtual std::shared_ptr<const BotTuning> bot_tuning() = 0;

  // ---- the lifecycle's steps a flow hands on to
  virtual void start_buy_phase() = 0;
  virtual void start_combat_phase() = 0;
  virtual void begin_combat() = 0;
  // Trimmed; an empty or already recorded id is ignored.
  virtual void record_picked_hero(const std::string& hero_id) = 0;
  // The server's rating changes of the match just over, to the screens that show them.
  virtual void report_rating_changes(const std::vector<Dict>& changes) = 0;

  virtual MatchFlowServices services() const = 0;

 protected:
  ~MatchFlowHost() = default;
};
