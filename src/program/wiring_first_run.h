#pragma once
// What the player is told as the program starts: the first-run name prompt
// over whatever screen is up, the notice of the files kept aside at this
// start (told once the main menu shows, after the prompt), the notice of an
// account a new guest replaces, and of a history file kept aside while the
// game runs.
class Program;

class ProgramFirstRun {
 public:
  // How long the notices of damaged files and a replaced account stand.
  static constexpr double NOTICE_SEC = 8.0;
  // asks_name: a run with a display that signs in and opened no replay at its start.
  ProgramFirstRun(Program& program, bool asks_name);

  // The name prompt, once (its layer is no child of a screen).
  void ask_name();
  // The kept files' notice, once, when no prompt covers it or is still to come.
  void tell_kept_files();

 private:
  // Whether the first-run name prompt is still to be asked at this start.
  bool name_prompt_coming() const { return !_name_prompt_done && _asks_name; }

  Program& _program;
  bool _asks_name;
  bool _kept_files_told = false;
  bool _name_prompt_done = false;
};
