#pragma once
// Keeps a build up to date: asks the update source for its manifest soon
// after start, every ten minutes and when the application comes back,
// decides whether the build is outdated (a full update) or another patch
// pack exists for it, downloads a pack into the patch folder and installs it
// for the patch loader once its signed entry and digest check out.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"

class Clock;
class FrameClock;
class PatchLoader;
class UpdateFetcher;

class Updater : public QObject {
  Q_OBJECT
 public:
  static constexpr double CHECK_TIMEOUT_SEC = 10.0;
  static constexpr double FIRST_CHECK_SEC = 4.0;
  static constexpr double AUTO_CHECK_SEC = 600.0;
  static constexpr double MIN_GAP_SEC = 60.0;
  static constexpr double RESUME_DELAY_SEC = 2.5;
  static constexpr double PROGRESS_SEC = 0.25;
  static inline const std::vector<double> RETRY_SEC = {5.0, 15.0, 40.0, 90.0};

  // The clock gives both the timers' time and the Unix time of the answers.
  Updater(PatchLoader& patches, UpdateFetcher& fetcher, const Clock& clock, FrameClock& frames, bool headless,
          QObject* parent = nullptr);

  bool enabled() const;
  // The first check 4 s on, then every 600 s; nothing when off or headless.
  void start();
  void ask_soon(double delay = 0.0);
  // Fetches and judges the manifest now: done("off" | "offline" | "full" | "patch" | "none").
  void check(std::function<void(const std::string&)> done = nullptr);
  void download_patch();
  void on_app_resumed() { ask_soon(RESUME_DELAY_SEC); }
  // Starts the program again with this run's arguments (those before "--"), then quits.
  void restart(const QStringList& args);
  static QStringList restart_args(const QStringList& args);

  static std::string decide(const Dict& info, const std::string& build_id, const std::string& installed_patch_id);
  static int patch_number(const std::string& id);
  std::string built_in_patch_id() const;
  std::string current_patch_id() const;
  std::string running_patch_id() const;
  void drop_outdated_patch();
  // The manifest's link to a new build, only over https on the manifest's own host.
  std::string pending_full_url() const;
  int64_t pending_patch_size() const;

  const Dict& manifest() const { return _manifest; }
  const std::string& pending() const { return _pending; }
  bool busy() const { return _busy; }
  bool started() const { return _started; }
  int wave() const { return _wave; }

 Q_SIGNALS:
  void patch_available(qint64 size_bytes);
  void full_update_available(const QString& url);
  void patch_ready();
  void download_progress(qint64 received, qint64 total);
  void update_failed(const QString& reason);

 private:
  void on_frame();
  void auto_check(int wave);
  std::string manifest_url() const;
  QString patch_dir() const;

  PatchLoader& _patches;
  UpdateFetcher& _fetcher;
  const Clock& _clock;
  bool _headless = false;
  bool _started = false;
  Dict _manifest = Dict::object();
  std::string _pending;
  bool _busy = false;
  double _last_answer_unix = -1.0;
  int _retry = 0;
  int _wave = 0;
  double _next_auto = -1.0;   // the repeating check, on the clock
  double _wave_due = -1.0;    // the scheduled check of the current wave
  // Download progress: at once, then every 0.25 s.
  qint64 _received = 0, _total = 0;
  double _next_progress = -1.0;
  bool _downloading = false;
};
