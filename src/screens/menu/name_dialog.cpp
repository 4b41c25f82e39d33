/*
 * Asks the player for a name in a modal overlay and tries to claim it on the server. done() checks
 * the field and hands the name to claim(), which registers an account or renames the existing one;
 * the answer ends in finish_claim() or keep_offline(). _busy is set from done() until one of those
 * two clears it, and holds off a second claim and later() meanwhile. Successful, offline and
 * postponed endings all leave through close_dialog().
 */
#include "screens/menu/name_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "model/data/player_names.h"
#include "screens/menu/modal_card.h"
#include "screens/shell/notification_manager.h"
#include "services/app/platform_services.h"
#include "services/app/profile_manager.h"
#include "services/app/server_api.h"

// An existing account decides alone: the question comes only while its username still counts as a
// default one. Without an account, a name chosen earlier or one supplied by the platform makes the
// question needless.
bool NameDialog::should_ask(const ServerAPI& server, const ProfileManager& profile, const PlatformServices& platform) {
  if (server.has_account()) return PlayerNames::is_default(server.account().username.toStdString());
  if (profile.name_chosen()) return false;
  // Both parts are needed: a platform identity whose player name is blank still leads to the
  // question.
  return !(platform.has_identity() && !platform.player_name().trimmed().isEmpty());
}

// The length is counted in UTF-16 units, as QLineEdit counts its maximum, so an emoji outside the
// basic plane takes two. The Unicode option lets classes such as \w match letters beyond ASCII.
bool NameDialog::name_valid(const QString& name) {
  static const QRegularExpression pattern(NAME_PATTERN, QRegularExpression::UseUnicodePropertiesOption);
  return name.size() <= MAX_LENGTH && pattern.match(name).hasMatch();
}

QString NameDialog::rename_failed_message(const I18nManager& i18n, const AccountOutcome& outcome,
                                          const QString& wanted) {
  auto t = [&i18n](const char* key, const Dict& params = Dict::object()) {
    return QString::fromStdString(i18n.t(key, params));
  };
  // The reason is tested before the code, so a request that failed on the way gets the unreachable
  // message whatever code it carries.
  if (outcome.reason == "unreachable" || outcome.reason.startsWith("request_error"))
    return t("ui.friends.error.unreachable");
  switch (outcome.code) {
    case 409: return t("ui.settings.account_name_taken", Dict{{"name", wanted.toStdString()}});
    case 422: return t("ui.settings.account_name_invalid");
    case 429: return t("ui.settings.account_code_rate");
    default: return t("ui.settings.account_rename_failed");
  }
}

NameDialog::NameDialog(QWidget* parent, ProfileManager& profile, ServerAPI& server, const I18nManager& i18n)
    : QWidget(parent), _profile(profile), _server(server), _i18n(i18n) {
  setObjectName("NameDialog");
  // Without a system background the half-transparent fill of paintEvent() lets the screen below
  // show through.
  setAttribute(Qt::WA_NoSystemBackground);
  if (parent) setGeometry(parent->rect());

  const ModalCard modal = ModalCard::make(this, "NameCard", 460);
  _card = modal.card;
  QWidget* page = modal.page;
  QVBoxLayout* box = modal.box;
  box->setSpacing(12);
  auto label = [page, box](const QString& s, const char* name, bool wrap) {
    auto* l = new QLabel(s, page);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(wrap);
    box->addWidget(l);
    return l;
  };
  label(text("ui.name_dialog.eyebrow").toUpper(), "Eyebrow", false);
  QLabel* title = label(text("ui.name_dialog.title"), "Title", true);
  title->setStyleSheet("font-size: 24px; font-weight: 600;");
  label(text("ui.name_dialog.text"), "Text", true);

  auto* row = new QHBoxLayout;
  _field = new QLineEdit(page);
  _field->setObjectName("NameField");
  _field->setMaxLength(MAX_LENGTH);
  _field->setAlignment(Qt::AlignCenter);
  // Starts with a usable name, so the player can accept it without typing.
  _field->setText(_profile.ensure_name());
  auto* reroll_button = new QPushButton(text("ui.name_dialog.reroll"), page);
  reroll_button->setObjectName("RerollButton");
  row->addWidget(_field, 1);
  row->addWidget(reroll_button);
  box->addLayout(row);
  _status = label(QString(), "Status", true);
  auto* buttons = new QHBoxLayout;
  _later = new QPushButton(text("ui.name_dialog.later").toUpper(), page);
  _later->setObjectName("LaterButton");
  _ok = new QPushButton(text("ui.name_dialog.ok").toUpper(), page);
  _ok->setObjectName("DoneButton");
  buttons->addWidget(_later, 1);
  buttons->addWidget(_ok, 2);
  box->addLayout(buttons);

  // textEdited fires for the player's typing only, not for setText(), which is why reroll() clears
  // the status itself.
  connect(_field, &QLineEdit::textEdited, this, [this] { set_status({}); });
  connect(_field, &QLineEdit::returnPressed, this, &NameDialog::done);
  connect(reroll_button, &QPushButton::clicked, this, &NameDialog::reroll);
  connect(_ok, &QPushButton::clicked, this, &NameDialog::done);
  connect(_later, &QPushButton::clicked, this, &NameDialog::later);
  if (parent) parent->installEventFilter(this);
  // Centred only after all rows are in, since the card is sized to its content.
  ModalCard::center(_card, this);
  raise();
  _field->setFocus();
}

// An empty line clears the status. The early return spares a new layout on each key press while
// the status is already empty.
void NameDialog::set_status(const QString& line) {
  if (_status->text() == line) return;
  _status->setText(line);
  // A wrapped line would otherwise squeeze the field and the buttons.
  ModalCard::center(_card, this);
}

QString NameDialog::text(const char* key, const QString& name) const {
  Dict params = Dict::object();
  if (!name.isEmpty()) params["name"] = name.toStdString();
  return QString::fromStdString(_i18n.t(key, params));
}

// Handles the parent's resize without consuming it, so the parent still gets the event.
bool NameDialog::eventFilter(QObject* watched, QEvent* event) {
  // The overlay follows the window it covers.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    ModalCard::center(_card, this);
  }
  return QWidget::eventFilter(watched, event);
}

void NameDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 168));  // black at 66 %
}

void NameDialog::mousePressEvent(QMouseEvent* event) {
  // A press outside the card counts as postponing. While a claim is under way later() does
  // nothing, but the press is still swallowed.
  if (!_card->geometry().contains(event->position().toPoint())) later();
  event->accept();  // nothing reaches the screen below
}

void NameDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    later();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void NameDialog::reroll() {
  _field->setText(QString::fromStdString(_profile.names().generate(PlayerNames::language_of(&_i18n), _profile.names_random())));
  set_status({});
}

void NameDialog::done() {
  // Return in the field still arrives while the button is disabled, so the flag is what stops a
  // second claim.
  if (_busy) return;
  QString wanted = _field->text().trimmed();
  // A blank field falls back to the profile's name, which then passes through the same check as a
  // typed one.
  if (wanted.isEmpty()) wanted = _profile.ensure_name();
  if (!name_valid(wanted)) {
    set_status(text("ui.settings.account_name_invalid"));
    return;
  }
  // The busy state and its status are set before claim(), which can finish at once when the
  // account already has this name; set afterwards, they would undo what finish_claim() did.
  _busy = true;
  _ok->setEnabled(false);
  set_status(text("ui.name_dialog.checking"));
  claim(wanted);
}

// The name travels by value through the callbacks, so edits made during the check do not change
// what is claimed or saved. Each callback tests the guarded pointer first, as the dialog may be
// gone when the server answers.
void NameDialog::claim(const QString& wanted) {
  QPointer<NameDialog> self(this);
  // Shared by two paths: an account that existed from the start, and one that turns out to bear
  // another name after ensure_account().
  auto rename = [self, wanted] {
    if (!self) return;
    self->_server.rename_account(wanted, [self, wanted](const AccountOutcome& out) {
      if (!self) return;
      self->finish_claim(wanted, out.ok ? QString() : rename_failed_message(self->_i18n, out, wanted));
    });
  };
  if (_server.has_account()) {
    // The account already bears this name, so no request is sent; it is only saved in the profile.
    if (_server.account().username == wanted) return finish_claim(wanted, {});
    return rename();
  }
  _server.ensure_account(wanted, false, [self, wanted, rename](const QString& token) {
    if (!self) return;
    // An empty token means that no account was obtained. A taken name or too many registrations
    // keeps the dialog open with a message; the other reasons keep the name and close it.
    if (token.isEmpty()) {
      const QString reason = self->_server.last_register_reason();
      if (reason == "username_taken") return self->finish_claim(wanted, self->text("ui.settings.account_name_taken", wanted));
      if (reason == "too_many_registrations")
        return self->finish_claim(wanted, self->text("ui.settings.account_too_many", wanted));
      // The server out of reach: the name is kept on this device.
      if (reason == "unreachable" || reason.startsWith("request_error")) return self->keep_offline(wanted);
      return self->finish_claim(wanted, {});  // any other failure keeps the name locally
    }
    // The silent start-up registration got there first, under the generated
    // name: the account takes the chosen one.
    if (self->_server.account().username != wanted) return rename();
    self->finish_claim(wanted, {});
  });
}

// An empty error means success. With an error the profile stays untouched and the dialog remains
// open, with the button enabled for another try.
void NameDialog::finish_claim(const QString& wanted, const QString& error) {
  _busy = false;
  _ok->setEnabled(true);
  if (!error.isEmpty()) {
    set_status(error);
    return;
  }
  _profile.choose_name(wanted);
  close_dialog();
}

// Closes like a success, but tells the player by toast; the manager is looked up from this dialog,
// so that happens before closing, and none found means no toast.
void NameDialog::keep_offline(const QString& wanted) {
  _busy = false;
  _ok->setEnabled(true);
  _profile.choose_name(wanted);
  // The name is kept on this device and the dialog closes; a toast says it
  // is not claimed on the server yet.
  if (NotificationManager* toasts = NotificationManager::of(this)) toasts->show_info(text("ui.name_dialog.offline"), 3.0);
  close_dialog();
}

// With an account nothing is changed. Without one the trimmed field is kept as the chosen name, or
// the profile's name when it is blank.
void NameDialog::later() {
  if (_busy) return;
  if (!_server.has_account()) {
    QString name = _field->text().trimmed();
    if (name.isEmpty()) name = _profile.ensure_name();
    _profile.choose_name(name);
  }
  close_dialog();
}

void NameDialog::close_dialog() {
  // deleteLater() leaves the object alive until the event loop runs, so the filter is removed now
  // and the hidden dialog stops following the parent. closed() goes out while the dialog still
  // exists.
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  hide();
  Q_EMIT closed();
  deleteLater();
}
