#pragma once
// The round's hosted fight: one fight between two seats of a match, held by
// the match model and moved only through its commands (the seats' moves, the
// owner's clock and time-outs). Side 0 is seat_a. The action timer and the time
// banks are part of it and advance only by the owner's clock records, so a
// fight replays from the match log like any other command.
//
// What the fight did to a seat (hit points, the kills' experience, gold,
// income, upgrade cost, tallies, the surviving board) is read off the fight
// itself once it is over (result_of), never taken from whoever watched it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_box.h"
#include "core/dict_fwd.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_timers.h"
#include "model/combat/kill_bounty.h"
#include "model/match/fight_sides.h"
#include "model/match/seat_tally.h"

struct ApplyResult;
class CombatEngine;
class CombatEventList;
class MatchModel;
struct SeatFightResult;
struct SeatState;

// What a fight counted on its way besides its end state, for one side.
struct FightTotals {
  int64_t xp = 0;               // the kills' experience
  int income = 0;               // income the fight's events granted
  int start_upgrade_cost = 0;   // the seat's upgrade cost as the fight began
  int upgrade_cost = 0;         // after the fight's discounts
  int opponent_start_hp = 0;    // the other hero's hit points as the fight began
};

class MatchFight {
 public:
  // upgrade_costs: each seat's upgrade cost as the fight begins (its discounts lower them).
  MatchFight(int seat_a, int seat_b, int64_t seed, CombatState opening, CombatTimers clock,
             std::array<int, 2> upgrade_costs, FightSides sides = {});
  // A copy runs on its own state and engine (a copied match).
  MatchFight(const MatchFight& other);
  ~MatchFight();
  MatchFight& operator=(const MatchFight&) = delete;

  // The opening: the fight's first events; the banks are filled from the clock rules.
  std::vector<Dict> begin();
  // One move of the side to move. Every move but a hero skill is charged the
  // time its turn has used; a refused move changes nothing.
  ApplyResult act(const CombatAction& action);
  // The side to move used `ms` more of its turn (never past its limit).
  // True when this call used the turn's time up.
  bool use_time(int ms);
  // The closing end turns for the side to move (the owner closes a fight that will not end).
  CombatEventList close();
  CombatEventList close_turns();

  int seat_on(int side) const { return side == CombatState::SIDE_A ? seat_a : seat_b; }
  // The seat's side, or -1 when it does not fight here.
  int side_of(int seat) const;
  bool over() const { return state.is_over; }
  int side_to_move() const { return over() ? -1 : state.current_side; }
  int turn_limit_ms() const;
  int turn_used_ms() const { return _used_ms; }
  bool time_up() const { return !over() && _used_ms >= turn_limit_ms(); }
  // The losing seat, -1 for a draw or while the fight runs.
  int loser_seat() const;
  // The side is a ghost's: it settles nothing.
  bool is_ghost(int side) const { return side == CombatState::SIDE_B && sides.ghost_b; }
  bool host_plays(int side) const { return CombatState::is_side(side) && sides.host_plays[static_cast<size_t>(side)]; }
  // The seat is settled by this fight (it fights here, and not as a ghost).
  bool settles(int seat) const { return side_of(seat) >= 0 && !is_ghost(side_of(seat)); }
  // Every move taken before the fight closed (a move cap's closing turns not among them).
  const std::vector<CombatActionRecord>& moves() const { return _moves; }
  // The kills' experience of a side so far.
  int64_t xp_of(int side) const { return _kills.xp[static_cast<size_t>(side)]; }
  // The fingerprint of every event of the fight, its opening included.
  const std::string& event_fingerprint() const { return _fingerprint; }

  // What the fight did to the seat on `side`, the seat as it stands before
  // the result is applied (only what changed is set).
  SeatFightResult result_of(int side, const SeatState& seat) const;
  // How the fight ended for the side as a fight the owner plays is settled:
  // its hit points, the kills' experience, its tally at the end and which of
  // its units stood (by slot and card).
  FoughtSide fought_side(int side) const;
  // The one reading of a finished fight's result for the seat on `side`, from
  // its end state and totals: a hosted fight's, or a fight fought again from
  // its record (the royale's live fight).
  static SeatFightResult read_result(const CombatState& end, int side, int seat_index, const SeatState& seat,
                                     const FightTotals& totals);
  // Everything a replay must reproduce: for state fingerprints.
  Dict to_dict() const;

  const int seat_a;
  const int seat_b;
  const int64_t seed;
  const CombatTimers clock;
  const FightSides sides;
  CombatState state;
  // Bound to `state`; behind a pointer so this header needs only the engine's name.
  std::unique_ptr<CombatEngine> engine;

 private:
  friend class SideFight;
  void count(const std::vector<Dict>& events);

  int _used_ms = 0;
  std::vector<CombatActionRecord> _moves;
  std::string _fingerprint;
  size_t _fingerprinted = 0;  // events in the fingerprint
  KillBounty _kills;
  std::array<int, 2> _start_hp{0, 0};
  std::array<int, 2> _income{0, 0};
  std::array<int, 2> _start_upgrade_cost{0, 0};
  std::array<int, 2> _upgrade_cost{0, 0};  // after the fight's discounts so far
};

// A side fight: a fight of the round between two seats nobody watches live
// (a royale's other pairs). The match model issues it (MatchModel::side_fight)
// from its own opening of the seats as they stood then, the same opening as
// its hosted fight's; whoever the owner hands it to (a worker thread) plays
// both sides, strikes, end-of-turns and time-outs, as the owner plays a side
// of the hosted fight. It holds its own copies and state and reads only the
// match's rules and catalogues, which never change during a match, so it may
// be fought on any thread while the match goes on. The model settles the
// seats from the finished fight itself, and only a fight it issued for the
// round being settled.
class SideFight {
 public:
  SideFight(const SideFight&) = delete;
  SideFight& operator=(const SideFight&) = delete;

  // Opens the fight from its seats (once; later calls do nothing).
  void begin();
  bool begun() const { return _fight.has_value() || _end.has_value(); }
  // A strike or an end of turn of the side to move; false: refused, nothing changed.
  bool move(const CombatAction& action);
  // The side to move loses its move; false when the fight takes none.
  bool timeout();
  bool over() const { return _end.has_value(); }
  int side_to_move() const { return _fight ? _fight->side_to_move() : -1; }
  // The running fight; only once begun and until it is over (its state is
  // then let go on the thread that fought it, and its end kept).
  const MatchFight& fight() const { return *_fight; }

  // What a finished fight keeps of its end, read off its state by the fight itself.
  struct End {
    std::array<FoughtSide, 2> sides;  // each side's seat as the settlement reads it
    std::array<int, 2> hero_hp{0, 0};
    std::array<int64_t, 2> xp{0, 0};  // the kills' experience; none for a ghost
    int loser_side = -1;
    std::string end_reason;
    std::string fingerprint;  // of every event, the opening's included
    std::vector<CombatActionRecord> moves;
  };
  // Only once over.
  const End& end() const { return *_end; }
  // The seats' fight records its opening was made of, for the fight log; taken once.
  std::array<Dict, 2> take_records();
  // Its moves, for the fight log; taken once (the settlement reads none).
  std::vector<CombatActionRecord> take_moves();

  int seat_on(int side) const { return _seats[static_cast<size_t>(side)]; }
  int64_t seed() const { return _seed; }
  bool ghost_b() const { return _ghost_b; }
  // The round it was issued for.
  int round() const { return _round; }
  // The seat on `side` as the fight was issued from it.
  const SeatState& seat_copy(int side) const { return *_copies[static_cast<size_t>(side)]; }
  // The seat's revision the fight stands for: its result is applied only to a seat still there.
  uint64_t revision(int side) const { return _revision[static_cast<size_t>(side)]; }

 private:
  friend class HostedFights;
  // Keeps the end of a fight that is over and lets its state go.
  void close_if_over();
  SideFight(const MatchModel& issuer, uint64_t ticket, int round,
            std::array<std::shared_ptr<const SeatState>, 2> copies, int64_t seed, bool ghost_b, CombatTimers clock,
            int move_cap, int closing_end_turns);

  const MatchModel* const _issuer;
  const uint64_t _ticket;
  const int _round;
  const std::array<std::shared_ptr<const SeatState>, 2> _copies;
  const std::array<int, 2> _seats;
  const int64_t _seed;
  const bool _ghost_b;
  const CombatTimers _clock;
  const int _move_cap;
  const int _closing_end_turns;
  // Written on the owner's thread only (a fight carried over), never read by whoever fights it.
  std::array<uint64_t, 2> _revision{0, 0};
  std::array<DictBox, 2> _records;
  std::optional<MatchFight> _fight;
  std::optional<End> _end;
};
