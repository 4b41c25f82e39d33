/*
 * Reads the leaderboards, the season, statistics, quests, profiles and match lists over the shared
 * transport, and sends offline matches and path reward picks. Public reads go out without the
 * token; requests about the own account check the sign-in first and fail at once without it.
 * Screens that show one board, profile or match list at a time are served by signals, with a
 * counter per kind that drops overtaken answers. Where an answer carries account progress, it is
 * handed to the function given at construction.
 */
#include "services/app/server_player_data.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "services/app/server_transport.h"

namespace {

constexpr auto enc = &ServerTransport::path_part;

// Accepts any JSON value, because the current leaderboard is a bare array, which object_of would
// refuse.
bool parsed(const QByteArray& body, Dict& out) {
  return parse_dict(std::string_view(body.constData(), static_cast<size_t>(body.size())), out);
}

constexpr auto object_of = &ServerTransport::object_of;
constexpr auto json_body = &ServerTransport::json_body;
constexpr double READ_TIMEOUT_SEC = ServerTransport::READ_TIMEOUT_SEC;

// A value of another type becomes an empty array, so receivers can loop over the result without a
// check.
Dict list_of(const Dict& d, const char* key) {
  const Dict& v = dict::get(d, key);
  return v.is_array() ? v : Dict::array();
}

// Stricter than the is_2xx test of the public reads: a 204 is not a success here.
bool ok_200(const HttpReply& r) { return r.error == 0 && r.transport_ok() && r.code == 200; }

}  // namespace

// account_progress may be left empty; it is tested before it is called. The transport is kept by
// reference and must outlive this object.
ServerPlayerData::ServerPlayerData(ServerTransport& transport, std::function<void(const Dict&)> account_progress,
                                   QObject* parent)
    : QObject(parent), _net(transport), _account_progress(std::move(account_progress)) {}

// Writes all three filters in a fixed order and gives a null or blank one as "all". With queue "
// ranked ", period null and version "" the result is "queue=ranked&period=all&version=all". It has
// no leading separator, so callers put their own ? or & before it.
QString ServerPlayerData::filters_query(const Dict& filters) {
  QStringList parts;
  for (const char* key : {"queue", "period", "version"}) {
    const Dict& v = dict::get(filters, key);
    QString value = v.is_null() ? QString() : QString::fromStdString(dict::to_str(v)).trimmed();
    if (value.isEmpty()) value = "all";
    parts << QString::fromLatin1(key) + "=" + enc(value);
  }
  return parts.join('&');
}

void ServerPlayerData::get_leaderboard(const QString& mode) {
  // The same counter serves get_season_leaderboard, so switching between the current and a past
  // board drops the answer of the one left behind.
  const int mine = ++_leaderboard_seq;
  _net.send("GET", "/leaderboard?mode=" + enc(mode), {}, false, READ_TIMEOUT_SEC, [this, mine](const HttpReply& r) {
    if (mine != _leaderboard_seq) return;  // a newer board was asked meanwhile
    // A failure is also emitted as an empty array, so this flag is what tells it from a board with
    // no entries. An overtaken answer returns earlier and leaves the flag alone.
    _leaderboard_failed = r.error != 0 || !r.transport_ok() || !r.is_2xx();
    if (_leaderboard_failed) {
      Log::warning("ServerAPI: leaderboard failed (result " + std::to_string(static_cast<int>(r.result)) + ", HTTP " +
                   std::to_string(r.code) + ").");
      return Q_EMIT leaderboard_received(Dict::array());
    }
    Dict d;
    Q_EMIT leaderboard_received(parsed(r.body, d) && d.is_array() ? d : Dict::array());
  });
}

void ServerPlayerData::get_past_seasons() {
  _net.send("GET", "/leaderboard/seasons", {}, false, READ_TIMEOUT_SEC, [this](const HttpReply& r) {
    Dict d;
    const bool good = r.error == 0 && r.transport_ok() && r.is_2xx() && object_of(r.body, d);
    Q_EMIT past_seasons_received(good ? list_of(d, "seasons") : Dict::array());
  });
}

void ServerPlayerData::get_season_leaderboard(int season, const QString& mode) {
  const int mine = ++_leaderboard_seq;
  _net.send("GET", QStringLiteral("/leaderboard/season/%1?mode=").arg(season) + enc(mode), {}, false, READ_TIMEOUT_SEC,
            [this, mine, season, mode](const HttpReply& r) {
              if (mine != _leaderboard_seq) return;
              Dict d;
              const bool good = r.error == 0 && r.transport_ok() && r.is_2xx() && object_of(r.body, d);
              // The season and mode asked for go back with the entries, which do not have to name
              // them.
              Q_EMIT season_leaderboard_received(season, mode, good ? list_of(d, "entries") : Dict::array());
            });
}

void ServerPlayerData::get_season() {
  _net.send("GET", "/season", {}, false, READ_TIMEOUT_SEC, [this](const HttpReply& r) {
    Dict d;
    const bool good = r.error == 0 && r.transport_ok() && r.is_2xx() && object_of(r.body, d);
    // The {} of a failure has no id, so season_line makes an empty line of it.
    Q_EMIT season_received(good ? d : Dict::object());
  });
}

QString ServerPlayerData::season_line(const Dict& season,
                                      const std::function<std::string(const std::string&, const Dict&)>& text) {
  const int id = dict_int(season, "id", 0);
  if (!season.is_object() || id <= 0) return {};
  // A season past its end would give a negative number of days, so the time left stops at 0.
  const double left = std::max(0.0, dict_double(season, "seconds_left", 0.0));
  // Rounds up, so a started day counts whole: 86400 seconds are 1 day, 86401 are 2, and 0 stays 0.
  const int days = static_cast<int>(std::ceil(left / 86400.0));
  // The text function is optional, and an empty result from it also falls through to the built-in
  // English line.
  const std::string found = text ? text("ui.season.line", Dict{{"n", id}, {"days", days}}) : std::string();
  if (!found.empty()) return QString::fromStdString(found);
  return QStringLiteral("Season %1 · %2 days left").arg(id).arg(days);
}

void ServerPlayerData::get_strategy_stats(DictFn done) {
  _net.send("GET", "/stats/strategies", {}, false, READ_TIMEOUT_SEC, [done](const HttpReply& r) {
    Dict d;
    const bool good = r.error == 0 && r.transport_ok() && r.is_2xx() && object_of(r.body, d);
    if (done) done(good ? d : Dict::object());
  });
}

void ServerPlayerData::get_quests(DictFn done) {
  if (!_net.signed_in()) {
    if (done) done(Dict::object());
    return;
  }
  _net.send("GET", "/me/quests", {}, true, READ_TIMEOUT_SEC, [done](const HttpReply& r) {
    Dict d;
    const bool good = ok_200(r) && object_of(r.body, d);
    if (done) done(good ? d : Dict::object());
  });
}

void ServerPlayerData::send_offline_match(const Dict& summary, BoolFn done) {
  if (!_net.signed_in()) {
    if (done) done(false);
    return;
  }
  _net.send("POST", "/me/offline_match", json_body(summary), true, READ_TIMEOUT_SEC, [this, done](const HttpReply& r) {
    Dict d;
    // A match the server took but did not count gives false, the same as a failed request.
    const bool counted = ok_200(r) && object_of(r.body, d) && dict_bool(d, "counted");
    if (counted) {
      // The signal comes first, then the account progress, then done, so a caller's done already
      // finds the progress handed on.
      Q_EMIT offline_match_counted();
      const Dict& progress = dict::get(d, "account");
      if (progress.is_object() && !progress.empty() && _account_progress) _account_progress(progress);
    }
    if (done) done(counted);
  });
}

void ServerPlayerData::pick_path_reward(int milestone, const QString& item_id, DictFn done) {
  if (!_net.signed_in()) {
    if (done) done(Dict{{"error", "no_account"}});
    return;
  }
  const Dict body{{"milestone", milestone}, {"item_id", item_id.toStdString()}};
  _net.send("POST", "/me/path/pick", json_body(body), true, READ_TIMEOUT_SEC, [done](const HttpReply& r) {
    Dict out = ServerTransport::answer_of(r);
    // Only exactly 200 is a pick; another 2xx reads as its status.
    if (r.error == 0 && r.transport_ok() && r.code != 200 && r.is_2xx())
      out = Dict{{"error", "http_" + std::to_string(r.code)}};
    if (done) done(out);
  });
}

// Own and other players' profiles share one counter, so only the last one asked for is shown. The
// path must arrive already encoded.
void ServerPlayerData::profile_request(const QString& path, bool bearer) {
  const int mine = ++_profile_seq;
  _net.send("GET", path, {}, bearer, READ_TIMEOUT_SEC, [this, mine](const HttpReply& r) {
    if (mine != _profile_seq) return;  // another profile was asked meanwhile
    if (r.error != 0) return Q_EMIT profile_failed(QStringLiteral("request_error_%1").arg(r.error));
    if (!r.transport_ok()) return Q_EMIT profile_failed(QStringLiteral("unreachable"));
    if (r.code == 404) return Q_EMIT profile_failed(QStringLiteral("not_found"));
    if (!r.is_2xx()) return Q_EMIT profile_failed(QStringLiteral("http_%1").arg(r.code));
    Dict d;
    if (!object_of(r.body, d)) return Q_EMIT profile_failed(QStringLiteral("bad_response"));
    Q_EMIT profile_received(d);
  });
}

void ServerPlayerData::get_my_profile(const Dict& filters) {
  // Returns before the counter is raised, so a profile already on its way is still delivered.
  if (!_net.signed_in()) {
    Q_EMIT profile_failed(QStringLiteral("no_account"));
    return;
  }
  profile_request("/me/profile?" + filters_query(filters), true);
}

void ServerPlayerData::get_player_profile(const QString& player_name, const Dict& filters) {
  profile_request("/players/profile?name=" + enc(player_name.trimmed()) + "&" + filters_query(filters), false);
}

void ServerPlayerData::get_matches(const QString& name_or_me, const Dict& filters, const QString& cursor) {
  // Raised even when the call then fails for want of an account, so an older page cannot arrive
  // after that error.
  const int mine = ++_matches_seq;
  const QString name = name_or_me.trimmed();
  // An empty name or "me" means the signed-in player; own also decides the path and whether the
  // token is sent.
  const bool own = name.isEmpty() || name == "me";
  if (own && !_net.signed_in()) {
    Q_EMIT matches_received(Dict{{"items", Dict::array()}, {"next", nullptr}, {"error", "no_account"}});
    return;
  }
  QString path = own ? "/me/matches?" + filters_query(filters)
                     : "/players/matches?name=" + enc(name) + "&" + filters_query(filters);
  if (!cursor.isEmpty()) path += "&before=" + enc(cursor);
  _net.send("GET", path, {}, own, READ_TIMEOUT_SEC, [this, mine](const HttpReply& r) {
    if (mine != _matches_seq) return;
    // Shapes a failure like an empty last page, so a receiver can read items and next without
    // looking at error first.
    const auto page_error = [](const std::string& e) {
      return Dict{{"items", Dict::array()}, {"next", nullptr}, {"error", e}};
    };
    if (r.error != 0) return Q_EMIT matches_received(page_error("request_error_" + std::to_string(r.error)));
    if (!r.transport_ok() || !r.is_2xx())
      return Q_EMIT matches_received(page_error("http_" + std::to_string(r.transport_ok() ? r.code : 0)));
    Dict d;
    if (!object_of(r.body, d)) return Q_EMIT matches_received(page_error("bad_response"));
    Q_EMIT matches_received(d);
  });
}
