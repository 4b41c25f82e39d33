// The program's start: an older build's user data is copied before anything
// reads it, the patch loader runs before the content is read, and the main
// menu coming up confirms the loaded pack.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../services/app/http_test_server.h"
#include "../services/app/journal_player.h"
#include "../services/app/patch_signing.h"
#include "../tools/devserver/event_wait.h"
#include "core/config_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "services/app/clock.h"

namespace fs = std::filesystem;

// The pack is installed on disk first, by a loader of its own, and only then is a Program built on
// the same setup, so what it loads comes from the files and not from anything left in memory.
TEST(ProgramPatches, LoadedPackIsInUseAndTheMainMenuConfirmsIt) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path root(tmp.path().toStdString());
  Paths::set_content(QUORVAL_CONTENT);
  Paths::set_user_data((root / "user").string());
  ManualClock time{1000.0};
  {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before any loader opens it.
    std::ofstream(root / "self_update.json") << R"({"build_id": "quorval-b41-linux", "patch_id": "", "manifest_url": ""})";
  }
  TestSigner signer;
  PatchLoader::Setup setup{(root / "self_update.json").string(), (root / "patches").string(), signer.public_key()};

  // The packaged rules with a balance label of the patch's own.
  Dict rules = Dict::parse(FileIO::read(std::string(QUORVAL_CONTENT) + "/data/rules.json").data);
  // One changed value in otherwise complete rules shows which file was read: the label is
  // "patched-1" only if the content came from the pack.
  rules["balance_version"] = "patched-1";
  const std::string pack = PatchLoader::make_pack({{"data/rules.json", rules.dump()}});
  {
    PatchLoader installer(setup);
    // The directory has to exist first, because an ofstream creates a file but not its parent
    // folders.
    fs::create_directories(root / "patches");
    { std::ofstream(root / "patches/patch.pck.part", std::ios::binary) << pack; }
    // An empty result means the install succeeded; on failure the returned text shows up in the
    // test output.
    ASSERT_EQ(installer.install_downloaded((root / "patches/patch.pck.part").string(),
                                           signer.entry("quorval-b41-linux-p1", pack)),
              "");
  }
  // The player factory keeps a reference to this list and the options keep a pointer to the clock,
  // so both are declared outside the program's scope and outlive it.
  std::vector<std::string> played;
  Program::Options options;
  options.wall_clock = &time;
  options.threaded_bots = false;
  options.player_factory = [&played](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
  options.patches = setup;
  {
    Program program(options);
    EXPECT_EQ(program.patches().loaded_patch_id(), "quorval-b41-linux-p1");
    // The updater reads the same build information; without a manifest address it stays off.
    EXPECT_FALSE(program.updater().enabled());
    EXPECT_EQ(program.updater().running_patch_id(), "quorval-b41-linux-p1");
    EXPECT_EQ(program.version().balance_label(), "patched-1");
    // Building the program already counts the boot as failed: the counter is 1 here and drops to 0
    // only once the main menu is up. The default of -1 keeps a missing file or key from passing as
    // either value.
    EXPECT_EQ(dict_int(PatchLoader::read_json(program.patches().state_path()), "failed_boots", -1), 1);
    program.start(false);
    for (int i = 0; i < 5; ++i) {
      // The clock is manual, so each pass moves it by one frame before stepping, then lets Qt
      // deliver its queued events.
      time.advance(FrameClock::FRAME_SECONDS);
      program.frames().step();
      QApplication::processEvents();
    }
    ASSERT_TRUE(program.scenes().current_scene());
    EXPECT_EQ(program.scenes().current_scene()->objectName(), "MainMenuUI");
    EXPECT_EQ(dict_int(PatchLoader::read_json(program.patches().state_path()), "failed_boots", -1), 0);
  }
  // The program gone, the packaged files are read again.
  EXPECT_EQ(Paths::content_path("data/rules.json"), std::string(QUORVAL_CONTENT) + "/data/rules.json");
  // Paths holds these directories for the whole process, so they are reset before the temporary
  // folder goes and another test runs.
  Paths::set_user_data("");
  Paths::set_content("");
}

TEST(ProgramStart, OlderUserDataIsCopiedBeforeTheServicesReadIt) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path root(tmp.path().toStdString());
  // u8path reads the literal as UTF-8, so the non-ASCII folder name comes out right whatever the
  // platform's narrow encoding.
  const fs::path legacy = root / fs::u8path("Новый игровой проект");
  fs::create_directories(legacy);
  { std::ofstream(legacy / "settings.cfg") << "[ui]\nlanguage=\"en\"\n\n[display]\nvfx_quality=\"simplified\"\n"; }
  Paths::set_content(QUORVAL_CONTENT);
  // The new folder sits beside the old one under the same root and is not created here.
  Paths::set_user_data((root / "quorval").string());
  ManualClock time{1000.0};
  std::vector<std::string> played;
  Program::Options options;
  options.wall_clock = &time;
  options.threaded_bots = false;
  options.player_factory = [&played](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
  {
    Program program(options);
    // The outcome and both settings are checked without calling start(): the copy and the reading
    // of it belong to the constructor.
    EXPECT_EQ(program.migration().outcome(), UserDataMigrator::Outcome::Copied);
    EXPECT_EQ(program.content().i18n()->current_language(), "en");
    EXPECT_TRUE(program.display().is_vfx_simplified());
  }
  Paths::set_user_data("");
  Paths::set_content("");
}

// The program's error reports: off on a headless run unless asked for after
// "--", and then a logged error reaches the server's /error endpoint.
TEST(ProgramStart, ErrorReportsFollowTheSwitchesAndReachTheServer) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  Paths::set_content(QUORVAL_CONTENT);
  Paths::set_user_data(tmp.path().toStdString());
  ManualClock time{1000.0};
  HttpTestServer http;
  http.route("/error", {200, "{}", false});
  std::vector<std::string> played;
  // The server switch goes in first and the extra ones after it, so options({"--",
  // "--error-reports"}) yields the server address, "--", "--error-reports".
  const auto options = [&](std::vector<std::string> more) {
    Program::Options o;
    o.wall_clock = &time;
    o.threaded_bots = false;
    o.player_factory = [&played](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=" + http.base_url().toStdString()};
    o.args.insert(o.args.end(), more.begin(), more.end());
    return o;
  };
  const auto error_posts = [&] {
    int n = 0;
    // The comparison adds 1 for a matching request and 0 for any other.
    for (const auto& r : http.requests()) n += r.path == "/error";
    return n;
  };
  {
    Program quiet(options({}));
    EXPECT_FALSE(quiet.errors().enabled());
    Log::error("ProgramTest: nobody hears this");
    quiet.frames().step(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(FileIO::exists(Paths::user_path("error_reports.cfg")));
  }
  {
    Program program(options({"--", "--error-reports"}));
    ASSERT_TRUE(program.errors().enabled());
    {
      // The capture covers just the logging call; the report must still go out although the error
      // was logged under it.
      LogCapture silence;
      Log::error("ProgramTest: the board broke");
    }
    program.frames().step(1);
    // The request travels over HTTP and arrives some time after the frame, so the count is waited
    // for.
    ASSERT_TRUE(wait_for([&] { return error_posts() == 1; }));
    EXPECT_NE(FileIO::read(Paths::user_path("error_reports_tail.log")).data.find("the board broke"), std::string::npos);
    ConfigFile state;
    state.load(Paths::user_path("error_reports.cfg"));
    // The default is the opposite of the expected value, here and after the close, so a missing
    // key fails both checks.
    EXPECT_TRUE(state.get_bool("session", "open", false));
    program.window().show();
    program.window().close();  // the window closing ends the session cleanly
    // The file is loaded again because the values read earlier predate the close.
    state.load(Paths::user_path("error_reports.cfg"));
    EXPECT_FALSE(state.get_bool("session", "open", true));
  }
  // Counted after both programs are gone, so it also shows that the quiet one posted nothing and
  // that closing sent no second report.
  EXPECT_EQ(error_posts(), 1);
  Paths::set_user_data("");
  Paths::set_content("");
}
