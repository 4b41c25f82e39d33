#pragma once
// The look of an empty board slot: an inset socket, dark at the top with
// its rim brightest at the bottom edge, a plus mark on the player's own
// board, and an amber lit variant for the slot under a dragged card. At most
// four styles exist, shared by every slot of every zone.
#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <memory>

class QPainter;

class SocketStyle {
 public:
  static constexpr double RADIUS = 9.0;
  static constexpr int STEPS = 6;

  static std::shared_ptr<const SocketStyle> of(bool with_plus, bool is_lit = false);
  static int styles_made();

  bool plus() const { return _plus; }
  bool plus_mark() const { return _plus; }
  bool lit() const { return _lit; }
  QColor body_top() const;
  QColor body_bottom() const;
  QColor rim() const;
  QColor plus_color() const;
  static double corner_radius(const QRectF& rect);
  static double plus_arm(const QRectF& rect);
  // The rounded outline: corners top-right, bottom-right, bottom-left, top-left, STEPS each.
  static QPolygonF outline(const QRectF& rect, double radius);
  void paint(QPainter& p, const QRectF& rect) const;

 private:
  SocketStyle(bool plus, bool lit);
  bool _plus;
  bool _lit;
};
