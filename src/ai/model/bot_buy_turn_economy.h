#pragma once
// What the duel bot's record takes from the bot side's events of a board step
// the combat driver runs on screen (the seat itself changes only through the
// match model, which settles what a fight on screen left it).
#include <vector>

#include "core/dict_fwd.h"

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
