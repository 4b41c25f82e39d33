#pragma once
// What a bot seat takes from the events of a buy-phase board step. Both buy
// turns route every step's events through apply_granted, so an income bonus
// or an upgrade discount granted at a skill unlock, a purchase, a sale or a
// join reaches a royale bot exactly as it reaches the duel bot.
#include <vector>

#include "core/dict.h"

struct BotBuySeat;

class BotBuyEconomy {
 public:
  // The side's "income_granted" raise income and its "upgrade_discounted"
  // lower the upgrade cost (not below 0). These live only in the seat: a
  // board state has no income and no upgrade cost.
  static void apply_granted(BotBuySeat& seat, const std::vector<Dict>& events, int side);
  // The whole of a board step's effect on an on-screen seat, as the combat
  // driver applies it: gold, the granted economy, hero hit points (the
  // enemy hero's health, given in and out, follows every hero event), the
  // maximum, tally counters and used skills. Other sides' events are ignored.
  static void apply_board_op(BotBuySeat& seat, const std::vector<Dict>& events, int side, int& enemy_hero_health);
};
