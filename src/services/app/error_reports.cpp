/*
 * Gathers log lines from the program's own log and from Qt into a scrubbed ring, and turns errors,
 * and a previous run left marked open, into reports posted one at a time. Logging threads touch
 * the ring only, under its lock; each frame tick then takes the captured errors, queues them and
 * writes the tail file when it is due. A small state file holds both the session's open mark and
 * the keys already sent that day, so each change loads it before saving. At start the old mark
 * must be read before the new one is set.
 */
#include "services/app/error_reports.h"

#include <QCryptographicHash>
#include <QSysInfo>

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "core/config_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"

namespace {

const char* const SESSION = "session";

// Qt's own warnings and errors reach the sink through its message handler,
// which is one per process: the running service's sink is held here, and
// every message is passed on to the handler that was there before.
struct QtSink {
  // Guards the three fields below, since Qt may call the handler from any thread.
  std::mutex mutex;
  // Weak, so this process-wide holder never keeps a stopped service's ring alive.
  std::weak_ptr<ReportLogger> logger;
  QtMessageHandler previous = nullptr;
  // Never goes back to false: the handler stays in place after a service stops and then only
  // passes messages on.
  bool installed = false;
};

QtSink& qt_sink() {
  static QtSink sink;
  return sink;
}

std::string qt_place(const QMessageLogContext& context) {
  return LogPlace::of(context.file, context.line, context.function).text();
}

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  std::shared_ptr<ReportLogger> logger;
  QtMessageHandler previous = nullptr;
  {
    // The pointers are copied and the lock dropped before either is used. This mutex is not
    // recursive, so a Qt message raised further down in the same thread would otherwise deadlock
    // here.
    std::lock_guard lock(qt_sink().mutex);
    logger = qt_sink().logger.lock();
    previous = qt_sink().previous;
  }
  if (logger) {
    const std::string text = message.toStdString();
    switch (type) {
      case QtDebugMsg:
      case QtInfoMsg: logger->print(text); break;
      case QtWarningMsg: logger->error("WARNING", text, qt_place(context)); break;
      case QtCriticalMsg:
      case QtFatalMsg: logger->error("ERROR", text, qt_place(context)); break;
    }
  }
  if (previous) previous(type, context, message);
  else std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

// Points the handler at this logger, replacing any earlier one. The handler is installed once per
// process: a second install would return on_qt_message itself as the previous handler, and each
// message would then call itself without end. Holding the lock across the install makes a message
// from another thread wait until previous is set.
void attach_qt_sink(const std::shared_ptr<ReportLogger>& logger) {
  std::lock_guard lock(qt_sink().mutex);
  qt_sink().logger = logger;
  if (qt_sink().installed) return;
  qt_sink().installed = true;
  qt_sink().previous = qInstallMessageHandler(on_qt_message);
}

void detach_qt_sink(const std::shared_ptr<ReportLogger>& logger) {
  std::lock_guard lock(qt_sink().mutex);
  // Clears the holder only if it still names this logger; a service started later may have put its
  // own there.
  if (qt_sink().logger.lock() == logger) qt_sink().logger.reset();
}

// The characters of base64 and its URL form. As "/" counts, a long path with no dot or blank in it
// is one run too.
bool token_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '/' || c == '=';
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The first n characters (code points) of a UTF-8 text.
std::string first_chars(const std::string& s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls only
    // where a new one begins. With "éa" and n = 1 the cut comes at byte 2, keeping both bytes of
    // "é".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

// A byte that may stand in a user's folder name (any but separators, blanks,
// colons and quotes; the bytes of a UTF-8 letter all may).
bool user_name_char(char c) {
  switch (c) {
    case '/': case '\\': case ' ': case '\t': case '\n': case '\v': case '\f': case '\r': case ':': case '\'': case '"':
      return false;
    default:
      return true;
  }
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Whether s holds word at i, ASCII letters in any case.
bool word_at(const std::string& s, size_t i, std::string_view word) {
  // Needs i <= s.size(), or the unsigned difference wraps. The word must be given in lower case,
  // as only s is lowered.
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (text::ascii_lower(s[i + k]) != word[k]) return false;
  return true;
}

// The length of a home-folder prefix at i that a user name follows: a drive,
// separators, "users" and separators ("C:\\Users\\"), or "/home/", or
// "/users/"; 0 when none does.
size_t home_prefix_at(const std::string& s, size_t i) {
  // Needs i < s.size(). For "C:\Users\ann" at 0, j passes the separator to 3, finds "users",
  // passes the next separator and ends at 9, the length returned. Runs of separators are skipped
  // whole, so escaped paths with doubled backslashes match as well.
  size_t end = 0;
  const bool letter = (s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z');
  if (letter && i + 2 < s.size() && s[i + 1] == ':' && is_separator(s[i + 2])) {
    size_t j = i + 2;
    while (j < s.size() && is_separator(s[j])) ++j;
    if (word_at(s, j, "users") && j + 5 < s.size() && is_separator(s[j + 5])) {
      j += 5;
      while (j < s.size() && is_separator(s[j])) ++j;
      end = j;
    }
  }
  for (const std::string_view folder : {std::string_view("/home/"), std::string_view("/users/")})
    if (end == 0 && word_at(s, i, folder)) end = i + folder.size();
  if (end == 0 || end >= s.size() || !user_name_char(s[end])) return 0;
  return end - i;
}

std::string rtrim(std::string s) {
  while (!s.empty() && text::is_blank(s.back())) s.pop_back();
  return s;
}

}  // namespace

// ---------------------------------------------------------------- the sink

void ReportLogger::push_locked(const std::string& entry) {
  // Scrubbed before it is stored, so whatever reads the ring gets clean text. An entry may hold
  // line breaks, and still counts as one of the 50.
  _lines.push_back(ErrorReports::scrub(entry));
  while (_lines.size() > LOG_LINES) _lines.pop_front();
  _dirty = true;
}

void ReportLogger::push(const std::string& entry) {
  std::lock_guard lock(_mutex);
  push_locked(entry);
}

void ReportLogger::print(const std::string& text) { push(rtrim(text)); }

void ReportLogger::error(const std::string& kind, const std::string& text, const std::string& place,
                         const std::string& stack) {
  // One hold covers both the push and the copy of the ring, so the copy ends with this very error
  // and no other thread's line slips in between.
  std::lock_guard lock(_mutex);
  push_locked(kind + ": " + text + "\n   at: " + place);
  // Warnings stay in the ring as context for later errors and make no report of their own.
  if (kind == "WARNING") return;
  Captured c;
  // This message is kept raw; report() scrubs it before it is queued.
  c.message = text + (stack.empty() ? "" : "\n" + stack);
  c.lines.assign(_lines.begin(), _lines.end());
  _errors.push_back(std::move(c));
}

// Hands over the errors and clears the dirty mark in one hold, so a line logged meanwhile counts
// for the next call. A caller that passes null loses the mark.
std::vector<ReportLogger::Captured> ReportLogger::take_errors(bool* was_dirty) {
  std::lock_guard lock(_mutex);
  std::vector<Captured> out;
  out.swap(_errors);
  if (was_dirty) *was_dirty = _dirty;
  _dirty = false;
  return out;
}

std::vector<std::string> ReportLogger::lines() const {
  std::lock_guard lock(_mutex);
  return {_lines.begin(), _lines.end()};
}

std::string ReportLogger::joined() const { return text::join(lines(), "\n"); }

// ---------------------------------------------------------------- the service

bool ErrorReports::should_run(const std::vector<std::string>& args, bool headless) {
  auto sep = std::find(args.begin(), args.end(), "--");
  // Without "--" both ends are args.end() and the list is empty, so a headless run given a bare
  // "--error-reports" stays off.
  const std::vector<std::string> user(sep == args.end() ? args.end() : sep + 1, args.end());
  const auto has = [](const std::vector<std::string>& list, const char* flag) {
    return std::find(list.begin(), list.end(), flag) != list.end();
  };
  // Tested first, so the opt-out wins when both flags are given.
  if (has(args, "--no-error-reports")) return false;
  if (headless) return has(user, "--error-reports");
  return true;
}

ErrorReports::ErrorReports(bool enabled, ErrorReportSender* sender, GameVersion* version, Launch launch,
                           QObject* parent)
    : QObject(parent),
      state_path(Paths::user_path(STATE_PATH)),
      tail_path(Paths::user_path(TAIL_PATH)),
      _enabled(enabled),
      _sender(sender),
      _version(version),
      _launch(std::move(launch)) {
  setObjectName("ErrorReports");
}

ErrorReports::~ErrorReports() { stop(); }

void ErrorReports::start(FrameClock* frames) {
  // A second call while running does nothing; after stop() the service can start again.
  if (!_enabled || _logger) return;
  // Must come before mark_session(true), which would make every launch look like an unclean exit,
  // and before note(), which overwrites the previous session's tail.
  check_previous_session();
  mark_session(true);
  _logger = std::make_shared<ReportLogger>();
  std::weak_ptr<ReportLogger> sink = _logger;
  _log_hook = Log::add_placed_hook([sink](LogLevel level, const std::string& line, const LogPlace& place) {
    // Holds the logger for the length of this call, so stop() may drop its own reference while a
    // thread is still logging.
    std::shared_ptr<ReportLogger> logger = sink.lock();
    if (!logger) return;
    if (level == LogLevel::Info) logger->print(line);
    else logger->error(level == LogLevel::Warning ? "WARNING" : "ERROR", line, place.text());
  });
  attach_qt_sink(_logger);
  note("launch; " + device_summary());
  _frames = frames;
  // Without a clock, captured errors wait until something else calls on_frame().
  if (frames) _frame_conn = connect(frames, &FrameClock::ticked, this, [this](double dt) { on_frame(dt); });
}

void ErrorReports::stop() {
  if (!_logger) return;
  // Comes before the logger is released, since write_tail() writes nothing without one.
  write_tail();
  mark_session(false);
  if (_log_hook >= 0) Log::remove_hook(_log_hook);
  _log_hook = -1;
  detach_qt_sink(_logger);
  disconnect(_frame_conn);
  _logger.reset();
}

std::string ErrorReports::today_text() const { return today().toString("yyyy-MM-dd").toStdString(); }

void ErrorReports::check_previous_session() {
  ConfigFile cfg;
  cfg.load(state_path);
  // A state file with no mark, as on a first launch, reads as closed and makes no report.
  if (!cfg.get_bool(SESSION, "open", false)) return;
  const std::string version = cfg.get_str(SESSION, "client_version", "?");
  const FileReadResult tail = FileIO::read(tail_path, 1 << 20);
  report("unclean_exit", "Previous session ended without a clean quit (client " + version + ")",
         tail.ok ? tail.data : "");
}

void ErrorReports::mark_session(bool open) {
  ConfigFile cfg;
  // Loaded first because the day's sent keys live in the same file and a save from an empty config
  // would drop them.
  if (cfg.load(state_path) == ConfigFile::LoadStatus::Unreadable) return;  // keep the old state
  cfg.set(SESSION, "open", open);
  cfg.set(SESSION, "client_version", _version ? _version->client_version() : GameVersion::build_client_version());
  cfg.save(state_path);
}

void ErrorReports::note(const std::string& message) {
  if (!_enabled || !_logger) return;
  _logger->push(message);
  // Written at once, not at the next flush, so the note is on disk even if the process ends right
  // after.
  write_tail();
}

void ErrorReports::write_tail() {
  _tail_timer = 0.0;
  _tail_dirty = false;
  if (!_logger) return;
  const std::string text = _logger->joined();  // under the sink's lock, written outside it
  FileIO::write_atomic(tail_path, text);
}

void ErrorReports::on_frame(double delta) {
  if (!_logger) return;
  bool dirty = false;
  std::vector<ReportLogger::Captured> errors = _logger->take_errors(&dirty);
  // take_errors() has cleared the logger's own mark, so it is carried here until the tail is
  // written.
  if (dirty) _tail_dirty = true;
  for (const auto& e : errors) report("error", e.message, text::join(e.lines, "\n"));
  // Runs on through quiet spells too, so the first line after a long silence is written on the
  // next tick. An error skips the wait.
  _tail_timer += delta;
  // Frame times add up with rounding: 120 frames of 1/60 s fall a hair short of 2 s.
  if (_tail_dirty && (_tail_timer >= TAIL_FLUSH_SEC - 1e-9 || !errors.empty())) write_tail();
}

std::vector<std::string> ErrorReports::sent_today() const {
  ConfigFile cfg;
  cfg.load(state_path);
  // A stored day other than today means nothing is sent yet, which renews the daily allowance
  // without touching the file.
  if (cfg.get_str(SECTION, "day", "") != today_text()) return {};
  std::vector<std::string> keys;
  const Dict sent = cfg.get(SECTION, "sent", Dict::object());
  if (sent.is_object())
    for (auto it = sent.begin(); it != sent.end(); ++it) keys.push_back(it.key());
  return keys;
}

void ErrorReports::report(const std::string& kind, const std::string& message, const std::string& log_text) {
  if (!_enabled) return;
  // Scrubbed before it is cut: a token cut at the limit could fall under 32 characters and slip
  // through.
  const std::string clean = first_chars(scrub(message), MAX_MESSAGE);
  const std::string key = message_key(kind, clean);
  const std::vector<std::string> sent = sent_today();
  if (std::find(sent.begin(), sent.end(), key) != sent.end()) return;
  for (const Queued& q : _queue)
    if (q.key == key) return;
  // The report in flight stays at the front of the queue until its answer, so it counts here: 18
  // sent and 2 queued refuse the next.
  if (static_cast<int>(sent.size() + _queue.size()) >= MAX_PER_DAY) return;
  _queue.push_back({key, payload(kind, clean, scrub(log_text))});
  drain();
}

// Copies both texts as given; the caller scrubs them first, as report() does.
Dict ErrorReports::payload(const std::string& kind, const std::string& message, const std::string& log_text) const {
  Dict p = Dict::object();
  p["install_id"] = _launch.install_id;
  p["kind"] = kind;
  p["message"] = message;
  p["log"] = log_text;
  p["platform"] = _launch.platform;
  p["channel"] = _launch.channel;
  p["client_version"] = _version ? _version->client_version() : GameVersion::build_client_version();
  p["content_version"] = _version ? _version->content_version() : "";
  return p;
}

void ErrorReports::drain() {
  // While a post is in flight its callback carries on with the queue, so a new report only has to
  // be added.
  if (_sending || _queue.empty()) return;
  _sending = true;
  send_front();
}

void ErrorReports::send_front() {
  if (_queue.empty() || !_sender) {
    _queue.clear();
    _sending = false;
    return;
  }
  // The answer may come after the service is gone; the callback then does nothing.
  QPointer<ErrorReports> self(this);
  const Dict body = _queue.front().payload;
  _sender->post_error(body, [self](bool ok) {
    if (!self || self->_queue.empty()) return;
    const std::string key = self->_queue.front().key;
    // New reports join at the back, so the front is still the one just answered, provided the
    // sender calls back once per post.
    self->_queue.pop_front();
    if (ok) {
      ConfigFile cfg;
      if (cfg.load(self->state_path) != ConfigFile::LoadStatus::Unreadable) {
        Dict sent = Dict::object();
        // Uses the day of the answer: a report queued before midnight and answered after it starts
        // the new day's set.
        if (cfg.get_str(SECTION, "day", "") == self->today_text()) sent = cfg.get(SECTION, "sent", Dict::object());
        if (!sent.is_object()) sent = Dict::object();
        sent[key] = true;
        cfg.set(SECTION, "day", self->today_text());
        cfg.set(SECTION, "sent", sent);
        cfg.save(self->state_path);
      }
    }
    // A failed send is dropped, neither retried nor counted.
    if (self->_queue.empty()) self->_sending = false;
    else self->send_front();
  });
}

void ErrorReports::on_window_close() {
  if (!_enabled) return;
  note("window close requested");
  write_tail();
  mark_session(false);
}

void ErrorReports::on_app_paused(int game_phase) {
  if (!_enabled) return;
  note("application paused; game_phase=" + std::to_string(game_phase));
  write_tail();
  // A process killed while paused thus leaves a closed session and no unclean_exit report;
  // on_app_resumed() opens it again.
  mark_session(false);
}

void ErrorReports::on_app_resumed(int game_phase) {
  if (!_enabled) return;
  note("application resumed; game_phase=" + std::to_string(game_phase));
  mark_session(true);
}

// Names a problem by its kind and first line with numbers masked, so "Bad slot 12 at 0x7ffe" and
// "Bad slot 7 at 0x10" both become "Bad slot # at #" and count as one.
std::string ErrorReports::message_key(const std::string& kind, const std::string& message) {
  const std::string line = message.substr(0, message.find('\n'));
  std::string masked;
  for (size_t i = 0; i < line.size();) {
    // Tried before plain digits, or "0x7ffe" would become "#x#ffe" and keep the letters that vary.
    // A "0x" with no hex digit after it falls through to the digit branch.
    if (line.compare(i, 2, "0x") == 0 && i + 2 < line.size() && hex_digit(line[i + 2])) {
      i += 2;
      while (i < line.size() && hex_digit(line[i])) ++i;
      masked += '#';
    } else if (line[i] >= '0' && line[i] <= '9') {
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      masked += '#';
    } else {
      masked += line[i++];
    }
  }
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(kind + "|" + masked), QCryptographicHash::Sha1).toHex();
  // 16 hex digits, the first 64 bits of the digest.
  return digest.left(16).toStdString();
}

std::string ErrorReports::scrub(const std::string& text) {
  // The user's folder name after a home-folder prefix becomes "~". One pass
  // over the text, so no line, however long, costs more than its length.
  std::string named;
  named.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t prefix = home_prefix_at(text, i);
    if (prefix == 0) {
      named += text[i++];
      continue;
    }
    // The prefix stays and only the name goes: "/home/ann/save" becomes "/home/~/save". Scrubbing
    // that again changes nothing, which matters because ring lines pass through here twice.
    named.append(text, i, prefix);
    named += '~';
    i += prefix;
    while (i < text.size() && user_name_char(text[i])) ++i;
  }
  // Runs of 32 or more token characters: keys, tokens, long digests.
  std::string out;
  out.reserve(named.size());
  for (size_t i = 0; i < named.size();) {
    if (!token_char(static_cast<unsigned char>(named[i]))) {
      out += named[i++];
      continue;
    }
    size_t j = i;
    while (j < named.size() && token_char(static_cast<unsigned char>(named[j]))) ++j;
    if (j - i >= 32) out += "<\xE2\x80\xA6>";
    else out.append(named, i, j - i);
    i = j;
  }
  return out;
}

std::string ErrorReports::device_summary() const {
  char memory[32];
  // The figure the system gives for this process's resident memory.
  double mib = 0.0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    long pages = 0, resident = 0;
    // The second field counts resident pages, taken as 4096 bytes each: 25600 pages give 100.0
    // MiB. Where the file does not exist the figure stays 0.0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2) mib = resident * 4096.0 / 1048576.0;
    std::fclose(f);
  }
  std::snprintf(memory, sizeof memory, "%.1f", mib);
  const std::string client = _version ? _version->client_version() : GameVersion::build_client_version();
  const std::string content = _version ? _version->content_version() : "";
  // A desktop reports no device model; its processor kind stands in (never
  // the host name, which names the player's machine).
  return "os=" + QSysInfo::productType().toStdString() + " " + QSysInfo::productVersion().toStdString() +
         "; model=" + QSysInfo::currentCpuArchitecture().toStdString() + "; client=" + client +
         "; content=" + content + "; static_memory=" + memory + " MiB";
}
