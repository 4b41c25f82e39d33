#pragma once
// The client of the game server's REST side: one base address for every
// request, the account and its bearer token, which goes only to the server
// that issued it. Every request is asynchronous on the main thread; results
// come back through callbacks, failures as values.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/random_source.h"
#include "services/app/account_names.h"

class Clock;
class FrameClock;
class QNetworkAccessManager;
class QNetworkReply;
class SecretStore;
class PlatformServices;
class RatingSink;
class TutorialState;
struct AuthTicket;

struct HttpReply {
  // TooLarge: the answer passed ServerAPI::MAX_ANSWER_BYTES and was cut off unread.
  enum class Result { Success, CantConnect, Timeout, ConnectionError, TooLarge };
  int error = 0;
  Result result = Result::CantConnect;
  int code = 0;
  QByteArray body;
  bool transport_ok() const { return result == Result::Success; }
  bool is_2xx() const { return code >= 200 && code <= 299; }
};

struct AccountOutcome {
  bool ok = false;
  QString reason;
  int code = 0;
  QString link_code;        // a made link code
  double expires_in = 0.0;  // its lifetime in seconds
  QString provider;         // the platform a store link linked
};

struct AccountState {
  QString player_id, username, token, server;
  double elo = 1000.0, br_mmr = 1000.0, solo_mmr = 1000.0;
  int solo_games = 0, qualifying_left = 0, solo_qualifying_left = 0;
  Dict level = Dict::object();
  QStringList stores;
};

class ServerAPI : public QObject, public AccountNameSource {
  Q_OBJECT
 public:
  static constexpr const char* DEFAULT_HTTP_URL = "http://127.0.0.1:8000";
  static constexpr double ACCOUNT_TIMEOUT_SEC = 10.0;
  static constexpr double PRESENCE_INTERVAL_SEC = 60.0;
  // The own tournaments are asked for this often while an account exists ("TournamentPoll").
  static constexpr double TOURNAMENT_POLL_SEC = 30.0;
  static constexpr int REGISTER_ATTEMPTS = 3;
  static constexpr int NAME_LIMIT = 24;
  // No answer of the game server's REST side comes near this; a longer one
  // is aborted as it arrives.
  static constexpr qint64 MAX_ANSWER_BYTES = 4 << 20;
  static constexpr size_t MAX_TOKEN_CHARS = 4096;
  // The numbers of requests that fail to start: the network layer gave no
  // request / one of its kind is still under way.
  static constexpr int ERR_CANT_START = 1;
  static constexpr int ERR_BUSY = 2;

  // The built-in server_url: empty, so the development server on the
  // loopback serves until a production address is set.
  static constexpr const char* SERVER_URL_DEFAULT = "";
  static constexpr const char* SETTINGS_SECTION = "online";
  // The server_url setting of settings.cfg ([online] server_url).
  static QString server_url_setting(const std::string& settings_path);
  // The base address from the command-line arguments (the first
  // "--online-server=" wins) or else the server_url setting.
  static QString resolve_http_url(const std::vector<std::string>& args, const QString& server_url);
  // (status, body) of an account answer to its outcome, without changing state.
  static AccountOutcome outcome_of(const HttpReply& reply);

  ServerAPI(QString base_url, QString account_path, SecretStore& secrets, AccountNames& names, const Clock& clock,
            FrameClock& frames, PlatformServices* platform = nullptr, RatingSink* ratings = nullptr,
            TutorialState* tutorial = nullptr, QObject* parent = nullptr);
  ~ServerAPI() override;

  // The generator a taken name's number suffix comes from (the program's
  // cosmetic one); a client given none draws from one of its own.
  void set_random(RandomSource* random) { _random = random; }

  const QString& base_url() const { return _base; }
  const QString& account_path() const { return _account_path; }
  QString account_token() const { return has_account() ? _acc.token : QString(); }
  const AccountState& account() const { return _acc; }
  const QString& last_register_reason() const { return _last_register_reason; }
  bool has_account() const;
  QString account_username() const override { return _acc.username; }

  // Loads account.cfg; the start-up of a run with a display then signs in
  // silently (a guest under the profile name) unless an account is held.
  // The token is kept in the secret store under the server and the account;
  // the store also names each server's last account, so a lost account.cfg
  // does not lose the account.
  void load_account();
  void start_up(bool with_display);
  // The account's files were found damaged and kept aside at this start:
  // a new guest made then is announced (account_replaced) before it is made.
  void set_account_files_damaged(bool damaged) { _files_damaged = damaged; }
  // The secret store's names of a server's account token and of its last account.
  static QString token_key(const QString& server, const QString& player_id);
  static QString last_account_key(const QString& server);
  // One server however its address is spelled (case, default port, trailing slash).
  static QString normal_server(const QString& address);
  static bool same_server(const QString& a, const QString& b);

  using TokenFn = std::function<void(const QString& token)>;
  using OutcomeFn = std::function<void(const AccountOutcome&)>;
  // Account operations run one at a time; the others wait their turn.
  void ensure_account(const QString& display_name, bool allow_variant, TokenFn done);
  void rename_account(const QString& new_name, OutcomeFn done);
  void refresh_me(std::function<void()> done = {});
  // Signs in with the platform identity (a ticket is asked for when none is
  // given) / links it to the account held.
  void store_login(const QString& proposed_username, OutcomeFn done);
  void store_link(OutcomeFn done);
  // The account panel's button: the platform's interactive sign-in, then a
  // link to the account held or, when the identity has its own account, a
  // switch to it.
  void store_sign_in(OutcomeFn done);
  void create_link_code(OutcomeFn done);
  // Takes over the account of a code made on another device.
  void claim_link_code(const QString& code, OutcomeFn done);
  // Match results: the XP record of a match and the rating changes of an online one.
  void apply_account_progress(const Dict& progress);
  void apply_rating_changes(const Dict& changes);
  const Dict& last_account_progress() const { return _last_progress; }
  void clear_account_progress() { _last_progress = Dict::object(); }
  bool presence_running() const { return _presence_due > 0.0; }
  bool tournament_poll_running() const { return _tournament_due > 0.0; }
  // The league service's own rating request brings fresh placement counts.
  void set_qualifying_left(int online, int solo);

  // The own look (GET and POST /me/appearance): the answer object, or
  // {"error": code} with "offline", the server's detail or "http_<status>".
  using DictFn = std::function<void(const Dict&)>;
  void get_appearance(DictFn done);
  void set_appearance(const QString& avatar, const QString& frame, DictFn done);
  // A reply as such an answer; a 2xx body that is no object reads as {}.
  static Dict answer_of(const HttpReply& reply);

  // The raw request helper; bearer adds the token (only while has_account()).
  // A time-out of 0 or less leaves the request to the transport's own end.
  void send(const QByteArray& method, const QString& path, const QByteArray& body, bool bearer, double timeout_sec,
            std::function<void(const HttpReply&)> done);
  // The same with the body's content type named (gzip uploads).
  void send_typed(const QByteArray& method, const QString& path, const QByteArray& body, const QByteArray& content_type,
                  bool bearer, double timeout_sec, std::function<void(const HttpReply&)> done);

  // Social, archive and report requests. Lists and downloads a view shows one
  // at a time drop the answer of a request a newer one of its kind overtook.
  static constexpr double READ_TIMEOUT_SEC = 15.0;
  static constexpr double SEND_REPLAY_TIMEOUT_SEC = 40.0;
  static constexpr double REPLAY_TIMEOUT_SEC = 60.0;
  static constexpr double LAUNCH_TIMEOUT_SEC = 10.0;
  // The installation's id that replay uploads and shares carry.
  void set_install_id(const QString& id) { _install_id = id; }
  void get_match(const QString& match_id);
  void get_replay(const QString& match_id);
  void friends_list();
  void friend_request(const QString& username);
  void friend_accept(const QString& username);
  void friend_decline(const QString& username);
  void friend_remove(const QString& username);
  void lobby_invites_list();
  void lobby_invite_send(const QString& username);
  void lobby_invite_accept(const QString& invite_id);
  void lobby_invite_decline(const QString& invite_id);
  // {ok, code, data, error} of any tournament path; the bearer line only with an account.
  void tournament_request(const QString& path, const QByteArray& method, const Dict& body, DictFn done);
  void tournaments_list(DictFn done);
  void tournament_detail(const QString& tournament_id, DictFn done);
  void tournament_action(const QString& tournament_id, const QString& action, const Dict& body, DictFn done);
  // The replay's bytes, or empty bytes and "unreachable", "not_found" or "http_<status>".
  using BytesFn = std::function<void(const QByteArray& bytes, const QString& error)>;
  void tournament_replay(const QString& tournament_id, const QString& match_id, int game, BytesFn done);
  void poll_my_tournaments();
  const Dict& my_tournaments() const { return _my_tournaments; }
  // "checkin", "match" or "" for one tournament record.
  static QString tournament_needs_me(const Dict& t);
  using BoolFn = std::function<void(bool ok)>;
  void send_replay(const QByteArray& gzip_bytes, const QString& kind, BoolFn done);
  // The share answer {code, url}, or {} on any failure.
  void share_replay(const QByteArray& gzip_bytes, DictFn done);
  // The shared replay's bytes, empty on any failure.
  void get_shared_replay(const QString& code, std::function<void(const QByteArray&)> done);
  void post_launch(const Dict& payload, BoolFn done);
  // Player data: boards, seasons, statistics, quests, the offline-match
  // report, the reward path, profiles and match pages.
  void get_leaderboard(const QString& mode = "1v1");
  // The last live board's request failed (its answer was then an empty list).
  bool leaderboard_failed() const { return _leaderboard_failed; }
  void get_past_seasons();
  void get_season_leaderboard(int season, const QString& mode);
  void get_season();
  // The season's text ("" without a running season), days rounded up.
  static QString season_line(const Dict& season, const std::function<std::string(const std::string&, const Dict&)>& text);
  void get_strategy_stats(DictFn done);
  void get_quests(DictFn done);
  // true when the server counted the match; its XP record is then applied.
  void send_offline_match(const Dict& summary, BoolFn done);
  void pick_path_reward(int milestone, const QString& item_id, DictFn done);
  // filters: {queue, period, version}, each "all" when absent.
  void get_my_profile(const Dict& filters = Dict::object());
  void get_player_profile(const QString& player_name, const Dict& filters = Dict::object());
  // name "" or "me": the own history; cursor: the last page's next.
  void get_matches(const QString& name_or_me, const Dict& filters = Dict::object(), const QString& cursor = {});
  static QString filters_query(const Dict& filters);
  // The failure word of a list, invite or friend answer (detail when a string, "unauthorized" for 401).
  static QString social_failure(const HttpReply& reply);
  // A toast the service shows (the tournament reminders); none: not shown.
  void set_alert_sink(std::function<void(const QString& key, const Dict& args)> sink) { _alert = std::move(sink); }

 Q_SIGNALS:
  void account_ready(const QString& username);
  // Said before a new guest account is registered in place of one this
  // device held for the server (its token or its files could not be read);
  // reason "token_missing" or "files_damaged", previous the old name if known.
  void account_replaced(const QString& reason, const QString& previous);
  void account_progress_received(const Dict& progress);
  void offline_match_counted();
  void leaderboard_received(const Dict& entries);
  void season_received(const Dict& season);
  void past_seasons_received(const Dict& seasons);
  void season_leaderboard_received(int season, const QString& mode, const Dict& entries);
  void profile_received(const Dict& data);
  void profile_failed(const QString& reason);
  void matches_received(const Dict& data);
  void match_details_received(const Dict& data);
  void replay_downloaded(const QString& match_id, const QByteArray& bytes);
  void replay_failed(const QString& match_id, const QString& code);
  void friends_received(const Dict& data);
  void friends_failed(const QString& reason);
  void friend_action_done(const QString& action, const QString& username);
  void friend_action_failed(const QString& action, const QString& reason);
  void lobby_invites_received(const Dict& data);
  void lobby_invites_failed(const QString& reason);
  void lobby_invite_sent(const QString& username, const Dict& invite);
  void lobby_invite_send_failed(const QString& username, const QString& reason);
  void lobby_invite_accepted(const Dict& result);
  void lobby_invite_accept_failed(const QString& reason);
  void lobby_invite_declined(const QString& invite_id);
  void lobby_invite_decline_failed(const QString& reason);
  void my_tournaments_received(const Dict& data);

 private:
  struct Pending {
    QPointer<QNetworkReply> reply;
    double deadline = 0.0;
    std::function<void(const HttpReply&)> done;
  };
  void finish(QNetworkReply* reply, HttpReply r);
  void on_frame();
  void queue(std::function<void(std::function<void()>)> op);
  void run_next();
  void login_with(const QString& proposed, const AuthTicket& ticket, OutcomeFn done);
  void link_with(const AuthTicket& ticket, OutcomeFn done);
  void maybe_link_store(std::function<void()> done);
  void register_attempt(QString name, QString base, bool generated, int left, TokenFn done);
  AccountOutcome accept(const HttpReply& reply, const QString& fallback_name);
  void apply_ratings(const Dict& d);
  void save_account();
  void update_presence_timer();
  void tell_rating();
  // The key an older version kept the token under (the absolute path of
  // account.cfg and the server), read once and moved to token_key.
  QString legacy_secret_key(const QString& server) const;
  QString read_token(const QString& server, const QString& player_id);
  bool write_token(const QString& server, const QString& player_id, const QString& token);
  // Why a guest registered now would replace an account held before; empty when it would not.
  QString replacement_reason() const;
  void recover_from_store();

  QString _base, _account_path;
  SecretStore& _secrets;
  AccountNames& _names;
  RandomSource* _random = nullptr;
  RandomSource _own_random;
  const Clock& _clock;
  FrameClock& _frames;
  PlatformServices* _platform;
  RatingSink* _ratings;
  TutorialState* _tutorial;
  bool _store_link_attempted = false;
  QNetworkAccessManager* _net = nullptr;
  std::map<QNetworkReply*, Pending> _pending;
  std::deque<std::function<void(std::function<void()>)>> _ops;
  bool _op_running = false;
  AccountState _acc;
  QString _last_register_reason;
  bool _legacy_token_in_file = false;
  double _presence_due = 0.0;  // 0 = heartbeat stopped
  double _tournament_due = 0.0;  // 0 = tournament poll stopped
  bool _closing = false;
  Dict _last_progress = Dict::object();
  QString _recover_name;  // the username of an account parked for another server
  bool _files_damaged = false;
  QString _lost_name;  // an account of this server whose token could not be found
  QString _other_server_account;  // the name of the saved account kept for another server
  std::map<QString, std::pair<QString, QString>> _others;  // server -> (id, username)

  void friend_action(const QString& action, const QString& username, const QByteArray& method, const QString& path,
                     const QByteArray& body);
  // Sends an authenticated list/invite request and hands its parsed object or failure word on.
  void social_object(const QByteArray& method, const QString& path, const QByteArray& body, int* seq,
                     std::function<void(const Dict&)> on_ok, std::function<void(const QString&)> on_fail);
  QString _install_id;
  void profile_request(const QString& path, bool bearer);
  int _leaderboard_seq = 0, _profile_seq = 0, _matches_seq = 0;
  bool _leaderboard_failed = false;
  int _match_seq = 0, _replay_seq = 0, _friends_seq = 0, _lobby_invites_seq = 0;
  Dict _my_tournaments = Dict::object();
  QStringList _tournament_alerts_shown;
  std::function<void(const QString&, const Dict&)> _alert;
};
