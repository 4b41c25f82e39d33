#pragma once
// The hit points of a squad as one segment per creature; the squad's health
// is dealt out in equal shares and the last creature's segment empties first.
#include <QColor>
#include <QWidget>

class SquadBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int BAR_HEIGHT = 12;
  static constexpr int SEGMENT_GAP = 3;
  static constexpr int RADIUS = 3;
  static inline const QColor COLOR_FILL = QColor("#d1292e");
  static inline const QColor COLOR_EMPTY = QColor(0x2e, 0x14, 0x14, 217);
  static inline const QColor COLOR_EDGE = QColor(0xeb, 0xbf, 0x6b, 179);

  explicit SquadBar(QWidget* parent = nullptr);
  void setup(int count, int health, int max_health, bool wounded_single = false);
  double creature_fill(int index) const;
  int count() const { return _count; }
  int gap() const { return _count > 12 ? 1 : SEGMENT_GAP; }
  double segment_width() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _count = 0;
  int _health = 0;
  int _max_health = 1;
};
