// Packaged data naming user-data files is reported, and the promotion copies
// the files into the content root and rewrites the paths, never writing over
// a different packaged file and leaving what it cannot promote as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/file_io.h"
#include "core/paths.h"
#include "user_path_check.h"

namespace fs = std::filesystem;

namespace {

class UserPathPromotion : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("quorval_user_paths_" + std::to_string(::getpid()));
    fs::remove_all(base);
    root = (base / "content").string();
    user = (base / "user").string();
    fs::create_directories(base / "content" / "data");
  }
  void TearDown() override { fs::remove_all(base); }
  void put(const std::string& dir, const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(Paths::join(dir, rel)).parent_path());
    ASSERT_TRUE(FileIO::write_atomic(Paths::join(dir, rel), bytes));
  }
  std::string get(const std::string& dir, const std::string& rel) { return FileIO::read(Paths::join(dir, rel)).data; }

  fs::path base;
  std::string root, user;
};

TEST_F(UserPathPromotion, FilesAreCopiedAndPathsRewrittenOnlyWhereThatIsSafe) {
  // Tab-indented like the editor writes; the same portrait named twice.
  const std::string heroes =
      "[\n\t{\n\t\t\"id\": \"hero_a\",\n\t\t\"portrait_path\": \"user://arts/heroes/hero_a.png\",\n"
      "\t\t\"skills\": {\"tier_1\": [{\"icon_path\": \"user://arts/skills/s1.png\", \"sound_effect\": "
      "\"user://arts/sounds/voice_1.mp3\"}, {\"icon_path\": \"user://arts/heroes/hero_a.png\"}]}\n\t},\n"
      "\t{\"id\": \"hero_b\", \"portrait_path\": \"user://arts/heroes/gone.png\", \"note\": \"user://../../etc/passwd\",\n"
      "\t \"other\": \"user://arts/cards/x.png\"}\n]\n";
  put(root, "data/heroes.json", heroes);
  put(root, "data/cards.json", "[{\"id\": \"c\", \"sound_hit\": \"user://arts/sounds/voice_1.mp3\"}]\n");
  put(user, "arts/heroes/hero_a.png", "PORTRAIT");
  put(user, "arts/skills/s1.png", "ICON");
  put(user, "arts/sounds/voice_1.mp3", "SOUND");
  put(user, "arts/cards/x.png", "CARD");
  // A packaged icon of that name already, with other bytes: kept.
  put(root, "assets/images/skills/s1.png", "PACKAGED ICON");

  std::ostringstream check;
  EXPECT_EQ(UserPathCheck::print_all(root, check, 0), 1);
  EXPECT_NE(check.str().find("data/heroes.json: error: UserPaths: 'user://arts/heroes/hero_a.png'"), std::string::npos)
      << check.str();
  EXPECT_NE(check.str().find("user-data paths in packaged data: 7 errors"), std::string::npos) << check.str();

  std::ostringstream promoted;
  EXPECT_EQ(UserPathCheck::print_promotion(root, user, promoted), 1) << "three paths could not be promoted";
  const std::string log = promoted.str();
  EXPECT_NE(log.find("promoted user://arts/heroes/hero_a.png -> assets/images/heroes/hero_a.png"), std::string::npos) << log;
  EXPECT_NE(log.find("promoted user://arts/skills/s1.png -> assets/images/skills/s1_2.png"), std::string::npos) << log;
  EXPECT_NE(log.find("'user://arts/heroes/gone.png' left as it was: the file is missing"), std::string::npos) << log;
  EXPECT_NE(log.find("'user://../../etc/passwd' left as it was"), std::string::npos) << log;
  EXPECT_NE(log.find("'user://arts/cards/x.png' left as it was"), std::string::npos) << log;

  EXPECT_EQ(get(root, "assets/images/heroes/hero_a.png"), "PORTRAIT");
  EXPECT_EQ(get(root, "assets/images/skills/s1.png"), "PACKAGED ICON");
  EXPECT_EQ(get(root, "assets/images/skills/s1_2.png"), "ICON");
  EXPECT_EQ(get(root, "assets/sounds/voice_1.mp3"), "SOUND");
  EXPECT_FALSE(fs::exists(base / "content" / "assets" / "images" / "cards"));

  // Only the promoted paths changed, everywhere they stood; the layout is the file's own.
  std::string expected = heroes;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"user://arts/heroes/hero_a.png", "assets/images/heroes/hero_a.png"},
           {"user://arts/skills/s1.png", "assets/images/skills/s1_2.png"},
           {"user://arts/sounds/voice_1.mp3", "assets/sounds/voice_1.mp3"}})
    for (size_t at; (at = expected.find(from)) != std::string::npos;) expected.replace(at, from.size(), to);
  EXPECT_EQ(get(root, "data/heroes.json"), expected);
  EXPECT_EQ(get(root, "data/cards.json"), "[{\"id\": \"c\", \"sound_hit\": \"assets/sounds/voice_1.mp3\"}]\n");

  // A second run finds only what was left, and promotes the same file to the same name.
  EXPECT_EQ(UserPathCheck::find(root).size(), 3u);
  std::ostringstream again;
  UserPathCheck::print_promotion(root, user, again);
  EXPECT_EQ(again.str().find("promoted"), std::string::npos) << again.str();
}

TEST_F(UserPathPromotion, PackagedTargetsFollowTheFolder) {
  struct Case {
    const char* path;
    const char* target;
  };
  for (const Case& c : {Case{"user://arts/heroes/h.png", "assets/images/heroes/h.png"},
                        Case{"user://arts/skills/a-b_2.png", "assets/images/skills/a-b_2.png"},
                        Case{"user://arts/sounds/sfx_9.mp3", "assets/sounds/sfx_9.mp3"},
                        Case{"user://arts/heroes/sub/h.png", ""}, Case{"user://arts/heroes/../x.png", ""},
                        Case{"user://arts/heroes/a\"b.png", ""}, Case{"user://arts/heroes/.hidden", ""},
                        Case{"user://arts/c.png", ""}, Case{"assets/images/heroes/h.png", ""}})
    EXPECT_EQ(UserPathCheck::packaged_target(c.path), c.target) << c.path;
}

}  // namespace

// A data file nested 200,000 levels deep once took the checker down in its
// walk: such a file is no data and names nothing; the other files still do.
TEST_F(UserPathPromotion, ADataFileNestedPastTheLimitNamesNothing) {
  const std::string deep = std::string(200000, '[') + "\"user://arts/heroes/a.png\"" + std::string(200000, ']');
  put(root, "data/cards.json", deep);
  put(root, "data/heroes.json", R"([{"portrait": "user://arts/heroes/b.png"}])");
  const std::vector<UserPathCheck::Found> found = UserPathCheck::find(root);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].file, "data/heroes.json");
  EXPECT_EQ(found[0].path, "user://arts/heroes/b.png");
}
