#pragma once
// Text helpers the home widgets share: lookups that show the key when the
// table has none, plain tooltips, and fitting text to a width.
#include <QFont>
#include <QString>
#include <QStringList>

#include "core/dict.h"

class I18nManager;

// What the home widgets read texts from; null shows the keys themselves.
struct HomeTexts {
  const I18nManager* i18n = nullptr;

  QString text(const std::string& key, const Dict& params = Dict::object()) const;
};

// A tooltip that shows the text as it stands, never as markup.
QString plain_tooltip(const QString& text);
// The text cut with an ellipsis to fit width px in font.
QString elide_text(const QString& text, const QFont& font, int width);
// Word-wrapped lines of text in font at width px, at most max_lines; the last
// kept line is cut with an ellipsis when text remains.
QStringList wrap_lines(const QString& text, const QFont& font, int width, int max_lines);
