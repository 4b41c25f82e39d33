#pragma once
// The main menu as the program mounts it: the links it is built with (the
// lobby services, the home choice file, the tiles' entries, the sections'
// screens), the screen registered with the switcher, and what the program
// does with what each mounted menu asks for (its settings, feedback, update
// questions, account panel, trials, chapters, the resume offer and the
// screens opened by name once it is up).
#include <memory>
#include <string>

#include "core/dict.h"
#include "screens/home/menu_card_fan.h"

class CampaignState;
class MainMenuUI;
class Program;
class SceneManager;
class ProgramTopBarLook;
class StoryEngine;
class QWidget;
struct HomeTexts;
struct MainMenuLinks;

// The home screen now shown, mounting one first when another screen shows.
MainMenuUI* main_menu_now(SceneManager* scenes);

class ProgramMainMenu {
 public:
  explicit ProgramMainMenu(Program& program);
  ~ProgramMainMenu();

  // Each opening of the menu asks for newer strategy statistics (at most hourly).
  void set_refresh_hints(bool on) { _refresh_hints = on; }

  // Registers "MainMenuUI" with the switcher.
  void register_screen();
  // What a newly mounted menu is wired to.
  void wire(MainMenuUI* menu);
  // The shown menu offers to rejoin while a resume is pending.
  void offer_resume();
  // Opens a registered screen by its node name once the first screen is up
  // (--open-screen); false for a name no screen has.
  bool open_screen_when_up(const std::string& node_name);
  // The campaign section's tiles: every chapter of the index with its state.
  static Dict chapter_tile_entries(const StoryEngine& engine, const CampaignState& state, const HomeTexts& texts);

 private:
  MainMenuLinks links();
  // The account panel on a layer over the host's window (one at a time).
  QWidget* open_account_panel(QWidget* host);
  // The update questions and progress over a menu.
  void wire_updates(QWidget* menu);

  Program& _program;
  bool _refresh_hints = false;
  FanHistory _fan_history;  // the home fan's cards of the last mount, avoided at the next
  std::unique_ptr<ProgramTopBarLook> _top_bar_look;  // the home top bar's avatar, made with the first menu
};
