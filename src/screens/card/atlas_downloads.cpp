/*
 * Fetches atlases over the network into the download folder and tells the cache when one has been
 * stored. request queues a path, pump gives free slots to queued paths, send starts the transfer
 * at the end of the frame, and finish stores or rejects the answer and pumps again. A path stays
 * in _running from pump to finish, which both counts the slot and turns away repeated requests.
 * Paths left in the queue are looked at again by a timed recheck.
 */
#include "screens/card/atlas_downloads.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>

#include "core/file_io.h"
#include "screens/card/atlas_cache.h"
#include "services/app/clock.h"
#include "core/log.h"
#include "services/app/frame_clock.h"
#include "services/app/net_policy.h"

AtlasDownloads::AtlasDownloads(AtlasCache& cache, QNetworkAccessManager& net, FrameClock& frames, const Clock& clock,
                               bool enabled, QString base, QObject* parent)
    : QObject(parent), _cache(cache), _net(net), _frames(frames), _clock(clock), _enabled(enabled),
      _base(std::move(base)) {
  if (_enabled && !NetPolicy::secure_or_loopback(QUrl(_base))) {
    Log::warning("AtlasDownloads: '" + _base.toStdString() + "' is neither https nor the loopback; no atlas is downloaded.");
    _enabled = false;
  }
}

QString AtlasDownloads::live_url(const QString& manifest_url, const QString& server_url) {
  if (manifest_url.isEmpty()) {
    QString base = server_url;
    while (base.endsWith(u'/')) base.chop(1);
    return base + QStringLiteral("/cards_live/");
  }
  QUrl url(manifest_url);
  // Empty segments are skipped: /a/b/c/m.json leaves a and gives /a/cards_live/, and three
  // segments or fewer give /cards_live/.
  QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
  for (int i = 0; i < 3 && !segments.isEmpty(); ++i) segments.removeLast();
  const QString prefix = segments.isEmpty() ? QString() : u'/' + segments.join(u'/');
  url.setPath(prefix + QStringLiteral("/cards_live/"));
  url.setQuery(QString());
  url.setFragment(QString());
  return url.toString();
}

QString AtlasDownloads::request_url(const QString& path, const QString& rev) const {
  const QString url = _base + path.section(u'/', -1);
  return rev.isEmpty() ? url : url + QStringLiteral("?v=") + rev;
}

QString AtlasDownloads::revision(const QString& path) const {
  const auto it = _revisions.find(path);
  return it == _revisions.end() ? QString() : it->second;
}

double AtlasDownloads::now_msec() const { return _clock.now_seconds() * 1000.0; }

void AtlasDownloads::request(const QString& path, QWidget* rect, const QString& rev) {
  if (!_enabled || _running.count(path)) return;
  // Only a plain file name and revision may name the file or the request.
  if (AtlasCache::cache_name(path, rev).isEmpty()) return;
  const auto failed = _failed_at.find(path);
  if (failed != _failed_at.end() && now_msec() - failed->second < RETRY_MSEC) return;
  if (!_queue.contains(path)) _queue.append(path);
  if (rect) _waiting[path].emplace_back(rect);
  // The latest revision wins while the path is still queued: asking for 2 and then 3 before a slot
  // is free fetches 3.
  _revisions[path] = rev;
  pump();
}

// Takes the oldest path with a card in view. Rectangles that are gone or whose window is hidden
// are forgotten, and a path left with none is dropped; one whose cards are only out of view keeps
// its place.
QString AtlasDownloads::pick_next() {
  for (qsizetype i = 0; i < _queue.size();) {
    const QString path = _queue[i];
    std::vector<QPointer<QWidget>>& rects = _waiting[path];
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const QPointer<QWidget>& r) { return r.isNull() || !r->window()->isVisible(); }),
                rects.end());
    if (rects.empty()) {
      _queue.removeAt(i);
      _waiting.erase(path);
      continue;
    }
    for (const QPointer<QWidget>& r : rects)
      if (AtlasCache::in_window_view(r)) return path;
    ++i;
  }
  return QString();
}

void AtlasDownloads::pump() {
  while (running() < PARALLEL && !_queue.isEmpty()) {
    const QString path = pick_next();
    if (path.isEmpty()) break;
    _queue.removeAll(path);
    _waiting.erase(path);
    const QString rev = revision(path);
    // Recorded now rather than in send, which runs later: otherwise this loop would not see the
    // slot as used and could start too many.
    _running.insert(path);
    // Sent at the end of the frame, like every request the screens start.
    _frames.call_at_frame_end(this, [this, path, rev] { send(path, rev); });
  }
  if (!_queue.isEmpty()) schedule_recheck();
}

void AtlasDownloads::send(const QString& path, const QString& rev) {
  QNetworkRequest req{QUrl(request_url(path, rev))};
  req.setTransferTimeout(TIMEOUT_MSEC);
  NetPolicy::apply(req);
  QNetworkReply* reply = _net.get(req);
  connect(reply, &QNetworkReply::finished, this, [this, reply, path, rev] { finish(reply, path, rev); });
  NetPolicy::cap(reply, MAX_BODY);
}

void AtlasDownloads::finish(QNetworkReply* reply, const QString& path, const QString& rev) {
  reply->deleteLater();
  _running.erase(path);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (NetPolicy::too_large(reply))
    Log::warning("AtlasDownloads: " + path.toStdString() + " is larger than " + std::to_string(MAX_BODY) + " bytes; cut off.");
  const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
  // A body of exactly 1024 bytes is refused, 1025 passes. A failure starts the RETRY_MSEC wait
  // from this moment, not from the request.
  if (reply->error() == QNetworkReply::NoError && status == 200 && body.size() > MIN_BODY) {
    const QString file = AtlasCache::live_file(path, rev);
    if (FileIO::write_atomic(file.toStdString(), body.toStdString())) {
      _failed_at.erase(path);
      _cache.announce(path);
    }
  } else {
    _failed_at[path] = now_msec();
  }
  pump();
}

void AtlasDownloads::schedule_recheck() {
  // A recheck already pending keeps its time, so frequent calls to pump cannot push it back.
  if (_recheck) return;
  _recheck_at = _frames.elapsed() + PUMP_SECONDS;
  _recheck = connect(&_frames, &FrameClock::ticked, this, [this](double) {
    if (_frames.elapsed() + 1e-9 < _recheck_at) return;
    // Cleared before pump, which may need to schedule the next recheck and would be turned away
    // while this one is set.
    disconnect(_recheck);
    _recheck = {};
    pump();
  });
}
