#pragma once
// A text that rises by 50 to 80 px from a point while it fades out over
// 0.8 s, then frees itself: hit numbers, heals, level-ups. It lies on top of
// the window, outlined in black, and never takes the mouse.
#include <QColor>
#include <QWidget>

class FloatingText : public QWidget {
  Q_OBJECT
 public:
  static constexpr double LIFE_SEC = 0.8;
  static constexpr int RISE_MIN_PX = 50;
  static constexpr int RISE_MAX_PX = 80;

  explicit FloatingText(QWidget* host);
  // start_pos is global; the text is centred there.
  void setup(QPoint start_pos, const QString& display_text, const QColor& color, int font_px = 22);

  QString text() const { return _text; }
  QColor color() const { return _color; }
  int font_px() const { return _px; }
  int outline_px() const { return _px > 28 ? 5 : 3; }
  int rise_px() const { return _rise; }
  double opacity() const { return _opacity; }
  QPoint start_centre() const { return _start; }  // in host coordinates

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void place(double progress);
  QString _text;
  QColor _color;
  int _px = 22;
  int _rise = 60;
  double _opacity = 1.0;
  QPoint _start;
};
