/*
 * Paints a round button wholly from its stored state. Setters store a value and ask for a repaint,
 * or go through remeasure when the size depends on it; at paint time plate_key, icon_color and
 * caption_color turn the state into looks. Plate, icon, badge and key hint are all placed from
 * plate_centre, so they move as one when the button is pressed. Plate styles are built on first
 * use and shared by all tools through static caches.
 */
#include "screens/table/tavern_tool.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>

#include "screens/table/rail_style.h"
#include "screens/theme/glass_button_style.h"
#include "screens/theme/ui_tokens.h"

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

// Scales the alpha the colour already has rather than replacing it: 0.5 faded by 0.3 gives 0.15.
QColor faded(QColor c, double k) {
  c.setAlphaF(float(c.alphaF() * k));
  return c;
}

// Takes two or three colours: three get the stops 0, 0.5 and 1, any other count gets just 0 and 1.
std::shared_ptr<GlassButtonStyle> face(const std::vector<QColor>& colors, const QColor& outline, const QColor& rim,
                                       const QColor& glow, double glow_size, double glow_offset) {
  std::vector<double> offsets = colors.size() == 3 ? std::vector<double>{0, 0.5, 1} : std::vector<double>{0, 1};
  auto s = GlassButtonStyle::make_gradient(offsets, colors, outline, 0, 0);
  s->border_width = 1.3;
  s->rim_top = rim;
  s->highlight = QColor(0, 0, 0, 0);
  s->glow = glow;
  s->glow_size = glow_size;
  s->glow_offset = glow_offset;
  s->radius = 1000;  // clamped to a circle by the drawing
  return s;
}

// A key without a branch here, "normal" among them, gets the last, plain face. The glow has two
// uses: a coloured light without offset for hot, lit and frost plates, and a dark shadow with
// offset 3 for the normal and pressed ones.
std::shared_ptr<GlassButtonStyle> make_plate(const QString& key) {
  const QColor shadow = rgb(0, 0, 0, 0.55);
  const QColor amber = rgb(1.0, 0.7, 0.3);
  const QColor ice = rgb(0.55, 0.82, 1.0);
  if (key == "hot")
    return face({rgb(0.34, 0.26, 0.18), rgb(0.22, 0.16, 0.11), rgb(0.12, 0.09, 0.06)}, UITokens::GOLD,
                UITokens::GOLD_HOVER, faded(amber, 0.3), 14, 0);
  if (key == "down")
    return face({rgb(0.06, 0.05, 0.04), rgb(0.02, 0.02, 0.02)}, UITokens::GOLD_PRESSED, QColor(0, 0, 0, 0), shadow, 9, 3);
  if (key == "off")
    return face({rgb(0.3, 0.29, 0.28, 0.5), rgb(0.18, 0.17, 0.16, 0.5)}, rgb(1, 1, 1, 0.06), QColor(0, 0, 0, 0),
                QColor(0, 0, 0, 0), 0, 0);
  if (key == "lit" || key == "lit_hot")
    return face({rgb(0.52, 0.36, 0.14), rgb(0.36, 0.24, 0.09), rgb(0.2, 0.13, 0.05)}, rgb(0.99, 0.86, 0.5),
                rgb(1.0, 0.95, 0.75), faded(amber, key == "lit" ? 0.36 : 0.5), 18, 0);
  if (key == "frost" || key == "frost_hot")
    return face({rgb(0.16, 0.3, 0.46), rgb(0.08, 0.18, 0.32), rgb(0.04, 0.09, 0.18)}, rgb(0.78, 0.92, 1.0, 0.85),
                rgb(0.9, 0.97, 1.0), faded(ice, key == "frost" ? 0.3 : 0.44), 16, 0);
  return face({rgb(0.2, 0.18, 0.16), rgb(0.12, 0.11, 0.1), rgb(0.07, 0.06, 0.06)}, rgb(1, 0.95, 0.85, 0.18),
              rgb(1, 0.95, 0.85, 0.35), shadow, 9, 3);
}

// Handed out by reference because plate_style adds to the map and plate_styles_made counts it.
// There is no lock, so use it from the GUI thread.
std::map<QString, std::shared_ptr<const GlassButtonStyle>>& plates() {
  static std::map<QString, std::shared_ptr<const GlassButtonStyle>> cache;
  return cache;
}

// A plate whose glow is shrunk to the room the widget leaves around it, so
// no glow is cut off at the widget's edge; made once per key and room.
std::shared_ptr<const PanelStyle> fitted_plate(const QString& key, int room) {
  static std::map<std::pair<QString, int>, std::shared_ptr<const PanelStyle>> cache;
  auto it = cache.find({key, room});
  if (it == cache.end()) it = cache.emplace(std::pair{key, room}, TavernTool::plate_style(key)->fitted(room)).first;
  return it->second;
}

// The angle is in degrees and grows clockwise on screen, as y points down: 0 is right, 90 is
// below. With the origin as centre and r = 1 it gives a plain direction, which paint_icon uses for
// its arrowheads.
QPointF polar(QPointF c, double r, double deg) {
  double a = deg * M_PI / 180.0;
  return {c.x() + std::cos(a) * r, c.y() + std::sin(a) * r};
}

}  // namespace

// Repeated calls with one key return the same object, so a style must not be altered after it is
// made.
std::shared_ptr<const GlassButtonStyle> TavernTool::plate_style(const QString& key) {
  auto& cache = plates();
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make_plate(key)).first;
  return it->second;
}

int TavernTool::plate_styles_made() { return int(plates().size()); }

std::shared_ptr<const GlassButtonStyle> TavernTool::badge_style() {
  // The lambda runs on the first call only; later calls share its result.
  static std::shared_ptr<const GlassButtonStyle> style = [] {
    auto s = GlassButtonStyle::make_gradient({0, 0.5, 1}, {rgb(0.992, 0.914, 0.706), rgb(0.906, 0.714, 0.361),
                                                           rgb(0.655, 0.435, 0.122)},
                                             rgb(1, 0.96, 0.85, 0.7), 0, 0);
    s->shadow = rgb(0, 0, 0, 0.45);
    s->highlight = QColor(0, 0, 0, 0);
    s->border_width = 1.0;
    s->radius = 1000;
    return s;
  }();
  return style;
}

TavernTool::TavernTool(const QString& kind, QWidget* parent) : QAbstractButton(parent), _kind(kind) {
  // Without a focus policy a click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  QFont f = RailStyle::font("body", 700, 1);
  f.setPixelSize(CAPTION_PX);
  setFont(f);
  remeasure();
}

// Values under MIN_DIAMETER are raised to it, so 30 becomes 40.
void TavernTool::set_diameter(double value) {
  _diameter = std::max(double(MIN_DIAMETER), value);
  remeasure();
}

void TavernTool::set_caption_visible(bool value) {
  if (value == _caption_visible) return;
  _caption_visible = value;
  remeasure();
}

void TavernTool::set_badge(const QString& value) {
  if (value == _badge) return;
  _badge = value;
  update();
}

void TavernTool::set_key_hint(const QString& value) {
  if (value == _key_hint) return;
  _key_hint = value;
  update();
}

void TavernTool::set_lit(bool value) {
  if (value == _lit) return;
  _lit = value;
  update();
}

void TavernTool::set_frozen(bool value) {
  if (value == _frozen) return;
  _frozen = value;
  update();
}

// For the default diameter the height is 56 + 4 + 17 = 77, or 60 without the caption. In the
// second case the gap still covers the 2 pixels above the plate and the 1 pixel it sinks when
// pressed.
QSize TavernTool::minimumSizeHint() const {
  int h = int(std::ceil(_diameter + CAPTION_GAP + (_caption_visible ? CAPTION_LINE : 0)));
  return {MIN_WIDTH, h};
}

// Width only grows here, so a wider size given by a layout is kept, while the height is set
// exactly. updateGeometry then tells the layout that the hint has changed.
void TavernTool::remeasure() {
  setMinimumSize(minimumSizeHint());
  resize(std::max(width(), minimumSizeHint().width()), minimumSizeHint().height());
  updateGeometry();
  update();
}

void TavernTool::enterEvent(QEnterEvent* event) {
  _hover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TavernTool::leaveEvent(QEvent* event) {
  _hover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

bool TavernTool::hot() const { return isEnabled() && (_hover || underMouse()); }

// The plate starts 2 pixels below the top edge and sinks by 1 while pressed. The caption is placed
// without this shift and stays still.
QPointF TavernTool::plate_centre() const {
  double r = _diameter / 2;
  return {width() / 2.0, r + 2 + (isDown() ? 1 : 0)};
}

// Disabled wins over frozen, frozen over lit, and lit over pressed or hovered. A pressed tool that
// is frozen or lit therefore keeps its frost or lit plate and shows the press by its shift alone.
// icon_color follows the same order.
QString TavernTool::plate_key() const {
  const bool off = !isEnabled();
  if (off) return "off";
  QString key = isDown() ? "down" : hot() ? "hot" : "normal";
  if (_frozen) return hot() ? "frost_hot" : "frost";
  if (_lit) return hot() ? "lit_hot" : "lit";
  return key;
}

QColor TavernTool::icon_color() const {
  if (!isEnabled()) return ICON_DISABLED;
  if (_frozen) return ICON_FROST;
  if (_lit) return ICON_LIT;
  if (hot()) return ICON_HOVER;
  return ICON_NORMAL;
}

// Lit has no caption colour of its own. Pressed is tested before hot because a pressed button is
// usually under the pointer as well.
QColor TavernTool::caption_color() const {
  if (!isEnabled()) return UITokens::TEXT_DISABLED;
  if (_frozen) return ICON_FROST;
  if (isDown()) return UITokens::GOLD;
  if (hot()) return UITokens::GOLD_HOVER;
  return UITokens::TEXT_SECONDARY;
}

// A diameter of 56 gives 2.24; the limits take hold below 45 and above 70.
double TavernTool::stroke_width() const { return std::clamp(0.04 * _diameter, 1.8, 2.8); }

// At diameter 56 the radius is 28 and b is 9.52, so the badge is 19.04 high with 13 pixel text.
// Text up to 1.2 * b wide, about 11.4, leaves it a circle; longer text stretches it into a pill.
QRectF TavernTool::badge_rect() const {
  if (_badge.isEmpty()) return {};
  double radius = _diameter / 2;
  double b = std::max(8.5, 0.34 * radius);
  QFont f = RailStyle::font("body", 800);
  f.setPixelSize(int(std::lround(1.35 * b)));
  double w = std::max(2 * b, QFontMetricsF(f).horizontalAdvance(_badge) + 0.8 * b);
  // 0.74 of the radius both right and up puts the centre about 1.05 radii away, so the badge sits
  // across the plate's rim.
  QPointF c = plate_centre() + QPointF(radius, -radius) * 0.74;
  return {c.x() - w / 2, c.y() - b, w, 2 * b};
}

// The square keeps its 15 pixels at any diameter. The empty rectangle is what makes paintEvent
// leave the hint out.
QRectF TavernTool::key_hint_rect() const {
  if (_key_hint.isEmpty() || !isEnabled()) return {};
  double radius = _diameter / 2;
  QPointF c = plate_centre() + QPointF(-radius, radius) * 0.74;
  return {c.x() - 7.5, c.y() - 7.5, 15, 15};
}

void TavernTool::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = plate_centre();
  const double radius = _diameter / 2;
  const QRectF plate(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
  // The smallest free margin at the top, left and right limits the glow. A 56 pixel plate in a 100
  // pixel wide widget has 22 at the sides but 2 above, so the room is 2, or 3 while pressed.
  const int room = int(std::max(0.0, std::min({plate.top(), plate.left(), width() - plate.right()})));
  fitted_plate(plate_key(), room)->draw(p, plate);
  paint_icon(p, c, radius);

  if (QRectF br = badge_rect(); !br.isEmpty()) {
    badge_style()->draw(p, br);
    QFont f = RailStyle::font("body", 800);
    // Half the badge's height is the b of badge_rect, so this is the same font size the width was
    // measured with; change both together.
    f.setPixelSize(int(std::lround(1.35 * br.height() / 2)));
    p.setFont(f);
    p.setPen(isEnabled() ? UITokens::GOLD_INK : faded(UITokens::GOLD_INK, 0.7));
    p.drawText(br, Qt::AlignCenter, _badge);
  }
  if (QRectF kr = key_hint_rect(); !kr.isEmpty()) {
    p.setBrush(rgb(0.05, 0.045, 0.05, 0.92));
    p.setPen(QPen(UITokens::BORDER_STRONG, 1));
    p.drawRoundedRect(kr, 4, 4);
    QFont f = RailStyle::font("body", 800);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(UITokens::TEXT_SECONDARY);
    p.drawText(kr, Qt::AlignCenter, _key_hint);
  }
  if (_caption_visible && !text().isEmpty()) {
    QFont f = font();
    QFontMetricsF fm(f);
    QString shown = fm.elidedText(text(), Qt::ElideRight, width() - 4);
    double top = 2 + _diameter + CAPTION_GAP;
    QPainterPath path;
    // addText takes the baseline, hence the ascent added to the top. The 3 pixel dark outline is
    // drawn first and the fill covers its inner half, leaving a rim that keeps the caption legible
    // on any background.
    path.addText(QPointF((width() - fm.horizontalAdvance(shown)) / 2, top + fm.ascent()), f, shown);
    p.setPen(QPen(rgb(0, 0, 0, 0.8), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.fillPath(path, caption_color());
  }
}

// Shapes are given in units of r, half the plate's radius, so they scale with the diameter. A kind
// without a branch draws no icon.
void TavernTool::paint_icon(QPainter& p, QPointF c, double radius) const {
  const double r = radius / 2;
  const double sw = stroke_width();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(icon_color(), sw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (_kind == "reroll") {
    // Two arcs of 143 degrees with gaps of 37 between them. Dividing by 19 makes the last of the
    // 20 points land exactly on the end angle, where the arrowhead sits.
    for (auto [from, to] : {std::pair{-165.0, -22.0}, std::pair{15.0, 158.0}}) {
      QPainterPath arc;
      for (int i = 0; i < 20; ++i) {
        QPointF pt = polar(c, r, from + (to - from) * i / 19.0);
        if (i == 0) arc.moveTo(pt);
        else arc.lineTo(pt);
      }
      p.drawPath(arc);
      QPointF tip = polar(c, r, to);
      double h = r / 2;
      // t points along the arc in its drawing direction and n points outward. The head's tip lies
      // slightly past the arc's end, and its two wings reach back by h, one to each side.
      QPointF t = polar(QPointF(0, 0), 1.0, to + 90);
      QPointF n = polar(QPointF(0, 0), 1.0, to);
      QPainterPath head;
      head.moveTo(tip - t * h + n * 0.72 * h);
      head.lineTo(tip + t * 0.18 * h);
      head.lineTo(tip - t * h - n * 0.72 * h);
      p.drawPath(head);
    }
  } else if (_kind == "freeze") {
    // Three lines through the centre make six arms; the loop below visits their ends at 90, 150
    // and so on up to 390 degrees.
    for (double deg : {90.0, 150.0, 210.0}) p.drawLine(polar(c, 1.05 * r, deg), polar(c, 1.05 * r, deg + 180));
    p.setPen(QPen(icon_color(), sw * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int arm = 0; arm < 6; ++arm) {
      double deg = 90.0 + 60.0 * arm;
      QPointF tip = polar(c, 1.05 * r, deg);
      QPointF base = polar(c, 0.66 * r, deg);
      // Sideways offset at a right angle to the arm, so two thinner strokes run from both sides of
      // it to the tip.
      QPointF side = polar(QPointF(0, 0), 0.3 * r, deg + 90);
      p.drawLine(base + side, tip);
      p.drawLine(base - side, tip);
    }
  } else if (_kind == "upgrade") {
    // The shaft stops at 0.7 * r and the base bar lies at 1.05 * r, which leaves a gap between
    // arrow and bar.
    p.drawLine(QPointF(c.x(), c.y() - 1.05 * r), QPointF(c.x(), c.y() + 0.7 * r));
    QPainterPath head;
    head.moveTo(c + QPointF(-0.62 * r, -0.4 * r));
    head.lineTo(c + QPointF(0, -1.05 * r));
    head.lineTo(c + QPointF(0.62 * r, -0.4 * r));
    p.drawPath(head);
    p.drawLine(c + QPointF(-0.62 * r, 1.05 * r), c + QPointF(0.62 * r, 1.05 * r));
  }
}
