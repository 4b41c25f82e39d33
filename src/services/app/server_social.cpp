/*
 * Turns friend and lobby-invite calls into requests that carry the account token, and reports the
 * outcomes as signals. Without an account a call emits its failure signal with "no_account" before
 * it returns, so listeners must be connected first. Requests that need the answer's JSON object go
 * through social_object; friend actions and the invite decline look at the status alone and send
 * directly. The two lists each own a counter that lets just the latest request of that list emit.
 */
#include "services/app/server_social.h"

#include <QUrl>

#include "services/app/server_transport.h"

namespace {

// The request helpers every endpoint group shares are the transport's.
constexpr auto enc = &ServerTransport::path_part;
constexpr auto object_of = &ServerTransport::object_of;
constexpr auto json_body = &ServerTransport::json_body;
constexpr auto http_word = &ServerTransport::http_word;
constexpr auto detail_or = &ServerTransport::detail_or;
constexpr const char* JSON_TYPE = ServerTransport::JSON_TYPE;

}  // namespace

ServerSocial::ServerSocial(ServerTransport& transport, QObject* parent) : QObject(parent), _net(transport) {}

// Tests from the outside in: a request that did not start, a failed transport, then the status.
// 401 comes before the detail lookup, so it keeps its fixed word whatever the body says. A 409
// with {"detail":"already_friends"} gives "already_friends"; without a usable detail it gives
// "http_409". Callers in this file have already answered "unreachable" for the first two cases.
QString ServerSocial::social_failure(const HttpReply& reply) {
  if (reply.error != 0) return QStringLiteral("request_error_%1").arg(reply.error);
  if (!reply.transport_ok()) return QStringLiteral("unreachable");
  if (reply.code == 401) return QStringLiteral("unauthorized");
  return detail_or(reply, http_word(reply.code));
}

// Runs exactly one of on_ok and on_fail, or neither when a newer request with the same counter was
// made. Both must be set, as they are called without a check.
void ServerSocial::social_object(const QByteArray& method, const QString& path, const QByteArray& body, int* seq,
                                 std::function<void(const Dict&)> on_ok, std::function<void(const QString&)> on_fail) {
  // With a counter, two quick calls get 1 and 2; when the answer to 1 arrives, the counter holds 2
  // and that answer is dropped, failures included. A null seq gives each answer its callback.
  const int mine = seq ? ++*seq : 0;
  // The callback keeps this and a pointer to one of its counters, so this object must still exist
  // when the transport answers, which includes the answers given by its shut_down.
  _net.send_typed(method, path, body, JSON_TYPE, true, ServerTransport::READ_TIMEOUT_SEC,
                  [this, seq, mine, on_ok = std::move(on_ok), on_fail = std::move(on_fail)](const HttpReply& reply) {
                    if (seq && *seq != mine) return;  // a newer request of this kind was made meanwhile
                    if (reply.error != 0 || !reply.transport_ok()) return on_fail(QStringLiteral("unreachable"));
                    if (!reply.is_2xx()) return on_fail(social_failure(reply));
                    Dict d;
                    // A 2xx whose body is no JSON object counts as a failure, so on_ok can rely on
                    // an object.
                    if (!object_of(reply.body, d)) return on_fail(QStringLiteral("bad_response"));
                    on_ok(d);
                  });
}

void ServerSocial::friends_list() {
  if (!_net.signed_in()) {
    Q_EMIT friends_failed(QStringLiteral("no_account"));
    return;
  }
  social_object(
      "GET", "/friends", {}, &_friends_seq, [this](const Dict& d) { Q_EMIT friends_received(d); },
      [this](const QString& why) { Q_EMIT friends_failed(why); });
}

// The action word is handed back in both signals, so one pair of signals serves all four actions;
// the username comes back on success alone.
void ServerSocial::friend_action(const QString& action, const QString& username, const QByteArray& method,
                                 const QString& path, const QByteArray& body) {
  if (!_net.signed_in()) {
    Q_EMIT friend_action_failed(action, QStringLiteral("no_account"));
    return;
  }
  // Any 2xx is done: the answer's body is not read.
  _net.send_typed(method, path, body, JSON_TYPE, true, ServerTransport::READ_TIMEOUT_SEC,
                  [this, action, username](const HttpReply& r) {
                    if (r.error != 0 || !r.transport_ok())
                      return Q_EMIT friend_action_failed(action, QStringLiteral("unreachable"));
                    if (!r.is_2xx()) return Q_EMIT friend_action_failed(action, social_failure(r));
                    Q_EMIT friend_action_done(action, username);
                  });
}

void ServerSocial::friend_request(const QString& username) {
  friend_action("request", username, "POST", "/friends/request", json_body(Dict{{"username", username.toStdString()}}));
}

void ServerSocial::friend_accept(const QString& username) {
  friend_action("accept", username, "POST", "/friends/accept", json_body(Dict{{"username", username.toStdString()}}));
}

void ServerSocial::friend_decline(const QString& username) {
  friend_action("decline", username, "POST", "/friends/decline", json_body(Dict{{"username", username.toStdString()}}));
}

void ServerSocial::friend_remove(const QString& username) {
  // The name is part of the path here, so it is percent-encoded: "a/b" becomes "a%2Fb" and stays
  // one path segment.
  friend_action("remove", username, "DELETE", "/friends/" + enc(username), {});
}

void ServerSocial::lobby_invites_list() {
  if (!_net.signed_in()) {
    Q_EMIT lobby_invites_failed(QStringLiteral("no_account"));
    return;
  }
  social_object(
      "GET", "/lobby/invites", {}, &_lobby_invites_seq, [this](const Dict& d) { Q_EMIT lobby_invites_received(d); },
      [this](const QString& why) { Q_EMIT lobby_invites_failed(why); });
}

void ServerSocial::lobby_invite_send(const QString& username) {
  if (!_net.signed_in()) {
    Q_EMIT lobby_invite_send_failed(username, QStringLiteral("no_account"));
    return;
  }
  // No counter: invites to different players are independent, and each answer has to be reported.
  // The captured username tells the listener which invite an answer belongs to, since answers may
  // arrive in another order.
  social_object(
      "POST", "/lobby/invites", json_body(Dict{{"username", username.toStdString()}}), nullptr,
      [this, username](const Dict& d) { Q_EMIT lobby_invite_sent(username, dict_obj(d, "invite")); },
      [this, username](const QString& why) { Q_EMIT lobby_invite_send_failed(username, why); });
}

void ServerSocial::lobby_invite_accept(const QString& invite_id) {
  if (!_net.signed_in()) {
    Q_EMIT lobby_invite_accept_failed(QStringLiteral("no_account"));
    return;
  }
  social_object(
      "POST", "/lobby/invites/" + enc(invite_id) + "/accept", {}, nullptr,
      [this](const Dict& d) { Q_EMIT lobby_invite_accepted(d); },
      [this](const QString& why) { Q_EMIT lobby_invite_accept_failed(why); });
}

void ServerSocial::lobby_invite_decline(const QString& invite_id) {
  if (!_net.signed_in()) {
    Q_EMIT lobby_invite_decline_failed(QStringLiteral("no_account"));
    return;
  }
  // Sent without social_object because the body is not needed: there, an empty 2xx answer would
  // end as "bad_response". The id in the signal is the one the caller passed.
  _net.send_typed("POST", "/lobby/invites/" + enc(invite_id) + "/decline", {}, JSON_TYPE, true,
                  ServerTransport::READ_TIMEOUT_SEC, [this, invite_id](const HttpReply& r) {
                    if (r.error != 0 || !r.transport_ok())
                      return Q_EMIT lobby_invite_decline_failed(QStringLiteral("unreachable"));
                    if (!r.is_2xx()) return Q_EMIT lobby_invite_decline_failed(social_failure(r));
                    Q_EMIT lobby_invite_declined(invite_id);
                  });
}
