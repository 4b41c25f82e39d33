#pragma once
// The first-run name dialog: asks a player who has not chosen a name for the
// name other players will see, and claims it on the game server (a rename
// with an account, a registration under exactly that name without one). A
// full-window modal overlay that takes every pointer event while shown.
#include <QPointer>
#include <QWidget>

class I18nManager;
class PlatformServices;
class ProfileManager;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerAPI;
struct AccountOutcome;

class NameDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MAX_LENGTH = 24;
  static constexpr const char* NAME_PATTERN = "^[\\w .\\-]+$";

  // An account with a default-looking username is asked again; without one,
  // a player who chose a name, or whose platform gives one, is not asked.
  static bool should_ask(const ServerAPI& server, const ProfileManager& profile, const PlatformServices& platform);
  static bool name_valid(const QString& name);
  // The text of a refused rename.
  static QString rename_failed_message(const I18nManager& i18n, const AccountOutcome& outcome, const QString& wanted);

  NameDialog(QWidget* parent, ProfileManager& profile, ServerAPI& server, const I18nManager& i18n);

  void done();    // claim the name in the field
  void later();   // keep the shown name locally (without an account) and close
  void reroll();  // a fresh generated name
  bool busy() const { return _busy; }

  QLineEdit* field() const { return _field; }
  QLabel* status() const { return _status; }
  QPushButton* ok_button() const { return _ok; }
  QPushButton* later_button() const { return _later; }

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString text(const char* key, const QString& name = {}) const;
  void claim(const QString& wanted);
  void finish_claim(const QString& wanted, const QString& error);
  void keep_offline(const QString& wanted);
  void close_dialog();
  // The status line's text; the card takes the height its lines need.
  void set_status(const QString& line);

  ProfileManager& _profile;
  ServerAPI& _server;
  const I18nManager& _i18n;
  QWidget* _card = nullptr;
  QLineEdit* _field = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _ok = nullptr;
  QPushButton* _later = nullptr;
  bool _busy = false;
};
