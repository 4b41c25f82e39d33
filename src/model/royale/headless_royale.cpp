/*
 * Drives an OfflineRoyale through its rounds with no screen attached. play_to_end repeats
 * play_round, which takes the royale through buying, the live fight and the round end, or through
 * one tick of the play-out once the player has fallen. play_round and tick_until_round_end add to
 * one shared tick count, and that count bounds play_to_end.
 */
#include "model/royale/headless_royale.h"

#include "model/bots/fight_seat_player.h"
#include "model/match/match_fight.h"

HeadlessRoyale::HeadlessRoyale(RoyaleConfig config, const MatchCatalogs& catalogs, RoyaleEnv env,
                               std::string player_difficulty)
    : _royale(std::make_unique<OfflineRoyale>(std::move(config), catalogs, std::move(env))) {
  // The bot acts through a port of the royale's host, so the royale is built first and, as the
  // earlier member, destroyed last.
  _player = std::make_unique<BotSeatPlayer>(_royale->host().bot_port(OfflineRoyale::PLAYER_SEAT), std::move(player_difficulty));
}

// Returns true without ticking when no round end is pending. If the second tick applies it, _ticks
// grows by 2.
bool HeadlessRoyale::tick_until_round_end(int max_ticks) {
  for (int i = 0; i < max_ticks && _royale->awaiting_round_end(); ++i, ++_ticks) {
    _royale->tick();
    if (_royale->awaiting_round_end()) _royale->wait_for_tasks();
  }
  return !_royale->awaiting_round_end();
}

bool HeadlessRoyale::play_round() {
  OfflineRoyale& r = *_royale;
  if (r.playout_running()) {
    r.tick();
    ++_ticks;
    if (r.playout_running()) r.wait_for_tasks();
    // True even on the tick that finishes the play-out; the next call finds the royale inactive
    // and returns false.
    return true;
  }
  if (!r.is_active()) return false;
  const MatchModel& m = r.model();
  if (r.awaiting_round_end()) {
    // The early buy: the player's next turn is open while the side fights run.
    if (m.state().phase == MatchPhase::BUY && !m.seat(OfflineRoyale::PLAYER_SEAT).ended_turn) _player->play_turn();
    return tick_until_round_end();
  }
  if (m.state().phase == MatchPhase::BUY) {
    if (!m.seat(OfflineRoyale::PLAYER_SEAT).ended_turn) _player->play_turn();
    // A frame or two of background buying, then the rest at once, as when the player ends the turn.
    r.tick();
    ++_ticks;
    r.ensure_all_buys_complete();
  }
  if (m.state().phase != MatchPhase::COMBAT || !r.start_combat()) return r.is_active();
  // The live fight move by move on the model: the player's bot through the
  // seat's port, the opponent through the host.
  if (r.focus_fight().valid && m.fight()) {
    SeatPort port = r.host().port(OfflineRoyale::PLAYER_SEAT);
    while (m.fight() && !m.fight()->over()) {
      const MatchFight& fight = *m.fight();
      if (fight.host_plays(fight.side_to_move())) {
        r.host_fight_move();
        continue;
      }
      const std::optional<CombatAction> move = r.bot_move_now();
      const std::optional<Command> command =
          move ? FightSeatPlayer::command_for(OfflineRoyale::PLAYER_SEAT, *move) : std::nullopt;
      // A missing, untranslatable or refused move costs the side its move, so the loop cannot
      // stall on one position.
      if (!command || !port.apply(*command).ok()) r.host().fight_timeout();
    }
    if (m.fight()) _live_fingerprints.push_back(m.fight()->event_fingerprint());
  }
  // Also needed without a valid focus fight, because this call is what marks the round end as
  // pending. The fight played above is already over, so no moves are passed.
  r.end_focus_fight(LiveFightEnd{});
  tick_until_round_end();
  return r.is_active() || r.playout_running();
}

void HeadlessRoyale::play_to_end(int max_ticks) {
  // The limit is compared between rounds with the ticks counted since construction, so a second
  // call does not start from zero.
  while (_ticks < max_ticks && play_round()) {
  }
}

Dict HeadlessRoyale::standings_json() const {
  const OfflineRoyale& r = *_royale;
  Dict seats = Dict::array();
  for (int i = 0; i < r.model().seat_count(); ++i) {
    const SeatState& s = r.model().seat(i);
    seats.push_back(Dict{{"id", r.participant_id(i)},
                         {"name", s.name},
                         {"hero_id", s.hero.hero_id},
                         {"faction", s.faction},
                         {"hp", s.hero.hp},
                         {"alive", s.alive},
                         {"place", r.place_of(r.participant_id(i))},
                         {"tavern_tier", s.economy.tavern_tier}});
  }
  // Seats stay in seat order, not by place, and the finale is an empty object until a play-out has
  // finished.
  return Dict{{"match_seed", r.match_seed()},
              {"lobby_size", r.lobby_size()},
              {"rounds", r.model().state().round},
              {"player_place", r.player_place()},
              {"fights", static_cast<int>(r.fight_log().size())},
              {"finale", r.finale().to_dict()},
              {"seats", std::move(seats)}};
}
