#pragma once
// What the match screen's HUD and overlays read of the parts beside them:
// the phase flow's holds and the driver's action clock, the in-match menu,
// and the watch mode of a client that only watches.
#include <optional>
#include <utility>

// The phase flow of the HUD's board.
struct MatchHudFlow {
  virtual ~MatchHudFlow() = default;
  // The combat view holds the gold display while a coin flies.
  virtual bool gold_held() const = 0;
  // The phase-effects input blocker is up.
  virtual bool input_blocked() const = 0;
  // The results screen has been shown.
  virtual bool game_over_shown() const = 0;
  // The combat driver's action timer (seconds left, the limit); none while it is not running.
  virtual std::optional<std::pair<double, double>> action_clock() const = 0;
};

// The in-match menu (the overlays of the board): Escape toggles it, and while
// it pauses the game the hotkeys rest.
struct MatchMenu {
  virtual ~MatchMenu() = default;
  virtual void toggle_menu() = 0;
  virtual bool game_paused() const = 0;
};

// A client watching a match it does not play (OnlineClient). The program
// shows no watched match yet; without one the screen's own watch mode holds
// and nobody spectates.
struct MatchWatching {
  virtual ~MatchWatching() = default;
  virtual bool is_watch_only() const = 0;
  virtual bool is_spectating() const = 0;
};
