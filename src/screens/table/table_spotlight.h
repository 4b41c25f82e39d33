#pragma once
// The table under the match screen: its picture (BoardBackground) and its
// lighting over it (TableSpotlight): an even shade, a dark vignette at the
// edges, a warm pool of light in the middle (added, so it brightens) and a
// darker band at the bottom. Warmer and deeper in the buy phase.
//
// Both stand still while small things above them move (a card's living art
// repaints twenty times a second), so the lighting keeps the lit table, the
// picture with its light, as one picture at the device's pixels, and paints
// it as one opaque layer: the picture's own widget under it is then left out
// of every repaint, and a small repaint costs one copy.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QPainter;

// The full-screen picture behind everything, scaled to cover with its aspect kept.
class BoardBackground : public QWidget {
  Q_OBJECT
 public:
  explicit BoardBackground(QWidget* parent = nullptr);
  void set_picture(const QImage& picture, const QColor& fill);
  QColor fill() const { return _fill; }
  bool has_picture() const { return !_picture.isNull(); }
  // Every pixel of its rectangle it paints is opaque (its fill is).
  bool opaque() const { return _fill.alpha() == 255; }
  // Draws the table as its paint does, in its own coordinates.
  void paint_table(QPainter& p);
  // Changes with every new picture or fill.
  int version() const { return _version; }

 Q_SIGNALS:
  // The picture or the fill changed.
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage _picture;
  QColor _fill;
  QPixmap _scaled;  // the picture scaled to cover the widget, made once per size
  int _version = 0;
};

class TableSpotlight : public QWidget {
  Q_OBJECT
 public:
  static constexpr double SHADE_BUY = 0.44;
  static constexpr double SHADE_COMBAT = 0.3;
  static constexpr double EDGE_DARK = 0.9;
  static inline const QPointF POOL_CENTER = QPointF(0.5, 0.44);
  static inline const QColor POOL_COLOR = QColor::fromRgbF(1.0f, 0.64f, 0.3f, 0.15f);
  static inline const QColor POOL_COLOR_COMBAT = QColor::fromRgbF(1.0f, 0.42f, 0.22f, 0.12f);
  static inline const QColor SHADE_TINT = QColor::fromRgbF(0.02f, 0.014f, 0.012f);
  static constexpr int RADIAL_W = 384;
  static constexpr int RADIAL_H = 216;

  explicit TableSpotlight(QWidget* parent = nullptr);
  void set_combat(bool combat);
  bool combat() const { return _combat; }
  double shade_alpha() const { return _combat ? SHADE_COMBAT : SHADE_BUY; }
  QColor pool_color() const { return _combat ? POOL_COLOR_COMBAT : POOL_COLOR; }
  // The layer images, stretched over the widget when drawn.
  const QImage& vignette() const { return _vignette; }
  const QImage& pool() const { return _pool; }
  const QImage& bottom_shade() const { return _bottom; }

  // The table's picture, a sibling drawn right under the lighting. While it
  // is shown, opaque and in the lighting's place, the lighting paints the
  // lit table itself (an opaque layer) and the picture is not painted.
  void set_table(BoardBackground* table);
  bool paints_table() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
  // How many times the lit table was made (tests count these, not time).
  int lit_builds() const { return _lit_builds; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_pool();
  void fit_layers();
  // The lighting's layers over what lies under them; those that draw
  // nothing in dirty are left out.
  void paint_light(QPainter& p, const QRect& dirty) const;
  bool covers_table() const;
  void follow_table();

  bool _combat = false;
  QImage _vignette;
  QImage _pool;
  QImage _bottom;
  // The layers stretched to the widget's size, made once per size and phase
  // (the shade with the vignette over it as one).
  QImage _shaded_fit, _pool_fit, _bottom_fit;
  QRect _pool_part, _bottom_part;  // where the fitted pool and bottom band hold anything
  double _shaded_alpha = -1;

  QPointer<BoardBackground> _table;
  // The lit table at the device's pixels, and what it was made for.
  struct LitKey {
    double scale = 0;
    QPointF fraction;
    QSize size;
    QPoint table_at;
    int table_version = -1;
    bool combat = false;
    bool operator==(const LitKey&) const = default;
  };
  QImage _lit;
  LitKey _lit_key;
  int _lit_builds = 0;
};
