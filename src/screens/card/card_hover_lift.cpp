/*
 * Draws a second, enlarged picture of a card on the card's own window, centred on the card. A sync
 * either hides the copy or moves it to the grown rectangle, raises it and asks for a repaint; the
 * paint then renders the card through a scaled painter. Both check first that the card still
 * exists on this window, because the copy can outlive it.
 */
#include "screens/card/card_hover_lift.h"

#include <QPainter>
#include <cmath>

#include "screens/card/card_ui.h"

CardHoverLift::CardHoverLift(CardUI* card) : QWidget(card->window()), _card(card) {
  setObjectName(OBJECT_NAME);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  sync();
}

bool CardHoverLift::on_card_window() const {
  // A screen taken off the window keeps its cards while it waits to be freed:
  // the copy then has nothing of the window to follow.
  return _card && parentWidget() && parentWidget()->isAncestorOf(_card);
}

// Grows the card about its centre: a 100 x 140 card at (50, 60) with scale 1.1 becomes 110 x 154
// at (45, 53).
QRectF CardHoverLift::lifted_rect() const {
  if (!on_card_window()) return {};
  const double s = _card->hover_scale();
  const QPointF centre = QRectF(_card->mapTo(parentWidget(), QPoint(0, 0)), _card->size()).center();
  const QSizeF size(_card->width() * s, _card->height() * s);
  return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void CardHoverLift::sync() {
  if (!on_card_window() || !_card->isVisible() || _card->hover_scale() <= 1.0) {
    hide();
    return;
  }
  // Rounded outwards to whole pixels plus one more on each side, so fractional edges are not cut
  // off.
  setGeometry(lifted_rect().toAlignedRect().adjusted(-1, -1, 1, 1));
  if (!isVisible()) show();
  raise();
  update();
}

void CardHoverLift::paintEvent(QPaintEvent*) {
  if (!on_card_window() || !_card->isVisible()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF target = lifted_rect().translated(-pos());
  p.translate(target.topLeft());
  // The divisor of at least 1 keeps a card of zero width or height from dividing by zero.
  p.scale(target.width() / std::max(1, _card->width()), target.height() / std::max(1, _card->height()));
  // DrawChildren alone leaves out the window background, which would otherwise fill the card's
  // rectangle behind its face.
  _card->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
}
