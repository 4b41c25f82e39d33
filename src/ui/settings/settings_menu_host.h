#pragma once
// Where the settings screen stands and its ways out: the main menu's
// screen has none (it shows no surrender and no quit of its own), the match
// screen's leaves the match and closes the program.

struct SettingsContext {
  bool in_main_menu = true;
  bool watch_only = false;  // a replay or live spectating
  bool web = false;         // no quit button on the web
};

struct SettingsMenuHost {
  virtual ~SettingsMenuHost() = default;
  virtual SettingsContext context() const = 0;
  // Surrender after the question, or leave a replay at once.
  virtual void leave_match() = 0;
  virtual void quit() = 0;
};
