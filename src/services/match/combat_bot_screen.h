#pragma once
// The duel bot's view of the match screen and the driver (BotScreen), built
// on the driver's boards: the enemy zone as a BotZone and the driver's
// snapshot. The bot buys on its seat of the match model, whose buy command
// runs the bought card's entry, so the zone only shows the seat's board.
#include <string>

#include "services/match/bot_screen.h"
#include "services/match/combat_board.h"

class CombatController;

class CombatBotScreen : public BotScreen, public BotZone {
 public:
  explicit CombatBotScreen(CombatController* driver) : _driver(driver) {}

  // ---- BotScreen
  BotZone* enemy_zone() override;
  void move_cards(const std::vector<std::pair<std::string, int>>& instance_slots) override;
  int local_side() const override;
  CombatState snapshot_board() override;
  std::vector<UnitSnapshot> enemy_units() override;
  void show_enemy_units(const std::vector<UnitSnapshot>& units) override;

  // ---- BotZone (the enemy board)
  int slot_count() const override;
  std::vector<Card> placed_cards() const override;
  void clear_cards() override;
  bool place_card_quietly(const Card& card, int index) override;

 private:
  CombatBoard* board() const;
  UnitSnapshot unit_for(const CardPtr& card) const;
  std::string next_key();

  CombatController* _driver;
  int _next_key = 1;
};
