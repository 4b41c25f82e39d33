#pragma once
// The match services' side of what a match screen and its parts ask of
// them: each class forwards one interface to the services it names, and
// lives as long as the screen it serves (a child of it).
#include <QObject>
#include <QPointer>

#include "screens/table/game_board_links.h"
#include "screens/table/opponent_roster_bar.h"

class CombatController;
class GameManager;
class HeroManager;
class I18nManager;
class PhaseFlowBoard;
class ShopController;

// The match screen's match: the flow's phase, its registration, the shop's blood price.
class ScreenMatch : public QObject, public BoardMatch, public StoryTavern {
 public:
  ScreenMatch(GameBoard* board, GameManager* match, PhaseFlowBoard* screen, ShopController* shop);
  int current_phase() const override;
  void register_game_board(GameBoard* board) override;
  bool blood_price_armed() const override;
  bool is_story_tavern() const override;
  bool is_story_battle() const override;
  int story_tavern_round_gold() const override;

 private:
  QPointer<GameManager> _match;
  PhaseFlowBoard* _screen;  // owned by the board's holder, a sibling of this
  QPointer<ShopController> _shop;
};

// The rail's duel row: the enemy hero as the hero state holds it; the match's phase.
class ScreenRosterMatch : public QObject, public RosterMatch {
 public:
  ScreenRosterMatch(OpponentRosterBar* rail, HeroManager* heroes, GameManager* match, CombatController* driver,
                    const I18nManager* texts);
  Dict duel_row() const override;
  bool combat_phase() const override;
  bool own_fight_shown() const override;

 private:
  QPointer<HeroManager> _heroes;
  QPointer<GameManager> _match;
  QPointer<CombatController> _driver;
  const I18nManager* _texts;
};
