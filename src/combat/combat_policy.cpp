#include "combat/combat_policy.h"

#include "combat/combat_rules.h"
#include "combat/det_rng.h"

namespace {

bool running(const CombatState& state) {
  return state.started && !state.is_over && CombatState::is_side(state.current_side);
}

// The attackers allowed to strike now, in slot order.
CombatRules::Units movers(const CombatState& state) {
  const int side = state.current_side;
  if (state.follow_up_uid >= 0) {
    const CombatUnit* u = state.get_unit(state.follow_up_uid);
    if (u && u->side == side && CombatRules::can_select_attacker(state, side, u->uid).empty()) return {u};
    return {};
  }
  CombatRules::Units out;
  for (const CombatUnit* u : state.living_units(side))
    if (CombatRules::can_select_attacker(state, side, u->uid).empty()) out.push_back(u);
  return out;
}

// Hostile targets first, then friendly ones, each group in the rules' order.
std::vector<TargetRef> ordered_targets(const CombatState& state, const CombatUnit* attacker) {
  std::vector<TargetRef> all = CombatRules::attack_targets(state, attacker);
  std::vector<TargetRef> out;
  out.reserve(all.size());
  for (const TargetRef& t : all)
    if (CombatRules::target_side(state, t) != attacker->side) out.push_back(t);
  for (TargetRef& t : all)
    if (CombatRules::target_side(state, t) == attacker->side) out.push_back(std::move(t));
  return out;
}

}  // namespace

std::vector<CombatAction> CombatPolicy::legal_actions(const CombatState& state) {
  std::vector<CombatAction> out;
  if (!running(state)) return out;
  const int side = state.current_side;
  for (const CombatUnit* attacker : movers(state))
    for (const TargetRef& target : ordered_targets(state, attacker))
      out.push_back(CombatAction::attack(side, attacker->uid, target));
  out.push_back(CombatAction::end_turn(side));
  return out;
}

std::optional<CombatAction> CombatPolicy::first_legal_action(const CombatState& state) {
  if (!running(state)) return std::nullopt;
  const int side = state.current_side;
  // Only the first mover that has a target matters, so the movers are tried
  // one at a time instead of being listed. The enemy units lead every
  // attacker's hostile targets, so while any is targetable the first mover's
  // first action is known without listing its targets.
  std::optional<CombatRules::Units> foes;
  auto try_mover = [&](const CombatUnit* attacker) -> std::optional<CombatAction> {
    if (!foes) foes = CombatRules::guarded_targets(state, CombatState::opponent(side));
    if (!foes->empty()) return CombatAction::attack(side, attacker->uid, CombatAction::target_unit(foes->front()->uid));
    std::vector<TargetRef> targets = ordered_targets(state, attacker);
    if (!targets.empty()) return CombatAction::attack(side, attacker->uid, std::move(targets.front()));
    return std::nullopt;
  };
  if (state.follow_up_uid >= 0) {
    const CombatUnit* u = state.get_unit(state.follow_up_uid);
    if (u && u->side == side && CombatRules::can_select_attacker(state, side, u->uid).empty())
      if (std::optional<CombatAction> action = try_mover(u)) return action;
    return CombatAction::end_turn(side);
  }
  // Slot order decides which mover comes first.
  for (int slot = 0; slot < state.slot_count(side); ++slot) {
    const CombatUnit* u = state.unit_at(side, slot);
    if (!u || !u->is_alive() || !CombatRules::can_select_attacker(state, side, u->uid).empty()) continue;
    if (std::optional<CombatAction> action = try_mover(u)) return action;
  }
  return CombatAction::end_turn(side);
}

std::optional<CombatAction> CombatPolicy::random_legal_action(const CombatState& state, DetRng& rng) {
  std::vector<CombatAction> actions = legal_actions(state);
  if (actions.empty()) return std::nullopt;
  const auto pick = static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(actions.size()) - 1));
  return actions[pick];
}
