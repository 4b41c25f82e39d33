#include "screens/home/menu_backdrop.h"

#include <QCursor>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/random_source.h"
#include "screens/home/home_texts.h"
#include "screens/shell/stage_view.h"
#include "screens/theme/device_bands.h"
#include "screens/theme/glass_backdrop.h"
#include "screens/theme/pixel_placement.h"
#include "screens/theme/menu_style.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"

namespace {
double sine_in_out(double t) { return 0.5 - 0.5 * std::cos(M_PI * std::clamp(t, 0.0, 1.0)); }

QColor scrim(double alpha) {
  QColor c = MenuStyle::SCRIM;
  c.setAlphaF(float(alpha));
  return c;
}

// Over the life: clear, 85 % at 18 %, 50 % at 70 %, clear at the end.
double ember_alpha(double t) {
  if (t < 0.18) return 0.85 * t / 0.18;
  if (t < 0.7) return 0.85 + (0.5 - 0.85) * (t - 0.18) / (0.7 - 0.18);
  return 0.5 * (1.0 - (t - 0.7) / 0.3);
}
}  // namespace

MenuBackdrop::MenuBackdrop(bool parallax_allowed, RandomSource& random, double video_ratio, QWidget* parent)
    : QWidget(parent), _parallax_allowed(parallax_allowed), _video_ratio(video_ratio > 0 ? video_ratio : 1.5),
      _rng(uint32_t(random.next_u64())) {
  setObjectName("MenuBackdrop");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  prerun_embers();
}

// Pre-run: the screen is already full of embers when it first shows, risen
// from the box below the whole width.
void MenuBackdrop::prerun_embers() {
  _embers.clear();
  _embers.reserve(EMBERS_FULL);
  for (int i = 0; i < EMBERS_FULL; ++i) _embers.push_back(spawn(0));
  for (int i = 0; i < EMBERS_FULL; ++i) {
    const double age = EMBER_LIFE * i / EMBERS_FULL;
    Ember& e = _embers[size_t(i)];
    e.pos += e.vel * age + 0.5 * QPointF(5, -3) * age * age;
    e.vel += QPointF(5, -3) * age;
    e.age = age;
  }
}

void MenuBackdrop::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Made before it had a size, the embers rose from a box of Qt's default
  // size in the top left: placed again once the backdrop knows its own.
  if (!_embers_sized && !size().isEmpty()) {
    _embers_sized = true;
    prerun_embers();
    _ember_boxes.clear();
    refresh();
  }
}

void MenuBackdrop::set_picture(const QImage& picture) {
  _picture = picture;
  _base_dirty = true;
  refresh();
}

QRectF MenuBackdrop::video_frame() const {
  const double w = width(), h = height();
  if (w <= 0 || h <= 0) return {};
  const double fw = std::max(w, h * _video_ratio), fh = fw / _video_ratio;
  return QRectF((w - fw) / 2, (h - fh) / 2, fw, fh);
}

QPointF MenuBackdrop::ember_box_half() const { return QPointF(std::max(100.0, width() / 2.0), 6.0); }
QPointF MenuBackdrop::ember_box_centre() const { return QPointF(width() / 2.0, height() + 8.0); }

MenuBackdrop::Ember MenuBackdrop::spawn(double age) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), speed(14.0, 44.0), size(32 * 0.12, 32 * 0.42);
  const QPointF half = ember_box_half(), centre = ember_box_centre();
  Ember e;
  e.pos = centre + QPointF(u(_rng) * half.x(), u(_rng) * half.y());
  const double base = std::atan2(-1.0, 0.15), spread = 22.0 * M_PI / 180.0;
  const double a = base + u(_rng) * spread;
  e.vel = QPointF(std::cos(a), std::sin(a)) * speed(_rng);
  e.age = age;
  e.size = size(_rng);
  return e;
}

void MenuBackdrop::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _parallax_on = _parallax_allowed;
  if (!_parallax_on) _pointer = {};
  _pointer_known = false;
  if (FrameClock* clock = FrameClock::of(this)) {
    disconnect(_tick);
    _tick = connect(clock, &FrameClock::ticked, this, [this](double dt) {
      // Where the pointer is costs a round trip to the display server: asked
      // a few times a second, which the parallax's easing (most of a second)
      // cannot tell from every frame. Without the parallax it is not asked.
      if (_parallax_on) {
        _pointer_age += dt;
        if (_pointer_age >= POINTER_ASK_SEC || !_pointer_known) {
          _pointer_local = mapFromGlobal(QCursor::pos());
          _pointer_age = 0;
          _pointer_known = true;
        }
      }
      step(dt, _pointer_local);
    });
    clock->hold(this);  // the embers rise and the picture drifts while it shows
  }
  if (DisplaySettings* display = DisplaySettings::of(this)) {
    disconnect(_quality);
    _quality = connect(display, &DisplaySettings::vfx_quality_changed, this, [this] { apply_vfx_quality(); });
  }
  apply_vfx_quality();
}

void MenuBackdrop::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  disconnect(_tick);
  _tick = {};
  if (FrameClock* clock = FrameClock::of(this)) clock->release(this);
}

void MenuBackdrop::apply_vfx_quality() {
  _embers_on = !DisplaySettings::vfx_simplified_for(this);
  _base_dirty = true;
  refresh();
}

void MenuBackdrop::step(double dt, QPointF pointer_local) {
  _zoom_time = std::fmod(_zoom_time + dt, 2 * KB_SEC);
  const double leg = _zoom_time < KB_SEC ? _zoom_time / KB_SEC : 2.0 - _zoom_time / KB_SEC;
  _zoom = KB_FROM + (KB_TO - KB_FROM) * sine_in_out(leg);
  if (_parallax_on && width() > 0 && height() > 0) {
    const QPointF target(std::clamp((pointer_local.x() / width() - 0.5) * 2, -1.0, 1.0),
                         std::clamp((pointer_local.y() / height() - 0.5) * 2, -1.0, 1.0));
    _pointer += (target - _pointer) * (1.0 - std::exp(-2.5 * dt));
  }
  if (_embers_on) step_embers(dt);
  refresh();
}

// The picture's zoom and drift move a fraction of a pixel a frame: the whole
// backdrop is painted again once they have moved half a pixel, and in
// between only the embers' own boxes are.
bool MenuBackdrop::base_stale() const {
  if (_base.size() != size() || _base_dirty) return true;
  const double reach = std::max(width(), height()) / 2.0;
  const QPointF moved = drift_offset() - _base_drift;
  return std::abs(_zoom - _base_zoom) * reach >= REPAINT_PX || std::abs(moved.x()) + std::abs(moved.y()) >= REPAINT_PX;
}

void MenuBackdrop::refresh() {
  const bool video = !_video_image.isNull() && _video_opacity > 0.0;
  if (video || base_stale()) {
    _full_pending = true;
    GlassBackdrop::set_unseen_repaint(this, false);
    _ember_boxes = ember_boxes();
    update();
    return;
  }
  if (!_embers_on) return;
  // Glass in front keeps its picture: it never shows the embers.
  if (!_full_pending) GlassBackdrop::set_unseen_repaint(this, true);
  // Each ember's old and new box, and nothing between them. An ember moves
  // a pixel or two a frame: its two boxes overlap and go as the one round
  // both, half as many parts for the window to merge.
  std::vector<QRect> boxes = ember_boxes();
  std::vector<QRect> parts;
  parts.reserve(boxes.size() + _ember_boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const QRect before = i < _ember_boxes.size() ? _ember_boxes[i] : QRect();
    if (before.intersects(boxes[i])) {
      parts.push_back(before | boxes[i]);
    } else {
      parts.push_back(boxes[i]);
      if (!before.isEmpty()) parts.push_back(before);
    }
  }
  for (size_t i = boxes.size(); i < _ember_boxes.size(); ++i) parts.push_back(_ember_boxes[i]);
  _ember_boxes = std::move(boxes);
  StageView::update_parts(this, parts);
}

std::vector<QRect> MenuBackdrop::ember_boxes() const {
  std::vector<QRect> boxes;
  if (!_embers_on) return boxes;
  boxes.reserve(_embers.size());
  for (const Ember& e : _embers)
    boxes.push_back(QRectF(e.pos.x() - e.size / 2, e.pos.y() - e.size / 2, e.size, e.size).toAlignedRect().adjusted(-1, -1, 1, 1) &
                    rect());
  return boxes;
}

void MenuBackdrop::step_embers(double dt) {
  for (Ember& e : _embers) {
    e.age += dt;
    if (e.age >= EMBER_LIFE) {
      e = spawn(0);
      continue;
    }
    e.vel += QPointF(5, -3) * dt;
    e.pos += e.vel * dt;
  }
}

// The three scrims are the same every frame: painted once per size.
const QImage& MenuBackdrop::scrims() {
  if (_scrims.size() == size()) return _scrims;
  _scrims = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  _scrims.fill(Qt::transparent);
  QPainter p(&_scrims);
  QLinearGradient side(0, 0, width(), 0);
  for (auto [at, a] : {std::pair{0.0, 0.94}, {0.3, 0.74}, {0.58, 0.12}, {0.8, 0.05}, {1.0, 0.45}})
    side.setColorAt(at, scrim(a));
  p.fillRect(rect(), side);
  QLinearGradient foot(0, height(), 0, 0);
  foot.setColorAt(0, scrim(0.92));
  foot.setColorAt(0.34, scrim(0));
  foot.setColorAt(1, scrim(0));
  p.fillRect(rect(), foot);
  QLinearGradient head(0, 0, 0, height());
  head.setColorAt(0, scrim(0.70));
  head.setColorAt(0.16, scrim(0));
  head.setColorAt(1, scrim(0));
  p.fillRect(rect(), head);
  return _scrims;
}

const QImage& MenuBackdrop::glow() {
  static const QImage img = [] {
    QImage g(32, 32, QImage::Format_ARGB32_Premultiplied);
    g.fill(Qt::transparent);
    QPainter p(&g);
    QRadialGradient r(16, 16, 16);
    r.setColorAt(0.0, QColor::fromRgbF(1.0f, 0.96f, 0.82f, 1.0f));
    r.setColorAt(0.35, QColor::fromRgbF(1.0f, 0.62f, 0.22f, 0.7f));
    r.setColorAt(1.0, QColor::fromRgbF(0.9f, 0.3f, 0.05f, 0.0f));
    p.fillRect(g.rect(), r);
    return g;
  }();
  return img;
}

void MenuBackdrop::set_video_image(const QImage& frame) {
  _video_image = frame;
  if (_video_opacity > 0.0) update();
}

void MenuBackdrop::set_video_opacity(double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (opacity == _video_opacity) return;
  _video_opacity = opacity;
  update();
}

void MenuBackdrop::paint_picture(QPainter& p) {
  p.fillRect(rect(), MenuStyle::SCRIM);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (_picture.isNull()) return;
  p.save();
  const QPointF c(width() / 2.0, height() / 2.0);
  p.translate(c + drift_offset());
  p.scale(_zoom, _zoom);
  p.translate(-c);
  const double s = std::max(double(width()) / _picture.width(), double(height()) / _picture.height());
  const QSizeF shown(width() / s, height() / s);
  p.drawImage(QRectF(rect()), _picture,
              QRectF((_picture.width() - shown.width()) / 2, (_picture.height() - shown.height()) / 2, shown.width(),
                     shown.height()));
  p.restore();
}

void MenuBackdrop::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setClipRect(rect());
  const bool video = !_video_image.isNull() && _video_opacity > 0.0;
  if (video) {
    // A playing video changes every frame: nothing to keep.
    paint_picture(p);
    p.save();
    const QPointF c(width() / 2.0, height() / 2.0);
    p.translate(c + drift_offset());
    p.scale(_zoom, _zoom);
    p.translate(-c);
    p.setOpacity(_video_opacity);
    p.drawImage(video_frame(), _video_image);
    p.restore();
    p.drawImage(0, 0, scrims());
  } else {
    if (base_stale()) {
      // The picture and its scrims, kept until the picture has moved half a pixel.
      _base = QImage(size(), QImage::Format_ARGB32_Premultiplied);
      QPainter b(&_base);
      const QImage& shade = scrims();
      DeviceBands::paint(b, [&] {
        paint_picture(b);
        b.drawImage(0, 0, shade);
      });
      _base_zoom = _zoom;
      _base_drift = drift_offset();
      _base_dirty = false;
      _base_pixels = QImage();
    }
    // The picture stretched onto the device's pixels, made whole once per
    // picture and then copied part by part: the repaint of a frame is the
    // embers' many small boxes, and the stretch cut by them would pick a row
    // here and there other than the whole picture does.
    const std::optional<PixelPlacement> at = PixelPlacement::of(p);
    // Kept for the grid it was made on (the stage's); a picture of the
    // backdrop taken elsewhere draws it straight.
    const bool kept = !_base_pixels.isNull() && _base_pixels_zoom == _base_zoom && _base_pixels_drift == _base_drift;
    if (at && (!kept || _base_at.same_grid(*at))) {
      if (!kept) {
        _base_pixels = at->picture(size());
        QPainter d(&_base_pixels);
        at->begin(d);
        d.setClipRect(rect());
        d.drawImage(0, 0, _base);
        _base_at = *at;
        _base_pixels_zoom = _base_zoom;
        _base_pixels_drift = _base_drift;
      }
      DeviceBands::paint(p, [&] { at->blit(p, _base_pixels); });
    } else {
      p.drawImage(0, 0, _base);
    }
  }
  _full_pending = false;
  if (!_embers_on || GlassBackdrop::grabbing()) return;
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Only the embers the repaint reaches: a frame's repaint is their boxes.
  const QRegion asked = event->region();
  for (const Ember& e : _embers) {
    const QRectF box(e.pos.x() - e.size / 2, e.pos.y() - e.size / 2, e.size, e.size);
    if (!asked.intersects(box.toAlignedRect().adjusted(-1, -1, 1, 1))) continue;
    p.setOpacity(ember_alpha(e.age / EMBER_LIFE));
    p.drawImage(box, glow());
  }
}
