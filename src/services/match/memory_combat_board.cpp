/*
 * Keeps two lists of card records, each sorted by slot, and changes them either wholesale from
 * unit snapshots or card by card. place and place_card both end in place_unit, which checks the
 * slot and the key before it touches the list. The pointers that find and at return lead into a
 * zone's vector, so they hold only until that zone changes.
 */
#include "services/match/memory_combat_board.h"

#include <algorithm>

MemoryCombatBoard::MemoryCombatBoard(int slots) {
  _zones[0].slots = slots;
  _zones[1].slots = slots;
}

int MemoryCombatBoard::slot_count(Zone zone) const { return zone_data(zone).slots; }

std::vector<BoardCard> MemoryCombatBoard::cards(Zone zone) const { return zone_data(zone).cards; }

void MemoryCombatBoard::sort_cards(ZoneData& data) {
  std::stable_sort(data.cards.begin(), data.cards.end(),
                   [](const BoardCard& a, const BoardCard& b) { return a.slot < b.slot; });
}

void MemoryCombatBoard::sync_zone(Zone zone, const std::vector<UnitSnapshot>& units) {
  ZoneData& data = zone_data(zone);
  // A negative slot count means the zone does not exist, so its list is left alone; with 0 slots
  // each unit is skipped and the list ends up empty.
  if (data.slots < 0) return;
  // The new list is built beside the old one because find still has to read the old cards: the
  // bought marker lives only there and is carried over by key.
  std::vector<BoardCard> next;
  for (const UnitSnapshot& unit : units) {
    const int slot = dict_int(unit, "slot", -1);
    if (slot < 0 || slot >= data.slots) continue;
    BoardCard card;
    card.slot = slot;
    card.instance_key = dict_str(unit, "instance_key");
    card.unit = unit;
    if (const BoardCard* old = find(zone, card.instance_key)) card.bought = old->bought;
    next.push_back(std::move(card));
  }
  data.cards = std::move(next);
  sort_cards(data);
}

bool MemoryCombatBoard::take_bought_marker(Zone zone, const std::string& instance_key) {
  for (BoardCard& card : zone_data(zone).cards) {
    if (card.instance_key != instance_key) continue;
    const bool was = card.bought;
    // Reading the marker uses it up, so a second call for the same card returns false.
    card.bought = false;
    return was;
  }
  return false;
}

void MemoryCombatBoard::set_ready_frame(const std::string& instance_key, bool on, bool) {
  if (on)
    _ready[instance_key] = true;
  else
    _ready.erase(instance_key);
}

void MemoryCombatBoard::set_slot_count(Zone zone, int slots) {
  ZoneData& data = zone_data(zone);
  data.slots = slots;
  // Shrinking from 8 slots to 6 drops the cards in slots 6 and 7; a count of -1 drops them all.
  data.cards.erase(std::remove_if(data.cards.begin(), data.cards.end(),
                                  [slots](const BoardCard& c) { return c.slot >= slots; }),
                   data.cards.end());
}

bool MemoryCombatBoard::place(Zone zone, int slot, const CardPtr& card, const std::string& instance_key,
                              bool bought) {
  if (!card) return false;
  CombatUnit unit = CombatUnit::from_card_data(card, card->faction);
  return place_unit(zone, slot, unit.to_dict(), instance_key, bought);
}

bool MemoryCombatBoard::place_unit(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key,
                                   bool bought) {
  ZoneData& data = zone_data(zone);
  if (slot < 0 || slot >= data.slots || instance_key.empty()) return false;
  // Taking the key out first makes this a move: a card in slot 2 placed into slot 5 leaves slot 2
  // empty, and whatever stood in slot 5 goes next.
  remove(zone, instance_key);
  data.cards.erase(std::remove_if(data.cards.begin(), data.cards.end(),
                                  [slot](const BoardCard& c) { return c.slot == slot; }),
                   data.cards.end());
  BoardCard placed;
  placed.slot = slot;
  placed.instance_key = instance_key;
  placed.unit = unit;
  // The record's own slot and key are overwritten to agree with the card around it, whatever the
  // caller's unit said.
  placed.unit["slot"] = slot;
  placed.unit["instance_key"] = instance_key;
  placed.bought = bought;
  data.cards.push_back(std::move(placed));
  sort_cards(data);
  return true;
}

void MemoryCombatBoard::remove(Zone zone, const std::string& instance_key) {
  std::vector<BoardCard>& cards = zone_data(zone).cards;
  cards.erase(std::remove_if(cards.begin(), cards.end(),
                             [&](const BoardCard& c) { return c.instance_key == instance_key; }),
              cards.end());
}

void MemoryCombatBoard::clear(Zone zone) { zone_data(zone).cards.clear(); }

const BoardCard* MemoryCombatBoard::find(Zone zone, const std::string& instance_key) const {
  for (const BoardCard& card : zone_data(zone).cards)
    if (card.instance_key == instance_key) return &card;
  return nullptr;
}

const BoardCard* MemoryCombatBoard::at(Zone zone, int slot) const {
  for (const BoardCard& card : zone_data(zone).cards)
    if (card.slot == slot) return &card;
  return nullptr;
}

bool MemoryCombatBoard::place_card(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key,
                                   bool bought) {
  // Unlike place_unit this neither replaces nor moves: a filled slot or a key already in the zone
  // refuses the card.
  if (at(zone, slot) || find(zone, instance_key)) return false;
  return place_unit(zone, slot, unit, instance_key, bought);
}
