/*
 * Books one side's granted income and upgrade discount on the seat: income is added, while the
 * computed cost replaces the old one.
 */
#include "ai/model/bot_buy_turn_economy.h"

#include "ai/model/bot_buy_turn_seat.h"
#include "match/shop/economy_rules.h"

void BotBuyEconomy::apply_granted(BotBuySeat& seat, const std::vector<Dict>& events, int side) {
  const EconomyRules::Granted granted = EconomyRules::granted(events, side, seat.current_upgrade_cost);
  seat.income += granted.income;
  seat.current_upgrade_cost = granted.upgrade_cost;
}
