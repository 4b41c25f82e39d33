/*
 * Answers, for a card named by its instance key, which prompt its on-play effect calls for. Both
 * prompt methods look the card up on the player's zone, ask BuyBoardOps what its effect needs, and
 * go on only in the buy phase with a player board present. Targets are worked out on a temporary
 * CombatState snapshot, then mapped back to board cards by key before the screen gets them.
 */
#include "services/match/ability_engine.h"

#include <algorithm>

#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/match/tavern/buy_board_ops.h"
#include "services/match/combat_controller.h"

namespace {
const MatchLinks& no_links() {
  static const MatchLinks links;
  return links;
}
}  // namespace

AbilityEngine::AbilityEngine(CombatController* driver, QObject* parent) : QObject(parent), _driver(driver) {}

AbilityEngine::~AbilityEngine() = default;

const MatchLinks& AbilityEngine::links() const { return _links ? *_links : no_links(); }
bool AbilityEngine::in_buy_phase() const { return links().phase() == MatchPhase::BUY; }

bool AbilityEngine::has_player_board() const {
  // The driver is a QPointer, so it reads as null once destroyed. With no screen set only the
  // board counts; a slot count of -1 means no zone, while 0 still passes.
  if (!_driver || !_driver->board()) return false;
  if (_screen && !_screen->has_board()) return false;
  return _driver->board()->slot_count(CombatBoard::Zone::PLAYER) >= 0;
}

CardPtr AbilityEngine::card_of(const std::string& instance_key) const {
  if (!_driver || !_driver->board()) return nullptr;
  for (const BoardCard& card : _driver->board()->cards(CombatBoard::Zone::PLAYER))
    if (card.instance_key == instance_key) return _driver->catalog()->get_card(dict_str(card.unit, "card_id"));
  return nullptr;
}

// The player's board cards among keys, in slot order.
std::vector<std::string> AbilityEngine::player_keys_in(const std::vector<std::string>& keys) const {
  std::vector<std::string> out;
  if (!_driver || !_driver->board()) return out;
  for (const BoardCard& card : _driver->board()->cards(CombatBoard::Zone::PLAYER))
    if (std::find(keys.begin(), keys.end(), card.instance_key) != keys.end()) out.push_back(card.instance_key);
  return out;
}

// ---------------------------------------------------------------- prompts

std::vector<std::string> AbilityEngine::play_target_cards(const std::string& source_key) {
  if (source_key.empty() || !has_player_board()) return {};
  // The unit pointers below point into this local state, so only their keys may leave the method.
  CombatState state = _driver->_snapshot_board();
  CombatEngine engine(state);
  const CombatUnit* source = CombatController::unit_of(&state, source_key);
  if (!source) return {};
  std::vector<std::string> keys;
  for (const CombatUnit* u : BuyBoardOps::play_targets(engine, source))
    if (u->instance_key != source_key) keys.push_back(u->instance_key);
  // Filtering through the player's zone drops keys that are not on it and puts the rest in slot
  // order.
  return player_keys_in(keys);
}

bool AbilityEngine::_maybe_start_play_target(const std::string& instance_key) {
  const CardPtr card = card_of(instance_key);
  if (!card || !BuyBoardOps::needs_play_target(card.get()) || !in_buy_phase() || !has_player_board()) return false;
  const std::vector<std::string> targets = play_target_cards(instance_key);
  // With no valid target nothing is prompted and the caller gets false; true is returned even when
  // no screen is set.
  if (targets.empty()) return false;
  if (_screen) _screen->start_play_targeting(instance_key, targets);
  return true;
}

void AbilityEngine::_maybe_start_mutation_draft(const std::string& instance_key) {
  const CardPtr card = card_of(instance_key);
  if (!card) return;
  const int drafts = BuyBoardOps::mutation_drafts(card.get());
  if (drafts <= 0 || !in_buy_phase() || !has_player_board()) return;
  if (_screen) _screen->start_mutation_draft(drafts, instance_key);
}
