/*
 * Animates a short-lived label: setup() fixes the text, size and start, then a tween drives
 * place() and the opacity until the widget deletes itself. Call setup() once per object, and do
 * not keep a plain pointer to it past the animation.
 */
#include "screens/table/floating_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include "screens/table/rail_style.h"
#include "screens/theme/tween.h"

FloatingText::FloatingText(QWidget* host) : QWidget(host) {
  setObjectName("FloatingText");
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FloatingText::setup(QPoint start_pos, const QString& display_text, const QColor& color, int font_px) {
  _text = display_text;
  _color = color;
  _px = font_px;
  // The upper bound of bounded() is exclusive, hence the + 1.
  _rise = int(QRandomGenerator::global()->bounded(RISE_MIN_PX, RISE_MAX_PX + 1));
  _start = parentWidget() ? parentWidget()->mapFromGlobal(start_pos) : start_pos;
  QFont f = RailStyle::font("numeral", 700);
  f.setPixelSize(_px);
  setFont(f);
  QFontMetrics fm(f);
  // Leaves room for the outline on both sides; place() centres by this size, so the resize has to
  // come first.
  resize(fm.horizontalAdvance(_text) + 2 * outline_px() + 4, fm.height() + 2 * outline_px() + 4);
  place(0.0);
  raise();
  show();
  auto* t = new Tween(this);
  double progress = 0.0;
  t->track([progress]() mutable { return progress; },
           [this](double v) {
             place(v);
             _opacity = 1.0 - v;
             update();
           },
           1.0, LIFE_SEC, Tween::Ease::SineOut);
  connect(t, &Tween::finished, this, &QObject::deleteLater);
  t->start();
}

void FloatingText::place(double progress) {
  move(_start.x() - width() / 2, _start.y() - height() / 2 - int(_rise * progress));
}

void FloatingText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(std::clamp(_opacity, 0.0, 1.0));
  QFontMetricsF fm(font());
  QPainterPath path;
  // Baseline that centres the line: height 40, ascent 24 and descent 6 give 29, with 5 px free
  // above and below.
  path.addText(QPointF((width() - fm.horizontalAdvance(_text)) / 2, (height() + fm.ascent() - fm.descent()) / 2),
               font(), _text);
  p.setPen(QPen(Qt::black, outline_px(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.fillPath(path, _color);
}
