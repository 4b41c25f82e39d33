#pragma once
// The combat driver's link between fight states and the cards on the boards.
// A state's units are known by uid, the cards by instance key: the link keeps
// the map between them for the state shown now, builds a state from the
// boards (units, heroes, gold, passives, skills and tallies), writes a state
// back to the boards, and shows a seat's buy-phase board steps on its zone.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "model/combat/combat_state.h"
#include "model/match/tavern/purchase_rules.h"
#include "services/match/combat_board.h"

class BotBuySeat;
class CombatCatalog;
class HeroManager;
class PlayerState;

class CombatBoardLink {
 public:
  // The buy-phase events a seat's board steps show on its cards.
  static inline const std::vector<std::string> PRESENTED_BUY_EVENTS = {"ability_fx", "unit_updated", "heal",
                                                                      "hero_healed", "mutated"};

  void set_board(CombatBoard* board) { _board = board; }
  CombatBoard* board() const { return _board; }

  // ---- the uid -> instance key map of the state shown now
  const std::vector<std::pair<int, std::string>>& keys() const { return _uid_keys; }
  void clear_keys() { _uid_keys.clear(); }
  // Registers a card under a uid ("" removes it).
  void lend(int uid, const std::string& instance_key);
  std::string key_for(int uid) const;
  // Units the model created (summons, fusions, splits) get a key of their own.
  void give_keys(CombatState& state);
  // The keys a state's units already carry, as the whole map.
  void take_keys_of(const CombatState& state);

  // ---- states from the boards and back
  // Whose heroes and seats a state from the boards holds.
  struct Seats {
    int local_side = CombatState::SIDE_A;
    const PlayerState* player = nullptr;
    const HeroManager* heroes = nullptr;
    const BotBuySeat* bot = nullptr;  // the opponent's seat, when a bot plays it here
    bool enemy_ghost = false;         // the opponent's hero is not in the fight
  };
  CombatState snapshot(int64_t seed, std::shared_ptr<const CombatCatalog> catalog, const Seats& seats);
  // Brings both zones in line with the state's living units.
  void sync_boards(CombatState& state, int local_side);
  // The player's board as the shop sees it.
  BoardView player_board(const CombatCatalog* catalog) const;
  // The unit of a board card in a state built from the boards; nullptr when
  // the key is empty or the card is not in that state.
  static CombatUnit* unit_of(CombatState* state, const std::string& instance_key);

  // Shows a seat's board-step events (its own board is side 0 of them) on the
  // cards of the zone that draws the seat, matched by slot.
  void present_buy_events(const std::vector<Dict>& events, CombatBoard::Zone zone, int local_side);

 private:
  void fill_side(CombatState& state, CombatBoard::Zone zone, int side);
  static void fill_heroes(CombatState& state, const Seats& seats);

  CombatBoard* _board = nullptr;
  std::vector<std::pair<int, std::string>> _uid_keys;
  int _next_key = 1;
};
