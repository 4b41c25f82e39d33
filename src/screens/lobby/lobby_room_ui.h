#pragma once
// The private lobby this client is in, drawn whole from the online client's
// last lobby state at every redraw: members, own role, faction and
// readiness, the host's options, kicks and start. Every change is a message
// to the server; the room keeps no lobby state of its own but the size of
// the party's running search. Players get a match screen when the server
// starts the match, spectators a live view.
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/lobby/lobby_invite_friends_popup.h"
#include "screens/lobby/lobby_links.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

Q_MOC_INCLUDE("core/dict.h")

// Opens a live view of a running match; the replay screens fill it.
struct LiveViewOpener {
  virtual ~LiveViewOpener() = default;
  virtual bool start_live(const Dict& started_payload, const Dict& entries, int seat) = 0;
};

class LobbyRoomUI : public QWidget {
  Q_OBJECT
 public:
  static inline const std::vector<int> SEAT_CHOICES = {2, 3, 4, 6, 8, 10, 20, 50, 100};
  static inline const std::vector<int> DELAY_CHOICES = {0, 30, 60};
  static constexpr int MAX_SPECTATORS_CHOICE = 8;

  explicit LobbyRoomUI(const LobbyLinks& links, LiveViewOpener* live_views = nullptr, QWidget* parent = nullptr);
  ~LobbyRoomUI() override;

  void open_from_client();
  void _on_invite_friend();
  static std::string error_text(const LobbyLinks& links, const std::string& code);
  // Whether the host may start: the rule over the members and the mode.
  static bool start_rule(const Dict& state);

  LobbyInviteFriendsPopup* invite_popup() const { return _popup; }
  QLabel* code_label() const { return _code; }
  QLabel* summary_label() const { return _summary; }
  QLabel* banner() const { return _banner; }
  QLabel* status_label() const { return _status; }
  QWidget* host_options() const { return _host_box; }
  QComboBox* role_option() const { return _role; }
  QComboBox* faction_option() const { return _faction; }
  QComboBox* mode_option() const { return _mode; }
  QComboBox* seats_option() const { return _seats; }
  QComboBox* max_spectators_option() const { return _max_spec; }
  QComboBox* delay_option() const { return _delay; }
  QCheckBox* spectators_check() const { return _spec_allowed; }
  QPushButton* ready_button() const { return _ready; }
  QPushButton* start_button() const { return _start; }
  QPushButton* watch_button() const { return _watch; }
  QPushButton* copy_button() const { return _copy; }
  QPushButton* invite_button() const { return _invite; }
  QPushButton* leave_button() const { return _leave; }
  // The member rows, in the server's order.
  std::vector<QWidget*> member_rows() const;

 Q_SIGNALS:
  void back_pressed();

 private:
  void build();
  void fill_choices();
  void apply_texts();
  void listen();
  void redraw();
  void rebuild_members(const Dict& state, const std::string& own_key, bool host, bool in_match);
  QWidget* member_row(const Dict& member, const std::string& host_key, bool is_own, bool kickable);
  Dict own_member(const Dict& state) const;
  std::string own_role() const;
  void send_options();
  void on_match_found(const Dict& info);
  void on_lobby_closed(const QString& reason);
  void on_spectate_started();
  void try_live_view();
  void on_copy();
  void on_leave();
  void set_status(const QString& text);
  std::string faction_name(const std::string& faction) const;

  LobbyLinks _links;
  LiveViewOpener* _live_views;
  bool _built = false;
  bool _listening = false;
  bool _opening_live = false;
  int _party_queue = 0;
  uint64_t _language_conn = 0;
  QPointer<LobbyInviteFriendsPopup> _popup;

  QLabel* _title = nullptr;
  QLabel* _code = nullptr;
  QPushButton* _copy = nullptr;
  QPushButton* _invite = nullptr;
  QLabel* _summary = nullptr;
  QLabel* _banner = nullptr;
  QPushButton* _watch = nullptr;
  QLabel* _members_caption = nullptr;
  QWidget* _members_host = nullptr;
  QVBoxLayout* _members_layout = nullptr;
  QLabel* _role_label = nullptr;
  QLabel* _faction_label = nullptr;
  QComboBox* _role = nullptr;
  QComboBox* _faction = nullptr;
  QWidget* _host_box = nullptr;
  QLabel* _host_caption = nullptr;
  QLabel* _mode_label = nullptr;
  QLabel* _seats_label = nullptr;
  QLabel* _max_spec_label = nullptr;
  QLabel* _delay_label = nullptr;
  QComboBox* _mode = nullptr;
  QComboBox* _seats = nullptr;
  QComboBox* _max_spec = nullptr;
  QComboBox* _delay = nullptr;
  QCheckBox* _spec_allowed = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _leave = nullptr;
  QPushButton* _ready = nullptr;
  QPushButton* _start = nullptr;
};
