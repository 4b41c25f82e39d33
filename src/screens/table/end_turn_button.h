#pragma once
// The round end-turn button of the hero bar: a dark plate with the caption
// (end turn, or resume) and around it a ring that shows the share of the
// current timer left, gold while there is time and red when it runs short.
// The match screen sets fraction and urgent every frame; the ring redraws
// only when they really change.
#include <QAbstractButton>
#include <QColor>
#include <memory>

class GlassButtonStyle;

class EndTurnButton : public QAbstractButton {
  Q_OBJECT
 public:
  static inline const QColor RING_LIGHT = QColor::fromRgbF(0.992f, 0.914f, 0.706f);
  static inline const QColor RING_MID = QColor::fromRgbF(0.906f, 0.714f, 0.361f);
  static inline const QColor RING_DARK = QColor::fromRgbF(0.655f, 0.435f, 0.122f);
  static inline const QColor RING_URGENT_LIGHT = QColor::fromRgbF(1.0f, 0.62f, 0.5f);
  static inline const QColor RING_URGENT_DARK = QColor::fromRgbF(0.72f, 0.2f, 0.14f);
  static constexpr int RING_POINTS = 72;
  static constexpr int CAPTION_MIN_PX = 7;
  static constexpr int CAPTION_MAX_PX = 12;

  explicit EndTurnButton(QWidget* parent = nullptr);

  static constexpr double ARC_REDRAW_PX = 1.0;  // the arc's end moves this far before a redraw
  double fraction() const { return _fraction; }
  void set_fraction(double value);
  bool urgent() const { return _urgent; }
  void set_urgent(bool value);
  int redraws_asked() const { return _redraws; }

  struct Metrics {
    double side = 0, ring_width = 0, ring_radius = 0, plate_radius = 0;
    QPointF centre;
  };
  Metrics metrics() const;
  // The share of the ring drawn (0 draws none; below 0 is a full ring).
  double share() const;
  int arc_steps() const;
  QPointF arc_end() const;
  // The caption's font size for the current text, or 0 when it is not drawn.
  int caption_px() const;
  QString plate_key() const;
  // The colour of the arc at height t in the ring (0 top, 1 bottom) for the current state.
  QColor arc_color(double t) const;
  static std::shared_ptr<const GlassButtonStyle> plate_style(const QString& key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void remeasure();
  bool hot() const;
  double _fraction = 1.0;
  double _asked_fraction = 1.0;  // the fraction of the last redraw asked for
  bool _urgent = false;
  bool _hover = false;
  int _redraws = 0;
};
