/*
 * Plays a whole bot buy turn on a private board and stores the result in the seat. Each run_op
 * copies gold, hit points, used skills and tally in, runs one rules step, credits the granted
 * economy, and copies gold, hit points and tally back. BotBuyTurn makes the decisions and reaches
 * the board through that interface. The unit rows are read once when the board is built and
 * written back only after the last step.
 */
#include "ai/model/offscreen_buy_model.h"

#include <algorithm>

#include "ai/model/bot_buy_turn.h"
#include "ai/model/bot_buy_turn_economy.h"
#include "ai/model/royale_fight_sim.h"
#include "combat/buy_board_ops.h"
#include "combat/combat_effects.h"
#include "combat/combat_engine.h"

namespace {

constexpr int SIDE = BotBuyModel::SIDE;

// The seat's one-sided board: side A is the bot, side B stays empty.
class HeadlessBoard : public BotBuyBoard {
 public:
  HeadlessBoard(BotBuySeat& bot, const std::shared_ptr<const CombatCatalog>& catalog)
      : _bot(bot), _state(CombatState::DEFAULT_SLOTS), _engine(_state) {
    _state.catalog = catalog;
    // Takes one value from the seat's generator, so building the board also shifts the seat's
    // later draws.
    _state.set_seed(static_cast<int64_t>(bot.rng.next_u32()));
    RoyaleFightSim::_populate_side(_state, SIDE, bot.fight_seat(false), catalog);
    // Recording on throughout: income and upgrade discounts exist only as events.
    _engine.quiet = false;
  }

  CombatState& state() { return _state; }

  void push() {
    _state.gold[SIDE] = _bot.gold;
    _state.hero_hp[SIDE] = _bot.hero_hp;
    _state.hero_max_hp[SIDE] = _bot.max_hero_hp;
    _state.used_skills[SIDE] = _bot.used_skills;
    _state.set_tally(SIDE, _bot.tally.is_object() ? _bot.tally : Dict::object());
  }

  void pull() {
    _bot.gold = std::max(0, _state.gold[SIDE]);
    _bot.max_hero_hp = std::max(1, _state.hero_max_hp[SIDE]);
    // The maximum is floored first because std::clamp needs its lower bound not above its upper
    // one. A buy turn cannot kill the bot: -3 hit points come back as 1.
    _bot.hero_hp = std::clamp(_state.hero_hp[SIDE], 1, _bot.max_hero_hp);
    if (!_bot.tally.is_object()) _bot.tally = Dict::object();
    const Dict tally = _state.get_tally(SIDE);
    for (auto it = tally.begin(); it != tally.end(); ++it) _bot.tally[it.key()] = it.value();
  }

  int side() const override { return SIDE; }

  void read(const Op& fn) override {
    fn(_engine, SIDE);
    _engine.take_events();
  }

  // An op must spend through the state, since pull overwrites the seat's gold and hit points with
  // the state's. Income and upgrade cost go to the seat straight from the events.
  void run_op(const Op& op) override {
    push();
    op(_engine, SIDE);
    BotBuyEconomy::apply_granted(_bot, _engine.take_events(), SIDE);
    pull();
  }

  int handle_of(const CombatUnit& unit) const override { return unit.uid; }

  CombatUnit* unit_of(CombatState& state, int handle) const override {
    CombatUnit* u = state.get_unit(handle);
    // A handle kept across steps may name a unit that has since died or left its slot; such a unit
    // counts as absent.
    return u && u->side == SIDE && u->slot >= 0 && u->is_alive() ? u : nullptr;
  }

  int place_bought(const CardPtr& card) override {
    int uid = -1;
    // The passives run inside the same step as the placement, so what they grant reaches the seat
    // with it; a failed placement leaves uid at -1 and runs none.
    run_op([&](CombatEngine& engine, int side) {
      CombatUnit* placed = BuyBoardOps::place(engine, BuyBoardOps::new_unit(engine, card->id), side);
      if (!placed) return;
      uid = placed->uid;
      CombatEffects::run_hero_passives(engine, side, "MACHINE_BOUGHT",
                                       Dict{{"uid", placed->uid}, {"slot", placed->slot}});
    });
    return uid;
  }

  void move_units(const std::vector<std::pair<int, int>>& handle_slots) override {
    std::vector<CombatUnit> lifted;
    std::vector<int> targets;
    // Every unit found is lifted before any is set down, so two units can trade slots.
    for (const auto& [uid, slot] : handle_slots) {
      CombatUnit* u = unit_of(_state, uid);
      if (!u) continue;
      _state.remove_from_board(u);
      lifted.push_back(*u);
      targets.push_back(slot);
    }
    for (size_t i = 0; i < lifted.size(); ++i) _state.add_unit(std::move(lifted[i]), SIDE, targets[i]);
  }

  bool draw_general() override { return _bot.draw_general_card(); }
  int live_hp() const override { return _bot.hero_hp; }
  void blood_paid(int) override {}
  bool defenders_by_tag() const override { return false; }
  bool reroll_reserve_uses_general() const override { return false; }
  bool blood_passives_before_mutations() const override { return false; }
  bool easy_item_takes_first() const override { return true; }

 private:
  BotBuySeat& _bot;
  CombatState _state;
  CombatEngine _engine;
};

}  // namespace

void BotBuyModel::play(BotBuySeat& bot, const std::shared_ptr<const CombatCatalog>& catalog) {
  HeadlessBoard board(bot, catalog);
  BotBuyTurn turn(bot, board);

  // The start of the round belongs to this turn off screen; its income bonuses
  // and upgrade discounts go through the same economy as every later step.
  board.run_op([](CombatEngine& engine, int side) {
    BuyBoardOps::start_of_round(engine, side);
    CombatEffects::run_hero_passives(engine, side, "BUY_PHASE_START");
  });

  turn.unlock_skills();
  turn.cast_buy_phase_skills();
  bot.roll_rows(false, [&bot] { return bot.draw_general_card(); });
  turn.schedule_upgrade(turn.facts().units, bot.tavern_schedule, std::min(bot.schedule_min_units, ROYALE_MIN_UNITS));
  turn.adapt_strategy();
  turn.shop_loop();
  // An upgrade can change the offers, so the shop is tried again after each one until no upgrade
  // follows or the limit is reached.
  for (int i = 0; i < BotBuySeat::MAX_LEFTOVER_UPGRADES; ++i) {
    if (!turn.upgrade_with_leftovers()) break;
    turn.shop_loop();
  }
  turn.combine(false);
  turn.arrange();
  // The focus bot's end-of-round abilities run on the match screen instead.
  if (!bot.is_combat_focus) board.run_op([](CombatEngine& engine, int side) { BuyBoardOps::end_of_round(engine, side); });

  bot.unit_board = RoyaleFightSim::board_rows_from_state(board.state(), SIDE);
  bot._board_unit_count = static_cast<int>(bot.unit_board.size());
}
