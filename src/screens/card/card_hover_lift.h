#pragma once
// The hovered card drawn grown above its neighbours. The card stays in its
// slot, which clips it; this copy on the card's window follows the card's
// place and hover scale and takes no input.
#include <QPointer>
#include <QWidget>

class CardUI;

class CardHoverLift : public QWidget {
 public:
  static constexpr const char* OBJECT_NAME = "CardHoverLift";
  explicit CardHoverLift(CardUI* card);
  // Follows the card's place and scale, and repaints.
  void sync();
  CardUI* card() const { return _card; }
  // The card's face as the copy draws it, in window coordinates.
  QRectF lifted_rect() const;
  // The card still lies on the window the copy is drawn on.
  bool on_card_window() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<CardUI> _card;
};
