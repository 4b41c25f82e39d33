#include "ui/shell/stage_view.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

namespace {

// Draws the stage as a screen of that pixel ratio would: the widgets paint
// into an image whose device pixel ratio is the stretch, drawn 1:1 on the
// window. Painting them through the view's scaled painter instead loses
// their graphics effects (the drop shadows of labels vanish or clip).
class StageProxy : public QGraphicsProxyWidget {
 public:
  StageProxy() { setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true); }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
    QWidget* stage = widget();
    if (!stage || !option) return;
    const QTransform to_device = painter->worldTransform();
    const QRect logical = option->exposedRect.toAlignedRect() & stage->rect();
    if (logical.isEmpty()) return;
    const QRect device = to_device.mapRect(QRectF(logical)).toAlignedRect();
    const double ratio = std::max(to_device.m11(), to_device.m22());
    if (device.isEmpty() || ratio <= 0) return;
    if (ratio < 1.0) {
      // A painter ignores pixel ratios below 1: paint at the stage's own size
      // and let the view shrink the picture smoothly.
      QImage image(logical.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter p(&image);
        p.translate(-QPointF(logical.topLeft()));
        // render() puts the region's corner (not the stage's) at the offset.
        stage->render(&p, logical.topLeft(), QRegion(logical), QWidget::DrawChildren | QWidget::DrawWindowBackground);
      }
      painter->save();
      painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter->drawImage(QRectF(logical), image);
      painter->restore();
      return;
    }
    QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      // The logical rectangle's corner lands on the device rectangle's.
      const QPointF corner = to_device.map(QPointF(logical.topLeft()));
      p.translate((corner - QPointF(device.topLeft())) / ratio - QPointF(logical.topLeft()));
      stage->render(&p, logical.topLeft(), QRegion(logical), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    }
    image.setDevicePixelRatio(1.0);  // drawn pixel for pixel
    painter->save();
    painter->resetTransform();
    painter->drawImage(device.topLeft(), image);
    painter->restore();
  }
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
  // Both axes map the whole stage onto the whole window; rounding the stage
  // to whole pixels leaves the two factors a hair apart at most.
  const double sx = window.width() > 0 ? window.width() / double(stage.width()) : 1.0;
  const double sy = window.height() > 0 ? window.height() / double(stage.height()) : 1.0;
  setTransform(QTransform::fromScale(sx, sy));
}
