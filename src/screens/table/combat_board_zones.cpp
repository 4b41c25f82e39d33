/*
 * Turns the card widgets on the player and enemy boards into unit snapshots and back, finding each
 * card by the instance key kept in its id. Reading goes through cards(), which gives a key to a
 * card that lacks one and packs its live numbers with unit_from_card(). Writing goes through
 * sync_zone(), which keeps widgets whose key is still listed, deletes the others and builds
 * newcomers with place_card() and new_card(). Without a board, calls do nothing or return an
 * empty, false or negative result.
 */
#include "screens/table/combat_board_zones.h"

#include <algorithm>
#include <map>

#include "core/log.h"
#include "core/text.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "services/app/content_scope.h"
#include "services/match/replay_card_stub.h"

namespace {
bool has(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}
}  // namespace

CardDropZone* CombatBoardZones::zone(Zone zone) const {
  if (!_board) return nullptr;
  return zone == Zone::PLAYER ? _board->player_zone : _board->enemy_zone;
}

// Searches the slots first and the rest of the board's widget tree only after that. An empty key
// finds nothing, so cards without a key yet are not mixed up.
CardUI* CombatBoardZones::card_by_key(const std::string& instance_key) const {
  if (!_board || instance_key.empty()) return nullptr;
  for (CardDropZone* z : {_board->player_zone, _board->enemy_zone})
    for (CardUI* c : z->get_placed_cards())
      if (c->id == instance_key) return c;
  // A lent card or one lifted out of its slot (flying, dying) is elsewhere on the screen.
  for (CardUI* c : _board->findChildren<CardUI*>())
    if (c->id == instance_key && !c->is_dying()) return c;
  return nullptr;
}

CombatUnit CombatBoardZones::unit_from_card(const CardUI* card) {
  CombatUnit unit;
  if (!card || !card->card_data) return unit;
  // A private copy of the record, so the unit does not share data with the widget.
  auto record = std::make_shared<CardData>(*card->card_data);
  const std::string faction = FactionDatabase::resolve_in(ContentScope::of(card).factions, record->faction);
  // The unit goes through a Dict so that the widget's live values can replace those derived from
  // the record. Attack, health, attacks left, stacks, tags and statuses come from the widget; the
  // base values and maximums come from the record, with a maximum of 0 raised to 1.
  Dict d = CombatUnit::from_card_data(record, faction).to_dict();
  d["attack"] = card->attack;
  d["health"] = card->health;
  d["max_health"] = std::max(1, record->max_health);
  d["base_attack"] = record->base_attack;
  d["base_health"] = record->base_health;
  d["max_attacks"] = std::max(1, record->max_attacks);
  d["attacks_left"] = card->attacks_left;
  d["stack_count"] = card->stack_count;
  d["xp_bounty"] = record->xp_bounty;
  d["tags"] = card->tags;
  d["statuses"] = card->statuses.is_object() ? card->statuses : Dict::object();
  d["poison_stacks"] = card->poison_stacks;
  d["instance_key"] = card->id;
  unit = CombatUnit::from_dict(d);
  // from_dict() has just replaced the whole unit, so the record and the faction key are set after
  // it.
  unit.card_data = record;
  unit.faction_key = faction;
  return unit;
}

// Returns a card without a parent, which the caller must place or delete. An unknown id gives null
// unless a placeholder is allowed; then a stub is built from the unit's own row.
CardUI* CombatBoardZones::new_card(const std::string& card_id, const UnitSnapshot& unit, bool placeholder) const {
  CardPtr record = ContentScope::of(_scope).cards ? ContentScope::of(_scope).cards->get_card(card_id) : nullptr;
  if (!record && !placeholder) return nullptr;
  auto* card = new CardUI();
  card->adopt_services_of(_scope);
  if (record) {
    card->setup(record);
  } else {
    Log::warning(text::fmt("CombatView: stub for unknown unit '%s'.", {card_id}));
    // The replays' one stub: the unit row's own numbers, at least 1 health.
    Dict row = unit.is_object() ? unit : Dict::object();
    if (!dict::has(row, "card_id")) row["card_id"] = card_id;
    const CardData stub = ReplayCardStub::from_unit_dict(row);
    card->setup(&stub);
  }
  return card;
}

// ---------------------------------------------------------------- CombatBoard

int CombatBoardZones::slot_count(Zone zone_id) const {
  CardDropZone* z = zone(zone_id);
  return z ? z->max_slots() : -1;
}

std::vector<BoardCard> CombatBoardZones::cards(Zone zone_id) const {
  std::vector<BoardCard> out;
  CardDropZone* z = zone(zone_id);
  if (!z) return out;
  const std::vector<DropSlot*> slots = z->get_slots();
  for (size_t i = 0; i < slots.size(); ++i) {
    CardUI* card = slots[i]->card();
    if (!card || !card->card_data || card->is_dying()) continue;
    // The new key is written to the widget itself, so a later sync_zone() or card_by_key() with
    // this key finds the same card.
    if (card->id.empty()) card->id = new_key();
    BoardCard bc;
    bc.slot = int(i);
    bc.instance_key = card->id;
    bc.unit = unit_from_card(card).to_dict();
    bc.unit["slot"] = int(i);
    bc.bought = card->property("bought_card").toBool();
    out.push_back(std::move(bc));
  }
  return out;
}

// Works in a fixed order: lift kept cards that move, remove cards no longer listed, place the
// lifted ones, then add new ones. If cards in slots 0 and 1 trade places, moving them one by one
// would fail, because place_card_quietly() refuses a slot that still holds another card.
void CombatBoardZones::sync_zone(Zone zone_id, const std::vector<UnitSnapshot>& units) {
  CardDropZone* z = zone(zone_id);
  if (!z) return;
  std::map<std::string, CardUI*> by_key;
  for (CardUI* c : z->get_placed_cards()) by_key[c->id] = c;
  // Lift every kept card whose slot changes, then place them all.
  std::vector<std::pair<CardUI*, const UnitSnapshot*>> placing;
  std::vector<std::string> kept;
  for (const UnitSnapshot& unit : units) {
    const std::string key = dict_str(unit, "instance_key");
    auto it = by_key.find(key);
    // Units with an empty or unknown key are left for the last loop, which builds them as new
    // cards.
    if (it == by_key.end() || key.empty()) continue;
    kept.push_back(key);
    CardUI* card = it->second;
    card->apply_combat_snapshot(unit);
    if (z->slot_index_of(card) != dict_int(unit, "slot", -1)) {
      card->setParent(nullptr);
      placing.emplace_back(card, &unit);
    }
  }
  for (auto& [key, card] : by_key) {
    if (has(kept, key)) continue;
    // Detaching frees the slot at once, even when the deletion itself is put off.
    card->setParent(nullptr);
    // A card still in the hand (its own drop sold or merged it) goes once its events end.
    if (card->is_dragging) card->deleteLater();
    else delete card;
  }
  for (auto& [card, unit] : placing)
    if (!z->place_card_quietly(card, dict_int(*unit, "slot", -1)) && !z->place_card_quietly(card, -1)) {
      // The wanted slot is missing, out of range or taken, so the card goes to the first free one.
      // With no free slot it is deleted, since it has no parent left to own it.
      if (DropSlot* free = z->_find_first_empty_slot()) z->place_card_quietly(card, z->get_slot_index(free));
      else delete card;
    }
  for (const UnitSnapshot& unit : units) {
    const std::string key = dict_str(unit, "instance_key");
    if (has(kept, key)) continue;
    // place_card() refuses a missing, invalid or occupied slot, and such a unit is then not drawn.
    place_card(zone_id, dict_int(unit, "slot", -1), unit, key, false);
  }
}

// Reads the marker and clears it in one step, so a second call for the same card returns false.
bool CombatBoardZones::take_bought_marker(Zone zone_id, const std::string& instance_key) {
  CardDropZone* z = zone(zone_id);
  if (!z) return false;
  for (CardUI* c : z->get_placed_cards()) {
    if (c->id != instance_key) continue;
    const bool was = c->property("bought_card").toBool();
    c->setProperty("bought_card", false);
    return was;
  }
  return false;
}

bool CombatBoardZones::place_card(Zone zone_id, int slot, const UnitSnapshot& unit, const std::string& instance_key,
                                  bool bought) {
  CardDropZone* z = zone(zone_id);
  // The range is checked before the slot list is indexed; the order of these tests matters.
  if (!z || slot < 0 || slot >= z->max_slots() || z->get_card_in_slot(z->get_slots()[size_t(slot)])) return false;
  // With placeholders allowed new_card() always returns a card, so the result is used without a
  // null test.
  CardUI* card = new_card(dict_str(unit, "card_id"), unit, true);
  card->id = instance_key;
  card->setProperty("bought_card", bought);
  z->place_card_quietly(card, slot);
  card->apply_combat_snapshot(unit);
  return true;
}

void CombatBoardZones::set_ready_frame(const std::string& instance_key, bool on, bool own_side) {
  if (CardUI* c = card_by_key(instance_key)) c->set_ready_frame(on, own_side);
}

void CombatBoardZones::reset_combat_visuals() {
  if (!_board) return;
  // Covers cards in slots only; a card lifted out of its slot is not reached.
  for (CardDropZone* z : {_board->player_zone, _board->enemy_zone})
    for (CardUI* c : z->get_placed_cards()) c->reset_combat_visuals();
}
