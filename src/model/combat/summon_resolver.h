#pragma once
// Units that come onto a board: a summon (its entry triggers, auras and ally
// reactions; in a fight DOUBLE_SUMMONS summons it twice), a transformation
// (the unit is replaced in its slot; a dead unit rises once), and a move of a
// living unit to the other side. It remembers which unit became which, so a
// strike's answer comes from the unit that replaced its target.
//
// Part of one CombatEngine: it changes the fight only through the engine's
// operations and context.
#include <string>
#include <utility>
#include <vector>

class CombatEngine;
class CombatState;
class CombatUnit;

class SummonResolver {
 public:
  explicit SummonResolver(CombatEngine& engine);
  SummonResolver(const SummonResolver&) = delete;
  SummonResolver& operator=(const SummonResolver&) = delete;

  CombatUnit* summon(int side, const std::string& card_id, int slot, int source_uid, int creatures = 1,
                     const CombatUnit* copy_of = nullptr);
  CombatUnit* transform(CombatUnit* unit, const std::string& card_id);
  bool move_unit(CombatUnit* unit, int to_side);
  bool doubles_summons(int side) const;
  // The uid of the unit that the unit of uid was transformed into; -1 for none.
  int transformed_into(int uid) const;
  // While set, a summon is not doubled (it already was).
  bool mirroring() const { return _mirroring; }
  void set_mirroring(bool on) { _mirroring = on; }

 private:
  CombatEngine& _engine;
  CombatState& _state;
  std::vector<int> _risen_uids;                        // dead units raised once by a transformation
  std::vector<std::pair<int, int>> _transformed_into;  // old uid -> new uid, in the order recorded
  bool _mirroring = false;
};
