#pragma once
// A face drawn in code into a rectangle, with the content margins that
// layouts keep around a control's content. The base draws nothing: it is the
// "empty" face (no fill, no focus ring).
#include <QMarginsF>
#include <QRectF>
#include <memory>

class QPainter;

class PanelStyle {
 public:
  virtual ~PanelStyle() = default;
  virtual void draw(QPainter& painter, const QRectF& rect) const;
  // How far the drawing reaches beyond the rectangle (glows, shadows, rings).
  virtual QMarginsF overdraw() const { return {}; }
  virtual std::shared_ptr<PanelStyle> clone() const;
  // A widget clips what it paints: a face whose glow reaches further than the
  // room around it is drawn with its glow shrunk to fit (none by default).
  virtual std::shared_ptr<const PanelStyle> fitted(double room) const;

  QMarginsF content_margins;  // left, top, right, bottom

  void set_margins(double left, double top, double right, double bottom) {
    content_margins = QMarginsF(left, top, right, bottom);
  }
  void set_margin_all(double m) { set_margins(m, m, m, m); }
};

using PanelStylePtr = std::shared_ptr<PanelStyle>;
