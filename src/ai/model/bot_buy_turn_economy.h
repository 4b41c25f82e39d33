#pragma once
// What the duel bot's record takes from the granted economy of the bot side's
// events (the seat itself changes only through the match model, which
// settles what a fight on screen left it).
#include <vector>

#include "core/dict_fwd.h"

struct BotBuySeat;

class BotBuyEconomy {
 public:
  // The side's "income_granted" raise income and its "upgrade_discounted"
  // lower the upgrade cost (not below 0). These live only in the seat: a
  // board state has no income and no upgrade cost.
  static void apply_granted(BotBuySeat& seat, const std::vector<Dict>& events, int side);
};
