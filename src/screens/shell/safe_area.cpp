/*
 * Works out how far each window edge must move in to stay inside the display's safe area, and
 * keeps the last result. Window resizes, settings signals and override changes lead to refresh,
 * which compares newly computed insets with the stored ones and emits changed only on a
 * difference. SafeAreaPad answers that signal by resizing its pad within the parent.
 */
#include "screens/shell/safe_area.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "services/app/display_settings.h"

namespace {
// The tolerance scales with the second value, the stored inset: 0.002 around 200, and a flat
// 0.00001 for sizes up to 1.
bool same(double v, double s) {
  double tol = std::abs(s) > 1 ? 0.00001 * std::abs(s) : 0.00001;
  return std::abs(v - s) < tol;
}
}  // namespace

SafeArea::SafeArea(QObject* parent) : QObject(parent) { setObjectName("SafeArea"); }

SafeArea::~SafeArea() = default;

void SafeArea::start(QWidget* window, DisplaySettings* settings) {
  if (window && _window != window) {
    _window = window;
    window->installEventFilter(this);
  }
  if (settings) {
    connect(settings, &DisplaySettings::fullscreen_changed, this, &SafeArea::refresh, Qt::UniqueConnection);
    connect(settings, &DisplaySettings::ui_scale_changed, this, &SafeArea::refresh, Qt::UniqueConnection);
  }
  refresh();
}

bool SafeArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) refresh();
  return QObject::eventFilter(watched, event);
}

void SafeArea::fill_from_window() {
  // The view is the window's client area; its screen gives the safe area.
  if (!_window) return;
  display.view_rect = QRectF(QPointF(0, 0), QSizeF(_window->size()));
  QPoint origin = _window->mapToGlobal(QPoint(0, 0));
  display.view_to_screen = QTransform::fromTranslate(origin.x(), origin.y());
  if (QScreen* screen = _window->screen()) {
    display.screen_size = screen->size();
    display.safe_rect = screen->availableGeometry().translated(-screen->geometry().topLeft());
  }
}

Insets SafeArea::compute_insets() const {
  if (_test_override) return *_test_override;
  if (display.headless || !display.mobile_build) return {};
  if (display.screen_size.width() <= 0 || display.screen_size.height() <= 0 || display.safe_rect.width() <= 0 ||
      display.safe_rect.height() <= 0)
    return {};
  if (display.safe_rect.topLeft() == QPoint(0, 0) && display.safe_rect.size() == display.screen_size) return {};
  // QTransform::inverted gives the identity for a matrix it cannot invert, which would pass screen
  // pixels off as view coordinates.
  if (!display.has_view || std::abs(display.view_to_screen.determinant()) < 1e-12) return {};
  QTransform inv = display.view_to_screen.inverted();
  QPointF tl = inv.map(QPointF(display.safe_rect.topLeft()));
  // Built from width and height because QRect::bottomRight lies one pixel short: top 80 and height
  // 2260 would give 2339, not 2340.
  QPointF br = inv.map(QPointF(display.safe_rect.topLeft() + QPoint(display.safe_rect.width(), display.safe_rect.height())));
  const QRectF& v = display.view_rect;
  // In a 1080 by 2400 view at the screen's origin, a safe area from 80 to 2340 gives top 80 and
  // bottom 2400 - 2340 = 60. A view edge already inside the safe area would come out negative and
  // is held at 0.
  return {std::max(0.0, tl.x() - v.x()), std::max(0.0, tl.y() - v.y()), std::max(0.0, v.right() - br.x()),
          std::max(0.0, v.bottom() - br.y())};
}

void SafeArea::refresh() {
  if (!display.headless && display.mobile_build) fill_from_window();
  Insets n = compute_insets();
  if (same(n.left, _insets.left) && same(n.top, _insets.top) && same(n.right, _insets.right) &&
      same(n.bottom, _insets.bottom))
    return;
  // Stored before the signal, since listeners read get_insets. Skipped small changes are not
  // stored, so a slow drift is still announced once it adds up past the tolerance.
  _insets = n;
  Q_EMIT changed();
}

void SafeArea::apply_to_margins(QWidget* container) const {
  if (!container || !container->layout()) return;
  auto r = [](double v) { return int(std::lround(v)); };  // halves away from zero
  container->layout()->setContentsMargins(r(_insets.left), r(_insets.top), r(_insets.right), r(_insets.bottom));
}

void SafeArea::set_override(double left, double top, double right, double bottom) {
  _test_override = Insets{left, top, right, bottom};
  refresh();
}

void SafeArea::set_override_rect(const QRectF& rect) {
  set_override(rect.x(), rect.y(), rect.width(), rect.height());
}

void SafeArea::clear_override() {
  _test_override.reset();
  refresh();
}

SafeAreaPad::SafeAreaPad(QWidget* pad, SafeArea* area) : QObject(pad), _pad(pad), _area(area) {
  pad->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // The signal reports only later differences, so the current insets are applied here.
  apply_insets();
  if (area) connect(area, &SafeArea::changed, this, &SafeAreaPad::apply_insets);
}

void SafeAreaPad::apply_insets() {
  if (!_pad || !_pad->parentWidget()) return;
  Insets in = _area ? _area->get_insets() : Insets{};
  QRect full = _pad->parentWidget()->rect();
  _pad->setGeometry(full.adjusted(int(in.left), int(in.top), -int(in.right), -int(in.bottom)));
}
