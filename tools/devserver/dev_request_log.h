#pragma once
// What the server's standard error shows of its requests: every line while
// they come slowly, and past so many lines a window only a summary of what
// the rest were, so a busy server's log grows by a few lines a minute
// instead of one per message.
#include <QHash>
#include <QString>
#include <QStringList>

class DevRequestLog {
 public:
  DevRequestLog(int lines_per_window, qint64 window_ms)
      : _budget(qMax(0, lines_per_window)), _window_ms(qMax<qint64>(1, window_ms)) {}

  // The lines to print for this request line (none, the line, or a summary of the last window first).
  QStringList take(const QString& line, qint64 now_ms);
  // The summary of a window that has ended with lines held back, if any (a timer calls it when traffic stops).
  QStringList flush(qint64 now_ms);

 private:
  QString summary() const;

  int _budget;
  qint64 _window_ms;
  qint64 _window_start = -1;
  int _printed = 0, _held = 0;
  QHash<QString, int> _held_by_line;
};
