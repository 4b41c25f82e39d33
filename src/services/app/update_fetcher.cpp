#include "services/app/update_fetcher.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/net_policy.h"
#include "services/app/patch_loader.h"

qint64 NetworkUpdateFetcher::max_download_bytes() { return static_cast<qint64>(PatchLoader::MAX_PACK_BYTES); }

NetworkUpdateFetcher::NetworkUpdateFetcher(const Clock& clock, FrameClock& frames, QObject* parent)
    : QObject(parent), _clock(clock), _net(new QNetworkAccessManager(this)) {
  _net->setProxy(QNetworkProxy::NoProxy);
  connect(&frames, &FrameClock::ticked, this, [this] { on_frame(); });
}

NetworkUpdateFetcher::~NetworkUpdateFetcher() {
  for (auto& r : _running)
    if (r->reply) r->reply->abort();
}

void NetworkUpdateFetcher::get(const QString& url, double timeout_sec, Done done) {
  QNetworkRequest req{QUrl(url)};
  NetPolicy::apply(req);
  QNetworkReply* reply = _net->get(req);
  if (!reply) {
    if (done) done(Result{});
    return;
  }
  auto r = std::make_unique<Running>();
  r->reply = reply;
  r->deadline = _clock.now_seconds() + timeout_sec;
  r->done = std::move(done);
  _running.push_back(std::move(r));
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply, false); });
  NetPolicy::cap(reply, MAX_MANIFEST_BYTES);
}

void NetworkUpdateFetcher::download(const QString& url, const QString& file_path, Progress progress, Done done) {
  auto file = std::make_unique<QFile>(file_path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (done) done(Result{});
    return;
  }
  QNetworkRequest req{QUrl(url)};
  NetPolicy::apply(req);
  QNetworkReply* reply = _net->get(req);
  if (!reply) {
    if (done) done(Result{});
    return;
  }
  auto r = std::make_unique<Running>();
  r->reply = reply;
  r->file = std::move(file);
  r->is_download = true;
  r->last_bytes = _clock.now_seconds();
  r->done = std::move(done);
  Running* run = r.get();
  _running.push_back(std::move(r));
  // The body goes straight into the file as it comes.
  connect(reply, &QNetworkReply::readyRead, this, [this, reply, run] {
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty() || NetPolicy::too_large(reply)) return;
    if (run->received + chunk.size() > max_download_bytes()) {
      // Nothing past the cap reaches the disk; the reply stops as it is cut.
      NetPolicy::cut(reply);
      return;
    }
    run->file->write(chunk);
    run->received += chunk.size();
    run->last_bytes = _clock.now_seconds();
  });
  connect(reply, &QNetworkReply::downloadProgress, this, [progress, run](qint64, qint64 total) {
    if (progress) progress(run->received, total);
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply, false); });
  NetPolicy::cap(reply, max_download_bytes());
}

void NetworkUpdateFetcher::on_frame() {
  const double now = _clock.now_seconds();
  std::vector<QNetworkReply*> late;
  for (auto& r : _running) {
    if (!r->reply) continue;
    if (r->is_download ? now - r->last_bytes >= IDLE_LIMIT_SEC : now >= r->deadline) late.push_back(r->reply);
  }
  for (QNetworkReply* reply : late) finish(reply, true);
}

void NetworkUpdateFetcher::finish(QNetworkReply* reply, bool timed_out) {
  auto it = std::find_if(_running.begin(), _running.end(), [reply](const auto& r) { return r->reply == reply; });
  if (it == _running.end()) return;
  std::unique_ptr<Running> run = std::move(*it);
  _running.erase(it);
  Result res;
  res.started = true;
  if (!timed_out) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    res.status = status.isValid() ? status.toInt() : 0;
    res.too_large = NetPolicy::too_large(reply);
    res.ok = status.isValid() && reply->error() == QNetworkReply::NoError && !res.too_large;
    if (res.too_large) {
      // Cut at its cap: nothing more of it is kept.
    } else if (run->is_download) {
      const QByteArray rest = reply->readAll();
      if (!rest.isEmpty()) {
        run->file->write(rest);
        run->received += rest.size();
      }
    } else {
      res.body = reply->readAll();
    }
  }
  res.received = run->received;
  if (run->file) run->file->close();
  reply->disconnect(this);
  if (timed_out) reply->abort();
  reply->deleteLater();
  if (run->done) run->done(res);
}
