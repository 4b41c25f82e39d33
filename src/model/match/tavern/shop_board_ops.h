#pragma once
// The shop's rule steps on a buy-phase board, each run inside one board
// operation of the combat driver (an engine over a fresh snapshot of the
// boards). Units are found by their instance key, which outlives the
// snapshot's uids.
#include <string>

class CombatEngine;
class CombatUnit;

class ShopBoardOps {
 public:
  // The living unit of the side with that instance key, or nullptr.
  static CombatUnit* find_unit(CombatEngine& engine, int side, const std::string& instance_key);
  // A bought card arrives: a new unit in the slot (the first free one when it
  // is taken), its entry, then the side's "MACHINE_BOUGHT" passives. The
  // placed unit, or nullptr when the side had no room.
  static CombatUnit* land_bought_unit(CombatEngine& engine, int side, const std::string& card_id, int slot,
                                      const std::string& instance_key);
  // One bought copy joins the squad, then the "MACHINE_BOUGHT" passives run
  // for it. False when the squad is gone or is another card.
  static bool join_bought_copy(CombatEngine& engine, int side, const std::string& card_id,
                               const std::string& squad_key);
  // The unit leaves the board as sold and the price is granted. False when
  // it was not found.
  static bool sell_unit(CombatEngine& engine, int side, const std::string& instance_key, int price);
  // After a purchase paid with hit points: the hero passives of the lost hit
  // points and of blood purchases, then "ON_HERO_DAMAGED" on every living unit.
  static void blood_passives(CombatEngine& engine, int side);
};
