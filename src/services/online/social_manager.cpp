/*
 * Runs lobby invitations in both directions, driven by the frame clock, the REST client's answers
 * and the socket's messages. Polls and pushes fill _pending, and prompt offers an invitation when
 * nothing holds it back. Accepting takes two steps: the REST answer names the lobby, then the
 * socket joins it, with _accepting and _awaiting_join marking how far it has come. Changes to
 * _pending are followed by changed(), so listeners get a fresh sorted list.
 */
#include "services/online/social_manager.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "model/data/i18n_manager.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/server_api.h"
#include "services/online/online_client.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// Trimmed as accept_invite and decline_invite trim theirs, so the ids compare equal.
QString id_of(const Dict& invite) { return q(dict::to_str(dict::get(invite, "id"))).trimmed(); }
constexpr double SHORT_WARNING_SEC = 2.5;
constexpr double WARNING_SEC = 3.0;
}  // namespace

// The references are kept, so these objects must outlive the manager. The path is compared with
// the server's account path before each poll.
SocialManager::SocialManager(ServerAPI& server, QString standard_account_path, OnlineClient& online,
                             const I18nManager& i18n, const Clock& clock, FrameClock& frames, InviteUi& ui,
                             LobbyJoiner& joiner, QObject* parent)
    : QObject(parent),
      _server(server),
      _standard_path(std::move(standard_account_path)),
      _online(online),
      _i18n(i18n),
      _clock(clock),
      _ui(ui),
      _joiner(joiner) {
  connect(&server.social(), &ServerSocial::lobby_invites_received, this, &SocialManager::on_invites);
  connect(&server.social(), &ServerSocial::lobby_invite_accepted, this, &SocialManager::on_accepted);
  connect(&server.social(), &ServerSocial::lobby_invite_accept_failed, this, &SocialManager::on_accept_failed);
  connect(&server.social(), &ServerSocial::lobby_invite_declined, this, [this](const QString& id) {
    // decline_invite has already dropped its entry, but a poll answered in between can have
    // brought it back.
    const auto it = std::find_if(_pending.begin(), _pending.end(), [&](const auto& e) { return e.first == id; });
    if (it != _pending.end()) _pending.erase(it);
    changed();
  });
  // A failed poll keeps the pending list until the next good one; a failed
  // decline keeps the invitation gone here (the next poll lists it again if
  // the server still holds it). Both are only noted.
  connect(&server.social(), &ServerSocial::lobby_invites_failed, this, [](const QString& reason) {
    Log::info("SocialManager: the invitation poll failed (" + reason.toStdString() + ")");
  });
  connect(&server.social(), &ServerSocial::lobby_invite_decline_failed, this, [](const QString& reason) {
    Log::info("SocialManager: declining an invitation failed (" + reason.toStdString() + ")");
  });
  connect(&online, &OnlineClient::lobby_invite_received, this, &SocialManager::on_pushed);
  connect(&online, &OnlineClient::lobby_invite_declined, this, &SocialManager::on_invite_declined_by);
  connect(&online, &OnlineClient::lobby_joined, this, &SocialManager::on_lobby_joined);
  connect(&online, &OnlineClient::lobby_error, this, &SocialManager::on_lobby_error);
  connect(&frames, &FrameClock::ticked, this, [this](double) { on_frame(); });
  // Comes after the connections, so a first poll can go out at once and its answer finds its
  // handler.
  on_frame();
}

// Playing back a recorded match does not count as being in one, here and in can_prompt_invites.
bool SocialManager::can_poll_invites() const {
  if (!_server.has_account() || _server.account_path() != _standard_path) return false;
  return !(_online.is_in_match() && !_online.is_playback());
}

// Stricter than polling in one respect: a spectator still gets the pending list but no prompt.
bool SocialManager::can_prompt_invites() const {
  if (_online.is_in_match() && !_online.is_playback()) return false;
  if (_online.is_spectating()) return false;
  return !_ui.prompts_held();
}

// A difference of 2.9999999 s rounds to 3000 ms and is no longer recent, while 2.999 s gives 2999
// and still is.
bool SocialManager::was_invite_sent_recently(const QString& username) const {
  const auto it = _sent_at.find(username.trimmed());
  // Compared in whole milliseconds, so 3.0 s after the send is no longer recent.
  return it != _sent_at.end() &&
         std::llround((_clock.now_seconds() - it->second) * 1000.0) < std::llround(INVITE_COOLDOWN_SEC * 1000.0);
}

void SocialManager::mark_invite_sent(const QString& username) {
  const QString name = username.trimmed();
  if (!name.isEmpty()) _sent_at[name] = _clock.now_seconds();
}

void SocialManager::on_frame() {
  if (!can_poll_invites()) {
    // Stopping the timer this way makes the first frame after the block poll at once instead of
    // waiting out the old interval.
    _poll_due = 0.0;
    return;
  }
  const double now = _clock.now_seconds();
  if (_poll_due <= 0.0 || now >= _poll_due) {
    // Counted from now, not from the missed due time: a poll due at 115.0 that runs at 115.2 sets
    // the next to 130.2, so a long frame causes no burst.
    _poll_due = now + POLL_SEC;
    poll();
  }
}

void SocialManager::poll() {
  if (can_poll_invites()) _server.social().lobby_invites_list();
}

// The answer replaces the whole list, so an invitation the server no longer names disappears. When
// an id comes twice, the later entry wins but keeps the first one's place.
void SocialManager::on_invites(const Dict& data) {
  std::vector<std::pair<QString, Dict>> fresh;
  for (const Dict& e : dict_arr(data, "invites")) {
    if (!e.is_object()) continue;
    const QString id = id_of(e);
    if (id.isEmpty()) continue;
    const auto same = std::find_if(fresh.begin(), fresh.end(), [&](const auto& f) { return f.first == id; });
    if (same != fresh.end()) same->second = e;
    else fresh.emplace_back(id, e);
  }
  _pending = std::move(fresh);
  changed();
  // At most one new invitation is offered per answer. Leaving the loop also matters because an
  // answer given inside ask can change _pending and invalidate the iteration.
  for (const auto& [id, invite] : _pending) {
    if (_prompted.count(id)) continue;
    prompt(invite);
    break;
  }
}

// A known id is updated in place and a new one goes to the end; the next poll answer replaces
// both.
void SocialManager::on_pushed(const Dict& invite) {
  const QString id = id_of(invite);
  if (id.isEmpty() || !invite.is_object()) return;
  const auto it = std::find_if(_pending.begin(), _pending.end(), [&](const auto& e) { return e.first == id; });
  if (it != _pending.end()) it->second = invite;
  else _pending.emplace_back(id, invite);
  changed();
  prompt(invite);
}

void SocialManager::prompt(const Dict& invite) {
  const QString id = id_of(invite);
  // An invitation turned away here is not marked as prompted, so a later poll or push can still
  // offer it.
  if (id.isEmpty() || _prompted.count(id) || !can_prompt_invites() || _prompt_open) return;
  // Marked before asking, so a prompt closed without a choice is not repeated; the invitation
  // itself stays pending.
  _prompted.insert(id);
  _prompt_open = true;
  QString from = q(dict_str(invite, "from")).trimmed();
  if (from.isEmpty()) from = QStringLiteral("?");
  // The answer may arrive after the manager is gone; the guarded pointer is then null.
  QPointer<SocialManager> self(this);
  _ui.ask(from, [self, id](InviteUi::Answer answer) {
    if (!self) return;
    // Cleared before acting on the answer, so a prompt can open again whichever way the player
    // chose.
    self->_prompt_open = false;
    if (answer == InviteUi::Answer::Join) self->accept_invite(id);
    else if (answer == InviteUi::Answer::Decline) self->decline_invite(id);
  });
}

// One acceptance runs at a time: _accepting stays set until the join succeeds, or the request or
// the join fails.
void SocialManager::accept_invite(const QString& invite_id) {
  if (invite_id.trimmed().isEmpty() || _accepting) return;
  if (_online.is_in_lobby()) {
    _ui.toast("warning", text("ui.friends.error.in_lobby"), SHORT_WARNING_SEC);
    return;
  }
  _accepting = true;
  _server.social().lobby_invite_accept(invite_id.trimmed());
}

void SocialManager::on_accepted(const Dict& result) {
  if (!_accepting) return;
  const QString code = q(dict_str(result, "code")).trimmed();
  QString role = q(dict_str(result, "role")).trimmed();
  if (role.isEmpty()) role = QStringLiteral("player");
  // The entry is looked up by the lobby code the server answered with, not by invitation id.
  const auto it = std::find_if(_pending.begin(), _pending.end(),
                               [&](const auto& e) { return q(dict_str(e.second, "code")).trimmed() == code; });
  if (it != _pending.end()) {
    _pending.erase(it);
    changed();
  }
  if (code.isEmpty()) {
    _accepting = false;
    _ui.toast("warning", text("ui.lobby_invite.error.generic", Dict{{"code", "no_code"}}), WARNING_SEC);
    return;
  }
  // Set before the signal and the join, so a reply that comes during either is already recognised.
  _awaiting_join = true;
  Q_EMIT lobby_invite_join_started(code);
  _online.join_lobby(code.toStdString(), role.toStdString(), _joiner.display_name().toStdString(),
                     _joiner.faction().toStdString(), _server.account_token().toStdString());
}

void SocialManager::on_accept_failed(const QString& reason) {
  if (!_accepting) return;
  _accepting = false;
  _ui.toast("warning", invite_error_text(reason), WARNING_SEC);
}

// Lobbies joined by another route are ignored, since no accepted invitation is waiting for them.
void SocialManager::on_lobby_joined(const Dict& payload) {
  if (!_awaiting_join) return;
  _awaiting_join = false;
  _accepting = false;
  QString code = q(dict_str(payload, "code"));
  if (code.isEmpty()) code = q(_online.lobby_code);
  Q_EMIT invite_accepted(code);
}

// Covers both steps of an acceptance; clearing both flags lets the player accept again. Lobby
// errors outside an acceptance are passed over.
void SocialManager::on_lobby_error(const Dict& payload) {
  if (!_accepting && !_awaiting_join) return;
  _accepting = false;
  _awaiting_join = false;
  QString code = q(dict_str(payload, "code")).trimmed();
  if (code.isEmpty()) code = QStringLiteral("error");
  _ui.toast("warning", invite_error_text(code), WARNING_SEC);
}

// The entry goes and listeners are told before the server is asked, so the list does not wait for
// the network.
void SocialManager::decline_invite(const QString& invite_id) {
  const QString id = invite_id.trimmed();
  if (id.isEmpty()) return;
  const auto it = std::find_if(_pending.begin(), _pending.end(), [&](const auto& e) { return e.first == id; });
  if (it != _pending.end()) _pending.erase(it);
  changed();
  _server.social().lobby_invite_decline(id);
}

// Stamps the cool-down without consulting it; a caller that wants to hold back asks
// was_invite_sent_recently first.
void SocialManager::send_lobby_invite(const QString& username) {
  const QString name = username.trimmed();
  if (name.isEmpty()) return;
  if (!_server.has_account()) {
    _ui.toast("warning", text("ui.friends.error.no_account"), SHORT_WARNING_SEC);
    return;
  }
  if (!_online.is_in_lobby()) {
    _ui.toast("warning", text("ui.lobby_room.invite_no_code"), SHORT_WARNING_SEC);
    return;
  }
  mark_invite_sent(name);
  _server.social().lobby_invite_send(name);
}

void SocialManager::on_invite_declined_by(const Dict& payload) {
  const QString by = q(dict_str(payload, "by")).trimmed();
  if (by.isEmpty()) return;
  _sent_at.erase(by);
  Q_EMIT invite_declined_by(by);
  QString msg = text("ui.lobby.invite_declined", Dict{{"name", by.toStdString()}});
  // A missing translation comes back empty, so a fixed English text stands in.
  if (msg.isEmpty()) msg = QStringLiteral("%1 declined your invite").arg(by);
  _ui.toast("info", msg, WARNING_SEC);
}

std::vector<Dict> SocialManager::pending_list() const {
  std::vector<Dict> out;
  for (const auto& e : _pending) out.push_back(e.second);
  // The sort is stable, so invitations from the same sender keep their order in _pending. The list
  // holds copies.
  std::stable_sort(out.begin(), out.end(), [](const Dict& a, const Dict& b) {
    return q(dict_str(a, "from")).toLower() < q(dict_str(b, "from")).toLower();
  });
  return out;
}

void SocialManager::changed() { Q_EMIT pending_invites_changed(pending_list()); }

QString SocialManager::text(const QString& key, const Dict& params) const {
  return q(_i18n.text(key.toStdString(), params));
}

// Goes from specific to general: "no_account" tries ui.lobby_invite.error.no_account, then
// ui.friends.error.no_account, then the generic text with the code as parameter, and last the bare
// code.
QString SocialManager::invite_error_text(const QString& code) const {
  const Dict args{{"code", code.toStdString()}};
  for (const QString& prefix : {QStringLiteral("ui.lobby_invite.error."), QStringLiteral("ui.friends.error.")}) {
    const QString found = text(prefix + code, args);
    if (!found.isEmpty()) return found;
  }
  const QString generic = text("ui.lobby_invite.error.generic", args);
  return generic.isEmpty() ? code : generic;
}
