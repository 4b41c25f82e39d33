/*
 * Sends HTTP requests through one network manager and hands each outcome to its callback as an
 * HttpReply. send chooses a content type and leaves the rest to send_typed, which records the
 * callback and deadline in _pending. An entry leaves that map through finish, after an answer or a
 * timeout, or through shut_down, and this keeps a callback from running twice. Deadlines take
 * effect just when expire_overdue is called, so the owner has to call it regularly. The static
 * helpers build JSON bodies and read answers for the endpoint groups.
 */
#include "services/app/server_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <limits>
#include <vector>

#include "core/log.h"
#include "services/app/clock.h"
#include "services/app/net_policy.h"

ServerTransport::ServerTransport(QString base_url, const Clock& clock, std::function<QString()> bearer, QObject* parent)
    : QObject(parent), _base(std::move(base_url)), _clock(clock), _bearer(std::move(bearer)) {
  _net = new QNetworkAccessManager(this);
  _net->setProxy(QNetworkProxy::NoProxy);  // the game server is never reached through a proxy of the environment
}

ServerTransport::~ServerTransport() { shut_down(); }

void ServerTransport::shut_down() {
  // Set first, so a callback below that sends again is answered at once instead of adding a
  // request during the shutdown.
  _closing = true;
  // A request still in flight resumes its caller with the failure to connect.
  auto pending = std::move(_pending);
  // A moved-from map has no guaranteed content. The loop walks the local copy, which callbacks
  // cannot change.
  _pending.clear();
  for (auto& [reply, p] : pending) {
    if (p.reply) {
      // Disconnected first because abort() emits finished, which would start the normal answer
      // handler.
      p.reply->disconnect(this);
      p.reply->abort();
      p.reply->deleteLater();
    }
    HttpReply r;
    r.result = HttpReply::Result::CantConnect;
    if (p.done) p.done(r);
  }
}

void ServerTransport::send(const QByteArray& method, const QString& path, const QByteArray& body, bool bearer,
                           double timeout_sec, std::function<void(const HttpReply&)> done) {
  // A POST or PATCH counts as JSON even with an empty body; a GET or DELETE does so just when it
  // has one.
  const bool json = !body.isEmpty() || method == "POST" || method == "PATCH";
  send_typed(method, path, body, json ? QByteArray("application/json") : QByteArray(), bearer, timeout_sec,
             std::move(done));
}

void ServerTransport::send_typed(const QByteArray& method, const QString& path, const QByteArray& body,
                                 const QByteArray& content_type, bool bearer, double timeout_sec,
                                 std::function<void(const HttpReply&)> done) {
  // Here, and when the request cannot start, done runs before this function returns, so callers
  // must have their state ready before they send.
  if (_closing) {
    if (done) done(HttpReply{});
    return;
  }
  QNetworkRequest req(QUrl(_base + path));
  NetPolicy::apply(req);  // the token goes with a redirect only to the same origin
  if (!content_type.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, content_type);
  // The token goes only to the base address that issued it.
  if (bearer) {
    // Read for each request, so an account change applies from the next one on. An empty token
    // leaves the header out and the request still goes.
    const QString token = _bearer();
    if (!token.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  }
  QNetworkReply* reply = _net->sendCustomRequest(req, method, body);
  if (!reply) {
    HttpReply r;
    r.error = ERR_CANT_START;
    if (done) done(r);
    return;
  }
  // At 100 with a timeout of 10 the deadline is 110. Zero or less gives infinity, which
  // expire_overdue does not reach.
  const double deadline =
      timeout_sec > 0.0 ? _clock.now_seconds() + timeout_sec : std::numeric_limits<double>::infinity();
  _pending[reply] = Pending{QPointer<QNetworkReply>(reply), deadline, std::move(done)};
  connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
    HttpReply r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the status, since a cut-off answer may already have a valid one and would pass
    // as a success with a partial body.
    if (NetPolicy::too_large(reply)) {
      Log::warning(("ServerAPI: the answer to " + path + " is larger than the cap; cut off unread.").toStdString());
      r.result = HttpReply::Result::TooLarge;
    } else if (status.isValid()) {
      // Any HTTP status is a success of the transport, 404 and 500 included; callers judge the
      // code themselves.
      r.result = HttpReply::Result::Success;
      r.code = status.toInt();
      r.body = reply->readAll();
    } else {
      const auto e = reply->error();
      r.result = (e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError)
                     ? HttpReply::Result::CantConnect
                     : HttpReply::Result::ConnectionError;
    }
    finish(reply, std::move(r));
  });
  NetPolicy::cap(reply, MAX_ANSWER_BYTES);
}

// A reply with no entry left has been answered already and is ignored. The callback is moved out
// and its entry erased before the call, because done may send a new request and change the map.
// deleteLater is needed as this can run inside the reply's own signal.
void ServerTransport::finish(QNetworkReply* reply, HttpReply r) {
  auto it = _pending.find(reply);
  if (it == _pending.end()) return;
  auto done = std::move(it->second.done);
  _pending.erase(it);
  reply->deleteLater();
  if (done) done(r);
}

void ServerTransport::expire_overdue() {
  const double now = _clock.now_seconds();
  // Collected first, since finish erases entries and callbacks may add some, which would upset a
  // loop over the map itself.
  std::vector<QNetworkReply*> expired;
  for (auto& [reply, p] : _pending)
    if (now >= p.deadline) expired.push_back(reply);
  for (QNetworkReply* reply : expired) {
    // Without this, the finished signal from abort() would answer first with a connection error,
    // and the Timeout below would be lost.
    reply->disconnect(this);
    reply->abort();
    HttpReply r;
    r.result = HttpReply::Result::Timeout;
    finish(reply, r);
  }
}

// Valid JSON that is an array, a number or null gives false too, so out counts just when the
// result is true.
bool ServerTransport::object_of(const QByteArray& body, Dict& out) {
  return parse_dict(std::string_view(body.constData(), static_cast<size_t>(body.size())), out) && out.is_object();
}

QByteArray ServerTransport::json_body(const Dict& d) {
  return QByteArray::fromStdString(d.dump(-1, ' ', false, Dict::error_handler_t::replace));
}

// Encodes the slash as well: "a/b c" becomes "a%2Fb%20c". The result is plain ASCII, so Latin-1
// loses nothing.
QString ServerTransport::path_part(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

QString ServerTransport::http_word(int code) { return QStringLiteral("http_%1").arg(code); }

// {"detail":"full"} gives "full"; an empty text, a list or a body that is no object gives the
// fallback.
QString ServerTransport::detail_or(const HttpReply& reply, const QString& fallback) {
  Dict d;
  if (!object_of(reply.body, d)) return fallback;
  const Dict& v = dict::get(d, "detail");
  return v.is_string() && !v.get<std::string>().empty() ? QString::fromStdString(v.get<std::string>()) : fallback;
}

// Folds success and failure into one Dict, where an "error" key marks the failure. TooLarge is
// tested first to keep its own word apart from "offline". A 2xx without a JSON object gives an
// empty object, not an error.
Dict ServerTransport::answer_of(const HttpReply& reply) {
  if (reply.result == HttpReply::Result::TooLarge) return Dict{{"error", "too_large"}};
  if (reply.error != 0 || !reply.transport_ok() || reply.code == 0) return Dict{{"error", "offline"}};
  Dict d;
  const bool is_object = object_of(reply.body, d);
  if (reply.is_2xx()) return is_object ? d : Dict::object();
  if (is_object && dict::has(d, "detail") && d["detail"].is_string() && !d["detail"].get<std::string>().empty())
    return Dict{{"error", d["detail"].get<std::string>()}};
  // A detail that is no text (a validation answer's list of problems) in its text form.
  if (is_object && dict::has(d, "detail") && !d["detail"].is_null() && !d["detail"].is_string())
    return Dict{{"error", d["detail"].dump()}};
  // Reached when the body has no usable detail: a 503 with an HTML page gives "http_503".
  return Dict{{"error", "http_" + std::to_string(reply.code)}};
}
