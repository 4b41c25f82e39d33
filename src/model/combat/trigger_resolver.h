#pragma once
// Resolving an ability trigger on a unit: which of its card's abilities fire
// (trigger, chosen-ally target, condition, subject filter, use limit), how
// often (a doubled trigger runs twice), and the nesting limit; and the fan-out
// of a trigger over a side or both. Each fired ability goes to the effect
// interpreter (CombatEffects::execute).
//
// Part of one CombatEngine: it reads the engine's resolution context (the
// dying unit, the kill victim, the unit that entered, the chosen ally).
#include <string>
#include <string_view>

class CombatEngine;
class CombatState;
class CombatUnit;

class TriggerResolver {
 public:
  // Which engine field names the subject of a subject trigger.
  enum class Subject { NONE, DYING, KILL_VICTIM, ENTERED };
  static Subject subject_of(std::string_view trigger_key);
  // ON_BUY_PHASE_END / ON_STORE_END count as ON_PHASE_END, ON_BUY_PHASE_START /
  // ON_BUY_START as ON_STORE_START; only when counting doubled triggers.
  static std::string trigger_synonym(const std::string& key);

  explicit TriggerResolver(CombatEngine& engine);
  TriggerResolver(const TriggerResolver&) = delete;
  TriggerResolver& operator=(const TriggerResolver&) = delete;

  // An upper-case trigger whose CombatCatalog::trigger_bit the caller holds.
  void resolve(CombatUnit* unit, std::string_view trigger, int trigger_bit);
  // Any text: its bit is looked up, lower case folded.
  void resolve_text(CombatUnit* unit, std::string_view trigger);
  // 2 when a living unit of the side doubles the trigger, else 1.
  int repeats(int side, const std::string& key) const;
  // Every living unit of the side with abilities, in slot order.
  void resolve_side(int side, std::string_view trigger);
  // Both sides, A first, without the unit of context_uid.
  void resolve_global(std::string_view trigger, int context_uid);

 private:
  CombatEngine& _engine;
  CombatState& _state;
  int _depth = 0;

  int _repeats(int side, std::string_view key, int trigger_bit) const;
  int _subject_uid(Subject subject) const;
};
