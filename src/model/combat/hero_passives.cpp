// Hero passive skills: the trigger passives of one side, run at the points
// the fight and the buy phase name (run), their effects (run_effect), the
// comeback passive's arithmetic, the elemental ascension, and what happens
// when a passive is unlocked. MODIFIER passives never run here: their
// readers sum or look them up.
#include "model/combat/hero_passives.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/devouring.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/data/compiled_skill.h"
#include "model/data/content_limits.h"
#include "model/data/elemental_fusion.h"

namespace {

using Units = std::vector<CombatUnit*>;

// One passive's effect, read once, with the context it was given.
struct PassiveRun {
  CombatEngine& engine;
  int side;
  // The skill and context are borrowed, not copied, so a run must not be kept beyond the call that
  // made it.
  const Dict& skill;
  const Dict& context;
  int value;
  int value2;
  std::string string_value;

  CombatState& state() const { return engine.state; }
  int enemy() const { return CombatState::opponent(side); }
  int spell_power() const { return static_cast<int>(state().modifier(side, "SPELL_POWER")); }
  // Negative gold reads as zero, which keeps the shares worked out from it from going below zero.
  int gold() const { return std::max(0, state().gold[static_cast<size_t>(side)]); }
  int hero_hp() const { return state().hero_hp[static_cast<size_t>(side)]; }
  int64_t tally(const char* key) const { return state().counter(side, key); }
  Units own() const { return engine.state.living_units(side); }
  Units enemies() const { return engine.state.living_units(enemy()); }
  // A missing key reads as -1 (uids, slots), false (flags) or 0 (amount).
  int ctx_int(const char* key, int fallback) const { return dict_int(context, key, fallback); }
  bool ctx_flag(const char* key) const { return dict_bool(context, key, false); }
  CombatUnit* ctx_unit(const char* key) const { return state().get_unit(ctx_int(key, -1)); }
  // The context's killer, only while it lives on the own side.
  CombatUnit* own_killer() const {
    CombatUnit* killer = ctx_unit("killer_uid");
    // A killer from the other side gives null, and so does one that has died since. The two killer
    // buffs therefore reward only a unit still standing on the passive's own side.
    return killer && killer->is_alive() && killer->side == side ? killer : nullptr;
  }
};

void announce(CombatEngine& engine, int side, const std::string& skill_id, std::string_view trigger) {
  if (engine.recording())
    engine.emit_event(CombatEvent::Type::PASSIVE_FIRED, {{"side", side}, {"skill_id", skill_id}, {"trigger", trigger}});
}

void buff_each(CombatEngine& engine, const Units& units, int attack, int health) {
  for (CombatUnit* u : units) engine.buff_unit(u, attack, health, true);
}

// Tops a tally up to a wanted value: promises made twice are not paid twice.
void top_up(PassiveRun& r, const char* key, int64_t wanted) {
  // The largest promise wins instead of the sum. With 3 in the tally, a wanted 5 adds 2, and a
  // later wanted 4 adds nothing. The difference is taken in 64 bits and limited before it is
  // narrowed to int.
  const int64_t have = r.tally(key);
  if (wanted > have)
    r.engine.add_tally(r.side, key, static_cast<int>(std::min<int64_t>(wanted - have, CombatUnit::SNAPSHOT_INT_LIMIT)));
}

// One point for each full share of gold, up to the cap: 27 gold with per 10 and cap 5 gives 2, and
// 80 gold gives 5. A per below 1 counts as 1, so there is no division by zero, and a negative cap
// gives 0.
int capped_share(int gold, int per, int cap) { return std::min(std::max(0, cap), gold / std::max(1, per)); }

// The first unit with the greatest score; null for none.
template <typename Score>
CombatUnit* best_of(const Units& units, Score score) {
  CombatUnit* best = nullptr;
  int64_t best_score = 0;
  for (CombatUnit* u : units) {
    const int64_t s = score(*u);
    // The null test lets the first unit in whatever its score, which buff_weakest needs because
    // its scores are negative. The strict comparison keeps the earlier unit on a tie.
    if (!best || s > best_score) {
      best = u;
      best_score = s;
    }
  }
  return best;
}

std::vector<std::string> summon_pool(const std::string& list) {
  std::vector<std::string> pool;
  // Empty entries are dropped but spaces stay, and summon_random trims the entry it draws. An id
  // listed twice is kept twice and so is twice as likely to be drawn.
  for (const std::string& entry : text::split(list, ','))
    if (!entry.empty()) pool.push_back(entry);
  return pool;
}

// ---------------------------------------------------------- hero and economy

void heal_hero(PassiveRun& r) { r.engine.heal_hero(r.side, r.value); }

void heal_hero_if_below(PassiveRun& r) {
  // Strictly below: a hero with exactly value2 hit points is not healed.
  if (r.hero_hp() < r.value2) r.engine.heal_hero(r.side, r.value);
}

void add_max_hp(PassiveRun& r) { r.engine.raise_hero_max_hp(r.side, r.value); }

void add_gold(PassiveRun& r) { r.engine.grant_gold(r.side, r.value); }

void add_income(PassiveRun& r) { r.engine.grant_income(r.side, r.value); }

void gold_per_missing_hp(PassiveRun& r) {
  const int missing = std::max(0, r.state().hero_max_hp[static_cast<size_t>(r.side)] - r.hero_hp());
  // Only full shares pay: 17 missing hit points with value 5 grant 3 gold. A hero above the
  // maximum counts as missing none.
  r.engine.grant_gold(r.side, missing / std::max(1, r.value));
}

// The wanted value is compared with the whole comeback tally, so gold that other comeback effects
// have already put there counts towards it.
void comeback_gold(PassiveRun& r) { top_up(r, "comeback", r.value); }

void comeback_invest(PassiveRun& r) {
  // This adds to the tally outright, where COMEBACK_GOLD only fills it up, so two such passives
  // pay twice.
  r.engine.add_tally(r.side, "comeback", r.value);
  r.engine.grant_income(r.side, r.value2);
}

void gold_per_lost_unit(PassiveRun& r) {
  // The product is formed in 64 bits before any limit applies. Four lost units at value 3 make 12,
  // which a value2 of 10 cuts to 10; a value2 of 0 or less means no cap.
  int64_t gold = r.tally(CombatState::UNITS_LOST) * r.value;
  if (r.value2 > 0) gold = std::min<int64_t>(gold, r.value2);
  r.engine.add_tally(r.side, "comeback",
                     static_cast<int>(std::clamp<int64_t>(gold, 0, CombatUnit::SNAPSHOT_INT_LIMIT)));
}

void interest(PassiveRun& r) { top_up(r, "interest", capped_share(r.gold(), r.value, r.value2)); }

void heart_charge(PassiveRun& r) { r.engine.add_tally(r.side, "heart", std::max(1, r.value)); }

void heart_blaze(PassiveRun& r) {
  // Full shares of the heart tally become attack and health alike: 7 charges with value 3 give
  // +2/+2. The tally is only read here, so the charges stay for later use.
  const int blaze =
      static_cast<int>(std::min<int64_t>(r.tally("heart") / std::max(1, r.value), CombatUnit::SNAPSHOT_INT_LIMIT));
  if (blaze > 0) CombatEffects::combat_buff(r.engine, HeroPassives::strongest_ally(r.state(), r.side), blaze, blaze);
}

void gold_hoard(PassiveRun& r) {
  const int gain = capped_share(r.gold(), r.value, r.value2);
  // Without a full share of gold, or with no cap set, no unit is touched.
  if (gain <= 0) return;
  for (CombatUnit* u : r.own()) CombatEffects::combat_buff(r.engine, u, gain, gain);
}

// -------------------------------------------------------------- damage and drowning

void aoe_damage(PassiveRun& r) { HeroSkills::damage_all(r.engine, r.enemy(), r.value + r.spell_power()); }

void damage_random_enemy(PassiveRun& r) {
  // The empty pool is tested before the pick, so a side without enemies draws nothing from the
  // generator and later random results stay in step.
  const Units pool = r.enemies();
  if (pool.empty()) return;
  r.engine.damage_unit_and_resolve(CombatEffects::_pick(r.state(), pool), r.value + r.spell_power(), -1);
}

void damage_random_enemy_by_heal(PassiveRun& r) {
  // The damage comes from the context's amount instead of the skill's value, and spell power is
  // not added. A missing amount reads as 0 and does nothing.
  const int amount = r.ctx_int("amount", 0);
  const Units pool = r.enemies();
  if (amount <= 0 || pool.empty()) return;
  CombatUnit* victim = CombatEffects::_pick(r.state(), pool);
  // The effect is shown before the damage, while the victim is still on the board to be pointed
  // at.
  r.engine.emit_fx(r.skill, -1, victim->uid, r.side);
  r.engine.damage_unit_and_resolve(victim, amount, -1);
}

void explode_on_friendly_fire(PassiveRun& r) {
  const CombatUnit* dead = r.ctx_unit("uid");
  if (!r.ctx_flag("friendly_fire") || !dead || dead->attack <= 0) return;
  // Attack and uid are copied before the first blast, so nothing that a blast sets off can change
  // the strength or origin of the later ones.
  const int blast = dead->attack;
  const int dead_uid = dead->uid;
  Units pool = r.enemies();
  // The pool is listed once and shrinks with each draw, so value 3 against two enemies makes two
  // blasts. A value below 1 still makes one.
  for (int k = 0; k < std::max(1, r.value) && !pool.empty(); ++k) {
    const auto i = static_cast<size_t>(r.state().rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1));
    CombatUnit* victim = pool[i];
    // Removing the drawn unit keeps an enemy from being hit twice by the same explosion. The index
    // is drawn from the current size, so it stays in range as the pool shrinks.
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    r.engine.emit_fx(r.skill, dead_uid, victim->uid, r.side);
    r.engine.damage_unit_and_resolve(victim, blast, -1);
  }
}

void drown_random_enemy(PassiveRun& r) {
  // Units already drowned are left out before the draw, so the effect is not spent on one of them;
  // if none is left, nothing is drawn.
  Units pool;
  for (CombatUnit* u : r.enemies())
    if (!u->has_tag(CombatEffects::DROWNED)) pool.push_back(u);
  if (!pool.empty()) CombatEffects::drown(r.engine, CombatEffects::_pick(r.state(), pool));
}

void drown_killer_if_defender(PassiveRun& r) {
  if (!r.ctx_flag("was_defender")) return;
  CombatUnit* killer = r.ctx_unit("killer_uid");
  // The killer must still live and stand on the enemy side; a defender felled by its own side
  // drowns nobody.
  if (killer && killer->is_alive() && killer->side == r.enemy()) CombatEffects::drown(r.engine, killer);
}

void drown_all_enemies(PassiveRun& r) {
  const Units victims = r.enemies();
  // Drowning goes over the whole list before any damage is dealt, so whatever one victim's damage
  // sets off finds the others already handled. Both passes use the same list, which leaves out
  // units that join in between.
  for (CombatUnit* u : victims) CombatEffects::drown(r.engine, u);
  for (CombatUnit* u : victims) r.engine.damage_unit_and_resolve(u, r.value, -1);
}

// ------------------------------------------------------------------- healing and buffs

void heal_all(PassiveRun& r) {
  for (CombatUnit* u : r.own()) r.engine.heal_unit(u, r.value);
}

void heal_most_wounded(PassiveRun& r) {
  // The score is the missing health, so 4 of 10 comes before 1 of 3. On a tie the earlier unit is
  // chosen.
  r.engine.heal_unit(best_of(r.own(), [](const CombatUnit& u) { return u.max_health - u.health; }), r.value);
}

void buff_survivors(PassiveRun& r) { buff_each(r.engine, r.own(), r.value, r.value2); }

void buff_other_allies(PassiveRun& r) {
  // Without a uid in the context the value is -1, which matches no unit, and the whole side is
  // buffed.
  const int skip = r.ctx_int("uid", -1);
  for (CombatUnit* u : r.own())
    if (u->uid != skip) r.engine.buff_unit(u, r.value, r.value2, true);
}

void buff_random_ally(PassiveRun& r) {
  int64_t wanted = 1;
  // Here string_value holds the number of allies to buff. Text that is not a number falls back to
  // 1, and so do zero and negative numbers in the loop below.
  if (!DetRng::parse_decimal(r.string_value, wanted)) wanted = 1;
  Units pool = r.own();
  // Each ally is drawn at most once: a wanted 3 with two allies buffs both and stops when the pool
  // is empty.
  for (int64_t k = 0; k < std::max<int64_t>(1, wanted) && !pool.empty(); ++k) {
    const auto i = static_cast<size_t>(r.state().rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1));
    CombatUnit* chosen = pool[i];
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    r.engine.buff_unit(chosen, r.value, r.value2, true);
  }
}

void buff_faction(PassiveRun& r) {
  for (CombatUnit* u : r.own())
    if (u->faction_key == r.string_value) r.engine.buff_unit(u, r.value, r.value2, true);
}

void buff_tagged(PassiveRun& r) {
  for (CombatUnit* u : r.own())
    if (u->has_status(r.string_value)) r.engine.buff_unit(u, r.value, r.value2, true);
}

void buff_weakest(PassiveRun& r) {
  // The sum is negated so that best_of finds the smallest. Of a 3/2 and a 1/5 unit the scores are
  // -5 and -6, so the 3/2 is buffed. Widening the attack first keeps the addition from
  // overflowing.
  CombatUnit* weakest = best_of(r.own(), [](const CombatUnit& u) { return -(int64_t{u.attack} + u.health); });
  r.engine.buff_unit(weakest, r.value, r.value2, true);
}

void buff_all_self_damage(PassiveRun& r) {
  // The value serves as both attack and health; value2 is the blood price and not a health bonus.
  buff_each(r.engine, r.own(), r.value, r.value);
  // Never lethal: the hero keeps at least one hit point.
  r.engine.pay_blood(r.side, std::min(r.value2, r.hero_hp() - 1));
}

void buff_killer(PassiveRun& r) { r.engine.buff_unit(r.own_killer(), r.value, r.value2, true); }

void combat_buff_killer(PassiveRun& r) { CombatEffects::combat_buff(r.engine, r.own_killer(), r.value, r.value2); }

void buff_purchased(PassiveRun& r) { r.engine.buff_unit(r.ctx_unit("uid"), r.value, r.value2, true); }

void add_attack(PassiveRun& r) { r.engine.buff_unit(r.ctx_unit("uid"), r.value, 0, false); }

void status_random_ally(PassiveRun& r) {
  // Only allies without the status enter the draw, so it is not wasted on a unit that already has
  // it.
  Units pool;
  for (CombatUnit* u : r.own())
    if (!u->has_status(r.string_value)) pool.push_back(u);
  if (!pool.empty()) r.engine.add_status(CombatEffects::_pick(r.state(), pool), r.string_value);
}

void grant_combat_status(PassiveRun& r) {
  CombatEffects::grant_combat_status(r.engine, r.ctx_unit("uid"), r.string_value);
}

void combat_status_strongest(PassiveRun& r) {
  // The text is a status, optionally followed by a colon and a second status that narrows the
  // choice: "a:b" gives a to the strongest ally that has b. Without a colon find returns npos, the
  // first substr takes the whole text, and all living allies are candidates.
  const size_t colon = r.string_value.find(':');
  const std::string status = text::trim(r.string_value.substr(0, colon));
  const std::string among = colon == std::string::npos ? "" : text::trim(r.string_value.substr(colon + 1));
  CombatEffects::grant_combat_status(r.engine, HeroPassives::strongest_ally(r.state(), r.side, among), status);
}

// ------------------------------------------------------------------- forms and summons

void elemental_ascension(PassiveRun& r) {
  // The whole side can be passed in, because upgrade_elemental leaves units without a different
  // normal form as they are.
  for (CombatUnit* u : r.own()) HeroPassives::upgrade_elemental(r.engine, u);
}

void grow_all(PassiveRun& r) {
  for (CombatUnit* u : r.own()) {
    const std::string target = Devouring::growth_target(u);
    // An empty target means that the unit does not grow. The life check is made at each turn,
    // since an earlier transformation may have changed the board after the list was taken.
    if (!target.empty() && u->is_alive()) r.engine.transform(u, target);
  }
}

void summon(PassiveRun& r) { HeroSkills::summon(r.engine, r.side, r.string_value, std::max(1, r.value), -1); }

void summon_random(PassiveRun& r) {
  const std::vector<std::string> pool = summon_pool(r.string_value);
  // At least one round and at most MAX_SUMMON_ROUNDS, however large the value in the skill data
  // is.
  const int rounds = std::min(std::max(1, r.value), content_limits::MAX_SUMMON_ROUNDS);
  for (int round = 0; round < rounds && !pool.empty(); ++round) {
    // Entries are not removed, so the same card can come up again. The draw is made even when the
    // board is full, so the number of draws depends on the rounds and not on the free slots.
    const auto pick = static_cast<size_t>(r.state().rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1));
    HeroSkills::summon(r.engine, r.side, text::trim(pool[pick]), 1, -1);
  }
}

void summon_random_slot(PassiveRun& r) {
  // The draw is over the free slots themselves, so the index must be turned back into a slot
  // number through the list. On a full board there is no draw.
  const std::vector<int> free = r.state().empty_slots(r.side);
  if (free.empty()) return;
  const auto pick = static_cast<size_t>(r.state().rng.randi_range(0, static_cast<int64_t>(free.size()) - 1));
  HeroSkills::summon(r.engine, r.side, r.string_value, 1, free[pick]);
}

void summon_or_buff(PassiveRun& r) {
  // A free slot always means a summon; the buff is only the substitute on a full board.
  if (r.state().first_empty_slot(r.side) >= 0) {
    HeroSkills::summon(r.engine, r.side, r.string_value, 1, -1);
    return;
  }
  // Summons may have arrived in their upgraded form, so both the plain and the upgraded id count
  // as this passive's card. Looking for the plain id alone would miss them.
  const std::string upgraded = HeroSkills::upgraded_summon_id(r.state(), r.side, r.string_value);
  Units pool;
  for (CombatUnit* u : r.own())
    if (u->card_id == r.string_value || u->card_id == upgraded) pool.push_back(u);
  if (!pool.empty()) r.engine.buff_unit(CombatEffects::_pick(r.state(), pool), r.value, r.value2, true);
}

void summon_in_place(PassiveRun& r) {
  HeroSkills::raise_in_place(r.engine, r.side, r.string_value, r.ctx_int("slot", -1));
}

void machine_scrap(PassiveRun& r) {
  // This calls summon_for directly, so the card id does not go through the upgrades that
  // HeroSkills::summon applies.
  CombatEffects::summon_for(r.engine, r.side, r.string_value, r.ctx_int("slot", -1), r.ctx_int("uid", -1), 1, true);
}

void legion_raise(PassiveRun& r) {
  const int count = std::max(1, r.value);
  // Only the death trigger brings the slot of a fallen unit. For other triggers the slot is left
  // open with -1.
  if (dict_str(r.skill, "trigger", "") != "ALLY_UNIT_DIED") {
    HeroSkills::raise_legion(r.engine, r.side, r.string_value, count, -1);
    return;
  }
  // The legion falling does not raise a new one in its place.
  const CombatUnit* dead = r.ctx_unit("uid");
  const StatusValue* legion = dead ? dead->status(CombatEffects::LEGION) : nullptr;
  if (legion && legion->truthy()) return;
  HeroSkills::raise_legion(r.engine, r.side, r.string_value, count, r.ctx_int("slot", -1));
}

void legion_fill(PassiveRun& r) {
  // The number of free slots becomes the number of creatures in the one legion: three free slots
  // add three creatures and take at most one slot. A full board gives 0, and raise_legion then
  // does nothing.
  const int free = static_cast<int>(r.state().empty_slots(r.side).size());
  HeroSkills::raise_legion(r.engine, r.side, r.string_value, free, -1);
}

using PassiveEffect = void (*)(PassiveRun&);

// The names are matched exactly against the skill's effect text. A new effect needs an entry here,
// otherwise run_effect only logs a warning.
constexpr std::pair<std::string_view, PassiveEffect> PASSIVE_EFFECTS[] = {
    {"HEAL_HERO", heal_hero},
    {"HEAL_HERO_IF_BELOW", heal_hero_if_below},
    {"ADD_MAX_HP", add_max_hp},
    {"ADD_GOLD", add_gold},
    {"ADD_INCOME", add_income},
    {"GOLD_PER_MISSING_HP", gold_per_missing_hp},
    {"COMEBACK_GOLD", comeback_gold},
    {"COMEBACK_INVEST", comeback_invest},
    {"GOLD_PER_LOST_UNIT", gold_per_lost_unit},
    {"INTEREST", interest},
    {"HEART_CHARGE", heart_charge},
    {"HEART_BLAZE", heart_blaze},
    {"GOLD_HOARD", gold_hoard},
    {"AOE_DAMAGE", aoe_damage},
    {"DAMAGE_RANDOM_ENEMY", damage_random_enemy},
    {"DAMAGE_RANDOM_ENEMY_BY_HEAL", damage_random_enemy_by_heal},
    {"EXPLODE_ON_FRIENDLY_FIRE", explode_on_friendly_fire},
    {"DROWN_RANDOM_ENEMY", drown_random_enemy},
    {"DROWN_KILLER_IF_DEFENDER", drown_killer_if_defender},
    {"DROWN_ALL_ENEMIES", drown_all_enemies},
    {"HEAL_ALL", heal_all},
    {"HEAL_MOST_WOUNDED", heal_most_wounded},
    {"BUFF_SURVIVORS", buff_survivors},
    {"BUFF_OTHER_ALLIES", buff_other_allies},
    {"BUFF_RANDOM_ALLY", buff_random_ally},
    {"BUFF_FACTION", buff_faction},
    {"BUFF_TAGGED", buff_tagged},
    {"BUFF_WEAKEST", buff_weakest},
    {"BUFF_ALL_SELF_DAMAGE", buff_all_self_damage},
    {"BUFF_KILLER", buff_killer},
    {"COMBAT_BUFF_KILLER", combat_buff_killer},
    {"BUFF_PURCHASED", buff_purchased},
    {"ADD_ATTACK", add_attack},
    {"STATUS_RANDOM_ALLY", status_random_ally},
    {"GRANT_COMBAT_STATUS", grant_combat_status},
    {"COMBAT_STATUS_STRONGEST", combat_status_strongest},
    {"ELEMENTAL_ASCENSION", elemental_ascension},
    {"GROW_ALL", grow_all},
    {"SUMMON", summon},
    {"SUMMON_FILL", summon},
    {"SUMMON_RANDOM", summon_random},
    {"SUMMON_RANDOM_SLOT", summon_random_slot},
    {"SUMMON_OR_BUFF", summon_or_buff},
    {"SUMMON_IN_PLACE", summon_in_place},
    {"MACHINE_SCRAP", machine_scrap},
    {"LEGION_RAISE", legion_raise},
    {"LEGION_FILL", legion_fill},
};

PassiveEffect passive_effect(std::string_view name) {
  for (const auto& [key, run] : PASSIVE_EFFECTS)
    if (key == name) return run;
  return nullptr;
}

bool is_death_trigger(std::string_view trigger) {
  return trigger == "ALLY_UNIT_DIED" || trigger == "ENEMY_UNIT_KILLED" || trigger == "LAST_ALLY_DIED";
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Whether the passive passes its gates; marks the once-per-fight ones it lets through.
bool passes_gates(CombatEngine& engine, int side, std::string_view trigger, const Dict& skill, const Dict& context) {
  CombatState& state = engine.state;
  // A reference into the state, so an id added below stays marked for later calls. Each side has
  // its own list.
  std::vector<std::string>& fired = state.fired_once[static_cast<size_t>(side)];
  const std::string id = dict_str(skill, "id", "");
  const std::string effect = dict_str(skill, "effect", "");
  if (trigger == "LAST_ALLY_DIED") {
    // Marked before the other gates: a passive stopped by them is used up as well.
    if (contains(fired, id)) return false;
    fired.push_back(id);
  }
  const CombatUnit* unit = state.get_unit(dict_int(context, "uid", -1));
  if (effect == "MACHINE_SCRAP") {
    // All conditions are tested before the mark is set, so the death of a unit that is no machine
    // does not use the passive up. This differs from LAST_ALLY_DIED above.
    if (!state.started || contains(fired, id) || !unit || !unit->has_status("machine")) return false;
    fired.push_back(id);
  }
  if (effect == "BUFF_PURCHASED") {
    const std::string status = text::trim(dict_str(skill, "string_value", ""));
    // An empty status refuses the buff instead of matching every purchase.
    if (!unit || !unit->is_alive() || status.empty() || !unit->has_status(status)) return false;
  }
  // A skill without min_loss passes even when the hero has lost nothing.
  if (trigger == "COMEBACK" && state.counter(side, CombatState::HERO_LOST) < dict_int(skill, "min_loss", 0))
    return false;
  // A unit that was itself raised in place is not raised again, which would otherwise let it
  // return after each death.
  if (effect == "SUMMON_IN_PLACE" && HeroSkills::was_raised(state, context)) return false;
  return true;
}

// The comeback passive's gold for every full ten hit points lost in the fight.
void add_loss_gold(CombatEngine& engine, int side, const Dict& skill) {
  const Dict& steps_gold = dict::get(skill, "loss_gold");
  const int64_t steps = engine.state.counter(side, CombatState::HERO_LOST) / 10;
  if (steps < 1 || !steps_gold.is_array() || steps_gold.empty()) return;
  // The table is indexed by full tens and its last entry covers everything beyond. With 34 lost
  // and gold of [5, 8], steps is 3, the index is 1 and 8 is added. An entry is the whole reward,
  // not an addition to the earlier ones.
  const size_t at = static_cast<size_t>(std::min<int64_t>(steps, static_cast<int64_t>(steps_gold.size())) - 1);
  engine.add_tally(side, "comeback", static_cast<int>(dict::to_int(steps_gold[at], 0)));
}

int clamp_stat(int64_t v) {
  // The limits are symmetric and applied in 64 bits, so the cast to int cannot overflow.
  return static_cast<int>(std::clamp<int64_t>(v, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

}  // namespace

// ============================================================ running passives

void HeroPassives::run(CombatEngine& engine, int side, std::string_view trigger, const Dict& context) {
  if (!CombatState::is_side(side)) return;
  CombatState& state = engine.state;
  // Deaths outside a started fight wake no passives.
  if (is_death_trigger(trigger) && !state.started) return;
  // Settling stands before the test for passives, so a side without any still has its tallies
  // settled. It also comes before this trigger's own passives, whose additions are therefore not
  // part of this settlement.
  if (trigger == "BUY_PHASE_START") {
    CombatEffects::settle_debt(engine, side);
    CombatEffects::settle_pending_gold(engine, side);
    CombatEffects::settle_comeback(engine, side);
    CombatEffects::settle_interest(engine, side);
  }
  // Most sides of most fights have no passives: nothing below to look at.
  if (state.hero_passives(side).empty()) return;
  // The charges are added before the loop over this trigger's passives, so an ALLY_UNIT_DIED
  // passive already sees them. The heart is looked up under COMBAT_START, where it is listed,
  // although a death is what feeds it.
  if (trigger == "ALLY_UNIT_DIED") {
    // A blazing heart gathers charges from every fallen ally, passive or not.
    for (const Dict& p : state.passives_for(side, "COMBAT_START"))
      if (dict_str(p, "effect", "") == "HEART_BLAZE" && dict_int(p, "value2", 0) > 0)
        engine.add_tally(side, "heart", dict_int(p, "value2", 0));
  }
  const std::string trigger_name(trigger);
  for (const Dict& skill : state.passives_for(side, trigger_name)) {
    // The gates also mark once-only passives as fired, so they must be asked exactly once for each
    // passive and trigger. A passive that is stopped is not announced.
    if (!passes_gates(engine, side, trigger, skill, context)) continue;
    announce(engine, side, dict_str(skill, "id", ""), trigger_name);
    // An effect can cause deaths or damage that run further passives, even of the other side.
    // Saving and restoring the acting side lets the outer effect continue under its own.
    const int saved_side = engine.skill_side;
    engine.skill_side = side;
    run_effect(engine, side, skill, context);
    // The loss gold follows the effect, so it comes on top of a COMEBACK_GOLD top-up. From an
    // empty tally, a top-up to 5 and then 8 make 13; in the other order the 8 would already cover
    // the 5.
    if (trigger == "COMEBACK") add_loss_gold(engine, side, skill);
    engine.skill_side = saved_side;
  }
}

void HeroPassives::run_effect(CombatEngine& engine, int side, const Dict& skill, const Dict& context) {
  if (!CombatState::is_side(side)) return;
  const std::string effect = dict_str(skill, "effect", "");
  PassiveRun run{engine,
                 side,
                 skill,
                 context,
                 dict_int(skill, "value", 0),
                 dict_int(skill, "value2", 0),
                 text::trim(dict_str(skill, "string_value", ""))};
  // An unknown effect leaves the fight unchanged and is only logged, though run has already
  // announced the passive.
  if (PassiveEffect apply = passive_effect(effect))
    apply(run);
  else
    Log::warning(text::fmt("CombatEffects: unhandled hero passive '%s'.", {effect}));
}

void HeroPassives::comeback_blood_buff(CombatEngine& engine, int side, int lost_now) {
  if (!CombatState::is_side(side)) return;
  CombatState& state = engine.state;
  const int64_t lost = state.counter(side, CombatState::HERO_LOST);
  // Both divisions round down, so only newly crossed tens count. If 15 lost now brings the total
  // to 23, the steps are 2 - 0 = 2; 4 lost on the way from 21 to 25 gives 0. The counter must
  // already contain lost_now.
  const int64_t steps = lost / 10 - (lost - lost_now) / 10;  // multiples of ten crossed by this damage
  if (steps <= 0) return;
  for (const Dict& skill : state.passives_for(side, "COMEBACK")) {
    // The steps are multiplied in 64 bits and limited before the cast. Passives without a blood
    // buff give 0 and are skipped without an announcement.
    const int bonus = static_cast<int>(
        std::min<int64_t>(steps * dict_int(skill, "combat_blood_buff", 0), CombatUnit::SNAPSHOT_INT_LIMIT));
    if (bonus <= 0) continue;
    announce(engine, side, dict_str(skill, "id", ""), "HERO_DAMAGED");
    for (CombatUnit* u : state.living_units(side)) CombatEffects::combat_buff(engine, u, bonus, bonus);
  }
}

CombatUnit* HeroPassives::strongest_ally(CombatState& state, int side, const std::string& status) {
  std::vector<CombatUnit*> candidates;
  for (CombatUnit* u : state.living_units(side))
    if (status.empty() || u->has_status(status)) candidates.push_back(u);
  // The sum is widened to 64 bits, so very large stats cannot wrap and make a strong unit look
  // weak.
  return best_of(candidates, [](const CombatUnit& u) { return int64_t{u.attack} + u.health; });
}

void HeroPassives::on_unlocked(CombatEngine& engine, int side, const Dict& skill) {
  if (!CombatState::is_side(side)) return;
  const std::string trigger = dict_str(skill, "trigger", "");
  // Passives with other triggers do nothing at this point and wait for run to be called with their
  // trigger.
  if (trigger == "AURA") {
    // The aura marks keep older auras from buffing a unit twice.
    for (CombatUnit* u : engine.state.living_units(side)) BoardAuras::apply(engine, u);
  } else if (trigger == "ON_UNLOCK") {
    announce(engine, side, dict_str(skill, "id", ""), "ON_UNLOCK");
    // The effect is run directly because run would fire all of the side's ON_UNLOCK passives
    // again, not just the new one. There is no unit or slot to name, so the context is empty.
    run_effect(engine, side, skill, Dict::object());
  }
}

// ========================================================= elemental ascension

void HeroPassives::upgrade_elemental(CombatEngine& engine, CombatUnit* unit) {
  if (!unit || !unit->card_data) return;
  const std::string normal = ElementalFusion::normal_form_id(unit->card_id);
  // A unit already in its normal form stops here, so a second call does not add the growth again.
  if (normal.empty() || normal == unit->card_id) return;
  const CardPtr fresh = engine.state.catalog ? engine.state.catalog->get_card(normal) : nullptr;
  if (!fresh) return;
  // The old card is held in its own pointer because its base values are needed for the
  // differences, while the unit's card is replaced further down.
  const CardPtr old = unit->card_data;
  // A squad grows by the difference once per creature.
  const int64_t n = std::max(1, unit->stack_count);
  // Adding the difference keeps buffs and wounds, where copying the new card's stats would erase
  // them. If the card goes from 2 to 4 attack, a squad of three at 9 attack becomes 9 + 2 * 3 =
  // 15.
  unit->attack = std::max(0, clamp_stat(unit->attack + int64_t{fresh->base_attack - old->base_attack} * n));
  // The maximum keeps at least one point for each creature. It has to be set before health, which
  // is clamped to it on the next line; the lower bound of 1 there means the change cannot kill the
  // unit.
  unit->max_health = std::max(clamp_stat(n), clamp_stat(unit->max_health + int64_t{fresh->max_health - old->max_health} * n));
  unit->health = std::clamp(clamp_stat(unit->health + int64_t{fresh->base_health - old->base_health} * n), 1,
                            unit->max_health);
  unit->base_attack = fresh->base_attack;
  unit->base_health = fresh->base_health;
  unit->card_id = normal;
  unit->card_data = fresh;
  // This comes after the card has been replaced, so the state takes note of the unit in its new
  // form.
  engine.state.note_capabilities(*unit);
  unit->xp_bounty = fresh->xp_bounty;
  // Tags are only added; those the unit already carries stay.
  for (const std::string& tag : CombatUnit::card_tags(fresh.get())) unit->add_tag(tag);
  if (engine.recording())
    engine.emit_unit_event(CombatEvent::Type::UNIT_UPDATED, *unit, {{"reason", "elemental_ascension"}});
}
