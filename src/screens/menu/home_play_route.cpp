/*
 * Decides what Play does as a pure function of the context: the cases are tried from top to bottom
 * and the first match returns the route, so their order carries meaning.
 */
#include "screens/menu/home_play_route.h"

#include <algorithm>
#include <iterator>

bool is_online_play_mode(const std::string& mode) { return mode.rfind("mp_", 0) == 0 || mode.rfind("sr_", 0) == 0; }

bool is_royale_party_mode(const std::string& mode) {
  return std::find(std::begin(ROYALE_PARTY_MODES), std::end(ROYALE_PARTY_MODES), mode) != std::end(ROYALE_PARTY_MODES);
}

int party_seats(const std::string& mode, int seats) {
  if (seats > 0) return seats;
  return mode == "mp_br_ranked_big" ? 100 : 8;
}

PlayRoute route_play(const PlayContext& c) {
  if (c.mode == "mp_lobby") return {c.in_lobby ? PlayAction::OpenRoom : PlayAction::OpenEntry};
  // A lobby with one player is not a group: that player is treated as being alone.
  const bool in_group = c.in_lobby && c.group_size >= 2;
  if (in_group) {
    if (is_royale_party_mode(c.mode)) {
      if (c.lobby_match_running) return {PlayAction::OpenRoom};
      if (!c.is_host) return {PlayAction::WaitForHost};
      return {PlayAction::QueueParty, false, party_seats(c.mode, c.seats), c.mode != "mp_br_casual"};
    }
    if (c.mode == "mp_ranked") return {PlayAction::RankedSolo};
    // A group in another mode, such as "mp_llm", falls through to the lines below and keeps its
    // lobby, because leave requires !in_group.
    if (c.mode == "mp_casual") return {PlayAction::OpenRoom};
  }
  // Alone in a lobby, an online search leaves it first; a running lobby match keeps it.
  const bool leave = !in_group && is_online_play_mode(c.mode) && c.in_lobby && !c.lobby_match_running;
  // The wish to leave the lobby is passed on even when a search already runs.
  if (c.searching) return {PlayAction::Nothing, leave};
  return {PlayAction::StartForm, leave};
}
