// Units that come onto a board: summons (doubled by DOUBLE_SUMMONS in a
// fight), transformations (a dead unit rises once in its slot), and moves to
// the other side.
#include "model/combat/summon_resolver.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

SummonResolver::SummonResolver(CombatEngine& engine) : _engine(engine), _state(engine.state) {}

int SummonResolver::transformed_into(int uid) const {
  for (const auto& [from, to] : _transformed_into)
    if (from == uid) return to;
  return -1;
}

bool SummonResolver::doubles_summons(int side) const { return _engine.side_has_rule(side, "DOUBLE_SUMMONS"); }

// Places a new unit and runs its entry in order: event, statuses, creature count, auras, ON_SPAWN,
// ON_PLAY, ally reactions. Returns null if the card is unknown, the side is invalid or full, or
// the unit could not be placed.
CombatUnit* SummonResolver::summon(int side, const std::string& card_id, int slot, int source_uid, int creatures,
                                 const CombatUnit* copy_of) {
  const CardPtr card = _state.catalog ? _state.catalog->get_card(card_id) : nullptr;
  if (!card) {
    Log::warning(text::fmt("CombatEngine: summon of unknown unit id '%s'.", {card_id}));
    return nullptr;
  }
  if (!CombatState::is_side(side) || _state.first_empty_slot(side) < 0) return nullptr;
  CombatUnit fresh = CombatUnit::from_card_data(card, _state.catalog->get_faction_key(card_id));
  // Only the tags are taken from the copied unit; everything else comes from the card.
  if (copy_of)
    for (const std::string& tag : copy_of->tag_list()) fresh.add_tag(tag);
  CombatUnit* unit = _state.add_unit(std::move(fresh), side, slot);
  if (!unit) return nullptr;

  if (_engine.recording()) {
    _engine.emit_unit_event(CombatEvent::Type::UNIT_SUMMONED, *unit,
                    {{"side", side}, {"slot", unit->slot}, {"card_id", unit->card_id}, {"source_uid", source_uid}});
  }
  CombatEffects::summon_status(_engine, unit);
  if (_engine.combat_summon) unit->set_status(CombatEffects::COMBAT_SUMMON, true);
  // The number is a total that includes the unit itself: 3 creatures add 2.
  if (creatures > 1) _engine.add_creatures(unit, creatures - 1);
  BoardAuras::refresh(_engine);
  _engine.resolve_trigger(unit, "ON_SPAWN");
  _engine.resolve_trigger(unit, "ON_PLAY");
  CombatEffects::on_unit_entered(_engine, unit);

  // The flag stops the second summon from doubling itself, and also any summon its triggers cause.
  // The slot is -1 because the first unit holds the requested one. The caller gets the first unit,
  // whether or not the second found room.
  if (_state.started && !_mirroring && doubles_summons(side)) {
    _mirroring = true;
    summon(side, card_id, -1, source_uid, creatures, copy_of);
    _mirroring = false;
  }
  return unit;
}

// The card is checked before the unit is touched, so an unknown id changes nothing. Dead and
// living units then take separate paths.
CombatUnit* SummonResolver::transform(CombatUnit* unit, const std::string& card_id) {
  if (!unit) return nullptr;
  if (!_state.catalog || !_state.catalog->has_card(card_id)) {
    Log::warning(text::fmt("CombatEngine: transform into unknown unit id '%s'.", {card_id}));
    return nullptr;
  }
  const int uid = unit->uid;
  const int side = unit->side;
  if (unit->is_dead) {
    // The death slot is used up by the first rise. Later transformations of the same uid go
    // through the list of risen units and ask for no particular slot; a dead unit with neither
    // gives null.
    if (unit->death_slot >= 0) {
      const int slot = unit->death_slot;
      unit->death_slot = -1;
      if (std::find(_risen_uids.begin(), _risen_uids.end(), uid) == _risen_uids.end()) _risen_uids.push_back(uid);
      return summon(side, card_id, slot, uid);
    }
    if (std::find(_risen_uids.begin(), _risen_uids.end(), uid) != _risen_uids.end())
      return summon(side, card_id, -1, uid);
    return nullptr;
  }

  const int slot = unit->slot;
  // Health is left as it is: dead with health remaining is how a strike recognises a transformed
  // target. Leaving the board first frees the slot for the successor.
  unit->is_dead = true;
  _state.remove_from_board(unit);
  if (_engine.recording()) {
    _engine.emit_event(CombatEvent::Type::UNIT_REMOVED, {{"uid", uid},
                                                 {"side", side},
                                                 {"reason", CombatEvent::REMOVED_TRANSFORMED},
                                                 {"card_id", unit->card_id},
                                                 {"stack_count", unit->stack_count}});
  }
  CombatUnit* fresh = summon(side, card_id, slot, uid);
  if (fresh) {
    // One entry per old uid, overwritten if it exists, so transformed_into gives the latest
    // successor.
    auto it = std::find_if(_transformed_into.begin(), _transformed_into.end(),
                           [&](const std::pair<int, int>& e) { return e.first == uid; });
    if (it != _transformed_into.end())
      it->second = fresh->uid;
    else
      _transformed_into.emplace_back(uid, fresh->uid);
  }
  return fresh;
}

// Room on the other side is checked before the unit leaves its board. Moving is no summon: no
// ON_SPAWN or ON_PLAY fires and nothing is doubled.
bool SummonResolver::move_unit(CombatUnit* unit, int to_side) {
  if (!unit || !unit->is_alive() || !CombatState::is_side(to_side) || _state.first_empty_slot(to_side) < 0)
    return false;
  const int from_side = unit->side;
  _state.remove_from_board(unit);
  CombatUnit* moved = _state.add_unit(*unit, to_side, -1);
  if (!moved) return false;
  // Attacks left over from the old side are not carried along.
  moved->attacks_left = 0;
  if (_engine.recording()) {
    _engine.emit_unit_event(CombatEvent::Type::UNIT_MOVED, *moved,
                    {{"from_side", from_side}, {"side", to_side}, {"slot", moved->slot}});
  }
  BoardAuras::apply(_engine, moved);
  BoardAuras::refresh(_engine);
  return true;
}

