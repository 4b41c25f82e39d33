/*
 * Parses and writes the envelope of WebSocket frames, and reads connection, match start, queue,
 * lobby and spectating payloads into records. ServerMessage::parse turns a frame's text into a
 * type and a payload, which a record's from_dict can then read; envelope makes the text for the
 * other direction. Where a missing field must stay distinct from a default, the readers keep the
 * optional that opt_str, seat_of or count_of returns. The lists of codes and types are searched
 * with online::listed.
 */
#include "model/net/online_messages.h"

#include <algorithm>
#include <limits>

#include "model/net/wire_fields.h"

namespace online {

// These vectors are filled during static initialisation, so a static object in another source file
// cannot rely on them in its own initialiser.
const std::vector<std::string> VERSION_ERRORS = {"version_mismatch", "client_outdated"};
// A code can stand in more than one list: spectators_full and in_lobby are in FRIEND_ERRORS too. A
// hit here does not settle which kind of request failed, and the order in which lists are tested
// matters.
const std::vector<std::string> LOBBY_ERRORS = {
    "lobby_not_found", "lobby_full", "spectators_full", "spectators_disabled",  "not_host",
    "not_ready",       "bad_role",   "in_lobby",        "match_in_progress",    "lobby_limit",
    "party_needs_accounts", "party_too_big", "party_queued", "too_many_lobbies"};
const std::vector<std::string> FRIEND_ERRORS = {"not_friends",     "friend_not_in_match", "use_lobby_code",
                                                "friend_watch_unsupported", "spectators_full",
                                                "queued_elsewhere", "in_match", "in_lobby"};
const std::vector<std::string> LLM_ERRORS = {"llm_unavailable", "llm_needs_account", "llm_daily_cap"};
const std::vector<std::string> LOBBY_SEND_TYPES = {
    "create_lobby", "join_lobby", "rejoin_lobby", "leave_lobby",       "set_role", "set_ready",
    "set_faction",  "set_lobby_options", "kick",  "start_lobby_match", "ping",     "stop_spectating"};

bool listed(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string text_field(const Dict& d, const char* key) {
  if (!d.is_object()) return {};
  auto it = d.find(key);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace online

namespace {

// Unlike text_field, this keeps an empty text apart from a missing one: {"mode": ""} gives a set,
// empty string and {"mode": 5} gives nothing.
std::optional<std::string> opt_str(const Dict& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

constexpr int64_t INT_TOP = std::numeric_limits<int>::max();

// A seat of the room, a round or a sequence number: the arithmetic on them
// (the other seat, the round before, the next number) stays within an int.
std::optional<int> seat_of(const Dict& d, const char* key) { return wire::whole(d, key, 0, wire::SEAT_LIMIT - 1); }
std::optional<int> count_of(const Dict& d, const char* key) { return wire::whole(d, key, 0, INT_TOP); }

}  // namespace

// For an envelope that is already a Dict and stays with the caller. One that is no object gives a
// default message, where parse gives nothing.
ServerMessage ServerMessage::from_dict(const Dict& envelope) {
  ServerMessage m;
  if (!envelope.is_object()) return m;
  m.type = dict_str(envelope, "type");
  m.payload = dict_obj(envelope, "payload");
  m.player_id = online::text_field(envelope, "player_id");
  return m;
}

std::optional<ServerMessage> ServerMessage::parse(std::string_view text) {
  // A bad frame is only ignored (a text nested too deep is refused before it is built).
  Dict d;
  if (!parse_dict(text, d) || !d.is_object())
    return std::nullopt;
  ServerMessage m;
  m.type = dict_str(d, "type");
  auto it = d.find("payload");
  // The move takes the payload out of d, whose other keys stay valid, so player_id can still be
  // read below. d's own payload must not be used after this.
  if (it != d.end() && it->is_object()) m.payload = std::move(*it);
  m.player_id = online::text_field(d, "player_id");
  return std::optional<ServerMessage>(std::move(m));  // the payload can be 2 MiB: no copy
}

std::string ServerMessage::envelope(const std::string& type, const Dict& payload) {
  Dict env = Dict::object();
  env["type"] = type;
  env["payload"] = payload.is_object() ? payload : Dict::object();
  // The replace handler puts U+FFFD in place of invalid UTF-8, for example in a name; the default
  // handler would throw instead. The false keeps non-ASCII characters as they are rather than
  // escaping them.
  return env.dump(-1, ' ', false, Dict::error_handler_t::replace);
}

OnlineMatchStart OnlineMatchStart::from_dict(const Dict& p) {
  OnlineMatchStart s;
  s.room_id = online::text_field(p, "room_id");
  s.resume_token = online::text_field(p, "resume_token");
  s.opponent_name = online::text_field(p, "opponent_name");
  s.faction = online::text_field(p, "faction");
  s.mode = online::text_field(p, "mode");
  if (s.mode.empty()) s.mode = online::MODE_1V1;
  // Here -1 marks a side that is absent or out of range. It cannot be confused with a seat, since
  // seat_of accepts nothing below 0.
  s.side = seat_of(p, "side").value_or(-1);
  s.round = count_of(p, "round").value_or(0);
  return s;
}

MatchResumedPayload MatchResumedPayload::from_dict(const Dict& p) {
  MatchResumedPayload r;
  r.room_id = opt_str(p, "room_id");
  r.mode = opt_str(p, "mode");
  r.resume_token = opt_str(p, "resume_token");
  // An empty token counts as absent, so that it does not replace the one the client still holds.
  if (r.resume_token && r.resume_token->empty()) r.resume_token.reset();
  r.side = seat_of(p, "side");
  r.round = count_of(p, "round");
  r.client_seq = count_of(p, "client_seq");
  r.phase = dict_str(p, "phase");
  return r;
}

SpectateStart SpectateStart::from_dict(const Dict& p) {
  SpectateStart s;
  s.room_id = dict_str(p, "room_id");
  s.view = dict_str(p, "view");
  s.friend_username = dict_str(p, "friend_username");
  // Left unset when absent or out of range, because 0 is itself a valid seat.
  s.seat = seat_of(p, "seat");
  s.delay_sec = wire::whole(p, "delay_sec", 0, INT_TOP).value_or(0);
  return s;
}

ServerError ServerError::from_dict(const Dict& p) {
  return ServerError{dict_str(p, "code"), dict_str(p, "request"), dict_str(p, "message")};
}

QueueUpdate QueueUpdate::from_dict(const Dict& p) {
  QueueUpdate q;
  q.mode = dict_str(p, "mode", online::MODE_1V1);
  // The default above covers a missing mode; this step covers one sent as an empty text.
  if (q.mode.empty()) q.mode = online::MODE_1V1;
  q.queue_size = dict_int(p, "queue_size", 0);
  q.max_players = dict_int(p, "max_players", 2);
  return q;
}

LobbyState LobbyState::from_dict(const Dict& p) {
  LobbyState s;
  s.code = dict_str(p, "code");
  s.host_key = dict_str(p, "host_key");
  s.match_in_progress = dict_bool(p, "match_in_progress");
  s.party_queue = dict_int(p, "party_queue", 0);
  // The fallbacks below repeat the initial values in LobbyOptions (10 players, 8 spectators, no
  // delay), so the two places have to change together.
  const Dict o = dict_obj(p, "options");
  s.options.mode = dict_str(o, "mode", online::MODE_1V1);
  s.options.player_count = dict_int(o, "player_count", 10);
  s.options.spectators_allowed = dict_bool(o, "spectators_allowed", true);
  s.options.max_spectators = dict_int(o, "max_spectators", 8);
  s.options.spectator_delay_sec = dict_int(o, "spectator_delay_sec", 0);
  for (const Dict& m : dict_arr(p, "members")) {
    // A bad entry is passed over without ending the loop, and the other members keep the order
    // they were sent in.
    if (!m.is_object()) continue;
    LobbyMember member;
    member.member_key = dict_str(m, "member_key");
    member.name = dict_str(m, "name");
    member.role = dict_str(m, "role");
    member.faction = dict_str(m, "faction");
    member.ready = dict_bool(m, "ready");
    // Only a real boolean sets this. A default would hide a missing value, which the member list
    // and the start check count in opposite ways.
    if (auto it = m.find("connected"); it != m.end() && it->is_boolean()) member.connected = it->get<bool>();
    member.has_account = dict_bool(m, "has_account");
    s.members.push_back(std::move(member));
  }
  return s;
}
