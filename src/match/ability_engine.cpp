/*
 * Applies card abilities outside combat: units entering a board, the end of the buy phase and
 * consumables. Bus signals or direct calls arrive here, owns_board() decides whether the board may
 * be changed, and changes go through the driver's run_board_op(), where BuyBoardOps works on a
 * CombatEngine. Target queries instead use an engine over a snapshot and narrow the result to the
 * player's cards. After a unit enters the player's board, the screen is asked to start targeting
 * or, failing that, a mutation draft.
 */
#include "match/ability_engine.h"

#include <algorithm>

#include "combat/buy_board_ops.h"
#include "combat/combat_catalog.h"
#include "combat/combat_effects.h"
#include "combat/combat_engine.h"
#include "match/combat_controller.h"
#include "match/event_bus.h"

namespace {
// One shared empty object, so links() can return a reference even when _links is unset.
const MatchLinks& no_links() {
  static const MatchLinks links;
  return links;
}
}  // namespace

AbilityEngine::AbilityEngine(EventBus* bus, CombatController* driver, QObject* parent)
    : QObject(parent), _bus(bus), _driver(driver) {
  if (!_bus) return;
  connect(_bus, &EventBus::combat_unit_spawned, this, [this](QObject* card) {
    // Placement comes from the screen, so without one, or for a card it cannot place, the signal
    // is ignored.
    if (!card || !_screen) return;
    const auto where = _screen->identify_card(card);
    if (where) card_entered(where->first, where->second);
  });
  connect(_bus, &EventBus::ON_BUY_PHASE_END, this, [this] { on_buy_phase_end(); });
}

AbilityEngine::~AbilityEngine() = default;

const MatchLinks& AbilityEngine::links() const { return _links ? *_links : no_links(); }
bool AbilityEngine::in_buy_phase() const { return links().phase() == phase_value(GamePhase::BUY_PHASE); }

// The test for reading the board; changing it goes by owns_board(), which also refuses online
// matches and running combat.
bool AbilityEngine::has_player_board() const {
  if (!_driver || !_driver->board()) return false;
  if (_screen && !_screen->has_board()) return false;
  return _driver->board()->slot_count(CombatBoard::Zone::PLAYER) >= 0;
}

bool AbilityEngine::owns_board() const {
  if (links().online() || !_driver || _driver->is_combat_active() || !_driver->board()) return false;
  return !_screen || _screen->has_board();
}

CardPtr AbilityEngine::card_of(const std::string& instance_key) const {
  if (!_driver || !_driver->board()) return nullptr;
  for (const BoardCard& card : _driver->board()->cards(CombatBoard::Zone::PLAYER))
    if (card.instance_key == instance_key) return _driver->catalog()->get_card(dict_str(card.unit, "card_id"));
  return nullptr;
}

int AbilityEngine::slot_of(const std::string& instance_key) const {
  if (!_driver || !_driver->board()) return -1;
  for (const BoardCard& card : _driver->board()->cards(CombatBoard::Zone::PLAYER))
    if (card.instance_key == instance_key) return card.slot;
  return -1;
}

std::string AbilityEngine::key_at(int slot) const {
  if (!_driver || !_driver->board()) return "";
  for (const BoardCard& card : _driver->board()->cards(CombatBoard::Zone::PLAYER))
    if (card.slot == slot) return card.instance_key;
  return "";
}

// The player's board cards among keys, in slot order.
std::vector<std::string> AbilityEngine::player_keys_in(const std::vector<std::string>& keys) const {
  std::vector<std::string> out;
  if (!_driver || !_driver->board()) return out;
  // Walking the board instead of keys gives the board's order and drops keys from the opponent's
  // side.
  for (const BoardCard& card : _driver->board()->cards(CombatBoard::Zone::PLAYER))
    if (std::find(keys.begin(), keys.end(), card.instance_key) != keys.end()) out.push_back(card.instance_key);
  return out;
}

// ---------------------------------------------------------------- entering a board

void AbilityEngine::card_entered(CombatBoard::Zone zone, const std::string& instance_key) {
  if (!owns_board() || instance_key.empty()) return;
  CombatBoard* board = _driver->board();
  // Decides whether the hero passive below runs, which is for bought units and not for ones that
  // entered otherwise.
  const bool bought = board->take_bought_marker(zone, instance_key);
  const int side = zone == CombatBoard::Zone::PLAYER ? _driver->local_side : CombatState::opponent(_driver->local_side);
  // The callback captures locals by reference, so it has to run before run_board_op() returns.
  _driver->run_board_op([&](CombatEngine& engine) {
    CombatUnit* unit = CombatController::unit_of(&engine.state, instance_key);
    if (!unit) return;
    // Kept so the unit can be looked up again after enter(); the old pointer is not used past that
    // call.
    const int uid = unit->uid;
    BuyBoardOps::enter(engine, unit);
    CombatUnit* entered = engine.state.get_unit(uid);
    if (bought && entered) {
      Dict context = Dict::object();
      context["uid"] = entered->uid;
      context["slot"] = entered->slot;
      CombatEffects::run_hero_passives(engine, side, "MACHINE_BOUGHT", context);
    }
  });
  // The bot picks its own targets and mutations.
  if (zone == CombatBoard::Zone::PLAYER) bought_unit_entered(instance_key);
}

void AbilityEngine::bought_unit_entered(const std::string& instance_key) {
  if (!_driver || !_driver->board()) return;
  // The entry effects have already run, so the unit may be dead or gone; it then gets no prompt.
  bool alive = false;
  for (const BoardCard& card : _driver->board()->cards(CombatBoard::Zone::PLAYER))
    if (card.instance_key == instance_key) alive = dict_int(card.unit, "health", 0) > 0;
  if (!alive) return;
  // One prompt at most: a draft is tried only when no target choice was due.
  if (!_maybe_start_play_target(instance_key)) _maybe_start_mutation_draft(instance_key);
}

// ---------------------------------------------------------------- rounds

void AbilityEngine::on_buy_phase_end() {
  if (!owns_board()) return;
  const int own = _driver->local_side;
  // Both sides run in one board operation, the local side first, so the opponent's effects see
  // what the local ones left.
  _driver->run_board_op([own](CombatEngine& engine) {
    BuyBoardOps::end_of_round(engine, own);
    BuyBoardOps::end_of_round(engine, CombatState::opponent(own));
  });
}

// ---------------------------------------------------------------- consumables and targets

void AbilityEngine::play_consumable(const CardPtr& card, const std::string& chosen_key, const std::string& item_key) {
  if (!card || !owns_board()) return;
  const int own = _driver->local_side;
  // A QPointer turns null if the controller is destroyed during the operation, which the check
  // after it relies on.
  QPointer<CombatController> driver = _driver;
  _driver->run_board_op([&](CombatEngine& engine) {
    // Lent after the snapshot re-bound the presenter: the item shows as the source.
    if (!item_key.empty()) driver->lend_view_card(BuyBoardOps::ITEM_SOURCE_UID, item_key);
    const CombatUnit* chosen = chosen_key.empty() ? nullptr : CombatController::unit_of(&engine.state, chosen_key);
    BuyBoardOps::consume(engine, own, card, chosen);
  });
  if (driver) driver->lend_view_card(BuyBoardOps::ITEM_SOURCE_UID, "");
}

void AbilityEngine::play_consumable_at(const CardPtr& card, int chosen_slot, const std::string& item_key) {
  // A negative slot and an unoccupied one both give an empty key, which play_consumable() takes as
  // no chosen target.
  play_consumable(card, chosen_slot >= 0 ? key_at(chosen_slot) : "", item_key);
}

std::vector<std::string> AbilityEngine::consumable_target_cards(const CardPtr& card) {
  if (!card || !has_player_board()) return {};
  // The targets are asked of a local state, so no board operation is run. The unit pointers serve
  // only within this call, hence instance keys are returned.
  CombatState state = _driver->_snapshot_board();
  CombatEngine engine(state);
  std::vector<std::string> keys;
  for (const CombatUnit* u : BuyBoardOps::consumable_targets(engine, _driver->local_side, card))
    keys.push_back(u->instance_key);
  return player_keys_in(keys);
}

std::vector<int> AbilityEngine::consumable_target_slots(const CardPtr& card) {
  std::vector<int> slots;
  for (const std::string& key : consumable_target_cards(card)) slots.push_back(slot_of(key));
  return slots;
}

std::vector<std::string> AbilityEngine::play_target_cards(const std::string& source_key) {
  if (source_key.empty() || !has_player_board()) return {};
  CombatState state = _driver->_snapshot_board();
  CombatEngine engine(state);
  const CombatUnit* source = CombatController::unit_of(&state, source_key);
  if (!source) return {};
  std::vector<std::string> keys;
  // The played unit is left out, so it is not offered as its own target.
  for (const CombatUnit* u : BuyBoardOps::play_targets(engine, source))
    if (u->instance_key != source_key) keys.push_back(u->instance_key);
  return player_keys_in(keys);
}

bool AbilityEngine::_maybe_start_play_target(const std::string& instance_key) {
  const CardPtr card = card_of(instance_key);
  if (!card || !BuyBoardOps::needs_play_target(card.get()) || !in_buy_phase() || !has_player_board()) return false;
  const std::vector<std::string> targets = play_target_cards(instance_key);
  // With no valid target there is no prompt, and false lets the caller go on to the mutation
  // draft.
  if (targets.empty()) return false;
  if (_screen) _screen->start_play_targeting(instance_key, targets);
  return true;
}

void AbilityEngine::_maybe_start_mutation_draft(const std::string& instance_key) {
  const CardPtr card = card_of(instance_key);
  if (!card) return;
  // The whole count goes to the screen in one call; zero or less starts no draft.
  const int drafts = BuyBoardOps::mutation_drafts(card.get());
  if (drafts <= 0 || !in_buy_phase() || !has_player_board()) return;
  if (_screen) _screen->start_mutation_draft(drafts, instance_key);
}
