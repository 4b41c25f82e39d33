// The start-up check of the user files: a damaged file is moved aside whole
// under a name of its own, what of it still reads is written back, and a
// sound file is left alone.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "core/file_io.h"
#include "core/log.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/user_files.h"

namespace fs = std::filesystem;

namespace {

using Kind = UserFiles::Kind;

const UserFiles::File PROFILE{"profile.save", UserFiles::Form::JsonObject, 1 << 20,
                              {{"", "player_name", Kind::Text}, {"", "mmr", Kind::Whole}}};
const UserFiles::File ACCOUNT{"account.cfg", UserFiles::Form::Config, 1 << 20,
                              {{"account", "id", Kind::Text}, {"account", "elo", Kind::Number},
                               {"account_of *", "*", Kind::Text}}};
const UserFiles::File TOKENS{"secrets/tokens.json", UserFiles::Form::JsonObject, 1 << 20, {{"", "*", Kind::Text}},
                             true};

const UserFiles::File HISTORY{"history/index.json", UserFiles::Form::JsonArray, 1 << 20, {}};

std::string read(const fs::path& p) { return FileIO::read(p.string()).data; }

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(UserFiles, ADamagedFileIsKeptAsideAndWhatReadsIsWrittenBack) {
  struct Case {
    const char* what;
    UserFiles::File file;
    std::string text;
    bool kept;
    std::string back;  // what stands in its place afterwards ("" = nothing)
  } cases[] = {
      {"sound profile", PROFILE, R"({"player_name":"Ann","mmr":1200})", false, R"({"player_name":"Ann","mmr":1200})"},
      // Cut short: the whole members before the cut read; a number at the cut may be cut itself.
      {"truncated profile", PROFILE, R"({"player_name":"Ann","mmr":1200)", true, R"({"player_name":"Ann"})"},
      {"profile missing its last brace", PROFILE, R"({"mmr":1200,"player_name":"Ann")", true,
       R"({"mmr":1200,"player_name":"Ann"})"},
      {"profile cut in its first member", PROFILE, R"({"player_na)", true, ""},
      {"empty profile", PROFILE, "", true, ""},
      {"profile of an array", PROFILE, "[1,2]", true, ""},
      {"profile nested too deep", PROFILE, std::string(200, '[') + std::string(200, ']'), true, ""},
      {"wrong-typed name", PROFILE, R"({"player_name":["Ann"],"mmr":1200,"extra":[1]})", true,
       R"({"mmr":1200,"extra":[1]})"},
      {"sound account", ACCOUNT, "[account]\nid=\"p_1\"\nelo=1000\n", false, "[account]\nid=\"p_1\"\nelo=1000\n"},
      {"account with a broken line", ACCOUNT, "[account]\nid=\"p_1\"\nelo 1000\n", true, "[account]\nid=\"p_1\"\n"},
      {"account with an array id", ACCOUNT, "[account]\nid=[\"p_1\"]\nelo=1000\n", true, "[account]\nelo=1000\n"},
      {"account of another server, wrong type", ACCOUNT, "[account_of 1]\nserver=7\nid=\"p_2\"\n", true,
       "[account_of 1]\nid=\"p_2\"\n"},
      {"tokens of the wrong type", TOKENS, R"({"a":"t1","b":["t2"],"c":"t3"})", true, R"({"a":"t1","c":"t3"})"},
      {"truncated tokens", TOKENS, R"({"a":"t1","b":"t)", true, R"({"a":"t1"})"},
      {"account with a text that does not close", ACCOUNT, "[account]\nid=\"p_1\nelo=1000\n", true,
       "[account]\nelo=1000\n"},
      {"history cut by two bytes", HISTORY, std::string("[\n  {\"id\": \"m1\"},\n  {\"id\": \"m2\"},\n  {\"id\": \"m3\"}\n]\n")
                                           .substr(0, 49), true, R"([{"id":"m1"},{"id":"m2"},{"id":"m3"}])"},
      {"history of an object", HISTORY, R"({"id":"m1"})", true, ""},
      {"sound history", HISTORY, R"([{"id":"m1"}])", false, R"([{"id":"m1"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    LogCapture quiet;
    const fs::path path = fs::path(dir.path().toStdString()) / c.file.name;
    write(path, c.text);
    UserFiles files(dir.path().toStdString(), {c.file});
    ASSERT_EQ(files.was_kept(c.file.name), c.kept);
    EXPECT_EQ(FileIO::exists(path.string()), !c.back.empty());
    if (!c.back.empty()) {
      EXPECT_EQ(read(path), c.back);
    }
    if (!c.kept) continue;
    ASSERT_EQ(files.kept().size(), 1u);
    EXPECT_EQ(files.kept()[0].aside, path.string() + ".bad");
    EXPECT_EQ(read(files.kept()[0].aside), c.text);  // the damaged file whole
    EXPECT_FALSE(files.kept()[0].fault.empty());
    if (c.file.owner_only && !c.back.empty()) {
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
}

// A file too large to be one of ours and something that is no regular file
// are moved aside too, so the game can write its own again.
TEST(UserFiles, ATooLargeFileAndAFifoAreMovedAside) {
  QTemporaryDir dir;
  LogCapture quiet;
  const fs::path root(dir.path().toStdString());
  UserFiles::File small = PROFILE;
  small.max_bytes = 64;
  write(root / "profile.save", "{\"player_name\":\"" + std::string(100, 'a') + "\"}");
  ASSERT_EQ(::mkfifo((root / "account.cfg").c_str(), 0600), 0);
  UserFiles files(root.string(), {small, ACCOUNT});
  ASSERT_EQ(files.kept().size(), 2u);
  EXPECT_FALSE(fs::exists(root / "profile.save"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "account.cfg")));
  EXPECT_TRUE(fs::is_regular_file(root / "profile.save.bad"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(root / "account.cfg.bad")));
}

// A folder where a file belongs (every write of the file would fail) is
// moved aside whole with what it holds.
TEST(UserFiles, AFolderWhereAFileBelongsIsMovedAside) {
  QTemporaryDir dir;
  LogCapture quiet;
  const fs::path root(dir.path().toStdString());
  write(root / "profile.save" / "inside.txt", "kept");
  fs::create_directories(root / TOKENS.name);
  UserFiles files(root.string(), {PROFILE, TOKENS, ACCOUNT});
  ASSERT_EQ(files.kept().size(), 2u);
  EXPECT_TRUE(files.was_kept("profile.save"));
  EXPECT_TRUE(files.was_kept(TOKENS.name));
  EXPECT_FALSE(fs::exists(root / "profile.save"));
  EXPECT_EQ(read(root / "profile.save.bad" / "inside.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(root / (TOKENS.name + ".bad")));
}

// Earlier copies are never written over: the next free name is taken, and
// only when all of them stand does the oldest give way.
TEST(UserFiles, KeptCopiesTakeTheNextFreeNameAndTheOldestGivesWay) {
  QTemporaryDir dir;
  LogCapture quiet;
  const fs::path root(dir.path().toStdString());
  const std::string path = (root / "profile.save").string();
  std::vector<std::string> asides;
  for (int i = 0; i < UserFiles::MAX_KEPT; ++i) {
    write(path, "damaged " + std::to_string(i));
    asides.push_back(UserFiles::keep_aside(path));
    // Distinct times, oldest first, whatever the file system's resolution.
    fs::last_write_time(asides.back(), fs::file_time_type::clock::now() - std::chrono::hours(100 - i));
  }
  EXPECT_EQ(asides.front(), path + ".bad");
  EXPECT_EQ(asides[1], path + ".bad.1");
  EXPECT_EQ(asides.back(), path + ".bad.9");
  for (int i = 0; i < UserFiles::MAX_KEPT; ++i) EXPECT_EQ(read(asides[i]), "damaged " + std::to_string(i));
  write(path, "damaged again");
  EXPECT_EQ(UserFiles::keep_aside(path), path + ".bad");
  EXPECT_EQ(read(path + ".bad"), "damaged again");
  EXPECT_EQ(read(path + ".bad.1"), "damaged 1");
}

// The profile on its own: a file it could not read is kept aside before
// its first save, never written over.
TEST(UserFiles, TheProfileNeverWritesOverAFileItCouldNotRead) {
  QTemporaryDir dir;
  LogCapture quiet;
  const std::string path = dir.filePath("profile.save").toStdString();
  const std::string damaged = R"({"player_name":"Ann","mmr":1500,"wins":12)";
  write(path, damaged);
  ProfileManager profile(QString::fromStdString(path));
  profile.choose_name("Bo");
  EXPECT_EQ(read(path + ".bad"), damaged);
  ProfileManager again(QString::fromStdString(path));
  EXPECT_EQ(again.player_name, "Bo");
  profile.choose_name("Cy");
  EXPECT_FALSE(FileIO::exists(path + ".bad.1"));  // a file that read is simply saved
}

// The token file on its own: one damaged while the game runs is kept aside
// before the next secret is written, and the secrets it still gives survive.
TEST(UserFiles, TheTokenStoreNeverWritesOverAFileThatDidNotRead) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> kept_keys;  // what the new file holds besides the new secret
  } cases[] = {
      {"truncated", R"({"a":"t1","b":"t)", {}},
      {"wrong-typed entry", R"({"a":"t1","b":["t2"]})", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    LogCapture quiet;
    const std::string path = dir.filePath("secrets/tokens.json").toStdString();
    write(path, c.text);
    FileSecretStore store(QString::fromStdString(path));
    ASSERT_TRUE(store.write("new", "t9"));
    EXPECT_EQ(read(path + ".bad"), c.text);
    EXPECT_EQ(store.read("new").value_or(""), "t9");
    for (const std::string& key : c.kept_keys) EXPECT_TRUE(store.read(QString::fromStdString(key)).has_value()) << key;
    ASSERT_TRUE(store.write("other", "t8"));  // a sound file is simply rewritten
    EXPECT_FALSE(FileIO::exists(path + ".bad.1"));
  }
}
