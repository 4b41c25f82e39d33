#pragma once
// Warnings and errors begin with the class name and a colon ("CardDatabase: ...").
// A capture hook sees every line (error reports keep a tail of them; tests
// read what a loader said).
#include <functional>
#include <string>
#include <vector>

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Hook = std::function<void(LogLevel, const std::string&)>;

  static void info(const std::string& message);
  static void warning(const std::string& message);
  static void error(const std::string& message);
  static void write(LogLevel level, const std::string& message);

  // Returns a hook id; hooks run in the order added, on the thread that logs.
  static int add_hook(Hook hook);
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
