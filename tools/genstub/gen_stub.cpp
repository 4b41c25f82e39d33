/*
 * Serves canned HTTP/1.1 replies on the loopback, one request per connection, all driven by
 * signals on the event loop. Bytes gather per socket until a request is whole; it is then
 * recorded, announced through request_seen and answered from the front of its path's script queue,
 * or by a built-in answer when that queue is empty. An answer then goes out at once, after a
 * timer, or when release_held() is called, and every one of these ways ends in send(), which
 * closes the connection.
 */
#include "gen_stub.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int MAX_REQUEST_BYTES = 8 << 20;
constexpr int MAX_PICTURE_SIDE = 4096;

QByteArray error_body(const QString& message) {
  return QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}}).toJson(QJsonDocument::Compact);
}

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// One newConnection signal may stand for several waiting clients, so the loop drains them all. The
// disconnect handler runs inside a signal of the socket itself, hence deleteLater() rather than
// delete.
GenStub::GenStub(QObject* parent) : QObject(parent) {
  connect(&_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = _server.nextPendingConnection()) {
      s->setParent(this);
      connect(s, &QTcpSocket::readyRead, this, [this, s] { on_read(s); });
      connect(s, &QTcpSocket::disconnected, this, [this, s] {
        _buffers.remove(s);
        s->deleteLater();
      });
    }
  });
}

GenStub::~GenStub() = default;

bool GenStub::start(quint16 port, QString* error) {
  if (_server.listen(QHostAddress::LocalHost, port)) return true;
  if (error) *error = QString("cannot listen on 127.0.0.1:%1 (%2)").arg(port).arg(_server.errorString());
  return false;
}

QString GenStub::base_url() const { return QString("http://127.0.0.1:%1").arg(_server.serverPort()); }

void GenStub::script(const QByteArray& path, Answer answer) { _scripts[path].push_back(std::move(answer)); }

// The other fields keep their defaults, so the answer serves one request, without delay or hold.
GenStub::Answer GenStub::json(int status, const QByteArray& body) {
  Answer a;
  a.status = status;
  a.headers = {{"Content-Type", "application/json"}};
  a.body = body;
  return a;
}

// The list is swapped out first, so an answer held while this loop runs waits for the next
// release. Entries whose client has gone are dropped, though held_count() counts them until then.
// A held answer's delay_ms is ignored, because send() is called directly.
void GenStub::release_held() {
  std::deque<Held> held;
  held.swap(_held);
  for (Held& h : held) {
    if (!h.socket) continue;
    h.answer.hold = false;
    send(h.socket, h.answer);
  }
}

int GenStub::held_count() const { return int(_held.size()); }

QVector<GenStub::Request> GenStub::requests_to(const QByteArray& path) const {
  QVector<Request> out;
  for (const Request& r : _requests)
    if (r.path == path) out.push_back(r);
  return out;
}

// Runs on each arrival and parses from the start again until the request is complete. The size
// limit covers headers and body together.
void GenStub::on_read(QTcpSocket* s) {
  QByteArray& buf = _buffers[s];
  buf += s->readAll();
  if (buf.size() > MAX_REQUEST_BYTES) {
    _buffers.remove(s);
    s->abort();
    return;
  }
  const int end = buf.indexOf("\r\n\r\n");
  if (end < 0) return;
  const QList<QByteArray> lines = buf.left(end).split('\n');
  Request r;
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  r.method = first.value(0);
  const QByteArray target = first.value(1);
  // Scripts and routes match without the query: "/api/v1/audio?x=1" is looked up as
  // "/api/v1/audio".
  r.path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
  for (const QByteArray& line : lines.mid(1)) {
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    r.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
  }
  // A missing or unreadable length counts as 0, and a negative one is raised to 0.
  const int length = std::max(0, r.header("content-length").toInt());
  // With the blank line found at 100 and a length of 50, the request is whole at 154 bytes; the 4
  // is the "\r\n\r\n" itself.
  if (buf.size() < end + 4 + length) return;
  r.body = buf.mid(end + 4, length);
  // buf refers into this map entry, so the body has to be copied out before the entry goes.
  _buffers.remove(s);
  _requests.push_back(r);
  // The request is already in requests() here, and the script is looked up only afterwards, so a
  // directly connected slot can still script the answer to this very request.
  Q_EMIT request_seen(r);
  answer(s, r);
}

void GenStub::answer(QTcpSocket* s, const Request& request) {
  Answer a;
  auto it = _scripts.find(request.path);
  if (it != _scripts.end() && !it->empty()) {
    // Copied before the count drops, since pop_front() destroys the original. A repeat of 3 serves
    // three requests; 0 or less still serves one.
    a = it->front();
    if (--it->front().repeat <= 0) it->pop_front();
  } else {
    a = built_in(request);
  }
  if (a.hold) {
    _held.push_back({s, a});
    return;
  }
  if (a.delay_ms > 0) {
    // The client may leave during the delay; the guarded pointer is then null and nothing is sent.
    QPointer<QTcpSocket> socket(s);
    QTimer::singleShot(a.delay_ms, this, [this, socket, a] {
      if (socket) send(socket, a);
    });
    return;
  }
  send(s, a);
}

void GenStub::send(QTcpSocket* s, const Answer& a) {
  if (a.close) {
    s->abort();
    return;
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " " + reason(a.status) + "\r\n";
  for (const auto& [name, value] : a.headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
  s->write(head + a.body);
  // Closes only after the pending bytes are written, unlike abort() above, which drops the
  // connection at once.
  s->disconnectFromHost();
}

bool GenStub::key_ok(const Request& request) const {
  return _required_key.isEmpty() || request.header("authorization") == "Bearer " + _required_key.toUtf8();
}

GenStub::Answer GenStub::built_in(const Request& request) const {
  const bool post = request.method == "POST";
  if (post && request.path == LOCAL_TXT2IMG_PATH) return local_txt2img(request);
  const bool keyed = request.path == CLOUD_IMAGES_PATH || request.path == AUDIO_PATH || request.path == TRANSLATE_PATH;
  // Checked before the key, so an unknown path or a GET gets 404 even when a key is required.
  if (!post || !keyed) return json(404, error_body(QString("No route %1 %2.").arg(request.method, request.path)));
  if (!key_ok(request)) return json(401, error_body("Invalid API key."));
  if (request.path == CLOUD_IMAGES_PATH) return cloud_images(request);
  if (request.path == TRANSLATE_PATH) return translate(request);
  Answer a;
  a.headers = {{"Content-Type", "audio/mpeg"}};
  a.body = silent_mp3();
  return a;
}

GenStub::Answer GenStub::cloud_images(const Request& request) const {
  const QJsonObject in = QJsonDocument::fromJson(request.body).object();
  const QByteArray png = picture_png(1024, 1024, in.value("prompt").toString().toUtf8());
  const QJsonObject entry{{"b64_json", QString::fromLatin1(png.toBase64())}};
  return json(200, QJsonDocument(QJsonObject{{"data", QJsonArray{entry}}}).toJson(QJsonDocument::Compact));
}

GenStub::Answer GenStub::local_txt2img(const Request& request) const {
  const QJsonObject in = QJsonDocument::fromJson(request.body).object();
  // The defaults also apply when a value is not a JSON number: "width": "300" in quotes gives 512.
  const int w = in.value("width").toInt(512), h = in.value("height").toInt(768);
  if (w < 1 || h < 1 || w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE)
    return json(400, error_body("width and height must be 1 to 4096."));
  const QByteArray png = picture_png(w, h, in.value("prompt").toString().toUtf8());
  return json(200, QJsonDocument(QJsonObject{{"images", QJsonArray{QString::fromLatin1(png.toBase64())}}})
                       .toJson(QJsonDocument::Compact));
}

GenStub::Answer GenStub::translate(const Request& request) const {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(request.body, &err);
  const QJsonObject in = doc.object();
  const QString target = in.value("target").toString().trimmed();
  if (err.error != QJsonParseError::NoError || !doc.isObject() || target.isEmpty() || !in.value("texts").isObject())
    return json(400, error_body("Expected {\"source\", \"target\", \"texts\": {key: text}}."));
  QJsonObject out;
  const QJsonObject texts = in.value("texts").toObject();
  // Both values are filled in by one arg() call, so a "%1" inside a text stays as it is. With
  // target "en", "Hallo" becomes "[en] Hallo"; a value that is not a string becomes "[en] " alone.
  for (auto it = texts.begin(); it != texts.end(); ++it)
    out.insert(it.key(), QString("[%1] %2").arg(target, it.value().toString()));
  return json(200, QJsonDocument(QJsonObject{{"target", target}, {"translations", out}}).toJson(QJsonDocument::Compact));
}

QByteArray GenStub::picture_png(int width, int height, const QByteArray& seed_text) {
  // A calm two-colour gradient whose colours follow the prompt: each prompt
  // gets its own picture, and nothing in it looks like decoder noise.
  const QByteArray d = QCryptographicHash::hash(seed_text, QCryptographicHash::Sha256);
  // Gives 70 to 169: a digest byte of 230 becomes 100. The cast keeps bytes above 127 from turning
  // negative. The second colour is halved to 35 to 84, so it is always the darker one.
  auto channel = [&](int i) { return 70 + (uchar(d[i]) % 100); };
  const int r0 = channel(0), g0 = channel(1), b0 = channel(2), r1 = channel(3) / 2, g1 = channel(4) / 2,
            b1 = channel(5) / 2;
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Runs from 0 at the top left to 255 at the bottom right; the max() avoids dividing by zero
      // for a 1 x 1 picture.
      const int t = (x + y) * 255 / std::max(1, width + height - 2);
      line[x] = qRgb(r0 + (r1 - r0) * t / 255, g0 + (g1 - g0) * t / 255, b0 + (b1 - b0) * t / 255);
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return png;
}

QByteArray GenStub::silent_mp3() {
  // An empty ID3v2 tag and twenty silent MPEG-1 layer III frames
  // (128 kbit/s, 44.1 kHz: 417 bytes each), about half a second.
  QByteArray out("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
  QByteArray frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  frame[3] = char(0xC4);
  for (int i = 0; i < 20; ++i) out += frame;
  return out;
}
