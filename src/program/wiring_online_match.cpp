/*
 * Lets the match code play online through its own interfaces by passing each call to the online
 * client, the match manager, the royale manager or the ranked manager. These classes hold only
 * references, so the services must outlive them. The league lookups alone add a choice of their
 * own.
 */
#include "program/wiring_online_match.h"

#include "core/dict.h"
#include "services/app/ranked_manager.h"
#include "services/match/game_manager.h"
#include "services/online/online_client.h"
#include "services/online/online_royale_manager.h"

int OnlineClientChannel::send_buy_intent(const std::string& intent, const Dict& payload) {
  return _client.send_buy_intent(intent, payload);
}

void OnlineClientChannel::pick_hero(const std::string& hero_id) { _client.pick_hero(hero_id); }

int OnlineClientChannel::send_combat_action(const Dict& action) { return _client.send_combat_action(action); }

void OnlineClientChannel::leave_match() { _client.leave_match(); }

int OnlineClientChannel::server_round() const { return _client.current_round(); }

bool OnlineClientChannel::watch_only() const { return _client.is_watch_only(); }

bool OnlineMatchPauses::is_online_match() const { return _match.is_online_match(); }

bool OnlineMatchPauses::online_royale_active() const { return _royale.is_active(); }

void OnlineMatchPauses::request_pause(bool pause) { _client.request_pause(pause); }

void OnlineMatchPauses::send_pause_vote(bool yes) { _client.send_pause_vote(yes); }

int OnlineMatchPauses::online_royale_round_index() const { return _royale.round_index(); }

std::string OnlineMatchPauses::online_royale_opponent() const { return _royale.get_opponent_display_name(); }

std::string RankedLeagues::league_label(int rating) const {
  // The label wins when it has text; a missing or empty one falls back on the name, so an empty
  // label with the name "Gold" gives "Gold".
  const Dict league = _ranked.get_league_data(rating);
  const std::string label = dict_str(league, "label");
  return label.empty() ? dict_str(league, "name") : label;
}

int RankedLeagues::placement_games(const std::string& kind) const {
  // Any kind other than exactly "solo" gets the online count.
  return kind == "solo" ? _ranked.solo_qualifying_games() : _ranked.online_qualifying_games();
}
