#pragma once
// The friends page: without an account, a block that creates one or claims
// one by link code; with one, the own login, play by code, a request field
// and one list of lobby invitations, incoming and outgoing requests and the
// friends with their live status. The list comes from the game server when
// the page comes on screen and every REFRESH_SEC while it stays there; the
// page keeps nothing but the last answer.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/dict.h"

class Clock;
class FrameClock;
class I18nManager;
class LookPictures;
class NotificationManager;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ServerAPI;
class SocialManager;
class TextClipboard;

Q_MOC_INCLUDE("core/dict.h")

class FriendsUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr double REFRESH_SEC = 18.0;
  static constexpr double COPIED_TOAST_SEC = 1.6;
  static constexpr int LOGIN_MAX = 24, CODE_MAX = 16, ADD_MAX = 32;

  struct Links {
    ServerAPI& server;
    I18nManager& i18n;
    FrameClock& frames;  // its ticks drive the refresh, read against clock
    const Clock& clock;
    SocialManager* social = nullptr;      // none: no lobby invitations
    const LookPictures* pictures = nullptr;
    TextClipboard* clipboard = nullptr;
    NotificationManager* notices = nullptr;
    std::function<QString()> local_name = {};  // the login offered to a guest
  };

  explicit FriendsUI(Links links, QWidget* parent = nullptr);
  ~FriendsUI() override;

  void apply_payload(const Dict& data);
  QString error_message(const QString& code) const;
  QString create_failed_message(const QString& reason, const QString& login) const;
  QString status_label_for(const Dict& entry) const;
  QString last_seen_text(int64_t seconds) const;
  static bool can_watch_friend(const Dict& entry);

  void refresh();
  bool guest_view() const;
  bool refresh_running() const { return _refresh_due > 0.0; }
  const Dict& payload() const { return _payload; }
  QString status_text() const;
  // The names of the rows in list order, each prefixed by its section
  // ("invite:", "in:", "out:", "friend:"), and the list's headings.
  QStringList list_lines() const;

  // Parts, for the host and tests.
  QWidget* guest_block() const { return _guest; }
  QLineEdit* login_field() const { return _login; }
  QLineEdit* code_field() const { return _code; }
  QLineEdit* add_field() const { return _add; }
  QPushButton* create_button() const { return _create; }
  QPushButton* claim_button() const { return _claim; }
  QPushButton* add_button() const { return _add_btn; }
  QPushButton* copy_button() const { return _copy; }
  QWidget* list_widget() const { return _list; }
  QWidget* confirm_dialog() const { return _confirm; }
  void confirm_remove(bool yes);

 Q_SIGNALS:
  void open_profile(const QString& username);
  void watch_friend(const QString& username);
  void play_by_code();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QString t(const std::string& key, const Dict& values = Dict::object()) const;
  void build();
  void retranslate();
  void switch_view();
  void rebuild_list();
  void add_heading(const std::string& key);
  void add_row(const QString& text, std::vector<std::pair<QString, std::function<void()>>> buttons,
               const QString& line, const Dict* look_of = nullptr, const QColor* square = nullptr);
  void on_frame();
  void update_timer();
  bool on_screen() const;
  void create_account();
  void claim_code();
  void copy_login();
  void add_friend();
  void ask_remove(const QString& name);

  Links _links;
  Dict _payload = Dict::object();
  std::vector<Dict> _invites;
  QString _pending_remove;
  double _refresh_due = 0.0;  // 0: stopped
  size_t _language_conn = 0;
  QStringList _lines;
  QLabel* _title = nullptr;
  QWidget* _guest = nullptr;
  QLabel* _guest_caption = nullptr;
  QLabel* _claim_hint = nullptr;
  QLineEdit* _login = nullptr;
  QLineEdit* _code = nullptr;
  QPushButton* _create = nullptr;
  QPushButton* _claim = nullptr;
  QWidget* _account_row = nullptr;
  QLabel* _your_login = nullptr;
  QPushButton* _copy = nullptr;
  QPushButton* _play_code = nullptr;
  QWidget* _add_row = nullptr;
  QLineEdit* _add = nullptr;
  QPushButton* _add_btn = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _list_layout = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _refresh = nullptr;
  QPointer<QWidget> _confirm;
};
