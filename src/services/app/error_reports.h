#pragma once
// Tells the game server about problems on players' devices. A log sink sees
// every line the program and Qt log, from any thread, and keeps the last 50
// in a ring (scrubbed of user names in home paths and token-like strings as
// they enter it, so the tail file on disk never holds a secret). Each error
// becomes a report, and so does a previous session that did not end cleanly.
// One report per problem a day, at most 20 a day, sent one at a time.
// Nothing here is ever shown to the player.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/dict.h"

class FrameClock;
class GameVersion;

// Posts one report to the game server's error endpoint; done(true) on status 200.
class ErrorReportSender {
 public:
  virtual ~ErrorReportSender() = default;
  virtual void post_error(const Dict& payload, std::function<void(bool ok)> done) = 0;
};

// The log sink. Touched from any thread, always under its lock; it does no
// file or network work.
class ReportLogger {
 public:
  struct Captured {
    std::string message;
    std::vector<std::string> lines;
  };
  static constexpr size_t LOG_LINES = 50;

  void print(const std::string& text);
  // kind: "ERROR", "WARNING", "SCRIPT ERROR" or "SHADER ERROR".
  void error(const std::string& kind, const std::string& text, const std::string& place,
             const std::string& stack = "");
  void push(const std::string& entry);

  std::vector<Captured> take_errors(bool* was_dirty);
  std::vector<std::string> lines() const;
  std::string joined() const;

 private:
  void push_locked(const std::string& entry);
  mutable std::recursive_mutex _mutex;
  std::deque<std::string> _lines;
  std::vector<Captured> _errors;
  bool _dirty = false;
};

class ErrorReports : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* STATE_PATH = "error_reports.cfg";
  static constexpr const char* TAIL_PATH = "error_reports_tail.log";
  static constexpr const char* SECTION = "errors";
  static constexpr int MAX_PER_DAY = 20;
  static constexpr int MAX_MESSAGE = 2000;
  static constexpr double TAIL_FLUSH_SEC = 2.0;

  // What the payload says of the installation.
  struct Launch {
    std::string install_id;
    std::string platform;
    std::string channel;
  };

  // Off with "--no-error-reports" anywhere; a headless run works only with
  // "--error-reports" among the user arguments (after "--").
  static bool should_run(const std::vector<std::string>& args, bool headless);

  ErrorReports(bool enabled, ErrorReportSender* sender, GameVersion* version, Launch launch,
               QObject* parent = nullptr);
  ~ErrorReports() override;

  std::string state_path;  // default: user data error_reports.cfg
  std::string tail_path;   // default: user data error_reports_tail.log
  // The local calendar day the sent set belongs to (tests move it).
  std::function<QDate()> today = [] { return QDate::currentDate(); };

  bool enabled() const { return _enabled; }
  // Checks the previous session, marks this one open, registers the sink,
  // notes the launch and takes the per-frame drain from the clock.
  void start(FrameClock* frames);
  // The program ends: the tail is written, the session closed, the sink withdrawn.
  void stop();

  void note(const std::string& message);
  void report(const std::string& kind, const std::string& message, const std::string& log_text);
  Dict payload(const std::string& kind, const std::string& message, const std::string& log_text) const;
  void on_frame(double delta);
  void write_tail();

  // Platform notices.
  void on_window_close();
  void on_app_paused(int game_phase);
  void on_app_resumed(int game_phase);

  static std::string message_key(const std::string& kind, const std::string& message);
  static std::string scrub(const std::string& text);
  std::string device_summary() const;

  ReportLogger* logger() { return _logger.get(); }
  size_t waiting() const { return _queue.size(); }
  bool sending() const { return _sending; }

 private:
  struct Queued {
    std::string key;
    Dict payload;
  };
  void check_previous_session();
  void mark_session(bool open);
  void drain();
  void send_front();
  std::vector<std::string> sent_today() const;
  std::string today_text() const;

  bool _enabled = false;
  ErrorReportSender* _sender = nullptr;
  GameVersion* _version = nullptr;
  Launch _launch;
  // Shared with the log hook, which a logging thread may still be running
  // while the hook is withdrawn.
  std::shared_ptr<ReportLogger> _logger;
  int _log_hook = -1;
  std::deque<Queued> _queue;
  bool _sending = false;
  bool _tail_dirty = false;
  double _tail_timer = 0.0;
  QPointer<FrameClock> _frames;
  QMetaObject::Connection _frame_conn;
};
