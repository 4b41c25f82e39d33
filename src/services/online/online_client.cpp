/*
 * Holds one socket to the game server, turning requests into frames and frames into signals.
 * Requests connect on demand, and send() writes directly or stores the frame in _outbox until the
 * socket opens. While processing is on, on_frame samples the socket state, drains frames through
 * dispatch() into the handler table and enforces the time limits. A closed socket ends in
 * on_closed, which picks between resuming the match, rejoining the lobby and ending the session.
 * The match's room and resume token are also kept on disk for start_up. Listeners may change the
 * socket during a signal, so it is tested again afterwards.
 */
#include "services/online/online_client.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/data/i18n_manager.h"
#include "model/net/client_messages.h"
#include "model/net/match_messages.h"
#include "model/net/wire_names.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/online/account_gate.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Goes through QString so that the trimming and the upper case follow Unicode: " ab12 " becomes
// "AB12".
std::string upper_trimmed(const std::string& s) { return q(s).trimmed().toUpper().toStdString(); }

// A web address becomes the game's socket on that server; a socket address
// with a path is kept as it is, one without gets the game's path.
QString socket_address(QString v) {
  // Remembered before the scheme is replaced, because afterwards a web address can no longer be
  // told from a socket address.
  const bool web = v.startsWith("https://") || v.startsWith("http://");
  if (v.startsWith("https://")) v = "wss://" + v.mid(8);
  else if (v.startsWith("http://")) v = "ws://" + v.mid(7);
  const int scheme_end = v.indexOf("://");
  const int path = scheme_end < 0 ? -1 : v.indexOf(u'/', scheme_end + 3);
  // A path of just "/" counts as none. A wss address with the path /game is returned as it is,
  // while an https address with the path /play goes on and ends in /play/ws.
  if (!web && path >= 0 && path + 1 < v.size()) return v;
  if (v.endsWith(u'/')) v.chop(1);
  return v.endsWith("/ws") ? v : v + "/ws";
}

}  // namespace

QString OnlineClient::resolve_ws_url(const std::vector<std::string>& args, const QString& server_url) {
  // The first matching argument wins over the configured address.
  for (const std::string& a : args) {
    const QString arg = q(a);
    if (arg.startsWith("--online-server=")) return socket_address(arg.section(u'=', 1, 1).trimmed());
  }
  QString base = server_url.trimmed();
  // A blank address, or one that contains this marker text, falls back to DEFAULT_WS_URL.
  if (base.isEmpty() || base.contains("YOUR_VPS_IP")) return DEFAULT_WS_URL;
  return socket_address(base);
}

OnlineClient::OnlineClient(const Deps& deps, QObject* parent)
    : QObject(parent),
      _sockets(deps.sockets),
      _clock(deps.clock),
      _frames(deps.frames),
      _account(deps.account),
      _version(deps.version),
      _args(deps.args),
      _server_url(deps.server_url),
      _i18n(deps.i18n),
      _resume(QDir(deps.user_data).filePath(ResumeStore::FILE_NAME), deps.secrets) {}

OnlineClient::~OnlineClient() { set_processing(false); }

QString OnlineClient::resolve_ws_url() const { return resolve_ws_url(_args, _server_url); }

// The time base of the fields ending in _ms, such as the silence, retry and ping times. The resume
// deadline is in unix seconds instead, because it has to keep its meaning across a restart.
int64_t OnlineClient::now_ms() const { return std::llround(_clock.now_seconds() * 1000.0); }

QString OnlineClient::text(const std::string& key, const Dict& params, const std::string& fallback) const {
  if (_i18n && _i18n->has_key(key)) return q(_i18n->t(key, params, fallback));
  // The fallback carries the same placeholders as the table's text.
  return q(I18nManager::format(fallback, params));
}

void OnlineClient::set_processing(bool on) {
  // Makes repeated calls harmless: a second connection to the clock would run on_frame twice per
  // tick, and only the latest one could be disconnected.
  if (on == _processing) return;
  _processing = on;
  if (on) _tick = connect(&_frames, &FrameClock::ticked, this, [this](double) { on_frame(); });
  else disconnect(_tick);
}

// ---- connecting and sending ----

int OnlineClient::connect_to_server(const QString& url) {
  // No connection is opened during playback, so the requests that go through here are refused as
  // well.
  if (_playback) {
    Log::warning("OnlineClient.connect_to_server: blocked during replay playback");
    return ERR_BUSY;
  }
  // A socket that is open or connecting is used as it is, even when url names another server. One
  // that is closing does not count and is replaced.
  if (_socket && (_last_state == OnlineSocket::State::Open || _last_state == OnlineSocket::State::Connecting))
    return OK;
  const QString target = url.isEmpty() ? resolve_ws_url() : url;
  _url = target;
  _socket = _sockets.make(INBOUND_BUFFER_BYTES);
  const int code = _socket->open(target);
  // A failed open leaves no socket behind and reports itself by signal, so callers just stop on
  // the returned code.
  if (code != OK) {
    _socket.reset();
    _last_state = OnlineSocket::State::Closed;
    Q_EMIT connection_error(text("ui.online.connect_failed", Dict{{"url", target.toStdString()}, {"code", code}},
                                 "Could not connect to {url} (error {code})"));
    return code;
  }
  _last_state = OnlineSocket::State::Connecting;
  // The silence limit starts anew with this socket, not from the last frame of an earlier one.
  _last_inbound_ms = now_ms();
  set_processing(true);
  Log::info("OnlineClient: connecting to " + target.toStdString());
  return OK;
}

// Goes by the state on_frame last took up, not by the socket's present one. A socket that has
// opened since the last frame still counts as unconnected, so send() keeps adding to the outbox
// and the frames stay in order until the flush.
bool OnlineClient::is_connected_to_server() const {
  return _socket && _last_state == OnlineSocket::State::Open;
}

bool OnlineClient::connect_for_request() { return connect_to_server() == OK; }

// Drops the message without a word during playback, and while spectating unless its type is in
// LOBBY_SEND_TYPES. It does not open a connection: without an open socket the frame waits in the
// outbox.
void OnlineClient::send(const std::string& type, const Dict& payload) {
  if (_playback) return;
  if (_spectating && !online::listed(online::LOBBY_SEND_TYPES, type)) return;
  const QByteArray frame = QByteArray::fromStdString(ServerMessage::envelope(type, payload));
  if (is_connected_to_server()) _socket->send_text(frame);
  else _outbox.push_back(frame);
}

// For the requests that take up an old session on a new socket. Frames left from the old
// connection are discarded, so that the resume or rejoin request is the first one in the outbox.
void OnlineClient::put_alone_in_outbox(const std::string& type, const Dict& payload) {
  _outbox.clear();
  _outbox.push_back(QByteArray::fromStdString(ServerMessage::envelope(type, payload)));
}

void OnlineClient::flush_outbox() {
  std::vector<QByteArray> out;
  // The list is swapped out first, since frames may be pushed to _outbox while this loop runs,
  // which would break iteration over it.
  out.swap(_outbox);
  for (const QByteArray& frame : out) {
    if (!is_connected_to_server()) {
      // A listener dropped the socket: what is left waits for the next one.
      _outbox.push_back(frame);
      continue;
    }
    _socket->send_text(frame);
  }
}

// Ends the connection without going through on_state_change, so neither disconnected() nor
// connection_error() comes from here and the caller decides what follows. The timers are cleared
// because they belong to the socket that is gone.
void OnlineClient::drop_socket() {
  if (_socket) _socket->abort();
  _socket.reset();
  _last_state = OnlineSocket::State::Closed;
  _attempt_deadline_ms = 0;
  _closing_since_ms = 0;
}

// ---- per-frame processing ----

void OnlineClient::on_frame() {
  const int64_t now = now_ms();
  // The reconnect window is tested every frame, also while an attempt's
  // socket hangs in its handshake.
  if (_reconnecting && now > _reconnect_deadline_ms &&
      (!_socket || _last_state != OnlineSocket::State::Open)) {
    give_up_resume();
    return;
  }
  // Without a socket there is either a retry to make or nothing to do, and in the latter case the
  // frame clock is let go.
  if (!_socket) {
    if (_reconnecting) reconnect_step();
    else set_processing(false);
    return;
  }
  const OnlineSocket::State state = _socket->state();
  if (state != _last_state) {
    const OnlineSocket::State from = _last_state;
    // Stored before the change is handled, because send() and connect_to_server() read it from
    // inside the signals raised there.
    _last_state = state;
    on_state_change(from, state);
  }
  // Handling the change may have removed the socket or put a new one in its place. From here on
  // _last_state is used, as it belongs to whichever socket is held now, while the local state may
  // be that of the old one.
  if (!_socket) return;
  if (_last_state != OnlineSocket::State::Open) {
    if (_last_state == OnlineSocket::State::Connecting && _reconnecting && _attempt_deadline_ms > 0 &&
        now >= _attempt_deadline_ms) {
      Log::info("OnlineClient: reconnect attempt timed out in its handshake");
      // on_closed finds the reconnect already under way and changes nothing, so the next frame
      // without a socket goes to reconnect_step.
      drop_socket();
      on_closed(false);
    } else if (_last_state == OnlineSocket::State::Closing && now - _closing_since_ms > CLOSE_GRACE_MS) {
      // A peer that is gone never answers the close: the socket reports closed at the next frame.
      _socket->abort();
    }
    return;
  }
  // The socket is tested on every pass because a handler or listener may drop it in the middle of
  // the queue.
  while (_socket && _socket->has_frame()) {
    // Any frame counts as a sign of life, also one that cannot be parsed and is skipped below.
    _last_inbound_ms = now;
    const QByteArray frame = _socket->take_frame();
    std::optional<ServerMessage> message =
        ServerMessage::parse(std::string_view(frame.constData(), static_cast<size_t>(frame.size())));
    if (message) dispatch(std::move(*message));
  }
  // An attempt that opened but got no answer ends with the window too; the
  // open socket itself stays.
  if (_reconnecting && now > _reconnect_deadline_ms) {
    give_up_resume();
    return;
  }
  // A search is kept alive as a match is: a server gone silent ends it.
  if (!_socket || (!is_in_match() && !_searching)) return;
  if (now - _last_inbound_ms > SILENCE_TIMEOUT_MS) {
    Log::info("OnlineClient: server silent for 15s, reconnecting");
    // The grace period for the closing handshake starts here; on_state_change keeps this time
    // instead of setting a later one. When the socket reports closed, on_closed starts the
    // reconnect or ends the search.
    _closing_since_ms = now;
    _socket->close();
    return;
  }
  // Pings go out in a match or during a search. Their answers refresh _last_inbound_ms, which
  // keeps a quiet but healthy connection below the silence limit.
  if (now >= _next_ping_ms) {
    _next_ping_ms = now + PING_INTERVAL_MS;
    _socket->send_text(QByteArray::fromStdString(ServerMessage::envelope(wire::PING, Dict::object())));
  }
}

void OnlineClient::on_state_change(OnlineSocket::State from, OnlineSocket::State to) {
  if (to == OnlineSocket::State::Open) {
    _attempt_deadline_ms = 0;
    // The state is already Open here, so what a listener sends from this signal goes straight out,
    // ahead of the frames stored in the outbox.
    Q_EMIT connected();
    flush_outbox();
    return;
  }
  if (to == OnlineSocket::State::Closing && _closing_since_ms == 0) _closing_since_ms = now_ms();
  if (to != OnlineSocket::State::Closed) return;
  _closing_since_ms = 0;
  // Closing counts as open too, so a connection that ends through a closing handshake is reported
  // as disconnected and not as one that could not be made.
  const bool was_open = from == OnlineSocket::State::Open || from == OnlineSocket::State::Closing;
  // Released before on_closed, which may put a new socket in its place for a lobby rejoin.
  _socket.reset();
  _attempt_deadline_ms = 0;
  on_closed(was_open);
}

// Decides what a lost connection means, in order of weight: a match with a resume token is
// resumed, a lobby is rejoined, and anything else ends with a signal and a reset.
void OnlineClient::on_closed(bool was_open) {
  if (is_in_match() && !_resume_token.empty()) {
    // A failed attempt also ends here, and starting over would push the deadline back each time.
    // The window runs from the first loss.
    if (!_reconnecting) begin_reconnect();
    return;
  }
  // The lobby gets one rejoin. If that connection closes as well before lobby_joined has cleared
  // the flag, the code below ends the session.
  if (is_in_lobby() && !is_in_match() && !_rejoin_pending) {
    put_alone_in_outbox(wire::REJOIN_LOBBY, Dict{{"code", lobby_code}, {"member_token", lobby_member_token}});
    _rejoin_pending = true;
    set_processing(true);
    // The lobby lives on the server where it was joined, which need not be the one in _url any
    // more.
    const QString target = _lobby_url.isEmpty() ? _url : _lobby_url;
    if (connect_to_server(target) != OK) {
      _outbox.clear();
      _rejoin_pending = false;
    }
    return;
  }
  // Switched off before the signals, so that a listener that connects again from one of them finds
  // processing turned back on.
  set_processing(false);
  // A search cut off says so where it was asked for; pressing again searches anew.
  if (std::exchange(_searching, false))
    Q_EMIT connection_error(text("ui.online.search_lost", Dict::object(), "The connection was lost; the search ended"));
  if (was_open) Q_EMIT disconnected();
  else Q_EMIT connection_error(text("ui.online.server_unavailable", Dict::object(), "The server is unavailable"));
  // Comes after the signals, which lets their listeners still read the room, opponent and side of
  // the match that was lost.
  reset_match();
}

// ---- reconnect and the resume record ----

void OnlineClient::begin_reconnect() {
  _reconnecting = true;
  _reconnect_deadline_ms = now_ms() + RECONNECT_WINDOW_MS;
  // Renews the record on disk, so that the match can still be picked up if the program ends while
  // it is reconnecting.
  refresh_resume_record();
  // Zero makes the first attempt due at the next frame instead of after a retry interval.
  _next_retry_ms = 0;
  set_processing(true);
  Q_EMIT connection_lost();
}

void OnlineClient::reconnect_step() {
  const int64_t now = now_ms();
  if (now > _reconnect_deadline_ms) {
    give_up_resume();
    return;
  }
  if (now < _next_retry_ms) return;
  // Set before the attempt, so that one that fails at once also waits the full interval.
  _next_retry_ms = now + RECONNECT_RETRY_MS;
  // Stored ahead of connecting, so that the request leaves as soon as the socket opens. Retries
  // rebuild it, so requests do not pile up from one attempt to the next.
  put_alone_in_outbox(wire::RESUME_MATCH, ResumeMatch{room_id, _resume_token}.to_dict());
  if (connect_to_server(_url) != OK) {
    _outbox.clear();
    return;
  }
  // The handshake limit never reaches past the window: with 2 seconds left, a longer limit is cut
  // to those 2 seconds.
  _attempt_deadline_ms = std::min(now + HANDSHAKE_TIMEOUT_MS, _reconnect_deadline_ms);
}

// Ends the attempt to resume but not a working connection: a socket that is open stays for other
// requests, while one still in its handshake is dropped together with its stored resume request.
void OnlineClient::give_up_resume() {
  if (_socket && _last_state != OnlineSocket::State::Open) {
    drop_socket();
    _outbox.clear();
  }
  reset_match();
  if (!_socket) set_processing(false);
  Q_EMIT resume_failed("timeout");
}

// The deadline is compared in unix seconds, the same measure that is written to the record.
bool OnlineClient::has_pending_resume() const {
  return !room_id.empty() && !_resume_token.empty() && _resume_deadline_unix > _clock.unix_seconds();
}

void OnlineClient::refresh_resume_record() {
  _resume_deadline_unix = _clock.unix_seconds() + RESUME_LIFE_SEC;
  save_resume_record();
}

void OnlineClient::save_resume_record() {
  // While watching, room_id names someone else's match; saving it would overwrite the record of
  // the player's own.
  if (is_watch_only()) return;
  // A record needs both the room and the token. With either missing, the one on disk is removed,
  // so that it cannot bring back a match already left.
  if (room_id.empty() || _resume_token.empty()) {
    delete_resume_record();
    return;
  }
  // The server address is part of the record, because the room exists on that server even if the
  // configured address changes before the next start.
  const ResumeRecord record{q(room_id), _url.isEmpty() ? resolve_ws_url() : _url, q(_resume_token),
                            _resume_deadline_unix};
  if (!_resume.save(record)) Log::warning("OnlineClient: could not save " + _resume.path().toStdString());
}

void OnlineClient::delete_resume_record() {
  _resume_deadline_unix = 0;
  _resume.remove();
}

// Takes up a match saved by an earlier run by entering the same reconnecting state as a live loss;
// the connection itself is made at the next frame. Listeners must be connected before this call,
// or they miss connection_lost.
void OnlineClient::start_up() {
  const int64_t now_unix = _clock.unix_seconds();
  const ResumeStore::Loaded loaded = _resume.load(now_unix);
  if (loaded.result != ResumeStore::Read::Valid) return;
  const ResumeRecord& r = loaded.record;
  room_id = r.room_id.toStdString();
  _resume_token = r.resume_token.toStdString();
  _url = r.url;
  _resume_deadline_unix = r.deadline_unix;
  _reconnecting = true;
  // What is left of the record's life becomes the window, but at least one second: 90 seconds left
  // give 90000 ms, 0 give 1000 ms.
  _reconnect_deadline_ms = now_ms() + std::max<int64_t>(1000, (r.deadline_unix - now_unix) * 1000);
  _next_retry_ms = 0;
  set_processing(true);
  Q_EMIT connection_lost();
  Log::info("OnlineClient: resuming match " + room_id + " from disk");
}

// Forgets the match and its record on disk. The socket, the lobby, the search flag and the message
// numbers stay, so this can run before a new search on the same connection.
void OnlineClient::reset_match() {
  _reconnecting = false;
  _attempt_deadline_ms = 0;
  _resume_token.clear();
  room_id.clear();
  opponent_name.clear();
  faction.clear();
  side = -1;
  opponent_gold_edge = 0;
  opponent_tavern_early = false;
  _round = 0;
  match_mode = online::MODE_1V1;
  delete_resume_record();
}

// The match identity a watched match leaves behind; the record is not touched.
void OnlineClient::clear_watched_match() {
  room_id.clear();
  opponent_name.clear();
  faction.clear();
  _resume_token.clear();
  side = -1;
  _round = 0;
}

// ---- outbound requests ----

std::string OnlineClient::gated_token(const std::string& token) const {
  // Without an account the token goes out as an empty string; the request itself is still sent.
  return _account.has_account() ? token : std::string();
}

// The common part of the create and join requests; join_lobby adds the code and the role.
Dict OnlineClient::identity(const std::string& name, const std::string& player_faction, const std::string& token) {
  return Dict{{"name", name},
              {"faction", player_faction},
              {"token", gated_token(token)},
              {"client_version", _version.client_version()},
              {"content_version", _version.content_version()}};
}

void OnlineClient::find_match(const std::string& display_name, const std::string& token,
                              const std::string& player_faction, bool ranked, const std::string& mode,
                              const std::string& opponent, const Dict& options) {
  if (is_watch_only()) {
    Log::warning("OnlineClient.find_match: blocked while watching");
    return;
  }
  // The old match and its record are given up before connecting, so they are gone even when the
  // connection then fails.
  reset_match();
  // Any mode other than royale is sent as a 1v1 search. The same value is kept in queued_mode, by
  // which on_queue_update filters.
  const std::string sent_mode = mode == online::MODE_ROYALE ? online::MODE_ROYALE : online::MODE_1V1;
  queued_mode = sent_mode;
  match_mode = sent_mode;
  if (!connect_for_request()) return;
  FindMatch search;
  search.mode = sent_mode;
  search.name = display_name;
  search.token = gated_token(token);
  search.ranked = ranked;
  search.faction = player_faction;
  search.client_version = _version.client_version();
  search.content_version = _version.content_version();
  if (!opponent.empty()) {
    // The language goes along only when an opponent is named, and is empty without translations.
    search.opponent = opponent;
    search.lang = _i18n ? _i18n->current_language() : std::string();
  }
  if (options.is_object()) search.options = options;
  send(wire::FIND_MATCH, search.to_dict());
  // The silence rule counts from the search, not from an idle socket's last frame.
  _searching = true;
  _last_inbound_ms = now_ms();
}

// The search is over locally at once, without waiting for the server. If the socket is not open
// yet, the cancel waits in the outbox behind the search.
void OnlineClient::cancel_find_match() {
  _searching = false;
  send(wire::CANCEL_FIND_MATCH, Dict::object());
}

void OnlineClient::tournament_ready(const std::string& tournament_id, const std::string& token,
                                    const std::string& player_faction, const std::string& hero) {
  // Tested before reset_match, which would otherwise throw away the running match together with
  // its resume record.
  if (is_watch_only() || is_in_match()) return;
  reset_match();
  queued_mode = online::MODE_1V1;
  match_mode = online::MODE_1V1;
  if (!connect_for_request()) return;
  send(wire::TOURNAMENT_READY, Dict{{"tournament_id", tournament_id},
                                {"token", gated_token(token)},
                                {"faction", player_faction},
                                {"hero", hero},
                                {"client_version", _version.client_version()},
                                {"content_version", _version.content_version()}});
}

void OnlineClient::tournament_hello(const std::string& token) {
  // Without a token or an account nothing happens, not even a connection. That test is why the
  // token goes out below without gated_token.
  if (token.empty() || is_watch_only() || !_account.has_account()) return;
  if (!connect_for_request()) return;
  send(wire::TOURNAMENT_HELLO, Dict{{"token", token}});
}

void OnlineClient::pick_hero(const std::string& hero_id) { send(wire::PICK_HERO, PickHero{hero_id}.to_dict()); }

namespace {

// The numbers rise over the whole run; at the top of the int range (a resumed
// room may name any number up to it) the last one is used again.
int next_seq(int& seq) {
  if (seq < std::numeric_limits<int>::max()) ++seq;
  return seq;
}

}  // namespace

// Shares its numbering with send_combat_action, so the two kinds of message form one rising
// sequence. The number is used up and returned even when send() drops the message, so a returned
// number does not prove that anything went out.
int OnlineClient::send_buy_intent(const std::string& intent, const Dict& payload) {
  const int seq = next_seq(_seq);
  // Written by the record the server reads it with: an argument of another type does not go out.
  send(wire::BUY_INTENT, BuyIntent::of(intent, payload.is_object() ? payload : Dict::object(), seq).to_dict());
  return seq;
}

int OnlineClient::send_combat_action(const Dict& action) {
  const int seq = next_seq(_seq);
  // An action that is not an object is sent as an empty one and still carries its number.
  send(wire::COMBAT_ACTION, CombatActionMessage{action.is_object() ? action : Dict::object(), seq}.to_dict());
  return seq;
}

void OnlineClient::request_pause(bool on) {
  if (!is_in_match() || is_watch_only()) return;
  send(wire::PAUSE_REQUEST, Dict{{"pause", on}});
}

void OnlineClient::send_pause_vote(bool yes) {
  if (!is_in_match() || is_watch_only()) return;
  send(wire::PAUSE_VOTE, Dict{{"yes", yes}});
}

void OnlineClient::get_fight_log(const std::string& fight_id) {
  // An empty id sends the request without a fight_id field rather than with an empty one.
  send(wire::GET_FIGHT_LOG, fight_id.empty() ? Dict::object() : Dict{{"fight_id", fight_id}});
}

void OnlineClient::send_bot_fight_result(const Dict& payload) {
  // Fights are computed in the background and may finish late; a result that arrives after the
  // match has ended is dropped here.
  if (!is_in_match() || is_watch_only()) return;
  send(wire::BOT_FIGHT_RESULT, payload);
}

void OnlineClient::leave_match() {
  // The message is sent first, while the match is still known. The reset then runs in either case,
  // so a match waiting to be resumed is given up as well.
  if (is_in_match()) send(wire::LEAVE_MATCH, Dict::object());
  reset_match();
}

void OnlineClient::create_lobby(const std::string& display_name, const std::string& player_faction,
                                const std::string& token) {
  if (_playback) {
    Log::warning("OnlineClient.create_lobby: blocked during replay playback");
    return;
  }
  // A failed connection has already been reported by connect_to_server, so the request just ends.
  if (!connect_for_request()) return;
  send(wire::CREATE_LOBBY, identity(display_name, player_faction, token));
}

void OnlineClient::join_lobby(const std::string& code, const std::string& role, const std::string& display_name,
                              const std::string& player_faction, const std::string& token) {
  if (_playback) {
    Log::warning("OnlineClient.join_lobby: blocked during replay playback");
    return;
  }
  if (!connect_for_request()) return;
  Dict p = identity(display_name, player_faction, token);
  // Codes are sent trimmed and in upper case, so the player may type " ab12 " for AB12.
  p["code"] = upper_trimmed(code);
  p["role"] = role;
  send(wire::JOIN_LOBBY, p);
}

// The lobby is forgotten at once, without waiting for an answer. With the code and token gone, a
// later loss of the connection has no lobby to rejoin.
void OnlineClient::leave_lobby() {
  if (is_in_lobby()) send(wire::LEAVE_LOBBY, Dict::object());
  clear_lobby();
}

void OnlineClient::set_lobby_role(const std::string& role) { send(wire::SET_ROLE, Dict{{"role", role}}); }
void OnlineClient::set_lobby_ready(bool ready) { send(wire::SET_READY, Dict{{"ready", ready}}); }
void OnlineClient::set_lobby_faction(const std::string& f) { send(wire::SET_FACTION, Dict{{"faction", f}}); }
void OnlineClient::set_lobby_options(const Dict& options) {
  send(wire::SET_LOBBY_OPTIONS, options.is_object() ? options : Dict::object());
}
void OnlineClient::kick_member(const std::string& member_key) { send(wire::KICK, Dict{{"member_key", member_key}}); }
void OnlineClient::start_lobby_match() { send(wire::START_LOBBY_MATCH, Dict::object()); }
void OnlineClient::queue_party(int size, bool ranked) { send(wire::QUEUE_PARTY, Dict{{"size", size}, {"ranked", ranked}}); }
void OnlineClient::cancel_party_queue() { send(wire::CANCEL_PARTY_QUEUE, Dict::object()); }

// Drops what is known of the lobby and with it anything being watched. end_spectating comes before
// the buffer is cleared and is skipped when nothing is watched, so that the identity of the
// player's own match survives.
void OnlineClient::clear_lobby() {
  lobby_code.clear();
  lobby_member_key.clear();
  lobby_member_token.clear();
  _lobby_url.clear();
  lobby_state = Dict::object();
  return_to_lobby_after_match = false;
  _rejoin_pending = false;
  if (_spectating) end_spectating();
  clear_spectate_buffer();
}

// ---- spectating and playback ----

void OnlineClient::spectate_friend(const std::string& username, const std::string& token) {
  if (_playback) {
    Log::warning("OnlineClient.spectate_friend: blocked during file replay");
    return;
  }
  if (!connect_for_request()) return;
  send(wire::SPECTATE_FRIEND, Dict{{"username", username},
                               {"token", gated_token(token)},
                               {"client_version", _version.client_version()},
                               {"content_version", _version.content_version()}});
}

void OnlineClient::spectate_tournament(const std::string& tournament_id, const std::string& match_id) {
  // Refused during a match, unlike spectate_friend, which is refused during playback alone.
  if (is_watch_only() || is_in_match()) return;
  if (!connect_for_request()) return;
  send(wire::SPECTATE_TOURNAMENT, Dict{{"tournament_id", tournament_id},
                                   {"match_id", match_id},
                                   {"client_version", _version.client_version()},
                                   {"content_version", _version.content_version()}});
}

// Switches the client to watching and lets the watched room take the place of the player's own in
// room_id. From then on send() passes lobby messages alone, and the resume record is not written.
bool OnlineClient::begin_spectating(const Dict& started_payload) {
  if (_playback) {
    Log::warning("OnlineClient.begin_spectating: blocked during file replay");
    return false;
  }
  const SpectateStart s = SpectateStart::from_dict(started_payload);
  _spectating = true;
  spectate_started_payload = started_payload.is_object() ? started_payload : Dict::object();
  room_id = s.room_id;
  // A friend's view sits on that friend's seat: view "friend" with seat 3 gives side 3. Any other
  // view, or a missing seat, gives side 0.
  side = (s.view == "friend" && s.seat) ? *s.seat : 0;
  return true;
}

void OnlineClient::end_spectating() {
  // Without this test a stray call would wipe the room and the resume token of a match being
  // played.
  if (!_spectating) return;
  _spectating = false;
  clear_watched_match();
}

// Only asks the server; _spectating stays set until end_spectating is called.
void OnlineClient::stop_spectating() { send(wire::STOP_SPECTATING, Dict::object()); }

void OnlineClient::clear_spectate_buffer() {
  spectate_buffer = Dict::array();
  spectate_started_payload = Dict::object();
  spectator_count = 0;
}

// Playback needs the client to itself: it is refused while spectating, in a match, during a
// reconnect or with a lobby's connection open. Calling it again during playback returns true
// without a second signal.
bool OnlineClient::begin_playback() {
  if (_playback) return true;
  if (_spectating) {
    Log::warning("OnlineClient.begin_playback: already spectating");
    return false;
  }
  if (is_in_match()) {
    Log::warning("OnlineClient.begin_playback: live match in progress");
    return false;
  }
  if (_socket && !_reconnecting && !is_in_lobby()) {
    // An idle connection goes quietly: nothing is waiting on it.
    drop_socket();
    _outbox.clear();
  }
  // What is left after the idle case is a lobby's socket or a reconnect under way, and neither may
  // be cut off by a replay.
  if (_socket || _reconnecting) {
    Log::warning("OnlineClient.begin_playback: socket active");
    return false;
  }
  _playback = true;
  _outbox.clear();
  Q_EMIT playback_changed(true);
  return true;
}

void OnlineClient::end_playback() {
  if (!_playback) return;
  _playback = false;
  // The replay leaves its room, side and round in the same fields as a live match, so they are
  // emptied before listeners hear that playback is over.
  clear_watched_match();
  _reconnecting = false;
  Q_EMIT playback_changed(false);
}

// Feeds a message through the same path as one from the socket, with the same signals and
// handlers, but without needing a connection.
void OnlineClient::dispatch_local(const Dict& message) { dispatch(ServerMessage::from_dict(message)); }

// ---- inbound messages ----

const std::map<std::string, OnlineClient::Handler>& OnlineClient::handlers() {
  using C = OnlineClient;
  // Built once, at the first use. Messages that change nothing here go through pass_on, while
  // those that update fields have a handler of their own. A type without an entry is still
  // announced by message_received and otherwise ignored.
  static const std::map<std::string, Handler> table = {
      {wire::WELCOME, &C::on_welcome},
      {wire::QUEUE_UPDATE, &C::on_queue_update},
      {wire::ONLINE_MATCH_STARTED, &C::on_match_started},
      {wire::SERVER_DRAINING, &C::on_server_draining},
      {wire::AUTH_FAILED, &C::on_auth_failed},
      {wire::PONG, &C::on_pong},
      {wire::SERVER_ERROR, &C::route_error},
      {wire::HERO_ACCEPTED, &C::on_hero_accepted},
      {wire::HERO_REJECTED, &C::on_hero_rejected},
      {wire::BUY_STATE, &C::on_buy_state},
      {wire::BUY_UPDATE, &C::pass_on<&C::buy_update_received>},
      {wire::OPPONENT_UPDATE, &C::pass_on<&C::opponent_updated>},
      {wire::COMBAT_START, &C::on_combat_start},
      {wire::COMBAT_EVENTS, &C::pass_on<&C::combat_events>},
      {wire::ACTION_REJECTED, &C::pass_on<&C::action_rejected>},
      {wire::MATCH_OVER, &C::on_match_over},
      {wire::MATCH_RESUMED, &C::on_match_resumed},
      {wire::RESUME_FAILED, &C::on_resume_failed},
      {wire::OPPONENT_CONNECTION, &C::pass_on<&C::opponent_connection_changed>},
      {wire::MATCH_PAUSED, &C::pass_on<&C::match_paused>},
      {wire::MATCH_UNPAUSED, &C::pass_on<&C::match_unpaused>},
      {wire::PAUSE_REFUSED, &C::on_pause_refused},
      {wire::PAUSE_VOTE, &C::pass_on<&C::pause_vote>},
      {wire::PAUSE_VOTE_RESULT, &C::pass_on<&C::pause_vote_result>},
      {wire::BOT_SAYS, &C::pass_on<&C::bot_said>},
      {wire::SPECTATORS_UPDATE, &C::on_spectators_update},
      {wire::ROYALE_ROUND_COMBAT, &C::pass_on<&C::royale_round_combat>},
      {wire::ROYALE_ROUND_RESULTS, &C::pass_on<&C::royale_round_results>},
      {wire::ROYALE_ELIMINATIONS, &C::pass_on<&C::royale_eliminations>},
      {wire::ROYALE_SEAT_UPDATE, &C::pass_on<&C::royale_seat_update>},
      {wire::ROYALE_RESULT, &C::on_royale_result},
      {wire::FIGHT_LOG, &C::pass_on<&C::fight_log_received>},
      {wire::BOT_FIGHT_JOB, &C::pass_on<&C::bot_fight_job>},
      {wire::LOBBY_JOINED, &C::on_lobby_joined},
      {wire::LOBBY_STATE, &C::on_lobby_state},
      {wire::LOBBY_CLOSED, &C::on_lobby_closed},
      {wire::LOBBY_INVITE, &C::pass_on<&C::lobby_invite_received>},
      {wire::LOBBY_INVITE_DECLINED, &C::pass_on<&C::lobby_invite_declined>},
      {wire::SPECTATE_STARTED, &C::on_spectate_started},
      {wire::SPECTATE_SYNC, &C::on_spectate_sync},
      {wire::SPECTATE_ENTRY, &C::on_spectate_entry},
      {wire::SPECTATE_ENDED, &C::pass_on<&C::spectate_ended>},
      {wire::TOURNAMENT_WAITING, &C::pass_on<&C::tournament_waiting>},
      {wire::TOURNAMENT_UPDATE, &C::pass_on<&C::tournament_update>},
      {wire::TOURNAMENT_ERROR, &C::pass_on<&C::tournament_error>},
  };
  return table;
}

void OnlineClient::dispatch(ServerMessage m) {
  // A late end of an earlier room must not end the current match.
  if ((m.type == wire::MATCH_OVER || m.type == wire::ROYALE_RESULT) && !is_watch_only()) {
    // A message that names no room passes. While watching, the test is skipped altogether.
    auto it = m.payload.find("room_id");
    if (it != m.payload.end() && it->is_string() && it->get<std::string>() != room_id) return;
  }
  // Comes before the handler, so its listeners see the client's fields as they were before this
  // message. The order also matters for the payload, because on_spectate_sync moves the entries
  // out of it.
  Q_EMIT message_received(q(m.type), m.payload);
  const auto& table = handlers();
  auto it = table.find(m.type);
  if (it != table.end()) (this->*(it->second))(m);
}

void OnlineClient::route_error(ServerMessage& m) {
  const ServerError e = ServerError::from_dict(m.payload);
  // The request is looked at before the code, so any error that answers a search ends it and
  // arrives as connection_error, even with a code from one of the lists below.
  if (e.request == "find_match") {
    _searching = false;
    Q_EMIT connection_error(text("ui.online.error." + e.code, Dict::object(), e.message));
  } else if (online::listed(online::VERSION_ERRORS, e.code)) {
    Q_EMIT version_rejected(m.payload);
  } else if (online::listed(online::LOBBY_ERRORS, e.code)) {
    Q_EMIT lobby_error(m.payload);
  } else if (online::listed(online::FRIEND_ERRORS, e.code)) {
    Q_EMIT friends_error(m.payload);
  } else if (online::listed(online::LLM_ERRORS, e.code)) {
    // Without a translated text the player sees the bare code here; the search branch above falls
    // back to the server's message.
    Q_EMIT connection_error(text("ui.online.error." + e.code, Dict::object(), e.code));
  } else {
    Log::warning("OnlineClient: server error: " + e.message);
  }
}

void OnlineClient::on_welcome(ServerMessage& m) {
  const std::string id = online::text_field(m.payload, "player_id");
  // The id in the payload has precedence; the one on the envelope stands in when it is empty.
  player_id = id.empty() ? m.player_id : id;
}

void OnlineClient::on_queue_update(ServerMessage& m) {
  const QueueUpdate u = QueueUpdate::from_dict(m.payload);
  // Updates for another queue are dropped, so their numbers do not show up in the search on
  // screen.
  if (u.mode != queued_mode && u.mode != match_mode) return;
  Q_EMIT queue_updated(u.queue_size, u.max_players);
}

// Fills in the whole match identity before match_found goes out, so listeners can read the room,
// side and faction from the client.
void OnlineClient::on_match_started(ServerMessage& m) {
  _searching = false;
  const OnlineMatchStart s = OnlineMatchStart::from_dict(m.payload);
  room_id = s.room_id;
  side = s.side;
  opponent_name = s.opponent_name;
  faction = s.faction;
  // A watched match keeps its hands off the token and the record, which belong to a match the
  // player can return to.
  if (!is_watch_only()) _resume_token = s.resume_token;
  opponent_gold_edge = 0;
  opponent_tavern_early = false;
  _round = s.round;
  match_mode = s.mode;
  if (!is_watch_only()) refresh_resume_record();
  // Remembered for the time after the match; clear_lobby takes it back.
  if (is_in_lobby()) return_to_lobby_after_match = true;
  Q_EMIT match_found(m.payload);
}

void OnlineClient::on_server_draining(ServerMessage&) { Q_EMIT server_draining(); }

void OnlineClient::on_auth_failed(ServerMessage&) {
  Q_EMIT connection_error(text("ui.online.auth_failed", Dict::object(), "The server did not accept the account"));
}

// Every frame already counts against the silence rule.
void OnlineClient::on_pong(ServerMessage&) {}

void OnlineClient::on_hero_accepted(ServerMessage& m) { Q_EMIT hero_accepted(q(HeroAnswer::from_dict(m.payload).hero_id)); }

void OnlineClient::on_hero_rejected(ServerMessage& m) {
  const HeroAnswer answer = HeroAnswer::from_dict(m.payload);
  // Kept in a field because the signal carries just the reason.
  rejected_hero_id = answer.hero_id;
  Q_EMIT hero_rejected(q(answer.reason));
}

// A round from outside is held to what a match can count; a message without one keeps the last.
void OnlineClient::take_round(const Dict& payload) {
  if (!payload.is_object()) return;
  const auto it = payload.find("round");
  if (it == payload.end()) return;
  if (const auto round = dict::whole_in(*it, 0, std::numeric_limits<int>::max())) _round = static_cast<int>(*round);
}

void OnlineClient::on_buy_state(ServerMessage& m) {
  take_round(m.payload);
  Q_EMIT buy_state_received(m.payload);
}

void OnlineClient::on_combat_start(ServerMessage& m) {
  take_round(m.payload);
  Q_EMIT combat_started(m.payload);
}

void OnlineClient::on_match_over(ServerMessage& m) {
  // The identity is gone before match_over goes out, so listeners must take what they need from
  // the payload. A watched match leaves the resume record alone.
  if (is_watch_only()) clear_watched_match();
  else reset_match();
  Q_EMIT match_over(m.payload);
}

void OnlineClient::on_match_resumed(ServerMessage& m) {
  const MatchResumedPayload r = MatchResumedPayload::from_dict(m.payload);
  _reconnecting = false;
  _attempt_deadline_ms = 0;
  // Fields the server leaves out keep the values the client already has, which after a restart are
  // those start_up read from disk.
  if (r.room_id) room_id = *r.room_id;
  if (r.side) side = *r.side;
  if (r.round) _round = *r.round;
  if (r.mode) match_mode = *r.mode;
  // The numbers rise over the whole run; one restarted after a drop continues above what the room took.
  if (r.client_seq && !is_watch_only()) _seq = std::max(_seq, *r.client_seq);
  if (!is_watch_only()) {
    // A new token replaces the old one, and the record is then written with it and a fresh
    // deadline.
    if (r.resume_token) _resume_token = *r.resume_token;
    refresh_resume_record();
  }
  Q_EMIT match_resumed(m.payload);
}

void OnlineClient::on_resume_failed(ServerMessage& m) {
  // The server has refused, so the record goes as well and the next start does not try this room
  // again.
  reset_match();
  Q_EMIT resume_failed(q(dict_str(m.payload, "reason")));
}

void OnlineClient::on_pause_refused(ServerMessage& m) { Q_EMIT pause_refused(q(dict_str(m.payload, "reason"))); }

// An unusable count reads as 0, whereas take_round keeps its last value.
void OnlineClient::on_spectators_update(ServerMessage& m) {
  // A count of watchers: never below none, never past what the game counts in.
  spectator_count = static_cast<int>(dict::whole_in(dict::get(m.payload, "count"), 0, sat::LIMIT).value_or(0));
  Q_EMIT spectators_update(spectator_count);
}

void OnlineClient::on_royale_result(ServerMessage& m) {
  // Stricter than the test in dispatch: the result must name the current room, also while
  // watching. The match is not reset here, so its identity stays readable after the result.
  if (room_id.empty() || dict_str(m.payload, "room_id") != room_id) return;
  Q_EMIT royale_result_decided(m.payload);
}

void OnlineClient::on_lobby_joined(ServerMessage& m) {
  lobby_code = online::text_field(m.payload, "code");
  lobby_member_key = online::text_field(m.payload, "member_key");
  const std::string token = online::text_field(m.payload, "member_token");
  // An answer without a token keeps the earlier one, which the next rejoin still needs.
  if (!token.empty()) lobby_member_token = token;
  // Records the server that holds the lobby, for a rejoin after a lost connection. Clearing the
  // flag below makes another such rejoin possible.
  _lobby_url = _url;
  _rejoin_pending = false;
  Q_EMIT lobby_joined(m.payload);
}

void OnlineClient::on_lobby_state(ServerMessage& m) {
  lobby_state = m.payload;
  const std::string code = online::text_field(m.payload, "code");
  // The state is replaced as a whole, but an empty code does not erase the known one, which a
  // rejoin has to send.
  if (!code.empty()) lobby_code = code;
  Q_EMIT lobby_state_changed(lobby_state);
}

void OnlineClient::on_lobby_closed(ServerMessage& m) {
  // Cleared before the signal, so that listeners who ask the client no longer find themselves in
  // the closed lobby.
  clear_lobby();
  Q_EMIT lobby_closed(q(dict_str(m.payload, "reason")));
}

void OnlineClient::on_spectate_started(ServerMessage& m) {
  // A new view starts with an empty buffer. Spectating itself is not switched on here but by
  // begin_spectating.
  spectate_buffer = Dict::array();
  spectate_started_payload = m.payload;
  Q_EMIT spectate_started(m.payload);
}

void OnlineClient::on_spectate_sync(ServerMessage& m) {
  // The entries are taken over whole: a catch-up frame can be 2 MiB.
  auto it = m.payload.find("entries");
  // Replaces the buffer instead of adding to it, so a repeated sync does not double the entries.
  // Without an entries array it becomes empty.
  spectate_buffer = (it != m.payload.end() && it->is_array()) ? std::move(*it) : Dict::array();
  Q_EMIT spectate_sync(spectate_buffer);
}

void OnlineClient::on_spectate_entry(ServerMessage& m) {
  auto it = m.payload.find("entry");
  if (it == m.payload.end() || !it->is_object()) return;
  // Stored before the signal, so a listener that reads spectate_buffer finds the new entry at its
  // end. An entry that is not an object has been dropped above.
  spectate_buffer.push_back(*it);
  Q_EMIT spectate_entry(*it);
}
