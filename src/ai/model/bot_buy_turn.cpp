/*
 * Plays a bot's buy phase: skills, tavern upgrades, buying, rerolling, selling, combining and
 * arranging. Decisions come from the AIPolicy and BotBuyPlan helpers; this class gathers their
 * inputs and carries out their answers. Gold, offers and skill points live on the seat, units on
 * the board, which is looked at through read and mostly changed through run_op. A unit chosen in a
 * read is carried to a later operation as an integer handle and looked up again there. Board facts
 * are snapshots, so they are taken afresh after the board changes.
 */
#include "ai/model/bot_buy_turn.h"

#include <algorithm>
#include <utility>

#include "combat/buy_board_ops.h"
#include "combat/combat_effects.h"
#include "combat/combat_engine.h"
#include "combat/combat_unit.h"
#include "data/card_database.h"
#include "data/hero_database.h"
#include "match/shop/purchase_rules.h"

namespace {

bool is_consumable(const CardData* card) { return card && CardDatabase::is_consumable(card); }

bool empty_target(const TargetRef& t) { return t.empty(); }

}  // namespace

BotBuyTurn::BotBuyTurn(BotBuySeat& seat, BotBuyBoard& board_in) : bot(seat), board(board_in), smart(seat.is_smart()) {}

BotBuyPlan::Units BotBuyTurn::_units_on(const CombatState& state, int side) const { return state.living_units(side); }

// Takes the state as a parameter so that code already inside a read or run_op can get facts from
// the engine it holds, without opening another read as facts() does.
BotBuyTurn::BoardFacts BotBuyTurn::_facts_on(const CombatState& state, int side) const {
  return BotBuyPlan::facts(_units_on(state, side), bot.tavern_tier, state.empty_slots(side).empty(), smart, bot.rivals,
                           board.defenders_by_tag());
}

BotBuyTurn::BoardFacts BotBuyTurn::facts() {
  BoardFacts f;
  board.read([&](CombatEngine& engine, int side) { f = _facts_on(engine.state, side); });
  return f;
}

// Racial offers come first, then general ones, in row order.
std::vector<std::string> BotBuyTurn::_shop_ids() const {
  std::vector<std::string> ids = bot.racial_offers;
  ids.insert(ids.end(), bot.general_offers.begin(), bot.general_offers.end());
  return ids;
}

// ------------------------------------------------------------------ skills, schedule, strategy

void BotBuyTurn::unlock_skills() {
  if (!bot.bound_hero) return;
  const HeroDatabase* heroes = bot.env.hero_db();
  if (!heroes) return;
  const Dict hero = heroes->get_hero(bot.bound_hero->id);
  const std::string faction = bot.env.resolve_faction(bot.faction);
  // Each pass lists the ids and counts the actives again, because the pass before may have added
  // entries and spent points. It stops at the first empty choice, or at the cap on unlocks.
  for (int i = 0; i < BotBuySeat::MAX_SKILL_UNLOCKS; ++i) {
    std::vector<std::string> ids;
    int actives = 0;
    for (const HeroSkill& s : bot.unlocked_skills) {
      ids.push_back(dict_str(s, "id", ""));
      if (ShopRules::counts_as_active(s)) ++actives;
    }
    const HeroSkill skill = AIPolicy::choose_skill_unlock(hero, ids, bot.skill_points, actives, faction);
    if (!skill.is_object() || skill.empty()) break;
    bot.skill_points -= dict_int(skill, "cost", 0);
    for (const Dict& entry : ShopRules::unlock_entries(skill)) bot.unlocked_skills.push_back(entry);
    // An active skill needs no board work here. For a passive one the engine first receives the
    // full passive list, including the new entry, and then the unlock hook runs.
    if (dict_str(skill, "type", "") != "passive") continue;
    board.run_op([&](CombatEngine& engine, int side) {
      engine.state.set_hero_passives(side, bot.get_unlocked_passives());
      if (bot.env.on_skill_unlocked) bot.env.on_skill_unlocked(engine, side, skill);
    });
  }
}

void BotBuyTurn::cast_buy_phase_skills() {
  if (bot.is_easy()) return;
  for (const Dict& skill : bot.get_unlocked_actives("BUY_PHASE")) {
    // Set only once a target is found and the skill has run. A skill with no target is not marked
    // as used.
    bool cast = false;
    board.run_op([&](CombatEngine& engine, int side) {
      const TargetRef target = AIPolicy::choose_skill_target(engine.state, side, skill);
      if (empty_target(target)) return;
      CombatEffects::execute_hero_skill(engine, side, skill, target);
      cast = true;
    });
    if (cast) bot.mark_skill_used(dict_str(skill, "id", ""));
  }
}

// Upgrades only when the policy's schedule says so for this turn, tier, unit count and gold. The
// result tells the caller whether an upgrade was made.
bool BotBuyTurn::schedule_upgrade(int units, const std::vector<int>& table, int min_units) {
  if (!bot.may_upgrade()) return false;
  if (!AIPolicy::upgrade_first(bot.buy_turns_taken, bot.tavern_tier, units, bot.gold, bot.upgrade_cost(), table,
                               min_units))
    return false;
  upgrade();
  return true;
}

// The cost is read before the tier changes and passed in as the price. The rows are refreshed
// afterwards, with general cards drawn through the board.
void BotBuyTurn::upgrade() {
  bot._upgrade_tavern(bot.upgrade_cost());
  bot.refresh_rows_after_upgrade([this] { return board.draw_general(); });
}

// Asks no schedule: being allowed to upgrade and holding the price is enough.
bool BotBuyTurn::upgrade_with_leftovers() {
  if (!bot.may_upgrade() || bot.gold < bot.upgrade_cost()) return false;
  upgrade();
  return true;
}

void BotBuyTurn::adapt_strategy() {
  if (bot.is_easy()) return;
  const BoardFacts f = facts();
  // The current build is passed in along with the board and both shop rows, and the answer
  // replaces it.
  bot.build = AIPolicy::adapt_build(AIPolicy::load_builds(), bot.env.resolve_faction(bot.faction),
                                    bot.bound_hero ? bot.bound_hero->id : "", f.ids, _shop_ids(), bot.build);
}

// ------------------------------------------------------------------ the shop loop

OfferChoice BotBuyTurn::best_offer(bool affordable_only) {
  // Stays empty unless an offer scores above 0. The comparison is strict, so on a tie the earlier
  // offer wins, and the racial row is looked at before the general one.
  OfferChoice best;
  board.read([&](CombatEngine& engine, int side) {
    const BoardFacts f = _facts_on(engine.state, side);
    const int live = board.live_hp();
    // Health the hero lacks, never negative: with a maximum of 30 and 22 left it is 8.
    const int missing = std::max(0, bot.max_hero_hp - live);
    std::vector<CardPtr> board_cards;
    for (const std::string& id : f.ids)
      if (CardPtr c = bot.card_of(id)) board_cards.push_back(std::move(c));
    double best_score = 0.0;
    const std::pair<const char*, const std::vector<std::string>*> rows[] = {{"racial", &bot.racial_offers},
                                                                          {"general", &bot.general_offers}};
    for (const auto& [row_name, row] : rows) {
      for (size_t i = 0; i < row->size(); ++i) {
        CardPtr card = bot.card_of((*row)[i]);
        if (!card || !ShopRules::is_shoppable(card.get()) || !ShopRules::board_limit_error(card.get(), f.ids).empty())
          continue;
        // Payable as the shop quotes every purchase, with the guild and blood-price discounts.
        if (affordable_only && !_payable(card.get(), board_cards, live)) continue;
        const CombatUnit* target = nullptr;
        // A consumable that needs a target is skipped when nothing fits, so gold is not spent on
        // an item without a use. For the others the target stays null.
        if (is_consumable(card.get()) && BuyBoardOps::needs_play_target(card.get())) {
          std::vector<CombatUnit*> fitting = BuyBoardOps::consumable_targets(engine, side, card);
          if (fitting.empty()) continue;
          std::vector<const CombatUnit*> cands(fitting.begin(), fitting.end());
          // An easy bot takes the first fitting unit if the board asks for that; otherwise the
          // policy picks.
          target = bot.is_easy() && board.easy_item_takes_first() ? cands.front()
                                                                  : AIPolicy::item_target(card.get(), cands);
        }
        const double score = BotBuyPlan::offer_score(card.get(), f, missing, smart, bot.is_easy(), bot.tavern_tier,
                                                     bot.build, target, bot.rng);
        if (score > best_score) {
          best_score = score;
          best = OfferChoice{row_name, static_cast<int>(i), card->id, score};
        }
      }
    }
  });
  return best;
}

PurchaseQuote BotBuyTurn::_quote(const CardData* card, const std::vector<CardPtr>& board_cards, int live) const {
  std::vector<std::string> ids;
  for (const CardPtr& c : board_cards) ids.push_back(c->id);
  // The blood-price skill enters the quote only if the seat reports a blood price above 0 for this
  // card; otherwise an empty dictionary stands in for it.
  const bool use_blood = bot.blood_price_for(card, live, ids) > 0;
  const Dict blood_skill = use_blood ? ShopRules::blood_price_skill(bot.get_unlocked_passives()) : Dict::object();
  return PurchaseRules::quote(card, board_cards, bot.buy_discount_used, blood_skill, bot.gold, live);
}

bool BotBuyTurn::_payable(const CardData* card, const std::vector<CardPtr>& board_cards, int live) const {
  // Both must hold: the shop's quote succeeds, and the policy accepts the purchase at the hero's
  // current health.
  return _quote(card, board_cards, live).ok() && AIPolicy::blood_purchase_ok(card, live, bot.max_hero_hp);
}

bool BotBuyTurn::maybe_reroll(int rerolls) {
  // A frozen shop is never rerolled, and the difficulty sets how many rerolls one loop may make.
  if (bot.shop_frozen || rerolls >= AIPolicy::plan_rerolls(bot.ai_difficulty)) return false;
  const int cost = ShopRules::reroll_cost(bot.free_rerolls_used, bot.get_modifier("FREE_REROLL"));
  if (!BotBuyPlan::reroll_worth(bot.gold, cost, bot._cheapest_offer_cost(!board.reroll_reserve_uses_general()), facts()))
    return false;
  bot.gold -= cost;
  // Only a reroll that cost nothing uses up a free one; a paid reroll leaves the count alone.
  if (cost == 0) ++bot.free_rerolls_used;
  bot.roll_rows(true, [this] { return board.draw_general(); });
  return true;
}

// Makes one purchase or one reroll. Both results other than DONE add to steps, even if buy returns
// early, so the loop ends after at most MAX_ACTIONS_PER_PHASE steps.
BotBuyTurn::Step BotBuyTurn::shop_step(ShopLoop& loop) {
  if (loop.steps >= BotBuySeat::MAX_ACTIONS_PER_PHASE) return Step::DONE;
  const OfferChoice offer = best_offer(true);
  // The best offer regardless of price. If nothing is payable, or this one beats the payable one
  // by more than the freeze factor, the seat may freeze the shop for it. That happens before the
  // reroll decision, which respects the freeze.
  const OfferChoice dream = best_offer(false);
  if (!dream.empty() && (offer.empty() || dream.score > BotBuySeat::FREEZE_FACTOR * offer.score))
    bot._maybe_freeze(bot.card_of(dream.id).get(), board.live_hp());
  if (offer.empty()) {
    if (bot.shop_frozen || !maybe_reroll(loop.rerolls)) return Step::DONE;
    ++loop.rerolls;
    ++loop.steps;
    return Step::REROLLED;
  }
  const CardPtr card = bot.card_of(offer.id);
  if (!is_consumable(card.get())) {
    // A smart bot first tries to gain room by joining two units. The facts are then read again,
    // and a unit is sold only if the board is still full. Consumables skip all this, since they
    // are not placed on the board.
    if (smart && facts().full) combine(true);
    if (facts().full && !replace_weakest(card)) return Step::DONE;
  }
  buy(offer, card);
  ++loop.steps;
  return Step::BOUGHT;
}

void BotBuyTurn::shop_loop() {
  ShopLoop loop;
  while (shop_step(loop) != Step::DONE) {
  }
}

// ------------------------------------------------------------------ replacing, buying

bool BotBuyTurn::replace_weakest(const CardPtr& card) {
  if (!card) return false;
  int weakest = -1;
  int price = 0;
  board.read([&](CombatEngine& engine, int side) {
    const BotBuyPlan::Units units = _units_on(engine.state, side);
    const std::optional<size_t> pick =
        BotBuyPlan::unit_to_replace(units, card.get(), _facts_on(engine.state, side), bot.tavern_tier, bot.build,
                                    smart, bot.ai_difficulty, bot.gold, board.defenders_by_tag());
    if (!pick) return;
    const CombatUnit* u = units[*pick];
    // The handle and the sale price are both taken while the unit can be seen; the sale itself is
    // a separate operation that finds the unit by its handle. A handle of -1 means no unit was
    // picked, and nothing is sold.
    weakest = board.handle_of(*u);
    price = ShopRules::sell_price(u->card_data.get(), bot.get_modifier("SELL_BONUS"), u->stack_count);
  });
  if (weakest < 0) return false;
  board.run_op([&](CombatEngine& engine, int) {
    if (CombatUnit* unit = board.unit_of(engine.state, weakest)) BuyBoardOps::sell(engine, unit, price);
  });
  return true;
}

void BotBuyTurn::buy(const OfferChoice& offer, const CardPtr& card) {
  if (!card) return;
  const BoardFacts f = facts();
  const int live = board.live_hp();
  // Priced as every purchase is: the shop's quote with the guild and blood-price discounts.
  std::vector<CardPtr> board_cards;
  for (const std::string& id : f.ids)
    if (CardPtr c = bot.card_of(id)) board_cards.push_back(std::move(c));
  // Quoted again from the present board and health before anything is paid. A refused quote leaves
  // gold, rows and board untouched.
  const PurchaseQuote quote = _quote(card.get(), board_cards, live);
  if (!quote.ok()) return;
  bot.gold -= quote.gold_price;
  if (quote.guild_discount > 0) bot.buy_discount_used = true;
  const int blood = quote.blood_price;
  if (quote.blood_discount > 0) ++bot.blood_price_used;
  if (blood > 0) {
    // Live health is the base, not the seat's stored value: 20 live minus a blood price of 3
    // stores 17, and the board is told the same number.
    bot.hero_hp = live - blood;
    bot.tally["blood"] = dict_int(bot.tally, "blood", 0) + blood;
    board.blood_paid(bot.hero_hp);
  }
  // Only a general offer is taken out of its row here; a racial one stays.
  if (offer.row == "general" && offer.index >= 0 && static_cast<size_t>(offer.index) < bot.general_offers.size())
    bot.general_offers.erase(bot.general_offers.begin() + offer.index);
  bot.announce("buy_card", Dict{{"card_id", card->id}, {"placed_directly", true}, {"bot_id", bot.participant_id}});

  // Does nothing when no blood was paid. Otherwise it runs the two hero passives and then the
  // side's damage trigger. Each path below calls it once: after a consumable's effect, or for a
  // unit before or after the mutations, as the board says.
  auto blood_passives = [&] {
    if (blood <= 0) return;
    board.run_op([](CombatEngine& engine, int side) {
      CombatEffects::run_hero_passives(engine, side, "HERO_LOST_HP_BUY_PHASE");
      CombatEffects::run_hero_passives(engine, side, "BLOOD_PURCHASE");
      engine.resolve_side_trigger(side, "ON_HERO_DAMAGED");
    });
  };

  if (is_consumable(card.get())) {
    board.run_op([&](CombatEngine& engine, int side) {
      // The target is picked again from the engine being changed, as the one found during scoring
      // was not kept. For an easy bot it stays null.
      const CombatUnit* aim = nullptr;
      if (!bot.is_easy() && BuyBoardOps::needs_play_target(card.get())) {
        std::vector<CombatUnit*> fitting = BuyBoardOps::consumable_targets(engine, side, card);
        aim = AIPolicy::item_target(card.get(), std::vector<const CombatUnit*>(fitting.begin(), fitting.end()));
      }
      BuyBoardOps::consume_for_bot(engine, side, card, aim);
    });
    blood_passives();
    return;
  }

  // A negative handle means there is no unit to follow up on, so both the targeted play and the
  // mutation drafts are skipped.
  const int handle = board.place_bought(card);
  if (handle >= 0 && BuyBoardOps::needs_play_target(card.get())) {
    board.run_op([&](CombatEngine& engine, int) {
      CombatUnit* source = board.unit_of(engine.state, handle);
      if (!source) return;
      if (CombatUnit* chosen = BotBuyPlan::play_target(BuyBoardOps::play_targets(engine, source)))
        BuyBoardOps::resolve_chosen_play(engine, source, chosen);
    });
  }
  if (board.blood_passives_before_mutations()) blood_passives();
  const int drafts = handle >= 0 ? BuyBoardOps::mutation_drafts(card.get()) : 0;
  for (int d = 0; d < drafts && bot.env.mutation_options; ++d) {
    // Read afresh for each draft, because the mutation before it may have changed the unit's tags
    // or killed it. A dead unit ends the drafting.
    std::vector<std::string> tags;
    bool alive = false;
    board.read([&](CombatEngine& engine, int) {
      const CombatUnit* u = board.unit_of(engine.state, handle);
      alive = u && u->is_alive();
      if (alive) tags = u->tag_list();
    });
    if (!alive) break;
    const std::vector<Dict> options = bot.env.mutation_options(BotBuySeat::MUTATION_OPTIONS, tags);
    board.run_op([&](CombatEngine& engine, int side) {
      CombatUnit* u = board.unit_of(engine.state, handle);
      if (!u || !u->is_alive()) return;
      const std::string id = AIPolicy::choose_mutation(options, u, _facts_on(engine.state, side).giant);
      if (!id.empty() && bot.env.apply_mutation) bot.env.apply_mutation(engine, u, id);
    });
  }
  if (!board.blood_passives_before_mutations()) blood_passives();
}

// ------------------------------------------------------------------ combining, arranging

void BotBuyTurn::combine(bool force_room) {
  // Every pass plans anew, since the last join changed the units that the indexes refer to. With
  // force_room one join is enough and the method returns; otherwise it goes on until no join is
  // left or the pass limit is reached.
  for (int pass = 0; pass < BotBuySeat::MAX_BOARD_SIZE; ++pass) {
    int a = -1, b = -1;
    std::optional<BotBuyPlan::Join> join;
    board.read([&](CombatEngine& engine, int side) {
      const BotBuyPlan::Units units = _units_on(std::as_const(engine.state), side);
      join = BotBuyPlan::next_join(units, _facts_on(engine.state, side), bot.tavern_tier, bot.is_easy(), force_room,
                                   engine.state.catalog.get(), board.defenders_by_tag());
      if (!join) return;
      // The plan's indexes are valid only for this list of units, so they are turned into handles
      // before the read ends.
      a = board.handle_of(*units[join->first]);
      b = board.handle_of(*units[join->second]);
    });
    if (!join) return;
    board.run_op([&](CombatEngine& engine, int) {
      CombatUnit* ua = board.unit_of(engine.state, a);
      CombatUnit* ub = board.unit_of(engine.state, b);
      if (!ua || !ub) return;
      if (join->kind == BotBuyPlan::JoinKind::GRAFT)
        BuyBoardOps::graft(engine, ua, ub);
      else if (join->kind == BotBuyPlan::JoinKind::MERGE)
        BuyBoardOps::merge(engine, ua, ub);
      else
        BuyBoardOps::fuse(engine, ua, ub, join->fused, ub->slot);
    });
    if (force_room) return;
  }
}

// Collects every move as a handle and a slot during the read, then passes them to the board in one
// call. Easy bots, and boards with a card that cannot be arranged, keep their order.
void BotBuyTurn::arrange() {
  if (bot.is_easy() || board.has_unarrangeable_card()) return;
  std::vector<std::pair<int, int>> moves;
  board.read([&](CombatEngine& engine, int side) {
    const BotBuyPlan::Units units = _units_on(std::as_const(engine.state), side);
    for (const auto& [index, slot] :
         BotBuyPlan::arrangement(units, bot.tavern_tier, engine.state.slot_count(side), board.defenders_by_tag()))
      moves.emplace_back(board.handle_of(*units[index]), slot);
  });
  if (!moves.empty()) board.move_units(moves);
}
