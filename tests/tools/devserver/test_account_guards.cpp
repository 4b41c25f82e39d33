// What the account side keeps and refuses: wrong link codes counted per
// address and per code, link codes kept as hashes in a private file, names
// that are the same for a reader taken once, mixed scripts refused, and a
// request log of bounded length.
#include <QFile>
#include <QJsonDocument>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "dev_server.h"
#include "http_raw.h"
#include "tcp_client.h"

namespace {

QByteArray code_body(const QString& code) { return R"({"code":")" + code.toUtf8() + R"("})"; }

int claim_from(DevServer& server, const QString& address, const QString& code) {
  TcpClient c(server.port(), address);
  return c.request("POST", "/account/claim", code_body(code));
}

TEST(Registrations, OneAddressCreatesOnlySoManyAccountsAWindow) {
  qint64 now = 0;
  DevServerOptions o;
  o.registrations_per_address = 3;
  o.registration_window_ms = 600'000;
  o.clock = [&] { return now; };
  DevServer server(o);
  ASSERT_TRUE(server.start(0, {}));
  const auto register_from = [&](const QString& address, const QString& name) {
    TcpClient c(server.port(), address);
    const int status = c.request("POST", "/register", R"({"username":")" + name.toUtf8() + R"("})");
    return std::make_pair(status, QJsonDocument::fromJson(c.body()).object().value("detail").toString());
  };
  const auto store_login_from = [&](const QString& address, const QString& ticket) {
    TcpClient c(server.port(), address);
    return c.request("POST", "/account/store/login", R"({"provider":"fake","ticket":")" + ticket.toUtf8() + R"("})");
  };
  EXPECT_EQ(register_from("127.0.0.2", "First").first, 200);
  EXPECT_EQ(register_from("127.0.0.2", "Second").first, 200);
  // A refused name costs nothing; a store identity seen the first time is an account like any.
  EXPECT_EQ(register_from("127.0.0.2", "x").first, 422);
  EXPECT_EQ(store_login_from("127.0.0.2", "fake:id1:Third"), 200);
  const auto refused = register_from("127.0.0.2", "Fourth");
  EXPECT_EQ(refused.first, 429);
  EXPECT_EQ(refused.second, "too_many_registrations");
  EXPECT_EQ(store_login_from("127.0.0.2", "fake:id2:Fifth"), 429);
  // A known identity still signs in, and another address registers as if nothing happened.
  EXPECT_EQ(store_login_from("127.0.0.2", "fake:id1:Third"), 200);
  EXPECT_EQ(register_from("127.0.0.3", "Elsewhere").first, 200);
  // Once the window has passed the address may again.
  now += 600'000;
  EXPECT_EQ(register_from("127.0.0.2", "Fourth").first, 200);
  EXPECT_EQ(server.account_count(), 5);
}

TEST(LinkCodeClaims, WrongCodesLockTheirAddressAndTheCodeTriedNotEveryone) {
  qint64 now = 0;
  DevServerOptions o;
  o.clock = [&] { return now; };
  DevServer server(o);
  ASSERT_TRUE(server.start(0, {}));
  const QString token = raw(server, "POST", "/register", {{"username", "Owner"}}).body.value("token").toString();
  const QString code = raw(server, "POST", "/account/link_code", {}, token).body.value("code").toString();
  ASSERT_EQ(code.size(), 8);

  // Five wrong codes from one address lock that address, whatever code it tries next.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(claim_from(server, "127.0.0.2", QString("WRONG%1AA").arg(i)), 404) << i;
  EXPECT_EQ(claim_from(server, "127.0.0.2", "WRONG9AA"), 429);
  EXPECT_EQ(claim_from(server, "127.0.0.2", code), 429);
  // Another address claims the live code as if nothing happened.
  EXPECT_EQ(claim_from(server, "127.0.0.3", "  " + code.toLower()), 200);

  // One code tried from five addresses is locked for every address; other codes are not.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(claim_from(server, QString("127.0.1.%1").arg(i + 1), "GUESSED2"), 404) << i;
  EXPECT_EQ(claim_from(server, "127.0.2.1", "GUESSED2"), 429);
  EXPECT_EQ(claim_from(server, "127.0.2.1", "GUESSED3"), 404);

  // The locks last the window, not the server's life.
  now += DevServerOptions{}.claim_window_ms + 1;
  EXPECT_EQ(claim_from(server, "127.0.0.2", "WRONG9AA"), 404);
  EXPECT_EQ(claim_from(server, "127.0.2.2", "GUESSED2"), 404);
}

TEST(AccountFile, IsPrivateAndKeepsNoLinkCodeInClear) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fresh = dir.filePath("fresh.sqlite"), old = dir.filePath("old.sqlite");
  // A file of the earlier layout, readable by all, with a live code in clear.
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old_layout");
    db.setDatabaseName(old);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE link_codes (code TEXT PRIMARY KEY, account_id TEXT NOT NULL, expires INTEGER NOT NULL)"));
    ASSERT_TRUE(q.exec("INSERT INTO link_codes VALUES ('OLDCLEAR', 'p_1', 99999999999)"));
    db.close();
  }
  QSqlDatabase::removeDatabase("old_layout");
  ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ReadOther));
  for (const QString& path : {fresh, old}) {
    SCOPED_TRACE(path.toStdString());
    QString code;
    {
      DevServer server;
      ASSERT_TRUE(server.start(0, path));
      const QString token = raw(server, "POST", "/register", {{"username", "Keeper"}}).body.value("token").toString();
      code = raw(server, "POST", "/account/link_code", {}, token).body.value("code").toString();
      ASSERT_EQ(code.size(), 8);
      EXPECT_EQ(raw(server, "POST", "/account/claim", {{"code", "OLDCLEAR"}}).code, 404);
      EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.readAll();
      EXPECT_FALSE(bytes.contains(code.toLatin1()));
      EXPECT_FALSE(bytes.contains("OLDCLEAR"));
    }
    // The code still claims its account after a restart: its hash is kept.
    DevServer again;
    ASSERT_TRUE(again.start(0, path));
    EXPECT_EQ(raw(again, "POST", "/account/claim", {{"code", code}}).code, 200);
  }
}

TEST(AccountNames, NamesTheSameForAReaderAreOneAccountAndScriptsDoNotMix) {
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  struct Case {
    QString name;
    int status;
    const char* detail;
  } cases[] = {
      {"Äxe", 200, ""},
      {"äxe", 409, "username_taken"},
      {"ÄXE", 409, "username_taken"},
      {QString("A\u0308xe"), 409, "username_taken"},  // the same letters, decomposed
      {"Straße", 200, ""},
      {"STRASSE", 409, "username_taken"},
      {QString::fromUtf8("\uFF22\uFF4F\uFF4C\uFF44 Fox"), 200, ""},  // full-width
      {"bold fox", 409, "username_taken"},
      {QString::fromUtf8("P\u0430ypal"), 422, "mixed_scripts"},  // a Cyrillic a among Latin letters
      {QString::fromUtf8("\u0391lpha"), 422, "mixed_scripts"},   // a Greek capital alpha
      {"Paypal", 200, ""},
      {QString::fromUtf8("Иван Петров"), 200, ""},
      {QString::fromUtf8("ИВАН ПЕТРОВ"), 409, "username_taken"},
      {QString::fromUtf8("山田たろう"), 200, ""},  // Han with Hiragana is one writing
      {QString::fromUtf8("김민수"), 200, ""},
      {"Calm Owl 12", 200, ""},
      {"player_1234", 200, ""},
      {"x", 422, "invalid_username"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const Raw r = raw(server, "POST", "/register", {{"username", c.name}});
    EXPECT_EQ(r.code, c.status);
    if (*c.detail) {
      EXPECT_EQ(r.body.value("detail").toString().toStdString(), c.detail);
    }
  }
  // A rename meets the same rule; an account may change the case of its own name.
  const QString token = raw(server, "POST", "/register", {{"username", "Renamer"}}).body.value("token").toString();
  EXPECT_EQ(raw(server, "PATCH", "/me", {{"username", "STRASSE"}}, token).code, 409);
  EXPECT_EQ(raw(server, "PATCH", "/me", {{"username", QString::fromUtf8("R\u0435namer")}}, token).code, 422);
  EXPECT_EQ(raw(server, "PATCH", "/me", {{"username", "RENAMER"}}, token).code, 200);
}

TEST(AccountNames, AFileFromBeforeTheNameKeyGetsItsKeys) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("accounts.sqlite");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "before_keys");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE accounts (id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                       " elo REAL NOT NULL DEFAULT 1000, br_mmr REAL NOT NULL DEFAULT 1000, solo_mmr REAL NOT NULL DEFAULT 1000,"
                       " solo_games INTEGER NOT NULL DEFAULT 0, qualifying_left INTEGER NOT NULL DEFAULT 5,"
                       " solo_qualifying_left INTEGER NOT NULL DEFAULT 5, xp INTEGER NOT NULL DEFAULT 0, last_seen INTEGER)"));
    ASSERT_TRUE(q.exec(QString::fromUtf8("INSERT INTO accounts (id, username) VALUES ('p_1', 'Äxe')")));
    db.close();
  }
  QSqlDatabase::removeDatabase("before_keys");
  DevServer server;
  QString error;
  ASSERT_TRUE(server.start(0, path, &error)) << error.toStdString();
  EXPECT_EQ(raw(server, "POST", "/register", {{"username", QString::fromUtf8("äXE")}}).code, 409);
  EXPECT_EQ(server.usernames(), QStringList{QString::fromUtf8("Äxe")});
}

TEST(RequestLog, KeepsOnlyTheLatestLines) {
  DevServerOptions o;
  o.log_lines = 3;
  DevServer server(o);
  ASSERT_TRUE(server.start(0, {}));
  for (const char* path : {"/a", "/b", "/c", "/d", "/e"}) EXPECT_EQ(raw(server, "GET", path).code, 404);
  EXPECT_EQ(server.request_log(), (QStringList{"GET /c", "GET /d", "GET /e"}));
}

}  // namespace
