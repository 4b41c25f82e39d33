/*
 * Requests tournament data and turns the player's own tournaments into one-time reminders.
 * tournament_request gives its callers one record for success and failure alike, while replays are
 * raw bytes and take their own way. set_polling arms _due, on_frame fires when it is reached and
 * sets the next time, and poll_my_tournaments stores the answer, emits it and raises the
 * reminders. The alert sink should be set before polling starts, because a reminder is marked as
 * shown even when no sink is there.
 */
#include "services/app/server_tournaments.h"

#include <QTimer>
#include <QUrl>

#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/server_transport.h"

namespace {

// The request helpers every endpoint group shares are the transport's.
constexpr auto enc = &ServerTransport::path_part;
constexpr auto object_of = &ServerTransport::object_of;
constexpr auto json_body = &ServerTransport::json_body;
constexpr auto http_word = &ServerTransport::http_word;
constexpr auto detail_or = &ServerTransport::detail_or;
constexpr const char* JSON_TYPE = ServerTransport::JSON_TYPE;
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ServerTournaments::ServerTournaments(ServerTransport& transport, FrameClock& frames, QObject* parent)
    : QObject(parent), _net(transport), _frames(frames) {}

// _due is both the switch and the next poll time, so 0 means off. Switching on twice changes
// nothing: no second immediate poll, and the schedule stays.
void ServerTournaments::set_polling(bool on) {
  if (!on) {
    _due = 0.0;
    return;
  }
  if (_due > 0.0) return;
  // Set before the immediate poll, so on_frame does not add one of its own until the full interval
  // has passed. The delayed poll checks signed_in() itself and sends nothing if the account is
  // gone by then.
  _due = _frames.wall_clock().now_seconds() + TOURNAMENT_POLL_SEC;
  // A poll as the timer starts, once the frame is done.
  QTimer::singleShot(0, this, [this] { poll_my_tournaments(); });
}

void ServerTournaments::on_frame() {
  // The check-in and match reminders come on their own, without a tournament action
  // (on the frames' wall clock, which tests move by hand).
  const double wall = _frames.wall_clock().now_seconds();
  if (_due > 0.0 && wall >= _due) {
    // Counted from now, not from the missed time: due at 100 and a frame at 103 gives 133, so a
    // long pause leads to one poll and not a burst.
    _due = wall + TOURNAMENT_POLL_SEC;
    poll_my_tournaments();
  }
}

void ServerTournaments::tournament_request(const QString& path, const QByteArray& method, const Dict& body,
                                           DictFn done) {
  // A GET carries no body and ignores the argument. Other methods send an object in any case, so a
  // null body goes out as "{}".
  const QByteArray sent = method == "GET" ? QByteArray() : json_body(body.is_object() ? body : Dict::object());
  _net.send_typed(method, path, sent, JSON_TYPE, true, ServerTransport::READ_TIMEOUT_SEC, [done](const HttpReply& r) {
    // Starts as a failure, and just the last branch sets ok and data. A 404 without a usable
    // detail ends as ok false, code 404, empty data and "http_404".
    Dict out{{"ok", false}, {"code", r.code}, {"data", Dict::object()}, {"error", ""}};
    Dict d;
    if (r.error != 0 || !r.transport_ok())
      out["error"] = "unreachable";
    else if (!r.is_2xx())
      out["error"] = detail_or(r, http_word(r.code)).toStdString();
    else if (!object_of(r.body, d))
      out["error"] = "bad_response";
    else {
      out["ok"] = true;
      out["data"] = d;
    }
    if (done) done(out);
  });
}

void ServerTournaments::tournaments_list(DictFn done) {
  tournament_request("/tournaments", "GET", {}, std::move(done));
}

void ServerTournaments::tournament_detail(const QString& tournament_id, DictFn done) {
  tournament_request("/tournaments/" + enc(tournament_id), "GET", {}, std::move(done));
}

void ServerTournaments::tournament_action(const QString& tournament_id, const QString& action, const Dict& body,
                                          DictFn done) {
  tournament_request("/tournaments/" + enc(tournament_id) + "/" + enc(action), "POST", body,
                     [this, done](const Dict& reply) {
                       // The poll is sent before done runs, but its answer comes later, so
                       // my_tournaments() still holds the earlier data inside done.
                       if (dict_bool(reply, "ok")) poll_my_tournaments();
                       if (done) done(reply);
                     });
}

void ServerTournaments::tournament_replay(const QString& tournament_id, const QString& match_id, int game,
                                          BytesFn done) {
  QString path = "/tournaments/" + enc(tournament_id) + "/matches/" + enc(match_id) + "/replay";
  // Zero or a negative game leaves the query out; 2 adds "?game=2".
  if (game > 0) path += QStringLiteral("?game=%1").arg(game);
  _net.send("GET", path, {}, false, ServerTransport::REPLAY_TIMEOUT_SEC, [done](const HttpReply& r) {
    if (!done) return;
    if (r.error != 0 || !r.transport_ok()) return done({}, QStringLiteral("unreachable"));
    if (r.code == 404) return done({}, QStringLiteral("not_found"));
    if (!r.is_2xx()) return done({}, http_word(r.code));
    // An empty 2xx answer is treated like a 404, so empty bytes do not reach done without an error
    // word.
    if (r.body.isEmpty()) return done({}, QStringLiteral("not_found"));
    done(r.body, {});
  });
}

// A due check-in wins over an open match. With phase "checkin", registered true and checked_in
// false the result is "checkin"; once checked in, the match is looked at. status stands in when
// the record has no phase.
QString ServerTournaments::tournament_needs_me(const Dict& t) {
  if (!t.is_object()) return {};
  const Dict& me = dict::get(t, "me");
  if (!me.is_object()) return {};
  const std::string phase = dict::has(t, "phase") ? dict_str(t, "phase") : dict_str(t, "status");
  if (phase == "checkin" && dict_bool(me, "registered") && !dict_bool(me, "checked_in")) return "checkin";
  const Dict& match = dict::get(me, "match");
  if (match.is_object() && dict_str(match, "status") == "open" && !dict_bool(match, "me_ready")) return "match";
  return {};
}

void ServerTournaments::poll_my_tournaments() {
  if (!_net.signed_in()) return;
  tournament_request("/tournaments/mine", "GET", {}, [this](const Dict& reply) {
    if (!dict_bool(reply, "ok")) return;  // the last good answer stays
    _my_tournaments = dict_obj(reply, "data");
    Q_EMIT my_tournaments_received(_my_tournaments);
    for (const Dict& t : dict_arr(_my_tournaments, "tournaments")) {
      const QString need = tournament_needs_me(t);
      if (need.isEmpty()) continue;
      const Dict& id = dict::get(t, "id");
      // A check-in is keyed by tournament and a match by its own id, as in "checkin:7" and
      // "match:12". The next match of the same tournament therefore raises a new reminder, while
      // later polls of the same one stay quiet.
      QString key = need + ":" + q(dict::to_str(id));
      if (need == "match") key = "match:" + q(dict::to_str(dict::get(dict::get(dict::get(t, "me"), "match"), "id")));
      if (_alerts_shown.contains(key)) continue;
      _alerts_shown.append(key);
      if (_alert) _alert("ui.tournament.alert." + need, Dict{{"n", dict::get(t, "number")}});
    }
  });
}
