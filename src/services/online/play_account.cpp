/*
 * Checks and times outgoing lobby invitations, and carries the other account calls over to the
 * REST client, the profile and the ranked manager. PlayAccount vets a request and stamps its
 * cool-down, then hands the name to post_lobby_invite, which ServerPlayAccount turns into a server
 * call. The requests return no outcome; answers come back as signals of server.social(), which the
 * constructor chains to the signals of this object.
 */
#include "services/online/play_account.h"

#include "services/app/clock.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"

namespace {
// Both the stamp and the lookup pass through here, so " Ann " and "Ann" share one cool-down; upper
// and lower case still differ.
std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }
}  // namespace

// The checks run in order: a blank name without an account answers BlankName. A refused request
// leaves the cool-down untouched.
PlayAccount::InviteSend PlayAccount::send_lobby_invite(const std::string& username, bool in_lobby) {
  const std::string name = trimmed(username);
  if (name.empty()) return InviteSend::BlankName;
  if (!has_account()) return InviteSend::NoAccount;
  if (!in_lobby) return InviteSend::NotInLobby;
  mark_invite_sent(name);
  post_lobby_invite(name);
  return InviteSend::Sent;
}

void PlayAccount::mark_invite_sent(const std::string& username) { _invites_sent[trimmed(username)] = _clock.now_seconds(); }

// With a stamp at 10.0, the answer is true at 12.5 and false from 13.0 on. A name without a stamp
// is not recent.
bool PlayAccount::was_invite_sent_recently(const std::string& username) const {
  auto it = _invites_sent.find(trimmed(username));
  return it != _invites_sent.end() && _clock.now_seconds() - it->second < INVITE_COOLDOWN_SEC;
}

// The references are kept, so all four services must outlive this object.
ServerPlayAccount::ServerPlayAccount(ServerAPI& server, ProfileManager& profile, RankedManager& ranked,
                                     const Clock& clock, QObject* parent)
    : PlayAccount(clock, parent), _server(server), _profile(profile), _ranked(ranked) {
  // The server's answers are this account's: the lobby screens listen here only.
  connect(&server.social(), &ServerSocial::friends_received, this, &PlayAccount::friends_received);
  connect(&server.social(), &ServerSocial::friends_failed, this, &PlayAccount::friends_failed);
  connect(&server.social(), &ServerSocial::friend_action_done, this, &PlayAccount::friend_action_done);
  connect(&server.social(), &ServerSocial::friend_action_failed, this, &PlayAccount::friend_action_failed);
  connect(&server.social(), &ServerSocial::lobby_invite_sent, this, &PlayAccount::lobby_invite_sent);
  connect(&server.social(), &ServerSocial::lobby_invite_send_failed, this, &PlayAccount::lobby_invite_send_failed);
}

bool ServerPlayAccount::has_account() const { return _server.has_account(); }
// An empty string stands for having no account.
std::string ServerPlayAccount::my_token() const {
  return _server.has_account() ? _server.account().token.toStdString() : std::string();
}
std::string ServerPlayAccount::my_username() const {
  return _server.has_account() ? _server.account().username.toStdString() : std::string();
}
std::string ServerPlayAccount::display_name() { return _profile.display_name().toStdString(); }

// The lambda owns done and does not touch this object. done must hold a function, since calling an
// empty one throws.
void ServerPlayAccount::ensure_account(const std::string& display_name, std::function<void(const std::string&)> done) {
  _server.ensure_account(QString::fromStdString(display_name), true,
                         [done = std::move(done)](const QString& token) { done(token.toStdString()); });
}

void ServerPlayAccount::fetch_player_elo() { _ranked.fetch_player_elo(); }

void ServerPlayAccount::friends_list() { _server.social().friends_list(); }

void ServerPlayAccount::friend_request(const std::string& username) {
  _server.social().friend_request(QString::fromStdString(username));
}

void ServerPlayAccount::post_lobby_invite(const std::string& username) {
  _server.social().lobby_invite_send(QString::fromStdString(username));
}
