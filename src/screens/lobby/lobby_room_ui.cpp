/*
 * Shows the lobby the client is in and turns clicks into requests to the game server. What is
 * drawn comes from the lobby state held by LobbyLink: a click sends a role, faction, ready or
 * option change, and lobby_state_changed leads to redraw, which rewrites controls, members and
 * summary. open_from_client has to run first, since it connects the server signals through listen.
 * A found match hides the room and hands players to the scene manager, while spectators go through
 * _opening_live and try_live_view. Leaving, or a closed lobby, hides the room and emits
 * back_pressed.
 */
#include "screens/lobby/lobby_room_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/lobby/lobby_invite_friends_popup.h"
#include "screens/shell/scene_manager.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/menu_style.h"
#include "services/app/frame_clock.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const QColor DANGER(224, 108, 108);
const QColor SUCCESS(123, 216, 143);

// A plain-text line that ends in an ellipsis when the row is too narrow.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // The small minimum lets a layout squeeze the label below the width of its text; the painted
  // text is then shortened to fit.
  QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }

 protected:
  // Draws the text itself instead of calling QLabel, with the palette's WindowText colour, which
  // is the one member_row sets.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
  }
};

bool member_is_player(const Dict& m) { return dict_str(m, "role") == "player"; }

// Entries that are not objects are left out, so callers can read fields without checking each
// entry.
Dict members_of(const Dict& state) {
  Dict out = Dict::array();
  for (const Dict& m : dict_arr(state, "members"))
    if (m.is_object()) out.push_back(m);
  return out;
}

Dict options_of(const Dict& state) { return dict_obj(state, "options"); }

// Anything but online_royale counts as online_1v1, a missing or unknown mode included, so callers
// deal with two values.
std::string mode_of(const Dict& state) {
  return dict_str(options_of(state), "mode", "online_1v1") == "online_royale" ? "online_royale" : "online_1v1";
}

// A frameless scroll area over the room's own background holding `content`
// at its width; `sideways`: a content wider than the area scrolls sideways too.
QScrollArea* clear_scroll(QWidget* parent, const char* name, QWidget* content, bool sideways) {
  auto* scroll = ClearScroll::make(parent, name, sideways ? ClearScroll::Axis::Both : ClearScroll::Axis::Down);
  ClearScroll::hold(scroll, content);
  return scroll;
}

// Selects the item of that numeric or text id without telling anyone; an unknown one leaves the box.
void select_quietly(QComboBox* box, const QVariant& id) {
  const int i = box->findData(id);
  if (i < 0) return;
  const QSignalBlocker quiet(box);
  box->setCurrentIndex(i);
}

}  // namespace

// The language signal is not a Qt connection, so it is not cut when the widget dies: its token is
// kept for the destructor and the lambda holds a QPointer. On a language change the pickers are
// refilled, then the fixed texts set, and redraw comes last to renew the texts that depend on the
// lobby state, such as the summary, the start button and the member rows.
LobbyRoomUI::LobbyRoomUI(const LobbyLinks& links, LiveViewOpener* live_views, QWidget* parent)
    : QWidget(parent), _links(links), _live_views(live_views) {
  setObjectName("LobbyRoomUI");
  hide();
  build();
  if (_links.i18n) {
    QPointer<LobbyRoomUI> self(this);
    _language_conn = _links.i18n->language_changed.connect([self](const std::string&) {
      if (!self) return;
      self->fill_choices();
      self->apply_texts();
      self->redraw();
    });
  }
}

// The i18n manager has to outlive this widget, as it is used here; a token of 0 means nothing was
// connected.
LobbyRoomUI::~LobbyRoomUI() {
  if (_links.i18n && _language_conn) _links.i18n->language_changed.disconnect(_language_conn);
}

std::string LobbyRoomUI::error_text(const LobbyLinks& links, const std::string& code) {
  return lobby_texts::error_text(links, code);
}

// Creates the widgets, fills the pickers and connects the controls last. The pickers report
// through activated and the buttons through clicked, which Qt emits for the user's actions but not
// for setCurrentIndex or setChecked. So filling the boxes and redrawing them send nothing back to
// the server.
void LobbyRoomUI::build() {
  _built = true;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 16, 24, 16);
  // Two columns from the top: the lobby and its members on the left, the
  // player's and the host's choices on the right (below the header they
  // would be squeezed on a short window).
  auto* columns = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  _title = new QLabel(this);
  _title->setObjectName("Title");
  MenuStyle::style_text(_title, MenuStyle::display(700), 28, MenuStyle::TITLE);
  left->addWidget(_title);
  auto* code_row = new QHBoxLayout();
  _code = new QLabel(this);
  _code->setObjectName("Code");
  _code->setTextFormat(Qt::PlainText);
  _code->setTextInteractionFlags(Qt::TextSelectableByMouse);
  MenuStyle::style_text(_code, MenuStyle::display(700), 40, MenuStyle::CHAMPAGNE);
  _copy = new QPushButton(this);
  _copy->setObjectName("CopyButton");
  _invite = new QPushButton(this);
  _invite->setObjectName("InviteButton");
  code_row->addWidget(_code);
  code_row->addWidget(_copy);
  code_row->addWidget(_invite);
  code_row->addStretch(1);
  left->addLayout(code_row);
  _summary = new QLabel(this);
  _summary->setObjectName("Summary");
  _summary->setTextFormat(Qt::PlainText);
  MenuStyle::style_text(_summary, MenuStyle::body(500), 16, MenuStyle::CHAMPAGNE);
  _banner = new QLabel(this);
  _banner->setObjectName("MatchBanner");
  _banner->setTextFormat(Qt::PlainText);
  MenuStyle::style_text(_banner, MenuStyle::display(600), 18, MenuStyle::CHAMPAGNE);
  _banner->hide();
  _watch = new QPushButton(this);
  _watch->setObjectName("WatchButton");
  _watch->hide();
  left->addWidget(_summary);
  left->addWidget(_banner);
  left->addWidget(_watch, 0, Qt::AlignLeft);

  auto* members = new QVBoxLayout();
  _members_caption = new QLabel(this);
  _members_caption->setObjectName("MembersCaption");
  _members_host = new QWidget;
  _members_host->setObjectName("Members");
  _members_layout = new QVBoxLayout(_members_host);
  _members_layout->setContentsMargins(0, 0, 0, 0);
  // Member rows go in front of this stretch, which keeps them at the top.
  _members_layout->addStretch(1);
  QScrollArea* scroll = clear_scroll(this, "MembersScroll", _members_host, true);
  members->addWidget(_members_caption);
  members->addWidget(scroll, 1);
  left->addLayout(members, 1);
  columns->addLayout(left, 3);

  // The choices scroll in a short window rather than squash their pickers.
  auto* side_host = new QWidget;
  side_host->setObjectName("Choices");
  auto* side = new QVBoxLayout(side_host);
  side->setContentsMargins(0, 0, 0, 0);
  auto* own = new QFormLayout();
  _role_label = new QLabel(this);
  _faction_label = new QLabel(this);
  _role = new QComboBox(this);
  _role->setObjectName("RoleOption");
  _faction = new QComboBox(this);
  _faction->setObjectName("FactionOption");
  own->addRow(_role_label, _role);
  own->addRow(_faction_label, _faction);
  side->addLayout(own);
  _host_box = new QWidget(this);
  _host_box->setObjectName("HostOptions");
  auto* hv = new QVBoxLayout(_host_box);
  hv->setContentsMargins(0, 8, 0, 0);
  _host_caption = new QLabel(_host_box);
  MenuStyle::style_text(_host_caption, MenuStyle::display(600), 16, MenuStyle::CHAMPAGNE);
  hv->addWidget(_host_caption);
  auto* hf = new QFormLayout();
  _mode_label = new QLabel(_host_box);
  _seats_label = new QLabel(_host_box);
  _max_spec_label = new QLabel(_host_box);
  _delay_label = new QLabel(_host_box);
  _mode = new QComboBox(_host_box);
  _mode->setObjectName("ModeOption");
  _seats = new QComboBox(_host_box);
  _seats->setObjectName("SeatsOption");
  _max_spec = new QComboBox(_host_box);
  _max_spec->setObjectName("MaxSpectatorsOption");
  _delay = new QComboBox(_host_box);
  _delay->setObjectName("DelayOption");
  _spec_allowed = new QCheckBox(_host_box);
  _spec_allowed->setObjectName("SpectatorsAllowed");
  _spec_allowed->setChecked(true);
  hf->addRow(_mode_label, _mode);
  hf->addRow(_seats_label, _seats);
  hf->addRow(_max_spec_label, _max_spec);
  hf->addRow(_delay_label, _delay);
  hv->addLayout(hf);
  hv->addWidget(_spec_allowed);
  _host_box->hide();
  side->addWidget(_host_box);
  side->addStretch(1);
  columns->addWidget(clear_scroll(this, "ChoicesScroll", side_host, false), 2);
  v->addLayout(columns, 1);

  auto* footer = new QHBoxLayout();
  _status = new QLabel(this);
  _status->setObjectName("Status");
  _status->setTextFormat(Qt::PlainText);
  _status->setWordWrap(true);
  _leave = new QPushButton(this);
  _leave->setObjectName("LeaveButton");
  _ready = new QPushButton(this);
  _ready->setObjectName("ReadyButton");
  _ready->setCheckable(true);
  _start = new QPushButton(this);
  _start->setObjectName("StartButton");
  _start->hide();
  footer->addWidget(_status, 1);
  footer->addWidget(_leave);
  footer->addWidget(_ready);
  footer->addWidget(_start);
  v->addLayout(footer);

  for (int n : SEAT_CHOICES) _seats->addItem(QString::number(n), n);
  // 10 seats, and 8 spectators below, are the values redraw also falls back to when the options
  // lack them.
  _seats->setCurrentIndex(_seats->findData(10));
  // Both ends are choices: 0 spectators and the limit itself.
  for (int n = 0; n <= MAX_SPECTATORS_CHOICE; ++n) _max_spec->addItem(QString::number(n), n);
  _max_spec->setCurrentIndex(_max_spec->findData(8));
  for (int n : DELAY_CHOICES) _delay->addItem(QString::number(n), n);
  fill_choices();
  apply_texts();

  connect(_copy, &QPushButton::clicked, this, &LobbyRoomUI::on_copy);
  connect(_invite, &QPushButton::clicked, this, &LobbyRoomUI::_on_invite_friend);
  connect(_leave, &QPushButton::clicked, this, &LobbyRoomUI::on_leave);
  connect(_watch, &QPushButton::clicked, this, [this] {
    _opening_live = true;
    try_live_view();
  });
  connect(_role, &QComboBox::activated, this,
          [this](int) { _links.online.set_lobby_role(_role->currentData().toString().toStdString()); });
  connect(_faction, &QComboBox::activated, this,
          [this](int) { _links.online.set_lobby_faction(_faction->currentData().toString().toStdString()); });
  connect(_ready, &QPushButton::clicked, this, [this](bool on) { _links.online.set_lobby_ready(on); });
  connect(_start, &QPushButton::clicked, this, [this] { _links.online.start_lobby_match(); });
  connect(_mode, &QComboBox::activated, this, [this](int) {
    // The seat picker follows the mode at once, without waiting for the server's next state.
    _seats->setVisible(_mode->currentData().toString() == "online_royale");
    // isVisibleTo asks whether the picker would show inside the host box, so the label gets the
    // right answer even while a parent is hidden.
    _seats_label->setVisible(_seats->isVisibleTo(_host_box));
    send_options();
  });
  for (QComboBox* box : {_seats, _max_spec, _delay}) connect(box, &QComboBox::activated, this, [this](int) { send_options(); });
  connect(_spec_allowed, &QCheckBox::clicked, this, [this](bool) { send_options(); });
}

// Refills the pickers in the current language and puts the choices back by their stored ids, as
// clear drops the selection. On the first call the boxes are empty, so the role starts as player,
// the mode as online_1v1 and the faction as none. A role or mode that is not found falls back to
// the first item.
void LobbyRoomUI::fill_choices() {
  const QString role = _role->currentIndex() >= 0 ? _role->currentData().toString() : "player";
  const QString mode = _mode->currentIndex() >= 0 ? _mode->currentData().toString() : "online_1v1";
  const QString faction = _faction->currentIndex() >= 0 ? _faction->currentData().toString() : QString();
  _role->clear();
  _role->addItem(q(_links.t("ui.lobby_room.role_player")), QString("player"));
  _role->addItem(q(_links.t("ui.lobby_room.role_spectator")), QString("spectator"));
  _mode->clear();
  _mode->addItem(q(_links.t("ui.lobby_room.mode_1v1")), QString("online_1v1"));
  _mode->addItem(q(_links.t("ui.lobby_room.mode_royale")), QString("online_royale"));
  _links.fill_factions(_faction);
  _role->setCurrentIndex(std::max(0, _role->findData(role)));
  _mode->setCurrentIndex(std::max(0, _mode->findData(mode)));
  const int f = faction.isEmpty() ? -1 : _faction->findData(faction);
  // Index 0 is the random entry, so without an earlier choice the first listed faction, at 1, is
  // taken; when random is the sole entry it stays at 0.
  _faction->setCurrentIndex(f >= 0 ? f : (_faction->count() > 1 ? 1 : 0));
}

// Sets the texts that depend on the language alone. The start button's text comes from redraw,
// which picks it by the number of bots.
void LobbyRoomUI::apply_texts() {
  _title->setText(q(_links.t("ui.lobby_room.title")));
  _copy->setText(q(_links.t("ui.lobby_room.copy")));
  _invite->setText(q(_links.t("ui.lobby_room.invite_friend")));
  _banner->setText(q(_links.t("ui.lobby_room.match_in_progress")));
  _watch->setText(q(_links.t("ui.spectator.watch")));
  _members_caption->setText(q(_links.t("ui.lobby_room.members")));
  _role_label->setText(q(_links.t("ui.lobby_room.your_role")));
  _faction_label->setText(q(_links.t("ui.lobby.faction")));
  _host_caption->setText(q(_links.t("ui.lobby_room.host_options")));
  _mode_label->setText(q(_links.t("ui.lobby_room.match_mode")));
  _seats_label->setText(q(_links.t("ui.lobby_room.player_count")));
  _max_spec_label->setText(q(_links.t("ui.lobby_room.max_spectators")));
  _delay_label->setText(q(_links.t("ui.lobby_room.spectator_delay")));
  _spec_allowed->setText(q(_links.t("ui.lobby_room.spectators_allowed")));
  _leave->setText(q(_links.t("ui.lobby_room.leave")));
  _ready->setText(q(_links.t("ui.lobby_room.ready")));
}

// Connects the server and account signals on the first opening; the flag keeps later openings from
// connecting again, which would run each handler twice. The connections stay while the room is
// hidden, so handlers that must not act then check isVisible themselves.
void LobbyRoomUI::listen() {
  if (_listening) return;
  _listening = true;
  LobbyLink& online = _links.online;
  connect(&online, &LobbyLink::lobby_state_changed, this, [this](const Dict&) {
    // A hidden room still follows the state while the client is due back in the lobby after a
    // match.
    if (isVisible() || _links.online.return_to_lobby_after_match()) redraw();
  });
  connect(&online, &LobbyLink::lobby_closed, this, &LobbyRoomUI::on_lobby_closed);
  connect(&online, &LobbyLink::lobby_error, this,
          [this](const Dict& payload) { set_status(q(error_text(_links, dict_str(payload, "code")))); });
  connect(&online, &LobbyLink::queue_updated, this, [this](int queue_size, int max_players) {
    // _party_queue is set by redraw, so the count is shown just while the lobby's party is queued.
    if (_party_queue > 0 && isVisible())
      set_status(q(_links.t("ui.lobby_room.party_queue_count", Dict{{"count", queue_size}, {"size", max_players}})));
  });
  connect(&online, &LobbyLink::version_rejected, this,
          [this](const Dict& payload) { set_status(q(lobby_texts::version_mismatch_text(_links, payload))); });
  connect(&online, &LobbyLink::match_found, this, &LobbyRoomUI::on_match_found);
  connect(&online, &LobbyLink::server_draining, this, [this] { set_status(q(_links.t("ui.lobby.server_draining"))); });
  connect(&online, &LobbyLink::spectate_started, this, [this](const Dict&) { on_spectate_started(); });
  connect(&online, &LobbyLink::spectate_sync, this, [this](const Dict&) {
    // The sync came before the opening delayed by on_spectate_started, so the view opens now;
    // try_live_view clears the flag and the frame-end call then does nothing.
    if (_opening_live) try_live_view();
  });
  connect(&online, &LobbyLink::spectate_ended, this, [this](const Dict&) { redraw(); });
  PlayAccount& account = _links.account;
  connect(&account, &PlayAccount::friend_action_done, this, [this](const QString& action, const QString& name) {
    // The signal carries the kind of action, and a friend request is the one answered here.
    if (isVisible() && action == "request")
      _links.info(this, q(_links.t("ui.lobby_room.friend_requested", Dict{{"name", name.toStdString()}})), 2.5);
  });
  connect(&account, &PlayAccount::friend_action_failed, this, [this](const QString& action, const QString& reason) {
    if (!isVisible() || action != "request") return;
    const std::string key = "ui.friends.error." + reason.toStdString();
    // A reason without a text of its own is shown as it came.
    _links.warn(this, _links.has_text(key) ? q(_links.t(key)) : reason, 3.0);
  });
}

// Listening starts before the redraw, so a state change that follows is not missed, and the redraw
// comes before show, so the room appears with the current state.
void LobbyRoomUI::open_from_client() {
  listen();
  apply_texts();
  redraw();
  show();
}

// Finds the client's own entry by its member key. The result is a null Dict when there is no key
// or no match, so callers test is_object before reading it. Without the early return an empty key
// could match a member that has no key.
Dict LobbyRoomUI::own_member(const Dict& state) const {
  const std::string key = _links.online.lobby_member_key();
  if (key.empty()) return Dict();
  for (const Dict& m : members_of(state))
    if (dict_str(m, "member_key") == key) return m;
  return Dict();
}

// Counts as player while the client is not found in the member list.
std::string LobbyRoomUI::own_role() const {
  const Dict me = own_member(_links.online.lobby_state());
  return me.is_object() ? dict_str(me, "role", "player") : "player";
}

// Tells whether the lobby is fit to start: at least one player, each of them ready and connected,
// and at most two in online_1v1. A missing ready or connected flag counts as false, and spectators
// are passed over. Two ready players pass in either mode; three pass in online_royale and fail in
// online_1v1.
bool LobbyRoomUI::start_rule(const Dict& state) {
  int players = 0;
  for (const Dict& m : members_of(state)) {
    if (!member_is_player(m)) continue;
    ++players;
    if (!dict_bool(m, "ready", false) || !dict_bool(m, "connected", false)) return false;
  }
  if (players < 1) return false;
  return mode_of(state) == "online_royale" || players <= 2;
}

// An empty id gives a dash, and without a faction database the raw id is shown.
std::string LobbyRoomUI::faction_name(const std::string& faction) const {
  if (faction.empty()) return "—";
  if (faction == FactionDatabase::RANDOM_ID) return _links.t("ui.lobby.random_faction");
  return _links.factions ? _links.factions->get_display_name(faction) : faction;
}

// Rewrites the room from the lobby state held by the link, so it can be called repeatedly and from
// different signals. A control the user has changed goes back to the state's value if the state
// does not carry the change. What it carries from one call to the next is _party_queue, which
// tells when a queue has ended.
void LobbyRoomUI::redraw() {
  const Dict state = _links.online.lobby_state();
  const Dict options = options_of(state);
  const std::string own_key = _links.online.lobby_member_key();
  const std::string host_key = dict_str(state, "host_key");
  // The test for an empty key keeps a client without one from passing as host of a state that has
  // no host_key.
  const bool host = !own_key.empty() && own_key == host_key;
  const bool in_match = dict_bool(state, "match_in_progress", false);
  const std::string mode = mode_of(state);
  const bool royale = mode == "online_royale";

  _code->setText(q(dict_str(state, "code", _links.online.lobby_code())));
  _banner->setVisible(in_match);
  _host_box->setVisible(host && !in_match);
  // Options the state lacks get defaults here. A number that is not among a picker's choices
  // leaves that picker as it was.
  if (host) {
    const QSignalBlocker quiet(_spec_allowed);
    _spec_allowed->setChecked(dict_bool(options, "spectators_allowed", true));
    select_quietly(_max_spec, dict_int(options, "max_spectators", 8));
    select_quietly(_delay, dict_int(options, "spectator_delay_sec", 0));
    select_quietly(_mode, q(mode));
    select_quietly(_seats, dict_int(options, "player_count", 10));
  }
  const bool seats_shown = _mode->currentData().toString() == "online_royale";
  _seats->setVisible(seats_shown);
  _seats_label->setVisible(seats_shown);

  const Dict me = own_member(state);
  if (me.is_object()) {
    select_quietly(_role, q(dict_str(me, "role", "player")));
    const std::string f = dict_str(me, "faction");
    // The random id is passed on as it stands, since it is a picker entry and not a faction; other
    // ids go through the database when there is one.
    const std::string resolved = f == FactionDatabase::RANDOM_ID || !_links.factions ? f : _links.factions->resolve_id(f);
    select_quietly(_faction, q(resolved));
    const QSignalBlocker quiet(_ready);
    _ready->setChecked(dict_bool(me, "ready", false));
  }
  const std::string role = me.is_object() ? dict_str(me, "role", "player") : "player";
  _ready->setEnabled(!in_match && role == "player");
  _role->setEnabled(!in_match);
  _faction->setEnabled(!in_match);

  int humans = 0, spectators = 0;
  // Whoever is not a spectator counts as human, a missing role included.
  for (const Dict& m : members_of(state)) (dict_str(m, "role") == "spectator" ? spectators : humans) += 1;
  const int seats = royale ? dict_int(options, "player_count", 10) : 2;
  // Bots fill the free seats: 10 seats and 3 humans give 7, while 3 humans in an online_1v1 give 0
  // instead of -1.
  const int bots = std::max(0, seats - humans);
  _summary->setText(q(_links.t("ui.lobby_room.summary",
                               Dict{{"mode", _links.t(royale ? "ui.lobby_room.mode_royale" : "ui.lobby_room.mode_1v1")},
                                    {"humans", humans},
                                    {"seats", seats},
                                    {"bots", bots},
                                    {"spectators", spectators}})));
  _start->setText(q(_links.t(bots > 0 ? "ui.lobby_room.start_with_bots" : "ui.lobby_room.start")));
  rebuild_members(state, own_key, host, in_match);

  const int queue = dict_int(state, "party_queue", 0);
  // The status line is cleared just when a queue ends. With _party_queue at 4 and queue at 0 the
  // text goes; with both at 0 an error message set by another handler stays.
  if (queue > 0) set_status(q(_links.t("ui.lobby_room.party_queued", Dict{{"size", queue}})));
  else if (_party_queue > 0) set_status(QString());
  // Stored after the comparison above, which needs the previous value.
  _party_queue = queue;

  _start->setVisible(host);
  // A queued party holds the start back as a running match does, even when start_rule is met.
  _start->setEnabled(!in_match && queue <= 0 && start_rule(state));
  // As long as the link holds a payload, a live view that did not open can be tried again with the
  // watch button.
  const bool offer = !_links.online.spectate_started_payload().empty();
  _watch->setVisible(in_match && role == "spectator" && offer);
  _watch->setEnabled(!_links.online.is_spectating());
}

// The stretch at the end of the layout has no widget, so it is not returned.
std::vector<QWidget*> LobbyRoomUI::member_rows() const {
  std::vector<QWidget*> rows;
  for (int i = 0; i < _members_layout->count(); ++i)
    if (QWidget* w = _members_layout->itemAt(i)->widget()) rows.push_back(w);
  return rows;
}

// Deletes the old rows and builds new ones in the order of the state. The kick button goes to the
// host alone, outside a match, and not on the host's own row.
void LobbyRoomUI::rebuild_members(const Dict& state, const std::string& own_key, bool host, bool in_match) {
  for (QWidget* row : member_rows()) {
    _members_layout->removeWidget(row);
    delete row;
  }
  const std::string host_key = dict_str(state, "host_key");
  int at = 0;
  for (const Dict& m : members_of(state)) {
    const bool is_own = !own_key.empty() && dict_str(m, "member_key") == own_key;
    _members_layout->insertWidget(at++, member_row(m, host_key, is_own, host && !in_match && !is_own));
  }
}

// Builds one row: the text, then the buttons that apply. The button handlers capture their strings
// by value, because they run long after m has gone.
QWidget* LobbyRoomUI::member_row(const Dict& m, const std::string& host_key, bool is_own, bool kickable) {
  auto* row = new QWidget(_members_host);
  row->setObjectName("MemberRow");
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 2, 0, 2);
  const std::string key = dict_str(m, "member_key");
  const std::string name = dict_str(m, "name", "?");
  QStringList badges;
  if (!key.empty() && key == host_key) badges << q(_links.t("ui.lobby_room.badge_host"));
  badges << q(_links.t(dict_str(m, "role") == "spectator" ? "ui.lobby_room.badge_spectator" : "ui.lobby_room.badge_player"));
  const bool ready = dict_bool(m, "ready", false);
  // A missing connected flag counts as online for display, whereas start_rule counts it as not
  // connected.
  const bool offline = !dict_bool(m, "connected", true);
  if (ready) badges << q(_links.t("ui.lobby_room.badge_ready"));
  if (offline) badges << q(_links.t("ui.lobby_room.badge_offline"));
  // The three-argument arg fills the markers in one pass, so a name that contains "%2" stays as it
  // is; chained calls would replace it.
  const QString text = QString("%1  [%2]  · %3").arg(q(name), badges.join(" · "), q(faction_name(dict_str(m, "faction"))));
  auto* label = new ElidedLabel(text, row);
  label->setObjectName("MemberText");
  label->setTextFormat(Qt::PlainText);
  label->setToolTip(QString());
  QPalette pal = label->palette();
  // Offline wins over ready, so a member who was ready and lost the connection is drawn in DANGER.
  if (offline) pal.setColor(QPalette::WindowText, DANGER);
  else if (ready) pal.setColor(QPalette::WindowText, SUCCESS);
  label->setPalette(pal);
  h->addWidget(label, 1);
  // Becoming friends takes an account on both sides, and the own row gets no button.
  if (!is_own && dict_bool(m, "has_account", false) && _links.account.has_account()) {
    auto* add = new QPushButton(q(_links.t("ui.lobby_room.add_friend")), row);
    add->setObjectName("AddFriendButton");
    // The "?" in the label is for display; the request uses the name from the state, and an empty
    // one sends nothing.
    const std::string raw_name = dict_str(m, "name");
    connect(add, &QPushButton::clicked, this, [this, raw_name] {
      // The account is checked again at the click, since it may have changed after the row was
      // built.
      if (!raw_name.empty() && _links.account.has_account()) _links.account.friend_request(raw_name);
    });
    h->addWidget(add);
  }
  if (kickable) {
    auto* kick = new QPushButton(q(_links.t("ui.lobby_room.kick")), row);
    kick->setObjectName("KickButton");
    connect(kick, &QPushButton::clicked, this, [this, key] { _links.online.kick_member(key); });
    h->addWidget(kick);
  }
  return row;
}

// Sends the host's options as a full set, not just the one that changed. redraw hides the host box
// for other members and during a match, and then nothing is sent. isVisibleTo(this) lets the box
// count as shown while the room itself is hidden. player_count goes along for online_royale alone,
// as redraw gives online_1v1 a fixed two seats.
void LobbyRoomUI::send_options() {
  if (!_host_box->isVisible() && !_host_box->isVisibleTo(this)) return;
  const QString mode = _mode->currentIndex() >= 0 ? _mode->currentData().toString() : "online_1v1";
  Dict options = Dict::object();
  options["spectators_allowed"] = _spec_allowed->isChecked();
  options["max_spectators"] = _max_spec->currentData().toInt();
  options["spectator_delay_sec"] = _delay->currentData().toInt();
  options["mode"] = mode.isEmpty() ? "online_1v1" : mode.toStdString();
  if (mode == "online_royale") options["player_count"] = _seats->currentData().toInt();
  _links.online.set_lobby_options(options);
}

// Takes a player from the lobby into the found match; the signal is ignored when the room is
// hidden and the client is in no lobby. A spectator gets a redraw instead and enters through the
// live view. The mode is read from the lobby state, while the faction and the seats come from info
// first.
void LobbyRoomUI::on_match_found(const Dict& info) {
  if (!isVisible() && !_links.online.is_in_lobby()) return;
  if (own_role() == "spectator") {
    redraw();
    return;
  }
  const Dict state = _links.online.lobby_state();
  const bool royale = mode_of(state) == "online_royale";
  std::string faction = dict_str(info, "faction");
  // A faction named in info wins. Otherwise the picker's choice is used, with random resolved here
  // before it goes into the config; or_builtin supplies a database even when the links have none.
  if (faction.empty()) {
    const FactionDatabase& factions = FactionDatabase::or_builtin(_links.factions);
    faction = factions.resolve_random(_faction->currentData().toString().toStdString(), _links.random);
  }
  Dict config = Dict::object();
  config["mode"] = royale ? "online_royale" : "online_1v1";
  config["play_mode_id"] = "mp_lobby";
  config["online_server"] = true;
  config["is_ranked"] = false;
  config["is_multiplayer"] = true;
  config["draft_in_game"] = true;
  config["player_faction"] = faction;
  config["player_hero"] = "";
  config["enemy_faction"] = "";
  config["enemy_hero"] = "";
  config["room_id"] = dict_str(info, "room_id");
  config["opponent_name"] = dict_str(info, "opponent_name");
  config["from_lobby"] = true;
  if (royale) {
    const int seats = dict_int(info, "seat_count", 0);
    const int lobby_seats = dict_int(options_of(state), "player_count", 0);
    // The first positive count is taken: a seat_count of 8 gives 8, 0 with a lobby count of 6
    // gives 6, and 0 for both gives 10.
    config["max_players"] = seats > 0 ? seats : (lobby_seats > 0 ? lobby_seats : 10);
  }
  hide();
  if (_links.scenes) _links.scenes->start_game(config);
}

// host_closed has a text of its own; other reasons are treated as error codes. The owner learns of
// it through back_pressed, just as after on_leave.
void LobbyRoomUI::on_lobby_closed(const QString& reason) {
  set_status(reason == "host_closed" ? q(_links.t("ui.lobby_room.closed")) : q(error_text(_links, reason.toStdString())));
  hide();
  Q_EMIT back_pressed();
}

// Puts the opening off to the end of the frame, unless a spectate_sync comes first and opens the
// view. _opening_live marks the pending opening and keeps a second start signal from queuing
// another. For a client who is not a spectator the signal just redraws the room.
void LobbyRoomUI::on_spectate_started() {
  if (_links.online.is_spectating() || _opening_live) return;
  if (own_role() != "spectator") {
    redraw();
    return;
  }
  _opening_live = true;
  QPointer<LobbyRoomUI> self(this);
  // The flag is tested again because a sync or the watch button may have used it up by then, and
  // self because the room may be gone.
  _links.frames.call_at_frame_end(this, [self] {
    if (self && self->_opening_live) self->try_live_view();
  });
}

// Opens the live view from the payload and buffer held by the link. The pending flag is cleared
// first, so an early return does not block a later start signal. Without a payload, or when
// already spectating, nothing happens; without an opener the redraw leaves the room on screen.
void LobbyRoomUI::try_live_view() {
  _opening_live = false;
  const Dict payload = _links.online.spectate_started_payload();
  if (payload.empty() || _links.online.is_spectating()) return;
  if (!_live_views) {
    redraw();
    return;
  }
  // The room makes way before the view starts; if the start is refused it comes back, redrawn from
  // the current state.
  hide();
  if (!_live_views->start_live(payload, _links.online.spectate_buffer(), 0)) {
    show();
    redraw();
  }
}

// Copies the code as the label shows it. With no code the clipboard is left alone and no notice
// appears.
void LobbyRoomUI::on_copy() {
  const QString code = _code->text().trimmed();
  if (code.isEmpty()) return;
  QApplication::clipboard()->setText(code);
  _links.info(this, q(_links.t("ui.lobby_room.copied")), 2.0);
}

// The room closes at once, without waiting for the server to confirm.
void LobbyRoomUI::on_leave() {
  _links.online.leave_lobby();
  hide();
  Q_EMIT back_pressed();
}

void LobbyRoomUI::set_status(const QString& text) { _status->setText(text); }

// Checks for an account and a lobby before opening the picker, so the player reads the reason once
// instead of after picking a friend. The popup is created on first use and kept as a child, so its
// marks on invited friends last from one opening to the next.
void LobbyRoomUI::_on_invite_friend() {
  if (!_links.account.has_account()) {
    _links.warn(this, q(_links.t("ui.friends.error.no_account")), 2.5);
    return;
  }
  if (!_links.online.is_in_lobby()) {
    _links.warn(this, q(_links.t("ui.lobby_room.invite_no_code")), 2.5);
    return;
  }
  if (!_popup) _popup = new LobbyInviteFriendsPopup(_links, this);
  _popup->open_picker();
}
