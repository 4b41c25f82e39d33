/*
 * Builds, measures and paints ability chips and fits a row or column of them into a given length.
 * Every setter that changes something ends in rebuild(), which creates real chips for one count
 * and detail level after another, adds up their computed sizes and keeps the first set that fits.
 * A chip settles its texts and pictures in its constructor, then measures itself, so painting only
 * replays the same arithmetic. Measuring and painting must therefore change together. Pictures
 * come from AbilityIcons, and the inline chip is a separate fixed-size widget that shares the
 * panel and text helpers.
 */
#include "screens/card/ability_icon_bar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "model/data/ability_text.h"
#include "screens/card/ability_icons.h"
#include "screens/card/card_ui.h"
#include "screens/card/long_press.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"

namespace {

// Measuring and painting both take their font from here, so a text is drawn at the width that was
// reserved for it.
QFont ui_font(int px) {
  QFont f;
  f.setPixelSize(px);
  f.setBold(true);
  return f;
}

double text_width(const QString& s, int px) { return QFontMetricsF(ui_font(px)).horizontalAdvance(s); }
double line_height(int px) { return QFontMetricsF(ui_font(px)).height(); }

// Draws the text as a path, centred in the box. The baseline lies half of ascent minus descent
// below the centre: with ascent 12, descent 4 and a centre at 10 it is 14, so the text spans 2 to
// 18. The black stroke goes first and the fill covers its inner half, which leaves about one pixel
// of outline; in the other order the stroke would eat into thin letters.
void outlined_text(QPainter& p, const QRectF& box, const QString& s, int px, const QColor& fill) {
  const QFont f = ui_font(px);
  const QFontMetricsF fm(f);
  const QPointF base(box.center().x() - fm.horizontalAdvance(s) / 2, box.center().y() + (fm.ascent() - fm.descent()) / 2);
  QPainterPath path;
  path.addText(base, f, s);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
}

// The picture scaled to fit the square, centred and kept in proportion.
void draw_glyph(QPainter& p, const QImage& img, const QRectF& square) {
  if (img.isNull()) return;
  QSizeF s = img.size();
  s.scale(square.size(), Qt::KeepAspectRatio);
  p.drawImage(QRectF(square.center().x() - s.width() / 2, square.center().y() - s.height() / 2, s.width(), s.height()),
              img);
}

// The half-pixel inset puts the one-pixel border on pixel centres, which keeps it sharp and inside
// the widget.
void paint_panel(QPainter& p, const QRectF& r) {
  p.setPen(QPen(UITokens::BORDER_STRONG, 1));
  p.setBrush(AbilityChip::panel_fill());
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// The result can still be null when the fallback icon does not load either; draw_glyph then leaves
// the square empty and the chip keeps its size.
QImage picture_or_fallback(const QImage& img) {
  if (!img.isNull()) return img;
  const QImage* fb = AbilityIcons::fallback_texture();
  return fb ? *fb : QImage();
}

// When AbilityText has no sentence for the ability, the trigger and effect keys joined by a slash
// stand in.
QString tooltip_of(const AbilityData& a, const ContentRefs& content) {
  std::string line = AbilityText(content.i18n, content.cards).for_ability(&a);
  if (line.empty())
    line = AbilityText::trigger_key(a.get_trigger_label()) + " / " + AbilityText::effect_key(a.get_effect_label());
  return QString::fromStdString(line);
}

// The inline chip of a rules line: trigger, arrow, effect.
class InlineChip : public QWidget {
 public:
  InlineChip(QImage when, QImage what, int side, QWidget* parent)
      : QWidget(parent), _when(std::move(when)), _what(std::move(what)), _side(side) {
    setObjectName("InlineAbilityChip");
    // Mouse input passes through to the widget underneath, so the chip does not block the rules
    // line it sits in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    _arrow_w = text_width("→", AbilityChip::arrow_font_px(side));
    // The 6 is the two 3-pixel gaps around the arrow that paintEvent steps over, and the 4 is 2
    // pixels above and below the pictures. A side of 14 gives a height of 18 and a width of 40
    // plus the arrow, rounded up.
    setFixedSize(int(std::ceil(AbilityIconBar::CHIP_PAD * 2 + side * 2 + _arrow_w + 6)), side + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paint_panel(p, rect());
    double x = AbilityIconBar::CHIP_PAD;
    draw_glyph(p, _when, QRectF(x, 2, _side, _side));
    x += _side + 3;
    outlined_text(p, QRectF(x, 2, _arrow_w, _side), "→", AbilityChip::arrow_font_px(_side), UITokens::GOLD);
    x += _arrow_w + 3;
    draw_glyph(p, _what, QRectF(x, 2, _side, _side));
  }

 private:
  QImage _when, _what;
  int _side;
  double _arrow_w = 0;
};

}  // namespace

// ---- AbilityChip -----------------------------------------------------------

int AbilityChip::value_font_px(double g, bool column) {
  // Rounded down, with a floor that keeps small numbers readable. A 16-pixel glyph gives 9 in a
  // column and 11 in a row; the dense 14-pixel glyph gives 8 in a column.
  return column ? std::max(8, int(std::floor(0.6 * g))) : std::max(9, int(std::floor(0.7 * g)));
}

int AbilityChip::overflow_font_px(double g, bool column) {
  return column ? std::max(8, int(std::floor(0.6 * g))) : std::max(9, int(std::floor(0.75 * g)));
}

bool AbilityChip::value_fits_column(const QString& value, double g) {
  // The column chip is g plus 6 wide, so a value of up to g plus 3 still leaves about 1.5 pixels
  // on each side. An empty value does not count as fitting.
  return !value.isEmpty() && text_width(value, value_font_px(g, true)) <= g + 3;
}

QColor AbilityChip::panel_fill() { return QColor::fromRgbF(0.05f, 0.045f, 0.06f, 0.78f); }

// A positive overflow_count takes precedence and the ability is then not read. The ability is only
// read during construction, its texts and pictures being copied, so the chip keeps no pointer to
// the record.
AbilityChip::AbilityChip(const AbilityData* ability, const Look& look, int overflow_count, QWidget* parent)
    : QWidget(parent), _look(look), _overflow(overflow_count) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (_overflow > 0) {
    setObjectName("AbilityOverflowChip");
    _label = QString("+%1").arg(_overflow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  } else if (ability) {
    setObjectName("AbilityChip");
    UIAssetManager* assets = UIAssetManager::of(parent);
    // The trigger picture comes as a pointer that may be null, so it is turned into an image
    // before the fallback is applied.
    _when = picture_or_fallback(
        [&] {
          const QImage* t = AbilityIcons::trigger_texture(ability->get_trigger_label());
          return t ? *t : QImage();
        }());
    _what = picture_or_fallback(AbilityIcons::effect_texture(ability->get_effect_label(), ability->string_value, assets));
    _value = QString::fromStdString(AbilityIcons::value_text(ability));
    // A column chip cannot grow sideways for its number, so a value that is too wide is dropped
    // there; a row chip widens instead.
    _show_value = _look.values && !_value.isEmpty() && (!_look.column || value_fits_column(_value, _look.glyph));
    _tooltip = tooltip_of(*ability, ContentScope::of(parent));
    setToolTip(_tooltip);
    _long_press = new LongPress(this, [this] {
      if (!_tooltip.isEmpty())
        CardMatchHooks::of(this).show_tap_tooltip(_tooltip, mapToGlobal(rect().center()));
    });
  }
  // Comes last because the size depends on the label, the value and whether the value is shown.
  measure();
  resize(_size);
}

// Adds up the same parts that paintEvent draws. A row chip with a 16-pixel glyph and no value is 6
// + 32 + 6 + 13.6 = 57.6, so 58 wide and 20 high. A column chip with an arrow and no value is 4 +
// 32 + 1 + 8 + 1 = 46 high and 22 wide.
void AbilityChip::measure() {
  const double g = _look.glyph;
  const int pad = AbilityIconBar::CHIP_PAD;
  double w = 0, h = 0;
  if (is_overflow()) {
    const int px = overflow_font_px(g, _look.column);
    if (_look.column) {
      // At least as wide as the ability chips, so the column keeps an even edge unless the label
      // needs more room.
      w = std::max(g + 2 * pad, text_width(_label, px) + 2 * pad);
      h = 4 + line_height(px);
    } else {
      w = std::max<double>(AbilityIconBar::OVERFLOW_CHIP_RESERVE, text_width(_label, px) + 2 * pad);
      h = g + 4;
    }
  } else if (_look.column) {
    w = g + 2 * pad;
    h = 4 + 2 * g + AbilityIconBar::COLUMN_CHIP_GAP;
    if (_look.arrows) h += arrow_height(g) + AbilityIconBar::COLUMN_CHIP_GAP;
    if (_show_value) h += AbilityIconBar::COLUMN_CHIP_GAP + line_height(value_font_px(g, true));
  } else {
    w = 2 * pad + 2 * g + 2 * AbilityIconBar::CHIP_GAP + row_arrow_width(g);
    if (_show_value) w += AbilityIconBar::CHIP_GAP + text_width(_value, value_font_px(g, false));
    h = g + 4;
  }
  // Rounds up so that nothing is cut off; the tiny subtraction stops floating-point noise just
  // above a whole number from adding a pixel.
  _size = QSize(int(std::ceil(w - 1e-6)), int(std::ceil(h - 1e-6)));
}

void AbilityChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  paint_panel(p, rect());
  const double g = _look.glyph;
  const int pad = AbilityIconBar::CHIP_PAD;
  if (is_overflow()) {
    outlined_text(p, rect(), _label, overflow_font_px(g, _look.column), UITokens::GOLD_HOVER);
    return;
  }
  if (_look.column) {
    double y = 2;
    draw_glyph(p, _when, QRectF(pad, y, g, g));
    y += g + AbilityIconBar::COLUMN_CHIP_GAP;
    if (_look.arrows) {
      const double ah = arrow_height(g);
      if (const QImage* arrow = AbilityIcons::arrow_down_texture()) {
        p.drawImage(QRectF(pad, y, g, ah), *arrow);
      }
      // Advances even when the arrow picture is missing, since measure() has reserved its height.
      y += ah + AbilityIconBar::COLUMN_CHIP_GAP;
    }
    draw_glyph(p, _what, QRectF(pad, y, g, g));
    y += g;
    if (_show_value) {
      const int px = value_font_px(g, true);
      outlined_text(p, QRectF(0, y + AbilityIconBar::COLUMN_CHIP_GAP, width(), line_height(px)), _value, px,
                    UITokens::GOLD_HOVER);
    }
    return;
  }
  double x = pad;
  draw_glyph(p, _when, QRectF(x, 2, g, g));
  x += g + AbilityIconBar::CHIP_GAP;
  // The row layout does not consult the arrows flag: both row tiers set it, and measure() always
  // counts the arrow's width.
  outlined_text(p, QRectF(x, 2, row_arrow_width(g), g), "→", arrow_font_px(g), UITokens::GOLD);
  x += row_arrow_width(g) + AbilityIconBar::CHIP_GAP;
  draw_glyph(p, _what, QRectF(x, 2, g, g));
  x += g + AbilityIconBar::CHIP_GAP;
  if (_show_value) {
    const int px = value_font_px(g, false);
    outlined_text(p, QRectF(x, 2, text_width(_value, px), g), _value, px, UITokens::GOLD_HOVER);
  }
}

// A chip without a long-press helper ignores the event, which lets Qt offer it to the parent
// widget. Move and release follow the same rule.
void AbilityChip::mousePressEvent(QMouseEvent* event) {
  if (!_long_press) {
    event->ignore();
    return;
  }
  _long_press->press(event);
}

void AbilityChip::mouseMoveEvent(QMouseEvent* event) {
  if (_long_press) _long_press->move(event); else event->ignore();
}

void AbilityChip::mouseReleaseEvent(QMouseEvent* event) {
  if (_long_press) _long_press->release(event); else event->ignore();
}

// ---- AbilityIconBar --------------------------------------------------------

AbilityIconBar::AbilityIconBar(QWidget* parent) : QWidget(parent) {
  // Stays hidden until rebuild() has at least one ability to show.
  setObjectName("AbilityIconBar");
  setAttribute(Qt::WA_TranslucentBackground);
  hide();
}

void AbilityIconBar::setup(const std::vector<AbilityData>& abilities) {
  _abilities = abilities;
  rebuild();
}

// Anything but an array yields no records, which empties and hides the bar.
void AbilityIconBar::setup(const Dict& abilities) {
  std::vector<AbilityData> records;
  if (abilities.is_array())
    for (const Dict& entry : abilities)
      if (entry.is_object()) records.push_back(AbilityData::from_dictionary(entry));
  setup(records);
}

// Clamped to 16 to 24 before the comparison, so asking for 40 twice rebuilds once at most. The
// comparison is with the last accepted size, so small steps still take effect once they add up to
// half a pixel.
void AbilityIconBar::set_glyph_size(double px) {
  const double g = std::clamp(px, double(GLYPH_MIN_PX), double(GLYPH_MAX_PX));
  if (std::abs(g - _glyph) < 0.5) return;
  _glyph = g;
  rebuild();
}

void AbilityIconBar::set_vertical_layout(bool enabled) {
  if (_vertical == enabled) return;
  _vertical = enabled;
  rebuild();
}

// A negative length means no limit, which is the initial state. Changes under one pixel are
// ignored to spare a full rebuild while the host is being resized.
void AbilityIconBar::set_available_length(double px) {
  if (std::abs(px - _available) < 1.0) return;
  _available = px;
  rebuild();
}

// Ordered from most to least detail, as rebuild() takes the first that fits. A row can only give
// up its values; a column gives up values, then arrows, then shrinks the glyph to 14, below the
// minimum that set_glyph_size allows.
std::vector<AbilityChip::Look> AbilityIconBar::tiers() const {
  if (!_vertical) return {{_glyph, true, true, false}, {_glyph, false, true, false}};
  return {{_glyph, true, true, true},
          {_glyph, false, true, true},
          {_glyph, false, false, true},
          {double(GLYPH_DENSE_PX), false, false, true}};
}

std::vector<AbilityChip*> AbilityIconBar::chips() const {
  std::vector<AbilityChip*> out;
  for (AbilityChip* c : _chips)
    if (!c->is_overflow()) out.push_back(c);
  return out;
}

AbilityChip* AbilityIconBar::overflow_chip() const {
  for (AbilityChip* c : _chips)
    if (c->is_overflow()) return c;
  return nullptr;
}

// Separators count only between chips: three row chips of 58 take 174 + 2 * 4 = 182.
double AbilityIconBar::content_length() const {
  double total = 0;
  for (AbilityChip* c : _chips) total += c->length();
  if (_chips.size() > 1) total += double(_chips.size() - 1) * (_vertical ? COLUMN_SEP : BAR_SEP);
  return total;
}

void AbilityIconBar::clear_chips() {
  // At once, not deferred, so that the next measurement sees only new chips.
  for (AbilityChip* c : _chips) delete c;
  _chips.clear();
}

// Builds the first n chips for real and measures them, adding an overflow chip for the rest; six
// abilities with n = 4 end in "+2". The overflow chip counts towards the length. A failed attempt
// removes its chips, while a forced one keeps them whatever their length.
bool AbilityIconBar::try_layout(int n, const AbilityChip::Look& tier, bool force) {
  _tier = tier;
  clear_chips();
  for (int i = 0; i < n; ++i) _chips.push_back(new AbilityChip(&_abilities[size_t(i)], tier, 0, this));
  const int left_out = int(_abilities.size()) - n;
  if (left_out > 0) _chips.push_back(new AbilityChip(nullptr, tier, left_out, this));
  // Chip sizes are computed from the fonts and glyphs, so the same answer
  // holds before and after the bar is in a window.
  if (force || _available < 0 || content_length() <= _available + 0.5) return true;
  clear_chips();
  return false;
}

void AbilityIconBar::rebuild() {
  // A nested call returns at once, so the chip list is not cleared while an outer call is still
  // filling it.
  if (_rebuilding) return;
  _rebuilding = true;
  ++_rebuilds;
  clear_chips();
  if (_abilities.empty()) {
    hide();
    _rebuilding = false;
    return;
  }
  const auto all = tiers();
  bool placed = false;
  // The count is the outer loop, so every tier is tried before a chip is given up. Six abilities
  // in a row go through 4 with values, 4 without, 3 with values, and so on.
  for (int n = std::min<int>(int(_abilities.size()), MAX_ICONS); n >= 1 && !placed; --n)
    for (const auto& tier : all)
      if ((placed = try_layout(n, tier, false))) break;
  // Not even one chip of the densest tier fits: show it anyway; the host clips.
  if (!placed) try_layout(1, all.back(), true);
  place_chips();
  // Qt leaves a child hidden when it is created under a parent that is already visible, so each
  // new chip is shown explicitly.
  for (AbilityChip* c : _chips) c->show();
  show();
  _rebuilding = false;
}

void AbilityIconBar::place_chips() {
  if (_vertical) {
    int y = 0;
    for (AbilityChip* c : _chips) {
      c->move(0, y);
      y += c->height() + COLUMN_SEP;
    }
    return;
  }
  const double total = content_length();
  // Centres the row: 182 pixels of chips in a bar of 200 start at 9. When the chips are wider than
  // the bar the start is negative and both ends overhang alike.
  double x = std::round((width() - total) / 2);
  for (AbilityChip* c : _chips) {
    c->move(int(x), (height() - c->height()) / 2);
    x += c->width() + BAR_SEP;
  }
}

// Only moves the chips. What fits depends on the length granted by the host, not on the widget's
// own size, so no rebuild is needed here.
void AbilityIconBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place_chips();
}

// Without a parent the caller owns the returned widget. The trigger picture is copied into the
// chip, so it does not depend on the icon cache afterwards.
QWidget* AbilityIconBar::make_inline_chip(const AbilityData* ability, int glyph_px, QWidget* parent) {
  if (!ability) return nullptr;
  const QImage* when = AbilityIcons::trigger_texture(ability->get_trigger_label());
  const QImage what =
      AbilityIcons::effect_texture(ability->get_effect_label(), ability->string_value, UIAssetManager::of(parent));
  if (!when || what.isNull()) return nullptr;
  return new InlineChip(*when, what, std::clamp(glyph_px, 10, 24), parent);
}
