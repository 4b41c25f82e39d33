#pragma once
// What every room reads and answers alike: a payload's text field, strictly
// (a number is not a text here, unlike dict_str), and the answer to a seat's
// hero pick.
#include <algorithm>
#include <string>

#include "core/dict.h"
#include "dev_hosted_room.h"
#include "model/match/match_command.h"
#include "model/match/match_fight.h"
#include "model/match/seat_port.h"
#include "model/net/client_messages.h"
#include "model/net/match_messages.h"
#include "model/net/wire_names.h"

namespace dev_room {

// The phase a room's messages name: "pick", "buy", "combat", or "over" once the match is over.
inline std::string phase_name(MatchPhase phase, bool over) {
  if (over) return "over";
  switch (phase) {
    case MatchPhase::HERO_SELECT: return "pick";
    case MatchPhase::BUY: return "buy";
    case MatchPhase::COMBAT: return "combat";
    case MatchPhase::GAME_OVER: return "over";
  }
  return "over";
}

inline std::string text_of(const Dict& d, const char* key) {
  if (!d.is_object()) return {};
  const auto it = d.find(key);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Applies the pick through the seat's port and tells the seat; true when it was taken.
inline bool answer_hero_pick(SeatPort& port, int seat, const Dict& payload, const DevHostedRoom::Send& send) {
  const std::string hero = PickHero::from_dict(payload).hero_id;
  const Outcome out = port.apply(Command::choose_hero(seat, hero));
  if (!out.ok()) {
    // A pick after the pick phase is the hero the seat already holds.
    const bool locked = out.error == MatchError::WRONG_PHASE || out.error == MatchError::HERO_CHOSEN;
    send(seat, wire::HERO_REJECTED, HeroAnswer{hero, locked ? "hero_locked" : error_code(out.error)}.to_dict(true));
    return false;
  }
  send(seat, wire::HERO_ACCEPTED, HeroAnswer{hero, ""}.to_dict(false));
  return true;
}

// What every fight start says of a fight, whichever room hosts it: the round,
// both heroes, the seat's side and the fight's state now (a fight not yet or
// no longer there gives empty heroes and state). The room adds its opening.
inline CombatStartPayload fight_start_of(const MatchFight* fight, int seat, int round) {
  CombatStartPayload p;
  for (int side : {0, 1}) {
    const size_t s = static_cast<size_t>(side);
    p.heroes.push_back(FightHero{side, fight ? fight->state.hero_ids[s] : "", fight ? fight->state.hero_hp[s] : 0});
  }
  p.round = round;
  p.side = fight ? std::max(0, fight->side_of(seat)) : 0;
  p.state = fight ? fight->state.to_dict() : Dict::object();
  return p;
}

}  // namespace dev_room
