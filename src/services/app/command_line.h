#pragma once
// The program's command-line options. Checked here, once: a bad value is
// reported and the option ignored, never passed on as given.
#include <string>
#include <vector>

struct CommandLine {
  std::string content_dir;
  std::string user_data_dir;
  std::string lang;            // "ru", "en" or empty
  int quit_after_ms = -1;      // close the window after this long (smoke runs)
  std::string screenshot;      // save a picture of the window before quitting
  std::string open_screen;     // a screen opened by its node name once the window is up
  int window_width = 0;        // the window's starting size (0: the program's own)
  int window_height = 0;
  std::string online_server;   // the game server's base address (ws/wss/http/https)
  std::string replay_file;     // a replay played once the window is up
  int replay_seat = 0;         // the seat it is watched from
  bool show_help = false;
  bool editor = false;         // --editor: the run carries the "editor" tag (the admin panel)
  // Error reports: off with --no-error-reports; a headless run sends them
  // only with --error-reports after a "--" separator.
  bool no_error_reports = false;
  // No daily launch summary (--no-launch-stats).
  bool no_launch_stats = false;
  // The screens in the window's own pixels instead of the stretched stage.
  bool no_stage_view = false;
  std::vector<std::string> user_args;  // everything after "--"
  std::vector<std::string> errors;

  static CommandLine parse(const std::vector<std::string>& args);
  static std::string usage();
};
