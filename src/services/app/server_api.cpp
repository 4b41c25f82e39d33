#include "services/app/server_api.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/config_file.h"
#include "core/log.h"
#include "core/outside_values.h"
#include "core/random_source.h"
#include "core/saturating.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"
#include "services/app/ranked_manager.h"
#include "services/app/secret_store.h"
#include "services/app/tutorial_state.h"

namespace {

constexpr const char* SECTION = "account";
// Accounts of other base addresses, kept so their tokens are found again.
constexpr const char* OTHER_PREFIX = "account_of ";

QString cut_chars(const QString& s, int limit) {
  // Counted in characters, not UTF-16 units, so no surrogate pair is split.
  const QList<uint> ucs = s.toUcs4();
  if (ucs.size() <= limit) return s;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), limit);
}

std::string s(const QString& q) { return q.toStdString(); }
QString q(const std::string& s) { return QString::fromStdString(s); }

QStringList clean_stores(const Dict& raw) {
  QStringList out;
  if (!raw.is_array()) return out;
  for (const Dict& e : raw) {
    if (!e.is_string()) continue;
    const QString t = q(e.get<std::string>()).trimmed();
    if (!t.isEmpty() && !out.contains(t)) out.append(t);
  }
  return out;
}

Dict stores_dict(const QStringList& stores) {
  Dict arr = Dict::array();
  for (const QString& st : stores) arr.push_back(s(st));
  return arr;
}

AccountOutcome fail(const QString& reason, int code = 0) {
  AccountOutcome o;
  o.reason = reason;
  o.code = code;
  return o;
}

bool parse_object(const QByteArray& body, Dict& out) { return ServerTransport::object_of(body, out); }

// The fields of an account answer the client keeps, each of one type; a
// field of another type refuses the whole answer rather than being turned
// into text or a bearer token.
struct FieldType {
  const char* key;
  bool (*is)(const Dict&);
};
bool is_text(const Dict& v) { return v.is_string(); }
bool is_id(const Dict& v) { return v.is_string() || v.is_number_integer(); }
bool is_number(const Dict& v) { return v.is_number(); }
bool is_object(const Dict& v) { return v.is_object(); }
bool is_list(const Dict& v) { return v.is_array(); }
const FieldType ACCOUNT_FIELDS[] = {
    {"token", is_text},          {"id", is_id},
    {"username", is_text},       {"elo", is_number},
    {"br_mmr", is_number},       {"solo_mmr", is_number},
    {"solo_games", is_number},   {"qualifying_left", is_number},
    {"solo_qualifying_left", is_number}, {"account", is_object},
    {"stores", is_list},
};

bool account_fields_typed(const Dict& d) {
  for (const FieldType& f : ACCOUNT_FIELDS) {
    const Dict& v = dict::get(d, f.key);
    if (!v.is_null() && !f.is(v)) return false;
  }
  return true;
}

// A bearer token is one header value: visible ASCII, no spaces, of a sane length.
bool token_usable(const std::string& token) {
  if (token.empty() || token.size() > ServerAPI::MAX_TOKEN_CHARS) return false;
  return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; });
}

// A text field of an object, or def when it is absent or of another type.
std::string text_field(const Dict& d, const char* key, const std::string& def = "") {
  const Dict& v = dict::get(d, key);
  return v.is_string() ? v.get<std::string>() : def;
}

// The same for a value of a user file.
std::string text_value(const ConfigFile& cfg, const char* section, const char* key, const std::string& def = "") {
  const Dict v = cfg.get(section, key);
  return v.is_string() ? v.get<std::string>() : def;
}

}  // namespace

QString ServerAPI::resolve_http_url(const std::vector<std::string>& args, const QString& server_url) {
  for (const std::string& a : args) {
    const QString arg = q(a);
    if (!arg.startsWith("--online-server=")) continue;
    QString v = arg.section(u'=', 1, 1).trimmed();
    if (v.startsWith("wss://")) v = "https://" + v.mid(6);
    else if (v.startsWith("ws://")) v = "http://" + v.mid(5);
    if (v.endsWith(u'/')) v.chop(1);
    if (v.endsWith("/ws")) v.chop(3);
    return v;
  }
  const QString setting = server_url.trimmed();
  if (setting.isEmpty() || setting.contains("YOUR_VPS_IP")) return DEFAULT_HTTP_URL;
  return setting.endsWith(u'/') ? setting.left(setting.size() - 1) : setting;
}

QString ServerAPI::server_url_setting(const std::string& settings_path) {
  ConfigFile cfg;
  cfg.load(settings_path);
  return q(cfg.get_str(SETTINGS_SECTION, "server_url", SERVER_URL_DEFAULT));
}

AccountOutcome ServerAPI::outcome_of(const HttpReply& reply) {
  if (reply.result == HttpReply::Result::TooLarge) return fail("too_large", 0);
  if (!reply.transport_ok()) return fail("unreachable", 0);
  if (!reply.is_2xx()) return fail(QString::fromUtf8(reply.body), reply.code);
  Dict d;
  if (!parse_object(reply.body, d) || !account_fields_typed(d) ||
      (text_field(d, "token").empty() && text_field(d, "username").empty()))
    return fail("bad_response", 0);
  if (dict::has(d, "token") && !token_usable(text_field(d, "token"))) return fail("bad_response", 0);
  return AccountOutcome{true, {}, 0, {}, 0.0, {}};
}

ServerAPI::ServerAPI(QString base_url, QString account_path, SecretStore& secrets, AccountNames& names,
                     const Clock& clock, FrameClock& frames, PlatformServices* platform, RatingSink* ratings,
                     TutorialState* tutorial, QObject* parent)
    : QObject(parent),
      _base(std::move(base_url)),
      _account_path(std::move(account_path)),
      _secrets(secrets),
      _names(names),
      _clock(clock),
      _frames(frames),
      _platform(platform),
      _ratings(ratings),
      _tutorial(tutorial) {
  // The token goes only with an account of this server.
  _transport = std::make_unique<ServerTransport>(_base, _clock, [this] { return account_token(); });
  _player_data = std::make_unique<ServerPlayerData>(*_transport, [this](const Dict& p) { apply_account_progress(p); });
  _social = std::make_unique<ServerSocial>(*_transport);
  _tournaments = std::make_unique<ServerTournaments>(*_transport, _frames);
  _archive = std::make_unique<ServerMatchArchive>(*_transport);
  connect(&_frames, &FrameClock::ticked, this, [this](double) { on_frame(); });
}

ServerAPI::~ServerAPI() {
  // A request still in flight resumes its caller with the failure to connect,
  // while the groups it may answer to are still here.
  _transport->shut_down();
}

// Two spellings of one server: scheme and host without case, the default
// port left out, no trailing slash.
QString ServerAPI::normal_server(const QString& address) {
  QUrl url(address.trimmed());
  if (!url.isValid() || url.host().isEmpty()) {
    QString plain = address.trimmed();
    while (plain.endsWith('/')) plain.chop(1);
    return plain.toLower();
  }
  const QString scheme = url.scheme().toLower();
  const int fallback = (scheme == "https" || scheme == "wss") ? 443 : 80;
  QString path = url.path();
  while (path.endsWith('/')) path.chop(1);
  const int port = url.port(fallback);
  return scheme + "://" + url.host().toLower() + (port == fallback ? QString() : ":" + QString::number(port)) + path;
}

bool ServerAPI::same_server(const QString& a, const QString& b) { return normal_server(a) == normal_server(b); }

bool ServerAPI::has_account() const { return !_acc.token.isEmpty() && _acc.server == _base; }

QString ServerAPI::token_key(const QString& server, const QString& player_id) {
  return "account_token|" + server + u'|' + player_id;
}

QString ServerAPI::last_account_key(const QString& server) { return "last_account|" + server; }

QString ServerAPI::legacy_secret_key(const QString& server) const { return _account_path + u'|' + server; }

QString ServerAPI::read_token(const QString& server, const QString& player_id) {
  if (server.isEmpty()) return {};
  const QString token = _secrets.read(token_key(server, player_id)).value_or(QString());
  if (!token.isEmpty()) return token;
  // Kept by an older version under the file's path: moved to its new key once.
  const QString legacy = _secrets.read(legacy_secret_key(server)).value_or(QString());
  if (legacy.isEmpty()) return legacy;
  if (write_token(server, player_id, legacy)) _secrets.remove(legacy_secret_key(server));
  return legacy;
}

bool ServerAPI::write_token(const QString& server, const QString& player_id, const QString& token) {
  if (server.isEmpty()) return false;
  if (!_secrets.write(token_key(server, player_id), token)) return false;
  return player_id.isEmpty() || _secrets.write(last_account_key(server), player_id);
}

void ServerAPI::on_frame() {
  _transport->expire_overdue();
  const double now = _clock.now_seconds();
  if (_presence_due > 0.0 && now >= _presence_due) {
    _presence_due = now + PRESENCE_INTERVAL_SEC;
    if (has_account()) send("POST", "/presence", {}, true, ACCOUNT_TIMEOUT_SEC, {});
  }
  _tournaments->on_frame();
}

// The heartbeat and the tournament poll run while an account is held.
void ServerAPI::update_presence_timer() {
  if (has_account()) {
    if (_presence_due <= 0.0) _presence_due = _clock.now_seconds() + PRESENCE_INTERVAL_SEC;
  } else {
    _presence_due = 0.0;
  }
  _tournaments->set_polling(has_account());
}

void ServerAPI::queue(std::function<void(std::function<void()>)> op) {
  _ops.push_back(std::move(op));
  if (!_op_running) run_next();
}

void ServerAPI::run_next() {
  if (_transport->closing() || _ops.empty()) {
    _op_running = false;
    return;
  }
  auto op = std::move(_ops.front());
  _ops.pop_front();
  _op_running = true;
  op([this] {
    _op_running = false;
    run_next();
  });
}

void ServerAPI::load_account() {
  ConfigFile cfg;
  // A damaged file still gives what of it reads; the token is found from the store either way.
  if (cfg.load(s(_account_path)) != ConfigFile::LoadStatus::Unreadable) {
    _acc.player_id = q(text_value(cfg, SECTION, "id", s(_acc.player_id)));
    _acc.username = q(text_value(cfg, SECTION, "username", s(_acc.username)));
    _acc.server = q(text_value(cfg, SECTION, "server", s(_acc.server)));
    _acc.elo = cfg.get_double(SECTION, "elo", _acc.elo);
    _acc.br_mmr = cfg.get_double(SECTION, "br_mmr", _acc.br_mmr);
    _acc.solo_mmr = cfg.get_double(SECTION, "solo_mmr", _acc.solo_mmr);
    _acc.solo_games = cfg.get_int(SECTION, "solo_games", _acc.solo_games);
    _acc.qualifying_left = std::max(0, cfg.get_int(SECTION, "qualifying_left", _acc.qualifying_left));
    _acc.solo_qualifying_left = std::max(0, cfg.get_int(SECTION, "solo_qualifying_left", _acc.solo_qualifying_left));
    if (cfg.has_key(SECTION, "level")) {
      const Dict lv = cfg.get(SECTION, "level");
      _acc.level = lv.is_object() ? lv : Dict::object();
    }
    if (cfg.has_key(SECTION, "stores")) _acc.stores = clean_stores(cfg.get(SECTION, "stores"));
    for (const std::string& sec : cfg.sections()) {
      if (sec.rfind(OTHER_PREFIX, 0) != 0) continue;
      const QString server = q(text_value(cfg, sec.c_str(), "server"));
      if (!server.isEmpty())
        _others[server] = {q(text_value(cfg, sec.c_str(), "id")), q(text_value(cfg, sec.c_str(), "username"))};
    }
  }
  const QString file_token = q(text_value(cfg, SECTION, "token"));
  if (cfg.has_key(SECTION, "token")) {
    // Written by an older version: move it to the protected store; the key
    // goes at the next save.
    _acc.token = file_token;
    if (!_acc.token.isEmpty()) write_token(_acc.server, _acc.player_id, _acc.token);
    _legacy_token_in_file = true;
  } else {
    _acc.token = read_token(_acc.server, _acc.player_id);
  }
  if (!_acc.server.isEmpty() && _acc.server != _base && same_server(_acc.server, _base)) {
    // The same server spelled another way (a trailing slash, capitals, the
    // default port): the account is this server's; its token moves to this
    // spelling's key at the next save.
    if (!_acc.token.isEmpty() && write_token(_base, _acc.player_id, _acc.token))
      _secrets.remove(token_key(_acc.server, _acc.player_id));
    _acc.server = _base;
  }
  if (_acc.token.isEmpty() && (_acc.server.isEmpty() || _acc.server == _base)) recover_from_store();
  if (_acc.token.isEmpty() || _acc.server == _base || _acc.server.isEmpty()) return;
  // The account belongs to another base address: keep it (its token stays in
  // the store under its own server) and take this server's account when one
  // was made here before.
  Log::warning(s(QString("ServerAPI: the saved account belongs to '%1'; using '%2'.").arg(_acc.server, _base)));
  _others[_acc.server] = {_acc.player_id, _acc.username};
  _recover_name = _acc.username.trimmed();
  _other_server_account = _acc.username.isEmpty() ? _acc.player_id : _acc.username;
  AccountState fresh;
  auto here = std::find_if(_others.begin(), _others.end(),
                           [this](const auto& other) { return same_server(other.first, _base); });
  if (here != _others.end()) {
    const QString token = read_token(_base, here->second.first);
    if (!token.isEmpty()) {
      fresh.player_id = here->second.first;
      fresh.username = here->second.second;
      fresh.server = _base;
      fresh.token = token;
      _others.erase(here);
    }
  }
  _acc = fresh;
  if (_acc.token.isEmpty()) recover_from_store();
}

// account.cfg is gone, damaged or names an account whose token is lost: the
// store names the last account of this server, whose token it keeps.
void ServerAPI::recover_from_store() {
  const QString id = _secrets.read(last_account_key(_base)).value_or(QString());
  const QString token = id.isEmpty() ? QString() : read_token(_base, id);
  if (token.isEmpty() || !token_usable(s(token))) {
    // An account of this server held before and lost now is said before a new guest replaces it.
    if (!_acc.player_id.isEmpty()) _lost_name = _acc.username.isEmpty() ? _acc.player_id : _acc.username;
    return;
  }
  if (id != _acc.player_id) {
    Log::warning("ServerAPI: account.cfg names no usable account of this server; taking the one the secret store keeps.");
    AccountState fresh;
    fresh.player_id = id;
    _acc = fresh;
  }
  _acc.server = _base;
  _acc.token = token;
  _lost_name.clear();
}

QString ServerAPI::replacement_reason() const {
  // Damaged files say more than a missing token: they are kept aside for the player.
  if (_files_damaged) return "files_damaged";
  if (!_lost_name.isEmpty()) return "token_missing";
  // The saved account is kept for the server it belongs to; this one gets a guest.
  if (!_other_server_account.isEmpty()) return "other_server";
  return {};
}

void ServerAPI::save_account() {
  ConfigFile cfg;
  cfg.load(s(_account_path));
  cfg.erase_section(SECTION);
  for (const std::string& sec : cfg.sections())
    if (sec.rfind(OTHER_PREFIX, 0) == 0) cfg.erase_section(sec);
  cfg.set(SECTION, "id", s(_acc.player_id));
  cfg.set(SECTION, "username", s(_acc.username));
  cfg.set(SECTION, "server", s(_acc.server));
  cfg.set(SECTION, "elo", _acc.elo);
  cfg.set(SECTION, "br_mmr", _acc.br_mmr);
  cfg.set(SECTION, "solo_mmr", _acc.solo_mmr);
  cfg.set(SECTION, "solo_games", _acc.solo_games);
  cfg.set(SECTION, "qualifying_left", _acc.qualifying_left);
  cfg.set(SECTION, "solo_qualifying_left", _acc.solo_qualifying_left);
  cfg.set(SECTION, "level", _acc.level);
  cfg.set(SECTION, "stores", stores_dict(_acc.stores));
  int n = 0;
  for (const auto& [server, who] : _others) {
    if (server == _acc.server) continue;
    const std::string sec = OTHER_PREFIX + std::to_string(++n);
    cfg.set(sec, "server", s(server));
    cfg.set(sec, "id", s(who.first));
    cfg.set(sec, "username", s(who.second));
  }
  if (!_acc.token.isEmpty() && !write_token(_acc.server, _acc.player_id, _acc.token)) {
    Log::warning(s("ServerAPI: could not store the account token for " + _acc.server));
    return;  // the token would be lost with the key dropped below
  }
  if (!cfg.save(s(_account_path))) {
    Log::warning(s("ServerAPI: could not save " + _account_path));
    return;
  }
  _legacy_token_in_file = false;
}

namespace {

// A rating from the server: a finite number held to what the game counts in
// (the screens round it to a whole number); anything else keeps the fallback.
double rating_of(const Dict& d, const char* key, double fallback) {
  const double v = dict_double(d, key, fallback);
  return std::isfinite(v) ? std::clamp(v, -static_cast<double>(sat::LIMIT), static_cast<double>(sat::LIMIT)) : fallback;
}

}  // namespace

void ServerAPI::apply_ratings(const Dict& d) {
  if (dict::has(d, "br_mmr")) _acc.br_mmr = rating_of(d, "br_mmr", _acc.br_mmr);
  if (dict::has(d, "solo_mmr")) _acc.solo_mmr = rating_of(d, "solo_mmr", _acc.solo_mmr);
  if (dict::has(d, "solo_games"))
    _acc.solo_games = static_cast<int>(dict::whole_in(dict::get(d, "solo_games"), 0, sat::LIMIT).value_or(_acc.solo_games));
  if (dict::has(d, "qualifying_left")) _acc.qualifying_left = std::max(0, dict_int(d, "qualifying_left"));
  if (dict::has(d, "solo_qualifying_left"))
    _acc.solo_qualifying_left = std::max(0, dict_int(d, "solo_qualifying_left"));
  const Dict lv = dict_obj(d, "account");
  if (lv.is_object() && !lv.empty()) _acc.level = lv;
}

AccountOutcome ServerAPI::accept(const HttpReply& reply, const QString& fallback_name) {
  AccountOutcome out = outcome_of(reply);
  if (!out.ok) return out;
  Dict d;
  parse_object(reply.body, d);
  const QString token = q(dict_str(d, "token"));
  if (!token.isEmpty()) _acc.token = token;
  const QString id = q(dict_str(d, "id", s(_acc.player_id)));
  if (id != _acc.player_id) {
    // Another account: its ratings are not this one's.
    _acc.br_mmr = _acc.solo_mmr = 1000.0;
    _acc.solo_games = _acc.qualifying_left = _acc.solo_qualifying_left = 0;
    _acc.level = Dict::object();
  }
  _acc.player_id = id;
  const QString name = q(dict_str(d, "username"));
  if (!name.isEmpty()) _acc.username = name;
  else if (!fallback_name.isEmpty()) _acc.username = fallback_name;
  _acc.elo = dict_double(d, "elo", _acc.elo);
  apply_ratings(d);
  if (dict::has(d, "stores")) _acc.stores = clean_stores(dict::get(d, "stores"));
  _acc.server = _base;
  _others.erase(_base);
  save_account();
  Q_EMIT account_ready(_acc.username);
  update_presence_timer();
  tell_rating();
  return out;
}

void ServerAPI::tell_rating() {
  // Cut to a whole number; a value from outside beyond the int range is held at its end.
  const double elo = std::isfinite(_acc.elo) ? std::clamp(_acc.elo, -1e9, 1e9) : 0.0;
  if (_ratings) _ratings->apply_server_elo(static_cast<int>(elo));
}

void ServerAPI::set_qualifying_left(int online, int solo) {
  _acc.qualifying_left = std::max(0, online);
  _acc.solo_qualifying_left = std::max(0, solo);
  save_account();
}

void ServerAPI::ensure_account(const QString& display_name, bool allow_variant, TokenFn done) {
  queue([this, display_name, allow_variant, done](std::function<void()> op_done) {
    _last_register_reason.clear();
    auto finish_op = [done, op_done](const QString& token) {
      if (done) done(token);
      op_done();
    };
    if (has_account()) {
      maybe_link_store([this, finish_op] { finish_op(has_account() ? _acc.token : QString()); });
      return;
    }
    // The player hears of it before a new guest takes the place of an account held before.
    const QString reason = replacement_reason();
    if (!reason.isEmpty()) {
      const QString previous = reason == "other_server" ? _other_server_account : _lost_name;
      _lost_name.clear();
      _other_server_account.clear();
      _files_damaged = false;
      Log::warning(s("ServerAPI: the account held before cannot be used (" + reason + "); registering a new guest."));
      Q_EMIT account_replaced(reason, previous);
    }
    QString base = cut_chars(display_name.trimmed(), NAME_LIMIT);
    if (base.isEmpty()) base = cut_chars(_names.ensure_name().trimmed(), NAME_LIMIT);
    const bool generated = !_names.name_chosen() && base == _names.local_name();
    const int attempts = allow_variant ? REGISTER_ATTEMPTS : 1;
    if (!_platform || !_platform->has_identity()) {
      register_attempt(base, base, generated, attempts, finish_op);
      return;
    }
    QString proposed = _platform->player_name().trimmed();
    if (proposed.isEmpty()) proposed = base;
    _platform->request_auth_ticket([this, proposed, base, generated, attempts, finish_op](const AuthTicket& ticket) {
      login_with(proposed, ticket, [this, base, generated, attempts, finish_op](const AccountOutcome& out) {
        if (out.ok) return finish_op(_acc.token);
        if (out.reason == "unreachable") {
          _last_register_reason = "unreachable";
          return finish_op("");
        }
        Log::warning(s(QString("ServerAPI: store login refused (%1), registering instead").arg(out.reason)));
        register_attempt(base, base, generated, attempts, finish_op);
      });
    });
  });
}

void ServerAPI::register_attempt(QString name, QString base, bool generated, int left, TokenFn done) {
  const QByteArray body = QJsonDocument(QJsonObject{{"username", name}}).toJson(QJsonDocument::Compact);
  send("POST", "/register", body, false, ACCOUNT_TIMEOUT_SEC,
       [this, name, base, generated, left, done](const HttpReply& reply) {
         if (reply.error != 0) {
           _last_register_reason = QString("request_error_%1").arg(reply.error);
           done("");
           return;
         }
         const AccountOutcome out = accept(reply, name);
         if (out.ok) {
           done(_acc.token);
           return;
         }
         if (out.code != 409) {
           // The server's per-address limit is a reason the screens name; other refusals stay as they came.
           _last_register_reason = out.code == 429 && out.reason.contains("too_many_registrations")
                                       ? QStringLiteral("too_many_registrations")
                                       : out.reason;
           done("");
           return;
         }
         if (left <= 1) {
           _last_register_reason = "username_taken";
           done("");
           return;
         }
         // The digits are kept within the server's name limit: a chosen name of the full
         // length gives way at its end, or every retry would be refused as too long.
         const QString stem = cut_chars(base, NAME_LIMIT - 5).trimmed();
         const QString next = generated ? _names.generate_numbered()
                                        : QString("%1_%2").arg(stem).arg((_random ? *_random : _own_random).range(0, 9999), 4, 10, QChar('0'));
         register_attempt(next, base, generated, left - 1, done);
       });
}

void ServerAPI::rename_account(const QString& new_name, OutcomeFn done) {
  queue([this, new_name, done](std::function<void()> op_done) {
    if (!has_account()) {
      if (done) done(fail("no_account", 0));
      op_done();
      return;
    }
    const QString name = new_name.trimmed();
    const QByteArray body = QJsonDocument(QJsonObject{{"username", name}}).toJson(QJsonDocument::Compact);
    send("PATCH", "/me", body, true, ACCOUNT_TIMEOUT_SEC, [this, name, done, op_done](const HttpReply& reply) {
      const AccountOutcome out = accept(reply, name);
      if (done) done(out);
      op_done();
    });
  });
}

void ServerAPI::get_appearance(DictFn done) {
  // The look is the account's: nothing is asked without one.
  if (!has_account()) return done(Dict{{"error", "no_account"}});
  send("GET", "/me/appearance", {}, true, ACCOUNT_TIMEOUT_SEC,
       [done](const HttpReply& reply) { done(ServerTransport::answer_of(reply)); });
}

void ServerAPI::set_appearance(const QString& avatar, const QString& frame, DictFn done) {
  if (!has_account()) return done(Dict{{"error", "no_account"}});
  const Dict body{{"avatar", avatar.toStdString()}, {"frame", frame.toStdString()}};
  send("POST", "/me/appearance", QByteArray::fromStdString(body.dump()), true, ACCOUNT_TIMEOUT_SEC,
       [done](const HttpReply& reply) { done(ServerTransport::answer_of(reply)); });
}

void ServerAPI::refresh_me(std::function<void()> done) {
  queue([this, done](std::function<void()> op_done) {
    auto end = [done, op_done] {
      if (done) done();
      op_done();
    };
    if (!has_account()) {
      end();
      return;
    }
    send("GET", "/me", {}, true, ACCOUNT_TIMEOUT_SEC, [this, end](const HttpReply& reply) {
      Dict d;
      if (reply.error != 0 || !reply.transport_ok() || !reply.is_2xx() || !parse_object(reply.body, d)) {
        end();
        return;
      }
      if (!account_fields_typed(d)) {
        Log::warning("ServerAPI: the account answer holds fields of the wrong type; ignored.");
        end();
        return;
      }
      if (dict::has(d, "id")) _acc.player_id = q(dict_str(d, "id"));
      if (dict::has(d, "username")) _acc.username = q(dict_str(d, "username"));
      _acc.elo = dict_double(d, "elo", _acc.elo);
      apply_ratings(d);
      _acc.stores = clean_stores(dict::get(d, "stores"));
      _acc.server = _base;
      save_account();
      Q_EMIT account_ready(_acc.username);
      update_presence_timer();
      tell_rating();
      end();
    });
  });
}

void ServerAPI::start_up(bool with_display) {
  load_account();
  if (has_account()) {
    refresh_me();
    queue([this](std::function<void()> op_done) {
      maybe_link_store([this, op_done] {
        update_presence_timer();
        op_done();
      });
    });
    return;
  }
  if (!with_display) return;
  // The profile's display name: the account's name when the file keeps one.
  QString name = _recover_name.isEmpty() ? _acc.username.trimmed() : _recover_name;
  if (name.isEmpty()) name = _names.ensure_name();
  ensure_account(name, true, [this](const QString&) { update_presence_timer(); });
}

void ServerAPI::create_link_code(OutcomeFn done) {
  queue([this, done](std::function<void()> op_done) {
    auto end = [done, op_done](const AccountOutcome& o) {
      if (done) done(o);
      op_done();
    };
    if (!has_account()) {
      end(fail("no_account", 0));
      return;
    }
    send("POST", "/account/link_code", {}, true, ACCOUNT_TIMEOUT_SEC, [end](const HttpReply& reply) {
      if (!reply.transport_ok()) return end(fail("unreachable", 0));
      if (!reply.is_2xx()) return end(fail(QString::fromUtf8(reply.body), reply.code));
      Dict d;
      if (!parse_object(reply.body, d)) return end(fail("bad_response", 0));
      const Dict& c = dict::get(d, "code");
      const Dict& life = dict::get(d, "expires_in");
      if (!c.is_string() || (!life.is_null() && !life.is_number())) return end(fail("bad_response", 0));
      end({true, {}, 0, q(c.get<std::string>()), dict_double(d, "expires_in", 600.0), {}});
    });
  });
}

void ServerAPI::claim_link_code(const QString& code, OutcomeFn done) {
  queue([this, code, done](std::function<void()> op_done) {
    const QByteArray body =
        QJsonDocument(QJsonObject{{"code", code.trimmed().toUpper()}}).toJson(QJsonDocument::Compact);
    send("POST", "/account/claim", body, false, ACCOUNT_TIMEOUT_SEC, [this, done, op_done](const HttpReply& reply) {
      const AccountOutcome out = accept(reply, QString());
      if (done) done(out);
      if (out.ok && _tutorial) _tutorial->mark_done();  // a returning player
      op_done();
      if (out.ok) refresh_me();
    });
  });
}

void ServerAPI::apply_account_progress(const Dict& progress) {
  if (!progress.is_object() || progress.empty()) return;
  _last_progress = progress;
  _acc.level = Dict{{"xp", dict_int(progress, "xp_after", 0)},
                    {"level", dict_int(progress, "level", 1)},
                    {"into", dict_int(progress, "into", 0)},
                    {"need", dict_int(progress, "need", 1)}};
  save_account();
  Q_EMIT account_progress_received(_last_progress);
}

void ServerAPI::apply_rating_changes(const Dict& changes) {
  if (!changes.is_array() || changes.empty()) return;
  for (const Dict& c : changes) {
    if (!c.is_object()) continue;
    const std::string kind = dict_str(c, "kind");
    const double after = rating_of(c, "after", 0.0);
    if (kind == "duel" || kind == "royale") {
      // Duels and the online royale share one online rating.
      _acc.elo = _acc.br_mmr = after;
      _acc.qualifying_left = std::max(0, dict_int(c, "qualifying_left", 0));
    } else if (kind == "solo") {
      _acc.solo_mmr = after;
      _acc.solo_games = sat::add(_acc.solo_games, 1);
      _acc.solo_qualifying_left = std::max(0, dict_int(c, "qualifying_left", 0));
    }
  }
  save_account();
}

void ServerAPI::login_with(const QString& proposed, const AuthTicket& ticket, OutcomeFn done) {
  if (!ticket.ok) return done(fail(ticket.error.isEmpty() ? QString("no_ticket") : ticket.error, 0));
  QJsonObject body{{"provider", ticket.provider.isEmpty() && _platform ? _platform->backend_id() : ticket.provider},
                   {"ticket", ticket.ticket}};
  const QString name = proposed.trimmed();
  if (!name.isEmpty()) body["username"] = name;
  const QString provider = body.value("provider").toString();
  send("POST", "/account/store/login", QJsonDocument(body).toJson(QJsonDocument::Compact), false,
       ACCOUNT_TIMEOUT_SEC, [this, name, provider, done](const HttpReply& reply) {
         const AccountOutcome out = accept(reply, name);
         if (out.ok && !_acc.stores.contains(provider)) {
           _acc.stores.append(provider);
           save_account();
         }
         done(out);
       });
}

void ServerAPI::link_with(const AuthTicket& ticket, OutcomeFn done) {
  if (!has_account()) return done(fail("no_account", 0));
  if (!ticket.ok) return done(fail(ticket.error.isEmpty() ? QString("no_ticket") : ticket.error, 0));
  const QString provider = ticket.provider.isEmpty() && _platform ? _platform->backend_id() : ticket.provider;
  const QJsonObject body{{"provider", provider}, {"ticket", ticket.ticket}};
  send("POST", "/account/store/link", QJsonDocument(body).toJson(QJsonDocument::Compact), true, ACCOUNT_TIMEOUT_SEC,
       [this, provider, done](const HttpReply& reply) {
         if (!reply.transport_ok()) return done(fail("unreachable", 0));
         if (reply.code == 409 && reply.body.contains("identity_taken"))
           return done(fail("identity_taken", 409));
         if (!reply.is_2xx()) return done(fail(QString::fromUtf8(reply.body), reply.code));
         Dict d;
         if (parse_object(reply.body, d)) _acc.stores = clean_stores(dict::get(d, "stores"));
         else if (!_acc.stores.contains(provider)) _acc.stores.append(provider);
         save_account();
         AccountOutcome out{true, {}, 0, {}, 0.0, provider};
         done(out);
       });
}

void ServerAPI::maybe_link_store(std::function<void()> done) {
  const QString id = _platform ? _platform->backend_id() : QString();
  if (_store_link_attempted || !has_account() || !_platform || !_platform->has_identity() || id.isEmpty() ||
      id == "none" || _acc.stores.contains(id))
    return done();
  _store_link_attempted = true;  // a refusal, identity_taken included, is not retried this run
  _platform->request_auth_ticket([this, done](const AuthTicket& ticket) {
    link_with(ticket, [done](const AccountOutcome&) { done(); });
  });
}

void ServerAPI::store_login(const QString& proposed_username, OutcomeFn done) {
  queue([this, proposed_username, done](std::function<void()> op_done) {
    auto end = [done, op_done](const AccountOutcome& o) {
      if (done) done(o);
      op_done();
    };
    if (!_platform) return end(fail("no_ticket", 0));
    _platform->request_auth_ticket(
        [this, proposed_username, end](const AuthTicket& ticket) { login_with(proposed_username, ticket, end); });
  });
}

void ServerAPI::store_link(OutcomeFn done) {
  queue([this, done](std::function<void()> op_done) {
    auto end = [done, op_done](const AccountOutcome& o) {
      if (done) done(o);
      op_done();
    };
    if (!has_account()) return end(fail("no_account", 0));
    if (!_platform) return end(fail("no_ticket", 0));
    _platform->request_auth_ticket([this, end](const AuthTicket& ticket) { link_with(ticket, end); });
  });
}

void ServerAPI::store_sign_in(OutcomeFn done) {
  queue([this, done](std::function<void()> op_done) {
    auto end = [done, op_done](const AccountOutcome& o) {
      if (done) done(o);
      op_done();
    };
    if (!_platform) return end(fail("no_ticket", 0));
    _platform->request_sign_in([this, end](const AuthTicket& ticket) {
      if (!ticket.ok) return end(fail(ticket.error.isEmpty() ? QString("no_ticket") : ticket.error, 0));
      if (!has_account()) return login_with(ticket.name, ticket, end);
      link_with(ticket, [this, ticket, end](const AccountOutcome& linked) {
        if (linked.ok || linked.reason != "identity_taken") return end(linked);
        // The identity has an account of its own: this device switches to it.
        login_with(ticket.name, ticket, [this, end](const AccountOutcome& out) {
          if (out.ok && _tutorial) _tutorial->mark_done();
          end(out);
        });
      });
    });
  });
}

void ServerAPI::post_launch(const Dict& payload, BoolFn done) {
  send("POST", "/launch", ServerTransport::json_body(payload), false, LAUNCH_TIMEOUT_SEC, [done](const HttpReply& r) {
    if (done) done(r.error == 0 && r.transport_ok() && r.code == 200);
  });
}
