#pragma once
// The look of an empty board slot: an inset socket with a soft rim, brighter
// when lit, with a small plus mark in the middle when asked. One shared style
// per combination, so every slot of every zone paints the same way.
#include <QColor>
#include <QRectF>
#include <memory>

class QPainter;

class SocketStyle {
 public:
  static std::shared_ptr<const SocketStyle> of(bool plus_mark, bool lit);

  bool plus_mark() const { return _plus; }
  bool lit() const { return _lit; }
  QColor fill() const { return _fill; }
  QColor rim() const { return _rim; }
  void paint(QPainter& p, const QRectF& rect) const;

 private:
  SocketStyle(bool plus_mark, bool lit);
  bool _plus;
  bool _lit;
  QColor _fill;
  QColor _rim;
};
