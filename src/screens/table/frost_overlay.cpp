/*
 * Lays a frost picture over a card and fades it in and out on the frame clock. Each tick asks
 * whether the row is still frozen and still holds the card; the first no starts a thaw that cannot
 * be reversed, and the overlay deletes itself once it is clear. It is a child of the card and
 * follows its size through an event filter.
 */
#include "screens/table/frost_overlay.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "services/app/frame_clock.h"

FrostOverlay::FrostOverlay(CardUI* card, CardDropZone* row, std::function<bool()> is_frozen)
    : QWidget(card), _card(card), _row(row), _is_frozen(std::move(is_frozen)) {
  setObjectName("FrostOverlay");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(card->rect());
  card->installEventFilter(this);
  raise();
  show();
  if (FrameClock* clock = FrameClock::of(this))
    _conn = connect(clock, &FrameClock::ticked, this, [this](double d) { _tick(d); });
}

bool FrostOverlay::eventFilter(QObject* watched, QEvent* event) {
  // Only the size is copied; the event is passed on, so the card still handles its own resize.
  if (watched == _card && event->type() == QEvent::Resize) setGeometry(_card->rect());
  return QWidget::eventFilter(watched, event);
}

void FrostOverlay::_tick(double delta) {
  double step = delta / FADE_SEC;
  // A thaw starts from the alpha reached so far: at 0.4 it takes 0.4 of FADE_SEC. Returning here
  // skips the checks below, so freezing again does not bring this overlay back.
  if (_thawing) {
    _alpha = std::max(0.0, _alpha - step);
    update();
    if (_alpha <= 0.0) {
      // deleteLater() waits for the event loop, so the clock is disconnected first to keep further
      // ticks out.
      disconnect(_conn);
      deleteLater();
    }
    return;
  }
  if (_alpha < 1.0) {
    _alpha = std::min(1.0, _alpha + step);
    update();
  }
  // An empty callback counts as not frozen, and a row that is gone as not holding the card; either
  // one thaws.
  bool frozen = _is_frozen && _is_frozen();
  bool in_row = false;
  if (_row && _card) {
    auto cards = _row->get_placed_cards();
    in_row = std::find(cards.begin(), cards.end(), _card.data()) != cards.end();
  }
  if (!frozen || !in_row) _thaw();
}

void FrostOverlay::_thaw() { _thawing = true; }

void FrostOverlay::paintEvent(QPaintEvent*) {
  if (_alpha <= 0.0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(_alpha);
  double radius = width() / CardUI::FACE_EM_DIVISOR * CardUI::CORNER_EM;
  QPainterPath shape;
  // The 1 px inset keeps the 2 px outline drawn on this path inside the widget.
  shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
  // Frost along the edges and a faint blue tint over the face, with a few
  // crystal strokes in the corners: the card's name, text and numbers stay
  // readable under it.
  const double rim = std::max(3.0, width() * 0.07);
  QPainterPath inner;
  inner.addRoundedRect(QRectF(rect()).adjusted(rim, rim, -rim, -rim), radius * 0.6, radius * 0.6);
  QLinearGradient wash(0, 0, width(), height());
  wash.setColorAt(0, QColor(220, 240, 255, 150));
  wash.setColorAt(0.5, QColor(170, 210, 245, 95));
  wash.setColorAt(1, QColor(220, 240, 255, 160));
  // Cutting the inner shape out leaves a frame, 7 px wide on a card 100 px wide and never under 3
  // px.
  p.fillPath(shape.subtracted(inner), wash);
  p.fillPath(inner, QColor(190, 225, 255, 26));
  p.setPen(QPen(QColor(235, 248, 255, 200), 2));
  p.drawPath(shape);
  p.setClipPath(shape);
  p.setPen(QPen(QColor(255, 255, 255, 110), 1.2));
  double s = width() * 0.12;
  for (QPointF c : {QPointF(width() * 0.15, height() * 0.12), QPointF(width() * 0.85, height() * 0.2),
                    QPointF(width() * 0.2, height() * 0.8), QPointF(width() * 0.8, height() * 0.88)}) {
    // Three lines through one centre, 60 degrees apart, make a star with six arms.
    for (int i = 0; i < 3; ++i) {
      double a = M_PI / 3 * i;
      QPointF d(std::cos(a) * s, std::sin(a) * s);
      p.drawLine(c - d, c + d);
    }
  }
}
