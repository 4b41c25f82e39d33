#pragma once
// The project's own game server for development and tests: the account routes
// over plain HTTP/1.1 on 127.0.0.1, accounts in SQLite (a file or memory).
// Tests run it in-process and may script faults per route.
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

class DevServer : public QObject {
  Q_OBJECT
 public:
  explicit DevServer(QObject* parent = nullptr);
  ~DevServer() override;

  // Listens on 127.0.0.1:port (0 = any free port); db_path empty = in memory.
  bool start(quint16 port, const QString& db_path, QString* error = nullptr);
  quint16 port() const;
  QString base_url() const;

  // A fault per route key ("POST /register"): {"delay_ms": n, "status": n,
  // "body": text or object, "close": true, "hold": true, "times": n}.
  // "hold" keeps the answer until release_held(); "times" limits how many
  // requests the fault meets (absent = all).
  bool set_faults(const QJsonObject& faults, QString* error = nullptr);
  bool load_faults(const QString& path, QString* error = nullptr);
  void release_held();
  int held_count() const { return static_cast<int>(_held.size()); }

  // One line per request: "METHOD /path" plus " bearer" when it carried one.
  // The token itself is never logged.
  const QStringList& request_log() const { return _log; }
  int account_count() const;
  QStringList usernames() const;

 Q_SIGNALS:
  void request_seen(const QString& line);

 private:
  struct Request {
    QString method, path, bearer;
    QByteArray body;
  };
  struct Answer {
    int status = 200;
    QByteArray body;
  };
  struct Held {
    QPointer<QTcpSocket> socket;
    Answer answer;
  };
  void on_ready_read(QTcpSocket* socket);
  void respond(QTcpSocket* socket, const Request& req);
  void write_answer(QTcpSocket* socket, const Answer& a);
  Answer route(const Request& req);
  Answer reg(const QJsonObject& in);
  Answer store_login(const QJsonObject& in);
  Answer store_link(const QString& account, const QJsonObject& in);
  Answer me(const QString& account);
  Answer rename(const QString& account, const QJsonObject& in);
  Answer link_code(const QString& account);
  Answer claim(const QJsonObject& in);
  QString account_of_token(const QString& token);
  QString account_of_identity(const QString& provider, const QString& ext_id);
  void link_identity(const QString& provider, const QString& ext_id, const QString& account);
  QString new_token(const QString& account);
  QString create_account(const QString& username);
  QJsonObject account_json(const QString& account);
  QJsonArray stores_of(const QString& account);
  bool username_free(const QString& name, const QString& except = QString());

  QTcpServer* _tcp = nullptr;
  QString _connection;
  QJsonObject _faults;
  QHash<QString, int> _fault_hits;
  QList<Held> _held;
  QStringList _log;
  int _failed_claims = 0;
  QHash<QString, int> _renames;
};

// Valid account names: 3 to 24 letters, digits, '_', '-' or inner blanks (any script).
bool dev_server_name_valid(const QString& name);
