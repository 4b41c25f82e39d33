#include "screens/shell/stage_view.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws the stage as a screen of that pixel ratio would: the widgets paint
// into a picture of the whole stage whose pixel ratio is the stretch, and the
// exposed part of it is copied pixel for pixel onto the window.
//
// The widgets are rendered with no transform of ours: QWidget::render clips a
// widget with a graphics effect (the labels' drop shadows, the fades) to its
// place on the device, ignoring any painter transform, so a part rendered
// through a translated or scaled painter leaves those widgets out or cut.
// Rendering each part at its own place in a stage-sized picture keeps the
// device and the stage's coordinates the same.
class StageProxy : public QGraphicsProxyWidget {
 public:
  StageProxy() { setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true); }

  // The part of the stage the window repaints next, in stage coordinates.
  // The item's exposed rectangle is one box round everything dirty: a few
  // small changes far apart would repaint the whole stage between them.
  void set_dirty(const QRegion& stage_region) { _dirty = stage_region; }
  const QRegion& last_painted() const { return _painted; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
    QWidget* stage = widget();
    if (!stage || !option) return;
    const QRect logical = option->exposedRect.toAlignedRect() & stage->rect();
    const QRegion region = _dirty.isEmpty() ? QRegion(logical) : (_dirty & logical);
    _dirty = QRegion();
    _painted = region;
    if (region.isEmpty()) return;
    const QTransform to_window = painter->worldTransform();
    const double screen_ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const double scale = std::max(to_window.m11(), to_window.m22()) * screen_ratio;
    if (scale <= 0) return;
    // A painter ignores pixel ratios below 1: a shrinking window gets the
    // picture at the stage's own size, shrunk smoothly by the view.
    const double ratio = std::max(1.0, scale);
    const QSize size(int(std::ceil(stage->width() * ratio)), int(std::ceil(stage->height() * ratio)));
    if (_picture.size() != size) _picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    const QTransform to_pixels = QTransform::fromScale(ratio, ratio);
    // Banded only where the picture's pixels are the window's: a shrunk
    // copy, smoothed band by band, would show the seams.
    const bool banded = scale >= 1.0;
    std::vector<QRect> parts;
    for (const QRect& r : region) {
      const QRect pixels = to_pixels.mapRect(QRectF(r)).toAlignedRect() & _picture.rect();
      for (const QRect& band : banded ? in_bands(pixels) : std::vector<QRect>{pixels})
        if (!band.isEmpty()) parts.push_back(band);
    }
    if (parts.empty()) return;
    _picture.setDevicePixelRatio(1.0);
    {
      QPainter clear(&_picture);
      clear.setCompositionMode(QPainter::CompositionMode_Source);
      for (const QRect& pixels : parts) clear.fillRect(pixels, Qt::transparent);
    }
    _picture.setDevicePixelRatio(ratio);
    // Each band keeps its own place: its corner lands on the offset.
    for (const QRegion& band : banded ? bands(region, ratio) : std::vector<QRegion>{region})
      stage->render(&_picture, band.boundingRect().topLeft(), band, QWidget::DrawChildren | QWidget::DrawWindowBackground);
    _picture.setDevicePixelRatio(1.0);
    painter->save();
    if (scale >= 1.0) {
      // Pixel for pixel: the picture's pixels are the window's.
      painter->resetTransform();
      for (const QRect& pixels : parts) {
        const QRectF target =
            to_window.mapRect(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio));
        painter->drawImage(target, _picture, QRectF(pixels));
      }
    } else {
      painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
      for (const QRect& pixels : parts) painter->drawImage(QRectF(pixels), _picture, QRectF(pixels));
    }
    painter->restore();
  }

  // Qt's raster engine hands every fill of BAND_ROWS rows or more to its
  // thread pool. For a small part of the stage (a card whose living art
  // moves on) waking the pool for each layer it paints costs more than the
  // painting, so such a part is rendered in bands below that height; a
  // large part keeps the pool's help.
  static constexpr int BAND_ROWS = 96;
  static constexpr int MAX_BANDS = 4;
  static std::vector<QRegion> bands(const QRegion& region, double ratio) {
    // Parts each lower than a band (embers rising far apart) are rendered
    // at once: cut in bands they would only walk the stage's widgets again.
    if (std::all_of(region.begin(), region.end(), [ratio](const QRect& r) { return r.height() * ratio < BAND_ROWS - 1; }))
      return {region};
    const QRect box = region.boundingRect();
    const int rows = int(std::ceil(box.height() * ratio));
    const int count = (rows + BAND_ROWS - 2) / (BAND_ROWS - 1);
    if (count <= 1 || count > MAX_BANDS) return {region};
    const int step = int(std::ceil(double(box.height()) / count));
    std::vector<QRegion> out;
    for (int top = box.top(); top <= box.bottom(); top += step) {
      const QRegion band = region & QRect(box.left(), top, box.width(), std::min(step, box.bottom() + 1 - top));
      if (!band.isEmpty()) out.push_back(band);
    }
    return out;
  }

  // A small part's rectangle of device pixels in bands below BAND_ROWS rows.
  static std::vector<QRect> in_bands(const QRect& pixels) {
    if (pixels.isEmpty()) return {};
    const int count = (pixels.height() + BAND_ROWS - 2) / (BAND_ROWS - 1);
    if (count <= 1 || count > MAX_BANDS) return {pixels};
    std::vector<QRect> out;
    const int step = (pixels.height() + count - 1) / count;
    for (int top = pixels.top(); top <= pixels.bottom(); top += step)
      out.push_back(QRect(pixels.left(), top, pixels.width(), std::min(step, pixels.bottom() + 1 - top)));
    return out;
  }

 private:
  QImage _picture;  // the whole stage; each paint renders the dirty part of it anew
  QRegion _dirty;
  QRegion _painted;
};

}  // namespace

StageView::StageView(QWidget* stage, QWidget* parent) : QGraphicsView(parent), _stage(stage) {
  setObjectName("StageView");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  // The stage repaints only what changed; the view follows its damage.
  setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
  setBackgroundBrush(Qt::black);
  _scene = new QGraphicsScene(this);
  setScene(_scene);
  _proxy = new StageProxy();
  _proxy->setWidget(stage);
  _scene->addItem(_proxy);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(stage->windowTitle());
  fit();
  qApp->installEventFilter(this);
}

StageView::~StageView() {
  // The stage belongs to whoever made it: hand it back before the proxy goes.
  if (_proxy) _proxy->setWidget(nullptr);
}

QWidget* StageView::focused_in(const QWidget* any) {
  QWidget* app_focus = QApplication::focusWidget();
  if (!any) return app_focus;
  QWidget* own = any->window()->focusWidget();
  if (qobject_cast<StageView*>(app_focus) && own) return own;
  return app_focus;
}

StageView* StageView::showing(const QWidget* w) {
  if (!w) return nullptr;
  const QGraphicsProxyWidget* proxy = w->window()->graphicsProxyWidget();
  if (!proxy || !proxy->scene()) return nullptr;
  for (QGraphicsView* v : proxy->scene()->views())
    if (auto* view = qobject_cast<StageView*>(v)) return view;
  return nullptr;
}

bool StageView::eventFilter(QObject* watched, QEvent* event) {
  // The window is about to repaint: the stage's own updates of this frame
  // still wait on their way (the stage's repaint request, then the scene's
  // queued pass), and would cost a second repaint right after this one.
  // They are brought in now, so a frame repaints the stage once.
  if (watched == this && event->type() == QEvent::UpdateRequest && _stage && _scene) {
    QCoreApplication::sendPostedEvents(_stage, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(_scene, QEvent::MetaCall);
  }
  // Qt's tooltip label is a window whose parent is the widget it tells of.
  if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits("QTipLabel")) {
    auto* tip = static_cast<QWidget*>(watched);
    if (showing(tip->parentWidget()) == this) fit_tip(tip);
  }
  return QGraphicsView::eventFilter(watched, event);
}

void StageView::fit_tip(QWidget* tip) {
  auto* label = qobject_cast<QLabel*>(tip);
  if (!label) return;
  // The tip's own font and margin, kept from its first showing: a label
  // used again is sized from them, never from an already stretched font.
  static const char* const BASE_FONT = "_stage_base_font";
  static const char* const BASE_MARGIN = "_stage_base_margin";
  if (!label->property(BASE_FONT).isValid()) {
    label->setProperty(BASE_FONT, label->font());
    label->setProperty(BASE_MARGIN, label->margin());
  }
  const double s = transform().m11();
  QFont font = label->property(BASE_FONT).value<QFont>();
  if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * s))));
  else if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * s);
  label->setFont(font);
  label->setMargin(int(std::lround(label->property(BASE_MARGIN).toInt() * s)));
  // Qt placed the tip for its old size: keep its corner, inside the window.
  const QRect inside(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size());
  QRect r(label->geometry().topLeft(), label->sizeHint());
  if (r.right() > inside.right()) r.moveRight(inside.right());
  // A tip the window's bottom would cut stands above the pointer instead.
  if (r.bottom() > inside.bottom()) r.moveBottom(std::min(inside.bottom(), QCursor::pos().y() - 8));
  if (r.left() < inside.left()) r.moveLeft(inside.left());
  if (r.top() < inside.top()) r.moveTop(inside.top());
  label->setGeometry(r);
}

double StageView::stretch_for(QSize window) {
  if (window.width() <= 0 || window.height() <= 0) return 1.0;
  return std::min(window.width() / double(DESIGN_W), window.height() / double(DESIGN_H));
}

QSize StageView::stage_size_for(QSize window) {
  const double s = stretch_for(window);
  if (window.width() <= 0 || window.height() <= 0) return {DESIGN_W, DESIGN_H};
  return {std::max(1, int(std::lround(window.width() / s))), std::max(1, int(std::lround(window.height() / s)))};
}

QPointF StageView::to_stage(QPointF window_point) const { return mapToScene(window_point.toPoint()); }

QPointF StageView::to_window(QPointF stage_point) const { return transform().map(stage_point); }

void StageView::paintEvent(QPaintEvent* event) {
  // The window's damage, in stage coordinates and a pixel wider for the
  // rounding of the stretch, is all the stage renders.
  const QTransform to_stage = viewportTransform().inverted();
  QRegion stage_region;
  for (const QRect& r : event->region()) stage_region += to_stage.mapRect(QRectF(r)).toAlignedRect().adjusted(-1, -1, 1, 1);
  if (_proxy) static_cast<StageProxy*>(_proxy)->set_dirty(stage_region);
  QGraphicsView::paintEvent(event);
}

void StageView::drawBackground(QPainter* painter, const QRectF& rect) {
  const QRegion beside = QRegion(rect.toAlignedRect()) - QRegion(sceneRect().toRect());
  for (const QRect& r : beside) painter->fillRect(r, backgroundBrush());
}

void StageView::update_parts(QWidget* w, const std::vector<QRect>& parts) {
  if (!w || !w->isVisible() || !w->updatesEnabled()) return;
  StageView* view = showing(w);
  if (!view) {
    for (const QRect& r : parts) w->update(r);
    return;
  }
  // The stage renders whatever part the window repaints, dirty or not.
  const QPoint at = w->mapTo(view->_stage, QPoint(0, 0));
  const QTransform to_window = view->viewportTransform();
  QRegion window;
  for (const QRect& r : parts) {
    const QRect in_stage = (r & w->rect()).translated(at);
    if (!in_stage.isEmpty()) window += to_window.mapRect(QRectF(in_stage)).toAlignedRect().adjusted(-1, -1, 1, 1);
  }
  if (!window.isEmpty()) view->viewport()->update(window);
}

QRegion StageView::last_painted() const { return _proxy ? static_cast<const StageProxy*>(_proxy)->last_painted() : QRegion(); }

void StageView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  fit();
}

void StageView::fit() {
  const QSize window = viewport()->size();
  const QSize stage = stage_size_for(window);
  _stretch = stretch_for(window);
  if (_proxy) _proxy->resize(stage);
  _scene->setSceneRect(0, 0, stage.width(), stage.height());
  // One factor for both axes, so the stage's picture lands pixel for pixel;
  // rounding the stage to whole pixels leaves the two axes' fits a hair
  // apart, and the larger one covers the window (the other side overhangs by
  // less than a pixel).
  const double sx = window.width() > 0 ? window.width() / double(stage.width()) : 1.0;
  const double sy = window.height() > 0 ? window.height() / double(stage.height()) : 1.0;
  const double s = std::max(sx, sy);
  setTransform(QTransform::fromScale(s, s));
}
