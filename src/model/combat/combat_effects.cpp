/*
 * Answers what a unit's abilities and filter rules say about it, runs the reactions when a unit
 * joins a side, and restores units when the fight ends. An entry applies auras first, then lets
 * allies react, then runs the hero passive. Reactions can change the board, so these loops keep
 * uids and look the units up again before each step. The clean-up removes expiring summons first,
 * then takes temporary stats, tags and statuses back from the survivors, in an order that affects
 * the final numbers.
 */
#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/saturating.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"

namespace {

// A whole number from a filter token; 0 when it is none.
int token_number(const std::string& text_value) {
  int64_t value = 0;
  // A filter such as "max_tier:x" thus reads as a limit of 0.
  if (!DetRng::parse_decimal(text::trim(text_value), value)) return 0;
  return static_cast<int>(std::clamp<int64_t>(value, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

// Expects a unit that is not null and a token already trimmed and lower-cased, as unit_matches()
// passes it. Without a source, "ally", "enemy" and "adjacent" do not hold, so their negations do.
// An unknown token does not hold either, and so makes a rule that contains it fail.
bool token_holds(const CombatUnit* unit, const CombatUnit* source, const std::string& token) {
  if (token.empty()) return true;
  if (token[0] == '!') {
    // "! tag:x" reads as "!tag:x"; a lone "!" never holds.
    const std::string negated = text::trim(std::string_view(token).substr(1));
    // The rest goes through the same test, so "!!wounded" means the same as "wounded".
    return !negated.empty() && !token_holds(unit, source, negated);
  }
  if (token == "ally") return source && unit->side == source->side;
  if (token == "enemy") return source && unit->side != source->side;
  if (token == "wounded") return unit->health < unit->max_health;
  if (token == "adjacent")
    return source && source->side == unit->side &&
           std::abs(CombatEffects::board_slot(unit) - CombatEffects::board_slot(source)) == 1;
  const size_t colon = token.find(':');
  if (colon == std::string::npos) return false;
  // The colon stays in the head, so a bare "tag" is an unknown token and not a tag test with an
  // empty key.
  const std::string head = token.substr(0, colon + 1);
  const std::string key = token.substr(colon + 1);
  if (head == "faction:") return unit->faction_key == key;
  if (head == "tag:") return unit->has_tag(key) || unit->has_status(key);
  if (head == "no_tag:") return !unit->has_tag(key) && !unit->has_status(key);
  // The rule's text was lower-cased, so the id has to be lowered as well to match it.
  if (head == "card:") return text::lower(unit->card_id) == key;
  if (head == "max_tier:") return unit->card_data && unit->card_data->tier <= token_number(key);
  return false;
}

bool erase_prefixed(CombatUnit* unit, const char* prefix) {
  // Keys are copied out first, because erasing while walking the statuses could invalidate the
  // iteration.
  std::vector<StatusKey> doomed;
  for (const auto& entry : unit->statuses())
    if (text::starts_with(entry.first, prefix)) doomed.push_back(entry.first);
  for (const StatusKey& key : doomed) unit->erase_status(key);
  return !doomed.empty();
}

// Steps of the clean-up that touch one unit; answers whether it changed.
bool clean_unit(CombatUnit* u, bool keeps_buffs) {
  bool changed = false;
  // Its result is dropped, so losing this status alone does not count as a change and causes no
  // update event.
  u->erase_status("veiled");
  // The erase stands left of the ||, so it runs even when changed is already true; the other way
  // round it would be skipped.
  changed = u->erase_status("streak") || changed;
  changed = u->remove_tag(CombatEffects::DROWNED) || changed;
  if (!u->poison_stacks.empty() || u->has_tag("poisoned")) {
    u->poison_stacks.clear();
    u->remove_tag("poisoned");
    changed = true;
  }
  // Both values are read before either status is erased, since the pointers refer to the stored
  // entries.
  const StatusValue* buff_attack = u->status("combat_buff_attack");
  const StatusValue* buff_health = u->status("combat_buff_health");
  if (buff_attack || buff_health) {
    // A buff read back from a snapshot may hold any 64-bit number: taken back saturating.
    const int ta = keeps_buffs || !buff_attack ? 0 : sat::clamp(buff_attack->value);
    // A side that keeps its buffs takes back 0: the statuses go, but the raised stats stay.
    const int th = keeps_buffs || !buff_health ? 0 : sat::clamp(buff_health->value);
    u->erase_status("combat_buff_attack");
    u->erase_status("combat_buff_health");
    // Attack stops at 0 and maximum health at 1. Health is capped, not reduced by the buff: with a
    // buff of 4, a unit at 5 of 6 ends at 2 of 2, while one at 1 of 6 ends at 1 of 2.
    u->attack = std::max(0, sat::sub(u->attack, ta));
    u->max_health = std::max(1, sat::sub(u->max_health, th));
    u->health = std::min(u->health, u->max_health);
    changed = true;
  }
  // Given back after the buff was taken and attack was held at 0. With attack 1, buff 3 and loss 2
  // the result is 2; adding the loss first would give 0.
  const int64_t loss = u->status_int("drowned_attack_loss", 0);
  if (loss > 0) {
    u->attack += static_cast<int>(loss);
    changed = true;
  }
  u->erase_status("drowned_attack_loss");

  // Only keys of the two prefixes below are touched.
  std::vector<StatusKey> keys;
  // Copied before the next loop, which erases statuses and changes tags as it goes.
  for (const auto& entry : u->statuses())
    if (text::starts_with(entry.first, "combat_")) keys.push_back(entry.first);
  const std::string lost_prefix = "combat_lost_";
  const std::string only_prefix = CombatEffects::COMBAT_ONLY_PREFIX;
  for (const StatusKey& key : keys) {
    if (text::starts_with(key, lost_prefix)) {
      u->erase_status(key);
      // The rest of the key is the name of the tag to restore: "combat_lost_x" puts the tag "x"
      // back.
      u->add_tag(key.view().substr(lost_prefix.size()));
      changed = true;
    } else if (text::starts_with(key, only_prefix)) {
      // The name is copied out of the key and then removed both as a tag and as a status, as it
      // may be held in either form.
      const std::string named(key.view().substr(only_prefix.size()));
      u->erase_status(key);
      u->remove_tag(named);
      u->erase_status(named);
      if (named == CombatUnit::CARAPACE_TAG) u->break_carapace();
      if (named == "inspiration") {
        // The second strike came with the keyword; it must not outlast the fight.
        u->max_attacks = u->card_data ? std::max(1, u->card_data->max_attacks) : 1;
        // Attacks left are lowered to the restored maximum but not refilled.
        u->attacks_left = std::min(u->attacks_left, u->max_attacks);
      }
      changed = true;
    }
  }
  return changed;
}

}  // namespace

const CombatUnit* CombatEffects::legion_of(const CombatState& state, int side) {
  // The first living unit with a truthy status wins, in the order living_units() gives.
  for (const CombatUnit* unit : state.living_units(side)) {
    const StatusValue* v = unit->status(LEGION);
    if (v && v->truthy()) return unit;
  }
  return nullptr;
}

CombatUnit* CombatEffects::legion_of(CombatState& state, int side) {
  // The cast is sound because the caller's state is not const here; the const overload does the
  // search.
  return const_cast<CombatUnit*>(legion_of(static_cast<const CombatState&>(state), side));
}

// ================================================================== queries

bool CombatEffects::has_effect(const CombatUnit* unit, std::string_view effect, std::string_view trigger) {
  if (!unit || !unit->card_data) return false;
  for (const AbilityData& a : unit->card_data->abilities)
    if (a.trigger_label_is(trigger) && a.trimmed_effect_label_is(effect)) return true;
  return false;
}

// The commas mean "and": "ally, !wounded" asks for an unhurt unit on the source's side. A blank
// rule accepts any unit that is not null, and empty pieces, as in "ally,,wounded", are skipped.
bool CombatEffects::unit_matches(const CombatUnit* unit, const CombatUnit* source, const std::string& rule) {
  if (trimmed(rule).empty()) return unit != nullptr;
  if (!unit) return false;
  // Asked for every unit a count or filter looks at: the comma-separated
  // pieces are read in place, one token text reused.
  std::string_view rest = rule;
  std::string token;
  for (;;) {
    const size_t comma = rest.find(',');
    token.assign(trimmed(rest.substr(0, comma)));
    for (char& c : token) c = text::ascii_lower(c);
    if (!token.empty() && !token_holds(unit, source, token)) return false;
    if (comma == std::string_view::npos) return true;
    rest.remove_prefix(comma + 1);
  }
}

std::string_view CombatEffects::trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && text::is_blank(s[b])) ++b;
  while (e > b && text::is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A dead unit answers with the slot it died in, so adjacency can still be judged. The fallback is
// -10, not -1, because -1 would look adjacent to slot 0.
int CombatEffects::board_slot(const CombatUnit* unit) {
  if (!unit) return -10;
  if (unit->slot >= 0) return unit->slot;
  if (unit->death_slot >= 0) return unit->death_slot;
  return -10;
}

CombatEffects::CountersUsed CombatEffects::counters_used(const CombatUnit* unit) {
  if (!unit || !unit->card_data) return CountersUsed{};
  return counters_used(*unit->card_data);
}

CombatEffects::CountersUsed CombatEffects::counters_used(const CardData& card) {
  CountersUsed used;
  for (const AbilityData& a : card.abilities) {
    if (text::starts_with(a.condition, "streak:")) used.streak = true;
    if (text::starts_with(a.per, "fallen:")) used.fallen = true;
    if (text::starts_with(a.per, "blood:")) used.spilled = true;
  }
  return used;
}

CombatEffects::CountersUsed CombatEffects::counters_used(const CombatState& state, const CombatUnit* unit) {
  if (!unit || !unit->card_data) return CountersUsed{};
  // Uses the answers stored with the compiled card when the catalogue has an entry for it;
  // otherwise the card's condition and count texts are scanned.
  if (const CompiledCard* c = state.catalog ? state.catalog->compiled_card(*unit) : nullptr)
    return CountersUsed{c->counts_streak, c->counts_fallen, c->counts_spilled};
  return counters_used(*unit->card_data);
}

std::vector<int> CombatEffects::poison_healer_sides(const CombatEngine& engine) {
  std::vector<int> sides;
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B})
    if (engine.side_has_rule(side, "POISON_HEALS_HERO")) sides.push_back(side);
  return sides;
}

// ==================================================== reactions and entry

void CombatEffects::react_to_ally(CombatEngine& engine, CombatUnit* unit, std::string_view trigger) {
  // The pointer must be the very unit the state holds under this uid; one that has died, left or
  // been replaced causes no reactions.
  if (!unit || !unit->is_alive() || engine.state.get_unit(unit->uid) != unit) return;
  if (!engine.state.may_have_abilities(unit->side)) return;
  const int bit = CombatCatalog::trigger_bit(trigger);
  if (!engine.state.side_may_fire(unit->side, bit)) return;
  // Saved and put back at the end, so a reaction that leads to another entry does not leave the
  // outer one with the wrong uid.
  const int saved = engine.entered_uid;
  engine.entered_uid = unit->uid;
  std::vector<int> allies;  // taken once; units without abilities have nothing to resolve
  engine.state.for_each_living(unit->side, [&](const CombatUnit& u) {
    if (u.uid != unit->uid && u.card_data && !u.card_data->abilities.empty()) allies.push_back(u.uid);
  });
  // Looked up afresh each time, since an earlier reaction may have killed or removed this ally.
  // Units that join meanwhile are not in the list and do not react to this entry.
  for (int uid : allies) {
    CombatUnit* ally = engine.state.get_unit(uid);
    if (ally && ally->is_alive()) engine.resolve_trigger(ally, trigger, bit);
  }
  engine.entered_uid = saved;
}

void CombatEffects::on_unit_entered(CombatEngine& engine, CombatUnit* unit) {
  if (!unit) return;
  // Comes before the reactions, so these see the board with the auras applied.
  BoardAuras::apply(engine, unit);
  react_to_ally(engine, unit, "ON_ALLY_ENTERED");
  CombatState& state = engine.state;
  // Entries before the start or after the end of the fight stop here: allies have had
  // ON_ALLY_ENTERED, but the summon trigger and the hero passive do not run. The check stands
  // after the first reactions because they may have ended the fight.
  if (!state.started || state.is_over) return;
  static const int SUMMONED_BIT = CombatCatalog::trigger_bit("ON_ALLY_SUMMONED");
  // The first round of reactions may have killed the unit. The summon trigger is then skipped, but
  // the hero passive below still runs.
  if (unit->is_alive() && state.side_may_fire(unit->side, SUMMONED_BIT)) {
    const int saved = engine.entered_uid;
    engine.entered_uid = unit->uid;
    std::vector<int> allies;
    for (const CombatUnit* u : state.living_units(unit->side))
      if (u->uid != unit->uid) allies.push_back(u->uid);
    for (int uid : allies) {
      CombatUnit* ally = state.get_unit(uid);
      if (ally && ally->is_alive()) engine.resolve_trigger(ally, "ON_ALLY_SUMMONED", SUMMONED_BIT);
    }
    engine.entered_uid = saved;
  }
  Dict context = Dict::object();
  context["uid"] = unit->uid;
  context["slot"] = unit->slot;
  HeroPassives::run(engine, unit->side, "UNIT_SUMMONED_IN_COMBAT", context);
}

void CombatEffects::clear_combat_statuses(CombatEngine& engine) {
  CombatState& state = engine.state;
  // Asked before any summon is removed, so the answer reflects the sides as they stood when the
  // clean-up began.
  const std::array<bool, 2> keeps = {engine.side_has_rule(CombatState::SIDE_A, "KEEP_COMBAT_BUFFS"),
                                     engine.side_has_rule(CombatState::SIDE_B, "KEEP_COMBAT_BUFFS")};
  for (CounterMap& counters : state.counters) {
    std::vector<std::string> waiting;
    for (const auto& entry : counters)
      if (text::starts_with(entry.first, "join_wait:")) waiting.push_back(entry.first);
    for (const std::string& key : waiting) counters.erase(key);
  }
  // One list serves the three passes: expiring summons only leave it, and
  // nothing after them adds or removes a unit.
  std::vector<CombatUnit*> living = state.all_living_units();
  // Walks its own list, so removals from the state do not disturb the loop. The filter after it
  // still reads the removed units, so remove_unit() must leave the objects in place and no longer
  // alive.
  for (CombatUnit* u : living) {
    const StatusValue* v = u->status(COMBAT_SUMMON);
    if (v && v->truthy()) engine.remove_unit(u, CombatEvent::REMOVED_EXPIRED);
  }
  std::erase_if(living, [](const CombatUnit* u) { return !u->is_alive(); });
  for (CombatUnit* u : living) erase_prefixed(u, CombatEngine::LIMIT_COMBAT_PREFIX);
  for (CombatUnit* u : living) {
    // The mask keeps the index at 0 or 1, within the two-entry array.
    const bool keeps_buffs = keeps[static_cast<size_t>(u->side & 1)];
    // Sets both aura amounts to 0 before clean_unit() takes back the combat buffs, so the caps
    // there work on stats without the aura.
    if (u->status(BoardAuras::ADJACENT_AURA_ATTACK) || u->status(BoardAuras::ADJACENT_AURA_HEALTH)) BoardAuras::set_adjacent_aura(engine, u, 0, 0);
    const bool changed = clean_unit(u, keeps_buffs);
    // After the buffs are taken back, so the health comes back up to the restored maximum only.
    std::vector<std::string> hunger;
    // Collected as separate strings first, so the walk over the statuses is finished before
    // give_back_hunger() works on the unit.
    for (const auto& entry : u->statuses())
      if (text::starts_with(entry.first, Devouring::HUNGER_LOSS_PREFIX)) hunger.push_back(entry.first.str());
    for (const std::string& key : hunger) Devouring::give_back_hunger(engine, u, key);
    // Depends on what clean_unit() reported: dropped limits, a cleared aura or returned hunger do
    // not trigger this event by themselves.
    if (changed && engine.recording())
      engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *u, {{"reason", "combat_cleanup"}});
  }
}
