#pragma once
// The client of the game server's REST side and its account: the account's
// file and token (which goes only to the server that issued it), guest
// registration, sign-in and linking, the presence heartbeat and the match
// results' ratings. The endpoint groups (player data, the social requests,
// tournaments, the match archive) are classes of their own over the one
// request transport this client holds; the screens reach them through it.
// Every request is asynchronous on the main thread; results come back
// through callbacks, failures as values.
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
#include "services/app/server_match_archive.h"
#include "services/app/server_player_data.h"
#include "services/app/server_social.h"
#include "services/app/server_tournaments.h"
#include "services/app/server_transport.h"

class Clock;
class FrameClock;
class SecretStore;
class PlatformServices;
class RatingSink;
class TutorialState;
struct AuthTicket;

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
  static constexpr double LAUNCH_TIMEOUT_SEC = 10.0;
  static constexpr int REGISTER_ATTEMPTS = 3;
  static constexpr int NAME_LIMIT = 24;
  static constexpr size_t MAX_TOKEN_CHARS = 4096;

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

  // The one request transport and the endpoint groups over it.
  ServerTransport& transport() { return *_transport; }
  ServerPlayerData& player_data() { return *_player_data; }
  ServerSocial& social() { return *_social; }
  ServerTournaments& tournaments() { return *_tournaments; }
  ServerMatchArchive& archive() { return *_archive; }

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
  bool tournament_poll_running() const { return _tournaments->polling(); }
  // The league service's own rating request brings fresh placement counts.
  void set_qualifying_left(int online, int solo);

  // The own look (GET and POST /me/appearance): the answer object, or
  // {"error": code} with "offline", the server's detail or "http_<status>".
  using DictFn = std::function<void(const Dict&)>;
  void get_appearance(DictFn done);
  void set_appearance(const QString& avatar, const QString& frame, DictFn done);

  // A request through the transport; bearer adds the token (only while has_account()).
  void send(const QByteArray& method, const QString& path, const QByteArray& body, bool bearer, double timeout_sec,
            std::function<void(const HttpReply&)> done) {
    _transport->send(method, path, body, bearer, timeout_sec, std::move(done));
  }
  // The daily launch report; true when the server took it.
  using BoolFn = std::function<void(bool ok)>;
  void post_launch(const Dict& payload, BoolFn done);

 Q_SIGNALS:
  void account_ready(const QString& username);
  // Said before a new guest account is registered in place of one this
  // device held for the server (its token or its files could not be read);
  // reason "token_missing" or "files_damaged", previous the old name if known.
  void account_replaced(const QString& reason, const QString& previous);
  void account_progress_received(const Dict& progress);

 private:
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
  std::deque<std::function<void(std::function<void()>)>> _ops;
  bool _op_running = false;
  AccountState _acc;
  QString _last_register_reason;
  bool _legacy_token_in_file = false;
  double _presence_due = 0.0;  // 0 = heartbeat stopped
  Dict _last_progress = Dict::object();
  QString _recover_name;  // the username of an account parked for another server
  bool _files_damaged = false;
  QString _lost_name;  // an account of this server whose token could not be found
  QString _other_server_account;  // the name of the saved account kept for another server
  std::map<QString, std::pair<QString, QString>> _others;  // server -> (id, username)

  // Declared last: made after the account's state, gone before it.
  std::unique_ptr<ServerTransport> _transport;
  std::unique_ptr<ServerPlayerData> _player_data;
  std::unique_ptr<ServerSocial> _social;
  std::unique_ptr<ServerTournaments> _tournaments;
  std::unique_ptr<ServerMatchArchive> _archive;
};
