#include "model/combat/combat_policy.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/combat/combat_rules.h"
#include "model/combat/det_rng.h"

namespace {

bool running(const CombatState& state) {
  return state.started && !state.is_over && CombatState::is_side(state.current_side);
}

bool may_strike(const CombatState& state, int side, const CombatUnit* u) {
  return *CombatRules::attacker_error(state, side, u->uid) == '\0';
}

// The attackers allowed to strike now, in slot order.
CombatRules::Units movers(const CombatState& state) {
  const int side = state.current_side;
  if (state.follow_up_uid >= 0) {
    const CombatUnit* u = state.get_unit(state.follow_up_uid);
    if (u && u->side == side && may_strike(state, side, u)) return {u};
    return {};
  }
  CombatRules::Units out;
  state.for_each_living(side, [&](const CombatUnit& u) {
    if (may_strike(state, side, &u)) out.push_back(&u);
  });
  return out;
}

// Hostile targets first, then friendly ones, each group in the rules' order.
std::vector<TargetRef> ordered_targets(const CombatState& state, const CombatUnit* attacker) {
  std::vector<CombatRules::AttackTarget> ids;
  CombatRules::ordered_attack_targets(state, attacker, ids);
  std::vector<TargetRef> out;
  out.reserve(ids.size());
  for (const CombatRules::AttackTarget& t : ids) out.push_back(t.to_ref());
  return out;
}

}  // namespace

std::vector<CombatAction> CombatPolicy::legal_actions(const CombatState& state) {
  std::vector<CombatAction> out;
  if (!running(state)) return out;
  const int side = state.current_side;
  const CombatRules::Units foes = CombatRules::guarded_targets(state, CombatState::opponent(side));
  std::vector<CombatRules::AttackTarget> targets;
  for (const CombatUnit* attacker : movers(state)) {
    CombatRules::ordered_attack_targets(state, attacker, targets, &foes);
    for (const CombatRules::AttackTarget& target : targets)
      out.push_back(CombatAction::attack(side, attacker->uid, target.to_ref()));
  }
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
  // The first of the guarded targets, found without listing them: the first
  // living defender in slot order while any lives, else the first visible unit.
  std::optional<int> first_foe;
  // One walk in slot order notes both candidates; it ends at the first defender.
  auto find_first_foe = [&] {
    const int enemy = CombatState::opponent(side);
    int first_visible = -1;
    for (int slot = 0; slot < state.slot_count(enemy); ++slot) {
      const CombatUnit* u = state.unit_at(enemy, slot);
      if (!u || !u->is_alive()) continue;
      if (u->is_defender()) return u->uid;
      if (first_visible < 0 && !u->has_tag("invisible")) first_visible = u->uid;
    }
    return first_visible;
  };
  auto try_mover = [&](const CombatUnit* attacker) -> std::optional<CombatAction> {
    if (!first_foe) first_foe = find_first_foe();
    if (*first_foe >= 0) return CombatAction::attack(side, attacker->uid, CombatAction::target_unit(*first_foe));
    std::vector<TargetRef> targets = ordered_targets(state, attacker);
    if (!targets.empty()) return CombatAction::attack(side, attacker->uid, std::move(targets.front()));
    return std::nullopt;
  };
  if (state.follow_up_uid >= 0) {
    const CombatUnit* u = state.get_unit(state.follow_up_uid);
    if (u && u->side == side && may_strike(state, side, u))
      if (std::optional<CombatAction> action = try_mover(u)) return action;
    return CombatAction::end_turn(side);
  }
  // Slot order decides which mover comes first.
  for (int slot = 0; slot < state.slot_count(side); ++slot) {
    const CombatUnit* u = state.unit_at(side, slot);
    if (!u || !u->is_alive() || !may_strike(state, side, u)) continue;
    if (std::optional<CombatAction> action = try_mover(u)) return action;
  }
  return CombatAction::end_turn(side);
}

std::optional<CombatAction> CombatPolicy::random_legal_action(const CombatState& state, DetRng& rng) {
  if (!running(state)) return std::nullopt;
  // The same draw over the same list as legal_actions, counted instead of
  // listed: every mover's targets begin with the enemy side's guarded units
  // and the enemy hero, found once for the pick; only the friendly targets
  // that follow are the mover's own. Only the drawn action is built.
  const int side = state.current_side;
  const int enemy = CombatState::opponent(side);
  const bool defended = CombatRules::zone_has_defender(state, enemy);
  const bool enemy_hero = CombatRules::enemy_hero_open(state, enemy);
  // The guarded units, as CombatRules::guarded_targets finds them: only counted
  // here, and only the drawn one looked up again.
  auto guarded = [&](const CombatUnit& u) { return defended ? u.is_defender() : !u.has_tag("invisible"); };
  size_t foes = 0;
  state.for_each_living(enemy, [&](const CombatUnit& u) {
    if (guarded(u)) ++foes;
  });
  // A full row's movers and their running totals stay on the stack.
  struct Mover {
    const CombatUnit* unit;
    size_t end;  // how many actions this mover and those before it offer together
  };
  std::array<Mover, CombatState::MAX_SLOTS> inline_movers;
  std::vector<Mover> more;
  size_t count = 0;
  size_t total = 0;
  const auto add = [&](const CombatUnit* u) {
    total += foes + CombatRules::tail_target_count(state, u, enemy_hero);
    if (count < inline_movers.size())
      inline_movers[count] = Mover{u, total};
    else
      more.push_back(Mover{u, total});
    ++count;
  };
  if (state.follow_up_uid >= 0) {
    const CombatUnit* u = state.get_unit(state.follow_up_uid);
    if (u && u->side == side && may_strike(state, side, u)) add(u);
  } else {
    state.for_each_living(side, [&](const CombatUnit& u) {
      if (may_strike(state, side, &u)) add(&u);
    });
  }
  const auto mover_at = [&](size_t i) -> const Mover& {
    return i < inline_movers.size() ? inline_movers[i] : more[i - inline_movers.size()];
  };
  const int64_t pick = rng.randi_range(0, static_cast<int64_t>(total));  // the last one is END_TURN
  if (pick < static_cast<int64_t>(total)) {
    const auto at = static_cast<size_t>(pick);
    size_t mover = 0;
    while (mover_at(mover).end <= at) ++mover;
    const CombatUnit* attacker = mover_at(mover).unit;
    const size_t offset = at - (mover ? mover_at(mover - 1).end : 0);
    if (offset < foes) {
      // The offset-th guarded unit in slot order.
      int uid = -1;
      size_t seen = 0;
      state.for_each_living(enemy, [&](const CombatUnit& u) {
        if (uid < 0 && guarded(u) && seen++ == offset) uid = u.uid;
      });
      return CombatAction::attack(side, attacker->uid, CombatAction::target_unit(uid));
    }
    return CombatAction::attack(side, attacker->uid,
                                CombatRules::tail_target_at(state, attacker, enemy_hero, offset - foes).to_ref());
  }
  return CombatAction::end_turn(side);
}
