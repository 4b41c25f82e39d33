// The effect interpreter: reading an effect record, the per-count, the
// general recipient resolver, random picks and the visual-effect rule that
// every effect family shares. The families themselves live in
// combat_effects_<family>.cpp and are registered in combat_effects_table.cpp.
#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <limits>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/data/elemental_fusion.h"

namespace {

// Turns ability data into handler calls. Compiling reads a card's abilities into records, handler
// pointers and trigger bits ahead of the fight's many executions; execute then accepts either a
// compiled ability or a raw dictionary. When a per-count applies, run_record measures it on the
// current board and scales a copy of the record before calling the handler. Handlers in turn use
// the helpers below to resolve recipients, filter them, read stat pairs and pick at random. Picks
// draw from the random generator in the combat state, so the number and order of draws affect
// everything drawn later.
int clamp_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A whole number written in a per token: the digits it holds (a minus right
// before them counts), 0 when it holds none. Tokens are written by hand in
// card files, so stray letters must not make a count fail.
int64_t token_whole(std::string_view s) {
  // Digits are joined across anything between them: "a1b2" reads as 12, "-3" as -3 and "x" as 0.
  int64_t out = 0;
  bool negative = false;
  bool digits = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Only a minus directly before the first digit counts, so "3-4" reads as 34.
      if (!digits && i > 0 && s[i - 1] == '-') negative = true;
      digits = true;
      // Once the limit is reached further digits are dropped, which keeps a long run of digits
      // from overflowing.
      if (out < CombatUnit::SNAPSHOT_INT_LIMIT) out = out * 10 + (c - '0');
    }
  }
  return negative ? -out : out;
}

// "S" or "S:C" after a tally or gold head: amount / S (S below 1 reads as 1), capped at C when C > 0.
int64_t scaled_count(int64_t amount, std::string_view spec) {
  // With an amount of 10, "3" gives 3 and "3:2" gives 2. When there is no colon, substr up to npos
  // takes the whole text as the step.
  const size_t colon = spec.find(':');
  int64_t step = token_whole(spec.substr(0, colon));
  const int64_t cap = colon == std::string_view::npos ? 0 : token_whole(spec.substr(colon + 1));
  // Also guards the division below against a step of zero, which is what a token without digits
  // yields.
  if (step < 1) step = 1;
  // A negative amount counts as 0, so the result is not negative.
  int64_t count = std::max<int64_t>(0, amount) / step;
  if (cap > 0) count = std::min(count, cap);
  return count;
}

// On a match, rest is a view into token and is valid only as long as the text behind it; on a
// mismatch it is left untouched.
bool strip_head(std::string_view token, std::string_view head, std::string_view& rest) {
  if (!text::starts_with(token, head)) return false;
  rest = token.substr(head.size());
  return true;
}

// "cards:" + ids joined by "+": how many distinct ids stand among the source's other living units.
int count_listed_cards(CombatState& state, const CombatUnit& source, std::string_view list) {
  const std::string own = text::lower(source.card_id);
  std::vector<std::string> wanted;
  for (const std::string& piece : text::split(list, '+')) {
    const std::string id = text::lower(text::trim(piece));
    // The source's own id is dropped even if another copy of that card stands beside it, and a
    // repeated id is listed once.
    if (id.empty() || id == own || std::find(wanted.begin(), wanted.end(), id) != wanted.end()) continue;
    wanted.push_back(id);
  }
  const std::vector<CombatUnit*> others = CombatEffects::living_allies(state, source, false);
  int found = 0;
  // Ids are counted, not units: "a+b" with two units of b and none of a gives 1.
  for (const std::string& id : wanted)
    if (std::any_of(others.begin(), others.end(), [&](const CombatUnit* u) { return text::lower(u->card_id) == id; }))
      ++found;
  return found;
}

// The distinct elements among the source's living allies and the source
// itself: each card's elements are bits of one mask.
int count_elements(CombatState& state, const CombatUnit& source) {
  // Masks 011 and 110 merge into 111 and count as 3, so an element shared by several cards counts
  // once.
  int mask = 0;
  state.for_each_living(source.side, [&](const CombatUnit& u) { mask |= ElementalFusion::mask_of(u.card_id); });
  // An item source stands on no slot; it still counts itself.
  if (source.is_alive()) mask |= ElementalFusion::mask_of(source.card_id);
  return std::popcount(static_cast<unsigned>(mask));
}

int count_keywords(CombatState& state, const CombatUnit& source) {
  std::vector<const CombatUnit*> units;
  for (const CombatUnit* u : CombatEffects::living_allies(state, source, true)) units.push_back(u);
  // A living source that is not on the board is added by hand; comparing addresses keeps one that
  // is there from being added twice.
  if (source.is_alive() && std::none_of(units.begin(), units.end(), [&](const CombatUnit* u) { return u == &source; }))
    units.push_back(&source);
  int count = 0;
  // Counts the kinds of keyword present, not their bearers: three units with the same keyword add
  // 1.
  for (const char* keyword : CombatEffects::ABSORBED_KEYWORDS)
    if (std::any_of(units.begin(), units.end(), [&](const CombatUnit* u) { return u->has_tag(keyword); })) ++count;
  return count;
}

// The per-count applied to a record other than "RANDOM_ALLIES": value and an
// A/H payload grow by the count. The dictionary only feeds the visual-effect
// events, so a quiet fight leaves it as compiled.
void multiply_record(EffectRecord& effect, int times, bool recording) {
  // A count of 0 is not skipped: it turns the value and the pair into zeros and the handler still
  // runs.
  effect.value = clamp_int(static_cast<int64_t>(effect.value) * times);
  // "+1/+2" times 3 becomes "3/6". A payload without a slash, such as a status name, stays as it
  // is.
  if (effect.string_value.find('/') != std::string::npos) {
    const auto [a, h] = CombatEffects::stat_pair(effect.string_value, 0);
    effect.string_value = std::to_string(clamp_int(static_cast<int64_t>(a) * times)) + "/" +
                          std::to_string(clamp_int(static_cast<int64_t>(h) * times));
  }
  if (!recording) return;
  Dict& record = effect.record.own();
  // Events then show the multiplied numbers that the handler works with.
  record["value"] = effect.value;
  record["string_value"] = effect.string_value;
}

// The handlers' reading of an effect dictionary, before its per-count.
EffectRecord read_record(const Dict& ability) {
  EffectRecord effect;
  effect.effect = text::upper(text::trim(dict_str(ability, "effect", "")));
  effect.value = clamp_int(dict_int64(ability, "value", 0));
  effect.string_value = text::trim(dict_str(ability, "string_value", ""));
  // A missing target means SELF, but one that is present and blank stays empty, which lets a
  // handler apply its own default; inherit_stats, for example, then uses RANDOM_ALLY.
  effect.target = ability.contains("target") ? text::upper(text::trim(dict_str(ability, "target", ""))) : "SELF";
  effect.filter = text::trim(dict_str(ability, "filter", ""));
  effect.rule = text::trim(dict_str(ability, "recipient_filter", ""));
  // The recipient filter takes precedence; the general filter narrows the recipients only when
  // there is none.
  if (effect.rule.empty()) effect.rule = effect.filter;
  return effect;
}

// The per-count, the handler lookup and the call, shared by both forms of execute.
void run_record(CombatEngine& engine, CombatUnit& source, EffectRecord& effect, const std::string& per,
                EffectHandler handler) {
  if (!per.empty()) {
    const int count = CombatEffects::per_count(engine, &source, per);
    // The count is already worked into the record, so the events no longer carry the per token.
    if (engine.recording()) effect.record.own().erase("per");
    // Here the count says how many allies to pick and the strength of the effect stays unchanged;
    // for other targets it scales the strength.
    if (effect.target == "RANDOM_ALLIES")
      effect.pick_count = count;
    else
      multiply_record(effect, count, engine.recording());
  }
  // An unknown effect is logged and skipped, so a mistyped label in card data does not stop the
  // fight.
  if (!handler) {
    Log::warning(text::fmt("CombatEffects: unhandled effect '%s' on '%s'.", {effect.effect, source.card_id}));
    return;
  }
  handler(engine, source, effect);
}

bool whole_number(const std::string& s, int& out) {
  int64_t v = 0;
  // The range is checked in 64 bits before narrowing, and out is written only on success.
  if (s.empty() || !DetRng::parse_decimal(s, v) || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// ================================================================== execute

void CombatEffects::execute(CombatEngine& engine, CombatUnit* source, Dict ability) {
  if (!source) return;
  if (!ability.is_object()) ability = Dict::object();
  // The record and the per token have to be read before ability is moved into effect.record two
  // lines down.
  EffectRecord effect = read_record(ability);
  const std::string per = text::trim(dict_str(ability, "per", ""));
  effect.record = EffectRecordDict(std::move(ability));
  run_record(engine, *source, effect, per, handler_for(effect.effect));
}

void CombatEffects::execute(CombatEngine& engine, CombatUnit* source, const CompiledAbility& ability,
                            bool unfiltered) {
  if (!source) return;
  // The unfiltered record was read without the "filter" entry, so only a recipient_filter still
  // limits who is affected.
  const EffectRecord& compiled = unfiltered ? ability.record_unfiltered : ability.record;
  if (ability.per.empty() && ability.handler) {
    // Nothing to change: the handler reads the compiled record itself.
    ability.handler(engine, *source, compiled);
    return;
  }
  // A copy, because the per-count scales the record in place; working on the compiled one would
  // multiply it again at each execution.
  EffectRecord effect = compiled;
  run_record(engine, *source, effect, ability.per, ability.handler);
}

CompiledAbility CombatEffects::compile(const AbilityData& ability) {
  CompiledAbility c;
  c.trigger = ability.get_trigger_label();
  c.chosen_ally = text::upper(text::trim(ability.target_type)) == "CHOSEN_ALLY";
  c.adjacent_aura = BoardAuras::gives_adjacent_aura(ability);
  // Pair and count mode are worked out only for adjacent auras, so other abilities keep the
  // defaults of these fields.
  if (c.adjacent_aura) {
    c.aura_pair = stat_pair(ability.string_value, ability.effect_value);
    // As per_count reads it: a lower-cased "adjacent:" with no rule counts every living neighbour.
    std::string token(trimmed(ability.per));
    for (char& ch : token) ch = text::ascii_lower(ch);
    std::string_view rest;
    // Without a per token the aura applies once, a bare "adjacent:" counts living neighbours, and
    // a token with a rule such as "adjacent:x" is left to per_count.
    if (token.empty())
      c.aura_times = CompiledAbility::AuraTimes::ONCE;
    else if (strip_head(token, "adjacent:", rest) && trimmed(rest).empty())
      c.aura_times = CompiledAbility::AuraTimes::LIVING_NEIGHBOURS;
    else
      c.aura_times = CompiledAbility::AuraTimes::PER_COUNT;
  }
  c.veils_allies = BoardAuras::veils_allies(ability);
  c.passive = ability.trigger_label_is("PASSIVE");
  c.effect_label = text::upper(text::trim(ability.get_effect_label()));
  c.effect = ability.to_effect_dictionary();
  c.filter = text::trim(dict_str(c.effect, "filter", ""));
  c.per = text::trim(dict_str(c.effect, "per", ""));
  // Erasing "filter" before the second reading matters, because read_record would otherwise fall
  // back to it as the recipient rule.
  c.effect_unfiltered = c.effect;
  c.effect_unfiltered.erase("filter");
  c.record = read_record(c.effect);
  c.record_unfiltered = read_record(c.effect_unfiltered);
  c.handler = handler_for(c.record.effect);
  c.trigger_bit = CombatCatalog::trigger_bit(c.trigger);
  c.conditional = !text::trim(ability.condition).empty();
  c.doubles_trigger = ability.trigger_label_is("PASSIVE") && ability.effect_label_is("DOUBLE_TRIGGER");
  if (c.doubles_trigger) {
    // Reduced to its synonym in the same way for the label and the bit, so both name the same
    // trigger.
    c.doubled_trigger = TriggerResolver::trigger_synonym(text::upper(text::trim(ability.string_value)));
    c.doubled_trigger_bit = CombatCatalog::trigger_bit(c.doubled_trigger);
  }
  // The 0 stands for the ability's place, which is unknown here; compiling a whole card replaces
  // it with the real index.
  c.limit = AbilityConditions::limit_spec(ability.condition, 0);
  return c;
}

CompiledCard CombatEffects::compile(const CardData& card) {
  CompiledCard out;
  // Only the address is kept, so the card must outlive the compiled result.
  out.card = &card;
  out.ability_count = card.abilities.size();
  out.abilities.reserve(card.abilities.size());
  for (const AbilityData& ability : card.abilities) {
    CompiledAbility c = compile(ability);
    // A limit without a group counts the ability's own uses, by its place on the card.
    c.limit = AbilityConditions::limit_spec(ability.condition, static_cast<int>(out.abilities.size()));
    // A trigger without a bit in the catalog is negative and must not reach the shift, where it
    // would be undefined behaviour. Such an ability is still compiled and stored.
    if (c.trigger_bit >= 0) out.triggers |= uint64_t{1} << c.trigger_bit;
    out.passive = out.passive || c.passive;
    if (c.passive) out.passive_rules |= passive_rule_bit(c.effect_label);
    out.doubles_triggers = out.doubles_triggers || c.doubles_trigger;
    out.adjacent_aura = out.adjacent_aura || c.adjacent_aura;
    out.veils_allies = out.veils_allies || c.veils_allies;
    out.abilities.push_back(std::move(c));
  }
  const CountersUsed used = counters_used(card);
  out.counts_streak = used.streak;
  out.counts_fallen = used.fallen;
  out.counts_spilled = used.spilled;
  // Capabilities share the mask with the triggers, so one 64-bit word answers both kinds of
  // question. The capability bits must therefore stay distinct from the trigger bits of the
  // catalog.
  const auto capability = [&](bool holds, int bit) {
    if (holds) out.triggers |= uint64_t{1} << bit;
  };
  capability(out.doubles_triggers, CompiledCard::DOUBLES_TRIGGER_BIT);
  capability(out.adjacent_aura, CompiledCard::ADJACENT_AURA_BIT);
  capability(out.veils_allies, CompiledCard::VEILS_ALLIES_BIT);
  capability(used.streak || used.fallen || used.spilled, CompiledCard::READS_COUNTER_BIT);
  return out;
}

// ================================================================ per-count

int CombatEffects::per_count(CombatEngine& engine, const CombatUnit* source, const std::string& per) {
  if (!source) return 0;
  CombatState& state = engine.state;
  // The token is lower-cased as a whole, so heads and rules match whatever case the card uses.
  // Fixed words and heads are tested first, because what is left over at the end is taken as a
  // unit rule.
  std::string token(trimmed(per));
  for (char& c : token) c = text::ascii_lower(c);
  const int side = source->side;
  std::string_view rest;

  if (token == "elements") return count_elements(state, *source);
  if (token == "own_elements") return static_cast<int>(ElementalFusion::elements_of(source->card_id).size());
  if (token == "fusion_shared" || token == "fusion_distinct" || token == "fusion_keywords") {
    // These counts are stored as a status on the unit that has just entered, under the token's own
    // name; without such a unit they are 0.
    const CombatUnit* fused = state.get_unit(engine.entered_uid);
    return fused ? clamp_int(fused->status_int(token, 0)) : 0;
  }
  if (token == "keywords") return count_keywords(state, *source);
  if (strip_head(token, "cards:", rest)) return count_listed_cards(state, *source, rest);
  for (const std::string_view head : {std::string_view("fallen:"), std::string_view("blood:"), std::string_view("heart:")}) {
    if (!strip_head(token, head, rest)) continue;
    // The side is validated before it is used to look up a counter, and likewise before it indexes
    // the gold below.
    if (!CombatState::is_side(side)) return 0;
    // The head without its colon names the counter: "fallen:2:3" with a tally of 9 gives 4, capped
    // at 3.
    return clamp_int(scaled_count(state.counter(side, head.substr(0, head.size() - 1)), rest));
  }
  if (strip_head(token, "gold:", rest)) {
    if (!CombatState::is_side(side)) return 0;
    return clamp_int(scaled_count(state.gold[static_cast<size_t>(side)], rest));
  }
  if (strip_head(token, "adjacent:", rest)) {
    const std::string rule(rest);
    int count = 0;
    for (const CombatUnit* u : engine.adjacent_units(source))
      if (unit_matches(u, source, rule)) ++count;
    return count;
  }
  // Any other token is a rule tested on the source's living allies; the source itself is not
  // counted.
  int count = 0;
  for (const CombatUnit* u : living_allies(state, *source, false))
    if (unit_matches(u, source, token)) ++count;
  return count;
}

// ==================================================================== helpers

std::vector<CombatUnit*> CombatEffects::filter_units(const std::vector<CombatUnit*>& units, const CombatUnit* source,
                                                     const std::string& rule) {
  // A blank rule filters nothing and returns the list as it came; otherwise the order of the units
  // is kept.
  if (trimmed(rule).empty()) return units;
  std::vector<CombatUnit*> out;
  for (CombatUnit* unit : units)
    if (unit_matches(unit, source, rule)) out.push_back(unit);
  return out;
}

std::pair<int, int> CombatEffects::stat_pair(const std::string& payload, int value) {
  // Read for every aura and buff as it fires: the two halves are taken
  // in place (short texts, kept inline), no list of parts is built.
  std::string s;
  // Plus signs and blanks are dropped anywhere in the text, so "+2 / +3" reads as "2/3".
  for (char c : trimmed(payload))
    if (c != '+' && c != ' ' && c != '\t') s += c;
  const size_t slash = s.find('/');
  // No slash, or more than the two halves of "A/H".
  if (slash == std::string::npos || s.find('/', slash + 1) != std::string::npos) return {value, value};
  int a = 0;
  int h = 0;
  // Both halves must parse, otherwise neither is used: "2/x" with a value of 4 gives 4 and 4, not
  // 2 and 4.
  if (whole_number(s.substr(0, slash), a) && whole_number(s.substr(slash + 1), h)) return {a, h};
  return {value, value};
}

int CombatEffects::random_targets_count(const EffectRecord& effect) {
  int n = 0;
  // "3" asks for three targets, text that is not a whole number for two, and zero or a negative
  // number is raised to one.
  if (!whole_number(effect.string_value, n)) n = 2;
  return std::max(1, n);
}

// Zero or a negative value counts as not given and means 2.
int CombatEffects::lose_status_count(int value) { return value > 0 ? value : 2; }

std::vector<CombatUnit*> CombatEffects::living_allies(CombatState& state, const CombatUnit& source, bool with_source) {
  std::vector<CombatUnit*> out = state.living_units(source.side);
  // with_source only refrains from removing the source; it does not add one that is missing from
  // the board list, which is why count_keywords adds it itself.
  if (!with_source)
    out.erase(std::remove_if(out.begin(), out.end(), [&](const CombatUnit* u) { return u->uid == source.uid; }),
              out.end());
  return out;
}

std::vector<CombatUnit*> CombatEffects::living_enemies(CombatState& state, const CombatUnit& source) {
  return state.living_units(CombatState::opponent(source.side));
}

CombatUnit* CombatEffects::right_ally(CombatState& state, const CombatUnit& source, bool item_reaches_slot_zero) {
  // A source that died still has the slot it died in; a consumed item never had one.
  const int from = board_slot(&source);
  // Only the directly following slot is looked at: from slot 2 that is slot 3, and if it is empty
  // or its unit is dead the answer is null, not a unit further along.
  int slot = from + 1;
  // Without a board slot, the caller decides whether the source reaches the first slot or nobody.
  if (from < 0) {
    if (!item_reaches_slot_zero) return nullptr;
    slot = 0;
  }
  if (!CombatState::is_side(source.side) || slot >= state.slot_count(source.side)) return nullptr;
  CombatUnit* u = state.unit_at(source.side, slot);
  return u && u->is_alive() ? u : nullptr;
}

CombatUnit* CombatEffects::_pick(CombatState& state, const std::vector<CombatUnit*>& units) {
  // An empty pool returns before the generator is touched and uses up no draw, while a pool of one
  // still costs a draw.
  if (units.empty()) return nullptr;
  const int64_t i = state.rng.randi_range(0, static_cast<int64_t>(units.size()) - 1);
  return units[static_cast<size_t>(i)];
}

std::vector<CombatUnit*> CombatEffects::pick_up_to(CombatState& state, std::vector<CombatUnit*> units, int k) {
  std::vector<CombatUnit*> picked;
  // Units are drawn without being put back, so nobody is picked twice. If k exceeds the pool,
  // everyone is returned in drawn order; a k of 0 or less returns nobody and draws nothing.
  while (static_cast<int>(picked.size()) < k && !units.empty()) {
    const auto i = static_cast<size_t>(state.rng.randi_range(0, static_cast<int64_t>(units.size()) - 1));
    picked.push_back(units[i]);
    // Erasing keeps the order of the remaining units, which later draws depend on: swapping in the
    // last one would give other picks from the same seed.
    units.erase(units.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return picked;
}

// ============================================================ the resolver

std::vector<CombatUnit*> CombatEffects::_stat_recipients(CombatEngine& engine, CombatUnit& source,
                                                         const std::string& target_key, const std::string& rule) {
  CombatState& state = engine.state;
  const std::string target = text::upper(target_key);
  std::vector<CombatUnit*> out;
  // A uid kept on the engine or state may belong to a unit that has since died or gone, so it is
  // looked up afresh and only a living one is accepted.
  auto alive_at = [&](int uid) -> CombatUnit* {
    CombatUnit* u = state.get_unit(uid);
    return u && u->is_alive() ? u : nullptr;
  };
  auto own_other = [&](CombatUnit* u) { return u && u->side == source.side && u->uid != source.uid; };

  if (target == "KILLER") {
    // Unlike STRIKER and CHOSEN_ALLY, this is not limited to the source's side, so an enemy can be
    // the recipient.
    if (CombatUnit* u = alive_at(state.last_attacker_uid)) out.push_back(u);
  } else if (target == "STRIKER") {
    if (CombatUnit* u = alive_at(engine.hit_source_uid); own_other(u)) out.push_back(u);
  } else if (target == "SUMMONED") {
    if (CombatUnit* u = alive_at(engine.entered_uid)) out.push_back(u);
  } else if (target == "ALL_ALLIES" || target == "FRIENDLY_BOARD") {
    out = living_allies(state, source, true);
  } else if (target == "OTHER_ALLIES") {
    out = living_allies(state, source, false);
  } else if (target == "ADJACENT") {
    out = engine.adjacent_units(&source);
  } else if (target == "RIGHT_ALLY") {
    if (CombatUnit* u = right_ally(state, source, true)) out.push_back(u);
  } else if (target == "CHOSEN_ALLY") {
    if (CombatUnit* u = alive_at(engine.chosen_ally_uid); own_other(u)) out.push_back(u);
  } else if (target == "RANDOM_ALLY") {
    // The rule is applied before the draw, so the pick falls on a unit that fits. With an empty
    // pool the source itself steps in, but only if it is alive and no rule was set.
    const std::vector<CombatUnit*> pool = filter_units(living_allies(state, source, false), &source, rule);
    if (!pool.empty())
      out.push_back(_pick(state, pool));
    else if (source.is_alive() && text::trim(rule).empty())
      out.push_back(&source);
  } else {
    // SELF and any unrecognised target end here, and the source is taken without asking whether it
    // is alive.
    out.push_back(&source);
  }
  // The rule holds for each branch, the source included, so even SELF can come back empty and
  // callers must cope with that.
  return filter_units(out, &source, rule);
}

void CombatEffects::_emit_stat_fx(CombatEngine& engine, const EffectRecord& effect, const CombatUnit& source,
                                  const std::vector<CombatUnit*>& recipients) {
  if (!engine.recording()) return;
  const bool has_source =
      std::any_of(recipients.begin(), recipients.end(), [&](const CombatUnit* u) { return u->uid == source.uid; });
  // One or two recipients other than the source get an effect each. With none, with three or more,
  // or with the source among them, a single effect is shown on the source instead.
  if (recipients.empty() || recipients.size() > 2 || has_source) {
    engine.emit_fx(effect.record, source.uid, source.uid);
    return;
  }
  for (const CombatUnit* u : recipients) engine.emit_fx(effect.record, source.uid, u->uid);
}
