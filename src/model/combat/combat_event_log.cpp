/*
 * Takes in a fight's events and either keeps them as records or, while a hash is set, writes them
 * into the hash's pending part. The quiet flag is tested before either route, so a quiet log does
 * not even build the event. take_events and clear act on both places, because events recorded
 * before stream_to was called stay in the list.
 */
#include "model/combat/combat_event_log.h"

#include <utility>

#include "core/text.h"
#include "model/combat/combat_event.h"
#include "model/combat/event_hash.h"
#include "model/combat/combat_unit.h"
#include "model/data/compiled_skill.h"

void CombatEventLog::emit(const std::string& type, Dict data) {
  if (quiet) return;
  if (_stream) return _write(CombatEvent::make(type, std::move(data)));
  _events.push_back(CombatEvent::make(type, std::move(data)));
}

void CombatEventLog::emit_unit(const std::string& type, const CombatUnit& unit, Dict extra) {
  if (quiet) return;
  if (_stream) return _write(CombatEvent::make_unit(type, unit, std::move(extra)));
  _events.push_back(CombatEvent::make_unit(type, unit, std::move(extra)));
}

// Needs _stream to be set, which _typed has checked. The fields are read in place during the call,
// without building a record.
void CombatEventLog::_write(CombatEvent::Type type, const EventField* fields, size_t count, const CombatUnit* unit) {
  CombatEventRecord::write_canonical(_stream->pending_event(), type, fields, count, unit);
}

// As a record holding the whole dictionary writes it.
void CombatEventLog::_write(const Dict& event) { _stream->pending_event().value(event); }

void CombatEventLog::clear() {
  if (_stream) _stream->discard_pending();
  _events.clear();
}

void CombatEventLog::emit_fx(const Dict& ability, int source_uid, int target_uid, int caster_side) {
  if (quiet) return;
  // The same fields as CombatEvent::make_fx, kept typed.
  const Dict& vfx = dict::get(ability, "vfx");
  const bool has_vfx = vfx_shows(vfx);
  const std::string sound = text::trim(dict_str(ability, "sound_effect", ""));
  // An ability with neither a visible effect nor a sound left after trimming emits nothing.
  if (!has_vfx && sound.empty()) return;
  const std::string effect = dict_str(ability, "effect", "");
  static const Dict no_vfx = Dict::object();
  // Only these two effects carry a status in "string_value"; for others the event's status is
  // empty.
  const std::string status = (effect == "APPLY_STATUS" || effect == "COMBAT_STATUS")
                                 ? dict_str(ability, "string_value", "")
                                 : std::string();
  _emit_fx(has_vfx ? vfx : no_vfx, sound, effect, status, source_uid, target_uid, caster_side);
}

void CombatEventLog::emit_fx(const CompiledSkill& skill, int source_uid, int target_uid, int caster_side) {
  // has_fx stands in for the checks the dictionary overload makes on each call.
  if (quiet || !skill.has_fx) return;
  _emit_fx(skill.vfx, skill.sound, skill.fx_effect, skill.fx_status, source_uid, target_uid, caster_side);
}

// The fields follow the order of the "ability_fx" catalogue row, which a record keeps when turned
// into a dictionary.
void CombatEventLog::_emit_fx(const Dict& vfx, const std::string& sound, const std::string& effect,
                              const std::string& status, int source_uid, int target_uid, int caster_side) {
  emit(CombatEvent::Type::ABILITY_FX, {{"source_uid", source_uid},
                                       {"target_uid", target_uid},
                                       {"vfx", vfx},
                                       {"sound_effect", sound},
                                       {"effect", effect},
                                       {"status", status},
                                       {"caster_side", caster_side}});
}

CombatEventList CombatEventLog::take_events() {
  // Must precede the empty-list return, since a streaming log usually has an empty list and its
  // pending events would otherwise stay uncommitted.
  if (_stream) _stream->commit_pending();
  // A quiet fight has nothing to hand over (and keeps no room for it).
  if (_events.empty()) return {};
  CombatEventList out;
  // The swap hands over the records without copying and leaves the log an empty list.
  std::swap(out, _events);
  // A recording fight emits several events per call: the next list starts with room.
  if (!quiet) _events.reserve(16);
  return out;
}
