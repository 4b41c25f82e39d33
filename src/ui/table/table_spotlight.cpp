/*
 * Paints a see-through radial light over the whole widget, with one set of colours for combat and
 * one for the time outside it. set_combat stores the mode and asks for a repaint, and paintEvent
 * works everything out from the current size.
 */
#include "ui/table/table_spotlight.h"

#include <QPainter>
#include <QRadialGradient>

TableSpotlight::TableSpotlight(QWidget* parent) : QWidget(parent) {
  setObjectName("TableSpotlight");
  // The overlay covers what lies beneath it, so clicks have to pass through.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TableSpotlight::set_combat(bool combat) {
  _combat = combat;
  update();
}

void TableSpotlight::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPointF centre(width() * 0.55, height() * (_combat ? 0.5 : 0.35));
  // At 1600 by 900 the radius is 1200 and the centre lies at x 880, with y 450 in combat and 315
  // otherwise.
  QRadialGradient light(centre, std::max(width(), height()) * 0.75);
  if (_combat) {
    light.setColorAt(0, QColor(120, 130, 200, 28));
    light.setColorAt(0.6, QColor(0, 0, 0, 60));
    light.setColorAt(1, QColor(0, 0, 0, 170));
  } else {
    light.setColorAt(0, QColor(255, 200, 120, 40));
    light.setColorAt(0.55, QColor(0, 0, 0, 30));
    light.setColorAt(1, QColor(0, 0, 0, 150));
  }
  p.fillRect(rect(), light);
}
