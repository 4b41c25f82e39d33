/*
 * Carries out what happens to a combat state's units outside a fight: round triggers, placing,
 * joining, splitting, fusing, selling and the use of consumables. The operations work on pointers
 * to the state's units and test their conditions before the first change to the board. New bodies
 * go through place, which calls enter for the spawn and play triggers, while copies joining a
 * squad go through add_copies. Stats and tags are read before a unit is removed. A chosen ally
 * reaches the effects through engine.chosen_ally_uid, which is set for one play and then put back
 * to -1.
 */
#include "model/match/tavern/buy_board_ops.h"

#include <algorithm>
#include <cstdint>

#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_state.h"
#include "model/data/ability_data.h"
#include "model/data/elemental_fusion.h"
#include "model/match/tavern/buy_board_effects.h"

namespace {

const char* const ON_PLAY = "ON_PLAY";
const char* const ON_SPAWN = "ON_SPAWN";
const char* const ON_ALLY_FUSED = "ON_ALLY_FUSED";
const char* const CHOSEN_ALLY = "CHOSEN_ALLY";
const char* const PASSIVE = "PASSIVE";

// Labels are trimmed and put in upper case, so the comparisons below may use plain upper-case
// names.
std::string trigger_of(const AbilityData& ability) { return text::upper(text::trim(ability.get_trigger_label())); }
std::string effect_of(const AbilityData& ability) { return text::upper(text::trim(ability.get_effect_label())); }

const std::vector<AbilityData>& abilities_of(const CardData* card) {
  // A null card gives this empty list, which spares callers a test of their own; it is static
  // because a reference to it is returned.
  static const std::vector<AbilityData> kNone;
  return card ? card->abilities : kNone;
}

// Stat sums are formed in 64 bits and brought back into int range, so a
// huge squad from a restored snapshot cannot overflow.
int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool contains_unit(const std::vector<CombatUnit*>& units, const CombatUnit* unit) {
  // Compares addresses, so a copy of a listed unit does not count as contained, and neither does
  // null.
  return unit && std::find(units.begin(), units.end(), unit) != units.end();
}

}  // namespace

// ===================================================================== helpers

const AbilityData* BuyBoardOps::_first_passive(const CombatUnit* unit, std::initializer_list<const char*> effects) {
  if (!unit) return nullptr;
  // The card's ability order decides which match is returned, not the order of the wanted effects.
  // The pointer leads into the card data and is good only as long as that card lives.
  for (const AbilityData& ability : abilities_of(unit->card_data.get())) {
    if (trigger_of(ability) != PASSIVE) continue;
    const std::string effect = effect_of(ability);
    for (const char* wanted : effects)
      if (effect == wanted) return &ability;
  }
  return nullptr;
}

bool BuyBoardOps::_targets_chosen_ally(const AbilityData& ability) {
  return text::upper(text::trim(ability.target_type)) == CHOSEN_ALLY;
}

CombatUnit BuyBoardOps::_item_source(const CombatEngine& engine, int side, const CardPtr& card) {
  const CombatCatalog* catalog = engine.state.catalog.get();
  // A consumable has no unit on the board, so its effects and filters get this temporary one as
  // their source. It is not added to the state, and its uid tells it apart from placed units.
  CombatUnit source = CombatUnit::from_card_data(card, catalog && card ? catalog->get_faction_key(card->id) : "");
  source.side = side;
  source.uid = ITEM_SOURCE_UID;
  return source;
}

void BuyBoardOps::_emit_updated(CombatEngine& engine, const CombatUnit& unit, const std::string& reason) {
  if (!engine.recording()) return;
  engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, unit, {{"reason", reason}});
}

// Abilities run here outside a trigger resolution; the engine's observer is
// told of them all the same, so traces see every ability that fires.
void BuyBoardOps::_execute(CombatEngine& engine, CombatUnit* source, const char* trigger, const AbilityData& ability) {
  Dict effect = ability.to_effect_dictionary();
  // The observer has to come first, because execute takes the effect over by move.
  if (engine.ability_observer) engine.ability_observer(*source, trigger, effect);
  CombatEffects::execute(engine, source, std::move(effect));
}

void BuyBoardOps::_add_status_int(CombatUnit* unit, const char* key, int64_t amount) {
  unit->set_status_int(key, unit->status_int(key, 0) + amount);
}

void BuyBoardOps::_remove_tag_with_shell(CombatUnit* unit, const std::string& tag) {
  // The shell is handled apart from the tag, so removing the tag alone would not break it.
  unit->remove_tag(tag);
  if (tag == CombatUnit::CARAPACE_TAG) unit->break_carapace();
}

// The common tail of absorbing and grafting: the source leaves (coming back
// afterwards if it is fed), the target announces the change, its allies react.
void BuyBoardOps::_consume_fed_source(CombatEngine& engine, CombatUnit* source, CombatUnit* target, const char* reason,
                                      const Dict& extra) {
  // The ticket is taken while the source is still on the board and redeemed last, once the source
  // has left and the allies have reacted to the fusion.
  const Dict ticket = BuyBoardEffects::fed_ticket(engine, source);
  engine.remove_unit(source, CombatEvent::REMOVED_TRANSFORMED);
  if (engine.recording()) {
    Dict data = Dict::object();
    data["reason"] = reason;
    for (const auto& [key, value] : extra.items()) data[key] = value;
    engine.emit_unit_event(CombatEvent::UNIT_UPDATED, *target, std::move(data));
  }
  CombatEffects::react_to_ally(engine, target, ON_ALLY_FUSED);
  BuyBoardEffects::fed_return(engine, ticket);
}

// ===================================================================== rounds

void BuyBoardOps::start_of_round(CombatEngine& engine, int side) {
  // The steps run in a fixed order: recharges, healing, shells, invisibility, limits and at last
  // the start triggers, so abilities find the side already restored and their limits for the new
  // round cleared.
  CombatState& state = engine.state;
  if (!CombatState::is_side(side)) return;

  // Skill recharges tick down; the list is copied because the map changes.
  const std::vector<CounterMap::Entry> counters = state.counters[static_cast<size_t>(side)].entries();
  for (const auto& [key, value] : counters) {
    // Only values above 0 are lowered, so a recharge of 2 goes to 1, then to 0, and stays there.
    if (!text::starts_with(key, CombatState::SKILL_RECHARGE_PREFIX) || value <= 0) continue;
    state.counters[static_cast<size_t>(side)].set(key, value - 1);
    if (engine.recording()) {
      engine.emit_event(CombatEvent::Type::TALLY_CHANGED,
                        {{"side", side}, {"key", key}, {"amount", -1}, {"total", value - 1}});
    }
  }

  for (CombatUnit* unit : state.living_units(side)) {
    if (unit->has_tag("regeneration") && unit->health < unit->max_health) {
      unit->health = unit->max_health;
      _emit_updated(engine, *unit, "regeneration");
    }
  }
  for (CombatUnit* unit : state.living_units(side))
    if (unit->refresh_carapace()) _emit_updated(engine, *unit, "carapace_restored");
  for (CombatUnit* unit : state.living_units(side)) {
    // Only a unit's own invisibility comes back; a veil's lasted one fight.
    if (!unit->owns_invisibility() || unit->has_tag("invisible")) continue;
    unit->add_tag("invisible");
    if (engine.recording()) {
      engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "status"}, {"status", "invisible"}});
    }
  }
  // Done for the whole side before the first trigger, since one unit's ability may involve units
  // later in the list.
  for (CombatUnit* unit : state.living_units(side)) {
    unit->erase_status("fed");
    CombatEngine::clear_limits(unit, {CombatEngine::LIMIT_ROUND_PREFIX, CombatEngine::LIMIT_COMBAT_PREFIX});
  }

  // Life is tested before each trigger and not once per unit, because an earlier trigger may have
  // killed the unit or one after it.
  for (CombatUnit* unit : state.living_units(side))
    for (const char* trigger : START_TRIGGERS)
      if (unit->is_alive()) engine.resolve_trigger(unit, trigger);
}

void BuyBoardOps::end_of_round(CombatEngine& engine, int side) {
  if (!CombatState::is_side(side)) return;
  // As at the start of the round, a unit that dies from one trigger gets no further ones.
  for (CombatUnit* unit : engine.state.living_units(side))
    for (const char* trigger : END_TRIGGERS)
      if (unit->is_alive()) engine.resolve_trigger(unit, trigger);
}

// ===================================================================== placing

CombatUnit BuyBoardOps::new_unit(const CombatEngine& engine, const std::string& card_id) {
  const CombatCatalog* catalog = engine.state.catalog.get();
  CardPtr card = catalog ? catalog->get_card(card_id) : nullptr;
  // A card the catalogue lacks gives a unit with the id but no card data. join_squad and split
  // test for that, and place turns away a unit that is not alive.
  if (!card) {
    CombatUnit bare = CombatUnit::from_card_data(nullptr);
    bare.card_id = card_id;
    return bare;
  }
  return CombatUnit::from_card_data(card, catalog->get_faction_key(card_id));
}

CombatUnit* BuyBoardOps::place(CombatEngine& engine, CombatUnit unit, int side, int slot) {
  // A unit that is not alive would hold a slot that no rule ever frees.
  if (!unit.is_alive()) return nullptr;
  // The unit is moved into the state, so from here on only the returned pointer stands for it.
  // Null means the state did not take it.
  CombatUnit* placed = engine.state.add_unit(std::move(unit), side, slot);
  if (!placed) return nullptr;
  if (engine.recording()) {
    engine.emit_unit_event(
        CombatEvent::Type::UNIT_SUMMONED, *placed,
        {{"side", placed->side}, {"slot", placed->slot}, {"card_id", placed->card_id}, {"source_uid", -1}});
  }
  // Comes after the summon event, so that whatever the unit's own triggers record follows its
  // arrival. Those triggers can kill it, so the returned unit need not be alive.
  enter(engine, placed);
  return placed;
}

void BuyBoardOps::enter(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !unit->is_alive()) return;
  // The unit's own triggers come first, spawn before play; a unit that dies from them is not
  // announced as entered.
  engine.resolve_trigger(unit, ON_SPAWN);
  engine.resolve_trigger(unit, ON_PLAY);
  if (unit->is_alive()) CombatEffects::on_unit_entered(engine, unit);
}

// ===================================================================== joining

void BuyBoardOps::merge(CombatEngine& engine, CombatUnit* source, CombatUnit* target) {
  if (!source || !target || source == target) return;
  // A 3/4 unit joined by a 5/6 one becomes 8/10. The source counts for at least 1 max health, so
  // the ceiling rises even for a source whose own value is 0 or less.
  target->health = clamp_int(int64_t{target->health} + source->health);
  target->attack = clamp_int(int64_t{target->attack} + source->attack);
  target->max_health = clamp_int(int64_t{target->max_health} + std::max(1, source->max_health));

  // The target's creatures stay in front and the source's follow. The order matters later, as
  // split sends off the last entry and fusion_part takes the first ones.
  std::vector<std::vector<std::string>> members = target->squad_members();
  for (std::vector<std::string>& list : source->squad_members()) members.push_back(std::move(list));
  for (const std::string& tag : source->tag_list())
    if (!target->has_tag(tag)) target->add_tag(tag);
  add_copies(target, source->stack_count, members);

  // The source goes only after its stats, members and tags have been read.
  engine.remove_unit(source, CombatEvent::REMOVED_MERGED);
  _emit_updated(engine, *target, "merged");
}

void BuyBoardOps::add_copies(CombatUnit* target, int count) {
  if (!target) return;
  std::vector<std::vector<std::string>> members = target->squad_members();
  // Each new creature gets an empty list: it brings no gained tags of its own.
  for (int i = 0; i < count; ++i) members.emplace_back();
  add_copies(target, count, members);
}

void BuyBoardOps::add_copies(CombatUnit* target, int count, const std::vector<std::vector<std::string>>& members) {
  if (!target || count <= 0) return;
  // A target with a fuse passive does not grow as a squad. Each copy gives the stat pair on top of
  // what the caller has added, and the member lists are ignored: three copies at 1/2 give 3
  // attack, 6 health and max health, and 3 more FUSED_COPIES.
  if (const AbilityData* fuse = _first_passive(target, {FUSE_EFFECTS[0], FUSE_EFFECTS[1]})) {
    const auto [a, h] = BuyBoardEffects::stat_pair(fuse->string_value, fuse->effect_value);
    target->attack = clamp_int(target->attack + int64_t{a} * count);
    target->max_health = clamp_int(target->max_health + int64_t{h} * count);
    target->health = clamp_int(target->health + int64_t{h} * count);
    _add_status_int(target, FUSED_COPIES, count);
    return;
  }
  // The count stops at MAX_STACK_COUNT, while stats already added by the caller stay in full.
  target->stack_count = std::min(CombatUnit::MAX_STACK_COUNT, target->stack_count + count);
  target->set_squad_members(members);
}

bool BuyBoardOps::absorb(CombatEngine& engine, CombatUnit* source, CombatUnit* target) {
  if (!source || !target || source == target || !source->is_alive() || !target->is_alive()) return false;
  if (source->side != target->side) return false;
  // The target carries the passive here, whereas for a graft it is the source.
  const AbilityData* fuse = _first_passive(target, {"FUSE_ALLIES"});
  if (!fuse) return false;

  const auto [a, h] = BuyBoardEffects::stat_pair(fuse->string_value, fuse->effect_value);
  // Negative attack or health of the source counts as 0, so a weakened source does not pull the
  // target down. A 4/5 target with a 1/1 pair that takes in a 3/2 unit becomes 8/8.
  target->attack = clamp_int(int64_t{target->attack} + std::max(0, source->attack) + a);
  target->max_health = clamp_int(int64_t{target->max_health} + std::max(1, source->max_health) + h);
  target->health = clamp_int(int64_t{target->health} + std::max(0, source->health) + h);
  _add_status_int(target, FUSED_COPIES, 1);
  // Set before the source is consumed, because the ON_ALLY_FUSED reactions run in that step and
  // must not meet numbers from an earlier fusion.
  target->set_status_int(FUSION_SHARED, 0);
  target->set_status_int(FUSION_DISTINCT, 0);
  target->set_status_int(FUSION_KEYWORDS, 0);

  _consume_fed_source(engine, source, target, "merged", Dict::object());
  return true;
}

bool BuyBoardOps::can_graft(const CombatUnit* source, const CombatUnit* target) {
  if (!source || !target || source == target || !source->is_alive() || !target->is_alive()) return false;
  // The uid test also catches a copy of the target at another address. Two units of the same card
  // cannot be grafted.
  if (source->uid == target->uid || source->card_id == target->card_id || source->side != target->side) return false;
  const AbilityData* ability = _first_passive(source, {"GRAFT_ALLIES"});
  // The filter is judged on the target, with the unit to be given up as its reference.
  return ability && CombatEffects::unit_matches(target, source, ability->filter);
}

bool BuyBoardOps::graft(CombatEngine& engine, CombatUnit* source, CombatUnit* target) {
  if (!can_graft(source, target)) return false;
  // Cannot be null here, as can_graft has just found the same passive.
  const AbilityData* ability = _first_passive(source, {"GRAFT_ALLIES"});

  const auto [a, h] = BuyBoardEffects::stat_pair(ability->string_value, ability->effect_value);
  target->attack = clamp_int(int64_t{target->attack} + a);
  target->max_health = clamp_int(int64_t{target->max_health} + h);
  target->health = clamp_int(int64_t{target->health} + h);

  int transferred = 0;
  // Only keywords of the source's card pass over, not those it gained later, and one the target
  // already has is not counted.
  for (const std::string& tag : CombatUnit::card_tags(source->card_data.get())) {
    if (target->has_tag(tag)) continue;
    target->add_tag(tag);  // a new carapace comes with its shell raised
    ++transferred;
  }
  // The same value also feeds the stat pair above. Mutations are counted by how much the tag list
  // grows, so one that adds no tag leaves the number alone: two new keywords and two mutations,
  // one of them adding a tag, give 3.
  for (int i = 0; i < ability->effect_value; ++i) {
    const size_t before = target->tag_list().size();
    BuyBoardEffects::apply_random_mutation(engine, target);
    const size_t after = target->tag_list().size();
    if (after > before) transferred += static_cast<int>(after - before);
  }
  _add_status_int(target, FUSED_COPIES, 1);
  target->set_status_int(FUSION_SHARED, 0);
  target->set_status_int(FUSION_DISTINCT, 0);
  target->set_status_int(FUSION_KEYWORDS, transferred);

  Dict extra = Dict::object();
  extra["keywords"] = transferred;
  _consume_fed_source(engine, source, target, "grafted", extra);
  return true;
}

CombatUnit* BuyBoardOps::join_squad(CombatEngine& engine, const std::string& card_id, CombatUnit* target) {
  if (!target || !target->is_alive()) return target;
  CombatUnit fresh = new_unit(engine, card_id);
  // An unknown card would add an empty creature to the squad.
  if (!fresh.card_data) return target;
  // The newcomer does not become a unit on the board, so its side and auras are set by hand before
  // its stats are added; otherwise the squad would miss the auras' part.
  fresh.side = target->side;
  CombatEffects::apply_auras(engine, &fresh);

  target->health = clamp_int(int64_t{target->health} + fresh.health);
  target->attack = clamp_int(int64_t{target->attack} + fresh.attack);
  target->max_health = clamp_int(int64_t{target->max_health} + std::max(1, fresh.max_health));
  add_copies(target, fresh.stack_count);

  _emit_updated(engine, *target, "merged");
  // The newcomer has no unit of its own to enter with, so the spawn and play triggers resolve on
  // the whole squad.
  enter(engine, target);
  return target;
}

CombatUnit* BuyBoardOps::split(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !unit->is_alive() || unit->stack_count < 2) return nullptr;
  CombatState& state = engine.state;
  // Tested before any change, because the creature taken out would have nowhere to go.
  if (state.first_empty_slot(unit->side) < 0) return nullptr;
  // The departing creature must be a real unit of the card, or the squad
  // would shrink for nothing.
  CombatUnit fresh = new_unit(engine, unit->card_id);
  if (!fresh.card_data) return nullptr;

  const int n = unit->stack_count;
  const std::vector<std::vector<std::string>> members = unit->squad_members();
  // Division rounds down and the rest stays with the squad: 7 attack and 10 health among 3
  // creatures send off 2/3 and keep 5/7. The departing creature gets at least 1 health, since
  // place refuses a unit that is not alive.
  const int attack_share = unit->attack / n;
  const int max_share = std::max(1, unit->max_health / n);
  const int health_share = std::max(1, unit->health / n);

  unit->attack = std::max(0, unit->attack - attack_share);
  unit->max_health = std::max(1, unit->max_health - max_share);
  // Max health is lowered first because it is the upper bound here; its own minimum of 1 keeps the
  // two bounds in order.
  unit->health = std::clamp(unit->health - health_share, 1, unit->max_health);
  unit->stack_count = n - 1;

  // The last creature leaves. This line and the next need squad_members to return at least one
  // list.
  const std::vector<std::string>& departing = members.back();
  const std::vector<std::vector<std::string>> staying(members.begin(), members.end() - 1);
  for (const std::string& tag : unit->gained_tags()) {
    // A gained tag stays only if a staying creature brought it. One that belonged to the departing
    // creature alone leaves the squad and goes along with it.
    const bool kept = std::any_of(staying.begin(), staying.end(),
                                  [&tag](const std::vector<std::string>& list) { return contains(list, tag); });
    if (!kept) _remove_tag_with_shell(unit, tag);
  }
  unit->set_squad_members(staying);
  _emit_updated(engine, *unit, "split");

  // The fresh unit starts with its card's tags, so those the squad has lost are taken off, or
  // splitting would bring them back. The departing creature's own tags follow after this, since
  // the loop would otherwise remove them again.
  for (const std::string& tag : fresh.tag_list())
    if (!unit->has_tag(tag)) _remove_tag_with_shell(&fresh, tag);
  for (const std::string& tag : departing) fresh.add_tag(tag);
  fresh.attack = attack_share;
  fresh.health = health_share;
  fresh.max_health = max_share;
  // Base values come from the squad and not from the fresh card, because fusion_part measures
  // bonuses against them.
  fresh.base_attack = unit->base_attack;
  fresh.base_health = unit->base_health;
  // Hero auras already counted in the shares must not be given again.
  for (const UnitKeywords::Entry& entry : unit->statuses())
    if (text::starts_with(entry.first, "aura_")) fresh.set_status(entry.first, true);

  // Going through place means the departing creature enters like a new one, with its spawn and
  // play triggers.
  return place(engine, std::move(fresh), unit->side, -1);
}

// ===================================================================== fusing, selling

BuyBoardOps::FusionPart BuyBoardOps::fusion_part(const CombatUnit& unit, int pairs) {
  // Works out what a number of creatures takes out of a squad: their base values and the same
  // portion of everything above base. For 2 out of 3 creatures with base attack 2 and a total of
  // 12, the bonus is (12 - 6) * 2 / 3 = 4 and the share 2 * 2 + 4 = 8. Below base the bonus turns
  // negative.
  FusionPart part;
  const int64_t n = std::max(1, unit.stack_count);
  const int64_t ba = unit.base_attack;
  const int64_t bh = unit.base_health;
  const int64_t bm = std::max<int64_t>(1, bh);
  // Products before the division, which truncates toward zero.
  part.attack_bonus = clamp_int((unit.attack - ba * n) * pairs / n);
  part.health_bonus = clamp_int((unit.health - bh * n) * pairs / n);
  part.max_bonus = clamp_int((unit.max_health - bm * n) * pairs / n);
  part.attack = clamp_int(ba * pairs + part.attack_bonus);
  part.health = clamp_int(bh * pairs + part.health_bonus);
  part.max_health = clamp_int(bm * pairs + part.max_bonus);
  std::vector<std::vector<std::string>> members = unit.squad_members();
  // The share takes the first members; fuse leaves the ones from this index on to the remainder.
  if (static_cast<int>(members.size()) > pairs) members.resize(static_cast<size_t>(std::max(0, pairs)));
  part.members = std::move(members);
  return part;
}

CombatUnit* BuyBoardOps::fuse(CombatEngine& engine, CombatUnit* a, CombatUnit* b, const std::string& result_id,
                              int slot) {
  if (!a || !b || a == b || !a->is_alive() || !b->is_alive() || a->side != b->side) return nullptr;
  const CombatCatalog* catalog = engine.state.catalog.get();
  // A result the catalogue lacks would turn both units into a bare,
  // lifeless record; the fusion is refused and the board stays as it was.
  CardPtr card = catalog ? catalog->get_card(result_id) : nullptr;
  if (!card || card->is_consumable) return nullptr;

  const int side = b->side;
  // Each result creature uses one from either side: squads of 3 and 2 give a fused squad of 2 and
  // leave 1 behind.
  const int pairs = std::max(1, std::min(a->stack_count, b->stack_count));
  // Shares and gained tags are read now, because the steps below remove units and shrink the
  // remainder.
  const FusionPart share_a = fusion_part(*a, pairs);
  const FusionPart share_b = fusion_part(*b, pairs);
  const std::vector<std::string> gained_a = a->gained_tags();
  const std::vector<std::string> gained_b = b->gained_tags();

  // At most one side has creatures left, as pairs is the smaller count. The remainder keeps its
  // slot and the result takes that of the used-up unit; the slot argument counts only when both
  // are used up.
  CombatUnit* remainder = a->stack_count > pairs ? a : (b->stack_count > pairs ? b : nullptr);
  const int fused_slot = remainder == a ? b->slot : (remainder == b ? a->slot : slot);

  if (remainder) {
    const FusionPart& share = remainder == a ? share_a : share_b;
    const std::vector<std::vector<std::string>> before = remainder->squad_members();
    engine.remove_unit(remainder == a ? b : a, CombatEvent::REMOVED_FUSED);
    // The share includes its part of the bonus, so the bonus is not left behind and counted twice.
    // The lower bounds keep the remainder alive with at least 1 health.
    remainder->attack = std::max(0, remainder->attack - share.attack);
    remainder->max_health = std::max(1, remainder->max_health - share.max_health);
    remainder->health = std::clamp(remainder->health - share.health, 1, remainder->max_health);
    remainder->stack_count -= pairs;
    // Skips the members that went into the share, which needs the list to hold at least that many.
    remainder->set_squad_members(std::vector<std::vector<std::string>>(before.begin() + pairs, before.end()));
    _emit_updated(engine, *remainder, "fusion_remainder");
  } else {
    engine.remove_unit(a, CombatEvent::REMOVED_FUSED);
    engine.remove_unit(b, CombatEvent::REMOVED_FUSED);
  }

  CombatUnit fused = new_unit(engine, result_id);
  fused.stack_count = pairs;
  // The result's own card gives the base and the two units add only their bonuses: 2 pairs of a
  // card with 5 attack and bonuses of 4 and 1 give 5 * 2 + 4 + 1 = 15.
  fused.attack =
      std::max(0, clamp_int(int64_t{card->base_attack} * pairs + share_a.attack_bonus + share_b.attack_bonus));
  // At least 1 for each creature, which also keeps the bounds of the clamp below in order.
  fused.max_health =
      std::max(pairs, clamp_int(int64_t{card->max_health} * pairs + share_a.max_bonus + share_b.max_bonus));
  fused.health = std::clamp(clamp_int(int64_t{card->base_health} * pairs + share_a.health_bonus + share_b.health_bonus),
                            1, fused.max_health);
  // Tags gained by either unit pass to the result. The keywords of their cards do not; they are
  // only counted further down.
  for (const std::vector<std::string>* gained : {&gained_a, &gained_b})
    for (const std::string& tag : *gained)
      if (!fused.has_tag(tag)) fused.add_tag(tag);

  std::vector<std::vector<std::string>> members;
  for (int i = 0; i < pairs; ++i) {
    std::vector<std::string> list;
    // Creature i joins the lists of member i from both shares, with each tag once; a share that
    // has no such member adds nothing.
    for (const std::vector<std::vector<std::string>>* side_members : {&share_a.members, &share_b.members}) {
      if (i >= static_cast<int>(side_members->size())) continue;
      for (const std::string& tag : (*side_members)[static_cast<size_t>(i)])
        if (!contains(list, tag)) list.push_back(tag);
    }
    members.push_back(std::move(list));
  }
  fused.set_squad_members(members);

  // The three fusion numbers are set before place, because the result's spawn and play triggers
  // already run inside it.
  fused.set_status_int(FUSION_SHARED, ElementalFusion::shared_count(a->card_id, b->card_id));
  fused.set_status_int(FUSION_DISTINCT, ElementalFusion::distinct_count(a->card_id, b->card_id));
  std::vector<std::string> keywords;
  for (const CardData* source_card : {a->card_data.get(), b->card_data.get()})
    for (const std::string& tag : CombatUnit::card_tags(source_card))
      if (tag != "token" && !contains(keywords, tag)) keywords.push_back(tag);
  fused.set_status_int(FUSION_KEYWORDS, static_cast<int64_t>(keywords.size()));

  CombatUnit* placed = place(engine, std::move(fused), side, fused_slot);
  // The allies react after the result's own triggers, and only if it was placed.
  if (placed) CombatEffects::react_to_ally(engine, placed, ON_ALLY_FUSED);
  return placed;
}

void BuyBoardOps::sell(CombatEngine& engine, CombatUnit* unit, int price) {
  // Gold only for a unit that actually leaves the board.
  if (!unit || !unit->is_alive()) return;
  // Read before the removal, as the gold is granted afterwards. A price of 0 or less pays nothing,
  // yet the unit still leaves.
  const int side = unit->side;
  engine.remove_unit(unit, CombatEvent::REMOVED_SOLD);
  if (price > 0) engine.grant_gold(side, price);
}

// ===================================================================== consumables and play targets

std::string BuyBoardOps::play_target_rule(const CardData* card) {
  // The first matching ability gives the rule. An empty result can mean no such ability or one
  // without a filter, so needs_play_target is the one to ask whether a target is required.
  for (const AbilityData& ability : abilities_of(card))
    if (trigger_of(ability) == ON_PLAY && _targets_chosen_ally(ability)) return ability.filter;
  return "";
}

void BuyBoardOps::consume(CombatEngine& engine, int side, const CardPtr& card, const CombatUnit* chosen) {
  if (!card || !CombatState::is_side(side)) return;
  CombatUnit source = _item_source(engine, side, card);
  if (chosen) engine.chosen_ally_uid = chosen->uid;
  // Read once before the loop, so a card whose effects change the repeat count does not alter its
  // own run.
  const int repeats = engine.trigger_repeats(side, ON_PLAY);
  for (const AbilityData& ability : card->abilities) {
    if (trigger_of(ability) != ON_PLAY) continue;
    for (int i = 0; i < repeats; ++i) _execute(engine, &source, ON_PLAY, ability);
  }
  // Reset so that later effects do not act on this choice.
  engine.chosen_ally_uid = -1;
}

std::vector<CombatUnit*> BuyBoardOps::consumable_targets(CombatEngine& engine, int side, const CardPtr& card) {
  if (!card || !CombatState::is_side(side)) return {};
  const CombatUnit source = _item_source(engine, side, card);
  return BuyBoardEffects::filter_units(engine.state.living_units(side), &source, play_target_rule(card.get()));
}

std::vector<CombatUnit*> BuyBoardOps::play_targets(CombatEngine& engine, const CombatUnit* source) {
  if (!source) return {};
  std::vector<CombatUnit*> others;
  // A unit cannot choose itself. The uid is compared as well, so this also holds when the source
  // is a copy of a placed unit.
  for (CombatUnit* unit : engine.state.living_units(source->side))
    if (unit != source && unit->uid != source->uid) others.push_back(unit);
  return BuyBoardEffects::filter_units(others, source, play_target_rule(source->card_data.get()));
}

bool BuyBoardOps::consume_for_bot(CombatEngine& engine, int side, const CardPtr& card, const CombatUnit* preferred) {
  if (!card || !CombatState::is_side(side)) return false;
  const CombatUnit* chosen = nullptr;
  // An item that needs a target and finds none is refused before it has any effect. A preferred
  // unit that fits is taken without a draw, so the generator moves on only when the choice is left
  // to it.
  if (needs_play_target(card.get())) {
    const std::vector<CombatUnit*> fitting = consumable_targets(engine, side, card);
    if (fitting.empty()) return false;
    if (contains_unit(fitting, preferred))
      chosen = preferred;
    else
      chosen = fitting[static_cast<size_t>(engine.state.rng.randi_range(0, static_cast<int64_t>(fitting.size()) - 1))];
  }
  // Tested before consume, so a summoning item is not used on a full board.
  if (consumable_needs_slot(card.get()) && engine.state.first_empty_slot(side) < 0) return false;
  consume(engine, side, card, chosen);
  return true;
}

bool BuyBoardOps::needs_play_target(const CardData* card) {
  for (const AbilityData& ability : abilities_of(card))
    if (trigger_of(ability) == ON_PLAY && _targets_chosen_ally(ability)) return true;
  return false;
}

bool BuyBoardOps::consumable_needs_slot(const CardData* card) {
  for (const AbilityData& ability : abilities_of(card)) {
    // Abilities with other triggers are passed over, as consume does not run them.
    if (trigger_of(ability) != ON_PLAY) continue;
    const std::string effect = effect_of(ability);
    if (effect == "SUMMON" || effect == "SPAWN_TOKEN") return true;
  }
  return false;
}

void BuyBoardOps::resolve_chosen_play(CombatEngine& engine, CombatUnit* source, CombatUnit* chosen) {
  if (!source || !chosen || source == chosen || source->uid == chosen->uid) return;
  if (!source->is_alive() || !chosen->is_alive() || source->side != chosen->side) return;
  // Runs only the play abilities that name a chosen ally, with the placed unit itself as source.
  engine.chosen_ally_uid = chosen->uid;
  const int repeats = engine.trigger_repeats(source->side, ON_PLAY);
  for (const AbilityData& ability : abilities_of(source->card_data.get())) {
    if (trigger_of(ability) != ON_PLAY || !_targets_chosen_ally(ability)) continue;
    // Each ability tests the chosen unit against its own filter, while play_target_rule offers
    // targets by the first ability alone. With two such abilities, one may run and the other be
    // skipped.
    if (!CombatEffects::unit_matches(chosen, source, ability.filter)) continue;
    for (int i = 0; i < repeats; ++i) _execute(engine, source, ON_PLAY, ability);
  }
  engine.chosen_ally_uid = -1;
}

int BuyBoardOps::mutation_drafts(const CardData* card) {
  for (const AbilityData& ability : abilities_of(card)) {
    if (trigger_of(ability) != ON_PLAY || effect_of(ability) != "DRAFT_MUTATIONS") continue;
    // The first such ability decides: a value of 3 gives 3 drafts, and 0 or less takes the
    // default. A card without one gives 0.
    return ability.effect_value > 0 ? ability.effect_value : DEFAULT_MUTATION_DRAFTS;
  }
  return 0;
}
