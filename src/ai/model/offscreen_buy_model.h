#pragma once
// The buy turn of a bot seat that is not on screen (every royale bot, and a
// duel bot while no match screen is registered): the whole turn at once on a
// one-sided headless board built from the seat's rows, written back into the
// seat's rows at the end. The seat's fields stay the master copy: they are
// pushed into the board before each rules step and pulled back after it.
//
// Unlike a board that only records the start of the round, every step here
// records its events and hands them to BotBuyEconomy, so income bonuses and
// upgrade discounts granted later in the turn (a skill unlock, a purchase, a
// sale, a join) reach the seat as they do on screen.
#include <memory>

#include "ai/model/bot_buy_turn_seat.h"
#include "combat/combat_state.h"

class CombatCatalog;

class BotBuyModel {
 public:
  static constexpr int SIDE = CombatState::SIDE_A;
  static constexpr int MAX_ACTIONS = 24;
  static constexpr int ROYALE_MIN_UNITS = 3;

  // Plays the seat's whole turn; the caller has marked the turn taken and
  // counted buy_turns_taken.
  static void play(BotBuySeat& bot, const std::shared_ptr<const CombatCatalog>& catalog);
};
