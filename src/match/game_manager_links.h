#pragma once
// What the match lifecycle asks of the services around it: the match screen,
// the combat driver, the offline battle royale, story battles, the online
// glue, the local history, the server client, mobile behaviour and toasts.
// Those services sit beside or above the lifecycle and arrive later, so each
// is a group of functions their owner fills; an empty function answers as a
// local duel on a machine without that service would. A match therefore runs
// with no screen, no server and no history at all.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class BotScreen;
class MatchModel;
class DuelBot;
class EventBus;
class CombatEngine;
struct MatchConfig;

// The registered match screen (GameBoard). Its QObject is the screen's
// identity: waits check that the same screen is still registered.
class MatchScreen {
 public:
  virtual ~MatchScreen() = default;
  virtual QObject* screen_object() = 0;
  // The card widgets placed on the player's and on the enemy board, in slot order.
  virtual std::vector<QObject*> player_cards() = 0;
  virtual std::vector<QObject*> enemy_cards() = 0;
  // Every placed card with health <= 0 on both boards plays its death animation.
  virtual void play_fallen_deaths() {}
  virtual void set_input_blocked(bool blocked) { (void)blocked; }
  // A new tutorial coach on this screen.
  virtual void attach_tutorial_coach() {}
};

struct GameManagerLinks {
  using BoardOp = std::function<void(CombatEngine&)>;
  using Cards = std::vector<QObject*>;

  // ---- combat driver (CombatController)
  std::function<void(const Cards& player_cards, const Cards& enemy_cards)> start_combat;
  std::function<void()> abort_combat;
  std::function<double()> phase_fx_hold_sec;  // 0 when unset
  std::function<void()> release_clock_holds;
  std::function<std::vector<Dict>(const BoardOp& op)> run_board_op;
  std::function<int()> local_side;  // 0 when unset

  // ---- the duel bot: how one is made (the bots' layer; no duel bot when
  // unset) and the match screen and driver it plays on.
  std::function<DuelBot*(EventBus* bus, QObject* parent)> make_duel_bot;
  std::function<BotScreen*()> bot_screen;

  // ---- offline battle royale (BattleRoyaleManager)
  std::function<bool()> royale_active;
  std::function<void(const MatchConfig& config)> royale_setup_match;
  std::function<void()> royale_prepare_combat;
  std::function<void()> royale_on_buy_phase_started;
  // true: the royale finishes the round itself and calls on_royale_round_ready.
  std::function<bool()> royale_handle_combat_ended;
  std::function<bool()> royale_awaiting_round_end;
  std::function<void()> royale_complete_bot_buys;
  std::function<bool()> royale_watching;
  std::function<void()> royale_stop_watching;
  std::function<void(bool keep_playout)> royale_clear;
  std::function<std::pair<int, int>()> royale_fights_status;  // done, total
  // The royale's match model, whose seat 0 the player plays; none outside a royale.
  std::function<MatchModel*()> royale_model;
  // What the openings of the player's rounds did on its board since the last call.
  std::function<std::vector<Dict>()> royale_take_opening_events;

  // ---- online glue and the online client
  std::function<bool()> is_watch_only;
  std::function<int(const std::string& intent, const Dict& payload)> send_buy_intent;

  // ---- local history (LocalHistory)
  // Begins recording an offline match; the new entry's id, "" when nothing is recorded.
  std::function<std::string(bool royale)> history_match_started;
  std::function<void()> history_buy_started;
  std::function<void(bool won)> history_game_over;
  std::function<void()> history_abandon;
  std::function<std::vector<Dict>()> history_entries;  // newest first
  std::function<int()> history_final_board_units;

  // ---- server client, ranked and launch summary
  std::function<bool()> has_account;
  std::function<void()> clear_account_progress;
  std::function<bool(const Dict& summary)> send_offline_match;

  // ---- toasts
  // kind "alert" or "info"; the text is a locale key with its fallback and values.
  std::function<void(const std::string& kind, const std::string& key, const std::string& fallback,
                     const Dict& values, double seconds)>
      notify;
};
