#pragma once
// Paints a card's face: the plate, the squad's edges, the art with its
// living picture, the shade, the finish, the badges, the name, the stats,
// the trigger marks, the frames and the tint, from the state its card holds.
class CardUI;
class QPainter;

class CardFacePainter {
 public:
  explicit CardFacePainter(const CardUI& card) : _card(card) {}
  CardFacePainter(const CardFacePainter&) = delete;
  CardFacePainter& operator=(const CardFacePainter&) = delete;

  void paint(QPainter& p);

 private:
  const CardUI& _card;
};
