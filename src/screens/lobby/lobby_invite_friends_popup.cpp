/*
 * Lists the player's friends with an invite button each and keeps the list in step with what the
 * account and the invitation service report. open_picker clears the list, shows the popup and asks
 * the account for friends; the answer arrives as a signal, is stored in _friends and drawn by
 * rebuild. A pressed button goes to on_invite, which marks the name in _sent, sends the invitation
 * and rebuilds. Signals for a sent, failed or declined invitation change _sent as well. rebuild
 * asks cooling for each button's state, so _sent has to be changed before it runs.
 */
#include "screens/lobby/lobby_invite_friends_popup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/theme/glass_panel.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"
#include "services/online/social_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Sort key for reachability: online is 0, in_match is 1 and anything else is 2, so a missing or
// unknown status sorts with the offline friends.
int status_rank(const std::string& status) {
  if (status == "online") return 0;
  if (status == "in_match") return 1;
  return 2;
}

// Goes through QString because its lower-casing covers Unicode letters, which a byte-wise
// conversion of UTF-8 would miss.
std::string lower_case(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

std::string name_of(const Dict& f) {
  const std::string n = dict_str(f, "username");
  return n.empty() ? "?" : n;
}

}  // namespace

LobbyInviteFriendsPopup::LobbyInviteFriendsPopup(const LobbyLinks& links, QWidget* parent)
    : ThemedPanel(parent), _links(links) {
  setObjectName("LobbyInviteFriendsPopup");
  setFixedSize(WIDTH, HEIGHT);
  // The layout first: the glass face sets its margins when it comes.
  auto* v = new QVBoxLayout(this);
  GlassPanel::apply_to(this);
  // Nearly opaque, so the room's options do not show through the list.
  set_style_override(UITokens::make_flat(UITokens::GLASS_TINT_STRONG, UITokens::GOLD_RIM, UITokens::RADIUS_LG, 1,
                                         UITokens::SPACE_LG, UITokens::SHADOW_SIZE, UITokens::SHADOW));
  _title = new QLabel(q(_links.t("ui.lobby_invite.pick_title")), this);
  _title->setObjectName("Title");
  MenuStyle::style_text(_title, MenuStyle::display(650), 20, MenuStyle::TITLE);
  _status = new QLabel(this);
  _status->setObjectName("Status");
  _status->setTextFormat(Qt::PlainText);
  _status->setWordWrap(true);
  _retry = new QPushButton(q(_links.t("ui.friends.retry")), this);
  _retry->setObjectName("RetryButton");
  _retry->hide();
  auto* scroll = ClearScroll::make(this, nullptr, ClearScroll::Axis::Both);
  _list = new QWidget(scroll);
  _list->setObjectName("FriendList");
  _list_layout = new QVBoxLayout(_list);
  _list_layout->setContentsMargins(0, 0, 0, 0);
  // The trailing stretch keeps a short list at the top; rebuild inserts the rows in front of it
  // and rows() skips it.
  _list_layout->addStretch(1);
  ClearScroll::hold(scroll, _list);
  _close = new QPushButton(q(_links.t("ui.lobby_invite.close")), this);
  _close->setObjectName("CloseButton");
  v->addWidget(_title);
  v->addWidget(_status);
  v->addWidget(_retry, 0, Qt::AlignLeft);
  v->addWidget(scroll, 1);
  v->addWidget(_close, 0, Qt::AlignRight);
  hide();
  connect(_close, &QPushButton::clicked, this, &QWidget::hide);
  // Retry runs the whole opening again, so the old error gives way to the loading text before the
  // new request.
  connect(_retry, &QPushButton::clicked, this, &LobbyInviteFriendsPopup::open_picker);
  PlayAccount& account = _links.account;
  connect(&account, &PlayAccount::friends_received, this, [this](const Dict& data) {
    // An answer that comes while the popup is hidden is dropped; the next open_picker asks afresh.
    if (!isVisible()) return;
    _friends = dict_arr(data, "friends");
    rebuild();
  });
  connect(&account, &PlayAccount::friends_failed, this, [this](const QString& reason) {
    // A failed list is said, with a way to ask again, instead of loading for ever.
    if (!isVisible()) return;
    const std::string key = "ui.friends.error." + reason.toStdString();
    _status->setText(_links.has_text(key) ? q(_links.t(key))
                                          : q(_links.t("ui.friends.error.generic", Dict{{"code", reason.toStdString()}})));
    _retry->show();
  });
  connect(&account, &PlayAccount::lobby_invite_sent, this, [this](const QString& username, const Dict&) {
    const std::string name = username.toStdString();
    _sent.insert(name);
    // The confirmation is recorded where cooling looks for it: in the invitation service when
    // there is one, else in the account.
    if (_links.invites) _links.invites->mark_invite_sent(username);
    else _links.account.mark_invite_sent(name);
    _links.info(this, q(_links.t("ui.lobby_invite.sent", Dict{{"name", name}})), 2.0);
    rebuild();
  });
  if (_links.invites) {
    // A friend who declined may be asked again at once.
    connect(_links.invites, &SocialManager::invite_declined_by, this, [this](const QString& username) {
      // The mark goes even while the popup is hidden, so a later opening does not find it.
      _sent.erase(username.trimmed().toStdString());
      if (isVisible()) rebuild();
    });
  }
  connect(&account, &PlayAccount::lobby_invite_send_failed, this, [this](const QString& username, const QString& reason) {
    const std::string code = reason.toStdString();
    std::string text;
    // The most specific text is tried first: the invitation's own error, then the shared friends
    // error, then the generic one with the code.
    if (_links.has_text("ui.lobby_invite.error." + code)) text = _links.t("ui.lobby_invite.error." + code);
    else if (_links.has_text("ui.friends.error." + code)) text = _links.t("ui.friends.error." + code);
    else text = _links.t("ui.lobby_invite.error.generic", Dict{{"code", code}});
    _links.warn(this, q(text), 3.0);
    // Takes back the mark that on_invite set before sending, which leaves the button to the
    // cool-down alone.
    _sent.erase(username.toStdString());
    rebuild();
  });
}

// Entries that are not objects are dropped, and input that is not an array gives an empty array.
// Rank comes before name, so an online "zoe" stands ahead of an in_match "Adam". Friends equal in
// both keep the order they came in, because the sort is stable.
Dict LobbyInviteFriendsPopup::sorted_friends(const Dict& friends) {
  std::vector<Dict> list;
  if (friends.is_array())
    for (const Dict& f : friends)
      if (f.is_object()) list.push_back(f);
  std::stable_sort(list.begin(), list.end(), [](const Dict& a, const Dict& b) {
    const int ra = status_rank(dict_str(a, "status")), rb = status_rank(dict_str(b, "status"));
    if (ra != rb) return ra < rb;
    return lower_case(dict_str(a, "username")) < lower_case(dict_str(b, "username"));
  });
  Dict out = Dict::array();
  for (Dict& f : list) out.push_back(std::move(f));
  return out;
}

void LobbyInviteFriendsPopup::open_picker() {
  _status->setText(q(_links.t("ui.friends.loading")));
  _retry->hide();
  _friends = Dict::array();
  rebuild();
  // rebuild has just written the empty-list text, since _friends was cleared, so the loading text
  // is set again.
  _status->setText(q(_links.t("ui.friends.loading")));
  // WIDTH and HEIGHT are the popup's fixed size: in a host of 1000 by 700 it lands at (300, 170).
  if (QWidget* host = parentWidget()) move((host->width() - WIDTH) / 2, (host->height() - HEIGHT) / 2);
  show();
  raise();
  // Asked after show, because the friends handlers ignore an answer while the popup is not
  // visible.
  request_friends();
}

void LobbyInviteFriendsPopup::request_friends() {
  if (!_links.account.has_account()) {
    _status->setText(q(_links.t("ui.friends.error.no_account")));
    return;
  }
  _links.account.friends_list();
}

std::vector<QWidget*> LobbyInviteFriendsPopup::rows() const {
  std::vector<QWidget*> out;
  for (int i = 0; i < _list_layout->count(); ++i)
    if (QWidget* w = _list_layout->itemAt(i)->widget()) out.push_back(w);
  return out;
}

// Either source is enough: a recent invitation remembered by the service or the account, or the
// mark in _sent, which does not run out with time.
bool LobbyInviteFriendsPopup::cooling(const std::string& name) const {
  const bool recent = _links.invites ? _links.invites->was_invite_sent_recently(q(name))
                                     : _links.account.was_invite_sent_recently(name);
  return recent || _sent.count(name) > 0;
}

void LobbyInviteFriendsPopup::rebuild() {
  // rows() returns its own vector, so taking rows out of the layout does not disturb this loop.
  for (QWidget* row : rows()) {
    _list_layout->removeWidget(row);
    delete row;
  }
  const Dict sorted = sorted_friends(_friends);
  if (sorted.empty()) {
    _status->setText(q(_links.t("ui.friends.empty")));
    return;
  }
  _status->clear();
  _retry->hide();
  int at = 0;
  for (const Dict& f : sorted) {
    const std::string name = name_of(f);
    const std::string status = dict_str(f, "status");
    const char* status_key = status == "online"     ? "ui.friends.status.online"
                             : status == "in_match" ? "ui.friends.status.in_match"
                                                    : "ui.friends.status.offline";
    auto* row = new QWidget(_list);
    row->setObjectName("FriendRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(q(name + " — " + _links.t(status_key)), row);
    label->setObjectName("FriendText");
    // A username is shown as written; with automatic format detection it could be read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    auto* button = new QPushButton(row);
    button->setObjectName("InviteButton");
    const bool cool = cooling(name);
    button->setText(q(_links.t(cool ? "ui.lobby_invite.sent_short" : "ui.lobby_invite.invite")));
    button->setEnabled(!cool);
    // The name is captured by value, as f belongs to a local list that is gone when the button is
    // pressed.
    connect(button, &QPushButton::clicked, this, [this, name] { on_invite(name); });
    h->addWidget(label, 1);
    h->addWidget(button);
    _list_layout->insertWidget(at++, row);
  }
}

// Marks the name before sending, so the rebuild at the end already draws the button disabled.
// Without an invitation service the account sends, and its result picks the warning. Sent shows
// nothing here, because the lobby_invite_sent handler announces it.
void LobbyInviteFriendsPopup::on_invite(const std::string& name) {
  _sent.insert(name);
  if (_links.invites) {
    // The service says itself when it cannot send.
    _links.invites->send_lobby_invite(q(name));
    rebuild();
    return;
  }
  switch (_links.account.send_lobby_invite(name, _links.online.is_in_lobby())) {
    case PlayAccount::InviteSend::NoAccount:
      _links.warn(this, q(_links.t("ui.friends.error.no_account")), 2.5);
      break;
    case PlayAccount::InviteSend::NotInLobby:
      _links.warn(this, q(_links.t("ui.lobby_room.invite_no_code")), 2.5);
      break;
    case PlayAccount::InviteSend::Sent:
    case PlayAccount::InviteSend::BlankName:
      break;
  }
  rebuild();
}
