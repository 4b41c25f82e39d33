/*
 * Carries out one seat's commands between fights: buying, answering a pending choice, selling,
 * rerolling, upgrading, rearranging and joining units, and casting or unlocking hero skills.
 * Commands are checked against the seat first, and effects on units then run through step(), which
 * plays them in a combat engine and applies the resulting events to the seat and the outcome. A
 * purchase can leave a pending choice on the seat: first a play target, answered by play(), then
 * mutation drafts, answered one by one by mutation(). Engines built on a local board state serve
 * just to ask which targets fit. Inside a step, units are looked up again by instance key or slot,
 * because pointers taken earlier belong to another state.
 */
#include "model/match/buy_commands.h"

#include <algorithm>
#include <vector>

#include "core/dict.h"
#include "core/text.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/elemental_fusion.h"
#include "model/data/hero_database.h"
#include "model/match/match_model.h"
#include "model/match/tavern/buy_board_ops.h"
#include "model/match/tavern/economy_rules.h"
#include "model/match/tavern/mutation_manager.h"
#include "model/match/tavern/purchase_rules.h"
#include "model/match/tavern/shop_board_ops.h"

namespace {

// Used for the local board states and for target references made outside a step; a step's callback
// is given its side as an argument.
constexpr int SIDE = CombatState::SIDE_A;
constexpr const char* TIER_KEYS[] = {"tier_1", "tier_2", "tier_3"};

// Codes without a case of their own end up as BOARD_LIMIT, so a new refusal in the quote needs a
// line here to be told apart.
MatchError error_of(const std::string& code) {
  if (code.empty()) return MatchError::OK;
  if (code == "not_enough_gold") return MatchError::NOT_ENOUGH_GOLD;
  if (code == "not_enough_hp") return MatchError::NOT_ENOUGH_HP;
  if (code == PurchaseRules::BLOOD_PRICE_FATAL) return MatchError::BLOOD_PRICE_FATAL;
  return MatchError::BOARD_LIMIT;
}

// For gold and hit points the value is the new total, not the change: after paying 3 of 10 gold
// the event carries 7.
void emit(Outcome& out, MatchEventKind kind, int seat, int value = 0, std::string id = "") {
  out.events.push_back(MatchEvent{kind, seat, value, std::move(id)});
}

// Returns a reference into the seat, so clearing an entry through it removes the offer itself. A
// row other than RACIAL means the general one.
std::vector<std::string>& row_of(SeatState& seat, ShopRowId row) {
  return row == ShopRowId::RACIAL ? seat.rows.racial : seat.rows.general;
}

}  // namespace

// The callback has finished when this returns, so callers capture a flag by reference and read it
// afterwards to learn whether the action worked.
void BuyCommands::step(const std::function<void(CombatEngine&, int)>& step) {
  _model.apply_board_events(_seat, _model.board_step(_seat, step), _out);
}

// A zero or negative amount changes nothing and sends no event, so free actions can call this
// without a check.
void BuyCommands::pay_gold(int amount) {
  if (amount <= 0) return;
  _seat.economy.gold -= amount;
  _seat.stats.gold_spent += amount;
  emit(_out, MatchEventKind::GOLD_CHANGED, _seat.index, _seat.economy.gold);
}

// In this method nothing on the seat is written before the payment block: offer, item target,
// price and board place are checked first, so those refusals cost the player nothing.
MatchError BuyCommands::buy(const Command& c) {
  if (const MatchError e = _model.buy_error(_seat, c.row, c.index); e != MatchError::OK) return e;
  std::vector<std::string>& row = row_of(_seat, c.row);
  // Relies on buy_error having accepted the row and index: the row is indexed and the card is read
  // below without further tests.
  const CardPtr card_ptr = _model.card(row[static_cast<size_t>(c.index)]);
  const CardData* cd = card_ptr.get();
  std::vector<CardPtr> board_cards;
  for (const CombatUnit& u : _seat.board)
    if (u.card_data) board_cards.push_back(u.card_data);
  // The blood price takes part just when the command's flag asks for it; otherwise the quote is
  // made with a null skill.
  const SkillHandle blood_skill = c.flag ? _seat.blood_price_skill() : nullptr;

  // An item is checked before its price, as the screen checks it: a fitting
  // ally when it aims at one, a free slot when it summons.
  int aim_uid = -1;
  CombatState view = _model.board_state(_seat);
  if (cd->is_consumable) {
    if (BuyBoardOps::needs_play_target(cd)) {
      CombatEngine engine(view);
      engine.quiet = true;
      const std::vector<CombatUnit*> fitting = BuyBoardOps::consumable_targets(engine, SIDE, card_ptr);
      if (fitting.empty()) return MatchError::NO_TARGET;
      // aim_uid holds a slot, not a uid: it is compared with the command's target here and passed
      // to unit_at during the step.
      for (const CombatUnit* u : fitting)
        if (u->slot == c.target) aim_uid = u->slot;
      if (aim_uid < 0) return MatchError::BAD_TARGET;
    }
    if (BuyBoardOps::consumable_needs_slot(cd) && view.first_empty_slot(SIDE) < 0) return MatchError::BOARD_FULL;
  }
  const PurchaseQuote q = PurchaseRules::quote(cd, board_cards, _seat.economy.buy_discount_used, CompiledSkill::record_of(blood_skill),
                                               _seat.economy.gold, _seat.hero.hp);
  if (!q.ok()) return error_of(q.error);

  // Where a unit goes: a squad of its copies, or a free slot.
  int squad = -1;
  // For a unit, exactly one of squad and slot is set once the checks pass, and that decides
  // between joining and landing. For an item both stay -1.
  int slot = -1;
  if (!cd->is_consumable) {
    // The board list holds units in no guaranteed position, so they are placed by slot; a slot
    // outside the range is left out, as it would index past the view.
    BoardView bv(static_cast<size_t>(CombatState::DEFAULT_SLOTS));
    for (const CombatUnit& u : _seat.board)
      if (u.slot >= 0 && u.slot < CombatState::DEFAULT_SLOTS)
        bv[static_cast<size_t>(u.slot)] = BoardSlot{u.card_data, u.instance_key, u.health, u.stack_count};
    // A squad is tried before a free slot, so a further copy can be bought even when the board has
    // no room.
    squad = PurchaseRules::squad_slot(cd, bv, c.slot, {});
    if (squad < 0) {
      slot = PurchaseRules::target_slot(bv, c.slot, {});
      if (slot < 0) return MatchError::BOARD_FULL;
    }
  }

  // Payment.
  pay_gold(q.gold_price);
  // This flag is an input of the next quote, which is how a used guild discount is remembered
  // between purchases.
  if (q.guild_discount > 0) _seat.economy.buy_discount_used = true;
  if (q.blood_discount > 0) ++_seat.economy.blood_price_used;
  if (q.blood_price > 0) {
    _seat.hero.hp -= q.blood_price;
    _seat.economy.tally.add(SeatTally::BLOOD, q.blood_price);
    _seat.stats.blood_paid += q.blood_price;
    emit(_out, MatchEventKind::HP_CHANGED, _seat.index, _seat.hero.hp);
  }
  ++_seat.stats.units_bought;
  emit(_out, MatchEventKind::CARD_BOUGHT, _seat.index, 0, cd->id);

  // Blood paid only through the blood price is felt as it is paid, before
  // the card arrives; a card's own blood cost once the card is on the board.
  if (q.blood_discount > 0 && !ShopRules::pays_blood(cd))
    step([](CombatEngine& engine, int side) {
      ShopBoardOps::blood_passives(engine, side);
    });
  const bool blood = ShopRules::pays_blood(cd);
  if (cd->is_consumable) {
    // An item's offer is emptied whichever row it came from, unlike a unit's offer below.
    row[static_cast<size_t>(c.index)].clear();
    const int aim_slot = aim_uid;
    step([&](CombatEngine& engine, int side) {
      // Looked up by slot in the step's own state, since the fitting units found above belong to
      // the local view.
      const CombatUnit* aim = aim_slot >= 0 ? engine.state.unit_at(side, aim_slot) : nullptr;
      BuyBoardOps::consume(engine, side, card_ptr, aim);
      if (blood) ShopBoardOps::blood_passives(engine, side);
    });
    emit(_out, MatchEventKind::ROWS_CHANGED, _seat.index);
    return MatchError::OK;
  }
  // A copy of the seat's own faction (and a copy that joins from the racial row) leaves its offer in place.
  const bool stays = squad >= 0 ? c.row == ShopRowId::RACIAL : PurchaseRules::same_faction(cd, _seat.faction);
  // The general row loses its offer in every case. A racial offer is cleared just when a newly
  // placed card is not of the seat's faction; a copy joining a squad leaves it there.
  if (!stays || c.row == ShopRowId::GENERAL) row[static_cast<size_t>(c.index)].clear();
  emit(_out, MatchEventKind::ROWS_CHANGED, _seat.index);

  std::string key;
  // A joining copy takes no new instance key and returns from this branch, so it asks for neither
  // a play target nor a mutation.
  if (squad >= 0) {
    const CombatUnit* target = _seat.unit_at(squad);
    key = target ? target->instance_key : "";
    bool joined = false;
    step([&](CombatEngine& engine, int side) {
      joined = ShopBoardOps::join_bought_copy(engine, side, cd->id, key);
      if (joined && blood) ShopBoardOps::blood_passives(engine, side);
    });
    if (!joined) return MatchError::CANNOT_JOIN;
    return MatchError::OK;
  }
  // Seat index plus a running counter keeps keys distinct across seats and purchases: seat 2 with
  // counter 7 gives "s2_7" and moves on to 8.
  key = "s" + std::to_string(_seat.index) + "_" + std::to_string(_seat.next_instance++);
  bool placed = false;
  step([&](CombatEngine& engine, int side) {
    placed = ShopBoardOps::land_bought_unit(engine, side, cd->id, slot, key) != nullptr;
    if (placed && blood) ShopBoardOps::blood_passives(engine, side);
  });
  if (!placed) return MatchError::BOARD_FULL;

  // What the landed unit still asks for: its play target, then its mutation drafts.
  if (BuyBoardOps::needs_play_target(cd)) {
    // Taken afresh after the landing, because the step may have changed the board; a unit that did
    // not survive it is not found here and asks for no target.
    CombatState st = _model.board_state(_seat);
    CombatEngine engine(st);
    engine.quiet = true;
    CombatUnit* source = nullptr;
    for (CombatUnit* u : st.living_units(SIDE))
      if (u->instance_key == key) source = u;
    if (source && !BuyBoardOps::play_targets(engine, source).empty()) {
      if (c.target >= 0) {
        const Command chosen = Command::play(_seat.index, source->slot, c.target);
        // play() refuses to act without a pending choice, so a target sent along with the purchase
        // is first recorded as one and then answered at once.
        _seat.pending = PendingChoice{PendingChoice::Kind::PLAY_TARGET, key, {}, 0};
        // A refused target leaves the choice pending, so the unit already on the board can still
        // be given another target through play().
        if (const MatchError e = play(chosen); e != MatchError::OK) return e;
      } else {
        _seat.pending = PendingChoice{PendingChoice::Kind::PLAY_TARGET, key, {}, 0};
        emit(_out, MatchEventKind::PLAY_TARGET_WANTED, _seat.index, source->slot);
        // The mutation drafts are not offered yet; play() offers them once the target is resolved.
        return MatchError::OK;
      }
    }
  }
  offer_mutation(key, BuyBoardOps::mutation_drafts(cd));
  return MatchError::OK;
}

// drafts counts the one offered now. With 2, the first pick calls this again with 1 and the second
// with 0, which ends the chain. The pending choice is cleared up front, so each early return
// leaves the seat with none.
void BuyCommands::offer_mutation(const std::string& instance_key, int drafts) {
  _seat.pending.reset();
  if (drafts <= 0) return;
  const CombatUnit* unit = nullptr;
  for (const CombatUnit& u : _seat.board)
    if (u.instance_key == instance_key) unit = &u;
  if (!unit || !unit->is_alive()) return;
  // Held by reference so that the draws advance the seat's own generator and not a copy of it.
  DetRng& rng = _seat.mutation_rng;
  const std::vector<Dict> options = MutationManager::get_random_options(
      _model.setup().mutation_options, unit->tag_list(), [&rng](int64_t lo, int64_t hi) { return rng.randi_range(lo, hi); });
  if (options.empty()) return;
  PendingChoice p{PendingChoice::Kind::MUTATION, instance_key, {}, drafts};
  // Ids are stored in the order drawn, and the index sent with the answer refers to this order.
  for (const Dict& o : options) p.options.push_back(dict_str(o, "id", ""));
  _seat.pending = std::move(p);
  emit(_out, MatchEventKind::MUTATION_OFFERED, _seat.index, drafts);
}

MatchError BuyCommands::play(const Command& c) {
  if (!_seat.pending || _seat.pending->kind != PendingChoice::Kind::PLAY_TARGET) return MatchError::NO_CHOICE_PENDING;
  // Must be a copy: offer_mutation resets the pending choice and afterwards still reads the key it
  // was given.
  const std::string key = _seat.pending->instance_key;
  CombatState st = _model.board_state(_seat);
  CombatUnit* source = nullptr;
  for (CombatUnit* u : st.living_units(SIDE))
    if (u->instance_key == key) source = u;
  if (!source) {
    // The unit is no longer alive on the board, so the choice is dropped instead of waiting for an
    // answer that cannot be carried out.
    _seat.pending.reset();
    return MatchError::NO_UNIT;
  }
  // A negative slot means the sender did not name the source; a named one must be the unit the
  // choice belongs to.
  if (c.slot >= 0 && c.slot != source->slot) return MatchError::BAD_TARGET;
  bool valid = false;
  {
    // The targets are worked out again from the current board, so a choice left waiting is judged
    // by the units present now.
    CombatEngine engine(st);
    engine.quiet = true;
    for (const CombatUnit* u : BuyBoardOps::play_targets(engine, source))
      if (u->slot == c.target) valid = true;
  }
  if (!valid) return MatchError::BAD_TARGET;
  const int target_slot = c.target;
  step([&](CombatEngine& engine, int side) {
    CombatUnit* src = nullptr;
    for (CombatUnit* u : engine.state.living_units(side))
      if (u->instance_key == key) src = u;
    CombatUnit* chosen = engine.state.unit_at(side, target_slot);
    // If the source or the target cannot be found in the step's state, nothing is resolved.
    if (src && chosen) BuyBoardOps::resolve_chosen_play(engine, src, chosen);
  });
  // Read from the seat's board after the step: if the unit is gone, the null card gives 0 drafts,
  // and the call below then just clears the pending choice.
  const CardPtr cd = [&]() -> CardPtr {
    for (const CombatUnit& u : _seat.board)
      if (u.instance_key == key) return u.card_data;
    return nullptr;
  }();
  offer_mutation(key, cd ? BuyBoardOps::mutation_drafts(cd.get()) : 0);
  return MatchError::OK;
}

MatchError BuyCommands::mutation(const Command& c) {
  if (!_seat.pending || _seat.pending->kind != PendingChoice::Kind::MUTATION) return MatchError::NO_CHOICE_PENDING;
  // Copied whole, since the closing offer_mutation call resets the stored choice while the key is
  // still needed.
  PendingChoice p = *_seat.pending;
  // A bad index leaves the choice pending, so it can be answered again.
  if (c.index < 0 || c.index >= static_cast<int>(p.options.size())) return MatchError::BAD_CHOICE;
  const std::string mutation = p.options[static_cast<size_t>(c.index)];
  step([&](CombatEngine& engine, int side) {
    for (CombatUnit* u : engine.state.living_units(side))
      if (u->instance_key == p.instance_key) CombatEffects::apply_mutation(engine, u, mutation);
  });
  offer_mutation(p.instance_key, p.drafts_left - 1);
  return MatchError::OK;
}

MatchError BuyCommands::sell(const Command& c) {
  const CombatUnit* unit = _seat.unit_at(c.slot);
  if (!unit) return MatchError::NO_UNIT;
  // Key, card id and price are taken before the step, because unit points into the board that the
  // sale changes.
  const std::string key = unit->instance_key;
  const std::string card_id = unit->card_id;
  const int price = ShopRules::sell_price(unit->card_data.get(), _seat.modifier("SELL_BONUS"), unit->stack_count);
  bool sold = false;
  step([&](CombatEngine& engine, int side) {
    // No gold is added in this method itself: the price is handed to the step, and the gold event
    // below reports the total held after it.
    sold = ShopBoardOps::sell_unit(engine, side, key, price);
  });
  if (!sold) return MatchError::NO_UNIT;
  ++_seat.stats.cards_sold;
  emit(_out, MatchEventKind::CARD_SOLD, _seat.index, price, card_id);
  emit(_out, MatchEventKind::GOLD_CHANGED, _seat.index, _seat.economy.gold);
  return MatchError::OK;
}

MatchError BuyCommands::reroll() {
  const int cost = _seat.reroll_cost();
  if (_seat.economy.gold < cost) return MatchError::NOT_ENOUGH_GOLD;
  pay_gold(cost);
  // A cost of 0 means a free reroll was used, and it is counted here so that the seat knows how
  // many are spent.
  if (cost == 0) ++_seat.economy.free_rerolls_used;
  ++_seat.stats.rerolls;
  // A paid or free reroll also ends a freeze, so the new offers are not held over by the old
  // setting.
  _seat.economy.frozen = false;
  _model.roll_rows(_seat, true);
  emit(_out, MatchEventKind::ROWS_CHANGED, _seat.index);
  return MatchError::OK;
}

MatchError BuyCommands::upgrade() {
  if (!_seat.may_upgrade(_model.setup().rules)) return MatchError::MAX_TIER;
  const int cost = _seat.effective_upgrade_cost();
  if (_seat.economy.gold < cost) return MatchError::NOT_ENOUGH_GOLD;
  pay_gold(cost);
  SeatEconomy& e = _seat.economy;
  // The tier has to rise before the lines below, which derive income, next price, racial row and
  // number of general slots from the new tier.
  ++e.tavern_tier;
  // Income is rebuilt from its parts, not raised by a step: at tier 3 it is the starting income
  // plus 2 * INCOME_PER_TIER plus bonus and growth.
  e.income = _model.setup().rules.starting_income() + EconomyRules::INCOME_PER_TIER * (e.tavern_tier - 1) + e.income_bonus +
             e.income_growth;
  e.upgrade_cost = ShopRules::upgrade_cost_for(_model.setup().rules.tavern_upgrade_costs(), e.tavern_tier);
  ++_seat.stats.upgrades;
  _model._rows.update_racial(_seat);
  // An empty row is filled with blank offers so that it can be read as slots; a blank id means a
  // free slot.
  if (_seat.rows.general.empty()) _seat.rows.general.assign(ShopRules::GENERAL_SLOT_MAX, "");
  std::vector<bool> occupied;
  for (const std::string& id : _seat.rows.general) occupied.push_back(!id.empty());
  const int slot = ShopRules::general_offer_slot(occupied, ShopRules::general_slot_count(e.tavern_tier));
  // At most one general offer is added by an upgrade, and offers already in the row stay as they
  // are.
  if (slot >= 0) _model._rows.draw_general(_seat, slot, _model._state);
  emit(_out, MatchEventKind::ECONOMY_CHANGED, _seat.index);
  emit(_out, MatchEventKind::ROWS_CHANGED, _seat.index);
  return MatchError::OK;
}

MatchError BuyCommands::board_pair(const Command& sent) {
  // A move is read as the join it means; the old joins are checked as sent.
  Command c = sent;
  if (sent.kind == CommandKind::MOVE) {
    const MoveJoin join = _model.move_join(_seat, sent.slot, sent.target, sent.flag);
    if (join.error != MatchError::OK) return join.error;
    c.kind = join.kind;
    c.id = join.fused;
  }
  // Holds for each kind, also for one derived from a move: both slots lie on the board and differ.
  if (c.slot < 0 || c.slot >= CombatState::DEFAULT_SLOTS || c.target < 0 || c.target >= CombatState::DEFAULT_SLOTS ||
      c.slot == c.target)
    return MatchError::BAD_TARGET;
  const CombatUnit* a = _seat.unit_at(c.slot);
  const CombatUnit* b = _seat.unit_at(c.target);
  if (!a) return MatchError::NO_UNIT;
  if (c.kind == CommandKind::MOVE) {
    // A command still read as a move at this point needs an empty target slot.
    if (b) return MatchError::BAD_TARGET;
    for (CombatUnit& u : _seat.board)
      if (u.slot == c.slot) u.slot = c.target;
    std::sort(_seat.board.begin(), _seat.board.end(), [](const CombatUnit& x, const CombatUnit& y) { return x.slot < y.slot; });
    emit(_out, MatchEventKind::BOARD_CHANGED, _seat.index);
    return MatchError::OK;
  }
  if (!b) return MatchError::NO_UNIT;
  if (c.kind == CommandKind::SWAP) {
    for (CombatUnit& u : _seat.board) {
      // Compared by key because the loop changes the slots as it goes; the else keeps a unit just
      // moved to the target from being moved back. Sorting waits until the loop ends, as it would
      // put other units behind a and b.
      if (u.instance_key == a->instance_key) u.slot = c.target;
      else if (u.instance_key == b->instance_key) u.slot = c.slot;
    }
    std::sort(_seat.board.begin(), _seat.board.end(), [](const CombatUnit& x, const CombatUnit& y) { return x.slot < y.slot; });
    emit(_out, MatchEventKind::BOARD_CHANGED, _seat.index);
    return MatchError::OK;
  }
  const std::string ka = a->instance_key;
  const std::string kb = b->instance_key;
  // A squad holds copies of one card, and a unique card is refused even against its own copy.
  if (c.kind == CommandKind::MERGE && (a->card_id != b->card_id || (a->card_data && a->card_data->is_unique)))
    return MatchError::CANNOT_JOIN;
  if (c.kind == CommandKind::GRAFT && !BuyBoardOps::can_graft(a, b)) return MatchError::CANNOT_JOIN;
  // Only the recipe's card: a fusion into any other card is refused.
  if (c.kind == CommandKind::FUSE &&
      (c.id.empty() || !_model.card(c.id) || c.id != ElementalFusion::result_id_for_cards(a->card_id, b->card_id)))
    return MatchError::CANNOT_JOIN;
  // Stays false when a unit is not found in the step or the kind has no case, and the command is
  // then refused. ABSORB has no test of its own above, so its result is known just from the step.
  bool done = false;
  const CommandKind kind = c.kind;
  const std::string fused = c.id;
  const int fuse_slot = c.target;
  step([&](CombatEngine& engine, int side) {
    CombatUnit* ua = ShopBoardOps::find_unit(engine, side, ka);
    CombatUnit* ub = ShopBoardOps::find_unit(engine, side, kb);
    if (!ua || !ub) return;
    switch (kind) {
      case CommandKind::MERGE: BuyBoardOps::merge(engine, ua, ub); done = true; break;
      case CommandKind::GRAFT: done = BuyBoardOps::graft(engine, ua, ub); break;
      case CommandKind::ABSORB: done = BuyBoardOps::absorb(engine, ua, ub); break;
      case CommandKind::FUSE: done = BuyBoardOps::fuse(engine, ua, ub, fused, fuse_slot) != nullptr; break;
      default: break;
    }
  });
  return done ? MatchError::OK : MatchError::CANNOT_JOIN;
}

MatchError BuyCommands::split(const Command& c) {
  const CombatUnit* unit = _seat.unit_at(c.slot);
  if (!unit) return MatchError::NO_UNIT;
  if (unit->stack_count < 2) return MatchError::BAD_TARGET;
  // The part split off becomes a unit of its own and needs a free slot.
  if (_seat.unit_count() >= CombatState::DEFAULT_SLOTS) return MatchError::BOARD_FULL;
  const std::string key = unit->instance_key;
  bool done = false;
  step([&](CombatEngine& engine, int side) {
    done = BuyBoardOps::split(engine, ShopBoardOps::find_unit(engine, side, key)) != nullptr;
  });
  return done ? MatchError::OK : MatchError::CANNOT_JOIN;
}

MatchError BuyCommands::cast(const Command& c) {
  // The seat's own entry (the last buy-phase active of the id), compiled once for the cast.
  SkillHandle skill;
  for (const SkillHandle& s : _seat.actives("BUY_PHASE"))
    if (s->id_raw == c.id) skill = s;
  if (!skill || !skill->valid) return MatchError::UNKNOWN_SKILL;
  // A skill can be cast again only after its id has left used_skills.
  if (std::find(_seat.hero.used_skills.begin(), _seat.hero.used_skills.end(), c.id) != _seat.hero.used_skills.end())
    return MatchError::SKILL_USED;
  TargetRef target;
  // The first match wins: a unit's slot in target, then a bare board slot in index, then the
  // seat's own hero by flag. With none of them the reference keeps its default. A unit is just
  // checked here and turned into a uid inside the step.
  if (c.target >= 0) {
    const CombatUnit* u = _seat.unit_at(c.target);
    if (!u) return MatchError::BAD_TARGET;
  } else if (c.index >= 0 && c.index < CombatState::DEFAULT_SLOTS) {
    target = CombatAction::target_slot(SIDE, c.index);
  } else if (c.flag) {
    target = CombatAction::target_hero(SIDE);
  }
  // slot names a second unit, handed to the skill as source_uid; a negative value means there is
  // none.
  if (c.slot >= 0 && !_seat.unit_at(c.slot)) return MatchError::BAD_TARGET;
  const int unit_slot = c.target;
  const int copy_slot = c.slot;
  step([&](CombatEngine& engine, int side) {
    TargetRef t = target;
    if (unit_slot >= 0)
      if (const CombatUnit* u = engine.state.unit_at(side, unit_slot)) t = CombatAction::target_unit(u->uid);
    if (copy_slot >= 0)
      if (const CombatUnit* u = engine.state.unit_at(side, copy_slot)) t.source_uid = u->uid;
    CombatEffects::execute_hero_skill(engine, side, *skill, t);
  });
  // Searched again because the step may have recorded the id already; this keeps it from being
  // listed twice.
  if (std::find(_seat.hero.used_skills.begin(), _seat.hero.used_skills.end(), c.id) == _seat.hero.used_skills.end())
    _seat.hero.used_skills.push_back(c.id);
  emit(_out, MatchEventKind::SKILL_USED, _seat.index, 0, c.id);
  return MatchError::OK;
}

// Returns a copy with the trimmed id and the tier number added, so a skill under "tier_2" carries
// tier 2; an empty object means not found. skill_id must come trimmed, as only the catalogue's
// side is trimmed here.
Dict BuyCommands::find_skill(const std::string& skill_id) const {
  if (!_model.catalogs().heroes || _seat.hero.hero_id.empty()) return Dict::object();
  const Dict hero = _model.catalogs().heroes->get_hero(_seat.hero.hero_id);
  const Dict& tiers = dict::get(hero, "skills");
  for (int t = 0; t < 3; ++t) {
    const Dict& list = dict::get(tiers, TIER_KEYS[t]);
    if (!list.is_array()) continue;
    for (const Dict& skill : list) {
      if (!skill.is_object() || text::trim(dict_str(skill, "id", "")) != skill_id) continue;
      Dict found = skill;
      found["id"] = skill_id;
      found["tier"] = t + 1;
      return found;
    }
  }
  return Dict::object();
}

MatchError BuyCommands::unlock(const Command& c) {
  const Dict skill = find_skill(text::trim(c.id));
  if (skill.empty()) return MatchError::UNKNOWN_SKILL;
  const std::string id = dict_str(skill, "id", "");
  // A skill that is already unlocked is refused before points are touched, so it cannot be paid
  // for twice.
  if (std::find(_seat.hero.unlocked_ids.begin(), _seat.hero.unlocked_ids.end(), id) != _seat.hero.unlocked_ids.end())
    return MatchError::UNKNOWN_SKILL;
  // A negative cost would hand out points; it counts as free.
  const int cost = std::max(0, dict_int(skill, "cost", 0));
  if (_seat.hero.skill_points < cost) return MatchError::NOT_ENOUGH_POINTS;
  _seat.hero.skill_points -= cost;
  int actives = 0;
  for (const SkillHandle& s : _seat.hero.skills)
    if (ShopRules::counts_as_active(s->record())) ++actives;
  const bool active = text::lower(dict_str(skill, "type", "")) == "active";
  // One skill can bring several entries. Blank ids and ids already held are passed over, and the
  // others are recorded under their own ids.
  for (const Dict& entry : ShopRules::unlock_entries(skill)) {
    const std::string entry_id = text::trim(dict_str(entry, "id", ""));
    if (entry_id.empty() ||
        std::find(_seat.hero.unlocked_ids.begin(), _seat.hero.unlocked_ids.end(), entry_id) != _seat.hero.unlocked_ids.end())
      continue;
    _seat.hero.unlocked_ids.push_back(entry_id);
    // A fourth counted active keeps its unlock (the points are spent) but gets no slot.
    if (active && actives >= ShopRules::MAX_ACTIVE_SKILLS) continue;
    _seat.hero.skills.push_back(CompiledSkill::compile(entry));
  }
  emit(_out, MatchEventKind::SKILL_UNLOCKED, _seat.index, 0, id);
  // A passive acts on the current board at once, after its entries have been added to the hero.
  if (dict_str(skill, "type", "") == "passive") {
    step([&](CombatEngine& engine, int side) {
      CombatEffects::on_skill_unlocked(engine, side, skill);
    });
  }
  return MatchError::OK;
}
