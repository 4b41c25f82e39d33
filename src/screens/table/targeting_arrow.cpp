/*
 * Aims a curve from a fixed origin to the pointer and reports what the pick lands on.
 * begin_targeting arms the arrow by installing it as an application event filter and connecting it
 * to the frame clock; stop_targeting undoes both. While armed, mouse events and clock ticks update
 * one pointer position in global coordinates, from which the curve is rebuilt and the target
 * looked up, and painting only reads that state. A button watch shared by all arrows tells a new
 * aim whether the left button is already held.
 */
#include "screens/table/targeting_arrow.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "services/app/frame_clock.h"

namespace {

// Blends each channel linearly, alpha included. t is not clamped here, so callers keep it within 0
// to 1.
QColor mixed(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor alpha_of(QColor c, double a) {
  c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
  return c;
}

double dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// A marker image: alpha from a coverage function of the shown position (px).
template <typename Coverage>
QImage paint_marker(const QColor& color, Coverage coverage) {
  // 48 shown pixels at 4 samples each make a 192 by 192 image, while the coverage functions keep
  // working in 0 to 48.
  const int n = int(TargetingArrow::RETICLE_SIZE) * TargetingArrow::TEXTURE_SUPERSAMPLE;
  QImage img(n, n, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Sampling at pixel centres (0.125 for the first, 47.875 for the last) keeps the marker
      // symmetric about 24.
      double sx = (x + 0.5) / TargetingArrow::TEXTURE_SUPERSAMPLE;
      double sy = (y + 0.5) / TargetingArrow::TEXTURE_SUPERSAMPLE;
      double a = std::clamp(coverage(sx, sy), 0.0, 1.0);
      if (a > 0) img.setPixelColor(x, y, alpha_of(color, a));
    }
  }
  return img;
}

// Whether the left button is down, from the presses and releases the
// application delivers (synthetic ones included, which the platform's own
// button state does not see). It looks at nothing else.
class LeftButtonWatch : public QObject {
 public:
  // Made on first use and never deleted. The QApplication must exist by then, since the filter is
  // installed on it.
  static LeftButtonWatch& shared() {
    static LeftButtonWatch* watch = [] {
      auto* w = new LeftButtonWatch();
      qApp->installEventFilter(w);
      return w;
    }();
    return *watch;
  }
  bool down = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
      auto* e = static_cast<QMouseEvent*>(event);
      // buttons() is the state after the event, so a left release clears the flag, while a right
      // press during a left hold leaves it set.
      down = bool(e->buttons() & Qt::LeftButton);
    }
    return false;
  }
};

}  // namespace

// The arrow is a child of the layer, so deleting the layer deletes the arrow too.
TargetingArrow* TargetingArrow::create_on(QWidget* host) {
  QWidget* top = host ? host->window() : nullptr;
  auto* layer = new QWidget(top);
  layer->setObjectName("TargetingArrowLayer");
  layer->setAttribute(Qt::WA_TransparentForMouseEvents);
  layer->setProperty("layer", LAYER_LEVEL);
  if (top) layer->setGeometry(top->rect());
  // The layer lies on the window, above every screen: it goes with its screen.
  if (host && host != top) QObject::connect(host, &QObject::destroyed, layer, &QObject::deleteLater);
  layer->show();
  layer->raise();
  return new TargetingArrow(layer);
}

TargetingArrow::TargetingArrow(QWidget* layer) : QWidget(layer) {
  setObjectName("TargetingArrow");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (layer) setGeometry(layer->rect());
  // Starts the watch before the first aim, so that a press which opens that aim has already been
  // seen.
  LeftButtonWatch::shared();
  build_children();
  hide();
}

TargetingArrow::~TargetingArrow() { set_active(false); }

void TargetingArrow::build_children() {
  // begin_targeting calls this again on every aim; the markers are painted once.
  if (_built) return;
  _built = true;
  _reticle = paint_reticle();
  _cross = paint_cross();
  apply_color(COLOR_INVALID);  // new strokes start red
}

QImage TargetingArrow::paint_reticle() {
  const double c = RETICLE_SIZE / 2;
  return paint_marker(QColor::fromRgbF(0.95f, 0.85f, 0.25f), [c](double x, double y) {
    double r = std::hypot(x - c, y - c);
    // Full strength within 2 px of radius 19.5, fading to nothing at 3 px: the ring spans 16.5 to
    // 22.5 and stays inside the half size of 24.
    double ring = std::clamp(3.0 - std::abs(r - 19.5), 0.0, 1.0);
    double dot = std::clamp(3.5 - r, 0.0, 1.0);
    return std::max(0.95 * ring, 0.9 * dot);
  });
}

QImage TargetingArrow::paint_cross() {
  return paint_marker(QColor::fromRgbF(0.9f, 0.25f, 0.2f), [](double x, double y) {
    if (x < 6 || x > 42 || y < 6 || y > 42) return 0.0;
    // Distances to the two diagonals, x = y and x + y = 48; the nearer one decides the coverage.
    double d1 = std::abs(x - y) / std::sqrt(2.0);
    double d2 = std::abs(x + y - RETICLE_SIZE) / std::sqrt(2.0);
    return 0.9 * std::clamp(3.5 - std::min(d1, d2), 0.0, 1.0);
  });
}

std::vector<TargetingArrow::Stroke> TargetingArrow::strokes_for(const QColor& base) {
  QColor light = mixed(base, QColor::fromRgbF(1, 1, 1, float(base.alphaF())), 0.65);
  // Only the curve's tail scales with the base alpha (0.35 * 0.95 = 0.33); glow and core use fixed
  // alphas.
  double a = base.alphaF();
  Stroke glow{"Glow", GLOW_WIDTH, {alpha_of(base, 0), alpha_of(base, 0.22), alpha_of(base, 0.3)}};
  Stroke curve{"Curve", LINE_WIDTH, {alpha_of(base, 0.35 * a), base, base}};
  Stroke core{"Core", CORE_WIDTH, {alpha_of(light, 0), alpha_of(light, 0.75), alpha_of(light, 0.9)}};
  return {glow, curve, core};
}

double TargetingArrow::width_profile(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Rises over the first fifth, then tapers: t = 0.1 gives 0.775 and t = 0.6 gives 0.9.
  if (t <= 0.2) return 0.55 + (1.0 - 0.55) * (t / 0.2);
  return 1.0 + (0.8 - 1.0) * ((t - 0.2) / 0.8);
}

int TargetingArrow::segment_count(QPointF origin, QPointF pointer) {
  QPointF control = (origin + pointer) / 2 - QPointF(0, CONTROL_LIFT);
  // The path through the control point is never shorter than the curve. From (0, 0) to (400, 0)
  // the control is (200, -150), so 250 + 250 = 500 px gives 50 segments; from 960 px on the count
  // stays at 96.
  double estimate = dist(origin, control) + dist(control, pointer);
  return std::clamp(int(estimate / SEGMENT_PX), BEZIER_SEGMENTS_MIN, BEZIER_SEGMENTS_MAX);
}

std::vector<QPointF> TargetingArrow::curve_points(QPointF origin, QPointF pointer) {
  QPointF control = (origin + pointer) / 2 - QPointF(0, CONTROL_LIFT);
  int segments = segment_count(origin, pointer);
  std::vector<QPointF> pts;
  pts.reserve(size_t(segments) + 1);
  // Runs to segments inclusive, so t reaches exactly 0 and 1 and the curve ends on the origin and
  // the pointer.
  for (int i = 0; i <= segments; ++i) {
    double t = double(i) / segments;
    double u = 1 - t;
    pts.push_back(origin * (u * u) + control * (2 * u * t) + pointer * (t * t));
  }
  return pts;
}

bool TargetingArrow::is_friendly(const QWidget* w) const {
  // A freed entry reads as null, so without the check on w a null widget could count as friendly.
  return w && std::any_of(_friendly_targets.begin(), _friendly_targets.end(),
                          [w](const QPointer<QWidget>& f) { return f.data() == w; });
}

// Clears the friendly list, so set_friendly_targets has to come after this call. Calling it during
// an aim restarts that aim.
void TargetingArrow::begin_targeting(QPointF origin, const std::vector<QWidget*>& targets, bool p_sticky) {
  build_children();
  is_targeting = true;
  sticky = p_sticky;
  bool held = LeftButtonWatch::shared().down || (QApplication::mouseButtons() & Qt::LeftButton);
  // In sticky mode a button still held belongs to the click that opened the aim, so its release
  // must not pick. In drag mode that release is the pick.
  _ignore_next_release = p_sticky && held;
  start_pos = origin;
  valid_targets.clear();
  for (QWidget* t : targets)
    if (t) valid_targets.emplace_back(t);
  current_valid_target = nullptr;
  _friendly_targets.clear();
  _points.clear();
  _pointer = origin;
  _last_cursor = QCursor::pos();
  apply_color(COLOR_INVALID);
  _reticle_on = false;
  _cross_on = true;
  if (QWidget* layer = parentWidget()) {
    // The window may have changed size since the last aim, so layer and arrow take its rectangle
    // anew.
    if (QWidget* top = layer->parentWidget()) layer->setGeometry(top->rect());
    layer->raise();
    setGeometry(layer->rect());
  }
  show();
  raise();
  set_active(true);
}

void TargetingArrow::set_friendly_targets(const std::vector<QWidget*>& targets) {
  _friendly_targets.clear();
  for (QWidget* t : targets)
    if (t) _friendly_targets.emplace_back(t);
}

// Ends the aim without emitting anything; report does the emitting.
void TargetingArrow::stop_targeting() {
  is_targeting = false;
  sticky = false;
  _ignore_next_release = false;
  current_valid_target = nullptr;
  valid_targets.clear();
  _points.clear();
  _reticle_on = false;
  _cross_on = false;
  hide();
  set_active(false);
}

void TargetingArrow::set_active(bool on) {
  // Keeps filter and tick connection paired: a restarted aim would otherwise connect twice and run
  // on_frame twice per tick.
  if (on == _active) return;
  _active = on;
  if (on) {
    qApp->installEventFilter(this);
    if (FrameClock* clock = FrameClock::of(this))
      _frame_conn = connect(clock, &FrameClock::ticked, this, [this](double) { on_frame(); });
  } else {
    qApp->removeEventFilter(this);
    disconnect(_frame_conn);
  }
}

void TargetingArrow::on_frame() {
  if (!is_targeting) return;
  // Plain pointer motion may reach us only as a cursor move (no event on touch or tests).
  QPoint cursor = QCursor::pos();
  // Compared with the last cursor, not with the pointer, so a resting cursor does not overwrite a
  // position that came from a mouse event.
  if (cursor != _last_cursor) {
    _last_cursor = cursor;
    _pointer = cursor;
  }
  rebuild_curve();
  target_test();
}

void TargetingArrow::rebuild_curve() {
  _points = curve_points(start_pos, _pointer);
  update();
}

QWidget* TargetingArrow::target_test() {
  current_valid_target = nullptr;
  const QPoint p = _pointer.toPoint();
  // Where targets overlap, the first in the list wins, whatever their stacking on screen.
  for (const QPointer<QWidget>& t : valid_targets) {
    if (!t) continue;  // freed while aiming
    QRect global(t->mapToGlobal(QPoint(0, 0)), t->size());
    if (global.contains(p)) {
      current_valid_target = t.data();
      break;
    }
  }
  if (current_valid_target) {
    apply_color(is_friendly(current_valid_target) ? COLOR_FRIENDLY : COLOR_VALID);
    _reticle_on = true;
    _cross_on = false;
  } else {
    apply_color(COLOR_INVALID);
    _reticle_on = false;
    _cross_on = true;
  }
  update();
  return current_valid_target;
}

void TargetingArrow::apply_color(const QColor& c) {
  // The strokes are built on the first call even if the colour happens to match.
  if (c == _color && !_strokes.empty()) return;
  _color = c;
  _strokes = strokes_for(c);
  update();
}

// A null target means the pick hit nothing permitted. The QPointer turns null if the widget is
// deleted while the aim is being stopped.
void TargetingArrow::report(QWidget* target) {
  QPointer<QWidget> picked(target);
  stop_targeting();
  // The receiver may begin a new aim from its handler; that aim stays.
  Q_EMIT target_selected(picked.data());
}

bool TargetingArrow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
    return QWidget::eventFilter(watched, event);
  if (!is_targeting) return false;
  auto* e = static_cast<QMouseEvent*>(event);
  if (ulong(e->timestamp()) == _last_stamp && int(type) == _last_type && e->globalPosition() == _last_pos) {
    // Already seen on the way to a parent or from the window: same verdict.
    return false;
  }
  _last_stamp = ulong(e->timestamp());
  _last_type = int(type);
  _last_pos = e->globalPosition();
  _pointer = e->globalPosition();
  // Moves only record the position; the curve waits for the next tick, so many moves in one frame
  // cost one rebuild.
  if (type == QEvent::MouseMove) return false;
  return handle_mouse(e);
}

// Returning true swallows the event, false lets it travel on to its receiver.
bool TargetingArrow::handle_mouse(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return false;
  // A press or release this filter swallows never reaches the button watch
  // (filters run newest first): keep it true, or the next aim would wait
  // for a release that already happened.
  LeftButtonWatch::shared().down = bool(e->buttons() & Qt::LeftButton);
  if (e->type() == QEvent::MouseButtonPress) {
    if (!sticky || _ignore_next_release) return false;
    rebuild_curve();
    // A sticky press that misses leaves the aim running; the release after it then settles the
    // aim, with null if it is over no target.
    if (QWidget* t = target_test()) {
      report(t);
      return true;
    }
    return false;
  }
  if (_ignore_next_release) {
    _ignore_next_release = false;
    return true;
  }
  // The release point is the pointer: test there, so a release reports what it is over.
  rebuild_curve();
  report(target_test());
  return true;
}

void TargetingArrow::paintEvent(QPaintEvent*) {
  if (!is_targeting) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (_points.size() >= 2) {
    std::vector<QPointF> local;
    local.reserve(_points.size());
    // mapFromGlobal gets a whole point, so the rounding remainder is added back: 100.6 maps as 101
    // and then shifts by -0.4.
    for (QPointF g : _points) local.push_back(mapFromGlobal(g.toPoint()) + (g - g.toPoint()));
    const int n = int(local.size()) - 1;
    auto color_at = [](const Stroke& s, double t) {
      // The stops sit at 0, 0.25 and 1, so t = 0.125 is halfway between the first two and 0.625
      // halfway between the last two.
      return t < 0.25 ? mixed(s.stops[0], s.stops[1], t / 0.25) : mixed(s.stops[1], s.stops[2], (t - 0.25) / 0.75);
    };
    // Painted in list order: the glow lies lowest and the light core on top.
    for (const Stroke& s : _strokes) {
      // Flat joins between pieces, so translucent strokes do not darken where
      // pieces overlap; the two ends get their round caps as discs.
      for (int i = 0; i < n; ++i) {
        double t = (i + 0.5) / n;
        p.setPen(QPen(color_at(s, t), s.width * width_profile(t), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawLine(local[size_t(i)], local[size_t(i) + 1]);
      }
      p.setPen(Qt::NoPen);
      for (double t : {0.0, 1.0}) {
        p.setBrush(color_at(s, t));
        // Half the stroke's width at that end: for the 10 px curve a radius of 2.75 at the origin
        // and 4 at the pointer.
        double r = s.width * width_profile(t) / 2;
        p.drawEllipse(t == 0.0 ? local.front() : local.back(), r, r);
      }
      p.setBrush(Qt::NoBrush);
    }
  }
  QPointF at = mapFromGlobal(_pointer.toPoint());
  QRectF marker(at.x() - RETICLE_SIZE / 2, at.y() - RETICLE_SIZE / 2, RETICLE_SIZE, RETICLE_SIZE);
  if (_reticle_on) p.drawImage(marker, _reticle);
  if (_cross_on) p.drawImage(marker, _cross);
}
