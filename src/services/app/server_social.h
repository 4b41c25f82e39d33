#pragma once
// The game server's social requests: the friends list and its actions, and
// the lobby invitations. Each needs the account; a list the screens show one
// at a time drops the answer of a request a newer one of its kind overtook.
#include <QObject>
#include <QString>
#include <functional>

#include "core/dict.h"

class ServerTransport;
struct HttpReply;

class ServerSocial : public QObject {
  Q_OBJECT
 public:
  explicit ServerSocial(ServerTransport& transport, QObject* parent = nullptr);

  void friends_list();
  void friend_request(const QString& username);
  void friend_accept(const QString& username);
  void friend_decline(const QString& username);
  void friend_remove(const QString& username);
  void lobby_invites_list();
  void lobby_invite_send(const QString& username);
  void lobby_invite_accept(const QString& invite_id);
  void lobby_invite_decline(const QString& invite_id);
  // The failure word of a list, invite or friend answer (detail when a string, "unauthorized" for 401).
  static QString social_failure(const HttpReply& reply);

 Q_SIGNALS:
  void friends_received(const Dict& data);
  void friends_failed(const QString& reason);
  void friend_action_done(const QString& action, const QString& username);
  void friend_action_failed(const QString& action, const QString& reason);
  void lobby_invites_received(const Dict& data);
  void lobby_invites_failed(const QString& reason);
  void lobby_invite_sent(const QString& username, const Dict& invite);
  void lobby_invite_send_failed(const QString& username, const QString& reason);
  void lobby_invite_accepted(const Dict& result);
  void lobby_invite_accept_failed(const QString& reason);
  void lobby_invite_declined(const QString& invite_id);
  void lobby_invite_decline_failed(const QString& reason);

 private:
  void friend_action(const QString& action, const QString& username, const QByteArray& method, const QString& path,
                     const QByteArray& body);
  // Sends an authenticated list/invite request and hands its parsed object or failure word on.
  void social_object(const QByteArray& method, const QString& path, const QByteArray& body, int* seq,
                     std::function<void(const Dict&)> on_ok, std::function<void(const QString&)> on_fail);

  ServerTransport& _net;
  int _friends_seq = 0, _lobby_invites_seq = 0;
};
