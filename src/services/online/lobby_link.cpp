/*
 * Passes the screens' matchmaking and lobby requests to the one OnlineClient and the client's
 * signals back to the screens. The link holds no state of its own: requests are forwarded
 * unchanged, and the getters read the client's fields at the moment of the call. Checks such as
 * refusing a search while a match is being watched therefore live in the client.
 */
#include "services/online/lobby_link.h"

#include "services/online/online_client.h"

// Each client signal is connected straight to the signal of the same name here, so a new signal in
// LobbyLink needs its own line to come through. Qt drops the connections when either object is
// destroyed, but the stored reference does not follow: the client must outlive any call made on
// the link.
OnlineLobbyLink::OnlineLobbyLink(OnlineClient& client, QObject* parent) : LobbyLink(parent), _client(client) {
  connect(&client, &OnlineClient::queue_updated, this, &LobbyLink::queue_updated);
  connect(&client, &OnlineClient::match_found, this, &LobbyLink::match_found);
  connect(&client, &OnlineClient::connection_error, this, &LobbyLink::connection_error);
  connect(&client, &OnlineClient::server_draining, this, &LobbyLink::server_draining);
  connect(&client, &OnlineClient::version_rejected, this, &LobbyLink::version_rejected);
  connect(&client, &OnlineClient::lobby_joined, this, &LobbyLink::lobby_joined);
  connect(&client, &OnlineClient::lobby_error, this, &LobbyLink::lobby_error);
  connect(&client, &OnlineClient::lobby_state_changed, this, &LobbyLink::lobby_state_changed);
  connect(&client, &OnlineClient::lobby_closed, this, &LobbyLink::lobby_closed);
  connect(&client, &OnlineClient::spectate_started, this, &LobbyLink::spectate_started);
  connect(&client, &OnlineClient::spectate_sync, this, &LobbyLink::spectate_sync);
  connect(&client, &OnlineClient::spectate_ended, this, &LobbyLink::spectate_ended);
}

// Returns nothing about success; a failed connection or a refused search comes back through the
// signals.
void OnlineLobbyLink::find_match(const std::string& display_name, const std::string& token, const std::string& faction,
                                 bool ranked, const std::string& mode, const std::string& opponent,
                                 const Dict& options) {
  _client.find_match(display_name, token, faction, ranked, mode, opponent, options);
}
void OnlineLobbyLink::cancel_find_match() { _client.cancel_find_match(); }
bool OnlineLobbyLink::is_playback() const { return _client.is_playback(); }
void OnlineLobbyLink::create_lobby(const std::string& display_name, const std::string& faction,
                                   const std::string& token) {
  _client.create_lobby(display_name, faction, token);
}
void OnlineLobbyLink::join_lobby(const std::string& code, const std::string& role, const std::string& display_name,
                                 const std::string& faction, const std::string& token) {
  _client.join_lobby(code, role, display_name, faction, token);
}
void OnlineLobbyLink::leave_lobby() { _client.leave_lobby(); }
void OnlineLobbyLink::set_lobby_role(const std::string& role) { _client.set_lobby_role(role); }
void OnlineLobbyLink::set_lobby_ready(bool ready) { _client.set_lobby_ready(ready); }
void OnlineLobbyLink::set_lobby_faction(const std::string& faction) { _client.set_lobby_faction(faction); }
void OnlineLobbyLink::set_lobby_options(const Dict& options) { _client.set_lobby_options(options); }
void OnlineLobbyLink::kick_member(const std::string& member_key) { _client.kick_member(member_key); }
void OnlineLobbyLink::start_lobby_match() { _client.start_lobby_match(); }
void OnlineLobbyLink::queue_party(int size, bool ranked) { _client.queue_party(size, ranked); }
void OnlineLobbyLink::cancel_party_queue() { _client.cancel_party_queue(); }
bool OnlineLobbyLink::is_in_lobby() const { return _client.is_in_lobby(); }
// The client updates this field before it emits lobby_joined or lobby_state_changed, so a listener
// that reads it from those signals gets the new value.
std::string OnlineLobbyLink::lobby_code() const { return _client.lobby_code; }
std::string OnlineLobbyLink::lobby_member_key() const { return _client.lobby_member_key; }
Dict OnlineLobbyLink::lobby_state() const { return _client.lobby_state; }
// True once a match has started from within a lobby; the client clears it when the lobby is left
// or closed.
bool OnlineLobbyLink::return_to_lobby_after_match() const { return _client.return_to_lobby_after_match; }
bool OnlineLobbyLink::is_spectating() const { return _client.is_spectating(); }
Dict OnlineLobbyLink::spectate_started_payload() const { return _client.spectate_started_payload; }
// Returned by value, so the caller can walk it while the client goes on appending live entries.
Dict OnlineLobbyLink::spectate_buffer() const { return _client.spectate_buffer; }
