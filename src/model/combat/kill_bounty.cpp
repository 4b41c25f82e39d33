/*
 * Turns fight events into experience: credit judges one event without storing anything, and take
 * passes it the kept end-step flag and adds the result to the totals.
 */
#include "model/combat/kill_bounty.h"

#include "core/dict.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_state.h"

bool KillBounty::begins_end_step(const Dict& event) { return dict_str(event, "type", "") == CombatEvent::COMBAT_ENDING; }

KillBounty::Credit KillBounty::credit(const Dict& event, bool in_end_step) {
  if (in_end_step) return {};
  const std::string type = dict_str(event, "type", "");
  if (type != CombatEvent::UNIT_DIED && type != CombatEvent::CREATURES_LOST) return {};
  // Stays 64-bit until checked; narrowed first, a huge value could wrap onto a real side.
  const int64_t side = dict_int64(event, "side", -1);
  if (side != CombatState::SIDE_A && side != CombatState::SIDE_B) return {};
  // An event from outside (the server's fight) is held to what a count of the game holds.
  return Credit{CombatState::opponent(static_cast<int>(side)),
                dict::whole_in(dict::get(event, "xp_bounty"), -sat::LIMIT, sat::LIMIT).value_or(0)};
}

KillBounty::Credit KillBounty::take(const Dict& event) {
  // take never clears the flag, so another fight needs a fresh object.
  if (begins_end_step(event)) in_end_step = true;
  const Credit c = credit(event, in_end_step);
  // Cast to size_t, -1 would index far outside xp.
  if (c.side >= 0) xp[static_cast<size_t>(c.side)] += c.xp;
  return c;
}
