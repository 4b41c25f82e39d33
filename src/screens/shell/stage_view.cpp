#include "screens/shell/stage_view.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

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

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
    QWidget* stage = widget();
    if (!stage || !option) return;
    const QRect logical = option->exposedRect.toAlignedRect() & stage->rect();
    if (logical.isEmpty()) return;
    const QTransform to_window = painter->worldTransform();
    const double screen_ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const double scale = std::max(to_window.m11(), to_window.m22()) * screen_ratio;
    if (scale <= 0) return;
    // A painter ignores pixel ratios below 1: a shrinking window gets the
    // picture at the stage's own size, shrunk smoothly by the view.
    const double ratio = std::max(1.0, scale);
    const QSize size(int(std::ceil(stage->width() * ratio)), int(std::ceil(stage->height() * ratio)));
    if (_picture.size() != size) _picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    const QRect pixels = QTransform::fromScale(ratio, ratio).mapRect(QRectF(logical)).toAlignedRect() & _picture.rect();
    if (pixels.isEmpty()) return;
    _picture.setDevicePixelRatio(1.0);
    {
      QPainter clear(&_picture);
      clear.setCompositionMode(QPainter::CompositionMode_Source);
      clear.fillRect(pixels, Qt::transparent);
    }
    _picture.setDevicePixelRatio(ratio);
    // The region's corner lands on the offset: the part keeps its own place.
    stage->render(&_picture, logical.topLeft(), QRegion(logical),
                  QWidget::DrawChildren | QWidget::DrawWindowBackground);
    _picture.setDevicePixelRatio(1.0);
    painter->save();
    if (scale >= 1.0) {
      // Pixel for pixel: the picture's pixels are the window's.
      const QRectF target = to_window.mapRect(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio));
      painter->resetTransform();
      painter->drawImage(target, _picture, QRectF(pixels));
    } else {
      painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter->drawImage(QRectF(pixels), _picture, QRectF(pixels));
    }
    painter->restore();
  }

 private:
  QImage _picture;  // the whole stage; each paint renders the exposed part of it anew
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
