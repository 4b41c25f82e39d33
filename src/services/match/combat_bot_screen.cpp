/*
 * Reads and rewrites the enemy zone of the driver's board on the bot's behalf. Each access goes
 * through board(), which is null without a driver or a board; queries then come back empty and
 * writes do nothing. Cards leave as copies of their unit dictionaries, stamped with the board's
 * own instance key and slot, and a rearranged zone goes back whole through sync_zone() rather than
 * card by card.
 */
#include "services/match/combat_bot_screen.h"

#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "services/match/combat_controller.h"

namespace {
constexpr CombatBoard::Zone ENEMY = CombatBoard::Zone::ENEMY;
}

CombatBoard* CombatBotScreen::board() const { return _driver ? _driver->board() : nullptr; }

BotZone* CombatBotScreen::enemy_zone() {
  // A negative slot count means the zone is not available, so the bot gets no zone; slot_count()
  // reports the same case as 0.
  CombatBoard* b = board();
  return b && b->slot_count(ENEMY) >= 0 ? this : nullptr;
}

// The counter only goes up, even across clear_cards(), so this object does not hand out the same
// key twice.
std::string CombatBotScreen::next_key() { return text::fmt("bot_card_%d", {std::to_string(_next_key++)}); }

// The card must not be null: its id is read for the faction lookup. place_card_quietly() checks
// this first.
UnitSnapshot CombatBotScreen::unit_for(const CardPtr& card) const {
  CombatUnit unit = CombatUnit::from_card_data(card, _driver ? _driver->catalog()->get_faction_key(card->id) : "");
  return unit.to_dict();
}

// Builds the full list with the new slots before syncing, so two cards can swap: with a in 0 and b
// in 2, the pairs (a, 2) and (b, 0) reach the board as one change. Cards not named keep their
// slot, and the last pair wins for a repeated key.
void CombatBotScreen::move_cards(const std::vector<std::pair<std::string, int>>& instance_slots) {
  CombatBoard* b = board();
  if (!b) return;
  std::vector<UnitSnapshot> units;
  for (const BoardCard& card : b->cards(ENEMY)) {
    UnitSnapshot unit = card.unit;
    unit["instance_key"] = card.instance_key;
    unit["slot"] = card.slot;
    for (const auto& [key, slot] : instance_slots)
      if (key == card.instance_key) unit["slot"] = slot;
    units.push_back(std::move(unit));
  }
  b->sync_zone(ENEMY, units);
}

int CombatBotScreen::local_side() const { return _driver ? _driver->local_side : 0; }

CombatState CombatBotScreen::snapshot_board() { return _driver ? _driver->_snapshot_board() : CombatState(); }

std::vector<UnitSnapshot> CombatBotScreen::enemy_units() {
  std::vector<UnitSnapshot> out;
  CombatBoard* b = board();
  if (!b) return out;
  for (const BoardCard& card : b->cards(ENEMY)) {
    // A unit without a health field counts as dead here; placed_cards() has no such filter.
    if (dict_int(card.unit, "health", 0) <= 0) continue;
    UnitSnapshot unit = card.unit;
    unit["instance_key"] = card.instance_key;
    unit["slot"] = card.slot;
    out.push_back(std::move(unit));
  }
  return out;
}

void CombatBotScreen::show_enemy_units(const std::vector<UnitSnapshot>& units) {
  if (CombatBoard* b = board()) b->sync_zone(ENEMY, units);
}

int CombatBotScreen::slot_count() const {
  CombatBoard* b = board();
  return b ? std::max(0, b->slot_count(ENEMY)) : 0;
}

std::vector<BotZone::Card> CombatBotScreen::placed_cards() const {
  std::vector<Card> out;
  CombatBoard* b = board();
  if (!b || !_driver) return out;
  for (const BoardCard& bc : b->cards(ENEMY)) {
    Card c;
    c.instance_id = bc.instance_key;
    c.slot = bc.slot;
    c.card = _driver->catalog()->get_card(dict_str(bc.unit, "card_id"));
    c.attack = dict_int(bc.unit, "attack", 0);
    c.health = dict_int(bc.unit, "health", 0);
    c.stack_count = dict_int(bc.unit, "stack_count", 1);
    c.statuses = dict_obj(bc.unit, "statuses");
    for (const Dict& tag : dict_arr(bc.unit, "tags"))
      if (tag.is_string()) c.tags.push_back(tag.get<std::string>());
    out.push_back(std::move(c));
  }
  return out;
}

void CombatBotScreen::clear_cards() {
  if (CombatBoard* b = board()) b->sync_zone(ENEMY, {});
}

bool CombatBotScreen::place_card_quietly(const Card& card, int index) {
  CombatBoard* b = board();
  if (!b || !card.card) return false;
  UnitSnapshot unit = unit_for(card.card);
  unit["attack"] = card.attack;
  unit["health"] = card.health;
  // Keeps max_health from falling below the carried health: a maximum of 5 with health 8 becomes
  // 8, with health 3 it stays 5.
  unit["max_health"] = std::max(dict_int(unit, "max_health", 1), card.health);
  unit["stack_count"] = card.stack_count;
  // Empty statuses or tags leave what unit_for() built from the card.
  if (card.statuses.is_object() && !card.statuses.empty()) unit["statuses"] = card.statuses;
  if (!card.tags.empty()) unit["tags"] = card.tags;
  const std::string key = card.instance_id.empty() ? next_key() : card.instance_id;
  return b->place_card(ENEMY, index, unit, key, false);
}
