/*
 * Loads atlases from disk on worker threads and keeps the recently used ones in memory. start_load
 * puts a request in _queue; begin_queued hands it to the pool and records it in _jobs once it may
 * run; poll_frame, driven by the frame clock while there is work, collects a finished decode,
 * stores it through keep and announces it. _order lists the paths of _atlases by last use, so the
 * two must change together.
 */
#include "screens/card/atlas_cache.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>

#include "core/paths.h"
#include "screens/card/card_art_manager.h"
#include "services/app/frame_clock.h"

namespace {

QRect global_rect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString file_name_of(const QString& path) { return path.section(u'/', -1); }

bool file_exists(const QString& file) { return !file.isEmpty() && QFileInfo(file).isFile(); }

// Runs on a worker thread: reads only its file, writes only its box.
void decode_into(const QString& file, QImage* box) {
  QImageReader reader(file);
  // The bytes decide the format, not the extension: cache_name ends every revisioned download in
  // .webp, whatever image the file really holds.
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (!image.isNull() && !image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGBA8888);
  *box = std::move(image);
}

}  // namespace

AtlasCache::AtlasCache(ArtManager& art, FrameClock& frames, TaskPool& pool, bool mobile, QObject* parent)
    : QObject(parent), _art(art), _frames(frames), _pool(pool), _mobile(mobile) {}

AtlasCache::~AtlasCache() {
  set_polling(false);
  // A running decode writes into its own box, which the job shares; let it end.
  for (auto& [path, job] : _jobs)
    if (job.task) job.task->wait();
}

bool AtlasCache::is_plain_name(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'.' || c == u'-';
  });
}

QString AtlasCache::cache_name(const QString& path, const QString& rev) {
  const QString name = file_name_of(path);
  if (!is_plain_name(name)) return QString();
  if (rev.isEmpty()) return name;
  if (!is_plain_name(rev)) return QString();
  // Only the last dot splits, and not a leading one: knight.v2.png with revision 3 becomes
  // knight.v2_3.webp, while .png becomes .png_3.webp.
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot > 0 ? name.left(dot) : name;
  return stem + u'_' + rev + QStringLiteral(".webp");
}

QString AtlasCache::live_file(const QString& path, const QString& rev) {
  const QString name = cache_name(path, rev);
  if (name.isEmpty()) return QString();
  return QString::fromStdString(Paths::user_path(LIVE_DIR)) + u'/' + name;
}

QString AtlasCache::packaged_file(const QString& path) {
  if (path.isEmpty() || !Paths::is_safe_relative(path.toStdString())) return QString();
  return QString::fromStdString(Paths::content_path(path.toStdString()));
}

bool AtlasCache::on_screen(const QWidget* rect) {
  if (!rect || !rect->isVisible()) return false;
  const QRect mine = global_rect(rect);
  for (const QWidget* p = rect->parentWidget(); p; p = p->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p)) {
      // The rectangle may be the scroll area's own viewport child chain; the
      // viewport is what the player sees of it.
      return mine.intersects(global_rect(area->viewport()));
    }
  }
  return mine.intersects(global_rect(rect->window()));
}

// Looser than on_screen: scroll areas are ignored, so a card scrolled out of its viewport still
// counts while its rectangle overlaps the window.
bool AtlasCache::in_window_view(const QWidget* rect) {
  return rect && rect->isVisible() && global_rect(rect).intersects(global_rect(rect->window()));
}

bool AtlasCache::start_load(const QString& path, const QString& rev, QWidget* rect) {
  if (_jobs.count(path)) return true;
  if (!file_exists(packaged_file(path)) && !file_exists(live_file(path, rev))) return false;
  Entry entry{path, rev, {}};
  const auto it = std::find_if(_queue.begin(), _queue.end(), [&](const Entry& e) { return e.path == path; });
  if (it != _queue.end()) {
    entry = std::move(*it);  // keeps the revision it was queued with
    _queue.erase(it);
  }
  if (rect) entry.rects.emplace_back(rect);
  _queue.push_back(std::move(entry));
  while (static_cast<int>(_queue.size()) > QUEUE_MAX) _queue.erase(_queue.begin());
  begin_queued();
  set_polling(true);
  return true;
}

// Walks from the newest entry down, so an erase shifts only entries already visited. An entry
// counts as seen when one rectangle is on screen or when it was queued without any; one whose
// rectangles were all destroyed is dropped, and one merely hidden stays queued.
void AtlasCache::begin_queued() {
  for (int i = static_cast<int>(_queue.size()) - 1; i >= 0 && running_loads() < LOADS_AT_ONCE; --i) {
    const Entry& e = _queue[static_cast<size_t>(i)];
    bool alive = e.rects.empty(), seen = e.rects.empty();
    for (const QPointer<QWidget>& r : e.rects) {
      if (!r) continue;
      alive = true;
      if (on_screen(r)) seen = true;
    }
    if (!alive) {
      _queue.erase(_queue.begin() + i);
    } else if (seen) {
      // Copied first, because e refers into the vector and the erase would leave it naming another
      // entry.
      const Entry taken = e;
      _queue.erase(_queue.begin() + i);
      begin_load(taken);
    }
  }
}

void AtlasCache::begin_load(const Entry& e) {
  Job job;
  const QString packaged = packaged_file(e.path);
  if (file_exists(packaged)) {
    job.file = packaged;
  } else {
    job.file = live_file(e.path, e.rev);
    if (!file_exists(job.file)) return;
    job.downloaded = true;
  }
  job.box = std::make_shared<QImage>();
  const QString file = job.file;
  const std::shared_ptr<QImage> box = job.box;
  job.task = _pool.start([file, box] { decode_into(file, box.get()); });
  if (!job.task) return;  // refused: nothing recorded
  _jobs.emplace(e.path, std::move(job));
}

void AtlasCache::poll_frame() {
  bool finished_one = false;
  for (auto it = _jobs.begin(); it != _jobs.end(); ++it) {
    if (!it->second.task->finished()) continue;
    const QString path = it->first;
    Job job = std::move(it->second);
    _jobs.erase(it);
    job.task->wait();  // finished: merely collects it
    AtlasTexture texture;
    if (job.box && !job.box->isNull()) {
      texture = std::make_shared<const QImage>(std::move(*job.box));
    } else if (job.downloaded) {
      QFile::remove(job.file);  // damaged: a later application downloads it again
    }
    if (texture) {
      // Stored before it is announced, so a receiver that calls atlas() at once finds it.
      keep(path, std::move(texture));
      announce(path);
    }
    finished_one = true;
    break;  // one finished load per frame
  }
  ++_frame_count;
  // Scrolling can bring a queued card into view without a new request, so visibility is checked
  // again every RECHECK_FRAMES ticks, and at once when a slot came free.
  if (!_queue.empty() && (finished_one || _frame_count % RECHECK_FRAMES == 0)) begin_queued();
  if (_jobs.empty() && _queue.empty()) set_polling(false);
}

// The new path goes last and the loop stops short of it, so an atlas is never evicted by its own
// arrival. A use count above 1 means someone outside the cache holds the image; if
// release_offscreen refuses, i steps past it, and the cache may stay over its limit. With a limit
// of 10 and 11 atlases, the oldest on screen, i becomes 1 and the second oldest goes if nobody
// holds it.
void AtlasCache::keep(const QString& path, AtlasTexture texture) {
  _atlases[path] = std::move(texture);
  _order.removeAll(path);
  _order.append(path);
  qsizetype i = 0;
  while (_order.size() > limit() && i < _order.size() - 1) {
    const QString old = _order[i];
    const auto held = _atlases.find(old);
    if (held != _atlases.end() && held->second.use_count() > 1) {
      if (!release_offscreen(old)) ++i;
    } else {
      _atlases.erase(old);
      _order.removeAt(i);
    }
  }
}

// Refuses when no user is recorded, as the holder is then unknown. The entries are erased before
// the signals, so a receiver no longer finds the atlas, and the copied QPointers notice rectangles
// destroyed meanwhile.
bool AtlasCache::release_offscreen(const QString& path) {
  const auto users = _users.find(path);
  if (users == _users.end() || users->second.empty()) return false;
  for (const QPointer<QWidget>& r : users->second)
    if (r && on_screen(r)) return false;
  const std::vector<QPointer<QWidget>> rects = users->second;
  _atlases.erase(path);
  _order.removeAll(path);
  _users.erase(users);
  for (const QPointer<QWidget>& r : rects)
    if (r) Q_EMIT atlas_released(r, path);
  return true;
}

void AtlasCache::add_user(const QString& path, QWidget* rect) {
  if (!rect) return;
  std::vector<QPointer<QWidget>>& list = _users[path];
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<QWidget>& r) { return r.isNull(); }),
             list.end());
  for (const QPointer<QWidget>& r : list)
    if (r == rect) return;
  list.emplace_back(rect);
}

void AtlasCache::touch(const QString& path) {
  if (!_atlases.count(path)) return;
  _order.removeAll(path);
  _order.append(path);
}

// The caller gets a share, which raises the use count keep looks at; register the rectangle with
// add_user too, or the atlas cannot be released while the share is held.
AtlasTexture AtlasCache::atlas(const QString& path) const {
  const auto it = _atlases.find(path);
  return it == _atlases.end() ? nullptr : it->second;
}

void AtlasCache::announce(const QString& path) { Q_EMIT _art.card_atlas_arrived(path); }

QStringList AtlasCache::queued_paths() const {
  QStringList out;
  for (const Entry& e : _queue) out.append(e.path);
  return out;
}

void AtlasCache::set_polling(bool on) {
  // start_load calls this for each queued request; without the check a second connection would run
  // poll_frame twice per tick.
  if (on == polling()) return;
  if (on) {
    _poll = connect(&_frames, &FrameClock::ticked, this, [this](double) { poll_frame(); });
  } else {
    disconnect(_poll);
    _poll = {};
  }
}
