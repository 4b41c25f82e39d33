/*
 * Sends the match and replay requests over the shared transport and reduces each answer to a
 * signal or a callback. The match page and the replay download report by signal, and each has a
 * counter that lets only the newest request of its kind answer. Uploads, shares and fetches by
 * code report to the callback they were given, so several can run side by side. The installation
 * id is read when an upload starts, so it has to be set before.
 */
#include "services/app/server_match_archive.h"

#include <QUrl>

#include "services/app/server_transport.h"

namespace {

// Pointers to the transport's static helpers, so paths are escaped and answers read by one set of
// rules.
constexpr auto enc = &ServerTransport::path_part;
constexpr auto object_of = &ServerTransport::object_of;
constexpr auto http_word = &ServerTransport::http_word;
constexpr const char* GZIP_TYPE = "application/gzip";

}  // namespace

// The transport is held by reference and must outlive this object. ServerAPI declares it before
// the archive, so it is destroyed after it.
ServerMatchArchive::ServerMatchArchive(ServerTransport& transport, QObject* parent)
    : QObject(parent), _net(transport) {}

void ServerMatchArchive::get_match(const QString& match_id) {
  const int mine = ++_match_seq;
  _net.send("GET", "/matches/" + enc(match_id.trimmed()), {}, false, ServerTransport::READ_TIMEOUT_SEC,
            [this, mine](const HttpReply& r) {
              if (mine != _match_seq) return;
              Dict out;
              if (r.error != 0)
                out = Dict{{"error", QStringLiteral("request_error_%1").arg(r.error).toStdString()}};
              else if (!r.transport_ok() || !r.is_2xx())
                out = Dict{{"error", http_word(r.transport_ok() ? r.code : 0).toStdString()}};
              else if (!object_of(r.body, out))
                out = Dict{{"error", "bad_response"}};
              Q_EMIT match_details_received(out);
            });
}

void ServerMatchArchive::get_replay(const QString& match_id) {
  const QString id = match_id.trimmed();
  // Raised before the sign-in check, so even a refused call retires the download before it.
  const int mine = ++_replay_seq;
  if (!_net.signed_in()) {
    Q_EMIT replay_failed(id, QStringLiteral("unauthorized"));
    return;
  }
  _net.send("GET", "/matches/" + enc(id) + "/replay", {}, true, ServerTransport::REPLAY_TIMEOUT_SEC,
            [this, id, mine](const HttpReply& r) {
              if (mine != _replay_seq) return;
              QString word;
              if (r.error != 0)
                word = QStringLiteral("request_error_%1").arg(r.error);
              else if (!r.transport_ok())
                word = QStringLiteral("unreachable");
              else if (r.code == 401)
                word = QStringLiteral("unauthorized");
              else if (r.code == 403)
                word = QStringLiteral("forbidden");
              else if (r.code == 404)
                word = QStringLiteral("not_found");
              else if (!r.is_2xx())
                word = http_word(r.code);
              else if (r.body.isEmpty())
                word = QStringLiteral("empty");
              if (!word.isEmpty()) return Q_EMIT replay_failed(id, word);
              Q_EMIT replay_downloaded(id, r.body);
            });
}

void ServerMatchArchive::send_replay(const QByteArray& gzip_bytes, const QString& kind, BoolFn done) {
  if (gzip_bytes.isEmpty()) {
    if (done) done(false);
    return;
  }
  const QString path = "/replays/sent?kind=" + enc(kind) + "&install_id=" + enc(_install_id);
  _net.send_typed("POST", path, gzip_bytes, GZIP_TYPE, false, ServerTransport::SEND_REPLAY_TIMEOUT_SEC,
                  [done](const HttpReply& r) {
                    // Any status but 200 is a failure, other 2xx included.
                    if (done) done(r.error == 0 && r.transport_ok() && r.code == 200);
                  });
}

void ServerMatchArchive::share_replay(const QByteArray& gzip_bytes, DictFn done) {
  if (gzip_bytes.isEmpty()) {
    if (done) done(Dict::object());
    return;
  }
  _net.send_typed("POST", "/replays/shared?install_id=" + enc(_install_id), gzip_bytes, GZIP_TYPE, false,
                  ServerTransport::SEND_REPLAY_TIMEOUT_SEC, [done](const HttpReply& r) {
                    Dict d;
                    // object_of has to run before dict_str, as it fills d. A share without a code
                    // is no use to the caller and becomes {}.
                    const bool good = r.error == 0 && r.transport_ok() && r.code == 200 && object_of(r.body, d) &&
                                      !dict_str(d, "code").empty();
                    if (done) done(good ? d : Dict::object());
                  });
}

void ServerMatchArchive::get_shared_replay(const QString& code, std::function<void(const QByteArray&)> done) {
  // Trimming comes before the empty test, so a code of spaces alone is answered without a request.
  const QString c = code.trimmed().toLower();
  if (c.isEmpty()) {
    if (done) done({});
    return;
  }
  _net.send("GET", "/replays/shared/" + enc(c), {}, false, ServerTransport::REPLAY_TIMEOUT_SEC,
            [done](const HttpReply& r) {
              if (done) done(r.error == 0 && r.transport_ok() && r.code == 200 ? r.body : QByteArray());
            });
}
