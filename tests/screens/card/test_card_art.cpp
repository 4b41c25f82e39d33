// Card art lookup: which file wins, placeholders, saving, and ids or paths
// from outside that must not reach the file system.
#include <QSignalSpy>
#include <filesystem>
#include <thread>

#include "card_test_env.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"

namespace {

// ASSERT_TRUE needs a function that returns void. When it fails it leaves only this helper, and
// the calling test runs on with the failure recorded.
void write_png(const std::filesystem::path& path, QColor colour, QSize size = QSize(64, 96)) {
  std::filesystem::create_directories(path.parent_path());
  QImage img(size, QImage::Format_ARGB32);
  img.fill(colour);
  ASSERT_TRUE(img.save(QString::fromStdString(path.string())));
}

}  // namespace

// The two roots lie side by side under user_dir, so the folder a test writes to decides whether a
// file is packaged or the player's.
class CardArt : public CardEnv {
 protected:
  void SetUp() override {
    CardEnv::SetUp();
    content_dir = user_dir / "content";
    Paths::set_content(content_dir.string());
    Paths::set_user_data((user_dir / "user").string());
  }
  // The brackets around id + ".png" are needed because / binds tighter than +.
  std::filesystem::path packaged(const std::string& id) { return content_dir / "assets/images/cards" / (id + ".png"); }
  std::filesystem::path user(const std::string& id) { return user_dir / "user/arts" / (id + ".png"); }
  std::filesystem::path content_dir;
};

TEST_F(CardArt, IdsAreCheckedBeforeAnyPathIsFormed) {
  // Each entry breaks the id rule in its own way: empty, a parent folder, a slash, capitals, a
  // space, a dot, an absolute path, and bytes outside ASCII.
  for (const char* bad : {"", "../secret", "card/x", "Card_X", "card x", "card.png", "/etc/passwd", "card_\xd0\x96"}) {
    EXPECT_FALSE(ArtManager::is_valid_id(bad)) << bad;
    EXPECT_EQ(ArtManager::get_art_path(bad), "") << bad;
    EXPECT_TRUE(art->get_card_art(bad)->placeholder) << bad;
    // The image itself is a valid one, so the null result comes from the id alone.
    EXPECT_EQ(art->save_image_for_card(bad, QImage(8, 8, QImage::Format_ARGB32)), nullptr) << bad;
  }
  EXPECT_EQ(art->cache_size(), 0u) << "refused ids are never cached";
  EXPECT_TRUE(ArtManager::is_valid_id("card_hum_militia_2"));
  EXPECT_EQ(ArtManager::get_packaged_art_path("card_a"), (content_dir / "assets/images/cards/card_a.png").string());
}

TEST_F(CardArt, LinksThatLeaveTheArtFolderAreIgnored) {
  // The link's target is a real, readable PNG. If the lookup followed the link, the result would
  // be red art and not a placeholder.
  write_png(user_dir / "outside.png", Qt::red);
  std::filesystem::create_directories(content_dir / "assets/images/cards");
  std::filesystem::create_symlink(user_dir / "outside.png", packaged("card_link"));
  ArtTexture t = art->get_card_art("card_link");
  EXPECT_TRUE(t->placeholder);
  // An ordinary file in the same folder does load, which shows that the link was refused and not
  // the whole folder.
  write_png(packaged("card_real"), Qt::green);
  EXPECT_FALSE(art->get_card_art("card_real")->placeholder);
}

TEST_F(CardArt, MissingArtGivesOneCachedPlaceholderUntilArtIsSaved) {
  ArtTexture a = art->get_card_art("card_none");
  EXPECT_TRUE(a->placeholder);
  EXPECT_EQ(a->size(), QSize(512, 768));
  // Comparing addresses shows that the second lookup hands back the same object and builds no
  // second placeholder.
  EXPECT_EQ(art->get_card_art("card_none").get(), a.get());
  QSignalSpy spy(art.get(), &ArtManager::art_generated);
  // At 3:1 this image is far from the card's 2:3, so a saved file of 512 x 768 proves that saving
  // brings the picture to the card size.
  QImage wide(300, 100, QImage::Format_ARGB32);
  wide.fill(Qt::blue);
  ArtTexture saved = art->save_image_for_card("card_none", wide);
  ASSERT_TRUE(saved);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(QImage(QString::fromStdString(user("card_none").string())).size(), QSize(512, 768));
  EXPECT_EQ(art->get_card_art("card_none").get(), saved.get());
  EXPECT_EQ(art->peek_card_art("card_none").get(), saved.get());
  EXPECT_EQ(ArtManager::get_required_size_label(), QString::fromUtf8("512 × 768 px (2:3 portrait)"));
}

TEST_F(CardArt, UserFilesCountOnlyWhenNotedOrNewerInTheEditor) {
  write_png(packaged("card_x"), Qt::green);
  write_png(user("card_x"), Qt::red);
  // Game build: a file from an earlier run is ignored.
  EXPECT_FALSE(art->has_local_art("card_x"));
  EXPECT_EQ(art->get_card_art("card_x")->image.pixelColor(0, 0), QColor(Qt::green));
  art->note_local_art("card_x");
  EXPECT_TRUE(art->has_local_art("card_x"));
  // Editor: a user file at least as new as the packaged one wins.
  ArtManager editor(true);
  // The user file was written second and may be newer. Copying the packaged file's time onto it
  // makes an exact tie.
  auto stamp = std::filesystem::last_write_time(packaged("card_x"));
  std::filesystem::last_write_time(user("card_x"), stamp);
  EXPECT_TRUE(editor.has_local_art("card_x")) << "a tie goes to the user file";
  std::filesystem::last_write_time(user("card_x"), stamp - std::chrono::seconds(10));
  EXPECT_FALSE(editor.has_local_art("card_x"));
  // With no packaged file there is no time to compare with, and the editor takes the user file
  // without a note.
  write_png(user("card_only_user"), Qt::red);
  EXPECT_TRUE(editor.has_local_art("card_only_user"));
}

TEST_F(CardArt, PeekPicksUpLaterFilesAndCorruptFilesFallBack) {
  EXPECT_TRUE(art->get_card_art("card_late")->placeholder);
  write_png(user("card_late"), Qt::red);
  EXPECT_TRUE(art->get_card_art("card_late")->placeholder) << "get keeps the cached placeholder";
  EXPECT_TRUE(art->peek_card_art("card_late")->placeholder) << "a file from outside this run does not count";
  // The file has been on disk since before the last two lookups; the note is what makes it count.
  // After that the cached placeholder no longer hides it.
  art->note_local_art("card_late");
  EXPECT_FALSE(art->peek_card_art("card_late")->placeholder);
  EXPECT_FALSE(art->get_card_art("card_late")->placeholder);

  std::vector<std::string> warnings;
  // The hook writes into a local vector, so it is removed before the first ASSERT that could leave
  // the test early.
  int hook = Log::add_hook([&](LogLevel, const std::string& m) { warnings.push_back(m); });
  write_png(packaged("card_bad"), Qt::green);
  std::filesystem::create_directories(user("card_bad").parent_path());
  FileIO::write_atomic(user("card_bad").string(), "not a png");
  art->note_local_art("card_bad");
  ArtTexture t = art->get_card_art("card_bad");
  Log::remove_hook(hook);
  EXPECT_EQ(t->image.pixelColor(0, 0), QColor(Qt::green));
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("ArtManager: Failed to load existing art at"), std::string::npos);
  // A reload that finds no file returns null, where get_card_art would give a placeholder.
  EXPECT_EQ(art->reload_art_from_disk("card_nothing"), nullptr);
}
