// The world map over the fixture campaign: marker positions and the
// creatures' placement, the tile grid, zoom by wheel and double-click with
// and without tiles, the view across a resize, and a pin's card entering
// its chapter, a landmark's card with and without a picture.
#include "screens/campaign/world_map_ui.h"
#include "screens/campaign/campaign_hero_panel.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/log.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "model/data/card_database.h"
#include "screens/shell/scene_manager.h"
#include "services/app/frame_clock.h"

namespace {

std::string fixture(const std::string& name) { return std::string(QUORVAL_FIXTURES) + "/campaign/" + name; }

bool near(QPointF a, QPointF b, double eps = 1e-4) { return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps; }

struct MapScene {
  QTemporaryDir dir;
  LogCapture quiet;
  CampaignRewards rewards{fixture("rewards.json")};
  std::unique_ptr<CampaignState> state;
  std::unique_ptr<StoryEngine> engine;
  FrameClock frames;
  QWidget window;
  SceneManager scenes;

  MapScene() {
    CampaignStateSetup cs;
    cs.save_path = dir.filePath("campaign_save.json").toStdString();
    cs.rewards = &rewards;
    cs.seed_source = [] { return 3; };
    state = std::make_unique<CampaignState>(cs);
    StoryEngineSetup es;
    es.state = state.get();
    es.content_file = [](const std::string& rel) {
      return rel.find("..") == std::string::npos ? fixture("content/" + rel) : std::string();
    };
    engine = std::make_unique<StoryEngine>(es);
    window.resize(1280, 720);
    scenes.set_root(&window);
    window.show();
  }
  CampaignScreenServices services() {
    CampaignScreenServices s;
    s.state = state.get();
    s.engine = engine.get();
    s.frames = &frames;
    s.scenes = &scenes;
    s.rewards = &rewards;
    return s;
  }
  // A map filling the window; tiles from that folder (a missing one: none).
  std::unique_ptr<WorldMapUI> open(const std::string& tiles) {
    auto map = std::make_unique<WorldMapUI>(services(), tiles, &window);
    map->setGeometry(window.rect());
    map->show();
    QApplication::processEvents();
    return map;
  }
  std::string no_tiles() const { return dir.filePath("no_tiles").toStdString(); }
  std::string tiles(const std::vector<const char*>& names) {
    QDir(dir.path()).mkpath("tiles");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    for (const char* n : names) EXPECT_TRUE(img.save(dir.filePath(QString("tiles/") + n)));
    return dir.filePath("tiles").toStdString();
  }
};

TEST(WorldMapStatics, MapPointsAndHomes) {
  struct Case {
    const char* name;
    Dict entry;
    QPointF expected;
  };
  const std::vector<Case> cases = {
      {"no position", Dict::object(), {0.5, 0.5}},
      {"edges clamp", Dict{{"position", {0, 1}}}, {0.02, 0.98}},
      {"one number", Dict{{"position", {0.3}}}, {0.5, 0.5}},
      {"not numbers", Dict{{"position", {"a", "b"}}}, {0.5, 0.5}},
      {"inside", Dict{{"position", {0.25, 0.75, 9}}}, {0.25, 0.75}},
  };
  for (const Case& c : cases) EXPECT_TRUE(near(WorldMapUI::map_point(c.entry), c.expected)) << c.name;
  EXPECT_EQ(WorldMapUI::home_rect(Dict{0.3, 0.3, 0.1, 0.1}), QRectF(0.1, 0.1, 0.2, 0.2));
  EXPECT_EQ(WorldMapUI::home_rect(Dict{0.1, 0.2}), QRectF(0.4, 0.4, 0.2, 0.2));
  EXPECT_EQ(WorldMapUI::home_rect(Dict("x")), QRectF(0.4, 0.4, 0.2, 0.2));
}

TEST(WorldMapStatics, DwellersTakeHaltonPointsClearOfEachOther) {
  const std::vector<QPointF> expected = {{0.2, 0.16667}, {0.15, 0.23333}, {0.25, 0.12222}};
  for (const QRectF& box : {WorldMapUI::home_rect(Dict{0.1, 0.1, 0.3, 0.3}), WorldMapUI::home_rect(Dict{0.3, 0.3, 0.1, 0.1})}) {
    const std::vector<QPointF> got = WorldMapUI::dweller_points(box, 3, {});
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(near(got[i], expected[i])) << i << ": " << got[i].x() << "," << got[i].y();
  }
  // A marker where the first candidate lies pushes it to the next one clear of it.
  const std::vector<QPointF> kept = WorldMapUI::dweller_points(QRectF(0.1, 0.1, 0.2, 0.2), 1, {{0.2, 0.1667}});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(near(kept[0], {0.15, 0.23333}));
  // A home of no size: the first on its point at once, the second once the gap fell below 0.005.
  const std::vector<QPointF> squeezed = WorldMapUI::dweller_points(QRectF(0.5, 0.5, 0, 0), 3, {});
  ASSERT_EQ(squeezed.size(), 3u);
  for (const QPointF& p : squeezed) EXPECT_TRUE(near(p, {0.5, 0.5}));
  // Same data, same points.
  EXPECT_EQ(WorldMapUI::dweller_points(QRectF(0.2, 0.2, 0.1, 0.1), 12, {}),
            WorldMapUI::dweller_points(QRectF(0.2, 0.2, 0.1, 0.1), 12, {}));
  EXPECT_NEAR(WorldMapUI::halton(3, 3), 0.0 + 1.0 / 3.0 * 0 + 1.0 / 9.0 * 1, 1e-9);  // 3 = "10" in base 3
}

TEST(WorldMapStatics, TileGridFromFiles) {
  MapScene s;
  EXPECT_EQ(WorldMapUI::hd_grid(s.no_tiles()), QSize(0, 0));
  EXPECT_EQ(WorldMapUI::hd_grid(s.tiles({"tile_1_0.png"})), QSize(0, 0));  // no tile_0_0: no grid
  EXPECT_EQ(WorldMapUI::hd_grid(s.tiles({"tile_0_0.png", "tile_2_0.png", "tile_0_1.png"})), QSize(3, 2));
}

TEST(WorldMapUI, DoubleClicksStepTheZoomWithAndWithoutTiles) {
  struct Case {
    const char* name;
    bool tiles;
    std::vector<double> zooms;
  };
  for (const Case& c : {Case{"plain", false, {1.6, 2.4, 1.0}}, Case{"tiles", true, {1.6, 2.56, 4.0, 1.0}}}) {
    SCOPED_TRACE(c.name);
    MapScene s;
    auto map = s.open(c.tiles ? s.tiles({"tile_0_0.png", "tile_1_0.png", "tile_0_1.png", "tile_1_1.png"}) : s.no_tiles());
    EXPECT_EQ(map->zoom_max(), c.tiles ? WorldMapUI::ZOOM_MAX_HD : WorldMapUI::ZOOM_MAX_PLAIN);
    EXPECT_DOUBLE_EQ(map->zoom(), 1.0);
    for (double z : c.zooms) {
      QTest::mouseDClick(map.get(), Qt::LeftButton, {}, QPoint(640, 360));
      EXPECT_NEAR(map->zoom(), z, 1e-9);
    }
  }
}

TEST(WorldMapUI, WheelKeepsThePointUnderThePointerAndMarkersKeepTheirSize) {
  MapScene s;
  auto map = s.open(s.no_tiles());
  // Without an asset table the generated 64 x 40 picture covers the window,
  // overflowing it in height.
  EXPECT_EQ(map->world_size(), QSizeF(1280, 800));
  EXPECT_EQ(map->world_pos(), QPointF(0, -40));
  MapMarker* pin = map->pins().empty() ? nullptr : map->pins().front().data();
  ASSERT_NE(pin, nullptr);
  const QSize pin_size = pin->size();
  const QPoint at(500, 300);
  const QPointF before = (QPointF(at) - map->world_pos()) / map->zoom();
  QWheelEvent up(QPointF(at), map->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(map.get(), &up);
  EXPECT_NEAR(map->zoom(), 1.15, 1e-9);
  const QPointF after = (QPointF(at) - map->world_pos()) / map->zoom();
  EXPECT_NEAR(after.x(), before.x(), 1e-6);
  EXPECT_NEAR(after.y(), before.y(), 1e-6);
  EXPECT_EQ(pin->size(), pin_size);
  // The pin stays on its map point.
  const QPointF point = WorldMapUI::map_point(s.engine->get_location(pin->property("location_id").toString().toStdString()));
  const QPointF screen = map->screen_of(point);
  EXPECT_NEAR(pin->x() + pin->face_centre().x(), screen.x(), 1.0);
  EXPECT_NEAR(pin->y() + pin->face_centre().y(), screen.y(), 1.0);
  // At zoom 1 a drag moves the map only along the axis it overflows.
  for (int i = 0; i < 3; ++i) {
    QWheelEvent down(QPointF(at), map->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map.get(), &down);
  }
  EXPECT_DOUBLE_EQ(map->zoom(), 1.0);
  QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(600, 300));
  QTest::mouseMove(map.get(), QPoint(700, 270));
  QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(700, 270));
  EXPECT_EQ(map->world_pos(), QPointF(0, -70));
}

TEST(WorldMapUI, ResizeKeepsTheCentreAndTilesFadeInWithTheZoom) {
  MapScene s;
  auto map = s.open(s.tiles({"tile_0_0.png", "tile_1_0.png", "tile_0_1.png", "tile_1_1.png"}));
  map->apply_view(2.0, QPointF(300, 200));
  const QPointF centre = map->centre_fraction();
  map->resize(1000, 700);
  QApplication::processEvents();
  EXPECT_TRUE(near(map->centre_fraction(), centre, 1e-3));
  for (auto [zoom, opacity] : {std::pair{1.25, 0.0}, {1.4, 0.5}, {1.55, 1.0}, {3.0, 1.0}}) {
    map->apply_view(zoom, QPointF(), false);
    EXPECT_NEAR(map->tile_opacity(), opacity, 1e-9) << zoom;
  }
  // The focus animation ends at its point and zoom on the frame clock.
  map->focus_on({0.5, 0.5}, 2.1);
  s.frames.step(40);
  EXPECT_FALSE(map->focusing());
  EXPECT_NEAR(map->zoom(), 2.1, 1e-9);
  EXPECT_TRUE(near(map->centre_fraction(), {0.5, 0.5}, 1e-3));
}

TEST(WorldMapUI, PinCardListsChaptersAndPlayEntersTheStory) {
  MapScene s;
  s.scenes.register_screen("WorldMapUI", [&s] { return new WorldMapUI(s.services(), s.no_tiles()); });
  s.scenes.open_world_map();
  QApplication::processEvents();
  auto* map = qobject_cast<WorldMapUI*>(s.scenes.current_scene());
  ASSERT_NE(map, nullptr);
  MapMarker* home = map->pin_for("loc_oakhaven");
  MapMarker* ford = map->pin_for("loc_ford");
  ASSERT_TRUE(home && ford);
  // Only the prologue is playable: its place is open; the ford's chapter is locked.
  EXPECT_EQ(WorldMapUI::visible_location_ids(*s.engine), std::vector<std::string>{"loc_oakhaven"});
  QTest::mouseClick(ford, Qt::LeftButton, {}, ford->face_centre());
  ASSERT_NE(map->card(), nullptr);
  EXPECT_EQ(map->card()->findChild<QPushButton*>("CardPlay"), nullptr);
  QTest::mouseClick(home, Qt::LeftButton, {}, home->face_centre());
  QPushButton* play = map->card()->findChild<QPushButton*>("CardPlay");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->property("chapter_id").toString(), "prologue");
  QTest::mouseClick(play, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_NE(s.scenes.current_scene(), nullptr);
  EXPECT_EQ(s.scenes.current_scene()->objectName(), "StorySceneUI");
  EXPECT_EQ(s.state->current_chapter_id, "prologue");
  EXPECT_EQ(s.scenes.current_scene()->property("start_node_id").toString(), "prologue_start");
}

TEST(WorldMapUI, APressAfterADragOpensNothingAndAnUnlockRebuildsTheMarkers) {
  MapScene s;
  auto map = s.open(s.no_tiles());
  map->apply_view(2.0, QPointF(640, 360));
  MapMarker* home = map->pin_for("loc_oakhaven");
  ASSERT_NE(home, nullptr);
  QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(map.get(), QPoint(140, 130));
  EXPECT_GT(map->drag_moved(), 12.0);
  Q_EMIT home->clicked();  // the press on the pin came with the drag still counted
  EXPECT_EQ(map->card(), nullptr);
  QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(140, 130));
  // The pan is over: the pin, where the pan took it, answers a click again.
  EXPECT_EQ(map->drag_moved(), 0.0);
  QTest::mouseClick(home, Qt::LeftButton, {}, home->face_centre());
  ASSERT_NE(map->card(), nullptr) << "a pin ignored a click after a pan";
  map->close_card();
  const int before = map->rebuilds();
  s.state->location_unlocked.emit("loc_ford");
  EXPECT_EQ(map->rebuilds(), before + 1);
}

// A landmark's card shows a picture only when the landmark names one (a
// named picture that fails to load shows the plain medallion), and a faction
// card's creature pressed while a pan is counted opens nothing, as a pin does.
TEST(WorldMapUI, ALandmarkCardHasAPictureOnlyWithArtAndCreatureMedallionsIgnoreAPan) {
  MapScene s;
  CardDatabase cards;
  cards.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/cards.json");
  std::vector<std::string> inspected;
  CampaignScreenServices services = s.services();
  services.cards = &cards;
  services.inspect_card = [&inspected](const std::string& id) { inspected.push_back(id); };
  WorldMapUI map(services, s.no_tiles(), &s.window);
  map.setGeometry(s.window.rect());
  map.show();
  QApplication::processEvents();
  auto landmark = [&map](const char* id) -> MapMarker* {
    for (const QPointer<MapMarker>& m : map.landmarks())
      if (m && m->property("landmark_id").toString() == id) return m;
    return nullptr;
  };
  auto pictures = [&map] {
    int n = 0;
    if (map.card())
      for (QLabel* l : map.card()->findChildren<QLabel*>()) n += l->pixmap().isNull() ? 0 : 1;
    return n;
  };
  ASSERT_EQ(map.landmarks().size(), 2u);
  for (const auto& [id, expected] : {std::pair{"lm_bare", 0}, std::pair{"lm_drawn", 1}}) {
    MapMarker* m = landmark(id);
    ASSERT_NE(m, nullptr) << id;
    QTest::mouseClick(m, Qt::LeftButton, {}, m->face_centre());
    ASSERT_NE(map.card(), nullptr) << id;
    EXPECT_EQ(pictures(), expected) << id;
    map.close_card();
  }

  map.show_faction_card("humans");
  ASSERT_NE(map.card(), nullptr);
  const QList<QAbstractButton*> creatures = map.card()->findChildren<QAbstractButton*>("CreatureMedallion");
  ASSERT_FALSE(creatures.isEmpty());
  QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(&map, QPoint(140, 130));
  Q_EMIT creatures.front()->clicked();
  EXPECT_TRUE(inspected.empty()) << "a creature opened during a pan";
  QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(140, 130));
  Q_EMIT creatures.front()->clicked();
  EXPECT_EQ(inspected.size(), 1u);
}

// A touch drag moves the map without counting as a mouse drag, a two-finger
// spread zooms about its middle, and the map and its music start together.
TEST(WorldMapUI, TouchDragsAndPinchesMoveAndZoomTheMapAndTheStoryMusicPlays) {
  MapScene s;
  std::vector<std::string> music;
  CampaignScreenServices services = s.services();
  services.play_music = [&music](const std::string& key) { music.push_back(key); };
  WorldMapUI map(services, s.no_tiles(), &s.window);
  map.setGeometry(s.window.rect());
  map.show();
  QApplication::processEvents();
  EXPECT_EQ(music, std::vector<std::string>{"bgm_story"});
  QPointingDevice* screen = QTest::createTouchDevice();
  QTest::touchEvent(&map, screen).press(0, QPoint(540, 360)).press(1, QPoint(740, 360));
  QTest::touchEvent(&map, screen).move(0, QPoint(490, 360)).move(1, QPoint(790, 360));
  QTest::touchEvent(&map, screen).release(0, QPoint(490, 360)).release(1, QPoint(790, 360));
  QApplication::processEvents();
  EXPECT_NEAR(map.zoom(), 300.0 / 200.0, 1e-6);
  // A touch on bare map (one on a marker is the marker's click).
  QPoint bare(600, 400);
  while (map.childAt(bare) && bare.y() > 100) bare.ry() -= 40;
  ASSERT_EQ(map.childAt(bare), nullptr);
  const QPointF before = map.world_pos();
  QTest::touchEvent(&map, screen).press(0, bare);
  QTest::touchEvent(&map, screen).move(0, bare + QPoint(50, -20));
  QTest::touchEvent(&map, screen).release(0, bare + QPoint(50, -20));
  QApplication::processEvents();
  EXPECT_TRUE(near(map.world_pos() - before, QPointF(50, -20))) << map.world_pos().x() << "," << map.world_pos().y();
  EXPECT_EQ(map.drag_moved(), 0.0);
}

}  // namespace

// Heroes puts a new hero panel over the map each time; the panel closes itself.
TEST(WorldMapUI, HeroesOpensTheCampaignHeroPanelOverTheMap) {
  MapScene s;
  auto map = s.open(s.no_tiles());
  ASSERT_TRUE(map->heroes_button());
  QTest::mouseClick(map->heroes_button(), Qt::LeftButton);
  auto* panel = map->findChild<CampaignHeroPanel*>(CampaignHeroPanel::NAME);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->geometry(), map->rect());
  EXPECT_EQ(panel->hero(), "kyle");
  QTest::mouseClick(panel->close_button(), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(map->findChild<CampaignHeroPanel*>(CampaignHeroPanel::NAME), nullptr);
}
