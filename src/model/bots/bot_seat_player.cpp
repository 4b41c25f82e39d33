/*
 * Plays one seat's buy turn by reading the port's state and sending commands back through send(),
 * which counts refusals and informs the observer. play_turn() fixes the order: pending choices,
 * skill unlocks and casts, rivals, a scheduled upgrade, the strategy, shopping, then combining and
 * placing units. The helpers reread the seat as they go, because a command may have changed it.
 * What scout() and adapt_strategy() find stays in _rivals and _build and feeds the later scoring.
 * An easy bot skips casting, strategy and arranging; only a hard one scouts, freezes the shop or
 * joins units to make room.
 */
#include "model/bots/bot_seat_player.h"

#include "model/bots/bot_tuning.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_database.h"
#include "model/match/match_streams.h"
#include "model/match/tavern/buy_board_ops.h"
#include "model/match/tavern/purchase_rules.h"

namespace {

// The seat's own units stand on this side in the states the port builds, and scouted boards are
// read from the same side.
constexpr int SIDE = CombatState::SIDE_A;

// smart() and easy() compare the stored name exactly, so a name outside the known list becomes
// "normal" here and matches neither.
std::string normalized(const std::string& difficulty) {
  for (const char* known : AIPolicy::DIFFICULTIES)
    if (difficulty == known) return difficulty;
  return "normal";
}

}  // namespace

// The port is copied into _port because the later initialisers still read the parameter; moving it
// in the first one would leave them a moved-from port.
BotSeatPlayer::BotSeatPlayer(SeatPort port, std::string difficulty)
    : _port(port), _seat(port.seat()), _difficulty(normalized(difficulty)), _rng(port.bot_stream()) {}

// The observer runs after the model has applied the command, so it sees the seat already changed.
// Callers use the result to stop a loop: repeating a refused command on an unchanged seat would
// gain nothing.
bool BotSeatPlayer::send(const Command& command) {
  const Outcome out = _port.apply(command);
  if (!out.ok()) ++_refused;
  if (out.ok() && _observer) _observer(command, out);
  return out.ok();
}

// An empty offer returns before the random draw, so it uses nothing from the seat's stream. With
// three offers the draw runs from 0 to 2.
void BotSeatPlayer::choose_hero() {
  const SeatState& s = seat();
  if (s.hero.offers.empty()) return;
  const size_t pick = static_cast<size_t>(_rng.randi_range(0, static_cast<int64_t>(s.hero.offers.size()) - 1));
  send(Command::choose_hero(_seat, s.hero.offers[pick]));
}

// ------------------------------------------------------------------ reading the seat

const BotTuning& BotSeatPlayer::tuning() const {
  // A reference is returned, so the fallback must outlive the call; a static default table does,
  // and it holds no powers and no builds.
  static const BotTuning NONE;
  return _port.catalogs().bot_tuning ? *_port.catalogs().bot_tuning : NONE;
}

// The pointers lead into the seat's own board. Take a new list after any command that may change
// the board, and copy slots or keys out before sending one.
BotBuyPlan::Units BotSeatPlayer::units() const {
  BotBuyPlan::Units out;
  for (const CombatUnit& u : seat().board) out.push_back(&u);
  return out;
}

// Worked out anew on each call from the present board and _rivals, so scout() has to run before
// the first call whose answer should reflect the rivals. The board counts as full once its units
// reach the default slot count.
BotSeatPlayer::Facts BotSeatPlayer::facts() const {
  const BotBuyPlan::Units all = units();
  return BotBuyPlan::facts(all, seat().economy.tavern_tier, static_cast<int>(all.size()) >= CombatState::DEFAULT_SLOTS,
                           smart(), _rivals, false);
}

// True when the policy would use the blood price at least once for this card, given the uses left
// this turn, the present gold and the hero's hit points. Both the quote in best_offers() and the
// purchase in shop_loop() ask here, so they decide by the same rule.
bool BotSeatPlayer::blood_for(const CardData* card) const {
  const SeatState& s = seat();
  const SkillHandle compiled = s.blood_price_skill();
  if (!compiled) return false;
  const Dict& skill = compiled->record();
  const int left = ShopRules::blood_price_uses(skill) - s.economy.blood_price_used;
  return AIPolicy::blood_price_use(card, s.economy.gold, s.hero.hp, skill, left, s.board_ids()) > 0;
}

// The lowest cost among the racial row's units, for weighing a reroll. Consumables and ids without
// a card are passed over. The -1 marks "none found yet" and becomes 0 on return, so costs 3 and 2
// give 2, and a row without units gives 0.
int BotSeatPlayer::cheapest_racial() const {
  int best = -1;
  for (const std::string& id : seat().rows.racial) {
    const CardPtr c = _port.card(id);
    if (!c || c->is_consumable) continue;
    if (best < 0 || c->cost < best) best = c->cost;
  }
  return std::max(0, best);
}

// ------------------------------------------------------------------ the turn

void BotSeatPlayer::play_turn(bool end_turn) {
  const SeatState& s = seat();
  if (_port.phase() != MatchPhase::BUY || !s.alive || s.ended_turn) return;
  // Open choices are answered before anything else. Skills are unlocked before casting so that a
  // new one can be used this same turn, and scouting comes before the first use of facts().
  answer_pending();
  unlock_skills();
  cast_skills();
  scout();
  const SeatState& now = seat();
  // The scheduled upgrade comes before shopping, or the shop loop could spend its gold. The
  // smaller of the two unit minimums applies, so the bot never waits for more than
  // MIN_SCHEDULE_UNITS units.
  if (now.may_upgrade(_port.rules()) &&
      AIPolicy::upgrade_first(_turns, now.economy.tavern_tier, facts().units, now.economy.gold,
                              now.effective_upgrade_cost(), AIPolicy::TAVERN_TIER_BY_ROUND,
                              std::min(AIPolicy::UPGRADE_MIN_UNITS, MIN_SCHEDULE_UNITS)))
    send(Command::upgrade(_seat));
  adapt_strategy();
  shop_loop();
  // Gold left after shopping goes into further upgrades, without asking the round schedule. Each
  // success is followed by another shop loop, and a refusal or lack of gold ends it.
  for (int i = 0; i < MAX_LEFTOVER_UPGRADES; ++i) {
    const SeatState& t = seat();
    if (!t.may_upgrade(_port.rules()) || t.economy.gold < t.effective_upgrade_cost()) break;
    if (!send(Command::upgrade(_seat))) break;
    shop_loop();
  }
  combine(false);
  arrange();
  ++_turns;
  if (end_turn) send(Command::end_turn(_seat));
}

// Answers open choices one after another, since an answer may lead to a new choice. The limit of
// eight passes keeps a choice that never clears from looping forever.
void BotSeatPlayer::answer_pending() {
  for (int guard = 0; guard < 8 && seat().pending; ++guard) {
    // A copy, because the command sent below can replace or clear the seat's pending choice.
    const PendingChoice p = *seat().pending;
    CombatState state = _port.board_state();
    CombatUnit* unit = nullptr;
    // The unit is matched by instance key in a freshly built state, so the pointer is valid for
    // this pass only.
    for (CombatUnit* u : state.living_units(SIDE))
      if (u->instance_key == p.instance_key) unit = u;
    if (p.kind == PendingChoice::Kind::MUTATION) {
      const std::vector<Dict> options = _port.pending_mutations();
      const Facts f = facts();
      const std::string id = unit ? AIPolicy::choose_mutation(options, unit, f.giant, f.defender_gap > 0) : "";
      // Index 0 stands when the unit is not found or the chosen id is not among the options, so
      // the choice is still answered.
      int index = 0;
      for (size_t i = 0; i < options.size(); ++i)
        if (dict_str(options[i], "id", "") == id) index = static_cast<int>(i);
      if (!send(Command::choose_mutation(_seat, index))) return;
    } else {
      // Without the unit or a target for it, no command is sent and the choice stays pending.
      if (!unit) return;
      CombatEngine engine(state);
      engine.quiet = true;
      const CombatUnit* chosen = BotBuyPlan::play_target(BuyBoardOps::play_targets(engine, unit));
      if (!chosen || !send(Command::play(_seat, unit->slot, chosen->slot))) return;
    }
  }
}

void BotSeatPlayer::unlock_skills() {
  const HeroDatabase* heroes = _port.catalogs().heroes;
  if (!heroes || seat().hero.hero_id.empty()) return;
  const Dict hero = heroes->get_hero(seat().hero.hero_id);
  // Actives are counted again on each pass because the previous unlock may have added one, and the
  // policy weighs that count. An empty answer or a refused command ends the loop.
  for (int i = 0; i < MAX_SKILL_UNLOCKS; ++i) {
    const SeatState& s = seat();
    int actives = 0;
    for (const SkillHandle& k : s.hero.skills)
      if (ShopRules::counts_as_active(k->record())) ++actives;
    const HeroSkill skill = AIPolicy::choose_skill_unlock(hero, s.hero.unlocked_ids, s.hero.skill_points, actives, s.faction);
    if (!skill.is_object() || skill.empty()) break;
    if (!send(Command::unlock_skill(_seat, dict_str(skill, "id", "")))) break;
  }
}

void BotSeatPlayer::cast_skills() {
  if (easy()) return;
  for (const SkillHandle& compiled : seat().actives("BUY_PHASE")) {
    const Dict& skill = compiled->record();
    const std::string id = compiled->id_raw;
    const std::vector<std::string>& used = seat().hero.used_skills;
    if (std::find(used.begin(), used.end(), id) != used.end()) continue;
    // Each skill gets a new board state, because the cast before it may have changed units or
    // slots. An empty target means no use beats the present board, and the skill is kept.
    const CombatState state = _port.board_state();
    const TargetRef target = AIPolicy::choose_skill_target(state, SIDE, skill);
    if (target.empty()) continue;
    // The policy's target is translated into one field of the command: a unit goes into target as
    // its slot, a bare slot into index, the own hero into flag. They are tried in that order, and
    // a target that matches none of them sends nothing.
    Command c = Command::cast(_seat, id);
    bool named = false;
    for (const CombatUnit* u : state.living_units(SIDE)) {
      if (CombatAction::same_target(target, CombatAction::target_unit(u->uid))) {
        c.target = u->slot;
        named = true;
      }
    }
    for (int s = 0; s < state.slot_count(SIDE) && !named; ++s) {
      if (CombatAction::same_target(target, CombatAction::target_slot(SIDE, s))) {
        c.index = s;
        named = true;
      }
    }
    if (!named && CombatAction::same_target(target, CombatAction::target_hero(SIDE))) {
      c.flag = true;
      named = true;
    }
    if (named) send(c);
  }
}

void BotSeatPlayer::scout() {
  // Cleared first, so a bot that may not scout, or finds no single rival, plays without profiles
  // from an earlier turn. Profiles supplied from outside take precedence over the port's boards.
  _rivals.clear();
  if (!smart()) return;
  if (_scouted) {
    _rivals = *_scouted;
    return;
  }
  // The duel's one opponent; in a larger match the pairing is not known before the fight.
  if (_port.living_rivals() != 1) return;
  for (const CombatState& board : _port.scouted_boards())
    _rivals.push_back(AIPolicy::giant_profile(RoyaleFightSim::board_rows_from_state(board, SIDE)));
}

// Fits the plan to the board and both shop rows, leaving blank places out. The current build is
// passed in so that a small advantage does not make the bot change plans. An easy bot keeps the
// empty build.
void BotSeatPlayer::adapt_strategy() {
  if (easy()) return;
  const Facts f = facts();
  std::vector<std::string> shop;
  for (const std::string& id : seat().rows.racial)
    if (!id.empty()) shop.push_back(id);
  for (const std::string& id : seat().rows.general)
    if (!id.empty()) shop.push_back(id);
  _build = AIPolicy::adapt_build(tuning().builds(), seat().faction, seat().hero.hero_id, f.ids, shop, _build);
}

// ------------------------------------------------------------------ the shop

std::pair<BotSeatPlayer::Offer, BotSeatPlayer::Offer> BotSeatPlayer::best_offers() {
  // One pass over both rows tracks two winners. If an offer scoring 8 cannot be paid for and one
  // scoring 5 can, dream is the 8 and best is the 5. shop_loop() compares them to decide on a
  // freeze.
  Offer best;   // among the offers the seat can pay for now
  Offer dream;  // among all offers
  const SeatState& s = seat();
  const Facts f = facts();
  const int live = s.hero.hp;
  const int missing = std::max(0, s.hero.max_hp() - live);
  std::vector<CardPtr> board_cards;
  for (const CombatUnit& u : s.board)
    if (u.card_data) board_cards.push_back(u.card_data);
  // A board to aim items on, built only when an item needs an aim.
  std::optional<CombatState> state;
  std::optional<CombatEngine> engine;
  for (ShopRowId row_id : {ShopRowId::RACIAL, ShopRowId::GENERAL}) {
    const std::vector<std::string>& row = row_id == ShopRowId::RACIAL ? s.rows.racial : s.rows.general;
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i].empty()) continue;
      if (_port.buy_error(row_id, static_cast<int>(i)) != MatchError::OK) continue;
      const CardPtr card = _port.card(row[i]);
      const CombatUnit* target = nullptr;
      if (card->is_consumable && BuyBoardOps::needs_play_target(card.get())) {
        if (!engine) {
          state.emplace(_port.board_state());
          engine.emplace(*state);
          engine->quiet = true;
        }
        // An item with no fitting unit is skipped altogether, so it cannot become the dream
        // either. An easy bot aims at the first fitting unit, the others at the one the policy
        // picks.
        const std::vector<CombatUnit*> fitting = BuyBoardOps::consumable_targets(*engine, SIDE, card);
        if (fitting.empty()) continue;
        std::vector<const CombatUnit*> cands(fitting.begin(), fitting.end());
        target = easy() ? cands.front() : AIPolicy::item_target(card.get(), cands, tuning());
        if (!target) continue;
      }
      const double score =
          BotBuyPlan::offer_score(card.get(), f, missing, smart(), easy(), s.economy.tavern_tier, _build, target, _rng,
                                  tuning());
      const Offer offer{row_id, static_cast<int>(i), card->id, score, target ? target->slot : -1};
      // Dream is updated before the price is looked at. Both comparisons are strict, so on equal
      // scores the earlier offer stays, with the racial row ahead of the general one.
      if (score > 0.0 && (dream.empty() || score > dream.score)) dream = offer;
      if (score <= 0.0 || (!best.empty() && score <= best.score)) continue;
      // The quote is worked out only for an offer that would beat the best so far. It includes the
      // blood price just when blood_for() approves, and a payable quote must still pass the hit
      // point check.
      const PurchaseQuote q =
          PurchaseRules::quote(card.get(), board_cards, s.economy.buy_discount_used,
                               CompiledSkill::record_of(blood_for(card.get()) ? s.blood_price_skill() : nullptr),
                               s.economy.gold, live);
      if (q.ok() && AIPolicy::blood_purchase_ok(card.get(), live, s.hero.max_hp())) best = offer;
    }
  }
  return {best, dream};
}

// True only when the reroll was accepted, which is what lets shop_loop() count it. A frozen shop
// is never rerolled, as that would throw away the offer it was frozen for.
bool BotSeatPlayer::maybe_reroll(int rerolls) {
  const SeatState& s = seat();
  if (s.economy.frozen || rerolls >= AIPolicy::plan_rerolls(_difficulty)) return false;
  if (!BotBuyPlan::reroll_worth(s.economy.gold, s.reroll_cost(), cheapest_racial(), facts())) return false;
  return send(Command::reroll(_seat));
}

// Each step makes one purchase or one reroll and then scores everything again, since either
// changes gold, offers or board. The reroll allowance starts anew with each call, including those
// after a leftover upgrade.
void BotSeatPlayer::shop_loop() {
  int rerolls = 0;
  for (int step = 0; step < MAX_ACTIONS_PER_PHASE; ++step) {
    answer_pending();
    const auto [offer, dream] = best_offers();
    const SeatState& s = seat();
    if (!dream.empty() && (offer.empty() || dream.score > FREEZE_FACTOR * offer.score) && smart() && !s.economy.frozen) {
      if (BotBuyPlan::freeze_for(_port.card(dream.id).get(), s.economy.gold, s.economy.income, s.hero.hp,
                                 s.hero.max_hp()))
        send(Command::freeze(_seat, true));
    }
    // Nothing payable is worth buying, so the choice is a reroll or the end of shopping.
    if (offer.empty()) {
      if (seat().economy.frozen || !maybe_reroll(rerolls)) return;
      ++rerolls;
      continue;
    }
    const CardPtr card = _port.card(offer.id);
    // A unit needs a free slot. A hard bot first tries a single join to make room; if the board is
    // still full, the weakest unit must be sold or shopping ends. Consumables skip this.
    if (!card->is_consumable) {
      if (smart() && facts().full) combine(true);
      if (facts().full && !replace_weakest(card)) return;
    }
    Command buy = Command::buy(_seat, offer.row, offer.index, -1, offer.target);
    // Asked again on the seat as it stands now, after a possible join or sale.
    buy.flag = blood_for(card.get());
    if (!send(buy)) return;
  }
}

// True only if a unit was picked and its sale accepted; otherwise the caller must not go on to
// buy.
bool BotSeatPlayer::replace_weakest(const CardPtr& card) {
  if (!card) return false;
  const SeatState& s = seat();
  const BotBuyPlan::Units all = units();
  const std::optional<size_t> pick = BotBuyPlan::unit_to_replace(all, card.get(), facts(), s.economy.tavern_tier,
                                                                 _build, smart(), _difficulty, s.economy.gold, false,
                                                                 tuning());
  return pick && send(Command::sell(_seat, all[*pick]->slot));
}

// ------------------------------------------------------------------ combining, arranging

void BotSeatPlayer::combine(bool force_room) {
  // Units and facts are taken anew on each pass because a join changes the board. With force_room
  // one join is enough, as the caller needs just one slot.
  for (int pass = 0; pass < CombatState::DEFAULT_SLOTS; ++pass) {
    const SeatState& s = seat();
    const BotBuyPlan::Units all = units();
    const std::optional<BotBuyPlan::Join> join = BotBuyPlan::next_join(
        all, facts(), s.economy.tavern_tier, easy(), force_room, _port.catalogs().combat.get(), false);
    if (!join) return;
    // Slots are copied out before the command, which may invalidate the unit pointers.
    const int a = all[join->first]->slot;
    const int b = all[join->second]->slot;
    // The model decides what the move means; a join it would not make as
    // planned counts as refused, and the bot stops combining.
    const bool graft = join->kind == BotBuyPlan::JoinKind::GRAFT;
    const MoveJoin made = _port.move_join(a, b, graft);
    const CommandKind planned = graft ? CommandKind::GRAFT
                                : join->kind == BotBuyPlan::JoinKind::FUSE ? CommandKind::FUSE
                                                                           : CommandKind::MERGE;
    // Error, kind and resulting card must all agree with the plan before the move is sent.
    if (made.error != MatchError::OK || made.kind != planned || made.fused != join->fused) {
      ++_refused;
      return;
    }
    if (!send(Command::move(_seat, a, b, graft))) return;
    if (force_room) return;
  }
}

// The plan refers to units by their index in the list taken here, while the commands need present
// slots. Keys link the two, because they still identify a unit after it has moved.
void BotSeatPlayer::arrange() {
  if (easy()) return;
  const BotBuyPlan::Units all = units();
  const std::vector<std::pair<size_t, int>> moves =
      BotBuyPlan::arrangement(all, seat().economy.tavern_tier, CombatState::DEFAULT_SLOTS, false, tuning());
  // Each unit to its new slot, by swaps and moves on the board as it stands.
  std::vector<std::string> keys;
  for (const CombatUnit* u : all) keys.push_back(u->instance_key);
  for (const auto& [index, slot] : moves) {
    const std::string& key = keys[index];
    // The slot is looked up for each move, since an earlier swap may have shifted this unit. If A
    // moves from 0 to 1 by swapping with B, B is then found at 0, not at 1. Units gone or already
    // in place are skipped.
    int from = -1;
    for (const CombatUnit& u : seat().board)
      if (u.instance_key == key) from = u.slot;
    if (from < 0 || from == slot) continue;
    // A place on the board, never a join: where the move would merge or
    // fuse the two, the seat asks for the plain swap.
    const CommandKind kind = _port.move_join(from, slot, false).kind;
    const bool joins = kind != CommandKind::MOVE && kind != CommandKind::SWAP;
    send(joins ? Command::pair(CommandKind::SWAP, _seat, from, slot) : Command::move(_seat, from, slot));
  }
}
