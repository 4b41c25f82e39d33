#pragma once
// A loopback HTTP stand-in for the generation services the editor talks to:
// the cloud image service, the local image server, the audio service and the
// translation service, all on one port. Tests start it on a free port and
// script its answers; quorval-genstub runs it so a person can try the editor
// without any outside service.
//
// Routes and what they answer when nothing is scripted:
//   POST /api/v1/images        cloud images: {"data": [{"b64_json": PNG}]},
//                              a 1024 x 1024 picture
//   POST /sdapi/v1/txt2img     local image server: {"images": [PNG]} at the
//                              "width" x "height" of the request
//   POST /api/v1/audio         audio: the bytes of a short silent MP3,
//                              Content-Type audio/mpeg
//   POST /api/v1/translate     translation, see below
// Any other path answers 404 with {"error": {"message": "..."}}.
//
// Translation request (JSON):
//   {"source": "ru", "target": "en", "texts": {"<key>": "<text>", ...}}
// answer 200:
//   {"target": "en", "translations": {"<key>": "<translated text>", ...}}
// The stand-in "translates" by prefixing each text with "[<target>] ", so a
// filled key is easy to recognise. A body that is not such an object answers
// 400 with an "error" object.
//
// With a required key set, the cloud, audio and translation routes answer
// 401 {"error": {"message": "Invalid API key."}} unless the request carries
// "Authorization: Bearer <key>"; the local image route never asks for one.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QVector>
#include <deque>

class QTcpSocket;

class GenStub : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* CLOUD_IMAGES_PATH = "/api/v1/images";
  static constexpr const char* LOCAL_TXT2IMG_PATH = "/sdapi/v1/txt2img";
  static constexpr const char* AUDIO_PATH = "/api/v1/audio";
  static constexpr const char* TRANSLATE_PATH = "/api/v1/translate";
  static constexpr int LOCAL_DEFAULT_PORT = 7860;

  struct Request {
    QByteArray method, path, body;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  };
  // One scripted answer, used once, in the order scripted for its path.
  struct Answer {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;  // sent as given; Content-Length is added
    QByteArray body;
    int delay_ms = 0;    // wait this long before answering
    bool close = false;  // close the connection without any answer
    bool hold = false;   // answer only when release_held() is called
    // How many requests this answer serves. Qt's client sends a request again
    // when the connection closes before any answer, so a close meant to fail
    // the transfer needs to cover the retries too.
    int repeat = 1;
  };

  explicit GenStub(QObject* parent = nullptr);
  ~GenStub() override;

  // Listens on the loopback; port 0 picks a free one. False with a message.
  bool start(quint16 port = 0, QString* error = nullptr);
  quint16 port() const { return _server.serverPort(); }
  QString base_url() const;
  QString url(const char* path) const { return base_url() + QString::fromLatin1(path); }

  // Scripted answers for a path, used before its built-in answer.
  void script(const QByteArray& path, Answer answer);
  static Answer json(int status, const QByteArray& body);
  void set_required_key(const QString& key) { _required_key = key; }

  // Held answers go out now, in the order they were held.
  void release_held();
  int held_count() const;

  const QVector<Request>& requests() const { return _requests; }
  QVector<Request> requests_to(const QByteArray& path) const;

  // The built-in answers, also used by tests to build scripted ones.
  static QByteArray picture_png(int width, int height, const QByteArray& seed_text);
  static QByteArray silent_mp3();

 Q_SIGNALS:
  // A request was read whole (before it is answered).
  void request_seen(const GenStub::Request& request);

 private:
  struct Held {
    QPointer<QTcpSocket> socket;
    Answer answer;
  };
  void on_read(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const Request& request);
  Answer built_in(const Request& request) const;
  Answer cloud_images(const Request& request) const;
  Answer local_txt2img(const Request& request) const;
  Answer translate(const Request& request) const;
  bool key_ok(const Request& request) const;
  void send(QTcpSocket* socket, const Answer& answer);

  QTcpServer _server;
  QString _required_key;
  QMap<QByteArray, std::deque<Answer>> _scripts;
  QMap<QTcpSocket*, QByteArray> _buffers;
  QVector<Request> _requests;
  std::deque<Held> _held;
};
