#pragma once
// The form that creates a private lobby on the game server or joins one by
// its code. It only sends the request; the lobby room shows the lobby once
// the server confirms it (entered_room). A request without an answer ends
// busy after REQUEST_TIMEOUT_SEC; a join confirmed after the player went
// back is left again at once.
#include <QPointer>
#include <QWidget>
#include <string>

#include "core/dict.h"
#include "screens/lobby/lobby_links.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

Q_MOC_INCLUDE("core/dict.h")

class LobbyEntryUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int NAME_LIMIT = 32;
  static constexpr int CODE_LENGTH = 6;
  static constexpr double REQUEST_TIMEOUT_SEC = 15.0;

  explicit LobbyEntryUI(const LobbyLinks& links, QWidget* parent = nullptr);
  ~LobbyEntryUI() override;

  void open();
  // The code as it is sent: trimmed and upper-cased; "" unless exactly six characters.
  static QString normalized_code(const QString& typed);

  QLineEdit* code_edit = nullptr;
  QLineEdit* name_edit() const { return _name; }
  QComboBox* faction_option() const { return _faction; }
  QComboBox* role_option() const { return _role; }
  QPushButton* create_button() const { return _create; }
  QPushButton* join_button() const { return _join; }
  QPushButton* back_button() const { return _back; }
  QLabel* status_label() const { return _status; }
  bool is_busy() const { return _busy; }

 Q_SIGNALS:
  void back_pressed();
  void entered_room();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void fill_factions();
  void apply_texts();
  void set_busy(bool busy);
  void on_create();
  void on_join();
  void on_back();
  std::string token() const;
  std::string role_value() const;
  std::string faction_value() const;
  // An answer ends busy and sets the status line; a hidden form ignores it.
  bool take_answer();
  void answer(const QString& status);
  void on_joined();
  void on_frame();

  LobbyLinks _links;
  bool _built = false;
  bool _busy = false;
  double _busy_since = 0.0;
  // A request was left by Back before its answer came.
  uint64_t _language_conn = 0;
  QLabel* _title = nullptr;
  QLabel* _blurb = nullptr;
  QLabel* _name_label = nullptr;
  QLabel* _faction_label = nullptr;
  QLabel* _role_label = nullptr;
  QLabel* _code_label = nullptr;
  QLineEdit* _name = nullptr;
  QComboBox* _faction = nullptr;
  QComboBox* _role = nullptr;
  QPushButton* _create = nullptr;
  QPushButton* _join = nullptr;
  QPushButton* _back = nullptr;
  QLabel* _status = nullptr;
};
