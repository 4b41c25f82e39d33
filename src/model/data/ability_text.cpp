/*
 * Builds the rules text of a card from its keywords and abilities. for_card returns a hand-written
 * text if there is one, and otherwise joins a keyword line with one for_ability line per ability.
 * for_ability and body_for both rely on _compose, which normalises the trigger, effect and target
 * keys, refines them into more specific text keys, gathers the parameters with params_for and
 * attaches the qualifiers. Wording is looked up through _find, usually by way of _say, which adds
 * an English fallback. Nothing is cached, so each call reads the tables it was given again.
 */
#include "model/data/ability_text.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "core/dict.h"
#include "core/text.h"
#include "model/data/ability_data.h"
#include "model/data/card_data.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "model/data/status_catalog.h"

// Left is the accepted spelling, right the key used for texts and for the comparisons in _compose.
// The direction differs from AbilityData's aliases: ON_COMBAT_START becomes ON_BATTLE_START here.
// Aliases are not followed in chains, so a right-hand side must already be final.
const std::vector<AbilityText::Alias> AbilityText::TRIGGER_ALIASES = {
    {"ON_COMBAT_START", "ON_BATTLE_START"},  {"ON_BUY_PHASE_START", "ON_STORE_START"},
    {"ON_BUY_START", "ON_STORE_START"},      {"ON_PHASE_END", "ON_BUY_PHASE_END"},
    {"ON_STORE_END", "ON_BUY_PHASE_END"},    {"ON_SPAWN", "ON_PLAY"},
};

const std::vector<AbilityText::Alias> AbilityText::EFFECT_ALIASES = {
    {"ADD_STATS", "BUFF_STATS"}, {"ADD_STATS_TO_ALLIES", "BUFF_STATS"}, {"MODIFY_STAT", "BUFF_STATS"},
    {"GIVE_GOLD", "ADD_GOLD"},   {"SPAWN_TOKEN", "SUMMON"},
};

const std::vector<AbilityText::Alias> AbilityText::TARGET_ALIASES = {
    {"PLAYER", "HERO"}, {"ALL", "ALL_UNITS"}, {"FRIENDLY_BOARD", "ALL_ALLIES"}};

const std::vector<std::string> AbilityText::SUBJECT_TRIGGERS = {
    "ON_ANY_DEATH",       "ON_ANY_DEATH_CREATURE", "ON_KILL",        "ON_KILL_CREATURE",        "ON_ALLY_KILL",
    "ON_ALLY_ENTERED",    "ON_ALLY_SUMMONED",      "ON_ALLY_MUTATED", "ON_ALLY_FUSED",          "ON_ALLY_DAMAGED",
    "ON_ALLY_CARAPACE_BROKEN", "ON_ALLY_STEALTH_ATTACK", "ON_ALLY_FRIENDLY_HIT"};

const std::vector<AbilityText::Alias> AbilityText::RECIPIENT_BY_TRIGGER = {{"ON_ALLY_FUSED", "FUSED"},
                                                                           {"ON_ALLY_MUTATED", "MUTATED"}};

const std::vector<std::string> AbilityText::ATTACKER_TRIGGERS = {"ON_TAKE_DAMAGE", "ON_CARAPACE_BROKEN",
                                                                 "ON_SURVIVE_DAMAGE"};

// This is both order and filter: keywords_of returns matches in this sequence, and a badge that is
// not listed never reaches the keyword line.
const std::vector<std::string> AbilityText::KEYWORD_ORDER = {
    "defender", "carapace",     "ranged", "inspiration", "swift",     "madness",       "cleave",  "pierce",
    "vampirism", "poison",      "regeneration", "healer", "invisible", "cannot_attack", "machine", "legacy"};

namespace {

// The poison duration of a strike, named by the texts of poisoning effects.
constexpr int POISON_TURNS = 3;

const std::string ON_PLAY = "ON_PLAY";
const std::string ON_PLAY_CONSUMABLE = "ON_PLAY_CONSUMABLE";

bool one_of(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// Trims and upper-cases first, so table entries must be upper case. An unknown key passes through
// unchanged, which lets new triggers and effects work without a row.
std::string normalised(const std::string& raw, const std::vector<AbilityText::Alias>& aliases) {
  std::string key = text::upper(text::trim(raw));
  for (const auto& [from, to] : aliases) {
    if (key == from) return to;
  }
  return key;
}

std::string signed_number(int n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

// Appends a phrase after a blank; an empty phrase changes nothing.
void append(std::string& out, const std::string& phrase) {
  if (phrase.empty()) return;
  out += " ";
  out += phrase;
}

}  // namespace

// ---- lookup ----

std::string AbilityText::_find(const std::string& key, const Dict& params, const int64_t* n) const {
  const I18nManager* i18n = _i18n;
  if (!i18n) return "";
  // The plain lookup tells whether the key exists; only then is the plural form chosen, so a
  // missing key stays "" and callers can try their next key or fallback.
  std::string found = i18n->text(key, params);
  if (found.empty() || !n) return found;
  return i18n->plural(key, *n, params);
}

std::string AbilityText::_say(const std::string& key, const Dict& params, const std::string& fallback,
                              const int64_t* n) const {
  std::string found = _find(key, params, n);
  return found.empty() ? I18nManager::format(fallback, params) : found;
}

// Skips every character that is not a digit, so "x3y4" gives 34 and "-12.5" gives -12. A minus
// counts only before the first digit. The cap at INT_MAX is applied at each step, so long digit
// runs cannot overflow the 64-bit value and the negated result still fits an int.
int AbilityText::_loose_int(const std::string& s) {
  int64_t value = 0;
  bool negative = false;
  bool digits = false;
  for (char c : s) {
    if (c == '.') break;
    if (c == '-' && !digits) negative = true;
    if (c < '0' || c > '9') continue;
    digits = true;
    value = std::min<int64_t>(value * 10 + (c - '0'), INT_MAX);
  }
  return static_cast<int>(negative ? -value : value);
}

bool AbilityText::_strict_int(const std::string& s, int& out) {
  const std::string t = text::trim(s);
  if (t.empty()) return false;
  int value = 0;
  // from_chars takes no leading plus, so "+3" fails, as do "3x" and numbers beyond int. out is
  // written only on success.
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  out = value;
  return true;
}

// The same reading as the fight's stat pair, kept here because the content
// layer cannot reach the combat model.
std::pair<int, int> AbilityText::_stat_pair(const std::string& payload, int value) {
  std::string s;
  for (char c : text::trim(payload)) {
    if (c != '+' && c != ' ' && c != '\t') s += c;
  }
  // Plus signs and blanks are gone by now, so "+2 / +1" reads as "2/1" and gives {2, 1}. Without a
  // slash the payload is ignored, even if it is a number. If either half fails to parse, both
  // stats take value, never a mix of the two sources.
  if (s.find('/') == std::string::npos) return {value, value};
  const std::vector<std::string> parts = text::split(s, '/');
  int a = 0;
  int h = 0;
  if (parts.size() == 2 && _strict_int(parts[0], a) && _strict_int(parts[1], h)) return {a, h};
  return {value, value};
}

// ---- keys and names ----

std::string AbilityText::trigger_key(const std::string& raw) { return normalised(raw, TRIGGER_ALIASES); }

std::string AbilityText::effect_key(const std::string& raw) { return normalised(raw, EFFECT_ALIASES); }

std::string AbilityText::target_key(const std::string& raw) {
  std::string key = normalised(raw, TARGET_ALIASES);
  return key.empty() ? "SELF" : key;
}

std::string AbilityText::_trigger_text(const std::string& key) const {
  return _say("ability.trigger." + key, Dict::object(), key);
}

std::string AbilityText::_faction_name(const std::string& id) const {
  return _i18n ? _i18n->t("faction." + id + ".name", Dict::object(), id) : id;
}

std::string AbilityText::unit_name(const std::string& card_id) const {
  if (card_id.empty()) return "";
  if (_cards) {
    if (CardPtr card = _cards->get_card(card_id)) return card->get_display_name(_i18n);
  }
  return card_id;
}

// A zero side is left out: (3, 0) gives "+3 ATK" and (0, 2) gives "+2 HP" with the fallbacks.
// Attack is checked last, so (0, 0) reads "+0 ATK".
std::string AbilityText::stats_text(int attack_bonus, int health_bonus) const {
  Dict params = Dict::object();
  params["atk"] = signed_number(attack_bonus);
  params["hp"] = signed_number(health_bonus);
  if (health_bonus == 0) return _say("ability.stats.attack", params, "{atk} ATK");
  if (attack_bonus == 0) return _say("ability.stats.health", params, "{hp} HP");
  return _say("ability.stats.both", params, "{atk}/{hp}");
}

// ---- the whole text ----

std::vector<std::string> AbilityText::keywords_of(const CardData* card) {
  std::vector<std::string> out;
  if (!card) return out;
  std::vector<std::string> badges;
  for (const std::string& tag : card->tags) badges.push_back(StatusCatalog::badge_key(tag));
  // Walking the fixed order rather than the tags also names a keyword once when several tags share
  // its badge.
  for (const std::string& keyword : KEYWORD_ORDER) {
    if (one_of(badges, keyword)) out.push_back(keyword);
  }
  return out;
}

std::string AbilityText::for_card(const CardData* card) const {
  if (!card) return "";
  const std::string hand_written = _find("card." + card->id + ".ability", Dict::object());
  // The hand-written text replaces the keyword line too, so it has to mention the keywords itself.
  if (!hand_written.empty()) return hand_written;

  std::vector<std::string> lines;
  std::vector<std::string> names;
  for (const std::string& keyword : keywords_of(card)) names.push_back(StatusCatalog::display_name(_i18n, keyword));
  if (!names.empty()) {
    Dict params = Dict::object();
    params["list"] = text::join(names, ", ");
    lines.push_back(_say("ability.keywords", params, "{list}."));
  }
  for (const AbilityData& ability : card->abilities) {
    std::string line = for_ability(&ability, card->is_consumable);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return text::join(lines, "\n");
}

// ---- one line ----

std::string AbilityText::trigger_title(const AbilityData* ability, bool consumable) const {
  if (!ability) return "";
  std::string key = trigger_key(ability->get_trigger_label());
  // The swap follows the aliasing, so a consumable labelled ON_SPAWN gets this title as well.
  // _compose makes the same swap; the two must agree, or the title shown apart would differ from
  // the one in the line.
  if (consumable && key == ON_PLAY) key = ON_PLAY_CONSUMABLE;
  return _trigger_text(key);
}

std::string AbilityText::for_ability(const AbilityData* ability, bool consumable) const {
  if (!ability) return "";
  const Parts parts = _compose(*ability, consumable);
  Dict params = Dict::object();
  if (!parts.condition.empty()) {
    params["condition"] = parts.condition;
    params["trigger"] = parts.trigger;
    params["effect"] = parts.body;
    return _say("ability.line_condition", params, "{condition} — {trigger}: {effect}.");
  }
  params["trigger"] = parts.trigger;
  params["effect"] = parts.body;
  return _say("ability.line", params, "{trigger}: {effect}.");
}

std::string AbilityText::body_for(const AbilityData* ability, bool consumable) const {
  if (!ability) return "";
  const Parts parts = _compose(*ability, consumable);
  // Without its trigger title the line would lose what the trigger's filter
  // says about the subject, so the phrase moves behind the effect.
  std::string body = parts.body;
  append(body, parts.subject_filter);
  Dict params = Dict::object();
  if (!parts.condition.empty()) {
    params["condition"] = parts.condition;
    params["effect"] = body;
    return _say("ability.line_body_condition", params, "{condition} — {effect}.");
  }
  params["effect"] = body;
  return _say("ability.line_body", params, "{effect}.");
}

// The order matters: the target is reworded by the final trigger, then the effect key is refined
// by payload and value, and the qualifiers are appended in the order in which they are read.
AbilityText::Parts AbilityText::_compose(const AbilityData& ability, bool consumable) const {
  std::string trigger = trigger_key(ability.get_trigger_label());
  std::string effect = effect_key(ability.get_effect_label());
  std::string target = target_key(ability.target_type);

  // A played consumable has no unit of its own to point at in the text, so SELF and NONE are
  // worded as ITEM.
  if (consumable && trigger == ON_PLAY) {
    trigger = ON_PLAY_CONSUMABLE;
    if (target == "RANDOM_ALLY") target = "RANDOM_OWN";
    if (target == "NONE" || target == "SELF") target = "ITEM";
  }
  if (target == "SUMMONED") {
    for (const auto& [by, word] : RECIPIENT_BY_TRIGGER) {
      if (trigger == by) target = word;
    }
  } else if (target == "KILLER" && one_of(ATTACKER_TRIGGERS, trigger)) {
    target = "ATTACKER";
  }

  // params_for derives the effect key from the ability again and so sees it without the suffixes
  // added below. Its branches must test plain keys such as SUMMON, never SUMMON_SQUAD.
  const Dict params = params_for(ability);
  const std::string payload = text::trim(ability.string_value);
  const int value = ability.effect_value;
  const std::string plain_effect = effect;
  // The first match wins. SUMMON with an empty payload and value 3 becomes SUMMON_RANDOM, and
  // "tier:2" with value 3 becomes SUMMON_RANDOM_TIER; SUMMON_SQUAD is left for a named unit with a
  // value above 1.
  if ((effect == "SUMMON" || effect == "TRANSFORM") && payload.empty()) {
    effect += "_RANDOM";
  } else if (effect == "SUMMON" && text::starts_with(payload, "tier:")) {
    effect = "SUMMON_RANDOM_TIER";
  } else if (effect == "SUMMON" && value > 1) {
    effect = "SUMMON_SQUAD";
  } else if (effect == "ADD_CREATURES" && value <= 0) {
    effect = "ADD_CREATURES_PER_VICTIM";
  } else if (effect == "MUTATE_ALLIES" && value > 0) {
    effect = "MUTATE_ALLIES_SOME";
  } else if (effect == "ABSORB_VICTIM" && value > 1) {
    effect = "ABSORB_VICTIM_DROWNED";
  } else if (effect == "VOLLEY" && value > 0) {
    effect = "VOLLEY_CAPPED";
  } else if (effect == "REFORGE_ALLY" && payload.find(':') != std::string::npos) {
    const std::string status = text::lower(text::trim(payload.substr(payload.find(':') + 1)));
    effect = text::starts_with(status, "combat_") ? "REFORGE_ALLY_COMBAT_STATUS" : "REFORGE_ALLY_STATUS";
  }

  Parts parts;
  parts.body = effect_text(effect, target, params);
  const std::string per = per_text(ability.per);
  if (!per.empty()) {
    // For several random allies the per-count phrase opens the sentence; for other targets it
    // follows.
    if (target == "RANDOM_ALLIES")
      parts.body = per + " " + parts.body;
    else
      append(parts.body, per);
  }
  if (plain_effect == "GRAFT_ALLIES" && value > 0) {
    Dict n_params = Dict::object();
    n_params["n"] = value;
    const int64_t n = value;
    append(parts.body, _say("ability.graft_mutations", n_params, "and mutates {n} times", &n));
  }
  // The prefix test covers the refined SUMMON keys too, while TRANSFORM and JOIN_SQUAD get no such
  // note. The fallback brings its own leading blank because it is added without append.
  if (text::starts_with(effect, "SUMMON") && text::ends_with(text::lower(payload), ":combat")) {
    parts.body += _say("ability.summon_combat_only", Dict::object(), " (leaves after the combat)");
  }
  append(parts.body, limit_text(ability.condition));

  parts.trigger = _trigger_text(trigger);
  const std::string filter = filter_text(ability.filter);
  // A subject trigger's filter describes the unit that set it off, so it joins the title. The copy
  // in subject_filter lets body_for restore it when the title is not shown.
  if (one_of(SUBJECT_TRIGGERS, trigger)) {
    parts.subject_filter = filter;
    append(parts.trigger, filter);
  } else {
    append(parts.body, filter);
  }
  append(parts.body, filter_text(ability.recipient_filter));
  parts.condition = condition_text(ability.condition);
  return parts;
}

// ---- the effect sentence ----

int64_t AbilityText::plural_number(const std::string& effect, const std::string& target, const Dict& params) {
  if (effect == "DEVOUR_ALLY" && params.contains("times")) return dict_int64(params, "times");
  const bool many = target == "RANDOM_ENEMIES" || target == "RANDOM_ALLIES";
  if ((effect == "COMBAT_LOSE_STATUS" || many) && params.contains("count")) return dict_int64(params, "count");
  return dict_int64(params, "value");
}

std::string AbilityText::effect_text(const std::string& effect, const std::string& target, const Dict& params) const {
  const int64_t n = plural_number(effect, target, params);
  const std::string with_target = "ability.effect." + effect + "." + target;
  std::vector<std::string> keys;
  // Keys run from specific to general. For status_key "poison" and target SELF they are
  // "ability.effect.APPLY_STATUS.poison.SELF", "ability.effect.APPLY_STATUS.SELF" and
  // "ability.effect.APPLY_STATUS"; the first with a text wins.
  if (effect == "APPLY_STATUS")
    keys.push_back("ability.effect.APPLY_STATUS." + dict_str(params, "status_key") + "." + target);
  keys.push_back(with_target);
  keys.push_back("ability.effect." + effect);
  for (const std::string& key : keys) {
    std::string found = _find(key, params, &n);
    if (!found.empty()) return found;
  }
  return effect == "APPLY_STATUS" ? with_target : "ability.effect." + effect;
}

Dict AbilityText::params_for(const AbilityData& ability) const {
  Dict p = Dict::object();
  const int value = ability.effect_value;
  p["value"] = value;
  p["turns"] = POISON_TURNS;
  const std::string effect = effect_key(ability.get_effect_label());
  const std::string payload = text::trim(ability.string_value);

  static const std::vector<std::string> STAT_EFFECTS = {"BUFF_STATS",  "COMBAT_BUFF",  "ADJACENT_AURA",
                                                        "FUSE_COPIES", "FUSE_ALLIES",  "GRAFT_ALLIES",
                                                        "RETURN_FED",  "REFORGE_ALLY"};
  if (one_of(STAT_EFFECTS, effect)) {
    std::string pair_text = payload;
    const size_t colon = payload.find(':');
    // The payload holds stats and a status around the colon: "+1/+1:combat_poison" gives the pair
    // "+1/+1" and the status "poison". The seven characters of "combat_" are cut here because
    // _compose has already turned that prefix into a separate text key.
    if (effect == "REFORGE_ALLY" && colon != std::string::npos) {
      std::string status = text::lower(text::trim(payload.substr(colon + 1)));
      if (text::starts_with(status, "combat_")) status = status.substr(7);
      const std::string key = StatusCatalog::badge_key(status);
      p["status_key"] = key;
      p["status"] = StatusCatalog::display_name(_i18n, key);
      pair_text = payload.substr(0, colon);
    }
    const auto [a, h] = _stat_pair(pair_text, value);
    p["atk"] = a;
    p["hp"] = h;
    p["stats"] = stats_text(a, h);
  } else if (effect == "ADD_MAX_HP") {
    p["stats"] = stats_text(0, value);
  } else if (effect == "SUMMON" || effect == "TRANSFORM" || effect == "JOIN_SQUAD") {
    std::string id = payload;
    // The suffix goes first, since the rest is used as a card id or tier: "tier:2:combat" becomes
    // "tier:2" and yields tier 2. Its seven characters are matched without regard to case.
    if (text::ends_with(text::lower(id), ":combat")) id = text::trim(id.substr(0, id.size() - 7));
    if (text::starts_with(id, "tier:"))
      p["tier"] = _loose_int(id.substr(5));
    else
      p["unit"] = unit_name(id);
  } else if (effect == "APPLY_STATUS" || effect == "COMBAT_STATUS" || effect == "COMBAT_LOSE_STATUS") {
    const std::string key = StatusCatalog::badge_key(payload);
    p["status_key"] = key;
    p["status"] = StatusCatalog::display_name(_i18n, key);
    // A value of zero or less counts as 2 here.
    p["count"] = value > 0 ? value : 2;
  } else if (effect == "DEVOUR_ALLY") {
    p["times"] = std::max(1, _loose_int(payload));
  } else if (effect == "DEAL_DAMAGE" || effect == "CHILL") {
    int count = 0;
    // The count comes from the payload, not the value: "3" gives 3, "0" is raised to 1, and an
    // empty or non-numeric payload gives 2.
    p["count"] = _strict_int(payload, count) ? std::max(1, count) : 2;
  } else if (effect == "DOUBLE_TRIGGER") {
    // Here the payload names another trigger; passing it through trigger_key lets it use the same
    // aliases as a trigger label.
    p["when"] = _trigger_text(trigger_key(payload));
  }
  return p;
}
