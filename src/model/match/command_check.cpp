#include "model/match/command_check.h"

#include <algorithm>
#include <utility>

#include "core/dict.h"
#include "model/match/match_model.h"

MatchError CommandCheck::seat_may_act(const Command& c) const {
  if (c.seat < 0 || c.seat >= _model.seat_count()) return MatchError::UNKNOWN_SEAT;
  const SeatState& s = _model.seat(c.seat);
  const MatchPhase phase = _model.state().phase;
  if (!s.alive) return MatchError::SEAT_ELIMINATED;
  if (c.kind == CommandKind::CHOOSE_HERO) {
    if (phase != MatchPhase::HERO_SELECT) return MatchError::WRONG_PHASE;
    return MatchError::OK;
  }
  // A skill may be learnt while the owner fights the round on its screen.
  if (c.kind == CommandKind::UNLOCK_SKILL && _model.setup().external_fights && phase == MatchPhase::COMBAT)
    return MatchError::OK;
  if (phase != MatchPhase::BUY) return MatchError::WRONG_PHASE;
  // Only an ended turn is taken back; once every turn has ended the round has moved on.
  if (c.kind == CommandKind::UNDO_END_TURN) return s.ended_turn ? MatchError::OK : MatchError::BAD_COMMAND;
  if (s.ended_turn) return MatchError::TURN_ENDED;
  const bool answers = c.kind == CommandKind::CHOOSE_MUTATION || c.kind == CommandKind::PLAY;
  if (s.pending && !answers && c.kind != CommandKind::END_TURN) return MatchError::CHOICE_PENDING;
  return MatchError::OK;
}

MatchError CommandCheck::check(const Command& c) {
  if (!command_kind_known(c.kind)) return MatchError::BAD_COMMAND;
  if (HostedFights::is_fight_command(c.kind)) return _model._hosted.dry_run(_model, c);
  if (c.by_owner()) return MatchError::BAD_COMMAND;
  if (const MatchError e = seat_may_act(c); e != MatchError::OK) return e;
  // Ending a turn is never refused once the seat may act (and would run the fights).
  if (c.kind == CommandKind::END_TURN) return MatchError::OK;
  // Choosing a hero may open the buy phase for every seat: answered by the
  // checks apply makes before it chooses.
  if (c.kind == CommandKind::CHOOSE_HERO) {
    const SeatState& s = _model.seat(c.seat);
    if (!s.hero.hero_id.empty() && s.hero.offers.empty()) return MatchError::HERO_CHOSEN;
    if (std::find(s.hero.offers.begin(), s.hero.offers.end(), c.id) == s.hero.offers.end())
      return MatchError::UNKNOWN_HERO;
    return MatchError::OK;
  }
  return dry_run_seat(c);
}

MatchError CommandCheck::dry_run_seat(const Command& c) {
  // A seat's command changes its own seat and the pool (and other seats'
  // revisions through its events), as apply's own refusal relies on.
  SeatState seat_before = _model.seat(c.seat);
  CardPool pool_before = _model._state.pool;
  const size_t logged = _model._log.size();
  const Outcome out = _model.apply(c);
  _model.seat_mut(c.seat) = std::move(seat_before);
  _model._state.pool = std::move(pool_before);
  _model._log.resize(logged);
  _model._public_rows.forget_past(logged);
  if (out.ok())
    for (const MatchEvent& e : out.events)
      if (e.seat >= 0 && e.seat < _model.seat_count() && e.seat != c.seat) --_model.seat_mut(e.seat).revision;
  return out.error;
}
