#pragma once
// The defender's shield beside a card: shown while the card guards a board
// and the interface assets hold its picture, standing on the card's top edge
// on the player's board and hanging upside down from the bottom edge on the
// enemy's. Qt clips a widget's painting to its own rectangle, so the shield
// is a widget of its own over the nearest ancestor that has room for it,
// placed again whenever the card moves, resizes, shows or hides.
#include <QPointer>
#include <QWidget>

class CardUI;

class CardDefenderShield {
 public:
  explicit CardDefenderShield(CardUI& card) : _card(card) {}
  CardDefenderShield(const CardDefenderShield&) = delete;
  CardDefenderShield& operator=(const CardDefenderShield&) = delete;
  ~CardDefenderShield();

  // Shown or not now: the card is a defender, on a board, with the picture there.
  void refresh(bool is_defender);
  // Makes, moves or hides the mark to follow the card.
  void place();
  // Places it after the paint under way (painting walks the ancestors' child lists).
  void queue_place();

  bool shown() const { return _on; }
  QWidget* mark() const { return _mark; }
  // 1 on the player's board, -1 on the enemy's, 0 elsewhere.
  int board_side() const { return _board_side; }

 private:
  CardUI& _card;
  int _board_side = 0;
  bool _on = false;
  bool _queued = false;
  QPointer<QWidget> _mark;
};
