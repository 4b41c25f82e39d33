/*
 * Supplies the menus' shared look: scaling from a reference size, cached font variations, text
 * styling, stripped buttons, outline boxes and gradient pictures. Fonts are built in two steps, a
 * base per face and then a variation per weight, spacing and feature, both kept in static maps.
 * style_text() and qfont() turn such a font into a QFont and have a fallback when it isn't valid.
 */
#include "screens/theme/menu_style.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "screens/theme/button_juice.h"
#include "screens/theme/flat_style.h"
#include "screens/theme/ui_tokens.h"

namespace {

// A picture that fills its parent and follows its size.
class GradientRect : public QWidget {
 public:
  // Takes the parent's size at once and then follows it through an event filter; without a parent
  // it keeps its own geometry. Mouse events pass through to what lies beneath.
  GradientRect(const QImage& tex, QWidget* parent) : QWidget(parent), _tex(tex) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent) {
      setGeometry(parent->rect());
      parent->installEventFilter(this);
    }
  }
  const QImage& texture() const { return _tex; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), _tex);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The resize is observed, not consumed, so the parent still handles it.
    return QWidget::eventFilter(watched, event);
  }

 private:
  QImage _tex;
};

const GameFont& base_font(const QString& face) {
  // The base of each face, made once and kept for the run.
  static std::map<QString, GameFont> bases;
  // Entries of a std::map stay in place when others are added, so the returned reference remains
  // valid.
  auto it = bases.find(face);
  if (it != bases.end()) return it->second;
  std::optional<GameFont> made = face == "display" ? UITokens::make_display_font(500)
                                 : face == "italic" ? UITokens::make_display_italic_font(500)
                                                    : UITokens::make_body_font(false, 500, 0);
  // Just the family, fallbacks and source are taken over; variation() sets weight, spacing and
  // features. A face that couldn't be made is kept as an empty base and not tried again.
  GameFont base;
  if (made) {
    base.family = made->family;
    base.fallbacks = made->fallbacks;
    base.source_path = made->source_path;
  }
  return bases.emplace(face, base).first->second;
}

}  // namespace

double MenuStyle::scale_for(QSizeF view) {
  // The smaller ratio makes the design fit both ways: full width but 0.7 of the height gives 0.7.
  const double k = std::min(view.width() / REFERENCE_W, view.height() / REFERENCE_H);
  return std::clamp(k, 0.5, 1.6);
}

int MenuStyle::fs(double design, double k, double min_px) {
  // The minimum is applied before rounding: design 20 at k 0.5 is 10, but a min_px of 12 makes it
  // 12.
  return static_cast<int>(std::round(std::max(min_px, design * k)));
}

MenuStyle::Font MenuStyle::variation(const QString& face, int weight, int spacing, uint32_t feature) {
  using Key = std::tuple<QString, int, int, uint32_t>;
  static std::map<Key, Font> cache;
  const Key key{face, weight, spacing, feature};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Changes go to a copy, leaving the base clean for other variations. Equal arguments later
  // return this same shared font.
  auto font = std::make_shared<GameFont>(base_font(face));
  font->is_variation = true;
  font->variations[TAG_WGHT] = weight;
  // A feature of 0 means none.
  if (feature) font->features[feature] = 1;
  font->spacing_glyph = spacing;
  return cache.emplace(key, font).first->second;
}

MenuStyle::Font MenuStyle::display(int weight, int spacing) { return variation("display", weight, spacing, TAG_LNUM); }
MenuStyle::Font MenuStyle::italic(int weight, int spacing) { return variation("italic", weight, spacing, TAG_LNUM); }
MenuStyle::Font MenuStyle::body(int weight, int spacing, bool tabular) {
  // Clamping before the lookup lets weights 800 and 900 share one cache entry.
  return variation("body", std::clamp(weight, 200, 800), spacing, tabular ? TAG_TNUM : 0);
}

void MenuStyle::style_text(QWidget* node, const Font& font, int size, const QColor& color) {
  if (!node) return;
  QFont f = font && font->valid() ? font->to_qfont(size) : node->font();
  // Needed for the fallback, where the widget's own font still has its old size.
  f.setPixelSize(size);
  node->setFont(f);
  QPalette pal = node->palette();
  // Labels and buttons read their text colour from different palette roles, so one call sets them
  // all.
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::ButtonText, color);
  pal.setColor(QPalette::Text, color);
  node->setPalette(pal);
}

QLabel* MenuStyle::make_label(const QString& text, const Font& font, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  style_text(label, font, size, color);
  return label;
}

QColor MenuStyle::mix(const QColor& a, const QColor& b, double t) {
  // Outside 0 to 1 the result is one of the end colours. Alpha is mixed too: 0.2 to 0.8 at t =
  // 0.25 gives 0.35.
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QFont MenuStyle::qfont(const Font& font, int px_size) {
  // Qt accepts only pixel sizes above zero.
  px_size = std::max(1, px_size);
  if (font && font->valid()) return font->to_qfont(px_size);
  // No packaged face: the system font at the size and weight asked for.
  QFont f;
  f.setPixelSize(px_size);
  if (font) f.setWeight(QFont::Weight(std::clamp(font->weight(), 100, 900)));
  if (font && font->spacing_glyph != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, font->spacing_glyph);
  return f;
}

void MenuStyle::strip_button(QAbstractButton* button) {
  if (!button) return;
  if (auto* push = qobject_cast<QPushButton*>(button)) push->setFlat(true);
  // The selectors name QPushButton, so other kinds of button are not restyled by this sheet.
  button->setStyleSheet(
      "QPushButton, QPushButton:hover, QPushButton:pressed, QPushButton:disabled, QPushButton:focus,"
      " QPushButton:hover:pressed { background: transparent; border: none; padding: 0; }");
}

void MenuStyle::bare_button(QAbstractButton* button) {
  if (!button) return;
  strip_button(button);
  // Neither Tab nor a click gives the button keyboard focus.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setProperty(ButtonJuice::NO_JUICE, true);
}

std::shared_ptr<FlatStyle> MenuStyle::rim_box(int radius, const QColor& border, const QColor& bg, int border_w) {
  auto s = std::make_shared<FlatStyle>();
  s->bg_color = bg;
  // With a fully transparent background the centre is left out and just the border remains.
  s->draw_center = bg.alphaF() > 0.0;
  s->border_color = border;
  s->set_border_width_all(border_w);
  s->corner_radius = radius;
  s->anti_aliased = true;
  return s;
}

QImage MenuStyle::gradient_tex(QPointF from, QPointF to, const std::vector<std::pair<double, QColor>>& stops,
                               bool radial, int size_px) {
  QImage img(size_px, size_px, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  QGradientStops qs;
  for (const auto& [at, c] : stops) qs.push_back({std::clamp(at, 0.0, 1.0), c});
  QPainter p(&img);
  // from and to are fractions of the picture's side. For a radial gradient, from is the centre and
  // the distance to to is the radius: (0.5, 0.5) to (1, 0.5) at 64 pixels gives centre 32, 32 and
  // radius 32. Past the last stop its colour continues.
  const QPointF a(from.x() * size_px, from.y() * size_px), b(to.x() * size_px, to.y() * size_px);
  if (radial) {
    QRadialGradient g(a, std::hypot(b.x() - a.x(), b.y() - a.y()));
    g.setStops(qs);
    p.fillRect(img.rect(), g);
  } else {
    QLinearGradient g(a, b);
    g.setStops(qs);
    p.fillRect(img.rect(), g);
  }
  return img;
}

// The parent owns the new widget; with a null parent the caller does.
QWidget* MenuStyle::gradient_rect(const QImage& tex, QWidget* parent) { return new GradientRect(tex, parent); }
