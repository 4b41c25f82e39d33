// The hero-skill half of PlayerState: unlocking with skill points, the
// per-phase and per-turn use marks, the passives handed to the combat model
// and the comeback passive.
#include <algorithm>
#include <limits>
#include <set>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_database.h"
#include "model/match/rules/shop_rules.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

namespace {

// The position gives the tier: skill_tier returns the index plus 1, so the order matters and its
// loop bound of 3 must match this length.
constexpr const char* TIER_KEYS[] = {"tier_1", "tier_2", "tier_3"};

std::string skill_id_of(const Dict& skill) { return text::trim(dict_str(skill, "id")); }

std::string skill_type_of(const Dict& skill) { return text::lower(text::trim(dict_str(skill, "type"))); }

std::string cooldown_of(const Dict& skill) { return text::upper(text::trim(dict_str(skill, "cooldown_type"))); }

std::string default_icon(const std::string& id) { return PlayerState::SKILL_ICON_DIR + id + ".png"; }

// A skill "fire" without an icon_path gets assets/images/skills/fire.png. A path of blanks counts
// as missing, while any other path is kept.
void give_default_icon(Dict& skill, const std::string& id) {
  if (text::trim(dict_str(skill, "icon_path")).empty()) skill["icon_path"] = default_icon(id);
}

// The first skill with that id in the hero's tiers, or an empty object.
Dict find_in_tiers(const Dict& hero, const std::string& id) {
  const Dict& tiers = dict::get(hero, "skills");
  for (const char* tier : TIER_KEYS) {
    const Dict& list = dict::get(tiers, tier);
    if (!list.is_array()) continue;
    for (const Dict& skill : list) {
      if (skill.is_object() && skill_id_of(skill) == id) return skill;
    }
  }
  // The empty object means "not found"; unlock_from_server tests for it and skips the id.
  return Dict::object();
}

}  // namespace

const HeroDatabase* PlayerState::hero_db() const { return _hero_db; }

// The comparison is exact, so an id with stray blanks is not found. Callers in this half pass
// trimmed ids for that reason.
bool PlayerState::is_skill_unlocked(const std::string& skill_id) const {
  const std::vector<std::string>& ids = unlocked_skills();
  return std::find(ids.begin(), ids.end(), skill_id) != ids.end();
}

// The ids and the compiled skills are emptied together because they answer different questions:
// is_skill_unlocked reads the ids, the active and passive lists read the compiled skills.
void PlayerState::reset_skill_progression() {
  SeatHero& h = _view.own.hero;
  h.skill_points = rules().starting_skill_points();
  h.unlocked_ids.clear();
  h.skills.clear();
  h.used_skills.clear();
  Q_EMIT skill_points_changed(h.skill_points);
}

// Searches the heroes of the whole catalogue, not just the selected one, and stops at the first
// match. A skill in the second list gives 2; 0 means that there is no catalogue or that no hero
// lists the id.
int PlayerState::skill_tier(const std::string& skill_id) const {
  const HeroDatabase* db = hero_db();
  if (!db) return 0;
  for (const auto& [hero_id, hero] : db->all_heroes().items()) {
    const Dict& tiers = dict::get(hero, "skills");
    for (int t = 0; t < 3; ++t) {
      const Dict& list = dict::get(tiers, TIER_KEYS[t]);
      if (!list.is_array()) continue;
      for (const Dict& skill : list) {
        if (skill.is_object() && skill_id_of(skill) == skill_id) return t + 1;
      }
    }
  }
  return 0;
}

Dict PlayerState::enrich_skill(const Dict& skill, const std::string& id) const {
  Dict enriched = skill;
  enriched["id"] = id;
  // A skill the catalogue does not list keeps whatever tier its own record has.
  if (const int tier = skill_tier(id); tier > 0) enriched["tier"] = tier;
  give_default_icon(enriched, id);
  return enriched;
}

// Built from the compiled skills, not from the unlocked ids, so an unlock that got no slot does
// not appear. The type asked for must be in lower case, as only the record's side is lowered.
std::vector<Dict> PlayerState::unlocked_skills_of(const std::string& type) const {
  std::vector<Dict> out;
  for (const SkillHandle& skill : _view.own.hero.skills) {
    const std::string id = text::trim(dict_str(skill->record(), "id"));
    if (id.empty()) continue;
    Dict enriched = enrich_skill(skill->record(), id);
    if (text::lower(dict_str(enriched, "type")) == type) out.push_back(std::move(enriched));
  }
  return out;
}

std::vector<Dict> PlayerState::unlocked_active_skills() const { return unlocked_skills_of("active"); }

std::vector<Dict> PlayerState::unlocked_passive_skills() const { return unlocked_skills_of("passive"); }

void PlayerState::record_unlock(const std::string& id) {
  if (!is_skill_unlocked(id)) _view.own.hero.unlocked_ids.push_back(id);
}

// True only when the seat on the model accepted the command, which it shows by an empty answer.
bool PlayerState::unlock_skill(const Dict& skill_data) {
  if (!skill_data.is_object() || skill_data.empty()) return false;
  const std::string id = skill_id_of(skill_data);
  if (id.empty()) {
    Log::warning("PlayerState.unlock_skill: skill missing id.");
    return false;
  }
  // The seat learns it through its command; online the server does and the
  // unlock arrives with its next state. Without either nothing is learnt.
  if (links().on_model()) return links().seat_command("unlock_skill", Dict{{"skill_id", id}}).empty();
  if (links().online()) {
    Dict payload = Dict::object();
    payload["skill_id"] = id;
    links().send_intent("unlock_skill", payload);
  }
  // Online this is false as well, even though the intent was sent: nothing is unlocked until the
  // server's state passes through unlock_from_server.
  return false;
}

void PlayerState::take_server_unlock(const Dict& skill_data, const std::string& id) {
  // The view's skills follow the server's unlocks as the model's seat would hold them.
  std::vector<SkillHandle>& held = _view.own.hero.skills;
  // Counted before the new skill joins the held list, otherwise the skill would take its own slot
  // away.
  const bool slot_left = active_slot_count() < ShopRules::MAX_ACTIVE_SKILLS;
  // Recorded before the twins are looked at, so an entry repeating this id is skipped there. A
  // skill that is neither active nor passive gets this record and nothing more.
  record_unlock(id);
  Dict entry = skill_data;
  entry["id"] = id;
  if (const int tier = skill_tier(id); tier > 0) entry["tier"] = tier;
  const std::string type = skill_type_of(entry);
  if (type == "active") {
    // A fourth counted active keeps its unlock but gets no slot.
    if (slot_left) {
      const std::vector<Dict> entries = ShopRules::unlock_entries(entry);
      held.push_back(CompiledSkill::compile(entry));
      // Starts at 1 because the skill itself has just been added. Twins share its slot check, and
      // one without an id or already unlocked is passed over, which keeps the held list free of
      // duplicates.
      for (size_t i = 1; i < entries.size(); ++i) {
        Dict twin = entries[i];
        const std::string twin_id = skill_id_of(twin);
        if (twin_id.empty() || is_skill_unlocked(twin_id)) continue;
        twin["id"] = twin_id;
        record_unlock(twin_id);
        held.push_back(CompiledSkill::compile(twin));
      }
    }
  } else if (type == "passive") {
    held.push_back(CompiledSkill::compile(entry));
  }
  // One signal goes out for the skill itself, even when it found no slot; its twins are added
  // without one.
  Q_EMIT skill_unlocked(enrich_skill(entry, id));
}

// ShopRules decides which held skills take up a slot, so this can be lower than the number of
// skills whose type is active.
int PlayerState::active_slot_count() const {
  const std::vector<SkillHandle>& held = _view.own.hero.skills;
  return static_cast<int>(std::count_if(held.begin(), held.end(), [](const SkillHandle& s) {
    return ShopRules::counts_as_active(s->record());
  }));
}

bool PlayerState::skill_usable(const std::string& skill_id) const {
  const std::string id = text::trim(skill_id);
  if (id.empty() || !is_skill_unlocked(id)) return false;
  // The shown used marks are checked first, because mark_skill_used can add to them after the
  // quotes were made.
  const std::vector<std::string>& used = used_skills_this_phase();
  if (std::find(used.begin(), used.end(), id) != used.end()) return false;
  // The quotes need a named local: usable points into one of its lists until the search below is
  // done. In phases other than BUY and COMBAT it stays null and no skill is usable.
  const SeatQuotes q = quotes();
  const MatchPhase phase = links().phase();
  const std::vector<std::string>* usable = phase == MatchPhase::BUY      ? &q.buy_skills
                                           : phase == MatchPhase::COMBAT ? &q.fight_skills
                                                                         : nullptr;
  return usable && std::find(usable->begin(), usable->end(), id) != usable->end();
}

void PlayerState::mark_skill_used(const std::string& skill_id) {
  const std::string id = text::trim(skill_id);
  if (id.empty()) return;
  std::vector<std::string>& used = _view.own.hero.used_skills;
  // The list is kept as a set, so marking the same skill twice neither adds an entry nor sends a
  // second signal.
  if (std::find(used.begin(), used.end(), id) != used.end()) return;
  used.push_back(id);
  Q_EMIT skill_used(id);
}

void PlayerState::clear_phase_skill_cooldowns() { _view.own.hero.used_skills.clear(); }

// Only the marks of held active skills with the per-turn cooldown are lifted. Any other used id
// keeps its mark until clear_phase_skill_cooldowns, a reset or a new view replaces the list.
void PlayerState::clear_turn_skill_cooldowns() {
  std::set<std::string> per_turn;
  for (const Dict& skill : unlocked_active_skills()) {
    if (cooldown_of(skill) == CombatRules::COOLDOWN_TURN) per_turn.insert(skill_id_of(skill));
  }
  std::vector<std::string>& used = _view.own.hero.used_skills;
  const size_t before = used.size();
  std::erase_if(used, [&per_turn](const std::string& id) { return per_turn.count(id) > 0; });
  // The signal is sent only if a mark was really removed.
  if (used.size() != before) Q_EMIT skill_cooldowns_reset();
}

std::vector<Dict> PlayerState::get_unlocked_passives() const {
  if (_comeback_off) return unlocked_passive_skills();
  return with_comeback(unlocked_passive_skills(), hero_level(), selected_hero_id());
}

// Takes the list by value and hands it back, so the caller's own list is unchanged. With an empty
// hero id or no catalogue the hero's settings stay empty and the passive is built from the rules
// alone.
std::vector<Dict> PlayerState::with_comeback(std::vector<Dict> passives, int level, const std::string& hero_id) const {
  Dict own = Dict::object();
  const HeroDatabase* db = hero_db();
  if (!hero_id.empty() && db) {
    // Held by name because settings refers into it; the part needed is copied to own before the
    // block ends.
    const Dict hero = db->get_hero(hero_id);
    const Dict& settings = dict::get(hero, "comeback");
    if (settings.is_object()) own = settings;
  }
  const GameRules& r = rules();
  Dict passive = ShopRules::comeback_passive(level, r.comeback_gold(), r.comeback_min_hero_level(), own,
                                             r.comeback_min_loss(), r.comeback_loss_gold());
  if (passive.is_object() && !passive.empty()) passives.push_back(std::move(passive));
  return passives;
}

Dict PlayerState::get_blood_price_skill() const { return ShopRules::blood_price_skill(unlocked_passive_skills()); }

// With 3 uses granted and 1 spent, 2 are left. If the view counts more uses than the skill grants,
// the result is 0, not a negative number.
int PlayerState::blood_price_left() const {
  return std::max(0, ShopRules::blood_price_uses(get_blood_price_skill()) - blood_price_used());
}

// Only adds: an id missing from the server's list is not taken away here. The hero named in the
// state is preferred to the selected one, so the skills are looked up under the hero the server
// means.
void PlayerState::unlock_from_server(const Dict& state) {
  const Dict& ids = dict::get(state, "unlocked_skills");
  if (!ids.is_array()) return;
  std::string hero_id = text::trim(dict_str(state, "hero_id"));
  if (hero_id.empty()) hero_id = selected_hero_id();
  const HeroDatabase* db = hero_db();
  const Dict hero = db && !hero_id.empty() ? db->get_hero(hero_id) : Dict::object();
  for (const Dict& raw : ids) {
    if (!raw.is_string()) continue;
    const std::string id = text::trim(raw.get<std::string>());
    // Checked anew for each id, because take_server_unlock extends the unlocked list while this
    // loop runs. Repeated ids and twins already recorded are skipped here.
    if (id.empty() || is_skill_unlocked(id)) continue;
    Dict skill = find_in_tiers(hero, id);
    // Ids the hero does not list (twins) arrive with their skill.
    if (skill.empty()) continue;
    take_server_unlock(skill, id);
  }
}
