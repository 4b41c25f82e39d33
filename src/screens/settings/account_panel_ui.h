#pragma once
// The account tab: whether the game server holds an account for the player
// and under which name, the platforms linked to it, and its four actions
// (rename, make a link code for another device, claim a code from another
// device, sign in through the web platform where it offers that). Every
// action is the account service's; the panel only shows the outcome.
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include "services/app/text_clipboard.h"

struct AccountOutcome;
class I18nManager;
class PlatformServices;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerAPI;

class AccountPanelUI : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr double DEFAULT_CODE_SECONDS = 600.0;

  AccountPanelUI(ServerAPI& server, PlatformServices* platform, const I18nManager& i18n, TextClipboard& clipboard,
                 QWidget* parent = nullptr);

  void refresh();

  static bool store_sign_in_offered(const PlatformServices* platform, const QStringList& linked);
  static QString claim_hint_text(const I18nManager& i18n, bool signed_in, const QString& username);
  static QString claim_failed_message(const I18nManager& i18n, const AccountOutcome& outcome);
  static QString rename_failed_message(const I18nManager& i18n, const AccountOutcome& outcome,
                                       const QString& wanted);
  // A link code's lifetime in whole minutes, at least 1 (none given: 10).
  static int code_minutes(double expires_in);

  QLabel* status() const { return _status; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rename();
  void make_link_code();
  void claim();
  void sign_in();
  QString text(const char* key) const;

  ServerAPI& _server;
  PlatformServices* _platform;
  const I18nManager& _i18n;
  TextClipboard& _clipboard;
  QLabel *_status, *_stores, *_sign_in_hint, *_devices_title, *_devices_steps, *_link_hint, *_claim_hint;
  QPushButton *_sign_in, *_rename, *_link, *_claim;
  QLineEdit *_rename_edit, *_claim_edit;
  bool _signing_in = false;
};
