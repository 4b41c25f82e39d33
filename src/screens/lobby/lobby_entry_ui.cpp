/*
 * Runs the form for creating a lobby or joining one by code. Create and Join send a request
 * through the online link and mark the form busy; the link's signals, or the timeout checked on
 * each frame tick, end that state. A join emits entered_room, while a refusal or error becomes the
 * status text. Back and Escape hide the form without cancelling the request, so the answer
 * handlers first check that the form is still visible. The owner calls open to reset and show it.
 */
#include "screens/lobby/lobby_entry_ui.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/menu_style.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

LobbyEntryUI::LobbyEntryUI(const LobbyLinks& links, QWidget* parent) : QWidget(parent), _links(links) {
  setObjectName("LobbyEntryUI");
  // An explicitly hidden child stays hidden when its parent is shown, so the form appears only
  // through open.
  hide();
  build();
  connect(&_links.online, &LobbyLink::lobby_joined, this, [this](const Dict&) { on_joined(); });
  connect(&_links.online, &LobbyLink::lobby_error, this, [this](const Dict& payload) {
    // take_answer also clears the busy state, so it must run before the text is set, and a hidden
    // form skips both.
    if (take_answer()) answer(q(lobby_texts::error_text(_links, dict_str(payload, "code"))));
  });
  connect(&_links.online, &LobbyLink::version_rejected, this, [this](const Dict& payload) {
    if (take_answer()) answer(q(lobby_texts::version_mismatch_text(_links, payload)));
  });
  connect(&_links.online, &LobbyLink::server_draining, this, [this] {
    if (take_answer()) answer(q(_links.t("ui.lobby.server_draining")));
  });
  connect(&_links.online, &LobbyLink::connection_error, this, [this](const QString& reason) {
    if (take_answer()) answer(reason);
  });
  connect(&_links.frames, &FrameClock::ticked, this, &LobbyEntryUI::on_frame);
  if (_links.i18n) {
    // language_changed is not a Qt signal and does not disconnect when the widget dies. The
    // destructor removes the handler, and the QPointer reads null if a call still comes after the
    // form is gone.
    QPointer<LobbyEntryUI> self(this);
    _language_conn = _links.i18n->language_changed.connect([self](const std::string&) {
      if (self) self->apply_texts();
    });
  }
}

LobbyEntryUI::~LobbyEntryUI() {
  if (_links.i18n && _language_conn) _links.i18n->language_changed.disconnect(_language_conn);
}

// Runs once: the constructor calls it, and the call in open then returns at the guard. A second
// pass would add every widget again.
void LobbyEntryUI::build() {
  if (_built) return;
  _built = true;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 16, 24, 16);
  _title = new QLabel(this);
  _title->setObjectName("Title");
  _title->setProperty("themeVariation", "DisplayTitle");
  MenuStyle::style_text(_title, MenuStyle::display(700), 30, MenuStyle::TITLE);
  _blurb = new QLabel(this);
  _blurb->setObjectName("Blurb");
  _blurb->setWordWrap(true);
  MenuStyle::style_text(_blurb, MenuStyle::body(400), 15, MenuStyle::CHAMPAGNE_SOFT);
  v->addWidget(_title);
  v->addWidget(_blurb);
  auto* form = new QFormLayout();
  auto caption = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setProperty("themeVariation", "Caption");
    return l;
  };
  _name_label = caption("NameLabel");
  _faction_label = caption("FactionLabel");
  _role_label = caption("RoleLabel");
  _code_label = caption("CodeLabel");
  _name = new QLineEdit(this);
  _name->setObjectName("NameEdit");
  _name->setMaxLength(NAME_LIMIT);
  _faction = new QComboBox(this);
  _faction->setObjectName("FactionOption");
  _role = new QComboBox(this);
  _role->setObjectName("RoleOption");
  code_edit = new QLineEdit(this);
  code_edit->setObjectName("CodeEdit");
  code_edit->setMaxLength(CODE_LENGTH);
  code_edit->setPlaceholderText("ABCDE2");
  form->addRow(_name_label, _name);
  form->addRow(_faction_label, _faction);
  form->addRow(_role_label, _role);
  form->addRow(_code_label, code_edit);
  v->addLayout(form);
  auto* buttons = new QHBoxLayout();
  _back = new QPushButton(this);
  _back->setObjectName("BackButton");
  _back->setProperty("themeVariation", "GhostButton");
  _create = new QPushButton(this);
  _create->setObjectName("CreateButton");
  _create->setProperty("themeVariation", "PrimaryButton");
  _join = new QPushButton(this);
  _join->setObjectName("JoinButton");
  _join->setProperty("themeVariation", "PrimaryButton");
  buttons->addWidget(_back);
  buttons->addStretch(1);
  buttons->addWidget(_create);
  buttons->addWidget(_join);
  v->addLayout(buttons);
  _status = new QLabel(this);
  _status->setObjectName("Status");
  _status->setProperty("themeVariation", "Caption");
  // The status can show a reason passed in by the link; plain text keeps QLabel from reading
  // markup in it.
  _status->setTextFormat(Qt::PlainText);
  _status->setWordWrap(true);
  v->addWidget(_status);
  v->addStretch(1);
  connect(_create, &QPushButton::clicked, this, &LobbyEntryUI::on_create);
  connect(_join, &QPushButton::clicked, this, &LobbyEntryUI::on_join);
  connect(_back, &QPushButton::clicked, this, &LobbyEntryUI::on_back);
  // Enter in the code field joins even while the Join button is disabled, which is why on_join
  // checks _busy itself.
  connect(code_edit, &QLineEdit::returnPressed, this, &LobbyEntryUI::on_join);
  fill_factions();
  apply_texts();
}

// Preselects the second entry when there is one. With an empty list the index stays -1, and
// faction_value then answers RANDOM_ID.
void LobbyEntryUI::fill_factions() {
  _links.fill_factions(_faction);
  _faction->setCurrentIndex(_faction->count() > 1 ? 1 : 0);
}

void LobbyEntryUI::apply_texts() {
  _title->setText(q(_links.t("ui.lobby_entry.title")));
  _blurb->setText(q(_links.t("ui.lobby_entry.blurb")));
  _name_label->setText(q(_links.t("ui.lobby_entry.name")));
  _faction_label->setText(q(_links.t("ui.lobby.faction")));
  _role_label->setText(q(_links.t("ui.lobby_entry.role")));
  _code_label->setText(q(_links.t("ui.lobby_entry.code")));
  _create->setText(q(_links.t("ui.lobby_entry.create")));
  _join->setText(q(_links.t("ui.lobby_entry.join")));
  _back->setText(q(_links.t("ui.lobby.back")));
  // The list is rebuilt because its labels are translated. The item data stays "player" or
  // "spectator" in every language, and role_value sends that, not the label.
  _role->clear();
  _role->addItem(q(_links.t("ui.lobby_room.role_player")), QString("player"));
  _role->addItem(q(_links.t("ui.lobby_room.role_spectator")), QString("spectator"));
  _role->setCurrentIndex(0);
}

void LobbyEntryUI::open() {
  build();
  // Clears any wait left from an earlier showing, which would keep both buttons disabled.
  set_busy(false);
  _status->clear();
  code_edit->clear();
  _name->setText(q(_links.account.display_name()).left(NAME_LIMIT));
  apply_texts();
  show();
}

// Trims and upper-cases before measuring, so " abcde2 " is judged as "ABCDE2". An empty result
// means the length is not CODE_LENGTH; the characters themselves are not checked.
QString LobbyEntryUI::normalized_code(const QString& typed) {
  const QString code = typed.trimmed().toUpper();
  return code.size() == CODE_LENGTH ? code : QString();
}

// Empty without an account; the request is sent all the same.
std::string LobbyEntryUI::token() const { return _links.account.has_account() ? _links.account.my_token() : ""; }

std::string LobbyEntryUI::role_value() const {
  const QString role = _role->currentIndex() >= 0 ? _role->currentData().toString() : QString();
  return role.isEmpty() ? "player" : role.toStdString();
}

std::string LobbyEntryUI::faction_value() const {
  const QString f = _faction->currentIndex() >= 0 ? _faction->currentData().toString() : QString();
  return f.isEmpty() ? FactionDatabase::RANDOM_ID : f.toStdString();
}

void LobbyEntryUI::set_busy(bool busy) {
  _busy = busy;
  // Stamped only when a wait begins; on_frame measures the timeout from here.
  if (busy) _busy_since = _links.clock().now_seconds();
  _create->setEnabled(!busy);
  _join->setEnabled(!busy);
}

void LobbyEntryUI::on_create() {
  if (_busy || _links.online.is_playback()) return;
  // Busy state and status are set before the call, so an error signalled from inside create_lobby
  // would still clear the one and replace the other. Set afterwards, they would overwrite that
  // answer. on_join keeps the same order.
  set_busy(true);
  _status->setText(q(_links.t("ui.lobby_entry.connecting")));
  _links.online.create_lobby(_name->text().trimmed().toStdString(), faction_value(), token());
}

void LobbyEntryUI::on_join() {
  if (_busy || _links.online.is_playback()) return;
  const QString code = normalized_code(code_edit->text());
  // A code of the wrong length is answered here with the lobby-not-found text; no request goes out
  // and the form stays usable.
  if (code.isEmpty()) {
    _status->setText(q(_links.t("ui.lobby_entry.err.lobby_not_found")));
    return;
  }
  set_busy(true);
  _status->setText(q(_links.t("ui.lobby_entry.connecting")));
  _links.online.join_lobby(code.toStdString(), role_value(), _name->text().trimmed().toStdString(), faction_value(),
                           token());
}

void LobbyEntryUI::on_back() {
  // Ends the wait on this side only; nothing is sent to withdraw the request.
  set_busy(false);
  hide();
  Q_EMIT back_pressed();
}

// Returns whether the caller should show its text. It does not ask whether a request is pending,
// so a draining notice or connection error that arrives on an idle, visible form is shown too.
bool LobbyEntryUI::take_answer() {
  // A refusal of a request left by Back needs nothing more.
  if (!isVisible()) return false;
  set_busy(false);
  return true;
}

void LobbyEntryUI::answer(const QString& status) { _status->setText(status); }

// Checks visibility but not _busy, so a join that arrives after the timeout still enters the room
// if the form is open.
void LobbyEntryUI::on_joined() {
  // Back before the server answered: the hidden form leaves the joined lobby
  // to the home screen, which shows it as a party.
  if (!isVisible()) return;
  set_busy(false);
  Q_EMIT entered_room();
}

// Checked on each tick instead of by a timer. A request sent at second 100 fails on the first tick
// at or after 100 + REQUEST_TIMEOUT_SEC; the buttons then work again for another try.
void LobbyEntryUI::on_frame() {
  const double now = _links.clock().now_seconds();
  if (_busy && now - _busy_since >= REQUEST_TIMEOUT_SEC) {
    set_busy(false);
    _status->setText(q(_links.t("ui.lobby_entry.err.timeout")));
  }
}

void LobbyEntryUI::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    on_back();
    // Returning without the base call leaves the event accepted, so Escape does not travel on to
    // the parent widget.
    return;
  }
  QWidget::keyPressEvent(event);
}
