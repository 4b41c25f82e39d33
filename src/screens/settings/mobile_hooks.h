#pragma once
// What a phone's back button and background pause ask of the program's
// screens and match. The program fills both; none: the back button goes
// straight to the exit question and nothing pauses.

struct MobileBackTargets {
  virtual ~MobileBackTargets() = default;
  virtual bool preview_visible() const = 0;
  virtual void hide_preview() = 0;
  // Closes an open settings screen of the mounted screen (unpausing when it
  // paused); false when none is open.
  virtual bool close_open_settings() = 0;
  // The match screen is mounted with its pause menu: opens it.
  virtual bool open_pause_menu() = 0;
  virtual void quit() = 0;
};

struct MobileMatchPause {
  virtual ~MobileMatchPause() = default;
  virtual bool match_active() const = 0;
  virtual bool online_live_match() const = 0;  // an online match or live spectating, not a replay
  virtual bool pause_menu_open() const = 0;
  virtual bool game_paused() const = 0;
  virtual void set_game_paused(bool paused) = 0;
};
