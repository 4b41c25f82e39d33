#pragma once
// What a bot seat needs of the match screen and the combat driver. The seat
// sits below the screens, so it sees the enemy zone and the driver only
// through these interfaces; the match screen implements BotZone with its
// CardDropZone and the combat driver implements BotScreen.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_state.h"
#include "model/data/card_data.h"

class CombatEngine;

// One board zone of eight slots (CardDropZone).
class BotZone {
 public:
  // One card widget placed in the zone; instance_id is the widget's card
  // instance id, which the driver's states carry as the unit's instance key.
  struct Card {
    std::string instance_id;
    int slot = -1;
    CardPtr card;  // none for a widget without a card
    int attack = 0;
    int health = 0;
    int stack_count = 1;
    Dict statuses = Dict::object();
    std::vector<std::string> tags;
    bool pending_free = false;  // waiting to be freed
  };
  virtual ~BotZone() = default;
  virtual int slot_count() const = 0;
  // get_placed_cards(): the existing widgets, slot by slot from the left.
  virtual std::vector<Card> placed_cards() const = 0;
  // clear_cards(): removes and frees every widget at once.
  virtual void clear_cards() = 0;
  // place_card_quietly(): a new widget of the card with these values into an
  // empty slot; no announcement. False when the slot is out of range or taken.
  virtual bool place_card_quietly(const Card& card, int index) = 0;
};

// The registered match screen with its combat driver, for the duel bot.
class BotScreen {
 public:
  virtual ~BotScreen() = default;
  // GameBoard.enemy_zone; none while the screen is not built.
  virtual BotZone* enemy_zone() = 0;
  // _reparent_to_slot for each widget: moves without any rule or event.
  virtual void move_cards(const std::vector<std::pair<std::string, int>>& instance_slots) = 0;
  // CombatController.local_side and _snapshot_board().
  virtual int local_side() const = 0;
  virtual CombatState snapshot_board() = 0;
  // The enemy zone's living cards as the combat model's unit records, each
  // with its instance key and slot (the board a fight on screen left).
  virtual std::vector<UnitSnapshot> enemy_units() = 0;
  // Brings the enemy zone in line with these units, quietly: the bot seat's
  // board as the match model holds it, whose rules have already run.
  virtual void show_enemy_units(const std::vector<UnitSnapshot>& units) = 0;
};
