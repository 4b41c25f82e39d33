#pragma once
// The match screen as the match flow sees it (MatchScreen): its identity, the
// card widgets on both boards, the fallen cards cleared between phases and
// the input blocker. The driver's view of the zones is the combat view.
#include <QPointer>
#include <functional>
#include <vector>

#include "services/match/game_manager_links.h"

class CardDropZone;
class GameBoard;
class PhaseFlow;

class PhaseFlowBoard : public MatchScreen {
 public:
  explicit PhaseFlowBoard(GameBoard* board);

  // The phase flow whose input blocker the match raises and lowers; none: nothing blocks.
  void set_flow(PhaseFlow* flow);
  // What puts a tutorial coach on the board (none: the guided match runs without one).
  void set_coach_maker(std::function<void(GameBoard*)> maker) { _coach_maker = std::move(maker); }

  GameBoard* game_board() const { return _board; }

  QObject* screen_object() override;
  std::vector<QObject*> player_cards() override;
  std::vector<QObject*> enemy_cards() override;
  void play_fallen_deaths() override;
  void set_input_blocked(bool blocked) override;
  void clear_enemy_board() override;
  void close_hero_draft() override;
  void reopen_hero_draft() override;
  void show_story_objectives(const std::vector<ObjectiveLine>& lines) override;
  void attach_tutorial_coach() override;

 private:
  std::vector<QObject*> cards_of(CardDropZone* zone) const;

  QPointer<GameBoard> _board;
  QPointer<PhaseFlow> _flow;
  std::function<void(GameBoard*)> _coach_maker;
};
