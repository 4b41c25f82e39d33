#pragma once
// The frame atlases of living card art kept in memory, and their loading.
//
// Atlases are big (a grid of 40 frames), so only those an on-screen art
// rectangle wants are loaded, at most LOADS_AT_ONCE at a time, newest request
// first; decoding runs on the worker pool and at most one finished load per
// frame becomes a texture. At most CACHE_DESKTOP atlases (CACHE_MOBILE on a
// phone) stay in memory, least recently used leaving first, but an atlas a
// visible card shows is never dropped. Atlases come from the package or from
// the download folder (LIVE_DIR in user data), where downloads land under
// cache_name(path, rev). Every arrival is announced as
// ArtManager::card_atlas_arrived, on which cards apply their living art again.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "core/task_pool.h"

class ArtManager;
class FrameClock;
class QImage;

using AtlasTexture = std::shared_ptr<const QImage>;

class AtlasCache : public QObject {
  Q_OBJECT
 public:
  static constexpr int CACHE_DESKTOP = 24;
  static constexpr int CACHE_MOBILE = 10;
  static constexpr int LOADS_AT_ONCE = 3;
  static constexpr int QUEUE_MAX = 512;
  static constexpr int RECHECK_FRAMES = 6;
  static constexpr const char* LIVE_DIR = "cards_live";

  // art announces arrivals; frames drives the poll; pool decodes.
  AtlasCache(ArtManager& art, FrameClock& frames, TaskPool& pool, bool mobile, QObject* parent = nullptr);
  ~AtlasCache() override;

  // The atlas's file name in the download folder: the file name of path when
  // rev is empty, else its stem, "_", rev and ".webp" (knight.png, 3 ->
  // knight_3.webp). "" when the file name or the revision is not a plain
  // name (see is_plain_name), so nothing outside the folder is ever named.
  static QString cache_name(const QString& path, const QString& rev);
  // [A-Za-z0-9_.-]+, and not "." or "..".
  static bool is_plain_name(const QString& name);
  // The file of a downloaded atlas, "" for a name that is not plain.
  static QString live_file(const QString& path, const QString& rev);
  // The packaged file of an atlas, "" for a path that leaves the content root.
  static QString packaged_file(const QString& path);
  // Visible with all its ancestors and intersecting its nearest scroll
  // area's viewport, or its window when it is in none.
  static bool on_screen(const QWidget* rect);
  // Visible with all its ancestors and intersecting its window.
  static bool in_window_view(const QWidget* rect);

  // Queues the loading of an atlas held by the package or the download
  // folder for rect (when given); false when neither holds it. A path whose
  // load runs answers true and records nothing.
  bool start_load(const QString& path, const QString& rev = QString(), QWidget* rect = nullptr);
  // Records rect as showing the atlas (once).
  void add_user(const QString& path, QWidget* rect);
  // Marks a cached atlas most recently used.
  void touch(const QString& path);
  // The cached atlas, or null.
  AtlasTexture atlas(const QString& path) const;
  // Announces an atlas as arrived (a load, or a stored download).
  void announce(const QString& path);

  int running_loads() const { return static_cast<int>(_jobs.size()); }
  int queued() const { return static_cast<int>(_queue.size()); }
  QStringList queued_paths() const;
  // Least recently used first.
  QStringList use_order() const { return _order; }
  bool polling() const { return static_cast<bool>(_poll); }
  int limit() const { return _mobile ? CACHE_MOBILE : CACHE_DESKTOP; }

 Q_SIGNALS:
  // An atlas left memory while rect, one of its users, still exists: the
  // rectangle should apply its item again (falling back to the procedural
  // look and queuing a new load for when it is on screen again).
  void atlas_released(QWidget* rect, const QString& path);

 private:
  struct Entry {
    QString path, rev;
    std::vector<QPointer<QWidget>> rects;
  };
  struct Job {
    TaskPool::TaskPtr task;
    std::shared_ptr<QImage> box;  // written by the task only, read once it finished
    QString file;
    bool downloaded = false;  // a damaged download is deleted
  };

  void begin_queued();
  void begin_load(const Entry& e);
  void poll_frame();
  void keep(const QString& path, AtlasTexture texture);
  bool release_offscreen(const QString& path);
  void set_polling(bool on);

  ArtManager& _art;
  FrameClock& _frames;
  TaskPool& _pool;
  bool _mobile;
  std::map<QString, AtlasTexture> _atlases;
  QStringList _order;
  std::map<QString, std::vector<QPointer<QWidget>>> _users;
  std::map<QString, Job> _jobs;  // running loads
  std::vector<Entry> _queue;     // newest last
  QMetaObject::Connection _poll;
  int64_t _frame_count = 0;
};
