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

constexpr const char* DEFENDER = "defender";

bool is_consumable(const CardData* card) { return card && CardDatabase::is_consumable(card); }

bool empty_target(const TargetRef& t) { return t.empty(); }

}  // namespace

BotBuyTurn::BotBuyTurn(BotBuySeat& seat, BotBuyBoard& board_in) : bot(seat), board(board_in), smart(seat.is_smart()) {}

bool BotBuyTurn::_is_defender(const CombatUnit* unit) const {
  return unit && (board.defenders_by_tag() ? unit->has_tag(DEFENDER) : unit->is_defender());
}

BotBuyTurn::BoardFacts BotBuyTurn::_facts_on(const CombatState& state, int side) const {
  BoardFacts f;
  const std::vector<const CombatUnit*> units = state.living_units(side);
  for (const CombatUnit* u : units) {
    f.ids.push_back(u->card_id);
    if (_is_defender(u)) ++f.defenders;
    if (AIPolicy::breaks_guard(u->card_data.get())) ++f.siege_count;
  }
  f.units = static_cast<int>(units.size());
  const int target = AIPolicy::defenders_wanted(bot.tavern_tier, f.units, true);
  f.defender_gap = std::max(0, target - f.defenders);
  f.full = state.empty_slots(side).empty();
  if (smart && !bot.rivals.empty()) {
    const int best = AIPolicy::best_attack(units);
    f.giant = AIPolicy::giant_threat(bot.rivals, best);
    f.siege = AIPolicy::siege_threat(bot.rivals, best);
  }
  return f;
}

BotBuyTurn::BoardFacts BotBuyTurn::facts() {
  BoardFacts f;
  board.read([&](CombatEngine& engine, int side) { f = _facts_on(engine.state, side); });
  return f;
}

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

bool BotBuyTurn::schedule_upgrade(int units, const std::vector<int>& table, int min_units) {
  if (!bot.may_upgrade()) return false;
  if (!AIPolicy::upgrade_first(bot.buy_turns_taken, bot.tavern_tier, units, bot.gold, bot.upgrade_cost(), table,
                               min_units))
    return false;
  upgrade();
  return true;
}

void BotBuyTurn::upgrade() {
  bot._upgrade_tavern(bot.upgrade_cost());
  bot.refresh_rows_after_upgrade([this] { return board.draw_general(); });
}

bool BotBuyTurn::upgrade_with_leftovers() {
  if (!bot.may_upgrade() || bot.gold < bot.upgrade_cost()) return false;
  upgrade();
  return true;
}

void BotBuyTurn::adapt_strategy() {
  if (bot.is_easy()) return;
  const BoardFacts f = facts();
  bot.build = AIPolicy::adapt_build(AIPolicy::load_builds(), bot.env.resolve_faction(bot.faction),
                                    bot.bound_hero ? bot.bound_hero->id : "", f.ids, _shop_ids(), bot.build);
}

// ------------------------------------------------------------------ the shop loop

OfferChoice BotBuyTurn::best_offer(bool affordable_only) {
  OfferChoice best;
  board.read([&](CombatEngine& engine, int side) {
    const BoardFacts f = _facts_on(engine.state, side);
    const int live = board.live_hp();
    const int missing = std::max(0, bot.max_hero_hp - live);
    const CardPtr none;
    double best_score = 0.0;
    const std::pair<const char*, const std::vector<std::string>*> rows[] = {{"racial", &bot.racial_offers},
                                                                          {"general", &bot.general_offers}};
    for (const auto& [row_name, row] : rows) {
      for (size_t i = 0; i < row->size(); ++i) {
        CardPtr card = bot.card_of((*row)[i]);
        if (!card || !ShopRules::is_shoppable(card.get()) || !ShopRules::board_limit_error(card.get(), f.ids).empty())
          continue;
        if (affordable_only) {
          const int blood = bot.blood_price_for(card.get(), live, f.ids);
          const int guild = bot.guild_discount_for(card.get(), f.ids);
          if (!ShopRules::can_afford(card.get(), bot.gold + blood + guild, live - blood)) continue;
          if (!AIPolicy::blood_purchase_ok(card.get(), live, bot.max_hero_hp)) continue;
        }
        const CombatUnit* target = nullptr;
        if (is_consumable(card.get()) && BuyBoardOps::needs_play_target(card.get())) {
          std::vector<CombatUnit*> fitting = BuyBoardOps::consumable_targets(engine, side, card);
          if (fitting.empty()) continue;
          std::vector<const CombatUnit*> cands(fitting.begin(), fitting.end());
          target = bot.is_easy() && board.easy_item_takes_first() ? cands.front()
                                                                  : AIPolicy::item_target(card.get(), cands);
        }
        const double counter = AIPolicy::counter_bonus(card.get(), f.giant, target, f.siege, f.siege_count);
        double score = AIPolicy::purchase_score(card.get(), f.ids, missing, smart, f.defender_gap, bot.tavern_tier,
                                                bot.build, counter);
        if (bot.is_easy()) score += bot.rng.randf_range(0.0, 3.0);
        if (score > best_score) {
          best_score = score;
          best = OfferChoice{row_name, static_cast<int>(i), card->id, score};
        }
      }
    }
  });
  return best;
}

bool BotBuyTurn::maybe_reroll(int rerolls) {
  if (bot.shop_frozen || rerolls >= AIPolicy::plan_rerolls(bot.ai_difficulty)) return false;
  const int cost = ShopRules::reroll_cost(bot.free_rerolls_used, bot.get_modifier("FREE_REROLL"));
  const int reserve = std::max(BotBuySeat::GOLD_RESERVE_AFTER_UPGRADE,
                               bot._cheapest_offer_cost(!board.reroll_reserve_uses_general()));
  if (bot.gold - cost < reserve) return false;
  const BoardFacts f = facts();
  if (f.full && f.defender_gap == 0 && bot.gold - cost < AIPolicy::FULL_BOARD_REROLL_GOLD) return false;
  bot.gold -= cost;
  if (cost == 0) ++bot.free_rerolls_used;
  bot.roll_rows(true, [this] { return board.draw_general(); });
  return true;
}

BotBuyTurn::Step BotBuyTurn::shop_step(ShopLoop& loop) {
  if (loop.steps >= BotBuySeat::MAX_ACTIONS_PER_PHASE) return Step::DONE;
  const OfferChoice offer = best_offer(true);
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
  const BoardFacts f = facts();
  const int target = AIPolicy::defenders_wanted(bot.tavern_tier, f.units, true);
  const bool keep = f.defenders <= target;
  const bool offer_defends = card->has_tag(DEFENDER);
  const bool swap = keep && offer_defends && f.defender_gap == 0 && f.defenders >= 1;

  int weakest = -1;
  double weakest_worth = 0.0;
  bool weakest_defends = false;
  bool copy = false;
  CardPtr weakest_card;
  int weakest_stack = 1;
  board.read([&](CombatEngine& engine, int side) {
    for (const CombatUnit* u : engine.state.living_units(side)) {
      if (u->card_id == card->id) copy = true;
      const bool defends = _is_defender(u);
      if (swap ? !defends : (keep && defends)) continue;
      double worth = smart ? AIPolicy::unit_worth(u) : AIPolicy::unit_value(u);
      if (AIPolicy::in_build(bot.build, u->card_id)) worth *= AIPolicy::BUILD_KEEP_FACTOR;
      if (f.siege >= AIPolicy::SIEGE_FROM && AIPolicy::breaks_guard(u->card_data.get()))
        worth *= AIPolicy::COUNTER_SIEGE_KEEP;
      if (weakest < 0 || worth < weakest_worth) {
        weakest = board.handle_of(*u);
        weakest_worth = worth;
        weakest_defends = defends;
        weakest_card = u->card_data;
        weakest_stack = u->stack_count;
      }
    }
  });
  if (weakest < 0) return false;

  double value = AIPolicy::card_value(card.get(), smart);
  const bool forced = offer_defends && f.defender_gap > 0 && !weakest_defends;
  if (!forced) {
    if (AIPolicy::in_build(bot.build, card->id) && !copy) value *= AIPolicy::BUILD_KEEP_FACTOR;
    const int spare = bot.gold - card->cost;
    if (!AIPolicy::worth_replacing(weakest_worth, value, bot.ai_difficulty, true, spare)) return false;
    if (smart && spare < AIPolicy::RICH_GOLD &&
        value - weakest_worth < BotBuySeat::SELL_MARGIN_PER_GOLD * std::max(1, card->cost))
      return false;
  }
  const int price = ShopRules::sell_price(weakest_card.get(), bot.get_modifier("SELL_BONUS"), weakest_stack);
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
  const bool use_blood = bot.blood_price_for(card.get(), live, f.ids) > 0;
  const Dict blood_skill = use_blood ? ShopRules::blood_price_skill(bot.get_unlocked_passives()) : Dict::object();
  const PurchaseQuote quote =
      PurchaseRules::quote(card.get(), board_cards, bot.buy_discount_used, blood_skill, bot.gold, live);
  if (!quote.ok()) return;
  bot.gold -= quote.gold_price;
  if (quote.guild_discount > 0) bot.buy_discount_used = true;
  const int blood = quote.blood_price;
  if (quote.blood_discount > 0) ++bot.blood_price_used;
  if (blood > 0) {
    bot.hero_hp = live - blood;
    bot.tally["blood"] = dict_int(bot.tally, "blood", 0) + blood;
    board.blood_paid(bot.hero_hp);
  }
  if (offer.row == "general" && offer.index >= 0 && static_cast<size_t>(offer.index) < bot.general_offers.size())
    bot.general_offers.erase(bot.general_offers.begin() + offer.index);
  bot.announce("buy_card", Dict{{"card_id", card->id}, {"placed_directly", true}, {"bot_id", bot.participant_id}});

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

  const int handle = board.place_bought(card);
  if (handle >= 0 && BuyBoardOps::needs_play_target(card.get())) {
    board.run_op([&](CombatEngine& engine, int) {
      CombatUnit* source = board.unit_of(engine.state, handle);
      if (!source) return;
      CombatUnit* chosen = nullptr;
      double lowest = 0.0;
      for (CombatUnit* c : BuyBoardOps::play_targets(engine, source)) {
        const double v = AIPolicy::unit_value(c);
        if (!chosen || v < lowest) {
          chosen = c;
          lowest = v;
        }
      }
      if (chosen) BuyBoardOps::resolve_chosen_play(engine, source, chosen);
    });
  }
  if (board.blood_passives_before_mutations()) blood_passives();
  const int drafts = handle >= 0 ? BuyBoardOps::mutation_drafts(card.get()) : 0;
  for (int d = 0; d < drafts && bot.env.mutation_options; ++d) {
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
  enum class Join { GRAFT, MERGE, FUSE };
  for (int pass = 0; pass < BotBuySeat::MAX_BOARD_SIZE; ++pass) {
    int a = -1, b = -1;
    Join how = Join::MERGE;
    std::string fused;
    board.read([&](CombatEngine& engine, int side) {
      const std::vector<const CombatUnit*> units = std::as_const(engine.state).living_units(side);
      const BoardFacts f = _facts_on(engine.state, side);
      const bool copies_ok =
          !bot.is_easy() && (static_cast<int>(units.size()) >= BotBuySeat::STACK_WHEN_UNITS || force_room);
      const bool keep = f.defenders <= AIPolicy::defenders_wanted(bot.tavern_tier, f.units, true);
      const CombatCatalog* catalog = engine.state.catalog.get();
      for (size_t i = 0; i < units.size() && a < 0; ++i) {
        for (size_t j = i + 1; j < units.size(); ++j) {
          const CombatUnit* ui = units[i];
          const CombatUnit* uj = units[j];
          const CombatUnit* first = nullptr;
          const CombatUnit* second = nullptr;
          if (AIPolicy::bot_graft(ui->card_id, uj->card_id, catalog)) {
            first = ui, second = uj, how = Join::GRAFT;
          } else if (AIPolicy::bot_graft(uj->card_id, ui->card_id, catalog)) {
            first = uj, second = ui, how = Join::GRAFT;
          } else if (ui->card_id == uj->card_id && copies_ok && !(keep && _is_defender(ui) && _is_defender(uj)) &&
                     !(ui->card_data && ui->card_data->is_unique)) {
            first = ui, second = uj, how = Join::MERGE;
          } else {
            fused = AIPolicy::bot_fusion(ui->card_id, uj->card_id);
            if (!fused.empty()) first = ui, second = uj, how = Join::FUSE;
          }
          if (first) {
            a = board.handle_of(*first);
            b = board.handle_of(*second);
            break;
          }
        }
      }
    });
    if (a < 0) return;
    board.run_op([&](CombatEngine& engine, int) {
      CombatUnit* ua = board.unit_of(engine.state, a);
      CombatUnit* ub = board.unit_of(engine.state, b);
      if (!ua || !ub) return;
      if (how == Join::GRAFT)
        BuyBoardOps::graft(engine, ua, ub);
      else if (how == Join::MERGE)
        BuyBoardOps::merge(engine, ua, ub);
      else
        BuyBoardOps::fuse(engine, ua, ub, fused, ub->slot);
    });
    if (force_room) return;
  }
}

void BotBuyTurn::arrange() {
  if (bot.is_easy() || board.has_unarrangeable_card()) return;
  std::vector<std::pair<int, int>> moves;
  board.read([&](CombatEngine& engine, int side) {
    const std::vector<const CombatUnit*> units = std::as_const(engine.state).living_units(side);
    std::vector<LayoutFlags> flags;
    std::vector<FeedInfo> feed;
    std::vector<int> current;
    AIPolicy::Layout present(static_cast<size_t>(engine.state.slot_count(side)), CombatState::EMPTY_SLOT);
    for (size_t i = 0; i < units.size(); ++i) {
      const CombatUnit* u = units[i];
      const bool defends = _is_defender(u);
      flags.push_back(LayoutFlags{defends, AIPolicy::neighbourly(u->card_data.get())});
      feed.push_back(AIPolicy::feed_info(u->card_data.get(), defends));
      current.push_back(u->slot);
      if (u->slot >= 0 && static_cast<size_t>(u->slot) < present.size())
        present[static_cast<size_t>(u->slot)] = static_cast<int>(i);
    }
    const AIPolicy::Layout layout = AIPolicy::arranged_layout(bot.tavern_tier, flags, feed, current, present);
    if (layout == present) return;
    for (size_t slot = 0; slot < layout.size(); ++slot) {
      const int index = layout[slot];
      if (index >= 0 && static_cast<size_t>(index) < units.size())
        moves.emplace_back(board.handle_of(*units[static_cast<size_t>(index)]), static_cast<int>(slot));
    }
  });
  if (!moves.empty()) board.move_units(moves);
}
