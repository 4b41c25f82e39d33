#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/config_file.h"
#include "core/file_io.h"

namespace fs = std::filesystem;

namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorval_cfg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(ConfigFileTest, TypedValuesSurviveASaveAndLoad) {
  ConfigFile cfg;
  cfg.set("display", "fullscreen", true);
  cfg.set("display", "scale", 1.25);
  cfg.set("audio", "music", 70);
  cfg.set("ui", "language", "ru");
  cfg.set("ui", "quote", "a \"b\" = c\nnext");
  ASSERT_TRUE(cfg.save(path("settings.cfg")));

  ConfigFile back;
  ASSERT_EQ(back.load(path("settings.cfg")), ConfigFile::LoadStatus::Ok);
  EXPECT_TRUE(back.get_bool("display", "fullscreen"));
  EXPECT_DOUBLE_EQ(back.get_double("display", "scale"), 1.25);
  EXPECT_EQ(back.get_int("audio", "music"), 70);
  EXPECT_EQ(back.get_str("ui", "language"), "ru");
  EXPECT_EQ(back.get_str("ui", "quote"), "a \"b\" = c\nnext");
  EXPECT_EQ(back.sections(), (std::vector<std::string>{"display", "audio", "ui"}));
  EXPECT_EQ(back.get_int("audio", "missing", 9), 9);
  EXPECT_EQ(back.get_str("nosection", "x", "d"), "d");
}

TEST_F(ConfigFileTest, MissingAndDamagedFilesLoseNothingThatCanBeRead) {
  ConfigFile cfg;
  EXPECT_EQ(cfg.load(path("nope.cfg")), ConfigFile::LoadStatus::Missing);
  EXPECT_TRUE(cfg.sections().empty());

  std::ofstream(path("damaged.cfg")) << "[display]\nvsync=true\ngarbage line\n[broken\nkey=1\n[audio]\nsfx=40\nword=hello\n";
  EXPECT_EQ(cfg.load(path("damaged.cfg")), ConfigFile::LoadStatus::Damaged);
  EXPECT_TRUE(cfg.get_bool("display", "vsync"));
  EXPECT_EQ(cfg.get_int("audio", "sfx"), 40);
  EXPECT_EQ(cfg.get_str("audio", "word"), "hello");  // a hand-written bare word reads as text
  EXPECT_FALSE(cfg.has_section("broken"));
}

TEST_F(ConfigFileTest, UpdateKeyRewritesOneKeyAndKeepsTheRest) {
  std::ofstream(path("s.cfg")) << "[display]\nvsync=false\n[ui]\nlanguage=\"en\"\nhints=true\n";
  ASSERT_TRUE(ConfigFile::update_key(path("s.cfg"), "ui", "language", "ru"));
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(path("s.cfg")), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(cfg.get_str("ui", "language"), "ru");
  EXPECT_TRUE(cfg.get_bool("ui", "hints"));
  EXPECT_FALSE(cfg.get_bool("display", "vsync", true));
  // A missing file counts as empty.
  ASSERT_TRUE(ConfigFile::update_key(path("new/sub/s.cfg"), "ui", "language", "en"));
  ASSERT_EQ(cfg.load(path("new/sub/s.cfg")), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(cfg.get_str("ui", "language"), "en");
}

TEST_F(ConfigFileTest, AtomicWriteLeavesNoTemporaryAndKeepsOldFileOnFailure) {
  ASSERT_TRUE(FileIO::write_atomic(path("a.txt"), "first"));
  ASSERT_TRUE(FileIO::write_atomic(path("a.txt"), "second"));
  EXPECT_EQ(FileIO::read(path("a.txt")).data, "second");
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  // Writing onto a path whose parent is a file fails and reports it.
  int err = 0;
  EXPECT_FALSE(FileIO::write_atomic(path("a.txt/child"), "x", &err));
  EXPECT_NE(err, 0);
  EXPECT_EQ(FileIO::read(path("a.txt")).data, "second");
  FileReadResult missing = FileIO::read(path("none"));
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.exists);
}

}  // namespace
