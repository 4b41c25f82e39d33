#pragma once
// One picture poster of the home screen: a button whose art drifts slowly
// inside its rounded frame, with a title, a small caption line, an optional
// badge and a hover state that lifts and brightens it. Only the painted face
// lifts; the button's own rectangle, which takes the presses, stays put.
#include <QAbstractButton>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <functional>

class QPainter;
class Tween;
struct PixelPlacement;

class MenuPosterTile : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr double ART_OVERSCAN = 1.14;
  static constexpr double DRIFT_SEC = 14.0;
  static constexpr double HOVER_LIFT = 6.0;
  static constexpr double HOVER_ZOOM = 1.06;
  static constexpr double SHEEN_SEC = 0.7;
  static constexpr int BAND_ROWS = 90;  // device rows of the tile's picture painted at once
  static inline const QColor DEFAULT_TINT = QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.22f);
  static inline const QColor HOT_RIM = QColor::fromRgbF(0.96f, 0.82f, 0.5f, 0.85f);

  MenuPosterTile(const QString& id, double phase, QWidget* parent = nullptr);

  const QString& tile_id() const { return _id; }
  void set_art(const QImage& art);
  const QImage& art() const { return _art; }
  void set_texts(const QString& title, const QString& line);
  void set_badge(const QString& text);
  void set_tint(const QColor& tint);
  void layout(QSize tile_size, double k);

  // The tile drawn straight onto p, as its kept picture holds it.
  void paint_tile(QPainter& p);

  // What is drawn, for the screen's tests.
  QString title() const { return _title; }
  QString caption() const { return _line.toUpper(); }
  bool caption_shown() const { return !_line.isEmpty(); }
  bool badge_shown() const { return !_badge.isEmpty(); }
  int title_px() const { return _title_px; }
  int caption_px() const { return _caption_px; }
  QString shown_title() const;  // the title as drawn, cut when it still does not fit
  QRect title_rect() const { return _title_rect; }
  QRect caption_rect() const { return _caption_rect; }
  QSize kept_picture_size() const { return _picture.size(); }  // the picture copied onto the device
  int radius() const { return _radius; }
  bool hot() const { return _hot; }
  QColor rim_colour() const { return _hot ? HOT_RIM : _tint; }
  double lift() const { return _lift; }
  double zoom() const { return _zoom; }
  bool drifting() const { return bool(_drift_conn); }
  QPointF drift_offset() const { return _drift_pos; }  // the art layer's top-left against the tile
  QPointF drift_from() const { return _drift_from; }
  // Called when the art has drifted half a pixel since it was last painted;
  // without one the tile repaints its art itself. The row repaints all its
  // posters then, so their art moves on in the same frames.
  std::function<void()> on_drift_due;
  // Paints the art where it stands now, however little it moved.
  void repaint_drift();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void set_hot(bool hot);
  void restart_drift();
  void step_drift(double delta);
  void fit_fonts();

  // What the tile's picture shows: while it stays the same (the embers rising
  // behind the tile repaint it every frame) the kept picture is copied.
  struct Look {
    QSize size;
    double scale = 0;
    QPointF fraction;  // where the tile's corner lies in its device pixel
    double lift = 0, zoom = 0, bright = 0, sheen = 0;
    QPointF drift;
    qint64 art = 0;
    QString title, line, badge;
    QColor tint;
    bool hot = false;
    int radius = 0, title_px = 0, caption_px = 0, badge_px = 0;
    QRect title_rect, caption_rect;
    bool operator==(const Look&) const = default;
  };
  Look look(const PixelPlacement& at) const;

  QString _id;
  double _phase = 0;
  QImage _art;
  QString _title, _line, _badge;
  QColor _tint = DEFAULT_TINT;
  double _k = 1.0;
  int _radius = 14;
  int _title_px = 12, _caption_px = 9, _badge_px = 9;
  QRect _title_rect, _caption_rect;
  bool _hot = false;
  double _lift = 0, _zoom = 1.0, _bright = 0, _sheen = -1;  // _sheen < 0: not shown yet
  QPointF _drift_pos, _drift_from, _drift_to;
  QPointF _painted_drift;  // where the art stood when last painted
  bool _drift_asked = false;  // the next paint shows the art where it stands
  double _drift_time = 0;
  QMetaObject::Connection _drift_conn;
  QPointer<Tween> _hover;
  QImage _picture;  // the tile as last painted, on the device's pixel grid
  QImage _band;     // one band of it while it is painted
  Look _picture_look;
};
