// The program's own wiring of the game server's client: a first run with a
// display gets a guest account on the server it is pointed at, the next run
// reuses it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "../app/journal_player.h"
#include "core/paths.h"
#include "dev_server.h"
#include "program/program.h"

namespace {

template <class F>
bool wait_for(F cond) {
  QTimer wake;
  wake.start(20);
  QElapsedTimer spent;
  spent.start();
  while (!cond() && spent.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return cond();
}

TEST(ProgramAccount, FirstRunRegistersAGuestAndTheNextReusesIt) {
  QTemporaryDir user_data;
  ASSERT_TRUE(user_data.isValid());
  Paths::set_user_data(user_data.path().toStdString());
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  Program::Options options;
  options.threaded_bots = false;
  std::vector<std::string> played;
  options.player_factory = [&played](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
  options.args = {"--online-server=" + server.base_url().toStdString()};
  options.sign_in_at_start = true;
  QString first_id;
  {
    Program program(options);
    program.start(false);
    ASSERT_TRUE(wait_for([&] { return program.server().has_account(); }));
    first_id = program.server().account().player_id;
    EXPECT_EQ(server.usernames(), QStringList{program.server().account().username});
  }
  {
    Program program(options);
    program.start(false);
    EXPECT_TRUE(program.server().has_account());
    ASSERT_TRUE(wait_for([&] { return server.request_log().size() == 2; }));
    EXPECT_EQ(server.request_log().last(), "GET /me bearer");
    EXPECT_EQ(program.server().account().player_id, first_id);
  }
  EXPECT_EQ(server.account_count(), 1);
  Paths::set_user_data("");
}

TEST(ProgramAccount, TheProgramsPlatformSignsInWithTheFakeIdentity) {
  QTemporaryDir user_data;
  ASSERT_TRUE(user_data.isValid());
  Paths::set_user_data(user_data.path().toStdString());
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  Program::Options options;
  options.threaded_bots = false;
  std::vector<std::string> played;
  options.player_factory = [&played](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
  options.args = {"--online-server=" + server.base_url().toStdString(), "--platform=fake",
                  "--platform-fake-id=9", "--platform-fake-name=Lynx"};
  options.sign_in_at_start = true;
  for (bool debug : {true, false}) {
    Features f;
    f.set_allow_debug_backends(debug);
    options.features = f;
    QTemporaryDir run_dir;
    Paths::set_user_data(run_dir.path().toStdString());
    Program program(options);
    EXPECT_EQ(program.platform().backend_id(), debug ? "fake" : "none");
    program.start(false);
    ASSERT_TRUE(wait_for([&] { return program.server().has_account(); }));
    if (debug) {
      EXPECT_EQ(program.server().account().username, "Lynx");
    } else {
      EXPECT_NE(program.server().account().username, "Lynx");
    }
  }
  EXPECT_EQ(server.request_log().count("POST /account/store/login"), 1);
  Paths::set_user_data("");
}

}  // namespace
