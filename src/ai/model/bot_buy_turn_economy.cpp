#include "ai/model/bot_buy_turn_economy.h"

#include <algorithm>

#include "ai/model/bot_buy_turn_seat.h"
#include "combat/combat_event.h"
#include "match/shop/economy_rules.h"

namespace {

bool of_side(const Dict& e, int side) { return e.is_object() && dict_int(e, "side", -1) == side; }

}  // namespace

void BotBuyEconomy::apply_granted(BotBuySeat& seat, const std::vector<Dict>& events, int side) {
  const EconomyRules::Granted granted = EconomyRules::granted(events, side, seat.current_upgrade_cost);
  seat.income += granted.income;
  seat.current_upgrade_cost = granted.upgrade_cost;
}

void BotBuyEconomy::apply_board_op(BotBuySeat& seat, const std::vector<Dict>& events, int side,
                                   int& enemy_hero_health) {
  apply_granted(seat, events, side);
  for (const Dict& e : events) {
    if (!of_side(e, side)) continue;
    const std::string type = dict_str(e, "type", "");
    const int amount = dict_int(e, "amount", 0);
    if (type == CombatEvent::GOLD_GRANTED) {
      seat.gold += amount;
    } else if (type == CombatEvent::GOLD_SPENT) {
      seat.gold = std::max(0, seat.gold - amount);
    } else if (type == CombatEvent::HERO_DAMAGED || type == CombatEvent::HERO_HEALED) {
      enemy_hero_health = std::max(0, dict_int(e, "hp", enemy_hero_health));
      seat.hero_hp = enemy_hero_health;
    } else if (type == CombatEvent::HERO_MAX_HP_CHANGED) {
      seat.max_hero_hp = dict_int(e, "max_hp", seat.max_hero_hp);
    } else if (type == CombatEvent::TALLY_CHANGED) {
      seat.tally[dict_str(e, "key", "")] = dict_int(e, "total", 0);
      if (e.contains("hp")) enemy_hero_health = std::max(0, dict_int(e, "hp", enemy_hero_health));
      seat.hero_hp = enemy_hero_health;
    } else if (type == CombatEvent::SKILL_USED) {
      seat.mark_skill_used(dict_str(e, "skill_id", ""));
    }
  }
}
