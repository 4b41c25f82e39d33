#pragma once
// The friends, leaderboard, quests, bestiary and rating-header pages, each
// registered with the switcher as a screen of its own: the home screen
// shows them in its popups and sections; opened alone, each stands in a
// whole-window host whose back button returns to the main menu. Also the
// home screen's way to an accepted invitation's lobby and back from a
// friend's live match.
class BestiaryUI;
class Program;
class QuestsPanel;
class QWidget;

class ProgramSocialScreens {
 public:
  explicit ProgramSocialScreens(Program& program) : _program(program) {}

  // Registers the pages (none without texts).
  void wire();
  // The quests card over the server's quests (the home screen's and the page's); none without texts.
  QuestsPanel* make_quests_card(QWidget* parent);
  // The bestiary over the catalogues (the menu's overlay and the screen opened alone).
  BestiaryUI* make_bestiary(QWidget* parent);

 private:
  Program& _program;
};
