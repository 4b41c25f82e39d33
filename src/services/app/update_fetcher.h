#pragma once
// How the updater reaches its update source: one GET of the manifest and
// one download of a pack straight into a file. The network one sits on Qt's
// network access; tests answer with a fake.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class Clock;
class FrameClock;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

class UpdateFetcher {
 public:
  struct Result {
    bool started = false;  // the request could be made at all
    bool ok = false;       // the transfer finished (any status)
    int status = 0;
    QByteArray body;       // the manifest's body (GET only)
    qint64 received = 0;   // bytes written (downloads)
    bool too_large = false;  // cut off at its cap: not ok
  };
  using Done = std::function<void(const Result&)>;
  using Progress = std::function<void(qint64 received, qint64 total)>;

  virtual ~UpdateFetcher() = default;
  virtual void get(const QString& url, double timeout_sec, Done done) = 0;
  // total is the size the server announces, -1 when it gives none.
  virtual void download(const QString& url, const QString& file_path, Progress progress, Done done) = 0;
};

class NetworkUpdateFetcher : public QObject, public UpdateFetcher {
 public:
  // A download that receives nothing for this long has stalled and fails,
  // so the updater is free for a later check.
  static constexpr double IDLE_LIMIT_SEC = 30.0;
  // The manifest is small; a pack no larger than the loader takes.
  static constexpr qint64 MAX_MANIFEST_BYTES = 1 << 20;
  static qint64 max_download_bytes();

  NetworkUpdateFetcher(const Clock& clock, FrameClock& frames, QObject* parent = nullptr);
  ~NetworkUpdateFetcher() override;

  void get(const QString& url, double timeout_sec, Done done) override;
  void download(const QString& url, const QString& file_path, Progress progress, Done done) override;

 private:
  struct Running {
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QFile> file;
    double deadline = 0.0;  // a GET's whole time
    double last_bytes = 0.0;  // a download's last arrival
    bool is_download = false;
    qint64 received = 0;
    Done done;
  };
  void on_frame();
  void finish(QNetworkReply* reply, bool timed_out);

  const Clock& _clock;
  QNetworkAccessManager* _net = nullptr;
  std::vector<std::unique_ptr<Running>> _running;
};
