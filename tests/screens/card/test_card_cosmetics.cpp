// Living card art: the catalogue, the player's switch, which item animates
// a card, and the materials apply and fit leave on an art layer.
#include <QApplication>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "card_test_env.h"
#include "core/config_file.h"
#include "core/paths.h"
#include "core/task_pool.h"
#include "model/combat/combat_unit.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/atlas_downloads.h"
#include "screens/card/card_cosmetics.h"
#include "screens/card/card_face_painter.h"
#include "screens/card/living_art_layer.h"
#include "services/app/clock.h"
#include "services/app/display_settings.h"

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the next line of a test reads it. Binary mode keeps line ends as written.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Two entries are bad: a bare string and an object without an id. "ember" and "flip" both claim
// card_a, "flip" gives card_ids as a string instead of an array, and "drawn" leaves out the grid,
// count and rate so that the defaults show.
const char* SHOP = R"({"animations": [
  {"id": "ember", "card_id": "card_a", "card_ids": ["card_b"], "params": {"glow": "#ff8000", "speed": 1.5}},
  "not an object",
  {"card_id": "card_c"},
  {"id": "flip", "card_id": "card_a", "card_ids": "card_d",
   "params": {"speed": 0.5}, "frames": {"path": "assets/living/flip.png", "cols": 4, "rows": 2, "count": 7, "fps": 10}},
  {"id": "drawn", "card_id": "card_e", "frames": {"path": "assets/living/drawn.png", "rev": "2"}}
]})";

}  // namespace

class CosmeticsTest : public CardEnv {
 protected:
  // The catalogue, both recipes and the flip atlas are written before rebuild() makes the objects
  // that use them. No file is written for the atlas of "drawn", which the download test relies on.
  // The window is shown because a child widget counts as visible only while its ancestors are.
  void SetUp() override {
    CardEnv::SetUp();
    content_dir = user_dir / "content";
    Paths::set_content(content_dir.string());
    Paths::set_user_data((user_dir / "user").string());
    write_text(content_dir / "data/shop.json", SHOP);
    write_text(content_dir / CardCosmetics::PROCEDURAL_RECIPE, R"({"recipe": "card_living_art", "version": 1})");
    write_text(content_dir / CardCosmetics::FRAMES_RECIPE, R"({"recipe": "card_frames", "version": 1})");
    QImage atlas(400, 200, QImage::Format_ARGB32);  // 4 x 2 cells of 100 x 100
    atlas.fill(Qt::blue);
    std::filesystem::create_directories(content_dir / "assets/living");
    ASSERT_TRUE(atlas.save(QString::fromStdString((content_dir / "assets/living/flip.png").string())));
    window.resize(400, 400);
    window.show();
    rebuild();
  }
  // The objects go in the reverse of the order they were made in, since cosmetics is built on
  // downloads and cache, and downloads on cache. The content path is process-wide, so it is put
  // back for the tests that follow.
  void TearDown() override {
    cosmetics.reset();
    downloads.reset();
    cache.reset();
    Paths::set_content(QUORVAL_CONTENT);
    CardEnv::TearDown();
  }
  // Stands for a new run of the program: fresh objects see shop.json and the switch file as they
  // are now, while the files and the art manager stay. A test that rewrites the catalogue has to
  // call this before its items show up.
  void rebuild() {
    cosmetics.reset();
    downloads.reset();
    cache.reset();
    cache = std::make_unique<AtlasCache>(*art, frames, pool, false);
    // The download address points at this machine, so a download that a test starts contacts no
    // outside server.
    downloads = std::make_unique<AtlasDownloads>(*cache, net, frames, clock, true, "http://127.0.0.1:9/cards_live/");
    cosmetics = std::make_unique<CardCosmetics>(*cache, *downloads, &display, nullptr);
  }
  // The window owns the layer, so tests hold a plain pointer and never delete it. The art size is
  // set here because apply works out the visible part of the art from it, as the fit test checks.
  LivingArtLayer* layer(QSize size = QSize(150, 218)) {
    auto* l = new LivingArtLayer(&window);
    l->setGeometry(QRect(QPoint(10, 10), size));
    l->set_art(QSize(512, 768));
    l->show();
    return l;
  }
  std::string switch_file() { return (user_dir / "user" / CardCosmetics::SWITCH_FILE).string(); }

  std::filesystem::path content_dir;
  QWidget window;
  FrameClock frames;
  SyncTaskPool pool;
  QNetworkAccessManager net;
  ManualClock clock;
  DisplaySettings display;
  std::unique_ptr<AtlasCache> cache;
  std::unique_ptr<AtlasDownloads> downloads;
  std::unique_ptr<CardCosmetics> cosmetics;
};

TEST_F(CosmeticsTest, TheFirstItemInFileOrderAnimatesACardAndBadEntriesAreSkipped) {
  std::vector<QString> ids;
  for (const LivingArtItem& i : cosmetics->items()) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<QString>{"ember", "flip", "drawn"}));
  EXPECT_EQ(cosmetics->animation_for_card("card_a").id, "ember") << "named by both: the first keeps it";
  EXPECT_EQ(cosmetics->animation_for_card("card_b").id, "ember");
  // "flip" names card_d only through the malformed card_ids. The bad field is ignored by itself:
  // the item stays in the catalogue, as the next check shows.
  EXPECT_TRUE(cosmetics->animation_for_card("card_d").empty()) << "card_ids that is not an array names nothing";
  EXPECT_TRUE(cosmetics->animation_for_card("card_c").empty());
  const LivingArtItem flip = cosmetics->item("flip");
  ASSERT_TRUE(flip.frames);
  EXPECT_EQ(flip.frames->count, 7);
  const LivingArtItem drawn = cosmetics->item("drawn");
  ASSERT_TRUE(drawn.frames);
  // "drawn" gives only a path and a revision, so these are the defaults: 8 x 5 cells make 40
  // pictures, which at 8 a second last five seconds.
  EXPECT_EQ(std::make_tuple(drawn.frames->cols, drawn.frames->rows, drawn.frames->count, drawn.frames->fps),
            std::make_tuple(8, 5, 40, 8.0));
  EXPECT_TRUE(cosmetics->item("nope").empty());
  EXPECT_EQ(cosmetics->display_name("ember"), "shop.anim.ember.name");

  write_text(content_dir / "data/shop.json", R"({"animations": {"id": "x"}})");
  rebuild();
  EXPECT_TRUE(cosmetics->items().empty()) << "animations that is not an array: an empty catalogue";
}

TEST_F(CosmeticsTest, TheSwitchIsKeptAcrossRunsAndSimplifiedEffectsStopAllButNamedItems) {
  ASSERT_TRUE(cosmetics->set_enabled("ember", false));
  EXPECT_FALSE(cosmetics->is_enabled("ember"));
  // "flip" also names card_a but does not step in. The first item keeps its claim on the card even
  // while it is switched off.
  EXPECT_TRUE(cosmetics->animation_for_card("card_a").empty());
  rebuild();
  EXPECT_FALSE(cosmetics->is_enabled("ember")) << "read back from cosmetics.cfg";
  ASSERT_TRUE(cosmetics->set_enabled("ember", true));
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(switch_file()), ConfigFile::LoadStatus::Ok);
  // The key has to stay, holding an empty array, so comparing with Dict::array() also fails if it
  // is missing or null.
  EXPECT_EQ(cfg.get("cosmetics", "disabled"), Dict::array()) << "the last one on again: an empty array";
  EXPECT_EQ(cosmetics->animation_for_card("card_a").id, "ember");

  display.set_vfx_quality(DisplaySettings::VFX_SIMPLIFIED, false);
  EXPECT_TRUE(cosmetics->animation_for_card("card_a").empty());
  // card_a has a procedural item and card_e one with frames, so the two checks show that
  // simplified effects stop both kinds when a card is looked up by its id.
  EXPECT_TRUE(cosmetics->animation_for_card("card_e").empty());
  LivingArtLayer* named = layer();
  cosmetics->apply(named, cosmetics->item("ember"));  // shown by id, as the gallery does
  EXPECT_EQ(named->material().kind, LivingArtMaterial::PROCEDURAL);
}

TEST_F(CosmeticsTest, AFailedSwitchWriteKeepsTheSwitchInMemory) {
  // A folder at that path makes the write fail. set_enabled reports this by returning false, yet
  // the choice holds for as long as this object lives.
  std::filesystem::create_directories(switch_file());  // a folder where the file should be
  EXPECT_FALSE(cosmetics->set_enabled("flip", false));
  EXPECT_FALSE(cosmetics->is_enabled("flip"));
}

TEST_F(CosmeticsTest, FitCentresTheVisibleWindowOfCoveredArt) {
  struct Case {
    QSize rect;
    bool cover;
    double uv_w, uv_h, origin_x, origin_y, aspect;
  };
  // The aspect is height over width, and the art's is 768 / 512 = 1.5. For 150 x 218 it is
  // 1.45333, so the full width shows and 1.45333 / 1.5 = 0.96889 of the height; the hidden 0.03111
  // is split in two, which puts the origin at 0.01556. For 100 x 300 it is 3, so 1.5 / 3 = 0.5 of
  // the width shows, starting at 0.25. Without cover the whole art is used.
  for (const Case& c : std::vector<Case>{
           {QSize(150, 218), true, 1.0, 0.96889, 0.0, 0.01556, 1.45333},
           {QSize(300, 300), true, 1.0, 0.66667, 0.0, 0.16667, 1.0},
           {QSize(100, 300), true, 0.5, 1.0, 0.25, 0.0, 3.0},
           {QSize(150, 218), false, 1.0, 1.0, 0.0, 0.0, 1.45333},
       }) {
    LivingArtLayer* l = layer(c.rect);
    l->set_art(QSize(512, 768), c.cover);
    cosmetics->apply(l, cosmetics->item("ember"));
    const auto& u = l->material().uniforms;
    EXPECT_NEAR(u.at("uv_size").toPointF().x(), c.uv_w, 1e-4);
    EXPECT_NEAR(u.at("uv_size").toPointF().y(), c.uv_h, 1e-4);
    EXPECT_NEAR(u.at("uv_origin").toPointF().x(), c.origin_x, 1e-4);
    EXPECT_NEAR(u.at("uv_origin").toPointF().y(), c.origin_y, 1e-4);
    EXPECT_NEAR(u.at("aspect").toDouble(), c.aspect, 1e-4);
  }
}

TEST_F(CosmeticsTest, ProceduralUntilTheAtlasArrivesThenTheFlipbookWithTheSameOffset) {
  LivingArtLayer* l = layer();
  l->set_frame_clock(&frames);
  cosmetics->apply(l, cosmetics->item("ember"));
  const auto& u = l->material().uniforms;
  EXPECT_EQ(u.at("glow").value<QColor>(), QColor(255, 128, 0)) << "a # string is a colour";
  EXPECT_DOUBLE_EQ(u.at("speed").toDouble(), 1.5);
  // Copied into a double because u refers to the layer's own uniforms, which the next apply writes
  // again.
  const double offset = u.at("time_offset").toDouble();
  EXPECT_GE(offset, 0.0);
  EXPECT_LT(offset, 100.0);

  // The spy records only what is emitted after it is made, so it has to exist before the apply
  // that starts the load.
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  cosmetics->apply(l, cosmetics->item("flip"));
  EXPECT_EQ(l->material().kind, LivingArtMaterial::PROCEDURAL) << "the atlas is loading";
  EXPECT_DOUBLE_EQ(l->material().uniforms.at("time_offset").toDouble(), offset) << "re-applying keeps the offset";
  EXPECT_DOUBLE_EQ(l->material().uniforms.at("speed").toDouble(), 0.5);
  frames.step(2);
  ASSERT_EQ(arrived.count(), 1);
  cosmetics->apply(l, l->remembered());  // what a card does on the arrival
  const LivingArtMaterial& m = l->material();
  ASSERT_EQ(m.kind, LivingArtMaterial::FRAMES);
  EXPECT_TRUE(m.atlas);
  EXPECT_EQ(m.uniforms.at("grid").toSizeF(), QSizeF(4, 2));
  // The grid has 4 x 2 = 8 cells but the item uses seven, so the count comes from the item and not
  // from the grid.
  EXPECT_EQ(m.uniforms.at("count").toInt(), 7);
  EXPECT_DOUBLE_EQ(m.uniforms.at("fps").toDouble(), 10.0);

  cosmetics->apply(l, LivingArtItem());
  EXPECT_EQ(l->material().kind, LivingArtMaterial::NONE);
  EXPECT_FALSE(l->material().atlas) << "an empty item lets go of the atlas";
}

TEST_F(CosmeticsTest, AMissingAtlasIsAskedForAsADownload) {
  LivingArtLayer* l = layer();
  cosmetics->apply(l, cosmetics->item("drawn"));
  EXPECT_EQ(l->material().kind, LivingArtMaterial::PROCEDURAL);
  EXPECT_EQ(downloads->running(), 1) << "neither packaged nor in cards_live/";
  // The revision is the "rev" of the item's frames, handed on to the downloads together with the
  // path.
  EXPECT_EQ(downloads->revision("assets/living/drawn.png"), "2");
}

TEST(Flipbook, CellsRunFloorOfTimeTimesFpsModCountRowByRowFromTheTopLeft) {
  struct Case {
    double t, fps;
    int count, cell;
  };
  // The cases sit on the edges of a cell: 0.124 x 8 = 0.992 is still cell 0, while 0.125 x 8 is
  // exactly 1. 4.99 x 8 = 39.92 gives the last cell, and 5.0 x 8 = 40 wraps round to 0. With seven
  // pictures at 10 a second, 1 s gives 10 mod 7 = 3.
  for (const Case& c : std::vector<Case>{{0.0, 8, 40, 0}, {0.124, 8, 40, 0}, {0.125, 8, 40, 1},
                                         {4.99, 8, 40, 39}, {5.0, 8, 40, 0}, {1.0, 10, 7, 3}}) {
    EXPECT_EQ(LivingArtLayer::flipbook_cell(c.t, c.fps, c.count), c.cell) << c.t << " " << c.fps;
  }
  const QSize atlas(800, 500);  // 8 x 5 cells of 100 x 100
  EXPECT_EQ(LivingArtLayer::cell_rect(atlas, 8, 5, 0), QRect(0, 0, 100, 100));
  EXPECT_EQ(LivingArtLayer::cell_rect(atlas, 8, 5, 7), QRect(700, 0, 100, 100));
  // Cell 8 is column 8 mod 8 = 0 of row 8 / 8 = 1. Cell 39 is column 7 of row 4, the bottom right
  // corner.
  EXPECT_EQ(LivingArtLayer::cell_rect(atlas, 8, 5, 8), QRect(0, 100, 100, 100));
  EXPECT_EQ(LivingArtLayer::cell_rect(atlas, 8, 5, 39), QRect(700, 400, 100, 100));
}

class CardLivingArtTest : public CosmeticsTest {
 protected:
  // Builds the nesting of window, zone, slot and card, so that the card's zone can decide whether
  // it animates. The override is set before setup and show, so that it is in place when the card
  // picks its item. The window owns the whole chain through its zone.
  CardUI* card_in(CardZone::ZoneType zone_type, const std::string& card_id, const std::string& override_id = "") {
    auto* zone = new FakeZone(zone_type, &window);
    zone->setGeometry(0, 0, 400, 400);
    QWidget* slot = zone->add_slot(20, 20);
    zone->show();
    data.push_back(plain_card(card_id));
    auto* c = new CardUI(slot);
    c->living_item_override = override_id;
    c->setup(&data.back());
    c->setGeometry(0, 0, 150, 218);
    c->show();
    return c;
  }
  // The services are attached before any card exists. A card is given only its slot and its data,
  // so it has to reach the art, the clock and the cosmetics through the window it sits in.
  void SetUp() override {
    CosmeticsTest::SetUp();
    art->attach_to(&window);
    frames.attach_to(&window);
    cosmetics->attach_to(&window);
    attach_content(&window);
  }
  // A list, because push_back leaves the addresses of earlier elements alone. The pointers already
  // given to setup stay valid when a test makes more cards, while a vector could move its
  // elements.
  std::list<CardData> data;
};

TEST_F(CardLivingArtTest, CardsApplyTheirItemReApplyOnArrivalAndFitOnResize) {
  CardUI* named = card_in(CardZone::SHOP, "card_x", "flip");
  ASSERT_TRUE(named->living_art());
  EXPECT_EQ(named->living_art()->material().kind, LivingArtMaterial::PROCEDURAL);
  // Set up before it was shown: the queued load begins at the next re-check,
  // then the atlas is announced and the card applies its item again.
  frames.step(AtlasCache::RECHECK_FRAMES + 2);
  EXPECT_EQ(named->living_art()->material().kind, LivingArtMaterial::FRAMES);
  EXPECT_TRUE(named->living_art()->isVisible());
  // The flipbook is drawn into the card's art, under its face.
  const QImage face = named->grab().toImage();
  // The sample is taken halfway across and a third of the way down, well inside the art. The atlas
  // is plain blue, so it does not matter which cell is showing.
  const QColor mid = face.pixelColor(face.width() / 2, face.height() / 3);
  EXPECT_GT(mid.blue(), 2 * mid.red()) << "the blue atlas cell shows in the art";
  // The picture is saved only when the variable names a folder; none of the checks depend on it.
  if (const char* dir = std::getenv("QUORVAL_SHOTS")) face.save(QString(dir) + "/card_flipbook.png");

  CardUI* own = card_in(CardZone::PLAYER_BOARD, "card_a");
  ASSERT_TRUE(own->living_art());
  EXPECT_EQ(own->living_art()->material().kind, LivingArtMaterial::PROCEDURAL);
  own->resize(120, 300);
  const LivingArtLayer* layer = own->living_art();
  EXPECT_EQ(layer->geometry(), own->art_rect().toAlignedRect()) << "the layer follows the art";
  EXPECT_NEAR(layer->material().uniforms.at("aspect").toDouble(), double(layer->height()) / layer->width(), 1e-6)
      << "fit on resize";
  // The new shape is taller and narrower than the 2:3 art, so the art fills the height and loses
  // some of its width at the sides.
  EXPECT_LT(layer->material().uniforms.at("uv_size").toPointF().x(), 1.0);

  CardUI* enemy = card_in(CardZone::ENEMY_BOARD, "card_a");
  // This is the same card id that animates on the player's board above, so the zone alone makes
  // the difference.
  EXPECT_FALSE(enemy->living_art()) << "the enemy's board stays still";
  CardUI* plain = card_in(CardZone::SHOP, "card_none");
  EXPECT_FALSE(plain->living_art());
}

TEST_F(CosmeticsTest, AnAtlasLeavingMemoryPutsItsOffScreenCardsBackOnTheProceduralLook) {
  // One frame item per card, each with its own atlas, a card more than the cache keeps.
  Dict anims = Dict::array();
  // 80 x 50 pixels make cells of 10 x 10 with the default grid of 8 x 5, which the items below
  // rely on because they give only a path.
  QImage atlas(80, 50, QImage::Format_ARGB32);
  atlas.fill(Qt::red);
  // The loop runs up to and including CACHE_DESKTOP, one atlas more than the cache holds, so the
  // last load has to push one out.
  for (int i = 0; i <= AtlasCache::CACHE_DESKTOP; ++i) {
    const std::string path = "assets/living/f" + std::to_string(i) + ".png";
    ASSERT_TRUE(atlas.save(QString::fromStdString((content_dir / path).string())));
    anims.push_back({{"id", "f" + std::to_string(i)}, {"frames", {{"path", path}}}});
  }
  write_text(content_dir / "data/shop.json", Dict{{"animations", anims}}.dump());
  rebuild();
  std::vector<LivingArtLayer*> layers;
  for (int i = 0; i <= AtlasCache::CACHE_DESKTOP; ++i) {
    layers.push_back(layer(QSize(10, 10)));
    const LivingArtItem item = cosmetics->item(QString("f%1").arg(i));
    // The first apply asks for the atlas, two frames let it load, and the second apply takes it
    // up.
    cosmetics->apply(layers.back(), item);
    frames.step(2);
    cosmetics->apply(layers.back(), item);
    ASSERT_EQ(layers.back()->material().kind, LivingArtMaterial::FRAMES) << i;
    // Hidden only once it has its atlas, since a load waits until its card is on screen. f0 is
    // then both the oldest atlas and the one whose card is out of sight.
    if (i == 0) layers.front()->hide();  // the first card leaves the screen
  }
  EXPECT_EQ(cache->use_order().size(), AtlasCache::CACHE_DESKTOP);
  EXPECT_FALSE(cache->atlas("assets/living/f0.png"));
  EXPECT_EQ(layers.front()->material().kind, LivingArtMaterial::PROCEDURAL) << "it let go of the atlas";
  EXPECT_FALSE(layers.front()->material().atlas);
  // Going back to the procedural look asks for the atlas again, but the request stays in the queue
  // while the layer is hidden, so it pushes out no atlas that is in view.
  EXPECT_EQ(cache->queued_paths(), QStringList{"assets/living/f0.png"}) << "loads again once on screen";
}

TEST_F(CosmeticsTest, TheProceduralLookTintsTheArtByItsParamsOnePictureATimeStep) {
  QImage grey(512, 768, QImage::Format_ARGB32);
  grey.fill(QColor(128, 128, 128));
  QImage black(512, 768, QImage::Format_ARGB32);
  black.fill(Qt::black);
  LivingArtLayer* l = layer();
  EXPECT_TRUE(l->procedural_frame(0.0).isNull()) << "no material yet";
  cosmetics->apply(l, cosmetics->item("ember"));  // glow #ff8000, speed 1.5
  EXPECT_TRUE(l->procedural_frame(0.0).isNull()) << "no art to work on";
  l->set_art_image(grey);
  // apply gives the layer an offset of its own somewhere from 0 to 100 s. It is set to zero here
  // so that the times below hit the crest and the trough of the pulse.
  l->material().uniforms["time_offset"] = 0.0;
  // The pulse: sin(2 pi 1.5 t), at its peak at t = 1/6 s and at nothing at t = 0.5 s.
  const QImage peak = l->procedural_frame(1.0 / 6.0);
  ASSERT_FALSE(peak.isNull());
  EXPECT_LE(peak.width(), LivingArtLayer::REDUCED_WIDTH) << "worked on a reduced copy";
  const QColor at_peak = peak.pixelColor(peak.width() / 2, peak.height() / 2);
  EXPECT_GT(at_peak.red(), at_peak.blue() + 20) << "an orange glow";
  // At 1/6 s the angle is 2 pi x 1.5 / 6 = pi / 2, where the sine is 1. At 0.5 s it is 1.5 pi,
  // where the sine is -1 and the glow fades to nothing.
  EXPECT_GT(at_peak.red(), l->procedural_frame(0.5).pixelColor(peak.width() / 2, peak.height() / 2).red());
  // Equal cache keys mean that both images share the same data, so the second call returned the
  // kept picture and did not merely draw an equal one.
  EXPECT_EQ(l->procedural_frame(1.0 / 6.0 + 0.01).cacheKey(), l->procedural_frame(1.0 / 6.0).cacheKey())
      << "one picture per time step";
  l->set_art_image(black);
  const QImage dark = l->procedural_frame(1.0 / 6.0);
  // The picture's alpha is scaled by the brightness of the art, so over black it is fully
  // transparent whatever the glow.
  EXPECT_EQ(dark.pixelColor(dark.width() / 2, dark.height() / 2).alpha(), 0) << "dark art stays dark";
}

namespace {

// The procedural picture as its recipe says, every pixel worked out from the
// reduced art with nothing kept between pixels or steps: the layer's faster
// way must give the same picture, bit for bit.
QImage recipe_picture(const QImage& art, const std::map<QString, QVariant>& u, double t) {
  const QImage reduced = art.scaledToWidth(std::min(LivingArtLayer::REDUCED_WIDTH, art.width()), Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
  auto num = [&u](const char* key, double def) { return u.count(key) ? u.at(key).toDouble() : def; };
  // Time is rounded down to the start of its step, after the offset is added. Two times within one
  // step therefore give the same picture.
  const double ts = std::floor((t + num("time_offset", 0.0)) * LivingArtLayer::STEPS_PER_SECOND) / LivingArtLayer::STEPS_PER_SECOND;
  const double speed = num("speed", 1.0), strength = std::clamp(num("strength", 0.35), 0.0, 1.0);
  const double shimmer = std::clamp(num("shimmer", 0.0), 0.0, 1.0);
  const QColor glow = u.count("glow") ? u.at("glow").value<QColor>() : QColor();
  const QPointF origin = u.count("uv_origin") ? u.at("uv_origin").toPointF() : QPointF(0, 0);
  const QPointF size = u.count("uv_size") ? u.at("uv_size").toPointF() : QPointF(1, 1);
  // The part of the art that shows, in whole pixels of the reduced copy and at least one pixel
  // each way. Cutting off fractions has to match the layer's own way, or the two pictures would
  // differ in size.
  const QRect window(int(origin.x() * reduced.width()), int(origin.y() * reduced.height()),
                     std::max(1, int(size.x() * reduced.width())), std::max(1, int(size.y() * reduced.height())));
  QImage out(window.size(), QImage::Format_ARGB32_Premultiplied);
  const double pulse = strength * (0.5 + 0.5 * std::sin(2 * M_PI * speed * ts));
  // The band's centre runs along the diagonal from -0.3 to 1.3, so it starts and ends outside the
  // picture, whose diagonal runs from 0 to 1, and does not jump in view when it wraps round. At
  // speed 1 one sweep takes two seconds.
  const double phase = std::fmod(speed * ts * 0.5, 1.0) * 1.6 - 0.3;
  // A missing or invalid glow adds nothing, which leaves the shimmer alone to light the picture.
  const double gr = glow.isValid() ? glow.redF() * pulse : 0.0, gg = glow.isValid() ? glow.greenF() * pulse : 0.0,
               gb = glow.isValid() ? glow.blueF() * pulse : 0.0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      // The window's origin and size are cut to whole pixels separately, so the read position is
      // held to the last column and row.
      const QRgb s = reduced.pixel(std::min(window.x() + x, reduced.width() - 1), std::min(window.y() + y, reduced.height() - 1));
      const double lum = (qRed(s) * 0.299 + qGreen(s) * 0.587 + qBlue(s) * 0.114) / 255.0;
      const double d = (double(x) / out.width() + double(y) / out.height()) * 0.5 - phase;
      const double spread = d * d * 120.0;
      // The band fades with the square of the distance: 0.1 from its centre, spread is 0.01 x 120
      // = 1.2 and the strength falls to exp(-1.2), about 0.30. Past BAND_REACH it is exactly zero,
      // and that cut is part of the picture the layer has to match.
      const double band = shimmer > 0.0 && spread < LivingArtLayer::BAND_REACH ? shimmer * std::exp(-spread) : 0.0;
      const double r = gr + band, g = gg + band, b = gb + band;
      const double a = std::clamp(std::max({r, g, b}) * lum, 0.0, 1.0);
      // The format is premultiplied, so no colour channel may exceed alpha; hence the clamp to a.
      // The conversion to int cuts off and does not round, and the layer must do the same to match
      // bit for bit.
      auto c = [&](double ch) { return int(std::clamp(ch * lum, 0.0, a) * 255.0); };
      // Written straight into the row because the values are already premultiplied; setPixel would
      // treat them as plain colours and multiply by alpha again.
      reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgba(c(r), c(g), c(b), int(a * 255.0));
    }
  return out;
}

}  // namespace

TEST_F(CosmeticsTest, TheProceduralPictureIsTheRecipesPixelForPixel) {
  // Art with black, barely lit, bright and coloured parts.
  QImage art(512, 768, QImage::Format_ARGB32);
  for (int y = 0; y < art.height(); ++y)
    for (int x = 0; x < art.width(); ++x) {
      // Runs from 0 at the left to 12 of 255 at the right. In such faint art the cut to whole
      // numbers matters most: with a glow of strength 0.35 at its crest, the alpha there is at
      // most 4.
      const int faint = x * 12 / 511;
      art.setPixel(x, y, y < 100   ? qRgb(0, 0, 0)
                         : y < 220 ? qRgb(faint, faint, faint)
                                   : qRgb(x * 255 / 511, (x + y) % 256, y * 255 / 767));
    }
  struct Case {
    const char* what;
    std::map<QString, QVariant> params;
  };
  const std::vector<Case> cases = {
      {"a glow alone", {{"glow", QColor("#ff8000")}, {"speed", 1.5}}},
      {"a glow and a shimmer", {{"glow", QColor("#40c0ff")}, {"shimmer", 0.8}, {"strength", 0.6}}},
      {"a shimmer alone", {{"shimmer", 1.0}, {"speed", 0.5}}},
      {"a window of covered art",
       {{"glow", QColor("#a0ff40")}, {"shimmer", 0.5}, {"uv_origin", QPointF(0.1, 0.05)}, {"uv_size", QPointF(0.8, 0.9)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LivingArtLayer* l = layer();
    // The material is filled in by hand, without apply, so the layer has just the listed params
    // and falls back on its defaults for the rest. These must be the same defaults as in
    // recipe_picture.
    l->material().kind = LivingArtMaterial::PROCEDURAL;
    for (const auto& [key, value] : c.params) l->material().uniforms[key] = value;
    // A fixed offset, so that every run works out the same pictures.
    l->material().uniforms["time_offset"] = 0.37;
    l->set_art_image(art);
    // One layer goes through all the times in turn, so whatever it keeps from one step must not
    // show in the next.
    for (const double t : {0.0, 0.21, 0.9, 1.55, 3.3}) {
      const QImage kept = l->procedural_frame(t);
      const QImage recipe = recipe_picture(art, l->material().uniforms, t);
      ASSERT_EQ(kept.size(), recipe.size()) << t;
      // Wrong pixels are counted and reported once per time, where a check on every pixel could
      // print thousands of failures.
      int wrong = 0;
      for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x)
          if (kept.pixel(x, y) != recipe.pixel(x, y)) ++wrong;
      EXPECT_EQ(wrong, 0) << "at " << t << " s";
    }
    // Another art on the same layer: its own brightness, not the last art's.
    QImage other = art.mirrored(true, false);
    // The mirrored art has the same size as the first, so brightness kept from the old art would
    // still fit and would show up only as wrong pixels. set_art_image has to drop it.
    l->set_art_image(other);
    const QImage kept = l->procedural_frame(0.5);
    EXPECT_EQ(kept, recipe_picture(other, l->material().uniforms, 0.5));
  }
}

// A layer asks for a paint only when its picture changes: an 8 fps flipbook
// eight times a second, not on every one of the 60 frames.
TEST_F(CosmeticsTest, ALivingLayerRepaintsAtItsAnimationsRateNotEveryFrame) {
  LivingArtLayer* l = layer();
  l->set_frame_clock(&frames);
  l->material().kind = LivingArtMaterial::FRAMES;
  // The atlas is never filled, because this test counts paints and does not look at the picture.
  l->material().atlas = std::make_shared<QImage>(400, 200, QImage::Format_ARGB32);
  l->material().uniforms["grid"] = QSizeF(4, 2);
  l->material().uniforms["count"] = 8;
  l->material().uniforms["fps"] = 8.0;
  // Lets the paints caused by showing the layer go by before the counter is installed.
  QApplication::processEvents();
  struct Count : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      // False lets the event go on to the layer, so it still paints as usual.
      return false;
    }
  } count;
  l->installEventFilter(&count);
  // Sixty steps of a sixtieth make one second, in which 8 pictures a second change eight times.
  // The bounds leave room for one more or one fewer, depending on where the second begins.
  for (int i = 0; i < 60; ++i) {
    frames.step();
    QApplication::processEvents();
  }
  EXPECT_GE(count.paints, 7);
  EXPECT_LE(count.paints, 9);
}

// Between its pictures a flipbook asks the clock for the tick of the next one
// and marks its repaint as paced: it never keeps sixty frames a second going.
TEST_F(CosmeticsTest, AFlipbookAsksForTheTickOfItsNextPictureAndHoldsNoFullRate) {
  LivingArtLayer* l = layer();
  l->set_frame_clock(&frames);
  l->material().kind = LivingArtMaterial::FRAMES;
  l->material().atlas = std::make_shared<QImage>(400, 200, QImage::Format_ARGB32);
  l->material().uniforms["grid"] = QSizeF(4, 2);
  l->material().uniforms["count"] = 8;
  l->material().uniforms["fps"] = 20.0;
  QApplication::processEvents();
  // At 20 a second a picture lasts 0.05 s. At 0.26 s, 0.26 x 20 = 5.2, so picture 5 is showing and
  // picture 6 starts at 6 / 20 = 0.3 s.
  EXPECT_DOUBLE_EQ(l->next_picture_at(0.0), 0.05);
  EXPECT_DOUBLE_EQ(l->next_picture_at(0.26), 0.3);
  frames.step();  // the first picture
  // Taking the mark also clears it, so the check after the next step tells about that step alone.
  EXPECT_TRUE(frames.take_paced_repaint()) << "its repaint is a paced one";
  EXPECT_FALSE(frames.at_full_rate());
  // The next picture is 0.05 s in, a tick of a sixtieth already past.
  EXPECT_EQ(frames.interval_ms(), 35);
  frames.step();
  EXPECT_FALSE(frames.take_paced_repaint()) << "the same picture asks for no repaint";
  // Two ticks are 33.3 ms, which leaves 16.7 ms to the change at 50 ms; after the first tick 33.3
  // ms were left. Both intervals come out slightly longer than that, so the clock wakes after the
  // change and not just before it.
  EXPECT_EQ(frames.interval_ms(), 18);
  l->hide();
  frames.step();
  EXPECT_EQ(frames.interval_ms(), FrameClock::IDLE_MS) << "a hidden flipbook asks for nothing";
  l->material().kind = LivingArtMaterial::NONE;
  // A negative time means that no next picture is due.
  EXPECT_LT(l->next_picture_at(1.0), 0.0);
}

namespace {

// A flipbook of eight cells, each its own colour, so every picture differs.
void write_coloured_atlas(const std::filesystem::path& file) {
  QImage atlas(400, 200, QImage::Format_ARGB32);
  for (int cell = 0; cell < 8; ++cell) {
    QPainter p(&atlas);
    p.fillRect(LivingArtLayer::cell_rect(atlas.size(), 4, 2, cell), QColor::fromHsv(cell * 45, 220, 230));
  }
  ASSERT_TRUE(atlas.save(QString::fromStdString(file.string())));
}

// The card as a stage stretched by ratio draws it, offset by a few stage pixels.
QImage painted(CardUI* card, double ratio = 1.0, QPoint offset = {}) {
  QImage image(QSize(int(std::ceil((card->width() + offset.x()) * ratio)), int(std::ceil((card->height() + offset.y()) * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  card->render(&p, offset, QRegion(), QWidget::DrawChildren);
  p.end();
  // Back to 1, so that later copies and comparisons deal in plain pixels.
  image.setDevicePixelRatio(1.0);
  return image;
}

// How many pixels differ by more than the rounding of a layered blend.
int differing_pixels(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
        ++n;
    }
  }
  return n;
}

}  // namespace

TEST_F(CardLivingArtTest, ANewLivingPictureReusesTheFaceAndAnythingTheFaceShowsDrawsItAgain) {
  // Replaces the plain blue atlas from SetUp before any card has loaded it. With that one every
  // picture would look the same, and the check that the art moves on could not pass.
  write_coloured_atlas(content_dir / "assets/living/flip.png");
  const CardData militia = *card("card_hum_militia");
  QImage still(512, 768, QImage::Format_ARGB32);
  still.fill(QColor(90, 80, 70));
  ASSERT_TRUE(art->save_image_for_card(militia.id, still));
  auto make = [&] {
    auto* zone = new FakeZone(CardZone::PLAYER_BOARD, &window);
    zone->setGeometry(0, 0, 400, 400);
    QWidget* slot = zone->add_slot(20, 20, 200, 300);
    zone->show();
    auto* c = new CardUI(slot);
    c->living_item_override = "flip";
    c->setup(&militia);
    c->setGeometry(0, 0, 150, 218);
    c->show();
    return c;
  };
  struct Change {
    const char* what;
    std::function<void(CardUI*)> apply;
  };
  // A snapshot of what the card shows now with one value changed.
  auto with = [](const char* key, Dict value) {
    return [key, value](CardUI* c) {
      Dict s = c->live_snapshot();
      s[key] = value;
      c->apply_combat_snapshot(s);
    };
  };
  const std::vector<Change> changes = {
      {"attack", with("attack", 7)},
      {"health", with("health", 9)},
      {"a buff's keyword", [](CardUI* c) {
         Dict s = c->live_snapshot();
         s["tags"].push_back("poison");
         c->apply_combat_snapshot(s);
       }},
      {"the squad", with("stack_count", 2)},
      {"a carapace", [](CardUI* c) {
         Dict s = c->live_snapshot();
         // The carapace is set in two places, the tag that the unit has one and the status that it
         // is up.
         s["tags"].push_back(CombatUnit::CARAPACE_TAG);
         s["statuses"][CombatUnit::CARAPACE_UP] = true;
         c->apply_combat_snapshot(s);
       }},
      {"the ready frame", [](CardUI* c) { c->set_ready_frame(true); }},
      {"the size", [](CardUI* c) { c->resize(180, 262); }},
      {"the language", [this](CardUI*) { i18n->switch_language("en", false); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Every case starts in the same language, because the last one switches it and that outlives
    // its card.
    i18n->switch_language("ru", false);
    CardUI* card = make();
    frames.step(AtlasCache::RECHECK_FRAMES + 2);
    ASSERT_TRUE(card->living_art());
    ASSERT_EQ(card->living_art()->material().kind, LivingArtMaterial::FRAMES);
    const QImage first = painted(card);
    const int builds = card->face_painter().layer_builds();
    EXPECT_GE(builds, 1);
    // The flipbook moves on: the art shows another picture, the face is the one kept.
    frames.step(7);
    // Seven ticks are about 0.117 s, longer than the 0.1 s a picture lasts at 10 a second, so at
    // least one change falls in between wherever the flipbook was.
    const QImage next = painted(card);
    EXPECT_EQ(card->face_painter().layer_builds(), builds) << "a new picture alone keeps the face";
    EXPECT_GT(differing_pixels(first, next, 8), 1000) << "the art shows the next picture";
    // Drawn without the kept layers, the face is the same but for the rounding of the layers' blend.
    card->face_painter().keep_layers(false);
    // Fewer than one pixel in a hundred may be off by more than 3, which allows for rounding but
    // not for a part of the face drawn wrongly.
    EXPECT_LT(differing_pixels(next, painted(card), 3), next.width() * next.height() / 100);
    card->face_painter().keep_layers(true);
    // A stage stretched by 10/9 puts the card between device pixels: the face is kept there too.
    const QImage stretched = painted(card, 10.0 / 9, QPoint(7, 5));
    // The layers are made for one scale and position on the device, so the stretched stage needs
    // its own. The count is taken here, so that the repeat below can show it no longer grows.
    const int stretched_builds = card->face_painter().layer_builds();
    EXPECT_GT(stretched_builds, builds) << "layers made for the stretched stage";
    EXPECT_EQ(differing_pixels(painted(card, 10.0 / 9, QPoint(7, 5)), stretched, 0), 0);
    EXPECT_EQ(card->face_painter().layer_builds(), stretched_builds) << "kept between device pixels";
    card->face_painter().keep_layers(false);
    // Drawn there without them, the art, the rims and the plate land on the same pixels. (Outlined
    // texts differ: drawn directly they are pictures made at the widget's scale and stretched.)
    const QRect middle(0, stretched.height() / 5, stretched.width(), stretched.height() / 2);
    EXPECT_LT(differing_pixels(painted(card, 10.0 / 9, QPoint(7, 5)).copy(middle), stretched.copy(middle), 3),
              middle.width() * middle.height() / 200)
        << "drawn at the same fraction of a pixel";
    card->face_painter().keep_layers(true);
    // Brings the layers back to the plain scale before counting. Without this paint, the rebuild
    // after the stretched stage would be taken for the effect of the change, and the check would
    // pass even if the change did nothing.
    painted(card);
    const int before_change = card->face_painter().layer_builds();

    change.apply(card);
    // Delivers whatever the change has posted before the card is painted.
    QCoreApplication::processEvents();
    const QImage changed = painted(card);
    EXPECT_GT(card->face_painter().layer_builds(), before_change) << "the change draws the face again";
    EXPECT_GT(differing_pixels(next, changed, 8), 0);
    // The same state on a card made afresh: nothing of the old face stays.
    CardUI* fresh = make();
    frames.step(AtlasCache::RECHECK_FRAMES + 2);
    change.apply(fresh);
    QCoreApplication::processEvents();
    // The tolerance is 0 because both cards are painted by the same route at the same clock time,
    // so rounding is no excuse for a difference.
    EXPECT_EQ(differing_pixels(painted(fresh), painted(card), 0), 0) << "no stale layer";
    // Two parents up from the card is its zone, which takes the slot and the card with it when it
    // is deleted.
    card->parentWidget()->parentWidget()->deleteLater();
    fresh->parentWidget()->parentWidget()->deleteLater();
    QCoreApplication::processEvents();
  }
  i18n->switch_language("ru", false);
}

// The living picture goes on in bands of device rows (below the fills Qt
// hands to its thread pool) and looks, pixel for pixel, as the picture put
// on in one piece: a shop card on the stretched stage between pixels, a card
// as large as the inspection's, a squad of three with its art set in, whole
// pixels; painted whole and in the stage's bands.
TEST_F(CardLivingArtTest, TheLivingPictureInBandsIsThePictureInOnePiece) {
  QImage still(512, 768, QImage::Format_ARGB32);
  // The three channels change at different rates across and down the art, so a band that is off by
  // a single row or pixel shows up as different colours.
  for (int y = 0; y < still.height(); ++y)
    for (int x = 0; x < still.width(); ++x) still.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
  ASSERT_TRUE(art->save_image_for_card("card_a", still));
  // Like painted(), but draws only the given part of the card. render puts the top left of that
  // part on the offset, so the caller has to add the part's own corner to keep it in place.
  auto painted_part = [](CardUI* card, double ratio, QPoint offset, const QRegion& part) {
    QImage image(QSize(int(std::ceil((card->width() + offset.x()) * ratio)), int(std::ceil((card->height() + offset.y()) * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    card->render(&p, offset, part, QWidget::DrawChildren);
    p.end();
    image.setDevicePixelRatio(1.0);
    return image;
  };
  struct Case {
    const char* name;
    QSize size;
    int stack;
    double ratio;
    QPoint offset;
  };
  const Case cases[] = {{"a shop card on the stretched stage", {98, 138}, 1, 10.0 / 9, {7, 5}},
                        {"an inspected card", {300, 436}, 1, 10.0 / 9, {3, 2}},
                        {"a squad of three", {150, 218}, 3, 10.0 / 9, {1, 4}},
                        {"whole pixels", {150, 218}, 1, 1.0, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardUI* card = card_in(CardZone::SHOP, "card_a");
    card->resize(c.size);
    if (c.stack > 1) {
      // The size of the squad is set through a snapshot, the same way a fight changes it.
      Dict s = card->live_snapshot();
      s["stack_count"] = c.stack;
      card->apply_combat_snapshot(s);
    }
    frames.step(3);
    ASSERT_TRUE(card->living_art());
    ASSERT_EQ(card->living_art()->material().kind, LivingArtMaterial::PROCEDURAL);
    // The clock is not stepped between this paint and the next, so both show the same living
    // picture and differ only in how it is put on.
    const QImage banded = painted(card, c.ratio, c.offset);
    card->face_painter().band_living(false);
    const QImage whole = painted(card, c.ratio, c.offset);
    card->face_painter().band_living(true);
    EXPECT_EQ(differing_pixels(banded, whole, 0), 0);
    // The stage renders a card's box in bands of its own: each half alone.
    const int half = card->height() / 2;
    for (const QRect& part : {QRect(0, 0, card->width(), half), QRect(0, half, card->width(), card->height() - half)}) {
      // (The part lands with its corner on the offset, as the stage puts a band.)
      const QImage alone = painted_part(card, c.ratio, c.offset + part.topLeft(), QRegion(part));
      // The part's edges can fall between pixels, where a half drawn alone blends with nothing
      // beneath it, so one pixel is left out all round. For the shop card the lower half starts at
      // (69 + 5) x 10/9 = 82.2; the aligned rect starts at row 82 and the comparison at row 83.
      const QRect pixels = QRectF((part.x() + c.offset.x()) * c.ratio, (part.y() + c.offset.y()) * c.ratio,
                                  part.width() * c.ratio, part.height() * c.ratio)
                               .toAlignedRect()
                               .adjusted(1, 1, -1, -1) &
                           whole.rect();
      EXPECT_EQ(differing_pixels(alone.copy(pixels), whole.copy(pixels), 0), 0) << part.y();
    }
    // The living picture shows: another of its steps looks otherwise. (Its
    // glow pulses, so two steps either side of a crest look alike: within a
    // pulse's period some step differs.)
    int most_differing = 0;
    // Twenty tries of three ticks cover one second. The item on card_a pulses 1.5 times a second,
    // a period of 0.67 s, so the search spans more than a whole pulse; it ends as soon as a step
    // differs enough.
    for (int tries = 0; tries < 20 && most_differing <= 50; ++tries) {
      frames.step(3);
      most_differing = std::max(most_differing, differing_pixels(painted(card, c.ratio, c.offset), banded, 2));
    }
    EXPECT_GT(most_differing, 50);
    card->parentWidget()->parentWidget()->deleteLater();
    QCoreApplication::processEvents();
  }
  // The bands take every row once, top to bottom; a shop card's box takes several.
  for (const auto& [rows, corner] : std::vector<std::pair<QRect, int>>{{QRect(5, 3, 109, 154), 9}, {QRect(0, 0, 40, 25), 30},
                                                                         {QRect(0, 10, 300, 485), 12}, {QRect(0, 0, 10, 1), 0}}) {
    const std::vector<QRect> bands = CardFacePainter::living_bands(rows, corner);
    ASSERT_FALSE(bands.empty());
    // next is the row the following band has to start on. It begins at the top of the box and
    // moves past each band, so a gap, an overlap or a wrong order fails at once, and after the
    // last band it must lie just below the box. The cases include a corner larger than the box is
    // high and a box of a single row.
    int next = rows.top();
    for (const QRect& b : bands) {
      EXPECT_EQ(b.top(), next);
      EXPECT_GE(b.height(), 1);
      EXPECT_EQ(b.left(), rows.left());
      EXPECT_EQ(b.width(), rows.width());
      // QRect::bottom() is the last row inside the rect, so the next free row is one further.
      next = b.bottom() + 1;
    }
    EXPECT_EQ(next, rows.bottom() + 1);
  }
  // 109 x 154 is the 98 x 138 shop card at 10/9, rounded up. It has to give at least three bands;
  // if it came back as one, the comparison of banded and whole pictures would prove nothing.
  EXPECT_GT(CardFacePainter::living_bands(QRect(5, 3, 109, 154), 9).size(), 2u);
}
