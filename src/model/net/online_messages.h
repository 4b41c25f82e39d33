#pragma once
// The envelope of every WebSocket frame and the records of the connection's,
// the lobby's and the spectating payloads the client itself reads. Payloads
// the client only passes on stay Dicts for their owners. Every reader checks
// types and falls back to the defaults. Plain C++: the client and the game
// server both read and write frames through it.
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "core/dict.h"

namespace online {

inline constexpr const char* MODE_1V1 = "online_1v1";
inline constexpr const char* MODE_ROYALE = "online_royale";

extern const std::vector<std::string> VERSION_ERRORS;
extern const std::vector<std::string> LOBBY_ERRORS;
extern const std::vector<std::string> FRIEND_ERRORS;
extern const std::vector<std::string> LLM_ERRORS;
// The types that still go out while spectating.
extern const std::vector<std::string> LOBBY_SEND_TYPES;

bool listed(const std::vector<std::string>& list, const std::string& value);
// A text field the client keeps (an id, a token, a name), or empty when it is
// absent or of another type: a list or an object is never turned into text.
std::string text_field(const Dict& d, const char* key);

}  // namespace online

struct ServerMessage {
  std::string type;
  Dict payload = Dict::object();  // a missing or non-object payload reads as {}
  std::string player_id;          // the greeting may carry it beside the payload

  // Nothing when the text is no JSON object.
  static std::optional<ServerMessage> parse(std::string_view text);
  static ServerMessage from_dict(const Dict& envelope);
  // Compact JSON text of {"type", "payload"}; a payload that is no object goes as {}.
  static std::string envelope(const std::string& type, const Dict& payload);
};

struct OnlineMatchStart {
  std::string room_id, resume_token, opponent_name, faction, mode;
  int side = -1;
  int round = 0;
  static OnlineMatchStart from_dict(const Dict& p);
};

// Each field but the payload itself may be absent: absent keeps the client's value.
struct MatchResumedPayload {
  std::optional<std::string> room_id, mode, resume_token;
  std::optional<int> side, round;
  // The highest action number the room took from this seat: a restarted client counts on from it.
  std::optional<int> client_seq;
  std::string phase;
  static MatchResumedPayload from_dict(const Dict& p);
};

struct SpectateStart {
  std::string room_id, view, friend_username;
  std::optional<int> seat;
  int delay_sec = 0;
  static SpectateStart from_dict(const Dict& p);
};

struct ServerError {
  std::string code, request, message;
  static ServerError from_dict(const Dict& p);
};

struct QueueUpdate {
  std::string mode = online::MODE_1V1;
  int queue_size = 0;
  int max_players = 2;
  static QueueUpdate from_dict(const Dict& p);
};

struct LobbyMember {
  std::string member_key, name, role, faction;
  bool ready = false;
  std::optional<bool> connected;  // the list counts a missing value as connected, the start check as not
  bool has_account = false;
};

struct LobbyOptions {
  std::string mode = online::MODE_1V1;
  int player_count = 10;
  bool spectators_allowed = true;
  int max_spectators = 8;
  int spectator_delay_sec = 0;
};

struct LobbyState {
  std::string code, host_key;
  bool match_in_progress = false;
  int party_queue = 0;
  LobbyOptions options;
  std::vector<LobbyMember> members;
  static LobbyState from_dict(const Dict& p);
};
