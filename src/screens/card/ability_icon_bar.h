#pragma once
// The strip of ability chips on a card face: each chip shows the trigger
// picture, an arrow and the effect picture, optionally the ability's number;
// at most four chips, then an overflow chip "+N" for the rest. The bar picks
// how many chips to show and how much detail they carry so that they fit the
// length its host grants; more chips win over more detail. The same class
// makes single inline chips for the rules lines of the inspection popup.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/dict_fwd.h"
#include "model/data/ability_data.h"

class LongPress;

class AbilityChip : public QWidget {
  Q_OBJECT
 public:
  struct Look {
    double glyph = 16;
    bool values = true;
    bool arrows = true;
    bool column = false;
  };
  // An ability chip, or the overflow chip when overflow_count > 0.
  AbilityChip(const AbilityData* ability, const Look& look, int overflow_count, QWidget* parent);

  QSize sizeHint() const override { return _size; }
  QSize minimumSizeHint() const override { return _size; }
  // Length along the bar's axis.
  double length() const { return _look.column ? _size.height() : _size.width(); }
  bool is_overflow() const { return _overflow > 0; }
  const QString& value() const { return _value; }
  bool shows_value() const { return _show_value; }
  bool shows_arrow() const { return _look.arrows && !is_overflow(); }
  const QString& tooltip_text() const { return _tooltip; }
  const QString& label() const { return _label; }  // "+N" of the overflow chip
  const Look& look() const { return _look; }

  // Sizes shared by the chip and the bar's fitting.
  static int value_font_px(double g, bool column);
  static int overflow_font_px(double g, bool column);
  static int arrow_height(double g) { return std::max(6, int(std::lround(0.5 * g))); }
  static double row_arrow_width(double g) { return std::max(8.0, 0.85 * g); }
  static int arrow_font_px(double g) { return std::max(10, int(std::floor(0.85 * g))); }
  static bool value_fits_column(const QString& value, double g);
  static QColor panel_fill();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void measure();
  Look _look;
  int _overflow = 0;
  QString _label;
  QString _value;
  bool _show_value = false;
  QString _tooltip;
  QImage _when, _what;
  QSize _size;
  LongPress* _long_press = nullptr;
};

class AbilityIconBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int GLYPH_MIN_PX = 16;
  static constexpr int GLYPH_MAX_PX = 24;
  static constexpr int GLYPH_DENSE_PX = 14;
  static constexpr int MAX_ICONS = 4;
  static constexpr int CHIP_PAD = 3;
  static constexpr int CHIP_GAP = 3;
  static constexpr int BAR_SEP = 4;
  static constexpr int COLUMN_SEP = 2;
  static constexpr int COLUMN_CHIP_GAP = 1;
  static constexpr int OVERFLOW_CHIP_RESERVE = 28;

  explicit AbilityIconBar(QWidget* parent = nullptr);

  void setup(const std::vector<AbilityData>& abilities);
  // Entries that are ability dictionaries become records; anything else is skipped.
  void setup(const Dict& abilities);
  void set_glyph_size(double px);
  void set_vertical_layout(bool enabled);
  void set_available_width(double px) { set_available_length(px); }
  void set_available_height(double px) { set_available_length(px); }
  int column_width() const { return int(std::ceil(_glyph)) + 2 * CHIP_PAD; }

  // One small chip with no value, no tooltip and no pointer input; nullptr
  // without an ability or when either of its pictures is missing.
  static QWidget* make_inline_chip(const AbilityData* ability, int glyph_px = 14, QWidget* parent = nullptr);

  // What the bar shows now (tests, screenshots, the host's layout).
  double glyph_size() const { return _glyph; }
  bool vertical() const { return _vertical; }
  double available_length() const { return _available; }
  const AbilityChip::Look& tier() const { return _tier; }
  std::vector<AbilityChip*> chips() const;  // the ability chips, in order
  AbilityChip* overflow_chip() const;
  double content_length() const;  // chips plus spacing along the axis
  int rebuild_count() const { return _rebuilds; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void set_available_length(double px);
  void rebuild();
  std::vector<AbilityChip::Look> tiers() const;
  bool try_layout(int n, const AbilityChip::Look& tier, bool force);
  void clear_chips();
  void place_chips();
  std::vector<AbilityData> _abilities;
  std::vector<AbilityChip*> _chips;
  double _glyph = GLYPH_MIN_PX;
  double _available = -1;
  bool _vertical = false;
  bool _rebuilding = false;
  int _rebuilds = 0;
  AbilityChip::Look _tier;
};
