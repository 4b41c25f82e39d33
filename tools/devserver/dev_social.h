#pragma once
// The development server's social and archive routes: friends with their
// presence, lobby invitations (REST, with pushed socket messages), shared
// and sent replays, and the feedback, launch and error reports. Friends live
// in the server's SQLite database (bound parameters only); invitations and
// reports in memory, each under a cap.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// One request as the routes see it: the account is the one the bearer token
// names ("" without a valid one).
struct DevRoute {
  QString method, path, query, account;
  QByteArray body;
};

struct DevReply {
  int status = 200;
  QByteArray body;
};

// What the routes need of the rest of the server.
class DevSocialPeers {
 public:
  virtual ~DevSocialPeers() = default;
  // The code of a lobby the account is a member of right now, "" when none.
  virtual QString lobby_of(const QString& account) = 0;
  // Sends a socket message to every connection of the account.
  virtual void push(const QString& account, const QString& type, const QJsonObject& payload) = 0;
  // The account's running match: {"queue", "can_watch"}, {} when it plays none.
  virtual QJsonObject match_of(const QString& account) = 0;
};

class DevSocial {
 public:
  static constexpr qsizetype MAX_REPLAY_BYTES = 4 * 1024 * 1024;
  static constexpr int MAX_SHARED_REPLAYS = 500;  // the oldest go first beyond
  static constexpr int MAX_SENT_REPLAYS = 200;
  static constexpr qsizetype MAX_SENT_BYTES = 64 * 1024 * 1024;  // all kept bodies together
  static constexpr int MAX_REPORTS = 500;         // per kind
  static constexpr int MAX_INVITES_PER_ACCOUNT = 20;
  static constexpr int MAX_FRIEND_REQUESTS = 100;  // outgoing ones pending per account
  static constexpr qint64 INVITE_LIFETIME_MS = 10 * 60 * 1000;
  static constexpr qint64 ONLINE_WINDOW_SEC = 90;  // a presence beat at least once a minute keeps a friend online
  static constexpr int SHARE_CODE_LENGTH = 10;

  // now_ms: the server's steady clock; base_url: where share links point.
  DevSocial(DevSocialPeers& peers, std::function<qint64()> now_ms);

  bool init(const QString& connection, QString* error);
  void set_base_url(const QString& url) { _base_url = url; }
  // Whether the route is one of these (the body of such a route need not be JSON).
  static bool handles(const QString& method, const QString& path);
  DevReply route(const DevRoute& r);

  // What the reports and uploads brought, for tests and the log.
  int report_count(const QString& kind) const { return static_cast<int>(_reports.value(kind).size()); }
  QJsonObject last_report(const QString& kind) const;
  int sent_replay_count() const { return static_cast<int>(_sent.size()); }
  // The bodies sent to the developers of one kind ("replay", "royale_log"), oldest first.
  QList<QByteArray> sent_replays(const QString& kind) const;
  int invite_count() const { return static_cast<int>(_invites.size()); }
  bool friends_with(const QString& account, const QString& username);
  QString account_of_name(const QString& username) { return account_named(username); }

 private:
  struct Invite {
    QString id, from_account, to_account, code;
    qint64 created_ms = 0;
  };
  DevReply friends(const QString& account);
  DevReply friend_request(const QString& account, const QJsonObject& in);
  DevReply friend_accept(const QString& account, const QJsonObject& in);
  DevReply friend_decline(const QString& account, const QJsonObject& in);
  DevReply friend_remove(const QString& account, const QString& username);
  DevReply invites(const QString& account);
  DevReply invite_send(const QString& account, const QJsonObject& in);
  DevReply invite_answer(const QString& account, const QString& id, bool accept);
  DevReply share_upload(const DevRoute& r);
  DevReply shared_download(const QString& code);
  DevReply sent_upload(const DevRoute& r);
  DevReply report(const QString& kind, const QByteArray& body);

  QString account_named(const QString& username);
  QString username_of(const QString& account);
  bool are_friends(const QString& a, const QString& b);
  bool has_request(const QString& from, const QString& to);
  bool exec(const QString& sql, const QVariantList& values);
  void make_friends(const QString& a, const QString& b);
  QJsonObject invite_json(const Invite& inv);
  QList<Invite> invites_to(const QString& account);
  void drop_expired_invites();
  void store_invite(const Invite& inv);
  void forget_invite(const QString& id);

  DevSocialPeers& _peers;
  std::function<qint64()> _now_ms;
  QString _connection, _base_url;
  QHash<QString, Invite> _invites;  // by id
  QList<QPair<QString, QByteArray>> _sent;  // kind and body of what was sent to the developers
  qsizetype _sent_bytes = 0;
  QHash<QString, QList<QJsonObject>> _reports;
};
