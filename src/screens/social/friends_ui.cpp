/*
 * Shows one of two views, a guest block or the friends list, and switch_view picks between them by
 * whether the server object has an account. With an account, refresh asks the server for the list,
 * the answer comes back as a signal into apply_payload, and rebuild_list draws all rows anew from
 * _payload and _invites. Friend actions change nothing locally: they go to the server, and the
 * reported success triggers another refresh. Periodic refreshing hangs on one number,
 * _refresh_due, which update_timer sets and on_frame checks on each tick. Build must run before
 * anything else here, since the other methods use its widgets without null checks.
 */
#include "screens/social/friends_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/outside_values.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/look_chip.h"
#include "screens/settings/account_panel_ui.h"
#include "screens/shell/notification_manager.h"
#include "screens/profile/profile_ui.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/server_api.h"
#include "services/app/text_clipboard.h"
#include "services/online/social_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A small filled square: the friend's presence.
class StatusSquare : public QWidget {
 public:
  StatusSquare(QColor c, QWidget* parent) : QWidget(parent), _c(c) { setFixedSize(10, 10); }
  QColor color() const { return _c; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), _c);
  }

 private:
  QColor _c;
};

// Makes a wrapping label for running text. The colour is written as #AARRGGBB, because the default
// name() form would drop the alpha of a half-transparent colour.
QLabel* caption(QWidget* parent, const QColor& color = UITokens::TEXT_SECONDARY) {
  auto* l = new QLabel(parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
  return l;
}

}  // namespace

// The order matters: build creates the widgets that the connected handlers write to, retranslate
// fills in the texts, and switch_view comes last because it may start a request and put the
// loading text into the status line.
FriendsUI::FriendsUI(Links links, QWidget* parent) : QWidget(parent), _links(std::move(links)) {
  setObjectName("FriendsUI");
  build();
  if (_links.social) {
    _invites = _links.social->pending_list();
    // Before the first answer an invitation change is only stored, since there is no list to
    // redraw. The first apply_payload then draws the stored ones, unless its answer brings its own
    // invitations.
    connect(_links.social, &SocialManager::pending_invites_changed, this, [this](const std::vector<Dict>& invites) {
      _invites = invites;
      if (!_payload.empty()) rebuild_list();
    });
  }
  ServerAPI* api = &_links.server;
  connect(&api->social(), &ServerSocial::friends_received, this, [this](const Dict& d) { apply_payload(d); });
  connect(&api->social(), &ServerSocial::friends_failed, this, [this](const QString& r) { _status->setText(error_message(r)); });
  connect(&api->social(), &ServerSocial::friend_action_failed, this,
          [this](const QString&, const QString& r) { _status->setText(error_message(r)); });
  // The list is not patched after an accept, decline, request or removal. It is fetched again, so
  // the rows show what the server holds.
  connect(&api->social(), &ServerSocial::friend_action_done, this, [this](const QString&, const QString&) { refresh(); });
  connect(&_links.frames, &FrameClock::ticked, this, [this] { on_frame(); });
  // This is not a Qt signal, so Qt does not end the connection when the page dies. The id is kept
  // for the destructor, without which a language change would call into a deleted object.
  _language_conn = _links.i18n.language_changed.connect([this](const std::string&) { retranslate(); });
  retranslate();
  switch_view();
}

FriendsUI::~FriendsUI() { _links.i18n.language_changed.disconnect(_language_conn); }

QString FriendsUI::t(const std::string& key, const Dict& values) const { return qs(_links.i18n.t(key, values)); }

// Creates the widgets without any translated text and without choosing a view: retranslate sets
// the texts and switch_view the visibility. A new widget with a text therefore needs a line in
// retranslate too.
void FriendsUI::build() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(10);
  _title = new QLabel(this);
  _title->setObjectName("PageTitle");
  _title->setProperty("page_title", true);
  _title->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(UITokens::FONT_TITLE).arg(UITokens::GOLD.name()));
  col->addWidget(_title);

  _guest = new QWidget(this);
  _guest->setObjectName("GuestBlock");
  auto* g = new QVBoxLayout(_guest);
  g->setContentsMargins(0, 0, 0, 0);
  _guest_caption = caption(_guest);
  g->addWidget(_guest_caption);
  auto* login_row = new QHBoxLayout();
  _login = new QLineEdit(_guest);
  _login->setObjectName("LoginField");
  _login->setMaxLength(LOGIN_MAX);
  _create = new QPushButton(_guest);
  _create->setObjectName("CreateAccount");
  login_row->addWidget(_login, 1);
  login_row->addWidget(_create);
  g->addLayout(login_row);
  _claim_hint = caption(_guest);
  g->addWidget(_claim_hint);
  auto* code_row = new QHBoxLayout();
  _code = new QLineEdit(_guest);
  _code->setObjectName("CodeField");
  _code->setMaxLength(CODE_MAX);
  _claim = new QPushButton(_guest);
  _claim->setObjectName("ClaimCode");
  code_row->addWidget(_code, 1);
  code_row->addWidget(_claim);
  g->addLayout(code_row);
  col->addWidget(_guest);
  // The offered name is read once, here. The length limit is already set, so a longer name is cut:
  // of 30 characters the field keeps the first 24.
  if (_links.local_name) _login->setText(_links.local_name());

  _account_row = new QWidget(this);
  auto* a = new QHBoxLayout(_account_row);
  a->setContentsMargins(0, 0, 0, 0);
  _your_login = new QLabel(_account_row);
  _your_login->setObjectName("YourLogin");
  _copy = new QPushButton(_account_row);
  _copy->setObjectName("CopyLogin");
  a->addWidget(_your_login, 1);
  a->addWidget(_copy);
  col->addWidget(_account_row);

  _play_code = new QPushButton(this);
  _play_code->setObjectName("PlayByCode");
  col->addWidget(_play_code);

  _add_row = new QWidget(this);
  auto* ad = new QHBoxLayout(_add_row);
  ad->setContentsMargins(0, 0, 0, 0);
  _add = new QLineEdit(_add_row);
  _add->setObjectName("AddField");
  _add->setMaxLength(ADD_MAX);
  _add_btn = new QPushButton(_add_row);
  _add_btn->setObjectName("AddFriend");
  ad->addWidget(_add, 1);
  ad->addWidget(_add_btn);
  col->addWidget(_add_row);

  _scroll = ClearScroll::make(this, "FriendsScroll");
  _list = new QWidget(_scroll);
  _list->setObjectName("FriendsList");
  _list_layout = new QVBoxLayout(_list);
  _list_layout->setContentsMargins(0, 0, 0, 0);
  _list_layout->setSpacing(6);
  // This stretch stays the last item of the layout for the life of the page and pushes the rows to
  // the top. Rows are inserted at count() - 1, just before it, and clearing stops when one item is
  // left.
  _list_layout->addStretch(1);
  ClearScroll::hold(_scroll, _list);
  ClearScroll::dress(_scroll);
  col->addWidget(_scroll, 1);

  _status = caption(this, UITokens::TEXT_MUTED);
  _status->setObjectName("FriendsStatus");
  col->addWidget(_status);
  _refresh = new QPushButton(this);
  _refresh->setObjectName("RefreshFriends");
  col->addWidget(_refresh);

  connect(_create, &QPushButton::clicked, this, [this] { create_account(); });
  connect(_claim, &QPushButton::clicked, this, [this] { claim_code(); });
  connect(_copy, &QPushButton::clicked, this, [this] { copy_login(); });
  connect(_add_btn, &QPushButton::clicked, this, [this] { add_friend(); });
  connect(_add, &QLineEdit::returnPressed, this, [this] { add_friend(); });
  connect(_play_code, &QPushButton::clicked, this, [this] { Q_EMIT play_by_code(); });
  connect(_refresh, &QPushButton::clicked, this, [this] { refresh(); });
}

// Also runs on every language change. Row texts are translated when the rows are made, so a list
// that is already filled has to be rebuilt to follow the new language.
void FriendsUI::retranslate() {
  _title->setText(t("ui.menu.friends"));
  _guest_caption->setText(t("ui.friends.guest"));
  _login->setPlaceholderText(t("ui.friends.login_placeholder"));
  _create->setText(t("ui.friends.create_account"));
  _claim_hint->setText(t("ui.friends.claim_hint"));
  _code->setPlaceholderText(t("ui.settings.account_claim_hint"));
  _claim->setText(t("ui.settings.account_claim"));
  _your_login->setText(t("ui.friends.your_login", Dict{{"name", _links.server.account().username.toStdString()}}));
  _copy->setText(t("ui.friends.copy_login"));
  _play_code->setText(t("ui.friends.play_by_code"));
  _play_code->setToolTip(t("ui.friends.play_by_code_hint"));
  _add->setPlaceholderText(t("ui.friends.add_placeholder"));
  _add_btn->setText(t("ui.friends.add"));
  _refresh->setText(t("ui.friends.refresh"));
  if (!_payload.empty()) rebuild_list();
}

// Asks isHidden rather than isVisible: a child counts as not visible while its page is off screen,
// and the answer here must not depend on that.
bool FriendsUI::guest_view() const { return !_guest->isHidden(); }
QString FriendsUI::status_text() const { return _status->text(); }

// Call this after the account state may have changed. With an account it starts a request at once;
// without one it forgets the last answer and its rows, so that nothing of the former list remains.
// The timer is settled last, for both cases.
void FriendsUI::switch_view() {
  const bool account = _links.server.has_account();
  _guest->setVisible(!account);
  _account_row->setVisible(account);
  _add_row->setVisible(account);
  _scroll->setVisible(account);
  _refresh->setVisible(account);
  if (account) {
    _your_login->setText(t("ui.friends.your_login", Dict{{"name", _links.server.account().username.toStdString()}}));
    refresh();
  } else {
    _payload = Dict::object();
    _lines.clear();
    // Taking an item from a layout hands over the item but does not free its widget, so both are
    // deleted. The trailing stretch is left in place.
    while (_list_layout->count() > 1) {
      QLayoutItem* item = _list_layout->takeAt(0);
      delete item->widget();
      delete item;
    }
    _status->clear();
  }
  update_timer();
}

// Only sends the request. The loading text stays until friends_received clears it through
// apply_payload or friends_failed replaces it with an error.
void FriendsUI::refresh() {
  if (!_links.server.has_account()) return;
  _status->setText(t("ui.friends.loading"));
  _links.server.social().friends_list();
}

bool FriendsUI::on_screen() const { return isVisible(); }

// Starts or stops the periodic refresh but never moves a deadline that is already running. If the
// deadline is 118 and an answer arrives at 101, it stays 118, so answers do not keep pushing the
// next refresh away.
void FriendsUI::update_timer() {
  const bool run = on_screen() && _links.server.has_account();
  if (!run) _refresh_due = 0.0;
  else if (_refresh_due <= 0.0) _refresh_due = _links.clock.now_seconds() + REFRESH_SEC;
}

// Runs on every frame tick, so the stopped case returns first and costs almost nothing.
void FriendsUI::on_frame() {
  if (_refresh_due <= 0.0) return;
  if (!on_screen()) {
    _refresh_due = 0.0;
    return;
  }
  const double now = _links.clock.now_seconds();
  if (now < _refresh_due) return;
  // The next deadline counts from now, not from the old deadline. After a stall of 60 seconds
  // there is one refresh and then a full period, instead of several missed ones in a row.
  _refresh_due = now + REFRESH_SEC;
  refresh();
}

// Clearing the deadline first makes update_timer, at the end of switch_view, set a fresh full
// period from this moment, as switch_view itself already asks for the list now.
void FriendsUI::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Coming on screen (itself or through a host): the view again, then the timer.
  _refresh_due = 0.0;
  switch_view();
}

void FriendsUI::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  _refresh_due = 0.0;
}

// Takes over an answer and draws it. Anything that is not an object is stored as an empty object,
// so the later lookups by key stay valid and the page shows an empty friends section.
void FriendsUI::apply_payload(const Dict& data) {
  _payload = data.is_object() ? data : Dict::object();
  _guest->hide();
  _account_row->setVisible(!_links.server.account().username.isEmpty());
  _your_login->setText(t("ui.friends.your_login", Dict{{"name", _links.server.account().username.toStdString()}}));
  _add_row->show();
  _scroll->show();
  _refresh->show();
  _status->clear();
  // A missing key and an empty array differ: without "lobby_invites" the invitations known from
  // the social manager stay, while an empty array clears them.
  const auto inv = _payload.find("lobby_invites");
  if (inv != _payload.end()) {
    _invites.clear();
    if (inv->is_array())
      for (const Dict& i : *inv)
        if (i.is_object()) _invites.push_back(i);
  }
  rebuild_list();
  update_timer();
}

// Looks for a text made for this code and otherwise falls back to the generic one with the code
// filled in. An empty code is shown as "generic". New codes therefore need only a translation key,
// no change here.
QString FriendsUI::error_message(const QString& code) const {
  const std::string key = "ui.friends.error." + code.toStdString();
  if (!code.isEmpty() && _links.i18n.has_key(key)) return t(key);
  return t("ui.friends.error.generic", Dict{{"code", (code.isEmpty() ? QStringLiteral("generic") : code).toStdString()}});
}

QString FriendsUI::create_failed_message(const QString& reason, const QString& login) const {
  if (reason == "username_taken") return t("ui.friends.login_taken", Dict{{"name", login.toStdString()}});
  if (reason == "too_many_registrations") return t("ui.settings.account_too_many");
  return t("ui.friends.account_failed");
}

// Picks the unit by size, with whole-number division and at least 1. So 20 seconds give 1 minute,
// 5399 give 89 minutes, 5400 give 1 hour, 172799 give 47 hours and 172800 give 2 days. The hour
// limit lies at 90 minutes and the day limit at 48 hours.
QString FriendsUI::last_seen_text(int64_t seconds) const {
  if (seconds < 5400) return qs(_links.i18n.plural("ui.friends.last_seen_minutes", std::max<int64_t>(1, seconds / 60)));
  if (seconds < 172800)
    return qs(_links.i18n.plural("ui.friends.last_seen_hours", std::max<int64_t>(1, seconds / 3600)));
  return qs(_links.i18n.plural("ui.friends.last_seen_days", std::max<int64_t>(1, seconds / 86400)));
}

// A status other than "online" or "in_match", or none at all, counts as offline. A match with an
// unknown queue, or with no match data, still gets the plain in-match text.
QString FriendsUI::status_label_for(const Dict& entry) const {
  const std::string status = dict_str(entry, "status", "offline");
  if (status == "online") return t("ui.friends.status.online");
  if (status == "in_match") {
    const auto m = entry.find("match");
    const std::string queue = m != entry.end() ? dict_str(*m, "queue") : std::string();
    if (queue == "ranked") return t("ui.friends.status.in_match_ranked");
    if (queue == "casual") return t("ui.friends.status.in_match_casual");
    return t("ui.friends.status.in_match");
  }
  const auto ago = entry.find("last_seen_ago_sec");
  if (ago == entry.end() || !ago->is_number()) return t("ui.friends.status.offline");
  // A number that whole_in gives no value for is taken as 0 seconds, which reads as 1 minute ago.
  return t("ui.friends.status.offline_last",
           Dict{{"ago", last_seen_text(dict::whole_in(*ago, 0, int64_t{1} << 40).value_or(0)).toStdString()}});
}

bool FriendsUI::can_watch_friend(const Dict& entry) { return dict_bool(entry, "can_watch", false); }

QStringList FriendsUI::list_lines() const { return _lines; }

// The recorded line holds the translation key, not the shown text, so list_lines gives the same
// headings in every language.
void FriendsUI::add_heading(const std::string& key) {
  auto* h = new QLabel(t(key), _list);
  h->setObjectName("FriendsHeading");
  h->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(UITokens::GOLD.name()));
  _list_layout->insertWidget(_list_layout->count() - 1, h);
  _lines << QStringLiteral("# ") + QString::fromStdString(key);
}

// Adds one row before the stretch and records its line. look_of and square are read only during
// the call, so the caller may pass addresses of locals. A friend whose look is empty gets no chip,
// and the text moves left.
void FriendsUI::add_row(const QString& text, std::vector<std::pair<QString, std::function<void()>>> buttons,
                        const QString& line, const Dict* look_of, const QColor* square) {
  auto* row = new QWidget(_list);
  row->setObjectName("FriendRow");
  row->setProperty("line", line);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(4, 2, 4, 2);
  h->setSpacing(8);
  if (square) {
    auto* sq = new StatusSquare(*square, row);
    sq->setObjectName("StatusSquare");
    h->addWidget(sq);
  }
  if (look_of) {
    const auto a = look_of->find("appearance");
    const PlayerLook look = PlayerLook::from_dict(a != look_of->end() ? *a : Dict::object());
    if (!look.empty()) {
      auto* chip = new LookChip(_links.pictures, _links.i18n, row);
      chip->set_look(look, qs(dict_str(*look_of, "username", "?")));
      h->addWidget(chip);
    }
  }
  auto* label = new QLabel(text, row);
  label->setObjectName("RowText");
  // With an ignored width hint a long name cannot widen the row and push the buttons out of sight;
  // the label just takes the width that is left.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(UITokens::TEXT_PRIMARY.name()));
  h->addWidget(label, 1);
  for (auto& [caption_text, act] : buttons) {
    auto* b = new QPushButton(caption_text, row);
    b->setObjectName("RowButton");
    connect(b, &QPushButton::clicked, this, act);
    h->addWidget(b);
  }
  _list_layout->insertWidget(_list_layout->count() - 1, row);
  _lines << line;
}

// Draws the sections in a fixed order: invitations, incoming, outgoing, friends. The first three
// appear only when they have entries, while the friends heading is there in any case. _lines is
// refilled in step with the rows.
void FriendsUI::rebuild_list() {
  // Old rows go at once: a rebuild never shows two lists.
  while (_list_layout->count() > 1) {
    QLayoutItem* item = _list_layout->takeAt(0);
    delete item->widget();
    delete item;
  }
  _lines.clear();
  // Copies the object entries of one list out of the payload. A missing key, a value that is not
  // an array and entries that are not objects are passed over, so bad data shortens the list
  // instead of stopping it.
  auto records = [this](const char* key) {
    std::vector<Dict> out;
    const auto it = _payload.find(key);
    if (it != _payload.end() && it->is_array())
      for (const Dict& e : *it)
        if (e.is_object()) out.push_back(e);
    return out;
  };
  if (!_invites.empty()) {
    add_heading("ui.friends.section.lobby_invites");
    for (const Dict& inv : _invites) {
      const QString id = qs(dict_str(inv, "id"));
      const QString from = qs(dict_str(inv, "from", "?"));
      // The button actions run long after this loop. They hold the pointer and the id by value
      // rather than inv, whose element goes away when _invites is replaced.
      SocialManager* social = _links.social;
      add_row(t("ui.friends.lobby_invite_row", Dict{{"name", from.toStdString()}}),
              {{t("ui.lobby_invite.join"), [social, id] { if (social) social->accept_invite(id); }},
               {t("ui.lobby_invite.decline"), [social, id] { if (social) social->decline_invite(id); }}},
              "invite:" + from);
    }
  }
  ServerAPI* api = &_links.server;
  const std::vector<Dict> incoming = records("incoming"), outgoing = records("outgoing");
  if (!incoming.empty()) {
    add_heading("ui.friends.section.incoming");
    for (const Dict& r : incoming) {
      const QString name = qs(dict_str(r, "username", "?"));
      add_row(name,
              {{t("ui.friends.accept"), [api, name] { api->social().friend_accept(name); }},
               {t("ui.friends.decline"), [api, name] { api->social().friend_decline(name); }}},
              "in:" + name);
    }
  }
  if (!outgoing.empty()) {
    add_heading("ui.friends.section.outgoing");
    for (const Dict& r : outgoing) {
      const QString name = qs(dict_str(r, "username", "?"));
      add_row(name, {{t("ui.friends.cancel_request"), [api, name] { api->social().friend_remove(name); }}}, "out:" + name);
    }
  }
  add_heading("ui.friends.section.friends");
  const std::vector<Dict> friends = records("friends");
  if (friends.empty()) {
    auto* empty = caption(_list, UITokens::TEXT_MUTED);
    empty->setObjectName("FriendsEmpty");
    empty->setText(t("ui.friends.empty"));
    _list_layout->insertWidget(_list_layout->count() - 1, empty);
    _lines << "empty";
    // The friends section is the last one, so the method can end here; a section added below it
    // would be missed whenever there are no friends.
    return;
  }
  for (const Dict& f : friends) {
    const QString name = qs(dict_str(f, "username", "?"));
    const std::string status = dict_str(f, "status", "offline");
    const QColor square = status == "online" ? UITokens::SUCCESS : status == "in_match" ? UITokens::GOLD : UITokens::TEXT_MUTED;
    std::vector<std::pair<QString, std::function<void()>>> buttons;
    if (can_watch_friend(f)) buttons.push_back({t("ui.friends.watch"), [this, name] { Q_EMIT watch_friend(name); }});
    buttons.push_back({t("ui.friends.profile"), [this, name] { Q_EMIT open_profile(name); }});
    buttons.push_back({t("ui.friends.remove"), [this, name] { ask_remove(name); }});
    add_row(QStringLiteral("%1 — %2").arg(name, status_label_for(f)), std::move(buttons), "friend:" + name, &f, &square);
  }
}

// The button stays disabled from the request to its answer, so a second click cannot ask for
// another account. An empty name returns before that, which leaves the button usable.
void FriendsUI::create_account() {
  const QString login = _login->text().trimmed();
  if (login.isEmpty()) {
    _status->setText(t("ui.friends.login_needed"));
    return;
  }
  _create->setEnabled(false);
  _status->setText(t("ui.friends.creating"));
  // The callback is a plain function without a Qt receiver, so it can arrive after the page is
  // gone. The guard is null by then, and the callback must test it before touching a member.
  QPointer<FriendsUI> guard(this);
  _links.server.ensure_account(login, false, [guard, login](const QString& token) {
    if (!guard) return;
    guard->_create->setEnabled(true);
    if (token.isEmpty()) {
      guard->_status->setText(guard->create_failed_message(guard->_links.server.last_register_reason(), login));
      return;
    }
    guard->_status->clear();
    guard->switch_view();
  });
}

void FriendsUI::claim_code() {
  const QString code = _code->text().trimmed();
  if (code.isEmpty()) {
    _status->setText(t("ui.friends.claim_needed"));
    return;
  }
  _claim->setEnabled(false);
  _status->setText(t("ui.friends.claiming"));
  QPointer<FriendsUI> guard(this);
  _links.server.claim_link_code(code, [guard](const AccountOutcome& out) {
    if (!guard) return;
    guard->_claim->setEnabled(true);
    if (!out.ok) {
      guard->_status->setText(AccountPanelUI::claim_failed_message(guard->_links.i18n, out));
      return;
    }
    guard->_code->clear();
    guard->_status->clear();
    // The account now exists, so this swaps the guest block for the list and requests it, just as
    // after creating an account.
    guard->switch_view();
  });
}

void FriendsUI::copy_login() {
  const QString name = _links.server.account().username;
  if (_links.clipboard) _links.clipboard->put(name);
  // A manager given in the links goes first; otherwise one is looked up starting from this widget.
  // With neither, no notice is shown.
  NotificationManager* notices = _links.notices ? _links.notices : NotificationManager::of(this);
  if (notices) notices->show_info(t("ui.friends.login_copied"), COPIED_TOAST_SEC);
}

// The field is emptied when the request is sent, not when it succeeds. The outcome arrives through
// the signals connected in the constructor: a refresh on success, an error text in the status line
// on failure.
void FriendsUI::add_friend() {
  const QString name = _add->text().trimmed();
  if (name.isEmpty()) return;
  _add->clear();
  _links.server.social().friend_request(name);
}

// Asks before removing. The name is kept in _pending_remove because the panel belongs to the page
// and not to a row: a refresh may rebuild the list, and delete the clicked row, while the question
// is still open.
void FriendsUI::ask_remove(const QString& name) {
  _pending_remove = name;
  if (_confirm) _confirm->deleteLater();
  // A small panel over the page; it is freed as soon as it is answered.
  auto* panel = new QFrame(this);
  panel->setObjectName("RemoveConfirm");
  panel->setStyleSheet(QStringLiteral("#RemoveConfirm { background: rgba(16,14,18,240); border: 1px solid %1; border-radius: 8px; }")
                           .arg(UITokens::BORDER_STRONG.name(QColor::HexArgb)));
  auto* v = new QVBoxLayout(panel);
  auto* title = new QLabel(t("ui.friends.remove_title"), panel);
  title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(UITokens::GOLD.name()));
  v->addWidget(title);
  auto* text = caption(panel, UITokens::TEXT_PRIMARY);
  text->setText(t("ui.friends.remove_confirm", Dict{{"name", name.toStdString()}}));
  v->addWidget(text);
  auto* buttons = new QHBoxLayout();
  auto* yes = new QPushButton(t("ui.friends.remove"), panel);
  yes->setObjectName("ConfirmYes");
  auto* no = new QPushButton(t("ui.common.cancel"), panel);
  no->setObjectName("ConfirmNo");
  buttons->addWidget(no);
  buttons->addWidget(yes);
  v->addLayout(buttons);
  connect(yes, &QPushButton::clicked, this, [this] { confirm_remove(true); });
  connect(no, &QPushButton::clicked, this, [this] { confirm_remove(false); });
  panel->adjustSize();
  // The panel is in no layout, so it is sized and centred by hand. On a page 400 wide it becomes
  // 368 wide at x = 16; from 452 on it stays at 420.
  panel->resize(std::min(width() - 32, 420), panel->sizeHint().height());
  panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
  panel->show();
  panel->raise();
  _confirm = panel;
}

// Also callable by the host, so both the name and the panel may be missing. Clearing the name
// after sending keeps a repeated yes from removing twice.
void FriendsUI::confirm_remove(bool yes) {
  if (yes && !_pending_remove.isEmpty()) {
    _links.server.social().friend_remove(_pending_remove);
    _pending_remove.clear();
  }
  if (_confirm) {
    // The click comes from a button inside this panel, so the panel may not be deleted on the
    // spot. deleteLater waits for the event loop, and hiding makes it vanish at once.
    _confirm->hide();
    _confirm->deleteLater();
  }
}
