// The social, archive and report requests of the server client: match
// details and replays, friends, lobby invitations, tournaments, replay
// uploads and shares, and the launch report.
#include <QUrl>

#include "core/dict.h"
#include "services/app/server_api.h"

namespace {

// Percent-encoding leaves only letters, digits and - . _ ~ as they are, so a name or id cannot
// split a path or a query: "a/b" becomes "a%2Fb" and stays one segment.
QString enc(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// The view reads the body in place, without a copy. Valid JSON whose top level is an array or a
// number is refused too, so callers use out only after a true result.
bool object_of(const QByteArray& body, Dict& out) {
  return parse_dict(std::string_view(body.constData(), static_cast<size_t>(body.size())), out) && out.is_object();
}

// The replace handler writes a substitute character for bytes that are not valid UTF-8. The strict
// default of the JSON library would throw here, while the request is being built.
QByteArray json_body(const Dict& d) {
  return QByteArray::fromStdString(d.dump(-1, ' ', false, Dict::error_handler_t::replace));
}

QString http_word(int code) { return QStringLiteral("http_%1").arg(code); }

// The answer's detail when it is a non-empty string; else fallback.
QString detail_or(const HttpReply& reply, const QString& fallback) {
  Dict d;
  if (!object_of(reply.body, d)) return fallback;
  const Dict& v = dict::get(d, "detail");
  // A detail that is a list or an object cannot serve as a failure word, so it gives the fallback
  // just as a body that is not JSON does.
  return v.is_string() && !v.get<std::string>().empty() ? q(v.get<std::string>()) : fallback;
}

constexpr const char* JSON_TYPE = "application/json";
constexpr const char* GZIP_TYPE = "application/gzip";

}  // namespace

// Turns a failed answer into one word for the screens. The 401 test comes before the detail, so a
// refused token reads the same whatever text came with it. For example, 409 with {"detail":
// "already_friends"} gives already_friends, and 409 with an empty body gives http_409.
// social_object, friend_action and lobby_invite_decline report transport failures as unreachable
// before they call this.
QString ServerAPI::social_failure(const HttpReply& reply) {
  if (reply.error != 0) return QStringLiteral("request_error_%1").arg(reply.error);
  if (!reply.transport_ok()) return QStringLiteral("unreachable");
  if (reply.code == 401) return QStringLiteral("unauthorized");
  return detail_or(reply, http_word(reply.code));
}

// Sends a signed request whose answer must be a JSON object and ends in exactly one of on_ok and
// on_fail, or in neither when a newer request overtook it. Both are called unchecked, so neither
// may be empty. seq is the counter of one kind of request and must live until the answer comes;
// null means that each answer counts.
void ServerAPI::social_object(const QByteArray& method, const QString& path, const QByteArray& body, int* seq,
                              std::function<void(const Dict&)> on_ok, std::function<void(const QString&)> on_fail) {
  // With the counter at 4, two quick calls take 5 and 6. When the answer to 5 arrives the counter
  // reads 6, so it is dropped, in whichever order the two come back.
  const int mine = seq ? ++*seq : 0;
  send_typed(method, path, body, JSON_TYPE, true, READ_TIMEOUT_SEC,
             [this, seq, mine, on_ok = std::move(on_ok), on_fail = std::move(on_fail)](const HttpReply& reply) {
               if (seq && *seq != mine) return;  // a newer request of this kind was made meanwhile
               if (reply.error != 0 || !reply.transport_ok()) return on_fail(QStringLiteral("unreachable"));
               if (!reply.is_2xx()) return on_fail(social_failure(reply));
               Dict d;
               if (!object_of(reply.body, d)) return on_fail(QStringLiteral("bad_response"));
               on_ok(d);
             });
}

// Success and failure leave through the same signal, so a receiver has to look for "error" in the
// object. The request carries no token.
void ServerAPI::get_match(const QString& match_id) {
  const int mine = ++_match_seq;
  send("GET", "/matches/" + enc(match_id.trimmed()), {}, false, READ_TIMEOUT_SEC, [this, mine](const HttpReply& r) {
    if (mine != _match_seq) return;
    Dict out;
    if (r.error != 0)
      out = Dict{{"error", QStringLiteral("request_error_%1").arg(r.error).toStdString()}};
    else if (!r.transport_ok() || !r.is_2xx())
      out = Dict{{"error", http_word(r.transport_ok() ? r.code : 0).toStdString()}};
    else if (!object_of(r.body, out))
      out = Dict{{"error", "bad_response"}};
    Q_EMIT match_details_received(out);
  });
}

void ServerAPI::get_replay(const QString& match_id) {
  const QString id = match_id.trimmed();
  // The number is taken before the account check, so this call makes an older download's answer
  // stale even when it fails at once itself.
  const int mine = ++_replay_seq;
  if (!has_account()) {
    Q_EMIT replay_failed(id, QStringLiteral("unauthorized"));
    return;
  }
  send("GET", "/matches/" + enc(id) + "/replay", {}, true, REPLAY_TIMEOUT_SEC, [this, id, mine](const HttpReply& r) {
    if (mine != _replay_seq) return;
    // word stays empty only for a 2xx answer with bytes in it. An empty 2xx body becomes the
    // failure "empty", so replay_downloaded does not carry a replay of zero bytes.
    QString word;
    if (r.error != 0) word = QStringLiteral("request_error_%1").arg(r.error);
    else if (!r.transport_ok()) word = QStringLiteral("unreachable");
    else if (r.code == 401) word = QStringLiteral("unauthorized");
    else if (r.code == 403) word = QStringLiteral("forbidden");
    else if (r.code == 404) word = QStringLiteral("not_found");
    else if (!r.is_2xx()) word = http_word(r.code);
    else if (r.body.isEmpty()) word = QStringLiteral("empty");
    if (!word.isEmpty()) return Q_EMIT replay_failed(id, word);
    Q_EMIT replay_downloaded(id, r.body);
  });
}

void ServerAPI::friends_list() {
  // This failure is emitted before the call returns, so a screen must have its connections made
  // first. The counter is not raised here, and a list already asked for can still arrive.
  if (!has_account()) {
    Q_EMIT friends_failed(QStringLiteral("no_account"));
    return;
  }
  social_object(
      "GET", "/friends", {}, &_friends_seq, [this](const Dict& d) { Q_EMIT friends_received(d); },
      [this](const QString& why) { Q_EMIT friends_failed(why); });
}

// The shared path of the four friend actions. It uses no counter, since each action changes
// something and its result has to be told even when another was started after it. The done signal
// names the player, the failed one only the action.
void ServerAPI::friend_action(const QString& action, const QString& username, const QByteArray& method,
                              const QString& path, const QByteArray& body) {
  if (!has_account()) {
    Q_EMIT friend_action_failed(action, QStringLiteral("no_account"));
    return;
  }
  // Any 2xx is done: the answer's body is not read.
  send_typed(method, path, body, JSON_TYPE, true, READ_TIMEOUT_SEC, [this, action, username](const HttpReply& r) {
    if (r.error != 0 || !r.transport_ok()) return Q_EMIT friend_action_failed(action, QStringLiteral("unreachable"));
    if (!r.is_2xx()) return Q_EMIT friend_action_failed(action, social_failure(r));
    Q_EMIT friend_action_done(action, username);
  });
}

void ServerAPI::friend_request(const QString& username) {
  friend_action("request", username, "POST", "/friends/request", json_body(Dict{{"username", username.toStdString()}}));
}
void ServerAPI::friend_accept(const QString& username) {
  friend_action("accept", username, "POST", "/friends/accept", json_body(Dict{{"username", username.toStdString()}}));
}
void ServerAPI::friend_decline(const QString& username) {
  friend_action("decline", username, "POST", "/friends/decline", json_body(Dict{{"username", username.toStdString()}}));
}
// The name travels in the path here and so needs enc; the other three actions put it in a JSON
// body, where the JSON writer does the escaping.
void ServerAPI::friend_remove(const QString& username) {
  friend_action("remove", username, "DELETE", "/friends/" + enc(username), {});
}

void ServerAPI::lobby_invites_list() {
  if (!has_account()) {
    Q_EMIT lobby_invites_failed(QStringLiteral("no_account"));
    return;
  }
  // The counter is separate from the friends list's, so refreshing one list does not discard the
  // answer of the other.
  social_object(
      "GET", "/lobby/invites", {}, &_lobby_invites_seq, [this](const Dict& d) { Q_EMIT lobby_invites_received(d); },
      [this](const QString& why) { Q_EMIT lobby_invites_failed(why); });
}

void ServerAPI::lobby_invite_send(const QString& username) {
  if (!has_account()) {
    Q_EMIT lobby_invite_send_failed(username, QStringLiteral("no_account"));
    return;
  }
  // Null in place of a counter lets invitations to several players run side by side. The captured
  // username tells the receiver which one an answer belongs to.
  social_object(
      "POST", "/lobby/invites", json_body(Dict{{"username", username.toStdString()}}), nullptr,
      [this, username](const Dict& d) { Q_EMIT lobby_invite_sent(username, dict_obj(d, "invite")); },
      [this, username](const QString& why) { Q_EMIT lobby_invite_send_failed(username, why); });
}

void ServerAPI::lobby_invite_accept(const QString& invite_id) {
  if (!has_account()) {
    Q_EMIT lobby_invite_accept_failed(QStringLiteral("no_account"));
    return;
  }
  social_object(
      "POST", "/lobby/invites/" + enc(invite_id) + "/accept", {}, nullptr,
      [this](const Dict& d) { Q_EMIT lobby_invite_accepted(d); },
      [this](const QString& why) { Q_EMIT lobby_invite_accept_failed(why); });
}

// Does not go through social_object, which would report a 2xx answer without a JSON object as
// bad_response. Here a 204 with no body is a finished decline.
void ServerAPI::lobby_invite_decline(const QString& invite_id) {
  if (!has_account()) {
    Q_EMIT lobby_invite_decline_failed(QStringLiteral("no_account"));
    return;
  }
  send_typed("POST", "/lobby/invites/" + enc(invite_id) + "/decline", {}, JSON_TYPE, true, READ_TIMEOUT_SEC,
             [this, invite_id](const HttpReply& r) {
               if (r.error != 0 || !r.transport_ok())
                 return Q_EMIT lobby_invite_decline_failed(QStringLiteral("unreachable"));
               if (!r.is_2xx()) return Q_EMIT lobby_invite_decline_failed(social_failure(r));
               Q_EMIT lobby_invite_declined(invite_id);
             });
}

// Gives every outcome the same four keys, so callers test "ok" and need not know how a request
// failed. A 409 with the detail "full" arrives as ok false, code 409, data {} and error "full".
// There is no account check here; a caller that needs one makes it first.
void ServerAPI::tournament_request(const QString& path, const QByteArray& method, const Dict& body, DictFn done) {
  // A GET goes out without a body whatever was passed. For other methods a body that is not an
  // object, such as the null of a default Dict, is sent as {}.
  const QByteArray sent = method == "GET" ? QByteArray() : json_body(body.is_object() ? body : Dict::object());
  send_typed(method, path, sent, JSON_TYPE, true, READ_TIMEOUT_SEC, [done](const HttpReply& r) {
    Dict out{{"ok", false}, {"code", r.code}, {"data", Dict::object()}, {"error", ""}};
    Dict d;
    if (r.error != 0 || !r.transport_ok()) out["error"] = "unreachable";
    else if (!r.is_2xx()) out["error"] = detail_or(r, http_word(r.code)).toStdString();
    else if (!object_of(r.body, d)) out["error"] = "bad_response";
    else {
      out["ok"] = true;
      out["data"] = d;
    }
    if (done) done(out);
  });
}

void ServerAPI::tournaments_list(DictFn done) { tournament_request("/tournaments", "GET", {}, std::move(done)); }

void ServerAPI::tournament_detail(const QString& tournament_id, DictFn done) {
  tournament_request("/tournaments/" + enc(tournament_id), "GET", {}, std::move(done));
}

void ServerAPI::tournament_action(const QString& tournament_id, const QString& action, const Dict& body, DictFn done) {
  tournament_request("/tournaments/" + enc(tournament_id) + "/" + enc(action), "POST", body,
                     [this, done](const Dict& reply) {
                       // A successful action may change what the player has to do next, so the own
                       // tournaments are asked for again. That request is only started here: done
                       // runs before its answer has updated _my_tournaments.
                       if (dict_bool(reply, "ok")) poll_my_tournaments();
                       if (done) done(reply);
                     });
}

// Calls done with either the bytes or a failure word, the other one being empty. An empty 2xx body
// is told as not_found, like a 404.
void ServerAPI::tournament_replay(const QString& tournament_id, const QString& match_id, int game, BytesFn done) {
  QString path = "/tournaments/" + enc(tournament_id) + "/matches/" + enc(match_id) + "/replay";
  // Games are counted from 1 in the query; 0 or less leaves the parameter out.
  if (game > 0) path += QStringLiteral("?game=%1").arg(game);
  send("GET", path, {}, false, REPLAY_TIMEOUT_SEC, [done](const HttpReply& r) {
    if (!done) return;
    if (r.error != 0 || !r.transport_ok()) return done({}, QStringLiteral("unreachable"));
    if (r.code == 404) return done({}, QStringLiteral("not_found"));
    if (!r.is_2xx()) return done({}, http_word(r.code));
    if (r.body.isEmpty()) return done({}, QStringLiteral("not_found"));
    done(r.body, {});
  });
}

// Names the one thing a tournament waits for from this player: "checkin", "match" or nothing. The
// check-in is tested first, so it hides an open match. The word is also the last part of the
// alert's text key and the start of the key that marks the alert as shown, so changing it changes
// both.
QString ServerAPI::tournament_needs_me(const Dict& t) {
  if (!t.is_object()) return {};
  const Dict& me = dict::get(t, "me");
  if (!me.is_object()) return {};
  // A phase that is present wins even when its text is empty; status is read only when the key is
  // absent.
  const std::string phase = dict::has(t, "phase") ? dict_str(t, "phase") : dict_str(t, "status");
  if (phase == "checkin" && dict_bool(me, "registered") && !dict_bool(me, "checked_in")) return "checkin";
  const Dict& match = dict::get(me, "match");
  if (match.is_object() && dict_str(match, "status") == "open" && !dict_bool(match, "me_ready")) return "match";
  return {};
}

void ServerAPI::poll_my_tournaments() {
  if (!has_account()) return;
  tournament_request("/tournaments/mine", "GET", {}, [this](const Dict& reply) {
    if (!dict_bool(reply, "ok")) return;  // the last good answer stays
    _my_tournaments = dict_obj(reply, "data");
    Q_EMIT my_tournaments_received(_my_tournaments);
    for (const Dict& t : dict_arr(_my_tournaments, "tournaments")) {
      const QString need = tournament_needs_me(t);
      if (need.isEmpty()) continue;
      const Dict& id = dict::get(t, "id");
      // A check-in is remembered by tournament and a match by its own id, giving keys such as
      // "checkin:7" and "match:31". Repeated polls stay quiet, while the next match of the same
      // tournament alerts again.
      QString key = need + ":" + q(dict::to_str(id));
      if (need == "match") key = "match:" + q(dict::to_str(dict::get(dict::get(dict::get(t, "me"), "match"), "id")));
      if (_tournament_alerts_shown.contains(key)) continue;
      // Noted before the alert is given, and also when no alert function is set, so the key is
      // used up either way.
      _tournament_alerts_shown.append(key);
      if (_alert) _alert("ui.tournament.alert." + need, Dict{{"n", dict::get(t, "number")}});
    }
  });
}

void ServerAPI::send_replay(const QByteArray& gzip_bytes, const QString& kind, BoolFn done) {
  // An empty upload is answered at once, inside the call, and no request is made.
  if (gzip_bytes.isEmpty()) {
    if (done) done(false);
    return;
  }
  const QString path = "/replays/sent?kind=" + enc(kind) + "&install_id=" + enc(_install_id);
  send_typed("POST", path, gzip_bytes, GZIP_TYPE, false, SEND_REPLAY_TIMEOUT_SEC, [done](const HttpReply& r) {
    if (done) done(r.error == 0 && r.transport_ok() && r.code == 200);
  });
}

void ServerAPI::share_replay(const QByteArray& gzip_bytes, DictFn done) {
  if (gzip_bytes.isEmpty()) {
    if (done) done(Dict::object());
    return;
  }
  send_typed("POST", "/replays/shared?install_id=" + enc(_install_id), gzip_bytes, GZIP_TYPE, false,
             SEND_REPLAY_TIMEOUT_SEC, [done](const HttpReply& r) {
               Dict d;
               // The order matters: d is filled by object_of and only then searched for the code.
               // A 200 answer without a code counts as a failure, since there would be nothing to
               // share.
               const bool good = r.error == 0 && r.transport_ok() && r.code == 200 && object_of(r.body, d) &&
                                 !dict_str(d, "code").empty();
               if (done) done(good ? d : Dict::object());
             });
}

void ServerAPI::get_shared_replay(const QString& code, std::function<void(const QByteArray&)> done) {
  // Codes are matched in lower case and without outer spaces, so a pasted " AB12 " asks for
  // /replays/shared/ab12.
  const QString c = code.trimmed().toLower();
  if (c.isEmpty()) {
    if (done) done({});
    return;
  }
  send("GET", "/replays/shared/" + enc(c), {}, false, REPLAY_TIMEOUT_SEC, [done](const HttpReply& r) {
    if (done) done(r.error == 0 && r.transport_ok() && r.code == 200 ? r.body : QByteArray());
  });
}

// Sent without the token, so it works before any account exists. Only 200 counts; another 2xx
// gives false.
void ServerAPI::post_launch(const Dict& payload, BoolFn done) {
  send_typed("POST", "/launch", json_body(payload), JSON_TYPE, false, LAUNCH_TIMEOUT_SEC, [done](const HttpReply& r) {
    if (done) done(r.error == 0 && r.transport_ok() && r.code == 200);
  });
}
