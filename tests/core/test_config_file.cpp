#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A quoted text, list or object that never closes is damage, not a bare word.
TEST_F(ConfigFileTest, AValueThatDoesNotCloseIsDamage) {
  for (const char* line : {"name=\"Ann", "list=[1, 2", "obj={\"a\": 1"}) {
    SCOPED_TRACE(line);
    std::ofstream(path("q.cfg"), std::ios::trunc) << "[ui]\nhints=true\n" << line << "\n";
    ConfigFile cfg;
    EXPECT_EQ(cfg.load(path("q.cfg")), ConfigFile::LoadStatus::Damaged);
    EXPECT_TRUE(cfg.get_bool("ui", "hints"));
    EXPECT_EQ(cfg.keys("ui").size(), 1u);
  }
}

// One key set in a damaged file: the file is kept whole beside it first, and
// what of it reads goes on with the new key.
TEST_F(ConfigFileTest, UpdateKeyOverADamagedFileKeepsItAside) {
  const std::string damaged = "[won]\ntrial_a=true\ntrial_b=\"yes\ngarbage\n";
  std::ofstream(path("trials.cfg")) << damaged;
  ASSERT_TRUE(ConfigFile::update_key(path("trials.cfg"), "won", "trial_c", true));
  EXPECT_EQ(FileIO::read(path("trials.cfg.bad")).data, damaged);
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(path("trials.cfg")), ConfigFile::LoadStatus::Ok);
  EXPECT_TRUE(cfg.get_bool("won", "trial_a"));
  EXPECT_TRUE(cfg.get_bool("won", "trial_c"));
  EXPECT_FALSE(cfg.has_key("won", "trial_b"));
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

namespace {

std::string read_all(const std::string& p) { return FileIO::read(p).data; }

TEST_F(ConfigFileTest, EveryLineNotChangedIsWrittenBackByteForByte) {
  // Lines an earlier rewrite dropped or reformatted: keys before the first
  // header, a header with a trailing comment and its keys, comment lines,
  // a whole number too long for 64 bits, odd spacing, a CRLF line and no
  // final newline.
  const std::string original =
      "stray=1\n"
      "; written by hand\n"
      "[audio] ; loud\n"
      "music = 70\n"
      "seed=12345678901234567890123\n"
      "\n"
      "# display\n"
      "[display]\r\n"
      "vsync=true\r\n"
      "scale=1.50\n"
      "[broken\n"
      "lost=2\n"
      "[ui]\n"
      "language=\"en\"";
  std::ofstream(path("s.cfg"), std::ios::binary) << original;
  ConfigFile cfg;
  EXPECT_EQ(cfg.load(path("s.cfg")), ConfigFile::LoadStatus::Damaged);
  EXPECT_EQ(cfg.get_int("audio", "music"), 70);
  EXPECT_TRUE(cfg.get_bool("display", "vsync"));
  EXPECT_EQ(cfg.to_text(), original);


  // Setting keys in a file that reads whole rewrites only those keys. (A
  // damaged file is first kept aside whole: see UpdateKeyOverADamagedFileKeepsItAside.)
  const std::string sound =
      "; written by hand\n"
      "[audio] ; loud\n"
      "music = 70\n"
      "seed=12345678901234567890123\n"
      "\n"
      "# display\n"
      "[display]\r\n"
      "vsync=true\r\n"
      "scale=1.50\n"
      "[ui]\n"
      "language=\"en\"";
  std::ofstream(path("s.cfg"), std::ios::binary | std::ios::trunc) << sound;
  ASSERT_TRUE(ConfigFile::update_key(path("s.cfg"), "display", "scale", 2));
  EXPECT_EQ(read_all(path("s.cfg")),
            "; written by hand\n[audio] ; loud\nmusic = 70\nseed=12345678901234567890123\n\n# display\n"
            "[display]\r\nvsync=true\r\nscale=2\n[ui]\nlanguage=\"en\"");
  // A new key follows its section's last line; a new section goes last.
  ASSERT_TRUE(ConfigFile::update_key(path("s.cfg"), "audio", "sfx", 40));
  ASSERT_TRUE(ConfigFile::update_key(path("s.cfg"), "ui", "hints", true));
  ASSERT_TRUE(ConfigFile::update_key(path("s.cfg"), "net", "port", 7000));
  EXPECT_EQ(read_all(path("s.cfg")),
            "; written by hand\n[audio] ; loud\nmusic = 70\nseed=12345678901234567890123\nsfx=40\n\n"
            "# display\n[display]\r\nvsync=true\r\nscale=2\n[ui]\nlanguage=\"en\"\nhints=true\n"
            "\n[net]\nport=7000\n");
  EXPECT_FALSE(FileIO::exists(path("s.cfg.bad")));
}

TEST_F(ConfigFileTest, ErasedKeysAndSectionsLeaveTheFileAndRepeatedKeysKeepTheLastValue) {
  ConfigFile cfg;
  cfg.parse("[a]\nx=1\ny=2\nx=3\n; note\n[b]\nz=4\n[a]\nw=5\n");
  EXPECT_EQ(cfg.get_int("a", "x"), 3);
  EXPECT_EQ(cfg.keys("a"), (std::vector<std::string>{"x", "y", "w"}));
  cfg.set("a", "x", 9);
  EXPECT_EQ(cfg.to_text(), "[a]\nx=1\ny=2\nx=9\n; note\n[b]\nz=4\n[a]\nw=5\n");
  cfg.erase("a", "x");  // every line of it, so no older value comes back
  cfg.erase_section("b");
  EXPECT_EQ(cfg.to_text(), "[a]\ny=2\n; note\n[a]\nw=5\n");
  cfg.set("b", "z", 6);  // a section made anew is not the erased one
  EXPECT_EQ(cfg.to_text(), "[a]\ny=2\n; note\n[a]\nw=5\n\n[b]\nz=6\n");
  ConfigFile back;
  EXPECT_TRUE(back.parse(cfg.to_text()));
  EXPECT_FALSE(back.has_key("a", "x"));
  EXPECT_EQ(back.get_int("b", "z"), 6);
}

TEST_F(ConfigFileTest, ManyKeysParseInOnePass) {
  // Twenty thousand keys once took most of a minute (one linear lookup per key).
  std::string text = "[big]\n";
  for (int i = 0; i < 20000; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  ConfigFile cfg;
  EXPECT_TRUE(cfg.parse(text));
  EXPECT_EQ(cfg.keys("big").size(), 20000u);
  EXPECT_EQ(cfg.get_int("big", "key19999"), 19999);
  EXPECT_EQ(cfg.to_text(), text);
}

TEST_F(ConfigFileTest, OnlyRegularFilesOfBoundedSizeAreReadAndNoneIsOverwritten) {
  const std::string big = path("big.cfg");
  std::ofstream(big) << "[a]\nk=\"" << std::string(ConfigFile::MAX_FILE_BYTES, 'x') << "\"\n";
  ConfigFile cfg;
  EXPECT_EQ(cfg.load(big), ConfigFile::LoadStatus::Unreadable);
  const auto big_size = fs::file_size(big);
  EXPECT_FALSE(ConfigFile::update_key(big, "a", "j", 1));
  EXPECT_EQ(fs::file_size(big), big_size);

  // A FIFO once blocked the start; a link to an endless device read until
  // memory ran out.
  const std::string fifo = path("fifo.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(cfg.load(fifo), ConfigFile::LoadStatus::Unreadable);
  EXPECT_FALSE(ConfigFile::update_key(fifo, "a", "j", 1));
  EXPECT_TRUE(fs::is_fifo(fifo));
  const std::string zero = path("zero.cfg");
  fs::create_symlink("/dev/zero", zero);
  EXPECT_EQ(cfg.load(zero), ConfigFile::LoadStatus::Unreadable);
  FileReadResult r = FileIO::read(zero);
  EXPECT_TRUE(r.exists);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, EINVAL);
  r = FileIO::read(big, 10);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, EFBIG);
}

TEST_F(ConfigFileTest, StaleTemporariesOfTheTargetAreRemovedAtTheNextWrite) {
  // A writer killed between write and rename left its temporary behind.
  std::ofstream(path("s.cfg.tmp123456")) << "half";
  std::ofstream(path("s.cfg.tmpnotdigits")) << "other";
  std::ofstream(path("t.cfg.tmp42")) << "another target";
  // A temporary another writer holds locked is at work and stays.
  const std::string busy = path("s.cfg.tmp777");
  std::ofstream(busy) << "busy";
  const int fd = ::open(busy.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_TRUE(FileIO::write_atomic(path("s.cfg"), "[a]\n"));
  ::close(fd);
  EXPECT_FALSE(fs::exists(path("s.cfg.tmp123456")));
  EXPECT_TRUE(fs::exists(path("s.cfg.tmpnotdigits")));
  EXPECT_TRUE(fs::exists(path("t.cfg.tmp42")));
  EXPECT_TRUE(fs::exists(busy));
  EXPECT_EQ(read_all(path("s.cfg")), "[a]\n");
  ASSERT_TRUE(FileIO::write_atomic(path("s.cfg"), "[b]\n"));
  EXPECT_FALSE(fs::exists(busy));
}

}  // namespace

TEST_F(ConfigFileTest, ChunkedReadsAndTheRegularFileCheckRefuseWhatReadRefuses) {
  const std::string plain = path("plain.txt"), fifo = path("fifo"), folder = path("folder"), zero = path("zero");
  std::string text(200000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(FileIO::write_atomic(plain, text));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder);
  fs::create_symlink("/dev/zero", zero);
  const struct {
    std::string path;
    size_t limit;
    bool readable;
    int error;  // of read_chunks
  } cases[] = {
      {plain, FileIO::NO_LIMIT, true, 0},   {plain, 1000, true, EFBIG},  {fifo, FileIO::NO_LIMIT, false, EINVAL},
      {zero, FileIO::NO_LIMIT, false, EINVAL}, {folder, FileIO::NO_LIMIT, false, ENOENT},
      {path("missing"), FileIO::NO_LIMIT, false, ENOENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileIO::is_readable_file(c.path), c.readable) << c.path;
    std::string got;
    size_t pieces = 0;
    const FileReadResult r = FileIO::read_chunks(c.path, [&](std::string_view piece) {
      EXPECT_LE(piece.size(), 65536u);
      got.append(piece);
      ++pieces;
      return true;
    }, c.limit);
    EXPECT_EQ(r.ok, c.error == 0) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
    EXPECT_TRUE(r.data.empty());
    if (c.error == 0) {
      EXPECT_EQ(got, text);
      EXPECT_GT(pieces, 1u);
    }
  }
  // A sink that has had enough stops the read.
  size_t pieces = 0;
  const FileReadResult stopped = FileIO::read_chunks(plain, [&](std::string_view) { return ++pieces < 2; });
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.error, ECANCELED);
  EXPECT_EQ(pieces, 2u);
}
