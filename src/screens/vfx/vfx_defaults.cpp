/*
 * Maps combat facts to effect records: which effect to play, from which path and with which spawn
 * type. The resolvers normalise their text input, test it against keywords or small word tables,
 * and build the result through effect(), which derives the path from the id. Authored records take
 * a separate route that keeps their path and leaves the id blank. An empty record doubles as "no
 * match", which lets one resolver fall through to the next rule or to another resolver. The tables
 * are function-local statics, built on first use and only read afterwards.
 */
#include "screens/vfx/vfx_defaults.h"

#include <algorithm>

#include "core/text.h"
#include "model/data/elemental_fusion.h"

namespace {

// Looks a lower-cased word up in a table of (words, id); "" when none matches.
struct Rule {
  // Words are compared exactly, so they must be written in the case the caller converts its input
  // to; the effect-name table is upper case for that reason.
  std::vector<const char*> words;
  const char* id;
};

// The miss value is an empty string, not null, so callers can test *id directly. A word listed in
// two rules takes the earlier one.
const char* match_rule(const std::vector<Rule>& rules, const std::string& word) {
  for (const Rule& rule : rules)
    for (const char* w : rule.words)
      if (word == w) return rule.id;
  return "";
}

}  // namespace

// An empty record becomes an object without keys, so a reader can tell "no effect" from a record
// with blank fields.
Dict ResolvedEffect::to_dict() const {
  if (empty()) return Dict::object();
  Dict d = Dict::object();
  d["id"] = id;
  d["path"] = path;
  d["position"] = position;
  return d;
}

// The list is returned by reference and lives until the program ends, so callers may keep pointers
// into it. An id added to a resolver needs its entry here too, or is_known_id() denies it.
const std::vector<VFXDefaults::Entry>& VFXDefaults::catalogue() {
  static const std::vector<Entry> entries = {
      {"hit_slash", "TARGET"},       {"hit_heavy", "TARGET"},        {"projectile_arrow", "TRAVEL"},
      {"cleave_arc", "TARGET"},      {"poison_splash", "TARGET"},    {"vampire_drain", "TRAVEL"},
      {"heal_glow", "TARGET"},       {"buff_up", "TARGET"},          {"debuff_down", "TARGET"},
      {"carapace_break", "TARGET"},  {"death_burst", "TARGET"},      {"summon_portal", "TARGET"},
      {"spell_bolt", "TRAVEL"},      {"spell_aura", "TARGET"},       {"gold_coins", "TARGET"},
      {"drown_splash", "TARGET"},    {"stealth_veil", "TARGET"},     {"stealth_reveal", "TARGET"},
      {"shield_up", "TARGET"},       {"level_up", "TARGET"},         {"card_land", "TARGET"},
      {"merge_flash", "TARGET"},     {"frost", "TARGET"},            {"reroll_swirl", "TARGET"},
      {"fire_bolt", "TRAVEL"},       {"water_bolt", "TRAVEL"},       {"poison_bolt", "TRAVEL"},
      {"shadow_bolt", "TRAVEL"},     {"heal_bolt", "TRAVEL"},        {"buff_bolt", "TRAVEL"},
      {"lightning_bolt", "TRAVEL"},  {"frost_bolt", "TRAVEL"},       {"radiant_bolt", "TRAVEL"},
      {"nature_bolt", "TRAVEL"},     {"prismatic_bolt", "TRAVEL"},   {"blood_splash", "TARGET"},
      {"mutate_swirl", "TARGET"},    {"gold_bolt", "TRAVEL"},
  };
  return entries;
}

// Case and surrounding blanks do not matter: " Frost " is known, while a blank id is not.
bool VFXDefaults::is_known_id(const std::string& effect_id) {
  const std::string id = text::lower(text::trim(effect_id));
  const auto& all = catalogue();
  return std::any_of(all.begin(), all.end(), [&](const Entry& e) { return id == e.id; });
}

std::string VFXDefaults::normalise_position(const std::string& position) {
  return text::upper(text::trim(position));
}

// The id is not checked against the catalogue; " Frost " becomes "assets/vfx/library/frost", and
// an unknown word gets a path in the same way.
std::string VFXDefaults::library_path(const std::string& effect_id) {
  const std::string id = text::lower(text::trim(effect_id));
  if (id.empty()) return "";
  return std::string(LIBRARY_DIR) + id;
}

// A blank id gives the empty record, and a blank position falls back to TARGET. Other positions
// pass through trimmed and upper-cased without a check against the known spawn types.
ResolvedEffect VFXDefaults::effect(const std::string& effect_id, const std::string& position) {
  const std::string id = text::lower(text::trim(effect_id));
  if (id.empty()) return {};
  std::string pos = normalise_position(position);
  return {id, library_path(id), pos.empty() ? "TARGET" : pos};
}

ResolvedEffect VFXDefaults::authored_or_empty(const Dict& authored) {
  if (!authored.is_object()) return {};
  const Dict& path = dict::get(authored, "path");
  if (!path.is_string()) return {};
  // The path is trimmed but keeps its case, unlike the ids, which are lower-cased.
  std::string p = text::trim(path.get<std::string>());
  if (p.empty()) return {};
  const Dict& position = dict::get(authored, "position");
  std::string pos = position.is_string() ? normalise_position(position.get<std::string>()) : "";
  // The position is optional: when it is missing, blank or not a string, TARGET is used and the
  // record still counts as authored.
  return {"", p, pos.empty() ? "TARGET" : pos};
}

// Each keyword is normalised before comparison, so the word passed in must already be lower case.
bool VFXDefaults::has_keyword(const std::vector<std::string>& keywords, const char* word) {
  return std::any_of(keywords.begin(), keywords.end(),
                     [&](const std::string& k) { return text::lower(text::trim(k)) == word; });
}

// Order decides between overlapping facts: an authored effect beats all keywords, cleave beats
// ranged, and ranged beats damage. A ranged strike for 12 still shows the arrow; without keywords
// 8 damage is heavy and 7 is a slash.
ResolvedEffect VFXDefaults::resolve_strike(const std::vector<std::string>& keywords, const Dict& authored,
                                           int damage_amount) {
  if (ResolvedEffect own = authored_or_empty(authored); !own.empty()) return own;
  if (has_keyword(keywords, "cleave")) return effect("cleave_arc", "TARGET");
  if (has_keyword(keywords, "ranged") || has_keyword(keywords, "long_distance"))
    return effect("projectile_arrow", "TRAVEL");
  if (damage_amount >= HEAVY_DAMAGE_THRESHOLD) return effect("hit_heavy", "TARGET");
  return effect("hit_slash", "TARGET");
}

ResolvedEffect VFXDefaults::resolve_damage(const std::string& kind, int amount) {
  (void)amount;  // the size of the hit does not pick the effect
  static const std::vector<Rule> rules = {{{"retaliation"}, "hit_slash"}, {{"cleave"}, "cleave_arc"},
                                          {{"splash"}, "hit_heavy"},      {{"poison"}, "poison_splash"}};
  const std::string k = text::lower(text::trim(kind));
  // Tested apart from the table because it travels, while the table's effects all appear on the
  // target.
  if (k == "ability") return effect("spell_bolt", "TRAVEL");
  const char* id = match_rule(rules, k);
  // An unlisted kind of damage shows nothing, in contrast to resolve_status(), which has a
  // fallback.
  return *id ? effect(id, "TARGET") : ResolvedEffect{};
}

ResolvedEffect VFXDefaults::resolve_vampirism() { return effect("vampire_drain", "TRAVEL"); }
ResolvedEffect VFXDefaults::resolve_heal() { return effect("heal_glow", "TARGET"); }
ResolvedEffect VFXDefaults::resolve_poison_applied() { return effect("poison_splash", "TARGET"); }
ResolvedEffect VFXDefaults::resolve_carapace_break() { return effect("carapace_break", "TARGET"); }
ResolvedEffect VFXDefaults::resolve_death() { return effect("death_burst", "TARGET"); }
ResolvedEffect VFXDefaults::resolve_summon() { return effect("summon_portal", "TARGET"); }
ResolvedEffect VFXDefaults::resolve_gold() { return effect("gold_coins", "TARGET"); }

ResolvedEffect VFXDefaults::resolve_stats_change(int attack_delta, int health_delta) {
  // A gain wins over a simultaneous loss; no change at all still shows as a gain.
  if (attack_delta > 0 || health_delta > 0) return effect("buff_up", "TARGET");
  // No gain is left at this point, so (0, -1) is a loss while (2, -1) has already returned
  // buff_up.
  if (attack_delta < 0 || health_delta < 0) return effect("debuff_down", "TARGET");
  return effect("buff_up", "TARGET");
}

ResolvedEffect VFXDefaults::resolve_status(const std::string& status) {
  static const std::vector<Rule> rules = {
      {{"drowned"}, "drown_splash"},
      {{"invisible"}, "stealth_veil"},
      {{"defender", "carapace"}, "shield_up"},
      {{"poison", "poisoned", "infected"}, "poison_splash"},
      {{"madness", "frozen", "stunned"}, "debuff_down"},
  };
  const char* id = match_rule(rules, text::lower(text::trim(status)));
  // A status without a rule still gets a visible effect, the generic buff.
  return effect(*id ? id : "buff_up", "TARGET");
}

ResolvedEffect VFXDefaults::resolve_projectile(const std::string& effect_name, const std::string& status,
                                               const std::vector<std::string>& keywords,
                                               const std::string& faction, const std::string& card_id) {
  static const std::vector<Rule> by_status = {
      {{"drowned"}, "water_bolt"},
      {{"poison", "poisoned"}, "poison_bolt"},
      {{"invisible", "defender", "carapace"}, "buff_bolt"},
  };
  static const std::vector<Rule> by_effect = {
      {{"HEAL", "HEAL_HERO_MAX_HP"}, "heal_bolt"},
      {{"BUFF_STATS", "ADD_STATS", "ADD_STATS_TO_ALLIES", "COMBAT_BUFF", "ADD_MAX_HP", "GRANT_ATTACK",
        "MUTATE_ALLIES", "APPLY_STATUS", "COMBAT_STATUS"},
       "buff_bolt"},
      {{"KILL", "DEVOUR_ALLY", "DEVOUR_SOUL", "ENTHRALL_VICTIM", "HALVE_OTHERS_HEALTH", "TRANSFORM_INTO_VICTIM",
        "ABSORB_VICTIM", "DEVOUR_STRUCK", "SACRIFICE_STRUCK", "SACRIFICE_HEAL_HERO", "SACRIFICE_HEAL_MAX",
        "SACRIFICE_AOE", "SACRIFICE_OPPOSITE", "EXPLODE_ON_FRIENDLY_FIRE", "DAMAGE_RANDOM_ENEMY_BY_HEAL"},
       "shadow_bolt"},
      {{"GRAFT_STRUCK"}, "heal_bolt"},
      {{"SCORCH_DEFENDERS", "OVERFLOW_STRIKE"}, "fire_bolt"},
  };
  static const std::vector<Rule> by_faction = {
      {{"demons"}, "fire_bolt"},           {{"abyssal", "underwater"}, "water_bolt"},
      {{"undeads"}, "shadow_bolt"},        {{"humans"}, "radiant_bolt"},
      {{"evolphs", "elves"}, "nature_bolt"}, {{"dwarves"}, "lightning_bolt"},
      {{"elementals"}, "prismatic_bolt"},
  };
  // The most specific fact goes first: status, effect name, keywords, the card's elements, then
  // faction. A miss in one table just moves on, so status "frozen" with effect "KILL" gives
  // shadow_bolt.
  if (const char* id = match_rule(by_status, text::lower(text::trim(status))); *id) return effect(id, "TRAVEL");
  if (const char* id = match_rule(by_effect, text::upper(text::trim(effect_name))); *id)
    return effect(id, "TRAVEL");
  if (has_keyword(keywords, "poison")) return effect("poison_bolt", "TRAVEL");
  if (has_keyword(keywords, "ranged") || has_keyword(keywords, "long_distance"))
    return effect("projectile_arrow", "TRAVEL");
  // Elements are consulted before the faction so that a fire card of the humans throws fire_bolt,
  // not the faction's radiant_bolt.
  if (ResolvedEffect essence = resolve_essence_projectile(card_id); !essence.empty()) return essence;
  if (const char* id = match_rule(by_faction, text::lower(text::trim(faction))); *id) return effect(id, "TRAVEL");
  // Last resort, so this resolver never returns an empty record.
  return effect("spell_bolt", "TRAVEL");
}

ResolvedEffect VFXDefaults::resolve_essence_projectile(const std::string& card_id) {
  static const std::vector<Rule> by_element = {
      {{"fire"}, "fire_bolt"},           {{"water"}, "water_bolt"},     {{"ice"}, "frost_bolt"},
      {{"lightning", "air"}, "lightning_bolt"}, {{"light"}, "radiant_bolt"}, {{"void"}, "shadow_bolt"},
      {{"earth"}, "nature_bolt"},
  };
  const std::string id = text::trim(card_id);
  if (id.empty()) return {};
  const std::vector<std::string> elements = ElementalFusion::elements_of(id);
  // Two or more elements give the prismatic bolt whatever they are; only a single element is
  // looked up by name.
  if (elements.size() >= 2) return effect("prismatic_bolt", "TRAVEL");
  if (elements.empty()) return {};
  const char* bolt = match_rule(by_element, text::lower(text::trim(elements.front())));
  // An element without a rule gives the empty record, which sends resolve_projectile() on to the
  // faction.
  return *bolt ? effect(bolt, "TRAVEL") : ResolvedEffect{};
}

ResolvedEffect VFXDefaults::resolve_ability_fx(const Dict& authored, bool is_support) {
  if (ResolvedEffect own = authored_or_empty(authored); !own.empty()) return own;
  // Support abilities act as an aura in place; the others send a bolt.
  return is_support ? effect("spell_aura", "TARGET") : effect("spell_bolt", "TRAVEL");
}
