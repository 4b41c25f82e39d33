// The development server as the update source: a pack of a folder's files,
// signed with the development key, is offered to the game's updater,
// downloaded, verified, installed and loaded at the next start; a pack
// signed with another key is refused and the installed one stays.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "dev_server.h"
#include "event_wait.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/patch_loader.h"
#include "services/app/update_fetcher.h"
#include "services/app/updater.h"

namespace fs = std::filesystem;

namespace {

// Found relative to the content folder. The server signs with the .pem file and the game verifies
// with the .pub file, so both must belong to one pair.
const std::string KEYS = std::string(QUORVAL_CONTENT) + "/../tools/devserver/keys/";
// The game's build information and the server's offer both use this name, and the offered patch is
// called after it: "quorval-dev-linux-p1".
const char* BUILD = "quorval-dev-linux";
// Differs from the packaged rules, and is compared as exact text after the restart, so the file
// must pass through packing and installing unchanged.
const char* PATCHED_RULES = R"({"balance_version": "dev-patch-1", "gold": 4})";

std::string read_text(const std::string& path) { return FileIO::read(path).data; }

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(FileIO::write_atomic(path.string(), text));
}

// A game start: its build information points at the server's manifest.
struct GameStart {
  QTemporaryDir tmp;
  fs::path patches;
  std::string info;
  ManualClock clock;
  FrameClock frames;
  LogCapture log;
  // The server must be running before this is built: it listens on a port chosen at start, and the
  // address is written into the build information here.
  explicit GameStart(const QString& base_url) {
    patches = fs::path(tmp.path().toStdString()) / "patches";
    fs::create_directories(patches);
    info = (fs::path(tmp.path().toStdString()) / "self_update.json").string();
    write_text(info, std::string(R"({"build_id": ")") + BUILD + R"(", "patch_id": "", "manifest_url": ")" +
                         base_url.toStdString() + R"(/update/manifest.json"})");
  }
  PatchLoader::Setup setup() const {
    // The key file is text, so white space around the key, such as a final line break, is trimmed
    // before the loader gets it.
    return {info, patches.string(), QString::fromStdString(read_text(KEYS + "dev_update_key.pub")).trimmed().toStdString()};
  }
};

// What one check and download of the updater came to.
struct UpdateRun {
  std::string found;
  bool ready = false;
  QString failed;
};

// The fetcher and updater live only for this call, while the loader belongs to the caller and can
// be asked afterwards what was installed.
UpdateRun check_and_download(PatchLoader& loader, GameStart& game) {
  NetworkUpdateFetcher fetcher(game.clock, game.frames);
  Updater updater(loader, fetcher, game.clock, game.frames, false);
  UpdateRun out;
  // Connected before the check starts, so that no outcome can be signalled before someone listens.
  QObject::connect(&updater, &Updater::patch_ready, [&out] { out.ready = true; });
  QObject::connect(&updater, &Updater::update_failed, [&out](const QString& why) { out.failed = why; });
  EXPECT_TRUE(updater.enabled());
  updater.check([&out](const std::string& f) { out.found = f; });
  EXPECT_TRUE(wait_for([&] { return !out.found.empty(); }));
  // With nothing to download, `ready` stays false and `failed` empty. Waiting for one of them
  // would only run into the time limit.
  if (out.found != "patch") return out;
  updater.download_patch();
  EXPECT_TRUE(wait_for([&] {
    // Nothing else here moves the frame clock that the fetcher and updater were given, so each
    // poll steps it by one frame. The wait ends on success or on failure.
    game.frames.step();
    return out.ready || !out.failed.isEmpty();
  }));
  return out;
}

class DevServerUpdates : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_dir = fs::path(tmp.path().toStdString()) / "pack";
    // The path inside the pack is the path inside the content folder, so once loaded this file
    // takes the place of the packaged data/rules.json.
    write_text(pack_dir / "data/rules.json", PATCHED_RULES);
    Paths::set_content(QUORVAL_CONTENT);
  }
  // The content paths are shared by the whole process. Without this a pack loaded by one test
  // would still cover the content in the next.
  void TearDown() override {
    Paths::set_content_overlay("");
    Paths::set_content("");
  }
  bool serve(DevServer& server, const std::string& key) {
    QString error;
    // The server starts only if the folder and key were accepted, and `error` then holds the
    // reason of whichever step failed.
    const bool ok = server.set_updates({QString::fromStdString(pack_dir.string()), QString::fromStdString(key),
                                        BUILD, QString(BUILD) + "-p1"},
                                       &error) &&
                    server.start(0, {}, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
  }
  QTemporaryDir tmp;
  fs::path pack_dir;
};

}  // namespace

TEST_F(DevServerUpdates, APatchIsOfferedDownloadedVerifiedInstalledAndLoadedAtTheNextStart) {
  DevServer server;
  ASSERT_TRUE(serve(server, KEYS + "dev_update_key.pem"));
  GameStart game(server.base_url());
  // Read before any loader exists, so it is the packaged text and can show that installing changes
  // nothing for the running game.
  const std::string packaged = read_text(Paths::content_path("data/rules.json"));
  {
    PatchLoader loader(game.setup());
    ASSERT_TRUE(loader.enabled());
    const UpdateRun out = check_and_download(loader, game);
    EXPECT_EQ(out.found, "patch");
    EXPECT_TRUE(out.ready) << out.failed.toStdString();
    EXPECT_EQ(loader.installed_patch_id(), std::string(BUILD) + "-p1");
    // This run keeps the content it started with.
    EXPECT_EQ(read_text(Paths::content_path("data/rules.json")), packaged);
  }
  // The restart: the new start loads the pack before anything reads content.
  PatchLoader next(game.setup());
  EXPECT_EQ(next.loaded_patch_id(), std::string(BUILD) + "-p1");
  EXPECT_EQ(read_text(Paths::content_path("data/rules.json")), PATCHED_RULES);
  // Nothing new on the next check.
  EXPECT_EQ(check_and_download(next, game).found, "none");
}

TEST_F(DevServerUpdates, APackSignedWithAnotherKeyIsRefusedAndNothingIsInstalled) {
  DevServer server;
  ASSERT_TRUE(serve(server, std::string(QUORVAL_FIXTURES) + "/updates/other_update_key.pem"));
  GameStart game(server.base_url());
  PatchLoader loader(game.setup());
  const UpdateRun out = check_and_download(loader, game);
  // The offer alone does not reveal the wrong key. The pack is refused only after the download,
  // when its signature is checked against the development key.
  EXPECT_EQ(out.found, "patch");
  EXPECT_FALSE(out.ready);
  EXPECT_EQ(out.failed, "checksum");
  EXPECT_EQ(loader.installed_patch_id(), "");
  EXPECT_TRUE(fs::is_empty(game.patches)) << "the partial download is gone";
  // A restart after the refusal must find no patch to load either.
  PatchLoader next(game.setup());
  EXPECT_EQ(next.loaded_patch_id(), "");
}

TEST_F(DevServerUpdates, AFolderOrKeyThatCannotBeServedIsRefusedAtSetUp) {
  // Each case has one thing wrong: a key file that does not exist, a public key where the private
  // one is needed, and a folder that does not exist.
  struct Case {
    std::string dir, key;
    const char* why;
  } cases[] = {
      {pack_dir.string(), std::string(QUORVAL_FIXTURES) + "/updates/nowhere.pem", "not an Ed25519 private key"},
      {pack_dir.string(), KEYS + "dev_update_key.pub", "not an Ed25519 private key"},
      {(pack_dir / "missing").string(), KEYS + "dev_update_key.pem", "no folder"},
  };
  for (const Case& c : cases) {
    DevServer server;
    QString error;
    EXPECT_FALSE(server.set_updates({QString::fromStdString(c.dir), QString::fromStdString(c.key), BUILD, {}}, &error));
    EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
  }
}
