#pragma once
// The popup in which the player picks friends to invite into the lobby the
// client is in: the friends from the game server, most reachable first, one
// invite button each. A pressed or confirmed invitation stays marked for
// the popup's life; a failed one is offered again once the cool-down ends.
#include <set>
#include <string>

#include "core/dict.h"
#include "screens/lobby/lobby_links.h"
#include "screens/theme/themed_panel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

Q_MOC_INCLUDE("core/dict.h")

class LobbyInviteFriendsPopup : public ThemedPanel {
  Q_OBJECT
 public:
  static constexpr int WIDTH = 400;
  static constexpr int HEIGHT = 360;

  explicit LobbyInviteFriendsPopup(const LobbyLinks& links, QWidget* parent = nullptr);
  void open_picker();
  // The friends in list order: online, in a match, then the rest, each by name ignoring case.
  static Dict sorted_friends(const Dict& friends);

  QLabel* status_label() const { return _status; }
  QPushButton* close_button() const { return _close; }
  QPushButton* retry_button() const { return _retry; }
  std::vector<QWidget*> rows() const;
  bool is_marked(const std::string& name) const { return _sent.count(name) > 0; }

 private:
  void rebuild();
  void request_friends();
  void on_invite(const std::string& name);
  bool cooling(const std::string& name) const;

  LobbyLinks _links;
  Dict _friends = Dict::array();
  std::set<std::string> _sent;
  QLabel* _title = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _retry = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _list_layout = nullptr;
  QPushButton* _close = nullptr;
};
