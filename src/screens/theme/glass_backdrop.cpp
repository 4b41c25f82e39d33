#include "screens/theme/glass_backdrop.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "services/app/frame_clock.h"

namespace {
// A backdrop being taken paints other glass from its cache: no nested grabs.
int g_grabbing = 0;
constexpr const char* UNSEEN_REPAINT = "_glass_unseen_repaint";

// One box pass along rows (horizontal) or columns, on premultiplied ARGB,
// with the edge pixels repeated beyond the border.
void box_pass(const QImage& src, QImage& dst, int radius, bool horizontal) {
  const int w = src.width(), h = src.height();
  const int lines = horizontal ? h : w, len = horizontal ? w : h;
  const int window = 2 * radius + 1;
  auto px = [&](const QImage& img, int line, int i) -> QRgb {
    i = std::clamp(i, 0, len - 1);
    return horizontal ? reinterpret_cast<const QRgb*>(img.constScanLine(line))[i]
                      : reinterpret_cast<const QRgb*>(img.constScanLine(i))[line];
  };
  for (int line = 0; line < lines; ++line) {
    int sa = 0, sr = 0, sg = 0, sb = 0;
    for (int i = -radius; i <= radius; ++i) {
      QRgb c = px(src, line, i);
      sa += qAlpha(c), sr += qRed(c), sg += qGreen(c), sb += qBlue(c);
    }
    for (int i = 0; i < len; ++i) {
      QRgb out = qRgba(sr / window, sg / window, sb / window, sa / window);
      if (horizontal)
        reinterpret_cast<QRgb*>(dst.scanLine(line))[i] = out;
      else
        reinterpret_cast<QRgb*>(dst.scanLine(i))[line] = out;
      QRgb add = px(src, line, i + radius + 1), sub = px(src, line, i - radius);
      sa += qAlpha(add) - qAlpha(sub), sr += qRed(add) - qRed(sub);
      sg += qGreen(add) - qGreen(sub), sb += qBlue(add) - qBlue(sub);
    }
  }
}
}  // namespace

GlassBackdrop::GlassBackdrop(QWidget* surface) : QObject(surface), _surface(surface) {
  if (surface) surface->installEventFilter(this);
}

void GlassBackdrop::invalidate() { _dirty = true; }

bool GlassBackdrop::grabbing() { return g_grabbing > 0; }

void GlassBackdrop::set_unseen_repaint(QWidget* w, bool unseen) {
  if (w && w->property(UNSEEN_REPAINT).toBool() != unseen) w->setProperty(UNSEEN_REPAINT, unseen);
}

QImage GlassBackdrop::box_blur(const QImage& src, int radius) {
  if (src.isNull() || radius <= 0) return src;
  QImage a = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage b(a.size(), a.format());
  b.setDevicePixelRatio(a.devicePixelRatio());
  for (int pass = 0; pass < 3; ++pass) {
    box_pass(a, b, radius, true);
    box_pass(b, a, radius, false);
  }
  return a;
}

double GlassBackdrop::reduction(double lod) { return 1.0 / std::pow(2.0, std::clamp(lod, 0.0, 6.0)); }

QImage GlassBackdrop::soften(const QImage& small, QSize size, double spread) {
  if (small.isNull() || size.isEmpty()) return {};
  QImage blurred = box_blur(small, std::max(1, int(std::lround(spread))));
  return blurred.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage GlassBackdrop::grab_behind(QWidget* surface, double scale) {
  if (!surface || surface->width() <= 0 || surface->height() <= 0 || scale <= 0) return {};
  // Painted straight at the reduced size: the blur never needs the full picture.
  QImage img(QSize(std::max(1, int(std::ceil(surface->width() * scale))),
                   std::max(1, int(std::ceil(surface->height() * scale)))),
             QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // The chain from the window down to the surface: each link paints its own
  // face, then the siblings stacked below the next link, with their trees.
  std::vector<QWidget*> chain;
  for (QWidget* w = surface; w; w = w->parentWidget()) {
    chain.push_back(w);
    if (w->isWindow()) break;
  }
  std::reverse(chain.begin(), chain.end());
  ++g_grabbing;
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      QWidget* a = chain[i];
      QWidget* next = chain[i + 1];
      const QPoint origin = surface->mapTo(a, QPoint(0, 0));
      const QRect area(origin, surface->size());
      const QRect own = area & a->rect();
      if (!own.isEmpty()) a->render(&p, own.topLeft() - origin, QRegion(own), QWidget::DrawWindowBackground);
      for (QObject* o : a->children()) {
        if (o == next) break;
        auto* sib = qobject_cast<QWidget*>(o);
        if (!sib || sib->isWindow() || !sib->isVisible()) continue;
        const QRect hit = area & sib->geometry();
        if (hit.isEmpty()) continue;
        sib->render(&p, hit.topLeft() - origin, QRegion(hit.translated(-sib->pos())),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
      }
    }
  }
  --g_grabbing;
  return img;
}

void GlassBackdrop::watch_backdrop() {
  for (const auto& w : _watched)
    if (w) w->removeEventFilter(this);
  _watched.clear();
  if (!_surface) return;
  QWidget* child = _surface;
  for (QWidget* a = _surface->parentWidget(); a; child = a, a = a->parentWidget()) {
    _watched.emplace_back(a);
    for (QObject* o : a->children()) {
      if (o == child) break;
      if (auto* sib = qobject_cast<QWidget*>(o); sib && !sib->isWindow()) _watched.emplace_back(sib);
    }
    if (a->isWindow()) break;
  }
  for (const auto& w : _watched) w->installEventFilter(this);
}

QImage GlassBackdrop::blurred(double lod, double spread) {
  if (!_surface) return {};
  const bool fresh = !_dirty && _cache.size() == _surface->size() && lod == _lod && spread == _spread;
  if (fresh || g_grabbing > 0) return _cache;
  watch_backdrop();
  _cache = soften(grab_behind(_surface, reduction(lod)), _surface->size(), spread);
  _lod = lod;
  _spread = spread;
  _dirty = false;
  ++_grabs;
  if (FrameClock* clock = FrameClock::of(_surface)) _grabbed_at = clock->elapsed();
  return _cache;
}

void GlassBackdrop::behind_repainted() {
  FrameClock* clock = FrameClock::of(_surface);
  if (!clock || clock->elapsed() - _grabbed_at >= REGRAB_GAP_SECONDS) {
    _dirty = true;
    return;
  }
  if (_wait) return;
  // Taken again once the gap has passed, so the glass ends on what is behind it now.
  _wait = connect(clock, &FrameClock::ticked, this, [this, clock] {
    if (clock->elapsed() - _grabbed_at < REGRAB_GAP_SECONDS) return;
    disconnect(_wait);
    _wait = {};
    _dirty = true;
    if (_surface) _surface->update();
  });
}

bool GlassBackdrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
      _dirty = true;
      if (watched != _surface && _surface) _surface->update();
      break;
    case QEvent::Paint: {
      // Our own grab paints the backdrop too; only a real repaint counts, and
      // only where the surface stands over it.
      if (watched == _surface || g_grabbing > 0 || _dirty || !_surface) break;
      // An ancestor is painted again under whatever inside it repaints, so its
      // paint tells nothing of its own face; the siblings below the surface,
      // which hold what the glass shows, are watched themselves.
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w || w->property(UNSEEN_REPAINT).toBool() || w->isAncestorOf(_surface)) break;
      if (w->window() != _surface->window()) break;
      const QPoint to_surface = w->mapTo(w->window(), QPoint(0, 0)) - _surface->mapTo(_surface->window(), QPoint(0, 0));
      const QRegion painted = static_cast<QPaintEvent*>(event)->region().translated(to_surface);
      if (painted.intersects(_surface->rect())) behind_repainted();
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
