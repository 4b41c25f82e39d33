/*
 * Supplies fonts, labels and shortened texts to the table widgets. Fonts are built by make_font on
 * first request and kept in one shared cache; label takes its font from there and sets the pixel
 * size on its own copy. The text and ratio helpers keep no game state.
 */
#include "screens/table/rail_style.h"

#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <tuple>

#include "screens/theme/ui_tokens.h"

namespace {

using FontKey = std::tuple<QString, int, int>;

std::map<FontKey, QFont>& font_cache() {
  static std::map<FontKey, QFont> cache;
  return cache;
}

// Falls back to the default QFont when the theme has no valid face, and then applies the weight
// itself, limited to 100 to 900. Letter spacing is used for the body kind only.
QFont make_font(const QString& kind, int weight, int spacing) {
  std::optional<GameFont> face;
  if (kind == "numeral") face = UITokens::make_numeral_font(weight);
  else if (kind == "display") face = UITokens::make_display_font(weight);
  else face = UITokens::make_body_font(true, weight, spacing);
  // The size is set by whoever uses the font.
  QFont f = face && face->valid() ? face->to_qfont(UITokens::FONT_BODY) : QFont();
  if (!face || !face->valid()) {
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    if (kind != "numeral" && kind != "display") f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  }
  return f;
}

}  // namespace

// Returned by value, so a caller may set a size without changing the cached font.
QFont RailStyle::font(const QString& kind, int weight, int spacing) {
  FontKey key{kind, weight, spacing};
  auto& cache = font_cache();
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make_font(kind, weight, spacing)).first;
  return it->second;
}

int RailStyle::cached_font_count() { return int(font_cache().size()); }

// The label has no parent yet; the caller owns it until a layout or parent takes it.
QLabel* RailStyle::label(const QString& node_name, int px, const QColor& color, const QString& kind, int weight,
                         int spacing) {
  auto* l = new QLabel();
  l->setObjectName(node_name);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A parent's style sheet must not paint a box behind the text.
  l->setStyleSheet("background: transparent;");
  QFont f = font(kind, weight, spacing);
  // Qt accepts only pixel sizes above zero.
  f.setPixelSize(std::max(1, px));
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

// Values outside 1 to 10 come back as plain digits, so 11 gives "11".
QString RailStyle::roman(int value) {
  static const char* numerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
  if (value >= 1 && value <= 10) return numerals[value - 1];
  return QString::number(value);
}

double RailStyle::hp_ratio(double hp, double max_hp) {
  // Avoids a division by zero: without a maximum, any hit points count as full.
  if (max_hp <= 0) return hp > 0 ? 1.0 : 0.0;
  return std::clamp(hp / max_hp, 0.0, 1.0);
}

QString RailStyle::bb_safe(const QString& text) {
  QString out = text;
  return out.replace("[", "[lb]");
}

// Keeps a trailing number and shortens what stands before it. With limit 10, "Ashen Warden 2" sets
// " 2" aside, leaves 8 characters, and becomes "Ashen 2".
QString RailStyle::short_name(const QString& display, int limit) {
  QString text = display.trimmed();
  if (text.size() <= limit) return text;
  QString suffix;
  static const QRegularExpression whole_number("^[+-]?\\d+$");
  int last_blank = text.lastIndexOf(' ');
  if (last_blank >= 0 && whole_number.match(text.mid(last_blank + 1)).hasMatch()) {
    suffix = " " + text.mid(last_blank + 1);
    text = text.left(last_blank).trimmed();
    limit -= int(suffix.size());
    if (text.size() <= limit) return text + suffix;
  }
  QString first = text.section(' ', 0, 0, QString::SectionSkipEmpty);
  // A first word under four letters says too little, so the text is cut instead: "Al Montgomery"
  // becomes "Al Montgo…".
  if (first.size() >= 4 && first.size() <= limit) return first + suffix;
  return (limit - 1 >= 1 ? text.left(limit - 1) : QString()) + QString::fromUtf8("…") + suffix;
}
