#pragma once
// Each new match screen as the program mounts it: a confirmed surrender that
// ends the duel the way leaving the results does, the offline royale's round
// banner, the online pause asked of the server, the in-match settings
// screen, the tap tooltips of the skill slots and the roster, the online
// royale's rail and the phone's note that a match runs.
#include <memory>

class GameBoard;
class InMatchMenu;
class QWidget;
class LeaveEndsMatch;
class Program;

class ProgramMatchBoard {
 public:
  explicit ProgramMatchBoard(Program& program);
  ~ProgramMatchBoard();

  // The switcher's "GameBoard": a new match screen, wired.
  GameBoard* create();

 private:
  // The in-match menu's Settings opens the settings screen over it.
  void wire_settings(GameBoard* board);
  static void put_settings_on(Program& program, QWidget* layer, InMatchMenu* menu);
  void wire_tap_tooltips(GameBoard* board);

  Program& _program;
  std::unique_ptr<LeaveEndsMatch> _leave_match;
};
