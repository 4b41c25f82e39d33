/*
 * Looks up and fits text for the home widgets without keeping state; without a translation table,
 * the key itself is run through the formatter, so its parameters are still filled in.
 */
#include "screens/home/home_texts.h"

#include <QFontMetrics>
#include <algorithm>

#include "model/data/i18n_manager.h"

QString HomeTexts::text(const std::string& key, const Dict& params) const {
  if (!i18n) return QString::fromStdString(I18nManager::format(key, params));
  return QString::fromStdString(i18n->t(key, params, key));
}

QString plain_tooltip(const QString& text) {
  return text.isEmpty() ? QString() : "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
}

QString elide_text(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

QStringList wrap_lines(const QString& text, const QFont& font, int width, int max_lines) {
  QStringList lines;
  if (text.isEmpty() || max_lines <= 0) return lines;
  const QFontMetrics fm(font);
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  QString line;
  qsizetype i = 0;
  // Stops one line short of the limit so that the rest can go on the last line. With max_lines 2,
  // the first word that does not fit closes line one and opens line two, and the remaining words
  // are appended unmeasured; with max_lines 1 the loop never runs.
  for (; i < words.size() && lines.size() < max_lines - 1; ++i) {
    const QString trial = line.isEmpty() ? words[i] : line + ' ' + words[i];
    if (line.isEmpty() || fm.horizontalAdvance(trial) <= width) {
      line = trial;
    } else {
      lines << fm.elidedText(line, Qt::ElideRight, width);
      line = words[i];
    }
  }
  // The last line takes everything left, cut with an ellipsis when too long.
  for (; i < words.size(); ++i) line += (line.isEmpty() ? "" : " ") + words[i];
  if (!line.isEmpty()) lines << fm.elidedText(line, Qt::ElideRight, width);
  return lines;
}
