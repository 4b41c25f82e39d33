#pragma once
// Warnings and errors begin with the class name and a colon ("CardDatabase: ...").
// A capture hook sees every line (error reports keep a tail of them; tests
// read what a loader said).
#include <functional>
#include <source_location>
#include <string>
#include <vector>

enum class LogLevel { Info, Warning, Error };

// Where a line was written, for the error reports' "at:" line.
struct LogPlace {
  std::string file;      // the source file's name
  int line = 0;
  std::string function;  // the bare name, without return type or parameters
  static LogPlace of(const std::source_location& where);
  // From a compiler's file path and function signature (either may be null).
  static LogPlace of(const char* file_path, int line, const char* function_signature);
  // "file:line @ function()", or "?" when nothing is known.
  std::string text() const;
};

class Log {
 public:
  using Hook = std::function<void(LogLevel, const std::string&)>;
  using PlacedHook = std::function<void(LogLevel, const std::string&, const LogPlace&)>;

  static void info(const std::string& message);
  static void warning(const std::string& message, std::source_location where = std::source_location::current());
  static void error(const std::string& message, std::source_location where = std::source_location::current());
  static void write(LogLevel level, const std::string& message, const LogPlace& place = {});

  // Returns a hook id; hooks run in the order added, on the thread that logs.
  static int add_hook(Hook hook);
  // The same, with the place each warning or error was written at.
  static int add_placed_hook(PlacedHook hook);
  static void remove_hook(int id);
  // Whether lines are also printed to stderr (on by default).
  static void set_echo(bool echo);
  static const char* level_name(LogLevel level);
};

// Collects the log lines written while it lives; used by tests and by the
// content checker.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool silence = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return _lines; }
  std::vector<std::string> texts(LogLevel level) const;
  bool contains(LogLevel level, const std::string& text) const;
  int count(LogLevel level) const;
  void clear() { _lines.clear(); }

 private:
  std::vector<Line> _lines;
  int _hook_id = -1;
  bool _silenced = false;
};
