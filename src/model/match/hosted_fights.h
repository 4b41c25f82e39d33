#pragma once
// The fights of a round whose owner fights it (MatchSetup::external_fights):
// the fights the model hosts, whose seats move through the model's commands
// and whose clock the owner keeps, and the side fights it issues for the
// pairs nobody watches. It holds the fights and the tickets of the side
// fights not yet settled; the seats, the phase and the log stay the model's,
// read through the model each call is given, so a fight changes no seat
// (only the settlement that reads it does) and writes no record (the model
// logs the one each accepted call hands back).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/deep_ptr.h"
#include "model/combat/combat_state.h"
#include "model/match/fight_sides.h"
#include "model/match/match_command.h"

class CombatAction;
class MatchFight;
class MatchModel;
class SideFight;
struct RoundSettlement;
struct SeatFightResult;
struct SeatState;

class HostedFights {
 public:
  HostedFights();
  ~HostedFights();
  HostedFights(const HostedFights&);
  HostedFights(HostedFights&&) noexcept;

  // A move of a seat's fight (or an owner's fight record sent as a seat's command).
  static bool is_fight_command(CommandKind kind);

  int count() const { return static_cast<int>(_hosted.size()); }
  bool empty() const { return _hosted.empty(); }
  bool any_running() const;
  const MatchFight* at(int index) const;
  // The hosted fight the seat fights in (not as a ghost's copy); -1 for none.
  int index_of(int seat) const;
  // The seat is settled by a hosted fight.
  bool settles(int seat) const;
  // The fights go with the round's settlement.
  void clear();
  // The fights as the state's fingerprint holds them.
  void add_to(Dict& fingerprint) const;

  // The opening of two seat copies (the hosted fight's, a side fight's); the
  // seat records it was made of go to `records` when given. Reads only the
  // match's rules and catalogues, so a side fight opens on any thread.
  static CombatState opening(const MatchModel& model, const SeatState& a, const SeatState& b, int64_t seed,
                             bool ghost_b, std::array<Dict, 2>* records);

  // The owner's calls (MatchModel's of the same names): each accepted one
  // fills `record`, the owner's record the model logs.
  Outcome start(const MatchModel& model, int seat_a, int seat_b, int64_t seed, FightSides sides, Command& record);
  Outcome clock(const MatchModel& model, int ms, int index, Command& record);
  Outcome timeout(const MatchModel& model, int index, Command& record);
  Outcome close(const MatchModel& model, int index, Command& record);
  Outcome host_move(const MatchModel& model, const CombatAction& action, int index, Command& record);
  // A seat's move in its fight; the model logs the command when it is accepted.
  Outcome seat_move(const MatchModel& model, const Command& c);
  // The error seat_move would answer, the fight put back as it was.
  MatchError dry_run(const MatchModel& model, const Command& c);

  // What each hosted fight did to each seat it settles, in fight and side
  // order, each read from the seat as it stands when `apply` takes it.
  void each_result(const MatchModel& model, const std::function<void(const SeatFightResult&)>& apply) const;
  // What a fight the owner played did to its seat, read from the seat as it stands.
  static SeatFightResult fought_result(const MatchModel& model, const FoughtSide& fought);

  // ---- side fights (MatchModel::side_fight, carry_side_fight)
  std::shared_ptr<SideFight> side_fight(const MatchModel& model, int seat_a, int seat_b, int64_t seed, bool ghost_b,
                                        MatchError* error);
  bool carry(const MatchModel& model, SideFight& earlier, const SideFight& later);
  // The side fights' seats as the settlement reads them, or why it is refused.
  MatchError read_side_fights(const MatchModel& model, const RoundSettlement& settlement,
                              std::vector<FoughtSide>& fought) const;
  // A settlement's fought sides name known seats, each once, and none a result or a hosted fight names.
  MatchError settlement_check(const MatchModel& model, const RoundSettlement& settlement) const;
  // The side fights the settlement of `round` took, and those of rounds gone by, are settled.
  void settle_side_fights(int round, const RoundSettlement& given);

 private:
  MatchFight* hosted(int index);
  MatchError owner_check(const MatchModel& model, int index) const;
  bool issued(const MatchModel& model, const SideFight& fight, int round) const;
  static void report_move(const MatchFight& fight, std::vector<Dict> events, bool new_turn, Outcome& out);

  // The round's fights, until the round is settled; held by pointer so this
  // header names the fight without the combat engine's.
  std::vector<DeepPtr<MatchFight>> _hosted;
  // The side fights issued and not yet settled: ticket and round.
  std::vector<std::pair<uint64_t, int>> _side_open;
  uint64_t _side_tickets = 0;
};
