#pragma once
// A label's hard drop shadow (no blur): the label's own shape in the shadow
// colour, moved by the offset, under the label. A plain label's picture and
// shadow are kept while what it shows and where it stands stay the same, so
// a label repainted only because something behind it moved costs two
// copies, not a new layout of its text and a new shadow each time.
#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QTransform>

class TextShadowEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit TextShadowEffect(QObject* parent = nullptr);

  void set_shadow(const QColor& color, QPointF offset);
  QColor color() const { return _color; }
  QPointF offset() const { return _offset; }
  // How many times the label was drawn and its shadow made anew (a count for tests).
  int shadows_made() const { return _made; }

  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  QColor _color = QColor(0, 0, 0, 160);
  QPointF _offset = QPointF(1, 1);
  // What a plain label shows; empty for anything else, which is drawn anew each time.
  QByteArray content_key() const;

  QImage _shadow;
  QPixmap _source;
  QPoint _at;
  QTransform _transform;
  double _ratio = 0;
  QByteArray _key;
  int _made = 0;
};
