#pragma once
// Living-art atlases the package lacks, fetched on demand for cards on
// screen into user data cards_live/, where the atlas cache finds them.
//
// At most PARALLEL downloads run; the oldest request whose card is visible
// goes first. A file that failed is not asked for again before RETRY_MSEC;
// nothing retries by itself: a card applying its living art asks again.
// Answers of MIN_BODY bytes or fewer count as failures. Files are written
// whole (temporary file and rename), so a crash never leaves half an atlas.
// Only plain file names and revisions ([A-Za-z0-9_.-]+) are ever fetched:
// nothing is written outside cards_live/. Web builds fetch nothing.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <set>
#include <vector>

class AtlasCache;
class Clock;
class FrameClock;
class QNetworkAccessManager;
class QNetworkReply;

class AtlasDownloads : public QObject {
  Q_OBJECT
 public:
  static constexpr int PARALLEL = 3;
  static constexpr int RETRY_MSEC = 60000;
  static constexpr int TIMEOUT_MSEC = 60000;
  static constexpr double PUMP_SECONDS = 0.8;
  static constexpr int MIN_BODY = 1024;  // a body must be longer than this
  // An atlas is a few megabytes at most; a larger answer is cut off unread.
  static constexpr qint64 MAX_BODY = 32 << 20;

  // enabled: false in web builds. base: live_url() of this build. The
  // atlases carry no digest, so a base that is neither https nor the
  // loopback downloads nothing.
  AtlasDownloads(AtlasCache& cache, QNetworkAccessManager& net, FrameClock& frames, const Clock& clock, bool enabled,
                 QString base, QObject* parent = nullptr);

  // The base address: the update manifest's address less its last three
  // path segments, plus "/cards_live/" (…/x/y/z/manifest.json -> …/x/cards_live/);
  // without a manifest address, the game server's address plus "/cards_live/".
  static QString live_url(const QString& manifest_url, const QString& server_url);
  // What a download of that atlas asks for: base + file name (+ "?v=" + rev).
  QString request_url(const QString& path, const QString& rev) const;

  // Asks for a download of the atlas for a card rectangle (when given).
  void request(const QString& path, QWidget* rect = nullptr, const QString& rev = QString());

  bool enabled() const { return _enabled; }
  const QString& base() const { return _base; }
  int running() const { return static_cast<int>(_running.size()); }
  QStringList queued_paths() const { return _queue; }
  QString revision(const QString& path) const;

 private:
  QString pick_next();
  void pump();
  void send(const QString& path, const QString& rev);
  void finish(QNetworkReply* reply, const QString& path, const QString& rev);
  void schedule_recheck();
  double now_msec() const;

  AtlasCache& _cache;
  QNetworkAccessManager& _net;
  FrameClock& _frames;
  const Clock& _clock;
  bool _enabled;
  QString _base;
  std::set<QString> _running;
  QStringList _queue;  // oldest request first, each path once
  std::map<QString, std::vector<QPointer<QWidget>>> _waiting;
  std::map<QString, QString> _revisions;
  std::map<QString, double> _failed_at;  // msec of the clock
  QMetaObject::Connection _recheck;
  double _recheck_at = 0.0;
};
