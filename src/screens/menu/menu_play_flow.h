#pragma once
// The home screen's play block in motion: Play and Cancel along the route of
// the chosen mode (the hidden set-up form, the code entry, the lobby room, a
// party queue), the block's picks copied into the form and back, the party
// row following the lobby, and the friend-lobby request (one at a time,
// given up after a while).
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <string>

#include "screens/menu/main_menu_links.h"

class LobbyEntryUI;
class LobbyRoomUI;
class LobbySetupUI;
class MainMenuUI;
class MenuHero;
class PlayMenuUI;
class QWidget;

class MenuPlayFlow : public QObject {
  Q_OBJECT
 public:
  static constexpr double FRIEND_LOBBY_WAIT_SEC = 15.0;
  // The forms it drives are the menu's skirmish panel, built when the flow first needs one.
  MenuPlayFlow(MainMenuUI& menu, MainMenuLinks& links, MenuHero* hero, QWidget* home);

  // Play of the block for its current mode.
  void start_selected_mode();
  void open_match_settings();
  void join_by_code(bool focus_code);
  void open_lobby_room();
  // Makes a lobby of that mode (creating one first) and opens its invite picker.
  void request_friend_lobby(const QString& lobby_mode, int size, bool ranked);
  // Ends a friend-lobby request; warn: the player is told it failed.
  void end_friend_wait(bool warn);
  int friend_lobby_generation() const { return _friend_wait_gen; }
  bool waiting_for_friend_lobby() const { return _friend_wait_active; }
  // The block's party row and search line as the lobby stands.
  void sync_party();
  // The skirmish panel has just been built: its form follows the block's picks from here.
  void form_built();

 private:
  void connect_play_block();
  void connect_lobby();
  void cancel_play();
  void copy_faction_to_form();
  void copy_seats_to_form();
  void open_form_for(const std::string& mode);
  void show_form(QWidget* form);
  void finish_friend_lobby(int generation, const QString& lobby_mode, int size);
  QString t(const std::string& key) const;
  void warn(const QString& text, double seconds);
  void info(const QString& text, double seconds);
  void show_panel(const QString& id);

  MainMenuUI& _menu;
  MainMenuLinks& _links;
  LobbySetupUI& setup();
  LobbyEntryUI& entry();
  LobbyRoomUI& room();

  MenuHero* _hero;
  QWidget* _home;
  // The faction the player picked on the block's chip, which the form
  // follows; a form built after the pick starts on it.
  bool _faction_picked = false;

  // One friend-lobby request at a time; an answer of an older one is dropped.
  int _friend_wait_gen = 0;
  bool _friend_wait_active = false;
  double _friend_wait_deadline = 0;
  QMetaObject::Connection _friend_wait_tick;
};
