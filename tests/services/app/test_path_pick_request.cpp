// The reward-path pick as the client sends it: the milestone as a number
// with the item and the token, and each kind of answer read as a pick or an
// error.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../../tools/devserver/event_wait.h"
#include "core/dict.h"
#include "http_test_server.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

namespace {

// Runs ServerAPI's path pick against an HttpTestServer inside the test process, with real HTTP
// requests between them. A test sets its routes first, then signs up to get a token, then picks
// and reads the Dict that the callback was given. The token lives in the client, so the pick's
// outcome depends on whether sign-up came before it. Both calls arrive by callback, and the client
// turns them into plain return values by waiting.
struct PickClient {
  // Members are built in this order and destroyed in reverse, so the folder, the stores and the
  // clocks exist before api takes them and outlast it.
  QTemporaryDir dir;
  MemorySecretStore secrets;
  ProfileManager names{dir.filePath("profile.save")};
  ManualClock clock{100.0};
  FrameClock frames;
  ServerAPI api;

  explicit PickClient(HttpTestServer& server)
      : api(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames) {}
  bool sign_up() {
    // The marker separates a callback that has not run from one that brought an empty token; both
    // make sign_up return false.
    QString token = "<none>";
    api.ensure_account("Ann", false, [&](const QString& t) { token = t; });
    return wait_for([&] { return token != "<none>"; }) && !token.isEmpty();
  }
  Dict pick(int milestone, const QString& item) {
    Dict out;
    bool done = false;
    api.player_data().pick_path_reward(milestone, item, [&](const Dict& d) {
      out = d;
      done = true;
    });
    // If the wait runs out, the expectation fails and the caller gets the empty Dict.
    EXPECT_TRUE(wait_for([&] { return done; }));
    return out;
  }
};

}  // namespace

TEST(PathPickRequest, SendsTheMilestoneAsANumberWithTheItemAndTheToken) {
  HttpTestServer server;
  server.route("/register", {200, R"({"id":"p_1","username":"Ann","token":"tok-1"})", false});
  server.route("/me/path/pick", {200, R"({"item_id":"archer_wind","path":{"steps":12}})", false});
  PickClient client(server);
  ASSERT_TRUE(client.sign_up());
  const Dict answer = client.pick(3, "archer_wind");
  EXPECT_EQ(dict_int(answer["path"], "steps"), 12);
  // The pick's own request (the tournament poll that starts with the account goes out too).
  HttpTestServer::Request sent;
  // The last matching request wins. Without a match, sent keeps its defaults and the method check
  // below fails.
  for (const HttpTestServer::Request& r : server.requests())
    if (r.path.startsWith("/me/path/pick")) sent = r;
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.authorization, "Bearer tok-1");
  const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
  // A milestone sent as the text "3" fails here, and the failure prints the body.
  ASSERT_TRUE(body.value("milestone").isDouble()) << sent.body.toStdString();
  EXPECT_EQ(body.value("milestone").toInt(), 3);
  EXPECT_EQ(body.value("item_id").toString(), "archer_wind");
}

TEST(PathPickRequest, RefusalsAndOddAnswersReadAsErrors) {
  HttpTestServer server;
  server.route("/register", {200, R"({"id":"p_1","username":"Ann","token":"tok-1"})", false});
  PickClient client(server);
  ASSERT_TRUE(client.sign_up());
  struct Case {
    int status;
    QByteArray body;
    // A refusal's "detail" becomes the error as it stands; without one the error is "http_" and
    // the status, so 500 with {} reads "http_500".
    std::string error;
  } cases[] = {
      {409, R"({"detail":"wrong_milestone"})", "wrong_milestone"},
      {201, R"({"path":{"steps":1}})", "http_201"},  // only exactly 200 is a pick
      {500, "{}", "http_500"},
  };
  for (const Case& c : cases) {
    // One signed-up client serves all cases; the route is set again before each pick.
    server.route("/me/path/pick", {c.status, c.body, false});
    const Dict answer = client.pick(1, "archer_wind");
    EXPECT_EQ(dict_str(answer, "error"), c.error) << c.status;
    // The 201 body does hold a path, so this shows that the body of an answer other than 200 is
    // not handed on.
    EXPECT_FALSE(answer.contains("path")) << c.status;
  }
}

TEST(PathPickRequest, WithoutAnAccountNothingIsSent) {
  HttpTestServer server;
  // There is no sign_up here, so the client holds no token. The callback must still run, with an
  // error, and the empty request list shows that the pick does not register an account by itself.
  PickClient client(server);
  EXPECT_EQ(dict_str(client.pick(1, "archer_wind"), "error"), "no_account");
  EXPECT_TRUE(server.requests().isEmpty());
}
