#pragma once
// The aiming arrow: a curve from the acting widget to the pointer, gold or
// green with a reticle over a permitted target, red with a cross elsewhere.
// It only decides which permitted target lies under the pointer when the
// player presses (sticky mode) or releases (drag mode) and reports it; what
// the pick means is the driver's business.
//
// It lives on its own full-window layer, reads left-button presses and
// releases and the pointer position through an application event filter
// while it aims, and rebuilds its curve on every frame of the frame clock.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <vector>

class QMouseEvent;

class TargetingArrow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int BEZIER_SEGMENTS_MIN = 24;
  static constexpr int BEZIER_SEGMENTS_MAX = 96;
  static constexpr double SEGMENT_PX = 10.0;
  static constexpr double LINE_WIDTH = 10.0;
  static constexpr double GLOW_WIDTH = 26.0;
  static constexpr double CORE_WIDTH = 3.0;
  static constexpr double CONTROL_LIFT = 150.0;
  static constexpr double RETICLE_SIZE = 48.0;
  static constexpr int TEXTURE_SUPERSAMPLE = 4;
  static constexpr int LAYER_LEVEL = 100;
  static inline const QColor COLOR_INVALID = QColor::fromRgbF(0.75f, 0.22f, 0.18f, 0.95f);
  static inline const QColor COLOR_VALID = QColor::fromRgbF(0.92f, 0.78f, 0.22f, 0.95f);
  static inline const QColor COLOR_FRIENDLY = QColor::fromRgbF(0.35f, 0.95f, 0.45f, 0.95f);

  // One of the three strokes; all share the same points (arrow coordinates).
  struct Stroke {
    QString name;
    double width = 0;
    QColor stops[3];  // at 0, 0.25 and 1
  };

  // Makes the layer "TargetingArrowLayer" over the host's window area and the arrow on it.
  static TargetingArrow* create_on(QWidget* host);
  explicit TargetingArrow(QWidget* layer);
  ~TargetingArrow() override;

  bool is_targeting = false;
  bool sticky = false;
  QPointF start_pos;
  std::vector<QPointer<QWidget>> valid_targets;
  QPointer<QWidget> current_valid_target;

  void begin_targeting(QPointF origin, const std::vector<QWidget*>& targets, bool p_sticky = false);
  void set_friendly_targets(const std::vector<QWidget*>& targets);
  void stop_targeting();

  // The curve from origin to pointer in global coordinates.
  static std::vector<QPointF> curve_points(QPointF origin, QPointF pointer);
  static int segment_count(QPointF origin, QPointF pointer);
  // Stroke colours for a base colour (what the tint applies).
  static std::vector<Stroke> strokes_for(const QColor& base);
  // Width share along a stroke: (0, 0.55), (0.2, 1.0), (1.0, 0.8).
  static double width_profile(double t);
  static QImage paint_reticle();
  static QImage paint_cross();

  // Observations for tests and other widgets.
  const std::vector<QPointF>& points() const { return _points; }  // global coordinates
  const std::vector<Stroke>& strokes() const { return _strokes; }
  QColor current_color() const { return _color; }
  bool reticle_visible() const { return _reticle_on; }
  bool cross_visible() const { return _cross_on; }
  QPointF pointer() const { return _pointer; }
  bool ignoring_next_release() const { return _ignore_next_release; }
  bool is_friendly(const QWidget* w) const;
  const QImage& reticle_image() const { return _reticle; }
  const QImage& cross_image() const { return _cross; }

 Q_SIGNALS:
  void target_selected(QWidget* target);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build_children();
  void set_active(bool on);
  void on_frame();
  void rebuild_curve();
  QWidget* target_test();
  void apply_color(const QColor& c);
  void report(QWidget* target);
  bool handle_mouse(QMouseEvent* e);

  std::vector<QPointer<QWidget>> _friendly_targets;
  bool _ignore_next_release = false;
  bool _built = false;
  bool _active = false;
  std::vector<Stroke> _strokes;
  std::vector<QPointF> _points;
  QColor _color;
  bool _reticle_on = false;
  bool _cross_on = false;
  QPointF _pointer;
  QImage _reticle;
  QImage _cross;
  QMetaObject::Connection _frame_conn;
  // One physical event reaches the filter once per receiver on its way.
  ulong _last_stamp = 0;
  int _last_type = 0;
  QPointF _last_pos;
  QPoint _last_cursor;
};
