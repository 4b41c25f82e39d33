#pragma once
// The match services' side of what a match screen and its parts ask of
// them: each class forwards one interface to the services it names, and
// lives as long as the screen it serves (a child of it).
#include <QObject>
#include <QPointer>

#include "ui/table/game_board_links.h"

class GameManager;
class PhaseFlowBoard;
class ShopController;

// The match screen's match: the flow's phase, its registration, the shop's blood price.
class ScreenMatch : public QObject, public BoardMatch {
 public:
  ScreenMatch(GameBoard* board, GameManager* match, PhaseFlowBoard* screen, ShopController* shop);
  int current_phase() const override;
  void register_game_board(GameBoard* board) override;
  bool blood_price_armed() const override;

 private:
  QPointer<GameManager> _match;
  PhaseFlowBoard* _screen;  // owned by the board's holder, a sibling of this
  QPointer<ShopController> _shop;
};
