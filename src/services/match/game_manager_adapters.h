#pragma once
// The match lifecycle's (GameManager) answers to the services it is wired to:
// the combat driver, the shared links and the shop each see the match through
// one of these small adapters, which read the lifecycle's state and call back
// into it (the duel bot's view is the duel flow's). Included only by the
// lifecycle's own files.
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "model/combat/combat_state.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/local_duel_flow.h"
#include "services/match/local_seat.h"
#include "services/match/match_stats.h"
#include "services/match/shop_controller.h"

// The lifecycle's and the shop's calls on the combat driver it was wired to;
// a driver gone answers as no driver would.
class GameManager::DriverFights : public FightDriver, public ShopBoard {
 public:
  explicit DriverFights(CombatController* driver) : _driver(driver) {}
  void start_combat(const Cards&, const Cards&) override {
    if (_driver) _driver->start_combat();
  }
  void abort_combat() override {
    if (_driver) _driver->abort_combat();
  }
  double phase_fx_hold_sec() override { return _driver ? _driver->phase_fx_hold_sec() : 0.0; }
  void release_clock_holds() override {
    if (_driver) _driver->release_all_clock_holds();
  }
  std::vector<int> consumable_target_slots(const CardPtr& card) override {
    return _driver ? _driver->consumable_target_slots(card) : std::vector<int>{};
  }
  int local_side() override { return _driver ? _driver->local_side : 0; }
  BoardView player_board() override { return _driver ? _driver->player_board() : BoardView{}; }

 private:
  QPointer<CombatController> _driver;
};

// The duel's fight on its model: the player's side is the local seat's.
class GameManager::DuelFight : public HostedFight {
 public:
  explicit DuelFight(GameManager& gm) : _gm(gm) {}
  MatchHost* fight_host() override { return _gm.host(); }
  int seat_of_side(int side) const override {
    const int local = _gm._driver ? _gm._driver->local_side : CombatState::SIDE_A;
    return side == local ? LocalSeat::SEAT : LocalDuelFlow::BOT_SEAT;
  }

 private:
  GameManager& _gm;
};

// What the combat driver asks of this match.
class GameManager::DriverLifecycle : public CombatLifecycle {
 public:
  explicit DriverLifecycle(GameManager& gm) : _gm(gm), _duel(gm) {}
  int64_t next_seed() override { return static_cast<int64_t>(_gm._fight_rng.next_u32()); }
  bool match_active() const override { return _gm._active; }
  void end_combat_phase() override { _gm.end_combat_phase(); }
  BotBuySeat* combat_bot() override { return _gm.ai_controller(); }
  // The offline royale's live fight is the royale's model's; else the duel's fights are its model's.
  HostedFight* hosted_fight() override {
    RoyaleRounds* royale = _gm.royale();
    if (HostedFight* live = royale && royale->active() ? royale->live_fight() : nullptr) return live;
    return _gm.host() && _gm._duel_flow->plays_on_model() ? &_duel : nullptr;
  }

 private:
  GameManager& _gm;
  DuelFight _duel;
};

// The phase, the online flag and the local seat's intents, as the player
// state, the hero pool, the shop and the driver read them.
class GameManager::SeatLinks : public MatchLifecycle, public LocalSeatIntents {
 public:
  explicit SeatLinks(GameManager& gm) : _gm(gm) {}
  MatchPhase current_phase() const override { return _gm._phase; }
  bool is_online_match() const override { return _gm.is_online_match(); }
  bool seat_on_model() const override { return _gm._local_seat && _gm._active; }
  std::string seat_intent(const std::string& intent, const Dict& payload) override {
    return _gm.seat_intent(intent, payload);
  }
  int seat_sell_price(int slot) const override { return _gm._local_seat ? _gm._local_seat->sell_price(slot) : -1; }
  std::optional<SeatQuotes> seat_quotes() const override {
    if (!_gm._local_seat) return std::nullopt;
    return _gm._local_seat->port().quotes();
  }

 private:
  GameManager& _gm;
};

// Rerolls the shop sent, counted in this match's statistics.
class GameManager::ShopRerolls : public ShopStats {
 public:
  explicit ShopRerolls(GameManager& gm) : _gm(gm) {}
  void count_reroll() override {
    if (_gm._match_stats) _gm._match_stats->count_reroll();
  }

 private:
  GameManager& _gm;
};
