#pragma once
// Where the settings screen stands and its ways out: the main menu's
// screen has none (it shows no surrender and no quit of its own), the match
// screen's leaves the match and closes the program.

struct SettingsContext {
  bool in_main_menu = true;
  bool watch_only = false;  // a replay or live spectating
  bool web = false;         // no quit button on the web
  bool campaign_battle = false;  // a story battle of the campaign runs
};

// Pauses the game while the screen is open (SettingsMenu::pauses_game_when_open).
// No settings screen of this program pauses on its own yet (in a match the
// menu under it pauses), so the program passes none.
struct SettingsGamePause {
  virtual ~SettingsGamePause() = default;
  virtual void set_game_paused(bool paused) = 0;
};

struct SettingsMenuHost {
  virtual ~SettingsMenuHost() = default;
  virtual SettingsContext context() const = 0;
  // Surrender after the question, or leave a replay at once.
  virtual void leave_match() = 0;
  // Leaves a campaign battle as if it was never fought (after the question).
  virtual void leave_battle() = 0;
  virtual void quit() = 0;
};
