/*
 * Limits how many request lines get printed in a time window. take prints lines until the budget
 * is spent, then only counts them, and flush turns those counts into one summary when the window
 * is over. take calls flush first, so a summary always precedes the first line of the next window.
 */
#include "dev_request_log.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr int KINDS_SHOWN = 8;
}

QStringList DevRequestLog::take(const QString& line, qint64 now_ms) {
  QStringList out = flush(now_ms);
  if (_window_start < 0) _window_start = now_ms;
  if (_printed < _budget) {
    _printed += 1;
    out.append(line);
    return out;
  }
  _held += 1;
  // The kinds of lines are few (a method and a route, or a message type); a
  // flood of distinct paths still keeps the table small.
  if (_held_by_line.contains(line) || _held_by_line.size() < 256) _held_by_line[line] += 1;
  return out;
}

QStringList DevRequestLog::flush(qint64 now_ms) {
  if (_window_start < 0 || now_ms - _window_start < _window_ms) return {};
  QStringList out;
  if (_held > 0) out.append(summary());
  // After a summary the next window starts at once; after a quiet one it waits for the next line.
  _window_start = _held > 0 ? now_ms : -1;
  _printed = 0;
  _held = 0;
  _held_by_line.clear();
  return out;
}

QString DevRequestLog::summary() const {
  std::vector<std::pair<QString, int>> kinds;
  for (auto it = _held_by_line.begin(); it != _held_by_line.end(); ++it) kinds.emplace_back(it.key(), it.value());
  // Ties go by text, since a QHash has no stable order.
  std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  QStringList parts;
  for (size_t i = 0; i < kinds.size() && i < KINDS_SHOWN; ++i)
    parts.append(QStringLiteral("%1 x%2").arg(kinds[i].first).arg(kinds[i].second));
  if (kinds.size() > KINDS_SHOWN) parts.append(QStringLiteral("..."));
  return QStringLiteral("(%1 more requests in %2 s: %3)").arg(_held).arg(_window_ms / 1000).arg(parts.join(u", "));
}
