/*
 * Converts one card ability between its dictionary form and AbilityData, and answers which trigger
 * and effect it carries. from_dictionary keeps the label text and also maps it to the older enums
 * through the alias and name tables. From then on a non-empty label decides and the enum speaks
 * only when the label is empty, so a label the tables do not know still survives a round trip
 * through to_effect_dictionary. The label tests give the same answer as the label getters without
 * allocating a string.
 */
#include "model/data/ability_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/text.h"

namespace {

using Trigger = AbilityData::TriggerType;
using Effect = AbilityData::EffectType;

struct TriggerName {
  Trigger member;
  const char* name;
};
struct EffectName {
  Effect member;
  const char* name;
};

// trigger_name and trigger_from_label both search this table, so a new member needs a row here;
// without one it would be written as "ON_ATTACK" and its own name would not be recognised.
constexpr TriggerName TRIGGER_NAMES[] = {
    {Trigger::ON_DEATH, "ON_DEATH"},
    {Trigger::ON_ANY_DEATH, "ON_ANY_DEATH"},
    {Trigger::ON_KILL, "ON_KILL"},
    {Trigger::ON_BUY_PHASE_START, "ON_BUY_PHASE_START"},
    {Trigger::ON_BUY_PHASE_END, "ON_BUY_PHASE_END"},
    {Trigger::ON_COMBAT_START, "ON_COMBAT_START"},
    {Trigger::ON_COMBAT_PHASE_END, "ON_COMBAT_PHASE_END"},
    {Trigger::ON_ATTACK, "ON_ATTACK"},
    {Trigger::ON_STRIKE_END, "ON_STRIKE_END"},
    {Trigger::ON_TAKE_DAMAGE, "ON_TAKE_DAMAGE"},
    {Trigger::ON_HERO_ABILITY, "ON_HERO_ABILITY"},
    {Trigger::ON_SPAWN, "ON_SPAWN"},
    {Trigger::ON_PLAY, "ON_PLAY"},
};

constexpr EffectName EFFECT_NAMES[] = {
    {Effect::DEAL_DAMAGE, "DEAL_DAMAGE"}, {Effect::HEAL, "HEAL"},
    {Effect::GIVE_GOLD, "GIVE_GOLD"},     {Effect::BUFF_STATS, "BUFF_STATS"},
    {Effect::SPAWN_TOKEN, "SPAWN_TOKEN"}, {Effect::APPLY_STATUS, "APPLY_STATUS"},
};

// Labels of the file that mean an older member without being its name.
constexpr TriggerName TRIGGER_ALIASES[] = {
    {Trigger::ON_BUY_PHASE_START, "ON_STORE_START"}, {Trigger::ON_BUY_PHASE_START, "ON_BUY_START"},
    {Trigger::ON_BUY_PHASE_END, "ON_PHASE_END"},     {Trigger::ON_BUY_PHASE_END, "ON_STORE_END"},
    {Trigger::ON_COMBAT_START, "ON_BATTLE_START"},
};

// The mapping loses detail: "KILL" becomes DEAL_DAMAGE and "TRANSFORM" becomes SPAWN_TOKEN. The
// distinction lives on only in effect_label, so code that must tell such effects apart has to ask
// the label, not the enum.
constexpr EffectName EFFECT_ALIASES[] = {
    {Effect::DEAL_DAMAGE, "KILL"},     {Effect::HEAL, "ADD_MAX_HP"},
    {Effect::GIVE_GOLD, "ADD_GOLD"},   {Effect::BUFF_STATS, "MODIFY_STAT"},
    {Effect::BUFF_STATS, "ADD_STATS"}, {Effect::BUFF_STATS, "ADD_STATS_TO_ALLIES"},
    {Effect::SPAWN_TOKEN, "SUMMON"},   {Effect::SPAWN_TOKEN, "TRANSFORM"},
};

// A text field of an ability object: strings and numbers as text, trimmed; anything else gives "".
std::string text_field(const Dict& data, const char* key) {
  const Dict& v = dict::get(data, key);
  // Booleans pass as well and become text; null, arrays and objects end here.
  if (!v.is_string() && !v.is_number() && !v.is_boolean()) return "";
  return text::trim(dict::to_str(v));
}

// The first of two keys that is present.
const Dict& first_present(const Dict& data, const char* key, const char* alias) {
  // Presence decides, not usability: a "value" key holding something unusable still hides
  // "effect_value".
  return dict::has(data, key) ? dict::get(data, key) : dict::get(data, alias);
}

}  // namespace

const char* AbilityData::trigger_name(TriggerType t) {
  for (const auto& entry : TRIGGER_NAMES) {
    if (entry.member == t) return entry.name;
  }
  return "ON_ATTACK";
}

const char* AbilityData::effect_name(EffectType e) {
  for (const auto& entry : EFFECT_NAMES) {
    if (entry.member == e) return entry.name;
  }
  return "DEAL_DAMAGE";
}

AbilityData::TriggerType AbilityData::trigger_from_label(const std::string& label) {
  std::string key = text::upper(text::trim(label));
  for (const auto& entry : TRIGGER_ALIASES) {
    if (key == entry.name) return entry.member;
  }
  for (const auto& entry : TRIGGER_NAMES) {
    if (key == entry.name) return entry.member;
  }
  // An empty or unknown label ends here, so this result alone does not prove that the label said
  // ON_ATTACK.
  return TriggerType::ON_ATTACK;
}

AbilityData::EffectType AbilityData::effect_from_label(const std::string& label) {
  std::string key = text::upper(text::trim(label));
  for (const auto& entry : EFFECT_ALIASES) {
    if (key == entry.name) return entry.member;
  }
  for (const auto& entry : EFFECT_NAMES) {
    if (key == entry.name) return entry.member;
  }
  return EffectType::DEAL_DAMAGE;
}

std::string AbilityData::get_trigger_label() const {
  return trigger_label.empty() ? std::string(trigger_name(trigger)) : text::upper(trigger_label);
}

std::string AbilityData::get_effect_label() const {
  return effect_label.empty() ? std::string(effect_name(effect)) : text::upper(effect_label);
}

namespace {

// The label compared as the upper-cased text it stands for.
bool upper_equals(std::string_view label, std::string_view want, bool trimmed) {
  if (trimmed) {
    while (!label.empty() && text::is_blank(label.front())) label.remove_prefix(1);
    while (!label.empty() && text::is_blank(label.back())) label.remove_suffix(1);
  }
  // Only label is upper-cased, so a want with a lower-case letter can never match.
  if (label.size() != want.size()) return false;
  for (size_t i = 0; i < label.size(); ++i)
    if (text::ascii_upper(label[i]) != want[i]) return false;
  return true;
}

}  // namespace

bool AbilityData::trigger_label_is(std::string_view want) const {
  // The enum name stands in only for an empty label; blanks around a label count here, as they do
  // in get_trigger_label.
  return trigger_label.empty() ? want == trigger_name(trigger) : upper_equals(trigger_label, want, false);
}

bool AbilityData::trimmed_trigger_label_is(std::string_view want) const {
  return trigger_label.empty() ? want == trigger_name(trigger) : upper_equals(trigger_label, want, true);
}

bool AbilityData::effect_label_is(std::string_view want) const {
  return effect_label.empty() ? want == effect_name(effect) : upper_equals(effect_label, want, false);
}

bool AbilityData::trimmed_effect_label_is(std::string_view want) const {
  // Emptiness is tested before trimming, so a label made of blanks does not fall back to the enum
  // name. That name is a string literal, so the view never outlives its text.
  return upper_equals(effect_label.empty() ? std::string_view(effect_name(effect)) : std::string_view(effect_label), want,
                      true);
}

Dict AbilityData::to_effect_dictionary() const {
  Dict d = Dict::object();
  d["trigger"] = get_trigger_label();
  d["effect"] = get_effect_label();
  // The keys are the short ones that from_dictionary looks for first: effect_value goes out as
  // "value" and target_type as "target".
  d["value"] = effect_value;
  d["string_value"] = string_value;
  d["target"] = text::upper(target_type);
  d["filter"] = filter;
  d["recipient_filter"] = recipient_filter;
  d["per"] = per;
  d["condition"] = condition;
  d["vfx"] = vfx.is_object() ? vfx : Dict::object();
  return d;
}

AbilityData AbilityData::from_dictionary(const Dict& data) {
  AbilityData a;
  a.trigger_label = text_field(data, "trigger");
  a.effect_label = text_field(data, "effect");
  a.trigger = trigger_from_label(a.trigger_label);
  a.effect = effect_from_label(a.effect_label);

  int64_t value = dict::to_int(first_present(data, "value", "effect_value"), 0);
  // Clamping before the cast keeps an oversized number at the limit instead of wrapping:
  // 3000000000 becomes 2147483647.
  a.effect_value =
      static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));

  a.string_value = text_field(data, "string_value");
  // "status" is an alternative key for the payload, read only when "string_value" is missing,
  // unusable or blank.
  if (a.string_value.empty()) a.string_value = text_field(data, "status");

  const Dict& target = first_present(data, "target", "target_type");
  // A missing target, or one of another type, leaves the default "SELF". An empty string does
  // overwrite it, and AbilityText::target_key later reads that as SELF again.
  if (target.is_string() || target.is_number()) a.target_type = text::trim(dict::to_str(target));

  a.filter = text_field(data, "filter");
  a.recipient_filter = text_field(data, "recipient_filter");
  a.per = text_field(data, "per");
  a.condition = text_field(data, "condition");

  const Dict& vfx = dict::get(data, "vfx");
  a.vfx = vfx.is_object() ? vfx : Dict::object();
  return a;
}
