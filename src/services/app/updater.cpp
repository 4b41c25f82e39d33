#include "services/app/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "core/outside_values.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/patch_loader.h"
#include "services/app/update_fetcher.h"

namespace {

bool is_https(const std::string& url) {
  const QUrl u(QString::fromStdString(url));
  return u.isValid() && u.scheme().compare("https", Qt::CaseInsensitive) == 0 && !u.host().isEmpty();
}

// Where the manifest and packs may come from: https anywhere, plain http only
// from this machine (the development server). The pack's entry is signed and
// its digest checked either way.
bool is_update_source(const std::string& url) {
  if (is_https(url)) return true;
  const QUrl u(QString::fromStdString(url));
  if (!u.isValid() || u.scheme().compare("http", Qt::CaseInsensitive) != 0) return false;
  const QString host = u.host().toLower();
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

std::string text_of(const Dict& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

}  // namespace

Updater::Updater(PatchLoader& patches, UpdateFetcher& fetcher, const Clock& clock, FrameClock& frames, bool headless,
                 QObject* parent)
    : QObject(parent), _patches(patches), _fetcher(fetcher), _clock(clock), _headless(headless) {
  setObjectName("Updater");
  connect(&frames, &FrameClock::ticked, this, [this] { on_frame(); });
}

std::string Updater::manifest_url() const { return _patches.build_info().manifest_url; }

bool Updater::enabled() const { return _patches.enabled() && is_update_source(manifest_url()); }

void Updater::start() {
  if (!enabled() || _headless || _started) return;
  _started = true;
  drop_outdated_patch();
  _next_auto = _clock.now_seconds() + AUTO_CHECK_SEC;
  ask_soon(FIRST_CHECK_SEC);
}

void Updater::ask_soon(double delay) {
  if (!enabled() || _headless || !_started) return;
  ++_wave;
  _retry = 0;
  _wave_due = _clock.now_seconds() + std::max(0.0, delay);
  if (delay <= 0.0) {
    _wave_due = -1.0;
    auto_check(_wave);
  }
}

void Updater::on_frame() {
  const double now = _clock.now_seconds();
  if (_started && _next_auto >= 0.0 && now >= _next_auto) {
    _next_auto += AUTO_CHECK_SEC;
    ask_soon(0.0);
  }
  if (_wave_due >= 0.0 && now >= _wave_due) {
    _wave_due = -1.0;
    auto_check(_wave);
  }
  if (_downloading && now >= _next_progress) {
    _next_progress = now + PROGRESS_SEC;
    Q_EMIT download_progress(_received, _total);
  }
}

void Updater::auto_check(int wave) {
  if (wave != _wave) return;
  if (_last_answer_unix >= 0.0 && double(_clock.unix_seconds()) - _last_answer_unix < MIN_GAP_SEC) return;
  QPointer<Updater> self(this);
  check([self, wave](const std::string& found) {
    if (!self || found != "offline" || wave != self->_wave) return;
    if (self->_retry >= static_cast<int>(RETRY_SEC.size())) return;  // the wave ends
    const double delay = RETRY_SEC[static_cast<size_t>(self->_retry)];
    ++self->_retry;
    self->_wave_due = self->_clock.now_seconds() + delay;
  });
}

void Updater::check(std::function<void(const std::string&)> done) {
  if (!enabled() || _busy) {
    if (done) done("off");
    return;
  }
  _busy = true;
  const QString url = QString::fromStdString(manifest_url()) + "?t=" +
                      QString::number(static_cast<qint64>(_clock.unix_seconds()));
  QPointer<Updater> self(this);
  _fetcher.get(url, CHECK_TIMEOUT_SEC, [self, done](const UpdateFetcher::Result& r) {
    if (!self) return;
    self->_busy = false;
    std::string found = "offline";
    if (r.started && r.status == 200) {
      Dict parsed;
      if (parse_dict(std::string_view(r.body.constData(), static_cast<size_t>(r.body.size())), parsed) &&
          parsed.is_object()) {
        self->_manifest = parsed;
        self->_last_answer_unix = double(self->_clock.unix_seconds());
        found = decide(parsed, self->_patches.build_id(), self->current_patch_id());
        self->_pending = found == "none" ? "" : found;
        if (found == "full") Q_EMIT self->full_update_available(QString::fromStdString(self->pending_full_url()));
        else if (found == "patch") Q_EMIT self->patch_available(self->pending_patch_size());
      }
    }
    if (done) done(found);
  });
}

std::string Updater::decide(const Dict& info, const std::string& build_id, const std::string& installed_patch_id) {
  auto base = info.find("base");
  if (base == info.end() || !base->is_object() || text_of(*base, "build_id") != build_id) return "full";
  auto patch = info.find("patch");
  if (patch != info.end() && patch->is_object() && text_of(*patch, "id") != installed_patch_id) return "patch";
  return "none";
}

int Updater::patch_number(const std::string& id) {
  const size_t at = id.find("-p");
  if (at == std::string::npos) return 0;
  size_t i = at + 2;
  long long n = 0;
  bool any = false;
  while (i < id.size() && id[i] >= '0' && id[i] <= '9' && n < 100000000) {
    n = n * 10 + (id[i] - '0');
    ++i;
    any = true;
  }
  return any ? static_cast<int>(n) : 0;
}

std::string Updater::built_in_patch_id() const { return _patches.build_info().patch_id; }

std::string Updater::current_patch_id() const {
  const std::string installed = _patches.installed_patch_id();
  if (!installed.empty() && patch_number(installed) > patch_number(built_in_patch_id())) return installed;
  return built_in_patch_id();
}

std::string Updater::running_patch_id() const {
  return _patches.loaded_patch_id().empty() ? built_in_patch_id() : _patches.loaded_patch_id();
}

void Updater::drop_outdated_patch() {
  const std::string installed = _patches.installed_patch_id();
  const std::string built_in = built_in_patch_id();
  if (!installed.empty() && !built_in.empty() && patch_number(installed) <= patch_number(built_in))
    _patches.clear_patches();
}

std::string Updater::pending_full_url() const {
  auto base = _manifest.find("base");
  if (base == _manifest.end() || !base->is_object()) return "";
  const std::string link = text_of(*base, "url");
  // Only over https, and only to the update source's own host: a plain
  // http link could be changed on the way to the player.
  const QUrl u(QString::fromStdString(link));
  const QUrl source(QString::fromStdString(manifest_url()));
  if (!is_https(link)) return "";
  if (u.host().compare(source.host(), Qt::CaseInsensitive) != 0) return "";
  return link;
}

int64_t Updater::pending_patch_size() const {
  auto patch = _manifest.find("patch");
  if (patch == _manifest.end() || !patch->is_object()) return 0;
  auto size = patch->find("size");
  // A size from outside: no patch comes near a terabyte.
  return size != patch->end() ? dict::whole_in(*size, 0, int64_t{1} << 40).value_or(0) : 0;
}

QString Updater::patch_dir() const { return QString::fromStdString(_patches.patch_dir); }

void Updater::download_patch() {
  auto it = _manifest.find("patch");
  if (it == _manifest.end() || !it->is_object() || _busy) return;
  const Dict patch = *it;
  _busy = true;
  QDir().mkpath(patch_dir());
  const QString part =
      QString::fromStdString(Paths::join(_patches.patch_dir, PatchLoader::pack_file_name(patch) + ".part"));
  const std::string url = text_of(patch, "url");
  QPointer<Updater> self(this);
  const auto finished = [self, part, patch](const UpdateFetcher::Result& r) {
    if (!self) return;
    self->_busy = false;
    self->_downloading = false;
    if (r.started) {
      const qint64 whole = std::max<qint64>(self->pending_patch_size(), r.received);
      Q_EMIT self->download_progress(whole, whole);
    }
    if (!r.started || !r.ok || r.status != 200) {
      QFile::remove(part);
      Q_EMIT self->update_failed(r.too_large ? "too_large" : "download");
      return;
    }
    const std::string reason = self->_patches.install_downloaded(part.toStdString(), patch);
    if (reason.empty()) {
      self->_pending.clear();
      Q_EMIT self->patch_ready();
    } else {
      Q_EMIT self->update_failed(QString::fromStdString(reason));
    }
  };
  if (!is_update_source(url)) {
    finished(UpdateFetcher::Result{});
    return;
  }
  _received = 0;
  _total = pending_patch_size();
  _downloading = true;
  Q_EMIT download_progress(_received, _total);
  _next_progress = _clock.now_seconds() + PROGRESS_SEC;
  _fetcher.download(QString::fromStdString(url), part,
                    [self](qint64 received, qint64 total) {
                      if (!self) return;
                      self->_received = std::max<qint64>(0, received);
                      self->_total = total > 0 ? total : self->pending_patch_size();
                    },
                    finished);
}

QStringList Updater::restart_args(const QStringList& args) {
  const int sep = args.indexOf("--");
  return sep < 0 ? args : args.mid(0, sep);
}

void Updater::restart(const QStringList& args) {
  QProcess::startDetached(QCoreApplication::applicationFilePath(), restart_args(args));
  QCoreApplication::quit();
}
