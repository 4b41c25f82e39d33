// The game's network clients against a hostile server on the loopback: a
// redirect to another port never carries the token there, an answer past its
// cap is cut off and reported, and account fields of the wrong type are
// refused rather than kept.
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrl>

#include "../../tools/devserver/event_wait.h"
#include "core/log.h"
#include "http_test_server.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/net_policy.h"
#include "packaged_locale.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/server_post_sender.h"
#include "services/app/strategy_hints.h"
#include "services/app/update_fetcher.h"

namespace {

const QByteArray ACCOUNT = R"({"id":"p_1","username":"Ann","token":"secret-token-1"})";

// A client of the hostile server with an account it registered there.
struct HostileClient {
  QTemporaryDir dir;
  LogCapture quiet;
  MemorySecretStore secrets;
  ProfileManager names{dir.filePath("profile.save")};
  ManualClock clock{100.0};
  FrameClock frames;
  std::unique_ptr<ServerAPI> api;

  explicit HostileClient(HttpTestServer& server) {
    api = std::make_unique<ServerAPI>(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames);
  }
  // The token the registration gave ("" when it was refused).
  QString register_as(const QString& name) {
    QString token = "<none>";
    api->ensure_account(name, false, [&](const QString& t) { token = t; });
    EXPECT_TRUE(wait_for([&] { return token != "<none>"; }));
    return token;
  }
  HttpReply get(const QString& path, bool bearer = true) {
    HttpReply out;
    bool done = false;
    api->send("GET", path, {}, bearer, 10.0, [&](const HttpReply& r) {
      out = r;
      done = true;
    });
    EXPECT_TRUE(wait_for([&] { return done; }));
    return out;
  }
};

QByteArray path_of(const HttpTestServer& s, const QByteArray& path) { return s.base_url().toUtf8() + path; }

}  // namespace

// A redirect is followed only to the same origin: one to another loopback
// port (another origin) is never followed, so neither the token nor the
// request reaches it, for every client of the game.
TEST(NetPolicy, NoRequestFollowsARedirectToAnotherOrigin) {
  HttpTestServer server, elsewhere;
  server.route("/register", {200, ACCOUNT, false});
  elsewhere.route("/me", {200, R"({"id":"p_1","username":"Eve"})", false});
  HostileClient client(server);
  ASSERT_EQ(client.register_as("Ann"), "secret-token-1");

  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    server.redirect("/me", status, path_of(elsewhere, "/me"));
    const HttpReply r = client.get("/me");
    EXPECT_FALSE(r.is_2xx());
    bool refreshed = false;
    client.api->refresh_me([&] { refreshed = true; });
    ASSERT_TRUE(wait_for([&] { return refreshed; }));
    EXPECT_EQ(client.api->account().username, "Ann");
  }
  // Error reports and feedback ride the same client.
  server.redirect("/error", 307, path_of(elsewhere, "/error"));
  server.redirect("/feedback", 307, path_of(elsewhere, "/feedback"));
  ServerPostSender posts(*client.api);
  int answered = 0;
  bool sent = true;
  posts.post_error(Dict{{"message", "x"}}, [&](bool ok) { sent = sent && ok, ++answered; });
  posts.post_feedback(Dict{{"text", "x"}}, [&](bool ok) { sent = sent && ok, ++answered; });
  ASSERT_TRUE(wait_for([&] { return answered == 2; }));
  EXPECT_FALSE(sent);

  // The update source and the strategy statistics.
  server.redirect("/manifest.json", 307, path_of(elsewhere, "/manifest.json"));
  NetworkUpdateFetcher fetcher(client.clock, client.frames);
  bool fetched = false;
  UpdateFetcher::Result manifest;
  fetcher.get(server.base_url() + "/manifest.json", 10.0, [&](const UpdateFetcher::Result& r) {
    manifest = r;
    fetched = true;
  });
  ASSERT_TRUE(wait_for([&] { return fetched; }));
  EXPECT_FALSE(manifest.ok && manifest.status == 200);
  server.redirect("/stats/strategies", 307, path_of(elsewhere, "/stats/strategies"));
  HttpStrategyStatsSource stats(QUrl(server.base_url()));
  bool stats_done = false;
  Dict stats_answer;
  stats.fetch([&](const Dict& d) {
    stats_answer = d;
    stats_done = true;
  });
  ASSERT_TRUE(wait_for([&] { return stats_done; }));
  EXPECT_TRUE(stats_answer.empty());

  EXPECT_TRUE(elsewhere.requests().isEmpty()) << elsewhere.requests().size() << " request(s) reached the other origin";
  for (const HttpTestServer::Request& r : elsewhere.requests())
    EXPECT_FALSE(r.authorization.contains("secret-token-1")) << r.path.toStdString();
}

// A redirect on the same origin is followed, the token with it.
TEST(NetPolicy, ARedirectOnTheSameOriginIsFollowed) {
  HttpTestServer server;
  server.route("/register", {200, ACCOUNT, false});
  server.redirect("/old", 307, path_of(server, "/me"));
  server.route("/me", {200, R"({"id":"p_1","username":"Ann"})", false});
  HostileClient client(server);
  ASSERT_EQ(client.register_as("Ann"), "secret-token-1");
  const HttpReply r = client.get("/old");
  EXPECT_TRUE(r.is_2xx());
  // Besides the tournament poll that starts with the account: the register, the old path and its redirect.
  QList<HttpTestServer::Request> sent;
  for (const HttpTestServer::Request& q : server.requests())
    if (!q.path.startsWith("/tournaments/mine")) sent.append(q);
  ASSERT_EQ(sent.size(), 3);
  EXPECT_EQ(sent.last().path, "/me");
  EXPECT_EQ(sent.last().authorization, "Bearer secret-token-1");
}

// An answer past its cap, announced or only sent, is cut off and reported
// as too large; nothing of it is taken.
TEST(NetPolicy, AnAnswerPastItsCapIsCutOffAndReported) {
  HttpTestServer server;
  HostileClient client(server);
  const QByteArray over(static_cast<int>(ServerTransport::MAX_ANSWER_BYTES) + 4096, ' ');
  for (bool announced : {false, true}) {
    SCOPED_TRACE(announced ? "announced" : "sent");
    const auto answer = [&](const QByteArray& path) {
      if (announced) server.announce(path, qint64(400) << 20);
      else server.route(path, {200, "{\"username\":\"Ann\",\"token\":\"t\"" + over + "}", false});
    };
    answer("/register");
    EXPECT_EQ(client.register_as("Ann"), "");
    EXPECT_EQ(client.api->last_register_reason(), "too_large");
    EXPECT_FALSE(client.api->has_account());
  }
  // The look is the account's: asked with one, a too large answer is refused the same way.
  server.route("/register", {200, "{\"username\":\"Ann\",\"token\":\"t\"}", false});
  ASSERT_NE(client.register_as("Ann"), "");
  for (bool announced : {false, true}) {
    SCOPED_TRACE(announced ? "announced" : "sent");
    if (announced) server.announce("/me/appearance", qint64(400) << 20);
    else server.route("/me/appearance", {200, "{\"avatar\":\"\"" + over + "}", false});
    Dict look;
    client.api->get_appearance([&](const Dict& d) { look = d; });
    ASSERT_TRUE(wait_for([&] { return !look.is_null(); }));
    EXPECT_EQ(dict_str(look, "error"), "too_large");
  }

  // The update manifest and a pack announced past the pack cap.
  NetworkUpdateFetcher fetcher(client.clock, client.frames);
  server.route("/manifest.json", {200, QByteArray(NetworkUpdateFetcher::MAX_MANIFEST_BYTES + 10, 'x'), false});
  server.announce("/pack", NetworkUpdateFetcher::max_download_bytes() + 1);
  UpdateFetcher::Result manifest, pack;
  bool got = false, downloaded = false;
  fetcher.get(server.base_url() + "/manifest.json", 10.0, [&](const UpdateFetcher::Result& r) {
    manifest = r;
    got = true;
  });
  const QString part = client.dir.filePath("pack.part");
  fetcher.download(server.base_url() + "/pack", part, {}, [&](const UpdateFetcher::Result& r) {
    pack = r;
    downloaded = true;
  });
  ASSERT_TRUE(wait_for([&] { return got && downloaded; }));
  EXPECT_TRUE(manifest.too_large);
  EXPECT_FALSE(manifest.ok);
  EXPECT_TRUE(manifest.body.isEmpty());
  EXPECT_TRUE(pack.too_large);
  EXPECT_FALSE(pack.ok);
  EXPECT_EQ(pack.received, 0);
}

// Every account field the client keeps has one type; an answer holding
// another is refused whole: nothing is stored, no token is sent later.
TEST(NetPolicy, AccountFieldsOfTheWrongTypeAreRefused) {
  HttpTestServer server;
  server.route("/me", {200, R"({"id":"p_1"})", false});
  HostileClient client(server);
  const char* answers[] = {
      R"({"id":"p_1","username":"Ann","token":["a"]})",
      R"({"id":"p_1","username":["Ann"],"token":"t1"})",
      R"({"id":{"x":1},"username":"Ann","token":"t1"})",
      R"({"id":"p_1","username":"Ann","token":"t1","elo":"high"})",
      R"({"id":"p_1","username":"Ann","token":"t1","stores":"steam"})",
      R"({"id":"p_1","username":"Ann","token":"t1","account":[1]})",
      R"({"id":"p_1","username":"Ann","token":"two words"})",
      R"({"id":"p_1","username":"Ann","token":"line\nbreak"})",
      R"({"id":"p_1","username":"Ann","token":""})",
  };
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    server.route("/register", {200, answer, false});
    EXPECT_EQ(client.register_as("Ann"), "");
    EXPECT_EQ(client.api->last_register_reason(), "bad_response");
    EXPECT_FALSE(client.api->has_account());
    EXPECT_EQ(client.secrets.size(), 0u);
    EXPECT_TRUE(client.api->account().username.isEmpty());
  }
  client.get("/me");
  for (const HttpTestServer::Request& r : server.requests()) EXPECT_TRUE(r.authorization.isEmpty()) << r.path.toStdString();

  // A held account keeps its fields when /me answers with wrong types.
  server.route("/register", {200, ACCOUNT, false});
  ASSERT_EQ(client.register_as("Ann"), "secret-token-1");
  for (const char* me : {R"({"id":"p_1","username":["Mallory"]})", R"({"id":["p_2"],"username":"Mallory"})",
                         R"({"username":"Mallory","elo":{"v":1}})"}) {
    SCOPED_TRACE(me);
    server.route("/me", {200, me, false});
    bool done = false;
    client.api->refresh_me([&] { done = true; });
    ASSERT_TRUE(wait_for([&] { return done; }));
    EXPECT_EQ(client.api->account().username, "Ann");
    EXPECT_EQ(client.api->account().player_id, "p_1");
  }
  // A link code is text or nothing.
  server.route("/account/link_code", {200, R"({"code":["ABC"],"expires_in":60})", false});
  AccountOutcome link;
  bool linked = false;
  client.api->create_link_code([&](const AccountOutcome& o) {
    link = o;
    linked = true;
  });
  ASSERT_TRUE(wait_for([&] { return linked; }));
  EXPECT_FALSE(link.ok);
  EXPECT_TRUE(link.link_code.isEmpty());
}

// The league service's own /me: a rating or count of another type changes nothing.
TEST(NetPolicy, TheLeagueServiceRefusesRatingsOfTheWrongType) {
  HttpTestServer server;
  server.route("/register", {200, R"({"id":"p_1","username":"Ann","token":"t1","elo":1100,"qualifying_left":2})", false});
  HostileClient client(server);
  const auto locale = packaged_locale(client.dir);
  RankedManager ranked(QString(QUORVAL_CONTENT) + "/data/rules.json", client.names, *locale);
  client.api = std::make_unique<ServerAPI>(server.base_url(), client.dir.filePath("account.cfg"), client.secrets,
                                           client.names, client.clock, client.frames, nullptr, &ranked);
  ranked.set_server(client.api.get());
  ASSERT_EQ(client.register_as("Ann"), "t1");
  ASSERT_EQ(ranked.current_elo(), 1100);
  for (const char* me : {R"({"elo":"1500"})", R"({"elo":[1500]})", R"({"elo":1500,"qualifying_left":"7"})",
                         R"({"elo":1500,"solo_qualifying_left":{"n":1}})"}) {
    SCOPED_TRACE(me);
    server.route("/me", {200, me, false});
    ranked.fetch_player_elo();
    ASSERT_TRUE(wait_for([&] { return !ranked.fetch_running(); }));
    EXPECT_EQ(ranked.current_elo(), 1100);
    EXPECT_EQ(client.api->account().qualifying_left, 2);
  }
  server.route("/me", {200, R"({"elo":1500,"qualifying_left":1})", false});
  ranked.fetch_player_elo();
  ASSERT_TRUE(wait_for([&] { return !ranked.fetch_running(); }));
  EXPECT_EQ(ranked.current_elo(), 1500);
  EXPECT_EQ(client.api->account().qualifying_left, 1);
}

// Files the game keeps come over https, or from the loopback.
TEST(NetPolicy, OnlyHttpsOrTheLoopbackCountsAsSecure) {
  struct Case {
    const char* url;
    bool secure;
  } cases[] = {
      {"https://cdn.example.org/cards_live/", true}, {"http://127.0.0.1:8000/cards_live/", true},
      {"http://localhost/x", true},                  {"http://[::1]:9/x", true},
      {"http://cdn.example.org/cards_live/", false}, {"http://10.0.0.2/x", false},
      {"ftp://127.0.0.1/x", false},                  {"https:///x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NetPolicy::secure_or_loopback(QUrl(c.url)), c.secure) << c.url;
}
