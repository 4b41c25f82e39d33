// The match model's side of its hosted fights: the owner's calls, each
// accepted one logged as the owner's record (the fights are HostedFights').
#include <utility>

#include "core/dict.h"
#include "core/hashing.h"
#include "model/match/match_model.h"

// Seat -1 marks the record as the owner's; whatever seat number the caller left in it is
// overwritten.
void MatchModel::log_owner(Command record) {
  record.seat = -1;
  _log.push_back(std::move(record));
}

Outcome MatchModel::logged(Outcome out, Command record) {
  // A refused call leaves the log as it was, so a replay meets accepted records only.
  if (out.ok()) log_owner(std::move(record));
  return out;
}

int MatchModel::settled_round() const {
  // Seats still in deferred mean the buy phase was opened early: with round 5 on the counter, the
  // settlement still belongs to round 4. Once no seat waits, or in another phase, it is round 5
  // itself.
  const bool early = _state.phase == MatchPhase::BUY && !_state.deferred.empty();
  return early ? _state.round - 1 : _state.round;
}

std::string MatchModel::state_fingerprint() const {
  Dict d = _state.to_dict();
  // The hosted fights live outside MatchState, so they join the record before hashing; otherwise
  // two models that differ only in a running fight would share a fingerprint.
  _hosted.add_to(d);
  return Hashing::sha256_hex(d.dump());
}

Outcome MatchModel::start_fight(int seat_a, int seat_b, int64_t seed, FightSides sides) {
  Command record;
  Outcome out = _hosted.start(*this, seat_a, seat_b, seed, sides, record);
  return logged(std::move(out), std::move(record));
}

Outcome MatchModel::fight_clock(int ms, int index) {
  Command record;
  Outcome out = _hosted.clock(*this, ms, index, record);
  return logged(std::move(out), std::move(record));
}

Outcome MatchModel::fight_timeout(int index) {
  Command record;
  Outcome out = _hosted.timeout(*this, index, record);
  return logged(std::move(out), std::move(record));
}

Outcome MatchModel::close_fight(int index) {
  Command record;
  Outcome out = _hosted.close(*this, index, record);
  return logged(std::move(out), std::move(record));
}

Outcome MatchModel::fight_host_move(const CombatAction& action, int index) {
  Command record;
  Outcome out = _hosted.host_move(*this, action, index, record);
  return logged(std::move(out), std::move(record));
}
