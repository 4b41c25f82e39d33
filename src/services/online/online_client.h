#pragma once
// The program's one WebSocket connection to the game server. Requests queue
// until the socket opens; while in a match a ping goes out every 5 s and 15 s
// of silence closes the socket; a match dropped with a resume token is
// resumed for 40 s (also after a restart, from the resume record); a lobby
// dropped outside a match is rejoined once per join. Every inbound message
// updates the client's state and is then emitted as its own signal. While a
// match is only watched (file playback or live spectating) the client stays
// passive: playback sends nothing, spectating only lobby housekeeping.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/net/online_messages.h"
#include "services/online/online_socket.h"
#include "services/online/resume_store.h"

class AccountGate;
class Clock;
class FrameClock;
class GameVersion;
class I18nManager;
class SecretStore;

Q_MOC_INCLUDE("core/dict.h")

class OnlineClient : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* DEFAULT_WS_URL = "ws://127.0.0.1:8000/ws";
  static constexpr int INBOUND_BUFFER_BYTES = 1 << 21;
  static constexpr int64_t RECONNECT_WINDOW_MS = 40'000;
  static constexpr int64_t RECONNECT_RETRY_MS = 2'000;
  static constexpr int64_t PING_INTERVAL_MS = 5'000;
  static constexpr int64_t SILENCE_TIMEOUT_MS = 15'000;
  // A reconnect attempt that has not opened after this long is given up.
  static constexpr int64_t HANDSHAKE_TIMEOUT_MS = 5'000;
  // A close the peer never completes is cut after this long.
  static constexpr int64_t CLOSE_GRACE_MS = 2'000;
  static constexpr int RESUME_LIFE_SEC = 40;

  static constexpr int OK = 0;
  static constexpr int ERR_BUSY = 44;

  struct Deps {
    OnlineSocketFactory& sockets;
    const Clock& clock;
    FrameClock& frames;
    SecretStore& secrets;
    const AccountGate& account;
    GameVersion& version;
    QString user_data;               // the folder of the resume record
    std::vector<std::string> args;   // the command line ("--online-server=")
    QString server_url;              // the REST client's base address setting
    const I18nManager* i18n = nullptr;  // texts of connection errors; English without
  };

  // The address from "--online-server=" as given, else from the base
  // address setting with the web scheme turned into the WebSocket one.
  static QString resolve_ws_url(const std::vector<std::string>& args, const QString& server_url);

  explicit OnlineClient(const Deps& deps, QObject* parent = nullptr);
  ~OnlineClient() override;

  // Reads the resume record; the program calls it at the end of its first frame.
  void start_up();

  QString resolve_ws_url() const;
  int connect_to_server(const QString& url = {});
  bool is_connected_to_server() const;
  bool is_in_match() const { return !room_id.empty(); }
  bool has_pending_resume() const;
  bool is_reconnecting() const { return _reconnecting; }
  // The socket's state as the last frame saw it; Closed when there is none (idle).
  OnlineSocket::State socket_state() const { return _socket ? _last_state : OnlineSocket::State::Closed; }
  bool processing() const { return _processing; }
  const QString& url() const { return _url; }

  // Match requests.
  void find_match(const std::string& display_name, const std::string& token = "", const std::string& faction = "",
                  bool ranked = false, const std::string& mode = online::MODE_1V1, const std::string& opponent = "",
                  const Dict& options = Dict::object());
  void cancel_find_match();
  void tournament_ready(const std::string& tournament_id, const std::string& token, const std::string& faction = "",
                        const std::string& hero = "");
  void tournament_hello(const std::string& token);
  void pick_hero(const std::string& hero_id);
  int send_buy_intent(const std::string& intent, const Dict& payload = Dict::object());
  int send_combat_action(const Dict& action);
  void request_pause(bool on);
  void send_pause_vote(bool yes);
  void get_fight_log(const std::string& fight_id = "");
  void send_bot_fight_result(const Dict& payload);
  void leave_match();

  // Lobbies.
  void create_lobby(const std::string& display_name, const std::string& faction = "", const std::string& token = "");
  void join_lobby(const std::string& code, const std::string& role, const std::string& display_name,
                  const std::string& faction = "", const std::string& token = "");
  void leave_lobby();
  void set_lobby_role(const std::string& role);
  void set_lobby_ready(bool ready);
  void set_lobby_faction(const std::string& faction);
  void set_lobby_options(const Dict& options);
  void kick_member(const std::string& member_key);
  void start_lobby_match();
  void queue_party(int size, bool ranked = true);
  void cancel_party_queue();
  bool is_in_lobby() const { return !lobby_code.empty() && !lobby_member_token.empty(); }
  LobbyState lobby_state_record() const { return LobbyState::from_dict(lobby_state); }

  // Spectating and file playback.
  void spectate_friend(const std::string& username, const std::string& token);
  void spectate_tournament(const std::string& tournament_id, const std::string& match_id);
  bool begin_spectating(const Dict& started_payload);
  void end_spectating();
  void stop_spectating();
  void clear_spectate_buffer();
  bool begin_playback();
  void end_playback();
  bool is_playback() const { return _playback; }
  bool is_spectating() const { return _spectating; }
  // The one test by which every component stays passive while a match is only watched.
  bool is_watch_only() const { return _playback || _spectating; }
  // A recorded message handled exactly as if it had come from the server.
  void dispatch_local(const Dict& message);

  // Match identity.
  std::string room_id;
  int side = -1;
  std::string opponent_name;
  std::string faction;
  // The round the server's last message named (its buy state, a fight's
  // start, a resume); 0 outside a match. Only the server moves it.
  int current_round() const { return _round; }
  int opponent_gold_edge = 0;
  bool opponent_tavern_early = false;
  std::string rejected_hero_id;
  std::string player_id;
  std::string queued_mode = online::MODE_1V1;
  std::string match_mode = online::MODE_1V1;
  const std::string& resume_token() const { return _resume_token; }

  // Lobby identity; the member token is held in memory only.
  std::string lobby_code;
  std::string lobby_member_key;
  std::string lobby_member_token;
  Dict lobby_state = Dict::object();
  bool return_to_lobby_after_match = false;
  bool rejoin_pending() const { return _rejoin_pending; }

  // Spectating.
  Dict spectate_started_payload = Dict::object();
  Dict spectate_buffer = Dict::array();
  int spectator_count = 0;

  const ResumeStore& resume_store() const { return _resume; }
  size_t outbox_size() const { return _outbox.size(); }

 Q_SIGNALS:
  // Connection.
  void connected();
  void disconnected();
  void connection_error(const QString& reason);
  void connection_lost();
  void resume_failed(const QString& reason);
  // Every message that passed the drop rule, before the client handles it:
  // the match recorder's feed.
  void message_received(const QString& type, const Dict& payload);
  // Matchmaking and errors.
  void queue_updated(int queue_size, int max_players);
  void match_found(const Dict& payload);
  void server_draining();
  void version_rejected(const Dict& payload);
  void lobby_error(const Dict& payload);
  void friends_error(const Dict& payload);
  // Match.
  void hero_accepted(const QString& hero_id);
  void hero_rejected(const QString& reason);
  void buy_state_received(const Dict& payload);
  void buy_update_received(const Dict& payload);
  void opponent_updated(const Dict& payload);
  void combat_started(const Dict& payload);
  void combat_events(const Dict& payload);
  void action_rejected(const Dict& payload);
  void match_over(const Dict& payload);
  void match_resumed(const Dict& payload);
  void opponent_connection_changed(const Dict& payload);
  void match_paused(const Dict& payload);
  void match_unpaused(const Dict& payload);
  void pause_refused(const QString& reason);
  void pause_vote(const Dict& payload);
  void pause_vote_result(const Dict& payload);
  void bot_said(const Dict& payload);
  void spectators_update(int count);
  // Online royale.
  void royale_round_combat(const Dict& payload);
  void royale_round_results(const Dict& payload);
  void royale_eliminations(const Dict& payload);
  void royale_seat_update(const Dict& payload);
  void royale_result_decided(const Dict& payload);
  void fight_log_received(const Dict& payload);
  void bot_fight_job(const Dict& payload);
  // Lobbies and invitations.
  void lobby_joined(const Dict& payload);
  void lobby_state_changed(const Dict& state);
  void lobby_closed(const QString& reason);
  void lobby_invite_received(const Dict& invite);
  void lobby_invite_declined(const Dict& payload);
  // Spectating.
  void spectate_started(const Dict& payload);
  void spectate_sync(const Dict& entries);
  void spectate_entry(const Dict& entry);
  void spectate_ended(const Dict& payload);
  // Tournaments.
  void tournament_waiting(const Dict& payload);
  void tournament_update(const Dict& payload);
  void tournament_error(const Dict& payload);
  // File playback began (true) or ended (false).
  void playback_changed(bool active);

 private:
  int _round = 0;
  void take_round(const Dict& payload);
  // A handler may take parts of the message it is given: nothing else holds it.
  using Handler = void (OnlineClient::*)(ServerMessage&);
  static const std::map<std::string, Handler>& handlers();

  int64_t now_ms() const;
  void set_processing(bool on);
  void on_frame();
  void on_state_change(OnlineSocket::State from, OnlineSocket::State to);
  void on_closed(bool was_open);
  void flush_outbox();
  void send(const std::string& type, const Dict& payload);
  void put_alone_in_outbox(const std::string& type, const Dict& payload);
  void drop_socket();
  bool connect_for_request();

  void begin_reconnect();
  void reconnect_step();
  void give_up_resume();
  void refresh_resume_record();
  void save_resume_record();
  void delete_resume_record();
  void reset_match();
  void clear_watched_match();
  void clear_lobby();

  Dict identity(const std::string& name, const std::string& faction, const std::string& token);
  std::string gated_token(const std::string& token) const;
  QString text(const std::string& key, const Dict& params, const std::string& fallback) const;

  void dispatch(ServerMessage message);
  void route_error(ServerMessage& m);
  void on_welcome(ServerMessage& m);
  void on_queue_update(ServerMessage& m);
  void on_match_started(ServerMessage& m);
  void on_server_draining(ServerMessage& m);
  void on_auth_failed(ServerMessage& m);
  void on_pong(ServerMessage& m);
  void on_hero_accepted(ServerMessage& m);
  void on_hero_rejected(ServerMessage& m);
  void on_buy_state(ServerMessage& m);
  void on_combat_start(ServerMessage& m);
  void on_match_over(ServerMessage& m);
  void on_match_resumed(ServerMessage& m);
  void on_resume_failed(ServerMessage& m);
  void on_pause_refused(ServerMessage& m);
  void on_spectators_update(ServerMessage& m);
  void on_royale_result(ServerMessage& m);
  void on_lobby_joined(ServerMessage& m);
  void on_lobby_state(ServerMessage& m);
  void on_lobby_closed(ServerMessage& m);
  void on_spectate_started(ServerMessage& m);
  void on_spectate_sync(ServerMessage& m);
  void on_spectate_entry(ServerMessage& m);
  // Messages the client only passes on, by the signal they raise.
  template <void (OnlineClient::*Sig)(const Dict&)>
  void pass_on(ServerMessage& m) {
    Q_EMIT(this->*Sig)(m.payload);
  }

  OnlineSocketFactory& _sockets;
  const Clock& _clock;
  FrameClock& _frames;
  const AccountGate& _account;
  GameVersion& _version;
  std::vector<std::string> _args;
  QString _server_url;
  const I18nManager* _i18n;
  ResumeStore _resume;

  std::unique_ptr<OnlineSocket> _socket;
  OnlineSocket::State _last_state = OnlineSocket::State::Closed;
  std::vector<QByteArray> _outbox;
  QString _url;
  int64_t _last_inbound_ms = 0;
  int64_t _next_ping_ms = 0;
  bool _searching = false;  // a "find_match" sent and no match, refusal or cancel yet
  bool _reconnecting = false;
  int64_t _reconnect_deadline_ms = 0;
  int64_t _next_retry_ms = 0;
  int64_t _attempt_deadline_ms = 0;  // 0: no reconnect attempt is connecting
  int64_t _closing_since_ms = 0;
  int64_t _resume_deadline_unix = 0;
  int _seq = 0;
  std::string _resume_token;
  QString _lobby_url;  // the address the lobby was joined on; the member token goes nowhere else
  bool _rejoin_pending = false;
  bool _playback = false;
  bool _spectating = false;
  bool _processing = false;
  QMetaObject::Connection _tick;
};
