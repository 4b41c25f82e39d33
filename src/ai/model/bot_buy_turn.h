#pragma once
// The steps of a bot's buy turn, written once for both places a turn is
// played: the headless board of the off-screen turn and the match screen's
// enemy zone (through the combat driver) of the on-screen turn. Where the two
// turns differ, the board says how (BotBuyBoard); the decisions are the bot
// policy's and are asked with the same inputs on both.
#include <functional>
#include <string>
#include <vector>

#include "ai/model/ai_policy.h"
#include "ai/model/bot_buy_plan.h"
#include "ai/model/bot_buy_turn_seat.h"
#include "combat/combat_state.h"
#include "core/dict.h"
#include "match/shop/purchase_rules.h"

class CombatEngine;
class CombatUnit;

// One tavern offer chosen by a bot; row "" means none qualifies.
struct OfferChoice {
  std::string row;
  int index = -1;
  std::string id;
  double score = 0.0;
  bool empty() const { return row.empty(); }
};

// Where a turn's board changes happen. Units are named across steps by a
// handle the board gives out (the unit's uid on a headless board, the card
// widget on screen), since an on-screen step runs on a fresh state each time.
class BotBuyBoard {
 public:
  using Op = std::function<void(CombatEngine& engine, int side)>;
  virtual ~BotBuyBoard() = default;

  virtual int side() const = 0;
  // Runs fn on a state of the board for reading only.
  virtual void read(const Op& fn) = 0;
  // One rules step; the seat receives its side's events (BotBuyEconomy).
  virtual void run_op(const Op& op) = 0;
  virtual int handle_of(const CombatUnit& unit) const = 0;
  virtual CombatUnit* unit_of(CombatState& state, int handle) const = 0;
  // Puts a bought unit of the card on the first free slot and runs its entry
  // and the "MACHINE_BOUGHT" passives; -1 when it found no slot.
  virtual int place_bought(const CardPtr& card) = 0;
  // Puts each handle's unit in the given slot; no rule runs.
  virtual void move_units(const std::vector<std::pair<int, int>>& handle_slots) = 0;
  // One general card drawn from the shared pool into the seat's row.
  virtual bool draw_general() = 0;
  // The hit points the turn pays blood from, and what a payment sets them to.
  virtual int live_hp() const = 0;
  virtual void blood_paid(int new_hp) = 0;

  // How this board's turn differs (the table of the two turns).
  virtual bool defenders_by_tag() const = 0;
  virtual bool reroll_reserve_uses_general() const = 0;
  virtual bool blood_passives_before_mutations() const = 0;
  // An easy bot's item in the offer search aims at the first fitting unit.
  virtual bool easy_item_takes_first() const { return false; }
  // Arranging stops when the board shows a card without health or card.
  virtual bool has_unarrangeable_card() const { return false; }
};

class BotBuyTurn {
 public:
  BotBuyTurn(BotBuySeat& seat, BotBuyBoard& board);

  BotBuySeat& bot;
  BotBuyBoard& board;
  bool smart = false;

  void unlock_skills();
  void cast_buy_phase_skills();
  // The schedule upgrade; true when it upgraded.
  bool schedule_upgrade(int units, const std::vector<int>& table, int min_units);
  void adapt_strategy();

  // The shop loop runs step by step so that a paced turn can wait after a purchase.
  enum class Step { REROLLED, BOUGHT, DONE };
  struct ShopLoop {
    int steps = 0;
    int rerolls = 0;
  };
  Step shop_step(ShopLoop& loop);
  // A whole shop loop without waits.
  void shop_loop();
  bool upgrade_with_leftovers();
  void upgrade();

  OfferChoice best_offer(bool affordable_only);
  bool maybe_reroll(int rerolls);
  bool replace_weakest(const CardPtr& card);
  void buy(const OfferChoice& offer, const CardPtr& card);
  void combine(bool force_room = false);
  void arrange();

  // Board facts, read on a fresh view.
  using BoardFacts = BotBuyPlan::Facts;
  BoardFacts facts();

 private:
  BotBuyPlan::Units _units_on(const CombatState& state, int side) const;
  PurchaseQuote _quote(const CardData* card, const std::vector<CardPtr>& board_cards, int live) const;
  bool _payable(const CardData* card, const std::vector<CardPtr>& board_cards, int live) const;
  BoardFacts _facts_on(const CombatState& state, int side) const;
  std::vector<std::string> _shop_ids() const;
};
