#pragma once
// The two boards of the match screen as the combat driver reads and writes
// them: the player's and the enemy's drop zones of the bound screen, their
// cards by instance key, a zone brought in line with a state's units, new
// cards placed quietly, and the ready frames and combat looks of the cards.
// The combat view (the fight's presenter) answers the driver's CombatBoard
// calls through it.
#include <QPointer>
#include <string>
#include <vector>

#include "model/combat/combat_unit.h"
#include "services/match/combat_board.h"

class CardDropZone;
class CardUI;
class GameBoard;
class QObject;

class CombatBoardZones {
 public:
  using Zone = CombatBoard::Zone;

  // scope: the object whose content and services new cards take.
  explicit CombatBoardZones(const QObject* scope) : _scope(scope) {}

  void set_board(GameBoard* board) { _board = board; }
  GameBoard* board() const { return _board; }
  CardDropZone* zone(Zone zone) const;

  // A card on the screen by its instance key: in a zone, or elsewhere (lent, flying).
  CardUI* card_by_key(const std::string& instance_key) const;
  // The combat unit a card widget stands for.
  static CombatUnit unit_from_card(const CardUI* card);
  // A new card of that id; without a record a stub from the unit's own
  // numbers when placeholder is set, else none.
  CardUI* new_card(const std::string& card_id, const UnitSnapshot& unit, bool placeholder) const;
  // A key for a card the screen made that has none.
  std::string new_key() const { return "view_" + std::to_string(_next_key++); }

  // ---- what CombatBoard asks of the zones
  int slot_count(Zone zone) const;
  // Gives a card without a key one.
  std::vector<BoardCard> cards(Zone zone) const;
  // The zone's strikers are home before this (the view lands them).
  void sync_zone(Zone zone, const std::vector<UnitSnapshot>& units);
  bool take_bought_marker(Zone zone, const std::string& instance_key);
  bool place_card(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key, bool bought);
  void set_ready_frame(const std::string& instance_key, bool on, bool own_side);
  void reset_combat_visuals();

 private:
  const QObject* _scope;
  QPointer<GameBoard> _board;
  mutable int _next_key = 1;
};
