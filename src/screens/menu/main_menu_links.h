#pragma once
// What the program hands the home screen: the lobby's links, the catalogues
// and settings it reads, and the makers of the screens it hosts.
#include <QString>
#include <functional>
#include <string>

#include "core/dict.h"
#include "screens/home/menu_card_fan.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_top_bar.h"
#include "screens/lobby/lobby_links.h"

class AudioManager;
class BestiaryUI;
class CardDatabase;
class DisplaySettings;
class GameManager;
class PlayModeCatalog;
class ProfileUI;
class QuestsPanel;
class QWidget;
class WebBridge;
struct LiveViewOpener;

struct MainMenuLinks {
  explicit MainMenuLinks(LobbyLinks l) : lobby(std::move(l)) {}
  LobbyLinks lobby;  // the set-up form, the lobby screens and their toasts
  const PlayModeCatalog* play_modes = nullptr;
  LiveViewOpener* live_views = nullptr;
  const CardDatabase* cards = nullptr;
  DisplaySettings* display = nullptr;  // the mute and the parallax
  TopBarServices top_bar;
  MenuHeroSetup hero;
  FanHistory* fan_history = nullptr;  // the cards shown last time; no fan without it
  bool parallax = true;
  // The section's screen of that name (leaderboards, tournaments, friends,
  // bestiary), or none while the game has no such screen yet.
  std::function<QWidget*(const std::string& name)> section_screen;
  // The profile section's screen and the bestiary overlay, each made once
  // with the menu (none: the section or the link shows a page that says so).
  std::function<ProfileUI*(QWidget* parent)> make_profile;
  std::function<BestiaryUI*(QWidget* parent)> make_bestiary;
  // The home quests card (none: the home screen has no card).
  std::function<QuestsPanel*(QWidget* parent)> make_quests;
  // The living-art gallery, built into the shop section.
  std::function<QWidget*(QWidget* parent)> make_shop;
  // The chapter tiles' and the trial tiles' entries, and the won trials.
  std::function<Dict()> chapter_entries;
  std::function<Dict()> trial_entries;
  std::function<Dict()> trial_won;
  std::function<QString()> version_line;
  std::function<bool()> admin_allowed;
  // The last match's rating changes, which the rating line follows.
  GameManager* match = nullptr;
  // Asks the server for the running season; none in a run without a display.
  std::function<void()> request_season;
  // The menu music's player; none plays no music.
  AudioManager* audio = nullptr;
  // Plays a background's video (none: the still picture shows alone).
  bool video = true;
  // A web build tells its page, when the page defines the hook, each time the menu has come up.
  bool web = false;
  WebBridge* page = nullptr;
};
