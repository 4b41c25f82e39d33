// The account client against the development server, in-process on a free port.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "../../services/app/packaged_locale.h"
#include "../../services/app/scripted_page.h"
#include "core/log.h"
#include "dev_server.h"
#include "event_wait.h"
#include "http_raw.h"
#include "model/data/i18n_manager.h"
#include "services/app/clock.h"
#include "services/app/features.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/tutorial_state.h"

namespace {

// Runs ServerAPI, the account client, against an in-process DevServer and checks both ends: what
// the client holds or reports, and which requests the server logged. The names class below makes
// every proposed name predictable, and the fixture shares it with the clients together with one
// secret store, one clock and one frame clock. Answers arrive through the Qt event loop, so a test
// starts an operation with a callback and then waits with wait_for. Timeouts and periodic requests
// move only when a test advances the clock and steps the frames. A second client built on the same
// account.cfg and secret store plays the next run of the game, while a fresh directory and store
// play another device.
class FixedNames : public AccountNames {
 public:
  QString name = "Bold Fox";
  bool chosen = false;
  // Raised before use, so the first name handed out is "Calm Owl 1" and the second "Calm Owl 2".
  // RegistrationSequences sets it back to 0 for each row because it expects an exact number.
  int generated = 0;
  QString ensure_name() override { return name; }
  QString local_name() const override { return name.trimmed(); }
  bool name_chosen() const override { return chosen; }
  QString generate_numbered() override { return QString("Calm Owl %1").arg(++generated); }
};

// GoogleTest builds a new fixture for each TEST_F, so accounts, request log, secrets and clock
// never carry over between tests. Clients are locals of the test bodies and are therefore gone
// before the members here are destroyed.
class AccountsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without its
  // directory or its server.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.start(0, {}));
  }
  // Every client made here uses the same account.cfg, so a later call in one test reads what an
  // earlier client saved. Passing a store replaces only the place of the secrets; names and clocks
  // stay shared. The unique_ptr lets a test end a client at a chosen moment, by scope or by
  // reset().
  std::unique_ptr<ServerAPI> api(const QString& base, SecretStore* store = nullptr) {
    return std::make_unique<ServerAPI>(base, dir.filePath("account.cfg"), store ? *store : secrets, names, clock,
                                       frames);
  }
  QString ensure(ServerAPI& a, const QString& name, bool variant = true) {
    QString token = "<none>";
    a.ensure_account(name, variant, [&](const QString& t) { token = t; });
    EXPECT_TRUE(wait_for([&] { return token != "<none>"; }));
    return token;
  }
  // Matches whole log lines. A request that carried a token is logged with " bearer" at its end,
  // so counting "POST /presence" does not include "POST /presence bearer"; a test must name the
  // form it means.
  int count(DevServer& srv, const QString& line) { return static_cast<int>(srv.request_log().count(line)); }

  QTemporaryDir dir;
  DevServer server;
  MemorySecretStore secrets;
  FixedNames names;
  // Stands at 100 until a test calls advance(). Tests follow that with frames.step(), since the
  // client notices the elapsed time on a frame and not at the advance itself.
  ManualClock clock{100.0};
  FrameClock frames;
};

// Each row fixes one rule: the option beats the setting, the first of two options wins, ws becomes
// http and wss becomes https, and outer spaces, a trailing slash and the /ws path are cut while
// the port stays. A blank setting, or one still holding the YOUR_VPS_IP placeholder, gives way to
// the local default.
TEST(ServerUrl, OptionAndSettingGiveTheBaseAddress) {
  struct Case {
    std::vector<std::string> args;
    QString setting, want;
  } cases[] = {
      {{"--online-server=wss://play.example.org/ws/"}, "https://x.org", "https://play.example.org"},
      {{"--online-server=ws://10.0.0.5:9000/ws"}, "", "http://10.0.0.5:9000"},
      {{"--online-server= http://a.org/ "}, "", "http://a.org"},
      {{"--user-data=/tmp", "--online-server=ws://first/ws", "--online-server=ws://second/ws"}, "", "http://first"},
      {{}, "https://game.example.org/", "https://game.example.org"},
      {{}, "  ", "http://127.0.0.1:8000"},
      {{}, "https://YOUR_VPS_IP/", "http://127.0.0.1:8000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ServerAPI::resolve_http_url(c.args, c.setting), c.want) << c.want.toStdString();

  // The setting lives in settings.cfg; the built-in one is empty.
  QTemporaryDir d;
  const std::string settings = d.filePath("settings.cfg").toStdString();
  // The file does not exist at this point, so this also fixes that a missing settings file reads
  // as an empty setting and leads to the local default below.
  EXPECT_EQ(ServerAPI::server_url_setting(settings), "");
  EXPECT_EQ(ServerAPI::resolve_http_url({}, ServerAPI::server_url_setting(settings)), "http://127.0.0.1:8000");
  QFile f(QString::fromStdString(settings));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The key stands in the second section and its value is quoted, so the reader has to pick the
  // right section and strip the quotes. The trailing slash is cut later, by resolve_http_url.
  f.write("[ui]\nlanguage=\"en\"\n[online]\nserver_url=\"https://game.example.org/\"\n");
  // The text may still sit in the QFile buffer; without closing, the read by path on the next line
  // could find an empty file.
  f.close();
  EXPECT_EQ(ServerAPI::resolve_http_url({}, ServerAPI::server_url_setting(settings)), "https://game.example.org");
}

// The checks build on each other. A failed transport is "unreachable" whatever else the reply
// holds. An error status passes its body on unparsed as the reason. A 2xx status still needs a
// JSON object with a token or a username: "[1,2]" parses but is no object, and an object with only
// an id lacks both, so each gives "bad_response".
TEST(AccountOutcomes, StatusAndBodyGiveTheOutcome) {
  using R = HttpReply::Result;
  struct Case {
    R result;
    int code;
    QByteArray body;
    bool ok;
    QString reason;
    // Carries the HTTP status only when the server refused the request. It is 0 for a transport
    // failure, for an unusable 2xx body and for success, so it can't be used to tell those apart.
    int out_code;
  } cases[] = {
      {R::Timeout, 0, "", false, "unreachable", 0},
      {R::CantConnect, 0, "", false, "unreachable", 0},
      {R::Success, 409, R"({"detail":"username_taken"})", false, R"({"detail":"username_taken"})", 409},
      {R::Success, 422, "bad name", false, "bad name", 422},
      {R::Success, 429, "", false, "", 429},
      {R::Success, 200, "[1,2]", false, "bad_response", 0},
      {R::Success, 200, R"({"id":"p_1"})", false, "bad_response", 0},
      {R::Success, 200, "not json", false, "bad_response", 0},
      {R::Success, 201, R"({"token":"t"})", true, "", 0},
      {R::Success, 200, R"({"username":"Ann"})", true, "", 0},
  };
  for (const Case& c : cases) {
    HttpReply r;
    r.result = c.result;
    r.code = c.code;
    r.body = c.body;
    const AccountOutcome o = ServerAPI::outcome_of(r);
    EXPECT_EQ(o.ok, c.ok) << c.body.toStdString();
    EXPECT_EQ(o.reason, c.reason) << c.body.toStdString();
    EXPECT_EQ(o.code, c.out_code) << c.body.toStdString();
  }
}

TEST_F(AccountsTest, ServerAnswersEveryStatusItsRoutesGive) {
  Raw a = raw(server, "POST", "/register", {{"username", "Ann"}});
  ASSERT_EQ(a.code, 200);
  const QString token = a.body.value("token").toString();
  EXPECT_EQ(token.size(), 64);
  // Differs from the registered "Ann" only in case, so names must be compared without regard to
  // it. The rename to "bea" further down meets the same rule through PATCH.
  EXPECT_EQ(raw(server, "POST", "/register", {{"username", "ann"}}).code, 409);
  EXPECT_EQ(raw(server, "POST", "/register", {{"username", "x"}}).code, 422);
  EXPECT_EQ(raw(server, "POST", "/register", {{"username", "Robert'); DROP TABLE accounts;--"}}).code, 422);
  EXPECT_EQ(raw(server, "GET", "/me").code, 401);
  EXPECT_EQ(raw(server, "GET", "/me", {}, "not-a-token").code, 401);
  EXPECT_EQ(raw(server, "GET", "/me", {}, token).body.value("username").toString(), "Ann");
  EXPECT_EQ(raw(server, "GET", "/nowhere").code, 404);
  ASSERT_EQ(raw(server, "POST", "/register", {{"username", "Bea"}}).code, 200);
  EXPECT_EQ(raw(server, "PATCH", "/me", {{"username", "bea"}}, token).code, 409);
  EXPECT_EQ(raw(server, "PATCH", "/me", {{"username", "Ann Two"}}, token).code, 200);

  // Platform identities: a fake ticket signs in; linking it elsewhere is taken.
  Raw fake = raw(server, "POST", "/account/store/login", {{"provider", "fake"}, {"ticket", "fake:42:Cat"}});
  // The ticket reads as provider, identity and proposed name: "fake:42:Cat" is identity 42 with
  // the name Cat. The first login creates that account, and the same ticket again returns the same
  // id.
  ASSERT_EQ(fake.code, 200);
  EXPECT_EQ(fake.body.value("username").toString(), "Cat");
  EXPECT_EQ(raw(server, "POST", "/account/store/login", {{"provider", "fake"}, {"ticket", "fake:42:Cat"}})
                .body.value("id"),
            fake.body.value("id"));
  // Sent with Ann's token while identity 42 belongs to Cat's account. One identity can't serve two
  // accounts, so the link is refused and not moved over.
  Raw taken = raw(server, "POST", "/account/store/link", {{"provider", "fake"}, {"ticket", "fake:42:Cat"}}, token);
  EXPECT_EQ(taken.code, 409);
  EXPECT_TRUE(taken.text.contains("identity_taken"));
  EXPECT_EQ(raw(server, "POST", "/account/store/login", {{"provider", "fake"}, {"ticket", "forged"}}).code, 401);

  // Link codes: one claim takes the account over; wrong codes end in 429.
  Raw code = raw(server, "POST", "/account/link_code", {}, token);
  ASSERT_EQ(code.code, 200);
  EXPECT_EQ(code.body.value("expires_in").toInt(), 600);
  // Claims without a bearer token, because the code alone proves the right to the account. The
  // answer has Ann's id but a token of its own, so the second device does not receive the first
  // one's token.
  Raw claimed = raw(server, "POST", "/account/claim", {{"code", code.body.value("code")}});
  EXPECT_EQ(claimed.code, 200);
  EXPECT_EQ(claimed.body.value("id"), a.body.value("id"));
  EXPECT_NE(claimed.body.value("token"), a.body.value("token"));
  int last = 0;
  // The claim above used the code up, so each repeat counts as a wrong code. With the default
  // limit of five, tries one to five give 404 and the sixth gives 429, which is why only the last
  // status is kept.
  for (int i = 0; i < 6; ++i) last = raw(server, "POST", "/account/claim", {{"code", code.body.value("code")}}).code;
  EXPECT_EQ(last, 429);
  // Ann, Bea and Cat. The refused registrations, the repeated login and the claim must not have
  // added an account.
  EXPECT_EQ(server.account_count(), 3);
}

// Faults are keyed by method and path. With "times": 1 the scripted 503 answers once and the next
// registration reaches the real route and gets 200. "close" drops the connection without an
// answer, which raw reports as code 0. A fault that is not an object, here the number 5, is
// refused with an error text.
TEST_F(AccountsTest, FaultScriptGivesStatusBodyCloseAndHold) {
  QTemporaryDir d;
  QFile f(d.filePath("faults.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"POST /register": {"status": 503, "body": "down", "times": 1}, "GET /me": {"close": true}})");
  f.close();
  ASSERT_TRUE(server.load_faults(f.fileName()));
  Raw first = raw(server, "POST", "/register", {{"username", "Ann"}});
  EXPECT_EQ(first.code, 503);
  EXPECT_EQ(first.text, "down");
  EXPECT_EQ(raw(server, "POST", "/register", {{"username", "Ann"}}).code, 200);
  EXPECT_EQ(raw(server, "GET", "/me").code, 0);
  QString error;
  EXPECT_FALSE(server.set_faults(QJsonObject{{"GET /me", 5}}, &error));
  EXPECT_FALSE(error.isEmpty());
}

// Runs each naming rule against a server of its own, so the request count and the stored names
// belong to that row alone. The table varies who picked the name, whether another name may be
// tried, and how many answers in a row say that the name is taken. The rows show at most three
// requests, then the client gives up.
TEST_F(AccountsTest, RegistrationSequences) {
  const QString thirty = "Abcdefghijklmnopqrstuvwxyz1234";
  struct Case {
    const char* what;
    QString name;
    bool chosen, variant;
    int taken;  // first answers that are 409
    QString want_reason;
    int want_requests;
  } cases[] = {
      {"cut to 24", thirty, true, true, 0, "", 1},
      {"empty takes the profile name", "  ", false, true, 0, "", 1},
      {"chosen name retried with digits", "Knight", true, true, 2, "", 3},
      {"a chosen name of the full length gives way to its digits", thirty, true, true, 1, "", 2},
      {"generated name retried with new names", "Bold Fox", false, true, 2, "", 3},
      {"no variant: one request", "Knight", true, false, 1, "username_taken", 1},
      {"all taken", "Knight", true, true, 3, "username_taken", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevServer srv;
    ASSERT_TRUE(srv.start(0, {}));
    // The fault answers only the first c.taken requests, after which the real route takes over.
    // With taken = 2 the first and second get 409 and the third registers, hence three requests.
    // With taken = 3 no try is left.
    if (c.taken > 0)
      srv.set_faults(QJsonObject{{"POST /register", QJsonObject{{"status", 409}, {"body", "taken"}, {"times", c.taken}}}});
    MemorySecretStore store;
    names.chosen = c.chosen;
    names.generated = 0;
    QTemporaryDir d;
    ServerAPI a(srv.base_url(), d.filePath("account.cfg"), store, names, clock, frames);
    QString token = "<none>";
    a.ensure_account(c.name, c.variant, [&](const QString& t) { token = t; });
    ASSERT_TRUE(wait_for([&] { return token != "<none>"; }));
    // The scripted body says "taken", yet the expected reason is "username_taken": the client
    // derives this reason from status 409 and does not copy the body.
    EXPECT_EQ(a.last_register_reason(), c.want_reason);
    EXPECT_EQ(count(srv, "POST /register"), c.want_requests);
    if (!c.want_reason.isEmpty()) {
      EXPECT_TRUE(token.isEmpty());
      EXPECT_FALSE(a.has_account());
      continue;
    }
    // Must be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(srv.usernames().size(), 1);
    const QString got = srv.usernames().front();
    EXPECT_EQ(a.account().username, got);
    // Without a refusal the name goes out as given, cut to 24 characters. Blank input takes the
    // name from the names object instead, here "Bold Fox".
    if (c.taken == 0) EXPECT_EQ(got, c.name.trimmed().isEmpty() ? names.name : thirty.left(24));
    else if (c.chosen)
      EXPECT_TRUE(QRegularExpression("^" + c.name.left(19) + "_[0-9]{4}$").match(got).hasMatch()) << got.toStdString();
    else EXPECT_EQ(got, "Calm Owl 2");
  }
}

// Three scripted answers carry three different ids. The id is taken over each time, but only the
// rename treats a new id as another account. Its answer names no ratings, so the 1000 and 0
// checked at the end come from the reset. The /me answer changes elo, which it names, and leaves
// br_mmr at 1300.
TEST_F(AccountsTest, AnotherIdResetsRatingsButMeDoesNot) {
  auto a = api(server.base_url());
  QTemporaryDir d;
  server.set_faults(QJsonObject{{"POST /register", QJsonObject{{"status", 200},
      {"body", QJsonObject{{"token", "t1"}, {"id", "p_x"}, {"username", "Ann"}, {"br_mmr", 1300}, {"solo_games", 4}}}}}});
  EXPECT_EQ(ensure(*a, "Ann"), "t1");
  EXPECT_EQ(a->account().br_mmr, 1300.0);
  server.set_faults(QJsonObject{{"GET /me", QJsonObject{{"status", 200},
      {"body", QJsonObject{{"id", "p_y"}, {"username", "Ann"}, {"elo", 1111}}}}}});
  bool done = false;
  a->refresh_me([&] { done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  EXPECT_EQ(a->account().player_id, "p_y");
  EXPECT_EQ(a->account().br_mmr, 1300.0);  // /me keeps the ratings
  EXPECT_EQ(a->account().elo, 1111.0);
  server.set_faults(QJsonObject{{"PATCH /me", QJsonObject{{"status", 200},
      {"body", QJsonObject{{"id", "p_z"}, {"username", "Ann2"}}}}}});
  AccountOutcome out;
  done = false;
  a->rename_account(" Ann2 ", [&](const AccountOutcome& o) { out = o; done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(a->account().br_mmr, 1000.0);  // another account: ratings reset
  EXPECT_EQ(a->account().solo_games, 0);
}

TEST_F(AccountsTest, TokenGoesOnlyToItsServerAndComesBackWithIt) {
  // Placed inside the fixture's directory on purpose, so the scan of written files at the end also
  // covers the store itself.
  FileSecretStore store(dir.filePath("secrets/tokens.json"));
  DevServer other;
  ASSERT_TRUE(other.start(0, {}));
  QString first_id, first_token;
  {
    auto a = api(server.base_url(), &store);
    a->start_up(true);
    ASSERT_TRUE(wait_for([&] { return a->has_account(); }));
    first_id = a->account().player_id;
    first_token = a->account().token;
  }
  {
    auto b = api(other.base_url(), &store);
    // account.cfg still holds the first server's account here. It must not be loaded for another
    // address, or its token would be sent there.
    b->load_account();
    EXPECT_FALSE(b->has_account());
    b->start_up(false);  // headless: nothing is made
    EXPECT_FALSE(b->has_account());
  }
  {
    auto b = api(other.base_url(), &store);
    b->start_up(true);
    ASSERT_TRUE(wait_for([&] { return b->has_account(); }));
    EXPECT_NE(b->account().token, first_token);
    EXPECT_EQ(b->account().username, "Bold Fox");
  }
  // The first server's token must not reach this one. The check covers any token, because nothing
  // done with this server so far needs one.
  for (const QString& line : other.request_log()) EXPECT_FALSE(line.endsWith("bearer")) << line.toStdString();
  EXPECT_EQ(other.account_count(), 1);
  {
    // Back on the first server: its account is found again, not made anew.
    auto a = api(server.base_url(), &store);
    // By now account.cfg holds the other server's account, so this one has to be found through the
    // secret store, which remembers the last account for each server address.
    a->load_account();
    ASSERT_TRUE(a->has_account());
    EXPECT_EQ(a->account().player_id, first_id);
    bool done = false;
    a->refresh_me([&] { done = true; });
    ASSERT_TRUE(wait_for([&] { return done; }));
    EXPECT_EQ(server.account_count(), 1);
    EXPECT_EQ(server.request_log().last(), "GET /me bearer");
  }
  // Every file written: the tokens are only in the owner-only store.
  QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
  int holders = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    if (!text.contains(first_token.toUtf8())) continue;
    ++holders;
    EXPECT_EQ(path, store.path());
    // ReadUser and WriteUser are Qt's bits for the current user and come along with the owner bits
    // on Unix, so they are masked out too. Whatever remains would be access for group or others,
    // or an execute bit.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                            QFileDevice::WriteUser),
              QFileDevice::Permissions());
  }
  // Without this the loop would also pass if the token had been saved nowhere. Exactly one file
  // may hold it.
  EXPECT_EQ(holders, 1);
}

TEST_F(AccountsTest, LegacyTokenKeyMovesToTheStore) {
  QFile f(dir.filePath("account.cfg"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QString base = server.base_url();
  Raw reg = raw(server, "POST", "/register", {{"username", "Old"}});
  const QString token = reg.body.value("token").toString();
  // Writes the older layout with the token in clear beside the account. It uses a really
  // registered account and this server's address, because the refresh below needs a token the
  // server accepts and the client checks which server an account belongs to.
  f.write(QString("[account]\nid=\"%1\"\nusername=\"Old\"\nserver=\"%2\"\ntoken=\"%3\"\n")
              .arg(reg.body.value("id").toString(), base, token).toUtf8());
  f.close();
  auto a = api(base);
  a->load_account();
  ASSERT_TRUE(a->has_account());
  EXPECT_EQ(a->account().token, token);
  bool done = false;
  a->refresh_me([&] { done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_FALSE(text.contains(token.toUtf8()));
  // Even the key name has to be gone, not just its value. That "Old" is still present shows the
  // account entry was kept and the file not simply emptied.
  EXPECT_FALSE(text.contains("token"));
  EXPECT_TRUE(text.contains("Old"));
  // The token under its server and account, and the account as the server's last.
  const QString id = reg.body.value("id").toString();
  EXPECT_EQ(secrets.size(), 2u);
  EXPECT_EQ(secrets.read(ServerAPI::token_key(base, id)).value_or(""), token);
  EXPECT_EQ(secrets.read(ServerAPI::last_account_key(base)).value_or(""), id);
}

// "hold" keeps the silent registration unanswered, so the second call arrives while the first is
// still under way. It must wait, then find the account already made and return its token. Two
// registrations at once would create two accounts, one of them lost to the player.
TEST_F(AccountsTest, AccountOperationsRunOneAtATime) {
  server.set_faults(QJsonObject{{"POST /register", QJsonObject{{"hold", true}}}});
  auto a = api(server.base_url());
  a->start_up(true);  // the slow silent registration
  QString second = "<none>";
  a->ensure_account("Screen Name", false, [&](const QString& t) { second = t; });
  ASSERT_TRUE(wait_for([&] { return server.held_count() == 1; }));
  // Gives the event loop another turn, so that a second request wrongly started has a chance to
  // show up before the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(count(server, "POST /register"), 1);  // the second waits its turn
  server.release_held();
  ASSERT_TRUE(wait_for([&] { return second != "<none>"; }));
  EXPECT_EQ(second, a->account().token);
  EXPECT_EQ(server.account_count(), 1);
  EXPECT_EQ(count(server, "POST /register"), 1);
}

// At 9 s the request is still pending; at 9 + 1.5 = 10.5 s it has failed, so the limit lies
// between them. No wait follows either step, so the callback has to run inside frames.step().
TEST_F(AccountsTest, TimeoutRunsOnTheClockAndFreeingResumesTheCaller) {
  server.set_faults(QJsonObject{{"POST /register", QJsonObject{{"hold", true}}}});
  auto a = api(server.base_url());
  QString token = "<none>";
  a->ensure_account("Ann", true, [&](const QString& t) { token = t; });
  ASSERT_TRUE(wait_for([&] { return server.held_count() == 1; }));
  clock.advance(9.0);
  frames.step();
  EXPECT_EQ(token, "<none>");
  clock.advance(1.5);
  frames.step();
  EXPECT_EQ(token, "");
  EXPECT_EQ(a->last_register_reason(), "unreachable");

  token = "<none>";
  a->ensure_account("Ann", true, [&](const QString& t) { token = t; });
  // Two, not one: the server still holds the first request, although the client gave up on it.
  ASSERT_TRUE(wait_for([&] { return server.held_count() == 2; }));
  // Destroying the client has to answer the waiting caller at once, with an empty token. A
  // callback that was dropped would leave that caller waiting forever.
  a.reset();
  EXPECT_EQ(token, "");
}

// Without an account, even 120 s on the clock sends nothing. Once one exists the timer starts, and
// 61 s later a single request has gone out with the token, so the interval is no longer than that.
TEST_F(AccountsTest, PresenceOnlyWithAnAccount) {
  auto a = api(server.base_url());
  a->start_up(false);
  EXPECT_FALSE(a->presence_running());
  clock.advance(120.0);
  frames.step();
  QCoreApplication::processEvents();
  EXPECT_EQ(count(server, "POST /presence"), 0);
  ensure(*a, "Ann");
  EXPECT_TRUE(a->presence_running());
  clock.advance(61.0);
  frames.step();
  ASSERT_TRUE(wait_for([&] { return count(server, "POST /presence bearer") == 1; }));
}

TEST_F(AccountsTest, LinkCodeMovesTheAccountToAnotherDevice) {
  auto a = api(server.base_url());
  ensure(*a, "Ann");
  AccountOutcome made;
  bool done = false;
  a->create_link_code([&](const AccountOutcome& o) { made = o; done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  ASSERT_TRUE(made.ok);
  EXPECT_EQ(made.expires_in, 600.0);

  QTemporaryDir other_dir;
  MemorySecretStore other_store;
  TutorialState tutorial(other_dir.filePath("tutorial.cfg"));
  ServerAPI b(server.base_url(), other_dir.filePath("account.cfg"), other_store, names, clock, frames, nullptr, nullptr,
              &tutorial);
  AccountOutcome none;
  done = false;
  b.create_link_code([&](const AccountOutcome& o) { none = o; done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  // Decided in the client: the log counts that follow still show only the first device's request.
  EXPECT_EQ(none.reason, "no_account");
  EXPECT_EQ(count(server, "POST /account/link_code bearer"), 1);  // nothing sent without an account
  EXPECT_EQ(count(server, "POST /account/link_code"), 0);

  AccountOutcome claimed;
  done = false;
  // Players type codes by hand, so a lowercase code with spaces around it must still be accepted.
  b.claim_link_code("  " + made.link_code.toLower() + " ", [&](const AccountOutcome& o) { claimed = o; done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  EXPECT_TRUE(claimed.ok) << claimed.reason.toStdString();
  EXPECT_EQ(b.account().player_id, a->account().player_id);
  EXPECT_EQ(b.account().username, "Ann");
  EXPECT_TRUE(tutorial.is_done());  // a returning player gets no tutorial match
  EXPECT_TRUE(tutorial.is_offered());
  // The refresh of the account taken over (the tournament poll that starts with it may come after).
  ASSERT_TRUE(wait_for([&] {
    // The size check protects the index: with a single line in the log, size() - 2 would be -1.
    const QStringList log = server.request_log();
    return log.last() == "GET /me bearer" || (log.size() > 1 && log[log.size() - 2] == "GET /me bearer");
  }));

  done = false;
  b.claim_link_code(made.link_code, [&](const AccountOutcome& o) { claimed = o; done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  // The code was used up by the first claim, so even the device that used it gets 404 now.
  EXPECT_EQ(claimed.code, 404);
}

TEST_F(AccountsTest, RatingChangesAndMatchXp) {
  auto a = api(server.base_url());
  ensure(*a, "Ann");
  // A duel sets elo and br_mmr together, and its qualifying_left of -2 is raised to 0. A solo
  // change sets solo_mmr and counts one more solo game. The bare 7 and the unknown kind must be
  // skipped without spoiling the entries before them.
  Dict changes = Dict::parse(R"([{"kind":"duel","after":1234.5,"qualifying_left":-2},
                                  {"kind":"solo","after":990,"qualifying_left":3}, 7, {"kind":"other","after":1}])");
  a->apply_rating_changes(changes);
  EXPECT_EQ(a->account().elo, 1234.5);
  EXPECT_EQ(a->account().br_mmr, 1234.5);
  EXPECT_EQ(a->account().qualifying_left, 0);
  EXPECT_EQ(a->account().solo_mmr, 990.0);
  EXPECT_EQ(a->account().solo_games, 1);
  EXPECT_EQ(a->account().solo_qualifying_left, 3);

  int seen = 0;
  QObject::connect(a.get(), &ServerAPI::account_progress_received, [&](const Dict&) { ++seen; });
  // An empty object means that the match brought no progress, so no signal may go out.
  a->apply_account_progress(Dict::object());
  EXPECT_EQ(seen, 0);
  a->apply_account_progress(Dict::parse(R"({"xp_after":1500,"level":2,"into":500,"need":1000,"gained":40})"));
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(dict_int(a->account().level, "xp"), 1500);
  EXPECT_EQ(dict_int(a->last_account_progress(), "gained"), 40);
  // Forgets only the last match's progress. The account keeps its level, which the next client
  // reads below.
  a->clear_account_progress();
  EXPECT_TRUE(a->last_account_progress().empty());

  // What was applied is what the next run reads.
  auto again = api(server.base_url());
  again->load_account();
  EXPECT_EQ(again->account().elo, 1234.5);
  EXPECT_EQ(again->account().solo_games, 1);
  EXPECT_EQ(dict_int(again->account().level, "level"), 2);
}

TEST_F(AccountsTest, PlatformIdentitySignsInLinksOnceAndFallsBackToRegistration) {
  Features debug;
  debug.set_allow_debug_backends(true);
  PlatformServices fake(debug, {"--platform=fake", "--platform-fake-id=42", "--platform-fake-name=Cat"},
                        dir.filePath("achievements.cfg"), nullptr, frames);
  // Stops the test if the options did not select the fake backend; every check below depends on
  // that platform.
  ASSERT_EQ(fake.backend_id(), "fake");
  {
    ServerAPI a(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames, &fake);
    QString token = "<none>";
    a.ensure_account("Ann", true, [&](const QString& t) { token = t; });
    ASSERT_TRUE(wait_for([&] { return token != "<none>"; }));
    EXPECT_FALSE(token.isEmpty());
    EXPECT_EQ(a.account().username, "Cat");  // the platform's name is proposed
    EXPECT_EQ(a.account().stores, QStringList{"fake"});
    EXPECT_EQ(count(server, "POST /account/store/login"), 1);
    EXPECT_EQ(count(server, "POST /register"), 0);
  }
  // A guest account on another device meets the same identity: linking it is
  // refused once, and the account stays.
  QTemporaryDir other;
  MemorySecretStore other_secrets;
  ServerAPI b(server.base_url(), other.filePath("account.cfg"), other_secrets, names, clock, frames, &fake);
  ensure(b, "Dog");  // the store login finds Cat's account ...
  EXPECT_EQ(b.account().username, "Cat");
  // ... so make b a plain guest and try the one-time link.
  ServerAPI c(server.base_url(), other.filePath("guest.cfg"), other_secrets, names, clock, frames, nullptr);
  ensure(c, "Dog");
  EXPECT_EQ(c.account().username, "Dog");
  AccountOutcome linked;
  bool done = false;
  // Opens the guest account that was just saved, from the same file and store, but now with the
  // platform attached. Its identity already belongs to Cat, so linking must fail and leave Dog in
  // place.
  ServerAPI d(server.base_url(), other.filePath("guest.cfg"), other_secrets, names, clock, frames, &fake);
  d.load_account();
  d.store_link([&](const AccountOutcome& o) { linked = o; done = true; });
  ASSERT_TRUE(wait_for([&] { return done; }));
  EXPECT_EQ(linked.reason, "identity_taken");
  EXPECT_EQ(linked.code, 409);
  EXPECT_EQ(d.account().username, "Dog");

  // A refused store login (the server does not know the ticket) registers instead.
  server.set_faults(QJsonObject{{"POST /account/store/login", QJsonObject{{"status", 401}, {"body", "bad_ticket"}}}});
  QTemporaryDir third;
  MemorySecretStore third_secrets;
  // Has to exist before the login is tried, since the warning is looked up in what it captured.
  LogCapture log;
  ServerAPI e(server.base_url(), third.filePath("account.cfg"), third_secrets, names, clock, frames, &fake);
  ensure(e, "Emu");
  EXPECT_EQ(e.account().username, "Emu");
  bool warned = false;
  for (const auto& line : log.texts(LogLevel::Warning)) warned |= line.find("store login refused (bad_ticket)") != std::string::npos;
  EXPECT_TRUE(warned);
}

// The page's answer and the accounts that already exist decide the result. Without a local account
// the identity signs in. With a guest account a new identity is linked to it, which keeps its id
// and name. If the identity already has its own account, the client switches to that one.
TEST_F(AccountsTest, InteractiveSignInSignsInLinksOrSwitches) {
  // The page signs Ann (identity 7) in; Dog is a guest of this device.
  const QString ann = R"({"state":"ok","signature":"fake:7:Ann","name":"Ann"})";
  struct Case {
    const char* what;
    QString page;
    bool guest_first;
    bool ann_known;  // identity 7 already has its own account
    QString want_reason, want_user;
    bool want_switch;
  } cases[] = {
      {"guest on the page", R"({"state":"guest"})", false, false, "not_signed_in", "", false},
      {"no account: sign in", ann, false, false, "", "Ann", false},
      {"guest account: link", ann, true, false, "", "Dog", false},
      {"identity has its own account: switch", ann, true, true, "", "Ann", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevServer srv;
    ASSERT_TRUE(srv.start(0, {}));
    QString ann_id;
    // Uses the same ticket as the page's signature, so the sign-in below finds identity 7 already
    // owned. The id is kept to prove that the switch lands on this very account.
    if (c.ann_known) ann_id = raw(srv, "POST", "/account/store/login", {{"provider", "yandex"}, {"ticket", "fake:7:Ann"}}).body.value("id").toString();
    ScriptedPage page;
    page.answers.push_back(c.page);
    Features web;
    web.set("yandex", true);
    PlatformServices yandex(web, {}, dir.filePath("achievements.cfg"), &page, frames);
    ASSERT_EQ(yandex.backend_id(), "yandex");
    QTemporaryDir d;
    MemorySecretStore store;
    TutorialState tutorial(d.filePath("tutorial.cfg"));
    QString guest_id;
    // Made without a platform so that the account starts with no identity. The client below then
    // loads it from the same file and store.
    if (c.guest_first) {
      ServerAPI plain(srv.base_url(), d.filePath("account.cfg"), store, names, clock, frames);
      ensure(plain, "Dog");
      guest_id = plain.account().player_id;
    }
    ServerAPI a(srv.base_url(), d.filePath("account.cfg"), store, names, clock, frames, &yandex, nullptr, &tutorial);
    a.load_account();
    // Starts empty, so the wait can tell "no answer yet" from an outcome that reports failure.
    std::optional<AccountOutcome> out;
    a.store_sign_in([&](const AccountOutcome& o) { out = o; });
    ASSERT_TRUE(wait_for([&] { return out.has_value(); }));
    EXPECT_EQ(out->reason, c.want_reason);
    ASSERT_EQ(page.calls.size(), 1u);
    EXPECT_TRUE(page.calls[0].second);  // the interactive sign-in
    if (!c.want_reason.isEmpty()) {
      EXPECT_FALSE(a.has_account());
      // A page that answers "guest" ends the attempt locally, before any request to the server.
      EXPECT_EQ(srv.request_log().size(), 0);
      continue;
    }
    EXPECT_TRUE(out->ok);
    EXPECT_EQ(a.account().username, c.want_user);
    EXPECT_TRUE(a.account().stores.contains("yandex"));
    // Only a switch takes over an account from elsewhere, whose player needs no tutorial. Signing
    // in or linking for the first time leaves it open.
    EXPECT_EQ(tutorial.is_done(), c.want_switch);
    const QString want_id = c.want_switch ? ann_id : c.guest_first ? guest_id : a.account().player_id;
    EXPECT_EQ(a.account().player_id, want_id);
  }
}

TEST_F(AccountsTest, LeagueServiceHearsEveryAccountRatingAndFetchesItsOwn) {
  const auto locale = packaged_locale(dir);
  const I18nManager& i18n = *locale;
  ProfileManager profile(dir.filePath("profile.save"));
  RankedManager ranked(QString(QUORVAL_CONTENT) + "/data/rules.json", profile, i18n);
  ServerAPI a(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames, nullptr, &ranked);
  // The two need each other: the client passes every account's ratings to the league service, and
  // the service fetches its own through the client.
  ranked.set_server(&a);
  int told = 0;
  QObject::connect(&ranked, &RankedManager::elo_updated, [&](int) { ++told; });
  ranked.fetch_player_elo();  // no account: nothing is sent
  EXPECT_FALSE(ranked.fetch_running());
  EXPECT_EQ(ranked.online_qualifying_left(), 0);

  server.set_faults(QJsonObject{{"POST /register", QJsonObject{{"status", 200}, {"times", 1},
      {"body", QJsonObject{{"token", "t1"}, {"id", "p_1"}, {"username", "Ann"}, {"elo", 1180.7}, {"qualifying_left", 2}}}}}});
  ensure(a, "Ann");
  EXPECT_EQ(told, 1);
  // The ways of arrival differ: a rating that comes with the account is cut, 1180.7 to 1180, while
  // a fetched one is rounded, 1260.5 to 1261.
  EXPECT_EQ(ranked.current_elo(), 1180);  // cut to a whole number
  EXPECT_EQ(profile.mmr, 1180);
  EXPECT_EQ(ranked.online_qualifying_left(), 2);

  // The answer is scripted and also held back, which keeps the first fetch running long enough for
  // the second call to meet it.
  server.set_faults(QJsonObject{{"GET /me", QJsonObject{{"hold", true}, {"status", 200}, {"times", 1},
      {"body", QJsonObject{{"elo", 1260.5}, {"qualifying_left", -4}, {"solo_qualifying_left", 3}}}}}});
  ranked.fetch_player_elo();
  ASSERT_TRUE(wait_for([&] { return server.held_count() == 1; }));
  LogCapture log;
  ranked.fetch_player_elo();  // one at a time
  EXPECT_TRUE(log.contains(LogLevel::Warning, "RankedManager: failed to start ELO fetch (error 2)."));
  server.release_held();
  ASSERT_TRUE(wait_for([&] { return !ranked.fetch_running(); }));
  EXPECT_EQ(ranked.current_elo(), 1261);  // rounded
  EXPECT_EQ(a.account().qualifying_left, 0);
  EXPECT_EQ(a.account().solo_qualifying_left, 3);
  // One request for two calls: the second fetch was refused with a warning and did not disturb the
  // first.
  EXPECT_EQ(count(server, "GET /me bearer"), 1);

  server.set_faults(QJsonObject{{"GET /me", QJsonObject{{"status", 500}}}});
  ranked.fetch_player_elo();
  ASSERT_TRUE(wait_for([&] { return !ranked.fetch_running(); }));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "RankedManager: ELO fetch failed (result 0, HTTP 500)."));
  // A failed fetch leaves the last known rating in place and must not fall back to a default.
  EXPECT_EQ(ranked.current_elo(), 1261);
}

}  // namespace
