// The program's start with damaged user files: the main menu comes up, each
// damaged file is kept aside whole and the player is told; the online
// account survives a damaged account.cfg, a moved user-data folder and an
// older version's token key, and when it is truly lost the player hears of
// it before a new guest is registered.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include <sys/stat.h>

#include "../services/app/journal_player.h"
#include "../tools/devserver/event_wait.h"
#include "core/config_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "dev_server.h"
#include "program/wiring_user_files.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/menu/name_dialog.h"
#include "program/program.h"
#include "services/app/clock.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path& p) { return FileIO::read(p.string()).data; }

// The texts of the toasts standing now.
std::vector<std::string> toast_texts(Program& program) {
  std::vector<std::string> out;
  for (const QPointer<ToastHolder>& t : program.notifications().active_toasts())
    if (t && t->label()) out.push_back(t->label()->text().toStdString());
  return out;
}

bool any_names(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// The program started offline over a user-data folder of the test's.
class ProgramUserFiles : public ::testing::Test {
 protected:
  void TearDown() override {
    program.reset();
    Paths::set_user_data("");
  }
  void start(const fs::path& folder) {
    program.reset();
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(folder.string());
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    options.wall_clock = &time;
    options.random_seed = 3;
    options.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    program = std::make_unique<Program>(options);
    program->start(false);
    for (int i = 0; i < 5; ++i) {
      time.advance(FrameClock::FRAME_SECONDS);
      program->frames().step();
      QCoreApplication::processEvents();
    }
  }
  ManualClock time{1000.0};
  std::unique_ptr<Program> program;
  std::vector<std::string> played;
  LogCapture quiet;
};

}  // namespace

TEST_F(ProgramUserFiles, ADamagedFileAtStartIsKeptAsideAndThePlayerIsTold) {
  struct Case {
    const char* file;
    std::string text;  // "" with fifo: a FIFO stands there
    bool fifo = false;
    bool folder = false;  // a folder stands where the file belongs
  } cases[] = {
      {"profile.save", R"({"player_name":"Ann","mmr":1500,"wins":12)"},
      {"profile.save", R"({"player_name":["Ann"],"mmr":1500})"},
      {"account.cfg", "[account]\nid=[\"p_1\"]\nusername=\"Ann\"\n"},
      {"tutorial.cfg", "[tutorial]\ndone=true\n" + std::string(2 << 20, '#')},
      {"settings.cfg", "", true},
      {"secrets/account_tokens.json", std::string(100, '[') + std::string(100, ']')},
      {"achievements.cfg", "[achievements]\nfirst_win=\"yes\"\n"},
      {"online_resume.cfg", "[resume]\nroom_id=\"r1\"\ndeadline_unix=\"soon\"\n"},
      {"campaign_save.json", R"({"campaign_gold": 4242, "unlocked_chapters": ["prologue", "chapter_1"])"},
      {"campaign_save.json", std::string(100000, '{')},
      {"history/index.json", "[{\"id\": \"m1\"}, {\"id\": \"m2\"}"},
      {"trials.cfg", "[won]\ntrial_first_blood=\"yes\n"},
      {"profile.save", "", false, true},
      {"secrets/account_tokens.json", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text.substr(0, 40));
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / c.file;
    if (c.fifo) {
      fs::create_directories(path.parent_path());
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (c.folder) {
      fs::create_directories(path);
    } else {
      write(path, c.text);
    }
    start(dir.path().toStdString());
    ASSERT_TRUE(program->scenes().current_scene());
    EXPECT_EQ(program->scenes().current_scene()->objectName(), "MainMenuUI");
    ASSERT_TRUE(program->user_files().was_kept(c.file));
    const fs::path aside = path.string() + ".bad";
    if (c.fifo) {
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside)));
    } else if (c.folder) {
      EXPECT_TRUE(fs::is_directory(aside));
    } else {
      EXPECT_EQ(read(aside), c.text);
    }
    EXPECT_TRUE(any_names(toast_texts(*program), c.file));
    program.reset();
  }
}

TEST_F(ProgramUserFiles, SoundFilesAreLeftAloneAndNothingIsTold) {
  QTemporaryDir dir;
  const fs::path root(dir.path().toStdString());
  write(root / "profile.save", R"({"player_name":"Ann","name_chosen":true,"mmr":1500,"wins":12,"defeats":3})");
  write(root / "tutorial.cfg", "[tutorial]\noffered=true\ndone=true\n");
  start(root);
  EXPECT_TRUE(program->user_files().kept().empty());
  EXPECT_FALSE(any_names(toast_texts(*program), ".bad"));
  EXPECT_EQ(program->profile().player_name, "Ann");
  EXPECT_EQ(program->profile().wins, 12);
  EXPECT_FALSE(fs::exists(root / "profile.save.bad"));
}

namespace {

// Runs of the program against one development server, each over a user-data
// folder the test names.
class ProgramAccountFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }
  void TearDown() override {
    // A failed run shows what the program logged: the account's steps are told only there.
    if (HasFailure())
      for (const LogCapture::Line& line : quiet.lines()) std::cerr << Log::level_name(line.level) << ": " << line.text << "\n";
    if (HasFailure())
      for (const QString& line : server.request_log()) std::cerr << "server: " << line.toStdString() << "\n";
    Paths::set_user_data("");
  }

  // with_display: a run with a display, which asks a new player's name.
  std::unique_ptr<Program> run(const fs::path& folder, bool with_display = false) {
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(folder.string());
    Program::Options options;
    if (with_display) options.headless = false;
    options.threaded_bots = false;
    options.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    options.args = {"--online-server=" + server.base_url().toStdString()};
    options.sign_in_at_start = true;
    options.keyring = false;
    auto program = std::make_unique<Program>(options);
    QObject::connect(&program->server(), &ServerAPI::account_replaced, &program->server(),
                     [this](const QString& reason, const QString&) {
                       replaced.push_back({reason.toStdString(), server.account_count()});
                     });
    program->start(false);
    // A run with a display draws the menu's first frame at once, before the
    // new account's answer is in; the name prompt comes at that frame's end.
    if (with_display) {
      EXPECT_TRUE(wait_for([&] { return qobject_cast<MainMenuUI*>(program->scenes().current_scene()) != nullptr; }));
      program->frames().step();
    }
    EXPECT_TRUE(wait_for([&] { return program->server().has_account(); }))
        << "registration: " << program->server().last_register_reason().toStdString();
    return program;
  }
  // The first run's account, made in the folder.
  QString first_account(const fs::path& folder) {
    auto program = run(folder);
    return program->server().account().player_id;
  }

  QTemporaryDir dirs;
  fs::path folder() const { return fs::path(dirs.path().toStdString()) / "user"; }
  DevServer server;
  std::vector<std::string> played;
  std::vector<std::pair<std::string, int>> replaced;  // reason, accounts on the server when said
  LogCapture quiet;
};

}  // namespace

// account.cfg damaged or gone: the secret store names the server's last
// account and keeps its token, so no new guest is made and nothing is said.
TEST_F(ProgramAccountFiles, ADamagedOrLostAccountFileKeepsTheAccount) {
  const QString id = first_account(folder());
  ASSERT_FALSE(id.isEmpty());
  for (const char* damage : {"truncated", "wrong types", "gone"}) {
    SCOPED_TRACE(damage);
    const fs::path cfg = folder() / ACCOUNT_FILE;
    const std::string text = read(cfg);
    if (std::string(damage) == "truncated") write(cfg, text.substr(0, text.size() / 2) + "\n[acc");
    else if (std::string(damage) == "wrong types") write(cfg, "[account]\nid=[1]\nserver=7\nusername={}\n");
    else fs::remove(cfg);
    auto program = run(folder());
    EXPECT_EQ(program->server().account().player_id, id);
    EXPECT_EQ(server.account_count(), 1);
    EXPECT_TRUE(replaced.empty());
  }
}

// The token is keyed by the server and the account, not by where the folder stands.
TEST_F(ProgramAccountFiles, AMovedUserDataFolderKeepsTheAccount) {
  const QString id = first_account(folder());
  const fs::path moved = fs::path(dirs.path().toStdString()) / "moved";
  fs::rename(folder(), moved);
  auto program = run(moved);
  EXPECT_EQ(program->server().account().player_id, id);
  EXPECT_EQ(server.account_count(), 1);
  EXPECT_TRUE(replaced.empty());
}

// A token an older version kept under the path of account.cfg is read once
// and moved to its new key.
TEST_F(ProgramAccountFiles, ATokenUnderTheOlderKeyIsMovedOnce) {
  QString id, token;
  {
    auto program = run(folder());
    id = program->server().account().player_id;
    token = program->server().account().token;
  }
  const fs::path tokens = folder() / ACCOUNT_TOKENS_FILE;
  const std::string legacy_key = (folder() / ACCOUNT_FILE).string() + "|" + server.base_url().toStdString();
  write(tokens, Dict{{legacy_key, token.toStdString()}}.dump());
  ::chmod(tokens.c_str(), 0600);
  {
    auto program = run(folder());
    EXPECT_EQ(program->server().account().player_id, id);
    EXPECT_EQ(program->server().account().token, token);
  }
  const Dict stored = Dict::parse(read(tokens));
  EXPECT_FALSE(stored.contains(legacy_key));
  EXPECT_EQ(dict_str(stored, ServerAPI::token_key(server.base_url(), id).toStdString()), token.toStdString());
  EXPECT_EQ(server.account_count(), 1);
  EXPECT_TRUE(replaced.empty());
}

// The token store damaged: the file is kept aside, and the player is told
// before the new guest is registered.
TEST_F(ProgramAccountFiles, ALostTokenIsToldBeforeANewGuestIsMade) {
  first_account(folder());
  const fs::path tokens = folder() / ACCOUNT_TOKENS_FILE;
  const std::string text = read(tokens);
  // Cut inside its first entry: nothing of it reads.
  write(tokens, text.substr(0, 12));
  auto program = run(folder());
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].first, "files_damaged");
  EXPECT_EQ(replaced[0].second, 1);  // said while the old account was the only one
  EXPECT_EQ(server.account_count(), 2);
  EXPECT_EQ(read(tokens.string() + ".bad"), text.substr(0, 12));
  const std::string notice = replaced_account_notice("files_damaged", "", program->content().i18n());
  EXPECT_TRUE(any_names(toast_texts(*program), notice));

  // A token gone without a trace of damage: the account's name is said.
  program.reset();
  replaced.clear();
  fs::remove(tokens);
  program = run(folder());
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].first, "token_missing");
  EXPECT_EQ(server.account_count(), 3);
}

// The token store cut short after the account's token: the token still
// reads, so the account is kept; the damaged file is kept aside all the same.
TEST_F(ProgramAccountFiles, ATokenStoreCutAfterTheTokenKeepsTheAccount) {
  const QString id = first_account(folder());
  const fs::path tokens = folder() / ACCOUNT_TOKENS_FILE;
  const std::string text = read(tokens);
  const std::string key = ServerAPI::token_key(server.base_url(), id).toStdString();
  const size_t after = text.find("\",", text.find(key) + key.size() + 3);
  ASSERT_NE(after, std::string::npos) << "the token is not the store's last entry";
  write(tokens, text.substr(0, after + 4));
  auto program = run(folder());
  EXPECT_EQ(program->server().account().player_id, id);
  EXPECT_EQ(server.account_count(), 1);
  EXPECT_TRUE(replaced.empty());
  EXPECT_EQ(read(tokens.string() + ".bad"), text.substr(0, after + 4));
}

// account.cfg names the same server spelled another way: the account is
// kept. One of another server is kept for that server, and the player hears
// why this one gets a guest.
TEST_F(ProgramAccountFiles, TheServerIsComparedByItsAddressNotItsSpelling) {
  QString id;
  std::string name;
  {
    auto first = run(folder());
    id = first->server().account().player_id;
    name = first->server().account().username.toStdString();
  }
  const fs::path cfg = folder() / ACCOUNT_FILE;
  const std::string base = server.base_url().toStdString();
  for (const std::string& spelling : {base + "/", base + "//", "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/"}) {
    SCOPED_TRACE(spelling);
    ConfigFile file;
    ASSERT_EQ(file.load(cfg.string()), ConfigFile::LoadStatus::Ok);
    file.set("account", "server", spelling);
    ASSERT_TRUE(file.save(cfg.string()));
    auto program = run(folder());
    EXPECT_EQ(program->server().account().player_id, id);
    EXPECT_EQ(server.account_count(), 1);
    EXPECT_TRUE(replaced.empty());
  }
  // The account made on another server: account.cfg and the token store name that server.
  const QString other = "http://127.0.0.1:1";
  const fs::path tokens = folder() / ACCOUNT_TOKENS_FILE;
  const Dict stored = Dict::parse(read(tokens));
  const std::string token = dict_str(stored, ServerAPI::token_key(server.base_url(), id).toStdString());
  ASSERT_FALSE(token.empty());
  write(tokens, Dict{{ServerAPI::token_key(other, id).toStdString(), token},
                     {ServerAPI::last_account_key(other).toStdString(), id.toStdString()}}
                    .dump());
  ::chmod(tokens.c_str(), 0600);
  ConfigFile file;
  ASSERT_EQ(file.load(cfg.string()), ConfigFile::LoadStatus::Ok);
  file.set("account", "server", other.toStdString());
  ASSERT_TRUE(file.save(cfg.string()));
  auto program = run(folder());
  EXPECT_NE(program->server().account().player_id, id);
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].first, "other_server");
  EXPECT_EQ(server.account_count(), 2);
  const std::string notice = replaced_account_notice("other_server", name, program->content().i18n());
  EXPECT_NE(notice.find(name), std::string::npos);
  EXPECT_TRUE(any_names(toast_texts(*program), notice));
  // The old account stays in the file for its own server.
  ASSERT_EQ(file.load(cfg.string()), ConfigFile::LoadStatus::Ok);
  bool kept = false;
  for (const std::string& section : file.sections())
    if (file.get_str(section, "server") == "http://127.0.0.1:1" && file.get_str(section, "id") == id.toStdString()) kept = true;
  EXPECT_TRUE(kept);
}

// The first-run name dialog would cover the notice of a kept file: it is told
// once the dialog closes, over the main menu.
TEST_F(ProgramAccountFiles, TheKeptFilesNoticeWaitsForTheNameDialog) {
  write(folder() / "achievements.cfg", "[achievements]\nfirst_win=\"yes\"\n");
  auto program = run(folder(), true);
  ASSERT_TRUE(program->user_files().was_kept("achievements.cfg"));
  ASSERT_TRUE(wait_for([&] { return program->window().findChild<NameDialog*>() != nullptr; }));
  EXPECT_FALSE(any_names(toast_texts(*program), "achievements.cfg")) << "said under the dialog";
  program->window().findChild<NameDialog*>()->later();
  // The dialog's layer goes with the event loop's deferred deletes, which this wait runs by hand.
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return any_names(toast_texts(*program), "achievements.cfg");
  }));
  EXPECT_FALSE(program->window().findChild<NameDialog*>());
}
