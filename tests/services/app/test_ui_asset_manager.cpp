/*
 * Loads the table of UI asset paths from a temporary content folder and turns its keys into
 * textures, fitted icons and sounds. Tests write real images and a table with the fixture's
 * helpers, load the manager, then ask it by key. The manager keeps decoded textures until
 * assets_updated is emitted, so a changed platform setting shows after that signal. Unknown or
 * unusable texture keys give a placeholder, while a sound without a path gives null.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <set>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "services/app/ui_asset_manager.h"

namespace {
class UIAssetManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::set_content(dir.path().toStdString());
    config = dir.filePath("data/ui_assets.json").toStdString();
  }
  // Puts the packaged content back instead of clearing the path, as Paths is shared by the whole
  // test process.
  void TearDown() override { Paths::set_content(QUORVAL_CONTENT); }
  // Saves a picture of one colour under the content root and returns its relative path, the form
  // the table holds. The folder is made first because QImage::save does not create one.
  std::string image(const QString& rel, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(200, 100, 50));
    QString abs = dir.filePath(rel);
    QDir().mkpath(QFileInfo(abs).path());
    img.save(abs);
    return rel.toStdString();
  }
  // The table must be on disk before load_config runs. Passing false for write leaves it missing,
  // which differs from the default text: that writes an empty file.
  std::unique_ptr<UIAssetManager> make(const std::string& json = "", bool write = true) {
    if (write) FileIO::write_atomic(config, json);
    auto m = std::make_unique<UIAssetManager>();
    m->load_config();
    return m;
  }
  QTemporaryDir dir;
  std::string config;
};
}  // namespace

TEST_F(UIAssetManagerTest, AMissingTableGivesEveryDefaultKeyAndOnlyTheSaveWritesIt) {
  auto m = make("", false);
  EXPECT_EQ(m->asset_paths.size(), 91u);
  // Loading reads the content and never writes it.
  EXPECT_FALSE(FileIO::exists(config));
  EXPECT_FALSE(QDir(dir.filePath("data")).exists());
  ASSERT_TRUE(m->save_config());
  FileReadResult r = FileIO::read(config);
  ASSERT_TRUE(r.ok);
  Dict d;
  ASSERT_TRUE(parse_dict(r.data, d));
  EXPECT_EQ(d.size(), 91u);
  EXPECT_EQ(d.begin().key(), "bg_combat");  // ascending order
  // Pins the layout of the saved file: one key per line, a tab before it, a space after the colon
  // and an empty text for an unset path.
  EXPECT_NE(r.data.find("\n\t\"bg_combat\": \"\""), std::string::npos);
  EXPECT_EQ(r.data.back(), '\n');
}

TEST_F(UIAssetManagerTest, UnknownKeysStayAndBadFilesKeepDefaults) {
  auto m = make(R"({"bg_main_menu_5": "assets/x.png", "icon_gold": 7})");
  EXPECT_EQ(m->asset_paths["bg_main_menu_5"], "assets/x.png");
  EXPECT_EQ(m->asset_paths["icon_gold"], "7");  // read as text
  EXPECT_EQ(m->asset_paths["bg_tavern"], "");
  ASSERT_TRUE(m->save_config());
  EXPECT_NE(FileIO::read(config).data.find("bg_main_menu_5"), std::string::npos);

  // The capture has to exist before make, because the message is logged while the table loads.
  LogCapture log;
  auto bad = make("[1, 2]");
  EXPECT_TRUE(log.contains(LogLevel::Error, "UIAssetManager: Expected a JSON object at root of 'data/ui_assets.json'."));
  EXPECT_EQ(bad->asset_paths.size(), 91u);
  EXPECT_EQ(FileIO::read(config).data, "[1, 2]");  // not touched
}

TEST_F(UIAssetManagerTest, TexturesPlaceholdersAndCaches) {
  std::string rel = image("assets/images/ui/bg.png", 64, 32);
  // The first path is padded with blanks and still counts, the second is nothing but blanks and
  // does not, and the third climbs out of the content folder.
  auto m = make("{\"bg_tavern\": \" " + rel + " \", \"icon_gold\": \"   \", \"icon_xp\": \"../../etc/passwd\"}");
  EXPECT_TRUE(m->has_asset("bg_tavern"));
  EXPECT_FALSE(m->has_asset("icon_gold"));
  EXPECT_FALSE(m->has_asset("icon_xp"));  // outside the content root
  EXPECT_FALSE(m->has_asset("not_a_key"));
  EXPECT_EQ(m->get_texture("not_a_key")->size(), QSize(4, 4));
  auto t1 = m->get_texture("bg_tavern");
  EXPECT_EQ(t1->size(), QSize(64, 32));
  // The same address twice means the second call came from the cache.
  EXPECT_EQ(m->get_texture("bg_tavern").get(), t1.get());
  Q_EMIT m->assets_updated();
  EXPECT_EQ(m->texture_cache_size(), 0u);
  // t1 still holds the old image, so the new one cannot take its address and a difference proves a
  // fresh load.
  EXPECT_NE(m->get_texture("bg_tavern").get(), t1.get());  // loaded again
}

TEST_F(UIAssetManagerTest, FittedAndCrispIcons) {
  std::string wide = image("assets/images/ui/wide.png", 1024, 512);
  std::string small = image("assets/images/ui/small.png", 32, 32);
  std::string big = image("assets/images/ui/big.png", 512, 512);
  auto m = make("{\"a\": \"" + wide + "\", \"b\": \"" + small + "\", \"c\": \"" + big + "\"}");
  // A picture twice as wide as high still gives a square of the asked size.
  EXPECT_EQ(m->get_fitted_texture("a", 64)->size(), QSize(64, 64));
  // Halving goes from 1024x512 to 512x256 to 256x128 and stops there, with the shorter side still
  // twice the 64 asked for. One more step would give 128x64.
  EXPECT_EQ(UIAssetManager::halve_towards(QImage(1024, 512, QImage::Format_ARGB32), 64).size(), QSize(256, 128));
  EXPECT_EQ(m->get_fitted_texture("missing", 4)->size(), QSize(8, 8));  // from the placeholder
  EXPECT_EQ(m->get_crisp_texture("b", 10)->size(), QSize(32, 32));     // never enlarged
  // A request for 10 gives 40, four times the size, when the source is large enough. The 32 pixel
  // source above is smaller than 40 and keeps its own size.
  EXPECT_EQ(m->get_crisp_texture("c", 10)->size(), QSize(40, 40));
  EXPECT_EQ(m->get_fitted_texture("a", 64).get(), m->get_fitted_texture("a", 64).get());
  // A point near the middle must still show the source's red of 200; the margin of 3 allows for
  // rounding while scaling.
  QColor c = m->get_fitted_texture("a", 64)->pixelColor(30, 30);
  EXPECT_NEAR(c.red(), 200, 3);
}

TEST_F(UIAssetManagerTest, MobileCapAndAudioAndVariants) {
  std::string huge = image("assets/images/ui/huge.png", 4096, 1024);
  auto m = make("{\"bg_combat\": \"" + huge + "\"}");
  EXPECT_EQ(m->get_texture("bg_combat")->size(), QSize(4096, 1024));
  m->platform.mobile = true;
  // The full-size texture was cached just above, so without the signal the mobile limit would not
  // show.
  Q_EMIT m->assets_updated();
  // The longer side is brought from 4096 to 2048 and the shorter one follows by the same half, so
  // the proportions stay.
  EXPECT_EQ(m->get_texture("bg_combat")->size(), QSize(2048, 512));

  QFile mp3(dir.filePath("assets/audio/ui/sfx_error.mp3"));
  QDir().mkpath(QFileInfo(mp3).path());
  ASSERT_TRUE(mp3.open(QIODevice::WriteOnly));
  mp3.write("ID3fake");
  mp3.close();
  m->asset_paths["sfx_error"] = "assets/audio/ui/sfx_error.mp3";
  auto s = m->get_audio("sfx_error");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->format, "mp3");
  // The content is not real audio, so the bytes must be passed on as read, without decoding.
  EXPECT_EQ(s->data, QByteArray("ID3fake"));
  EXPECT_EQ(m->get_audio("sfx_victory"), nullptr);

  // None of these files exists: a variant counts as soon as its path is not empty.
  m->asset_paths["bgm_tavern"] = "a.mp3";
  m->asset_paths["bgm_tavern_2"] = "b.mp3";
  m->asset_paths["bgm_tavern_3"] = "c.mp3";
  m->asset_paths["bgm_tavern_4"] = "d.mp3";
  std::set<std::string> seen;
  // If the picks are even, 200 draws over three keys make it practically certain that each turns
  // up; the second argument is the key to leave out.
  for (int i = 0; i < 200; ++i) seen.insert(m->random_variant_key("bgm_tavern", "bgm_tavern_2"));
  EXPECT_EQ(seen, (std::set<std::string>{"bgm_tavern", "bgm_tavern_3", "bgm_tavern_4"}));
  for (const char* k : {"bgm_tavern", "bgm_tavern_3", "bgm_tavern_4"}) m->asset_paths[k] = "";
  // When the key to leave out is the one variant with a path, it is given again, so the music
  // repeats instead of stopping.
  EXPECT_EQ(m->random_variant_key("bgm_tavern", "bgm_tavern_2"), "bgm_tavern_2");
  m->asset_paths["bgm_tavern_2"] = "";
  EXPECT_EQ(m->random_variant_key("bgm_tavern"), "");
}

TEST_F(UIAssetManagerTest, AFolderInPlaceOfTheTableIsLoggedAndDefaultsStay) {
  QDir().mkpath(QString::fromStdString(config));  // a folder where the file should be
  LogCapture log;
  // Built directly, since make would first try to write a table where the folder stands.
  UIAssetManager m;
  m.load_config();
  auto errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // Not a readable file: logged, and the defaults stay in memory only.
  EXPECT_EQ(errors[0], "UIAssetManager: Failed to open 'data/ui_assets.json' (error 21).");
  EXPECT_EQ(m.asset_paths.size(), 91u);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(config)).isDir());
}
