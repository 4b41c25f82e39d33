#pragma once
// The play section over the plain start window: the play-mode page, the
// match set-up form, the lobby entry form and the lobby room, one shown at a
// time over the whole window. The home menu takes this place when it exists.
#include <QWidget>
#include <cstdint>

#include "screens/lobby/lobby_links.h"

class LobbyEntryUI;
class LobbyRoomUI;
class LobbySetupUI;
class PlayMenuUI;
class PlayModeCatalog;
class QPushButton;
struct LiveViewOpener;

class PlaySection : public QWidget {
  Q_OBJECT
 public:
  PlaySection(const LobbyLinks& links, const PlayModeCatalog& catalog, LiveViewOpener* live_views,
              QWidget* parent);
  ~PlaySection() override;

  // Shows the lobby room while the client is in a lobby, else the play-mode page.
  void open();
  // Opens the form of a play mode: the lobby entry for private lobbies, else the set-up form.
  void open_mode(const QString& mode_id);
  void close_section();

  PlayMenuUI* play_menu() const { return _menu; }
  LobbySetupUI* setup() const { return _setup; }
  LobbyEntryUI* entry() const { return _entry; }
  LobbyRoomUI* room() const { return _room; }
  QPushButton* close_button() const { return _close; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void show_only(QWidget* form);

  LobbyLinks _links;
  PlayMenuUI* _menu = nullptr;
  LobbySetupUI* _setup = nullptr;
  LobbyEntryUI* _entry = nullptr;
  LobbyRoomUI* _room = nullptr;
  QPushButton* _close = nullptr;
  uint64_t _language_conn = 0;  // the back button's text follows the language
};
