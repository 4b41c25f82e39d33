/*
 * Builds a scrollable form once and refills its texts and enabled states in refresh(), which runs
 * at construction, on each show, on a language change and whenever account_ready fires. The
 * buttons start calls on the server; each answer arrives as an AccountOutcome and is reported in
 * the status line, for failed renames and claims through functions that map reasons and codes to
 * translated text. The callbacks hold a QPointer to the panel, because it may be deleted before
 * the answer comes. Since refresh() writes the status line too, an outcome text has to be set
 * after it.
 */
#include "screens/settings/account_panel_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/theme/themed_style.h"
#include "services/app/platform_services.h"
#include "services/app/server_api.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString say(const I18nManager& i18n, const std::string& key, const Dict& args = Dict::object()) {
  return QString::fromStdString(i18n.t(key, args));
}

void styled(QWidget* w, const char* variation) { w->setProperty(ThemedStyle::VARIATION_PROPERTY, variation); }

QLabel* wrapped(QWidget* parent, const char* name, const char* variation) {
  auto* l = new QLabel(parent);
  if (name) l->setObjectName(name);
  if (variation) styled(l, variation);
  l->setWordWrap(true);
  return l;
}

}  // namespace

// The server, translations and clipboard are kept as references and the platform as a plain
// pointer, so they must outlive the panel. A null platform is allowed and means that no store
// sign-in is offered.
AccountPanelUI::AccountPanelUI(ServerAPI& server, PlatformServices* platform, const I18nManager& i18n,
                               TextClipboard& clipboard, QWidget* parent)
    : QScrollArea(parent), _server(server), _platform(platform), _i18n(i18n), _clipboard(clipboard) {
  setObjectName("AccountTab");
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ClearScroll::clear(this);
  auto* body = new QWidget(this);
  auto* col = new QVBoxLayout(body);
  col->setSpacing(10);
  _status = wrapped(body, "AccountStatus", "DisplayTitle");
  _stores = wrapped(body, "AccountStores", "Caption");
  _sign_in_hint = wrapped(body, nullptr, "Caption");
  _sign_in = new QPushButton(body);
  _sign_in->setObjectName("StoreSignInButton");
  styled(_sign_in, "PrimaryButton");
  _rename_edit = new QLineEdit(body);
  _rename_edit->setObjectName("RenameEdit");
  _rename_edit->setMaxLength(ServerAPI::NAME_LIMIT);
  _rename = new QPushButton(body);
  _rename->setObjectName("RenameButton");
  styled(_rename, "GhostButton");
  _devices_title = wrapped(body, "DevicesTitle", "DisplayTitle");
  _devices_steps = wrapped(body, "DevicesSteps", nullptr);
  _link_hint = wrapped(body, nullptr, "Caption");
  _link = new QPushButton(body);
  _link->setObjectName("LinkCodeButton");
  styled(_link, "GhostButton");
  _claim_hint = wrapped(body, nullptr, "Caption");
  _claim_edit = new QLineEdit(body);
  _claim_edit->setObjectName("ClaimEdit");
  _claim_edit->setMaxLength(64);
  _claim = new QPushButton(body);
  _claim->setObjectName("ClaimButton");
  styled(_claim, "PrimaryButton");

  col->addWidget(_status);
  col->addWidget(_stores);
  col->addWidget(_sign_in_hint);
  col->addWidget(_sign_in, 0, Qt::AlignLeft);
  auto* rename_row = new QHBoxLayout;
  rename_row->addWidget(_rename_edit, 1);
  rename_row->addWidget(_rename);
  col->addLayout(rename_row);
  col->addSpacing(8);
  col->addWidget(_devices_title);
  col->addWidget(_devices_steps);
  col->addWidget(_link_hint);
  col->addWidget(_link, 0, Qt::AlignLeft);
  col->addWidget(_claim_hint);
  auto* claim_row = new QHBoxLayout;
  claim_row->addWidget(_claim_edit, 1);
  claim_row->addWidget(_claim);
  col->addLayout(claim_row);
  col->addStretch(1);
  setWidget(body);
  // The panel stands on whatever holds it (a tab, a layer): no plate of its own.
  viewport()->setAutoFillBackground(false);
  body->setAutoFillBackground(false);

  connect(_rename, &QPushButton::clicked, this, &AccountPanelUI::rename);
  connect(_link, &QPushButton::clicked, this, &AccountPanelUI::make_link_code);
  connect(_claim, &QPushButton::clicked, this, &AccountPanelUI::claim);
  connect(_sign_in, &QPushButton::clicked, this, &AccountPanelUI::sign_in);
  connect(&_server, &ServerAPI::account_ready, this, [this] { refresh(); });
  // The labels and buttons above were made without texts; this first call gives them their texts,
  // enabled states and visibility.
  refresh();
}

QString AccountPanelUI::text(const char* key) const { return say(_i18n, key); }

// Needs a platform object that can sign in and whose backend id is not yet among the linked
// stores, so a store that is already linked is not offered again.
bool AccountPanelUI::store_sign_in_offered(const PlatformServices* platform, const QStringList& linked) {
  return platform && platform->sign_in_available() && !linked.contains(platform->backend_id());
}

// A signed-in player with a name gets the replace hint with that name filled in. Signed out, or
// with an empty name, the plain hint is used, so no sentence appears with a gap in it.
QString AccountPanelUI::claim_hint_text(const I18nManager& i18n, bool signed_in, const QString& username) {
  if (signed_in && !username.isEmpty())
    return say(i18n, "ui.profile.account_claim_replace_hint", Dict{{"name", username.toStdString()}});
  return say(i18n, "ui.profile.account_claim_hint");
}

namespace {
// The prefix test also accepts reasons that carry further text after request_error.
bool unreachable(const AccountOutcome& o) {
  return o.reason == "unreachable" || o.reason.startsWith("request_error");
}
}  // namespace

// The reason is tested before the code, so a failed connection is reported as such whatever the
// code holds. Codes other than 404 and 429 share the general error text.
QString AccountPanelUI::claim_failed_message(const I18nManager& i18n, const AccountOutcome& o) {
  if (unreachable(o)) return say(i18n, "ui.friends.error.unreachable");
  switch (o.code) {
    case 404: return say(i18n, "ui.settings.account_code_invalid");
    case 429: return say(i18n, "ui.settings.account_code_rate");
    default: return say(i18n, "ui.settings.account_error");
  }
}

// The name is trimmed for the message; rename() hands the server the text as typed.
QString AccountPanelUI::rename_failed_message(const I18nManager& i18n, const AccountOutcome& o, const QString& wanted) {
  if (unreachable(o)) return say(i18n, "ui.friends.error.unreachable");
  switch (o.code) {
    case 409: return say(i18n, "ui.settings.account_name_taken", Dict{{"name", wanted.trimmed().toStdString()}});
    case 422: return say(i18n, "ui.settings.account_name_invalid");
    case 429: return say(i18n, "ui.settings.account_code_rate");
    default: return say(i18n, "ui.settings.account_rename_failed");
  }
}

// Rounds to the nearest minute: 90 s is 1.5 and gives 2, while 20 s rounds to 0 and is lifted to
// 1. Zero or a negative value counts as not given and takes the 600 s default, so 10.
int AccountPanelUI::code_minutes(double expires_in) {
  const double seconds = expires_in > 0.0 ? expires_in : DEFAULT_CODE_SECONDS;
  return std::max(1, static_cast<int>(std::lround(seconds / 60.0)));
}

// Works from the current account and language, so running it twice gives the same result. It
// replaces any outcome message in the status line but leaves a typed claim code alone.
void AccountPanelUI::refresh() {
  const bool signed_in = _server.has_account();
  const AccountState& acc = _server.account();
  _status->setText(signed_in ? say(_i18n, "ui.settings.account_signed_in", Dict{{"name", acc.username.toStdString()}})
                             : text("ui.settings.account_none"));
  // Each store id becomes part of a translation key, so an id x is looked up as ui.store.x. Signed
  // out, the list stays empty and its line is hidden.
  QStringList names;
  if (signed_in)
    for (const QString& id : acc.stores) names << say(_i18n, "ui.store." + id.toStdString());
  _stores->setText(names.isEmpty() ? QString()
                                   : say(_i18n, "ui.profile.account_stores",
                                        Dict{{"list", names.join(", ").toStdString()}}));
  _stores->setVisible(!names.isEmpty());
  // A refresh can come from account_ready while the player is typing; the focus test keeps it from
  // replacing a half-written name.
  if (signed_in && !_rename_edit->hasFocus()) _rename_edit->setText(acc.username);
  _rename_edit->setPlaceholderText(text("ui.settings.account_rename_hint"));
  _rename->setText(text("ui.settings.account_rename"));
  _devices_title->setText(text("ui.profile.account_devices_title"));
  _devices_steps->setText(text("ui.profile.account_devices_steps"));
  _link_hint->setText(text("ui.profile.account_link_hint"));
  _link->setText(text("ui.settings.account_link"));
  _claim_hint->setText(claim_hint_text(_i18n, signed_in, acc.username));
  _claim_edit->setPlaceholderText(text("ui.settings.account_claim_hint"));
  _claim->setText(text("ui.settings.account_claim"));
  _sign_in_hint->setText(text("ui.profile.account_yandex_hint"));
  _sign_in->setText(text("ui.profile.account_yandex_sign_in"));
  // Renaming and making a link code need an account, while claiming a code stays possible without
  // one.
  _rename_edit->setReadOnly(!signed_in);
  _rename->setEnabled(signed_in);
  _link->setEnabled(signed_in);
  // Signed out, an empty list is passed instead of acc.stores, so the offer then depends on the
  // platform alone.
  const bool offered = store_sign_in_offered(_platform, signed_in ? acc.stores : QStringList());
  _sign_in_hint->setVisible(offered);
  _sign_in->setVisible(offered);
  // Keeps the button disabled when a refresh happens in the middle of a sign-in.
  _sign_in->setEnabled(!_signing_in);
}

// The typed name is captured by value, so a failure message names what was sent even if the field
// has been edited since. On success the name shown is read back from the server's account, not
// from the field.
void AccountPanelUI::rename() {
  const QString wanted = _rename_edit->text();
  QPointer<AccountPanelUI> self(this);
  _server.rename_account(wanted, [self, wanted](const AccountOutcome& o) {
    if (!self) return;
    self->_status->setText(
        o.ok ? say(self->_i18n, "ui.settings.account_signed_in",
                  Dict{{"name", self->_server.account().username.toStdString()}})
             : rename_failed_message(self->_i18n, o, wanted));
  });
}

void AccountPanelUI::make_link_code() {
  QPointer<AccountPanelUI> self(this);
  _server.create_link_code([self](const AccountOutcome& o) {
    if (!self) return;
    // An answer that is ok but brings no code counts as a failure, since there would be nothing to
    // copy or show.
    if (!o.ok || o.link_code.isEmpty()) {
      self->_status->setText(self->text("ui.settings.account_link_failed"));
      return;
    }
    // The code goes to the clipboard and is also shown with its lifetime; an expires_in of 300
    // reads as 5 minutes.
    self->_clipboard.put(o.link_code);
    self->_status->setText(say(self->_i18n, "ui.settings.account_link_code",
                              Dict{{"code", o.link_code.toStdString()}, {"minutes", code_minutes(o.expires_in)}}));
  });
}

// Blanks around a pasted code are cut before it is sent. On success the field is emptied and
// refresh() shows the account now held; on failure the code stays in the field for another try.
void AccountPanelUI::claim() {
  const QString code = _claim_edit->text().trimmed();
  QPointer<AccountPanelUI> self(this);
  _server.claim_link_code(code, [self](const AccountOutcome& o) {
    if (!self) return;
    if (o.ok) {
      self->_claim_edit->clear();
      self->refresh();
      return;
    }
    self->_status->setText(claim_failed_message(self->_i18n, o));
  });
}

void AccountPanelUI::sign_in() {
  // Allows one sign-in at a time; the flag holds until the answer arrives.
  if (_signing_in) return;
  _signing_in = true;
  _sign_in->setEnabled(false);
  _status->setText(text("ui.profile.account_yandex_wait"));
  QPointer<AccountPanelUI> self(this);
  _server.store_sign_in([self](const AccountOutcome& o) {
    if (!self) return;
    // The order matters: the flag is dropped first so that refresh() enables the button again, and
    // the outcome text comes last because refresh() writes the status line itself.
    self->_signing_in = false;
    self->refresh();
    if (o.ok)
      self->_status->setText(say(self->_i18n, "ui.profile.account_yandex_done",
                                Dict{{"name", self->_server.account().username.toStdString()}}));
    else if (o.reason == "not_signed_in")
      self->_status->setText(self->text("ui.profile.account_yandex_guest"));
    else
      self->_status->setText(self->text("ui.profile.account_yandex_failed"));
  });
}

// The texts come from I18nManager and are stored in the widgets as plain strings, so a language
// change has to fetch them again.
void AccountPanelUI::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) refresh();
  QScrollArea::changeEvent(event);
}

// Picks up account changes that came without account_ready while the panel was hidden.
void AccountPanelUI::showEvent(QShowEvent* event) {
  refresh();
  QScrollArea::showEvent(event);
}
