/*
 * Turns skill dictionaries into records whose texts are folded and matched to enums once, and
 * keeps each source dictionary beside the derived fields. compile() does this for one skill; the
 * list functions call it per entry or hand the kept dictionaries back. Equality goes by those
 * dictionaries, since the other fields are derived from them.
 */
#include "model/data/compiled_skill.h"

#include <array>

#include "core/text.h"

// A missing "path" still shows; only one that trims to nothing hides the effect, so {"path": " "}
// gives false and {"scale": 2} gives true.
bool vfx_shows(const Dict& vfx) {
  if (!vfx.is_object() || vfx.empty()) return false;
  // The editor's empty effect names a blank picture.
  return !vfx.contains("path") || !text::trim(dict_str(vfx, "path", "")).empty();
}

namespace {

#define QUORVAL_SKILL_LABEL(name) #name,
// Built from the same macro list as the enum, so label i names effect i and a new effect extends
// both together.
constexpr std::array<const char*, CompiledSkill::EFFECT_COUNT> EFFECT_LABELS = {
    QUORVAL_SKILL_EFFECTS(QUORVAL_SKILL_LABEL)};
#undef QUORVAL_SKILL_LABEL

// Matched exactly, so keys must arrive trimmed and in upper case, as compile() passes them.
constexpr std::pair<std::string_view, CompiledSkill::Target> TARGET_KEYS[] = {
    {"NONE", CompiledSkill::Target::NONE},
    {"", CompiledSkill::Target::NONE},
    {"FRIENDLY_UNIT", CompiledSkill::Target::FRIENDLY_UNIT},
    {"ENEMY_UNIT", CompiledSkill::Target::ENEMY_UNIT},
    {"ANY_UNIT", CompiledSkill::Target::ANY_UNIT},
    {"FRIENDLY_UNIT_OR_HERO", CompiledSkill::Target::FRIENDLY_UNIT_OR_HERO},
    {"ANY_UNIT_OR_HERO", CompiledSkill::Target::ANY_UNIT_OR_HERO},
    {"FRIENDLY_MACHINE", CompiledSkill::Target::FRIENDLY_MACHINE},
    {"EMPTY_SLOT", CompiledSkill::Target::EMPTY_SLOT},
};

std::string folded(const Dict& skill, const char* key, const std::string& def = "") {
  return text::upper(text::trim(dict_str(skill, key, def)));
}

}  // namespace

const char* CompiledSkill::effect_label(Effect effect) {
  // UNKNOWN equals EFFECT_COUNT, one past the last label, so the bound check turns it into "".
  const auto i = static_cast<size_t>(effect);
  return i < EFFECT_COUNT ? EFFECT_LABELS[i] : "";
}

CompiledSkill::Effect CompiledSkill::effect_from_name(std::string_view name) {
  for (size_t i = 0; i < EFFECT_COUNT; ++i)
    if (name == EFFECT_LABELS[i]) return static_cast<Effect>(i);
  return Effect::UNKNOWN;
}

CompiledSkill::Target CompiledSkill::target_from_key(std::string_view key) {
  for (const auto& [name, target] : TARGET_KEYS)
    if (key == name) return target;
  return Target::OTHER;
}

bool CompiledSkill::summons() const {
  // An effect not listed here counts as needing no free slot, so a new effect that places a unit
  // must be added here too.
  switch (effect) {
    case Effect::SUMMON:
    case Effect::SUMMON_FILL:
    case Effect::SUMMON_SQUAD:
    case Effect::SUMMON_RANDOM:
    case Effect::SUMMON_COPY:
    case Effect::STEAL_UNIT:
    case Effect::HERO_PAY_SUMMON:
      return true;
    default:
      return false;
  }
}

SkillHandle CompiledSkill::compile(const Dict& skill) {
  auto out = std::make_shared<CompiledSkill>();
  CompiledSkill& c = *out;
  c._record = skill;
  // Nothing stops on an invalid skill: the handle is still made, so callers must test this flag
  // and not only the handle.
  c.valid = skill.is_object() && !skill.empty();
  c.passive = text::lower(text::trim(dict_str(skill, "type", "active"))) == "passive";
  c.id = text::trim(dict_str(skill, "id", ""));
  c.usable_phase = folded(skill, "usable_phase", DEFAULT_PHASE);
  c.cooldown = folded(skill, "cooldown_type");
  c.cooldown_raw = dict_str(skill, "cooldown_type", "");
  c.effect_name = folded(skill, "effect");
  c.effect = effect_from_name(c.effect_name);
  c.fx_effect = dict_str(skill, "effect", "");
  // Compares the unfolded text: "legion_raise" compiles to Effect::LEGION_RAISE but leaves this
  // false.
  c.raw_legion_raise = c.fx_effect == "LEGION_RAISE";
  // Tests the name, not the enum, so an effect the engine does not know also counts when it has
  // this prefix.
  c.sacrifice = text::starts_with(c.effect_name, "SACRIFICE");
  c.target = target_from_key(folded(skill, "target", "NONE"));
  c.value = dict_int64(skill, "value", 0);
  c.value2 = dict_int64(skill, "value2", 0);
  c.value_int = dict_int(skill, "value", 0);
  c.value2_int = dict_int(skill, "value2", 0);
  c.string_value = text::trim(dict_str(skill, "string_value", ""));
  c.type_raw = dict_str(skill, "type", "");
  c.phase_raw = dict_str(skill, "usable_phase", "");
  c.id_raw = dict_str(skill, "id", "");
  c.trigger_raw = dict_str(skill, "trigger", "");

  const Dict& vfx = dict::get(skill, "vfx");
  const bool has_vfx = vfx_shows(vfx);
  if (has_vfx) c.vfx = vfx;
  c.sound = text::trim(dict_str(skill, "sound_effect", ""));
  c.has_fx = has_vfx || !c.sound.empty();
  // Both tests use the effect as written, so "apply_status" sets the enum but no status here; the
  // status is also left untrimmed, unlike string_value.
  if (c.fx_effect == "APPLY_STATUS" || c.fx_effect == "COMBAT_STATUS") c.fx_status = dict_str(skill, "string_value", "");
  return out;
}

std::vector<SkillHandle> CompiledSkill::compile_all(const std::vector<Dict>& skills) {
  std::vector<SkillHandle> out;
  out.reserve(skills.size());
  for (const Dict& skill : skills) out.push_back(compile(skill));
  return out;
}

std::vector<Dict> CompiledSkill::records(const std::vector<SkillHandle>& skills) {
  std::vector<Dict> out;
  out.reserve(skills.size());
  // A null entry keeps its place, so index i of the result still belongs to skill i.
  for (const SkillHandle& s : skills) out.push_back(s ? s->record() : Dict());
  return out;
}

const Dict& CompiledSkill::record_of(const SkillHandle& skill) {
  // Static, because the function returns a reference that must outlive the call.
  static const Dict kNone = Dict::object();
  return skill ? skill->record() : kNone;
}

Dict CompiledSkill::to_dict(const std::vector<SkillHandle>& skills) {
  Dict out = Dict::array();
  for (const SkillHandle& s : skills) out.push_back(s ? s->record() : Dict());
  return out;
}

std::vector<SkillHandle> CompiledSkill::from_dict(const Dict& skills) {
  std::vector<SkillHandle> out;
  if (!skills.is_array()) return out;
  out.reserve(skills.size());
  // Entries that are no skill are compiled too, keeping positions; a null handle written by
  // to_dict() comes back as a handle with valid false.
  for (const Dict& skill : skills) out.push_back(compile(skill));
  return out;
}

bool CompiledSkill::same(const SkillHandle& a, const SkillHandle& b) {
  if (a == b) return true;
  // A missing handle equals only another missing handle, never one compiled from an empty
  // dictionary.
  if (!a || !b) return false;
  return a->record() == b->record();
}

bool CompiledSkill::same(const std::vector<SkillHandle>& a, const std::vector<SkillHandle>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}
