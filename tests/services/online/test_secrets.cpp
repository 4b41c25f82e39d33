// The account token rides only while an account is held; the resume token
// lives only in the secret store beside its address; the lobby member token
// is never written anywhere.
#include <QDirIterator>
#include <QFile>

#include "core/config_file.h"
#include "core/log.h"
#include "online_fixture.h"

namespace {

// The token of each request that carries one, by type.
std::map<std::string, std::string> tokens_sent(const FakeSocket& s) {
  std::map<std::string, std::string> out;
  for (const Dict& d : s.sent)
    if (d["payload"].contains("token")) out[dict_str(d, "type")] = dict_str(d["payload"], "token");
  return out;
}

void send_every_token_request(OnlineClient& c) {
  c.find_match("Ann", "acct");
  c.create_lobby("Ann", "", "acct");
  c.join_lobby("ABCDEF", "player", "Ann", "", "acct");
  c.spectate_friend("bo", "acct");
  c.tournament_hello("acct");
  c.tournament_ready("t1", "acct");
}

}  // namespace

TEST(OnlineSecrets, TheAccountTokenRidesOnlyWhileAnAccountIsHeld) {
  for (bool account : {false, true}) {
    SCOPED_TRACE(account);
    OnlineHarness h;
    h.account.account = account;
    h.open_connection();
    send_every_token_request(*h.client);
    const std::string expected = account ? "acct" : "";
    std::map<std::string, std::string> want = {{"find_match", expected},  {"create_lobby", expected},
                                               {"join_lobby", expected},  {"spectate_friend", expected},
                                               {"tournament_ready", expected}};
    if (account) want["tournament_hello"] = "acct";  // not sent at all without one
    EXPECT_EQ(tokens_sent(h.sock()), want);
  }
}

// Every file the client wrote over a match and a lobby: the resume token
// only in the secret store, the member token nowhere.
TEST(OnlineSecrets, NoFileButTheSecretStoreHoldsATokenAndNoneTheMemberToken) {
  OnlineHarness h;
  const QString secret_path = h.dir.filePath("secrets/tokens.json");
  FileSecretStore secrets(secret_path);
  OnlineClient::Deps deps{h.sockets, h.clock, h.frames, secrets, h.account, h.version, h.dir.path(),
                          {"--online-server=ws://127.0.0.1:9/ws"}, {}, nullptr};
  h.client = std::make_unique<OnlineClient>(deps);
  h.enter_lobby("ABCDEF", "MEMBER-SECRET-4711");
  h.sock().push(msg("online_match_started", Dict{{"room_id", "room-1"}, {"resume_token", "RESUME-SECRET-0815"}}));
  h.frame();
  h.sock().drop();  // a drop in the lobby match refreshes the record
  h.frame();
  ASSERT_TRUE(h.client->is_reconnecting());

  int files = 0;
  for (QDirIterator it(h.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    ++files;
    EXPECT_FALSE(content.contains("MEMBER-SECRET-4711")) << path.toStdString();
    if (path != secret_path) {
      EXPECT_FALSE(content.contains("RESUME-SECRET-0815")) << path.toStdString();
    }
  }
  EXPECT_EQ(files, 2);
  ConfigFile record;
  ASSERT_EQ(record.load(h.dir.filePath(ResumeStore::FILE_NAME).toStdString()), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(record.keys(ResumeStore::SECTION), (std::vector<std::string>{"room_id", "url", "deadline_unix"}));
  EXPECT_EQ(record.get_str(ResumeStore::SECTION, "url"), "ws://127.0.0.1:9/ws");
}

// The address in the plain file was changed: the token must not go there.
TEST(OnlineSecrets, ATamperedRecordAddressDeletesTheRecordAndSendsNothing) {
  OnlineHarness h;
  ResumeStore store(h.dir.filePath(ResumeStore::FILE_NAME), h.secrets);
  ASSERT_TRUE(store.save({"room-1", "ws://127.0.0.1:9/ws", "tok-1", h.clock.unix_seconds() + 30}));
  const std::string path = h.dir.filePath(ResumeStore::FILE_NAME).toStdString();
  ASSERT_TRUE(ConfigFile::update_key(path, ResumeStore::SECTION, "url", "ws://collector.example:80/ws"));
  SignalLog log(h.client.get());
  LogCapture quiet;
  h.client->start_up();
  for (int i = 0; i < 10; ++i) h.step_ms(500);
  EXPECT_EQ(h.sockets.count(), 0);
  EXPECT_TRUE(log.fired().empty());
  EXPECT_FALSE(h.client->has_pending_resume());
  EXPECT_FALSE(h.record_on_disk());
  EXPECT_FALSE(h.secrets.read(ResumeStore::SECRET_KEY));
}

TEST(OnlineSecrets, WatchingWritesNoRecordAndTakesNoToken) {
  OnlineHarness h;
  h.open_connection();
  ASSERT_TRUE(h.client->begin_spectating(Dict{{"room_id", "w"}}));
  h.sock().push(msg("online_match_started", Dict{{"room_id", "w"}, {"resume_token", "tok"}}));
  h.sock().push(msg("match_resumed", Dict{{"resume_token", "tok2"}}));
  h.frame();
  EXPECT_EQ(h.client->resume_token(), "");
  EXPECT_FALSE(h.record_on_disk());
  EXPECT_EQ(h.secrets.size(), 0u);
}
