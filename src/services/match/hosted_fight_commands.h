#pragma once
// The match model's side of a fight it hosts (the duel's, the royale's live
// fight), as the combat driver plays it: the model starts the fight from the
// two seats (or the match's owner started it), each side's action goes to it
// as that seat's command through the seat's port, the driver's action timer
// reaches it as the owner's clock and time-outs, and the owner's own moves
// (the royale's opponent) are asked for here. Nothing of the fight changes
// any other way; the driver shows copies of the model's fight state.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/combat/combat_action.h"
#include "model/data/skill_handle.h"

class CombatState;
class MatchHost;
struct HostedFight;

class HostedFightCommands {
 public:
  // Opens the fight the lifecycle hosts: initial is the fight as it stood
  // before its opening, opening the opening's events. A fight the model
  // starts takes pending_seed when one is set (else next_seed), which a
  // refused start leaves pending. False: no hosted fight to play.
  bool open(HostedFight* hosted, int64_t& pending_seed, const std::function<int64_t()>& next_seed, Dict& initial,
            std::vector<Dict>& opening);
  // The fight is over for the driver (a teardown).
  void close() {
    _host = nullptr;
    _clock_ms = 0;
  }
  bool is_open() const { return _host != nullptr; }
  // The model's fight state; none when no fight is open or the model let it go.
  const CombatState* fight_state() const;

  // A side's action as its seat's command: "" when the model took it (its
  // events in events), else why not. turn_elapsed: what the turn used so far.
  std::string submit(HostedFight* hosted, const CombatAction& action, double turn_elapsed, std::vector<Dict>& events);
  // The side's move when the match's owner plays it: false when the owner
  // does not play that side. moved is set when the owner made a move.
  bool owner_move(HostedFight* hosted, int side, bool& moved, CombatAction& action, std::vector<Dict>& events);
  // A side's active skills in the fight, as the model checks them.
  std::vector<SkillHandle> skills(HostedFight* hosted, int side) const;

 private:
  MatchHost* _host = nullptr;
  int _clock_ms = 0;  // of the running turn, already on the model's clock
};
