#pragma once
// The two boards as plain records: what the match screen's zones hold,
// without widgets. Headless matches, bots' tests and the driver's tests use
// it; it also lets a test place cards directly.
#include <map>
#include <string>
#include <vector>

#include "model/combat/combat_catalog.h"
#include "services/match/combat_board.h"

class MemoryCombatBoard : public CombatBoard {
 public:
  explicit MemoryCombatBoard(int slots = 8);

  int slot_count(Zone zone) const override;
  std::vector<BoardCard> cards(Zone zone) const override;
  void sync_zone(Zone zone, const std::vector<UnitSnapshot>& units) override;
  bool take_bought_marker(Zone zone, const std::string& instance_key) override;
  bool place_card(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key,
                  bool bought) override;
  void set_ready_frame(const std::string& instance_key, bool on, bool own_side) override;
  void reset_combat_visuals() override { _ready.clear(); }

  // ---- direct access
  void set_slot_count(Zone zone, int slots);  // -1 removes the zone
  // Puts a card of the catalogue into a slot (replacing what was there);
  // false for an unknown card or a slot out of range.
  bool place(Zone zone, int slot, const CardPtr& card, const std::string& instance_key, bool bought = false);
  bool place_unit(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key, bool bought = false);
  void remove(Zone zone, const std::string& instance_key);
  void clear(Zone zone);
  const BoardCard* find(Zone zone, const std::string& instance_key) const;
  const BoardCard* at(Zone zone, int slot) const;

 private:
  struct ZoneData {
    int slots = 8;
    std::vector<BoardCard> cards;  // slot order
  };
  ZoneData& zone_data(Zone zone) { return _zones[static_cast<size_t>(zone)]; }
  const ZoneData& zone_data(Zone zone) const { return _zones[static_cast<size_t>(zone)]; }
  static void sort_cards(ZoneData& data);

  ZoneData _zones[2];
  std::map<std::string, bool> _ready;
};
