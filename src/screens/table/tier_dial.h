#pragma once
// A ring of segments, one per tavern tier, the first `tier` of them lit;
// the match screen lays the tier's numeral over it.
#include <QColor>
#include <QWidget>

class TierDial : public QWidget {
  Q_OBJECT
 public:
  static constexpr double GAP_DEG = 9.0;
  static inline const QColor LIT_LIGHT = QColor::fromRgbF(0.992f, 0.914f, 0.706f);
  static inline const QColor LIT_DARK = QColor::fromRgbF(0.82f, 0.58f, 0.22f);
  static inline const QColor DIM = QColor::fromRgbF(1.0f, 0.9f, 0.75f, 0.13f);

  explicit TierDial(QWidget* parent = nullptr);
  void set_tier(int value, int maximum);
  int tier() const { return _tier; }
  int max_tier() const { return _max_tier; }
  int redraws_asked() const { return _redraws; }

  // Segment i's arc in degrees (clockwise on screen from the right), for n segments.
  static std::pair<double, double> segment_span(int i, int n);
  struct Ring {
    double side = 0, width = 0, radius = 0;
  };
  Ring ring_for(QSizeF size) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* e) override;

 private:
  int _tier = 1;
  int _max_tier = 6;
  int _redraws = 0;
};
