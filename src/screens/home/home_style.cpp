/*
 * Supplies the home widgets with sizes, fonts, colours and fitted text. A widget gets its scale
 * from the view with scale_for and passes it to fs for a pixel size, which the three font builders
 * take. These share one path that falls back to Qt's default font when the theme has no face.
 */
#include "screens/home/home_style.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/theme/button_juice.h"
#include "screens/theme/ui_tokens.h"

QString HomeTexts::text(const std::string& key, const Dict& params) const {
  if (!i18n) return QString::fromStdString(I18nManager::format(key, params));
  return QString::fromStdString(i18n->t(key, params, key));
}

double HomeStyle::scale_for(QSize view) {
  // The tighter side decides: 1280 x 900 gives min(0.8, 1.0) = 0.8, so a layout designed for 1600
  // x 900 still fits the width.
  const double k = std::min(view.width() / 1600.0, view.height() / 900.0);
  return std::clamp(k, 0.5, 1.6);
}

int HomeStyle::fs(double design, double k, double min_px) {
  // With the default minimum, a design size of 14 at scale 0.5 gives 7 and is raised to 10.
  return int(std::lround(std::max(min_px, design * k)));
}

namespace {
QFont with_spacing(QFont f, int spacing) {
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}
QFont from_face(const std::optional<GameFont>& face, int weight, int px_size) {
  // The size is held to at least 1 because Qt rejects pixel sizes of zero or less. The weight is
  // set on both paths, so the default font gets it too.
  QFont f = face ? face->to_qfont(std::max(1, px_size)) : QFont();
  if (!face) f.setPixelSize(std::max(1, px_size));
  f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
  return f;
}
}  // namespace

QFont HomeStyle::display(int weight, int px_size, int spacing) {
  return with_spacing(from_face(UITokens::make_display_font(weight), weight, px_size), spacing);
}

QFont HomeStyle::body(int weight, int px_size, int spacing) {
  // Clamped before the lookup, so the face asked for and the weight set on the font agree.
  weight = std::clamp(weight, 200, 800);
  return with_spacing(from_face(UITokens::make_body_font(false, weight, 0), weight, px_size), spacing);
}

QFont HomeStyle::italic(int weight, int px_size, int spacing) {
  return with_spacing(from_face(UITokens::make_display_italic_font(weight), weight, px_size), spacing);
}

void HomeStyle::strip_button(QAbstractButton* button) {
  // Only push buttons have a flat setting; the other steps apply to any abstract button.
  if (auto* push = qobject_cast<QPushButton*>(button)) push->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setProperty(ButtonJuice::NO_JUICE, true);
}

QColor HomeStyle::mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QString HomeStyle::plain_tooltip(const QString& text) {
  // The paragraph makes Qt read the string as rich text, where the escaped characters show
  // literally and the pre style keeps spaces and line breaks. Empty text stays empty, so no blank
  // tooltip appears.
  return text.isEmpty() ? QString() : "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
}

QString HomeStyle::elide(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

QStringList wrap_lines(const QString& text, const QFont& font, int width, int max_lines) {
  QStringList lines;
  if (text.isEmpty() || max_lines <= 0) return lines;
  const QFontMetrics fm(font);
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  QString line;
  qsizetype i = 0;
  for (; i < words.size() && lines.size() < max_lines - 1; ++i) {
    const QString trial = line.isEmpty() ? words[i] : line + ' ' + words[i];
    // The first word of a line is taken even when wider than the width, which ensures progress; it
    // is then elided on a line of its own.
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
