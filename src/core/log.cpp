/*
 * Sends each log line to stderr and to the hooks kept in one process-wide hub, whose mutex guards
 * the hook list, the id counter and the echo flag. The level calls all end in write, which copies
 * the hooks under the lock and calls them after releasing it. LogCapture is a hook tied to an
 * object's lifetime: it collects lines and can turn the echo off meanwhile.
 */
#include "core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

struct LogHub {
  std::mutex mutex;
  std::vector<std::pair<int, Log::PlacedHook>> hooks;
  int next_id = 0;
  bool echo = true;
};

LogHub& hub() {
  static LogHub h;
  return h;
}

}  // namespace

const char* Log::level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

LogPlace LogPlace::of(const std::source_location& where) {
  return of(where.file_name(), static_cast<int>(where.line()), where.function_name());
}

LogPlace LogPlace::of(const char* file_path, int line, const char* function_signature) {
  LogPlace p;
  p.file = file_path ? file_path : "";
  // The file's own name: the folders differ between machines, and a long
  // path would read as a token to the reports' scrubber.
  if (const size_t slash = p.file.find_last_of("/\\"); slash != std::string::npos) p.file.erase(0, slash + 1);
  p.line = line;
  p.function = function_signature ? function_signature : "";
  // "void Ns::Class::name(args) const" -> "Ns::Class::name"
  if (const size_t paren = p.function.find('('); paren != std::string::npos) p.function.erase(paren);
  // Must follow the cut at the parenthesis: a space among the parameters or before a trailing
  // const would otherwise be taken for the one before the name.
  if (const size_t space = p.function.rfind(' '); space != std::string::npos) p.function.erase(0, space + 1);
  return p;
}

std::string LogPlace::text() const {
  if (file.empty()) return "?";
  std::string out = file + ":" + std::to_string(line);
  if (!function.empty()) out += " @ " + function + "()";
  return out;
}

// Passes no place, so placed hooks get an empty one, whose text is "?".
void Log::info(const std::string& message) { write(LogLevel::Info, message); }
void Log::warning(const std::string& message, std::source_location where) {
  write(LogLevel::Warning, message, LogPlace::of(where));
}
void Log::error(const std::string& message, std::source_location where) {
  write(LogLevel::Error, message, LogPlace::of(where));
}

void Log::write(LogLevel level, const std::string& message, const LogPlace& place) {
  std::vector<PlacedHook> hooks;
  bool echo;
  {
    // One thread cannot lock this mutex twice, so a hook that logs or changes the hooks has to run
    // after its release. Hooks added or removed meanwhile count from the next line.
    std::lock_guard lock(hub().mutex);
    for (auto& [id, h] : hub().hooks) hooks.push_back(h);
    echo = hub().echo;
  }
  if (echo) std::fprintf(stderr, "%s %s\n", level_name(level), message.c_str());
  for (auto& h : hooks) h(level, message, place);
}

int Log::add_hook(Hook hook) {
  // The wrapper drops the place, so both kinds of hook share one list and one calling order.
  return add_placed_hook([hook = std::move(hook)](LogLevel level, const std::string& line, const LogPlace&) {
    hook(level, line);
  });
}

int Log::add_placed_hook(PlacedHook hook) {
  std::lock_guard lock(hub().mutex);
  // Ids start at 1 and count up, so the -1 a LogCapture begins with matches no hook.
  int id = ++hub().next_id;
  hub().hooks.emplace_back(id, std::move(hook));
  return id;
}

void Log::remove_hook(int id) {
  std::lock_guard lock(hub().mutex);
  auto& v = hub().hooks;
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

void Log::set_echo(bool echo) {
  std::lock_guard lock(hub().mutex);
  hub().echo = echo;
}

namespace {
// Silencing nests: the echo comes back when the last silencing capture ends.
int& silence_depth() {
  static int depth = 0;
  return depth;
}
}  // namespace

LogCapture::LogCapture(bool silence) {
  // The hook holds this, so the object must stay at its address until the destructor removes the
  // hook.
  _hook_id = Log::add_hook([this](LogLevel level, const std::string& text) { _lines.push_back({level, text}); });
  if (silence) {
    _silenced = true;
    if (silence_depth()++ == 0) Log::set_echo(false);
  }
}

LogCapture::~LogCapture() {
  Log::remove_hook(_hook_id);
  // Two nested silencing captures bring the depth to 2; the inner one's end leaves 1 and the echo
  // off, the outer one's reaches 0 and turns it on.
  if (_silenced && --silence_depth() == 0) Log::set_echo(true);
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& l : _lines)
    if (l.level == level) out.push_back(l.text);
  return out;
}

// Matches text anywhere within a line of exactly this level, not of higher ones.
bool LogCapture::contains(LogLevel level, const std::string& text) const {
  for (const auto& l : _lines)
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

int LogCapture::count(LogLevel level) const {
  int n = 0;
  for (const auto& l : _lines)
    if (l.level == level) ++n;
  return n;
}
