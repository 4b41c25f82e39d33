// The program's own wiring of the game server's client: a first run with a
// display gets a guest account on the server it is pointed at, the next run
// reuses it.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../app/journal_player.h"
#include "core/paths.h"
#include "../tools/devserver/event_wait.h"
#include "dev_server.h"
#include "data/hero_database.h"
#include "match/game_manager.h"
#include "program/program.h"
#include "ui/table/game_board.h"
#include "ui/table/phase_flow_services.h"

namespace {

// A program pointed at the server, signing in at start, with recorded sounds.
Program::Options account_options(const DevServer& server, std::vector<std::string>* played,
                                 std::vector<std::string> more_args = {}) {
  Program::Options options;
  options.threaded_bots = false;
  options.player_factory = [played](AudioManager::Role) { return std::make_unique<JournalPlayer>(played); };
  options.args = {"--online-server=" + server.base_url().toStdString()};
  options.args.insert(options.args.end(), more_args.begin(), more_args.end());
  options.sign_in_at_start = true;
  return options;
}

TEST(ProgramAccount, FirstRunRegistersAGuestAndTheNextReusesIt) {
  QTemporaryDir user_data;
  ASSERT_TRUE(user_data.isValid());
  Paths::set_user_data(user_data.path().toStdString());
  DevServer server;
  ASSERT_TRUE(server.start(0, {}));
  std::vector<std::string> played;
  Program::Options options = account_options(server, &played);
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

    // The match's account links are the program's client.
    GameManagerLinks& links = program.match().match()->links();
    ASSERT_TRUE(links.has_account);
    EXPECT_TRUE(links.has_account());
    program.server().apply_account_progress(Dict{{"xp_after", 10}, {"gained", 10}});
    ASSERT_FALSE(program.server().last_account_progress().empty());
    const auto heroes = program.content().heroes()->get_all_hero_data();
    ASSERT_FALSE(heroes.empty());
    program.scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                     {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id},
                                     {"enemy_hero", heroes.back().id}});
    EXPECT_TRUE(program.server().last_account_progress().empty());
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
  std::vector<std::string> played;
  Program::Options options =
      account_options(server, &played, {"--platform=fake", "--platform-fake-id=9", "--platform-fake-name=Lynx"});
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
