/*
 * Applies purchases, joined copies, sales and blood-price effects to the units of a CombatEngine.
 * An instance key is resolved to a living unit first, BuyBoardOps then changes the board, and for
 * an arriving card the hero passives run last, so they see it in place. Nothing is kept between
 * calls; the engine passed in holds all the state.
 */
#include "model/match/tavern/shop_board_ops.h"

#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/match/tavern/buy_board_ops.h"

namespace {

Dict unit_context(const CombatUnit& unit) {
  Dict context = Dict::object();
  context["uid"] = unit.uid;
  context["slot"] = unit.slot;
  return context;
}

}  // namespace

CombatUnit* ShopBoardOps::find_unit(CombatEngine& engine, int side, const std::string& instance_key) {
  // Without this check an empty key would match the first living unit whose key is empty too.
  if (instance_key.empty()) return nullptr;
  for (CombatUnit* unit : engine.state.living_units(side))
    if (unit->instance_key == instance_key) return unit;
  return nullptr;
}

CombatUnit* ShopBoardOps::land_bought_unit(CombatEngine& engine, int side, const std::string& card_id, int slot,
                                           const std::string& instance_key) {
  if (!CombatState::is_side(side)) return nullptr;
  CombatUnit unit = BuyBoardOps::new_unit(engine, card_id);
  unit.instance_key = instance_key;
  // A taken slot becomes -1, which leaves the choice of slot to place.
  if (slot >= 0 && engine.state.unit_at(side, slot)) slot = -1;
  CombatUnit* placed = BuyBoardOps::place(engine, std::move(unit), side, slot);
  // A unit can be placed and already be dead here; the passives are then skipped, but the pointer
  // is still returned.
  if (placed && placed->is_alive())
    CombatEffects::run_hero_passives(engine, side, "MACHINE_BOUGHT", unit_context(*placed));
  return placed;
}

bool ShopBoardOps::join_bought_copy(CombatEngine& engine, int side, const std::string& card_id,
                                    const std::string& squad_key) {
  CombatUnit* squad = find_unit(engine, side, squad_key);
  if (!squad || squad->card_id != card_id) return false;
  CombatUnit* joined = BuyBoardOps::join_squad(engine, card_id, squad);
  if (joined) CombatEffects::run_hero_passives(engine, side, "MACHINE_BOUGHT", unit_context(*joined));
  return joined != nullptr;
}

bool ShopBoardOps::sell_unit(CombatEngine& engine, int side, const std::string& instance_key, int price) {
  CombatUnit* unit = find_unit(engine, side, instance_key);
  if (!unit) return false;
  BuyBoardOps::sell(engine, unit, price);
  return true;
}

void ShopBoardOps::blood_passives(CombatEngine& engine, int side) {
  if (!CombatState::is_side(side)) return;
  CombatEffects::run_hero_passives(engine, side, "HERO_LOST_HP_BUY_PHASE");
  CombatEffects::run_hero_passives(engine, side, "BLOOD_PURCHASE");
  // The list is taken after the passives, and life is checked again because an earlier trigger may
  // have killed a unit in it.
  for (CombatUnit* unit : engine.state.living_units(side))
    if (unit->is_alive()) engine.resolve_trigger(unit, "ON_HERO_DAMAGED");
}
