/*
 * Fixes the text of each message type and buy intent as a constant, grouped by who sends it, with
 * the intents carried inside a buy message last. Nothing here runs; the constants are shared
 * strings that a sender writes and a receiver compares against. They are plain char pointers, so
 * == between two of them compares addresses: one side of a comparison must be a std::string or
 * std::string_view. Several of these texts are also stored in replays, and ReplayFormat and
 * ReplayPlayer spell them as their own literals, so a changed text here must be changed there too.
 */
#pragma once
// The names of the messages the client and the game server exchange: one
// list both programs read, so a message is named once.
#include <string>
#include <vector>

namespace wire {

// The client's messages.
inline constexpr const char* PING = "ping";
inline constexpr const char* RESUME_MATCH = "resume_match";
inline constexpr const char* REJOIN_LOBBY = "rejoin_lobby";
inline constexpr const char* FIND_MATCH = "find_match";
inline constexpr const char* CANCEL_FIND_MATCH = "cancel_find_match";
inline constexpr const char* TOURNAMENT_READY = "tournament_ready";
inline constexpr const char* TOURNAMENT_HELLO = "tournament_hello";
inline constexpr const char* SPECTATE_TOURNAMENT = "spectate_tournament";
inline constexpr const char* SPECTATE_FRIEND = "spectate_friend";
inline constexpr const char* STOP_SPECTATING = "stop_spectating";
inline constexpr const char* CREATE_LOBBY = "create_lobby";
inline constexpr const char* JOIN_LOBBY = "join_lobby";
inline constexpr const char* LEAVE_LOBBY = "leave_lobby";
inline constexpr const char* SET_ROLE = "set_role";
inline constexpr const char* SET_READY = "set_ready";
inline constexpr const char* SET_FACTION = "set_faction";
inline constexpr const char* SET_LOBBY_OPTIONS = "set_lobby_options";
inline constexpr const char* KICK = "kick";
inline constexpr const char* START_LOBBY_MATCH = "start_lobby_match";
inline constexpr const char* QUEUE_PARTY = "queue_party";
inline constexpr const char* CANCEL_PARTY_QUEUE = "cancel_party_queue";
inline constexpr const char* GET_FIGHT_LOG = "get_fight_log";
inline constexpr const char* PICK_HERO = "pick_hero";
inline constexpr const char* PAUSE_REQUEST = "pause_request";
inline constexpr const char* PAUSE_VOTE = "pause_vote";
// wire_text::buy_answer writes the intent's name back under the key "intent", next to a
// client_seq, so an answer can be matched to its request.
inline constexpr const char* BUY_INTENT = "buy_intent";
inline constexpr const char* COMBAT_ACTION = "combat_action";
inline constexpr const char* BOT_FIGHT_RESULT = "bot_fight_result";
inline constexpr const char* LEAVE_MATCH = "leave_match";

// The server's messages.
inline constexpr const char* WELCOME = "welcome";
inline constexpr const char* QUEUE_UPDATE = "queue_update";
inline constexpr const char* ONLINE_MATCH_STARTED = "online_match_started";
inline constexpr const char* SERVER_DRAINING = "server_draining";
inline constexpr const char* AUTH_FAILED = "auth_failed";
inline constexpr const char* PONG = "pong";
// The constant and its text differ: on the wire the type is just "error", so a search for
// server_error finds no message.
inline constexpr const char* SERVER_ERROR = "error";
inline constexpr const char* HERO_ACCEPTED = "hero_accepted";
// Unlike hero_accepted, a rejection is not in ReplayFormat::recorded_types, so a replay's timeline
// keeps the accepted pick and no failed try.
inline constexpr const char* HERO_REJECTED = "hero_rejected";
// Carries a seat's whole buy snapshot, which is why ReplayPlayer can start playback from it; its
// round, when above 0, is also entered in the replay's list of rounds.
inline constexpr const char* BUY_STATE = "buy_state";
// Also carries a whole snapshot, but a replay does not start from it: seeking into a buy phase
// sends the buy_state first and the later updates after it.
inline constexpr const char* BUY_UPDATE = "buy_update";
inline constexpr const char* OPPONENT_UPDATE = "opponent_update";
inline constexpr const char* COMBAT_START = "combat_start";
// A replay can start from one of these just when its "state" is a non-empty object; otherwise it
// has to follow an earlier starting point.
inline constexpr const char* COMBAT_EVENTS = "combat_events";
inline constexpr const char* ACTION_REJECTED = "action_rejected";
inline constexpr const char* MATCH_OVER = "match_over";
// Not among the recorded types: ReplayPlayer builds one itself at the head of the messages a seek
// returns.
inline constexpr const char* MATCH_RESUMED = "match_resumed";
inline constexpr const char* RESUME_FAILED = "resume_failed";
inline constexpr const char* OPPONENT_CONNECTION = "opponent_connection";
inline constexpr const char* MATCH_PAUSED = "match_paused";
inline constexpr const char* MATCH_UNPAUSED = "match_unpaused";
inline constexpr const char* PAUSE_REFUSED = "pause_refused";
// "pause_vote" names the client's vote and the server's vote banner alike.
inline constexpr const char* PAUSE_VOTE_RESULT = "pause_vote_result";
inline constexpr const char* BOT_SAYS = "bot_says";
inline constexpr const char* SPECTATORS_UPDATE = "spectators_update";
inline constexpr const char* ROYALE_ROUND_COMBAT = "royale_round_combat";
inline constexpr const char* ROYALE_ROUND_RESULTS = "royale_round_results";
inline constexpr const char* ROYALE_ELIMINATIONS = "royale_eliminations";
inline constexpr const char* ROYALE_SEAT_UPDATE = "royale_seat_update";
// The four royale types above are recorded in replays; this one is not in that list.
inline constexpr const char* ROYALE_RESULT = "royale_result";
inline constexpr const char* FIGHT_LOG = "fight_log";
inline constexpr const char* BOT_FIGHT_JOB = "bot_fight_job";
inline constexpr const char* LOBBY_JOINED = "lobby_joined";
inline constexpr const char* LOBBY_STATE = "lobby_state";
inline constexpr const char* LOBBY_CLOSED = "lobby_closed";
inline constexpr const char* LOBBY_INVITE = "lobby_invite";
inline constexpr const char* LOBBY_INVITE_DECLINED = "lobby_invite_declined";
inline constexpr const char* SPECTATE_STARTED = "spectate_started";
inline constexpr const char* SPECTATE_SYNC = "spectate_sync";
inline constexpr const char* SPECTATE_ENTRY = "spectate_entry";
inline constexpr const char* SPECTATE_ENDED = "spectate_ended";
inline constexpr const char* TOURNAMENT_WAITING = "tournament_waiting";
inline constexpr const char* TOURNAMENT_UPDATE = "tournament_update";
inline constexpr const char* TOURNAMENT_ERROR = "tournament_error";

// The buy intents a "buy_intent" names.
inline constexpr const char* INTENT_BUY = "buy";
inline constexpr const char* INTENT_SELL = "sell";
inline constexpr const char* INTENT_REROLL = "reroll";
inline constexpr const char* INTENT_FREEZE = "freeze";
inline constexpr const char* INTENT_UPGRADE = "upgrade";
inline constexpr const char* INTENT_MOVE = "move";
inline constexpr const char* INTENT_SPLIT = "split";
inline constexpr const char* INTENT_CHOOSE_MUTATION = "choose_mutation";
inline constexpr const char* INTENT_UNLOCK_SKILL = "unlock_skill";
inline constexpr const char* INTENT_CAST_SKILL = "cast_skill";
inline constexpr const char* INTENT_CHOOSE_PLAY_TARGET = "choose_play_target";
inline constexpr const char* INTENT_END_TURN = "end_turn";
inline constexpr const char* INTENT_UNDO_END_TURN = "undo_end_turn";
// The answer that carries the events closing a buy phase.
inline constexpr const char* INTENT_ROUND_END = "round_end";

}  // namespace wire
