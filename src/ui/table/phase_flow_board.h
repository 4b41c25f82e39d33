#pragma once
// The match screen as the match flow sees it (MatchScreen): its identity, the
// card widgets on both boards, the fallen cards cleared between phases and
// the input blocker. The driver's view of the zones is the combat view.
#include <QPointer>
#include <functional>
#include <vector>

#include "match/game_manager_links.h"

class CardDropZone;
class GameBoard;

class PhaseFlowBoard : public MatchScreen {
 public:
  explicit PhaseFlowBoard(GameBoard* board);

  // The phase flow's input blocker.
  std::function<void(bool blocked)> block_input;

  GameBoard* game_board() const { return _board; }

  QObject* screen_object() override;
  std::vector<QObject*> player_cards() override;
  std::vector<QObject*> enemy_cards() override;
  void play_fallen_deaths() override;
  void set_input_blocked(bool blocked) override;

 private:
  std::vector<QObject*> cards_of(CardDropZone* zone) const;

  QPointer<GameBoard> _board;
};
