#pragma once
// The one way the game server's REST side is reached: one base address for
// every request, the account's bearer token (only to that address), each
// request's time-out and the cap on an answer's size. Every request is
// asynchronous on the main thread; its reply comes back through a callback,
// failures as values. The endpoint groups (the account, player data, the
// social requests, tournaments, the match archive) all send through one of
// these.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

#include "core/dict.h"

class Clock;
class QNetworkAccessManager;
class QNetworkReply;

struct HttpReply {
  // TooLarge: the answer passed ServerTransport::MAX_ANSWER_BYTES and was cut off unread.
  enum class Result { Success, CantConnect, Timeout, ConnectionError, TooLarge };
  int error = 0;
  Result result = Result::CantConnect;
  int code = 0;
  QByteArray body;
  bool transport_ok() const { return result == Result::Success; }
  bool is_2xx() const { return code >= 200 && code <= 299; }
};

class ServerTransport : public QObject {
  Q_OBJECT
 public:
  // No answer of the game server's REST side comes near this; a longer one
  // is aborted as it arrives.
  static constexpr qint64 MAX_ANSWER_BYTES = 4 << 20;
  // The numbers of requests that fail to start: the network layer gave no
  // request / one of its kind is still under way.
  static constexpr int ERR_CANT_START = 1;
  static constexpr int ERR_BUSY = 2;
  // The time-outs of the endpoint groups' requests.
  static constexpr double READ_TIMEOUT_SEC = 15.0;
  static constexpr double SEND_REPLAY_TIMEOUT_SEC = 40.0;
  static constexpr double REPLAY_TIMEOUT_SEC = 60.0;

  // bearer: the token that goes with a request asking for it, empty while no account is held.
  ServerTransport(QString base_url, const Clock& clock, std::function<QString()> bearer, QObject* parent = nullptr);
  ~ServerTransport() override;

  const QString& base_url() const { return _base; }
  // Whether a bearer token is held (an account of this server).
  bool signed_in() const { return !_bearer().isEmpty(); }
  bool closing() const { return _closing; }

  // bearer adds the token (only while one is held). A time-out of 0 or less
  // leaves the request to the transport's own end. A JSON content type goes
  // with a body, a POST and a PATCH.
  void send(const QByteArray& method, const QString& path, const QByteArray& body, bool bearer, double timeout_sec,
            std::function<void(const HttpReply&)> done);
  // The same with the body's content type named (gzip uploads).
  void send_typed(const QByteArray& method, const QString& path, const QByteArray& body, const QByteArray& content_type,
                  bool bearer, double timeout_sec, std::function<void(const HttpReply&)> done);
  // Ends the requests whose time is up, each with the time-out as its reply.
  void expire_overdue();
  // No request starts from now on; each one in flight resumes its caller
  // with the failure to connect.
  void shut_down();

  // A reply as an answer object: the parsed object of a 2xx (a body that is
  // no object reads as {}), else {"error": code} with "offline",
  // "too_large", the server's detail or "http_<status>".
  static Dict answer_of(const HttpReply& reply);
  // The body as a JSON object; false when it is none.
  static bool object_of(const QByteArray& body, Dict& out);
  // A dictionary as a request body.
  static QByteArray json_body(const Dict& d);
  // A text put into a request's path or query, percent-encoded.
  static QString path_part(const QString& s);
  // The failure word of an HTTP status without a detail ("http_<status>").
  static QString http_word(int code);
  // The answer's detail when it is a non-empty string; else FALLBACK.
  static QString detail_or(const HttpReply& reply, const QString& fallback);
  static constexpr const char* JSON_TYPE = "application/json";

 private:
  struct Pending {
    QPointer<QNetworkReply> reply;
    double deadline = 0.0;
    std::function<void(const HttpReply&)> done;
  };
  void finish(QNetworkReply* reply, HttpReply r);

  QString _base;
  const Clock& _clock;
  std::function<QString()> _bearer;
  QNetworkAccessManager* _net = nullptr;
  std::map<QNetworkReply*, Pending> _pending;
  bool _closing = false;
};
