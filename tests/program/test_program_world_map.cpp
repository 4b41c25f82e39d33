// The packaged world map as the program mounts it: pins with their place
// cards, faction captions with their faction cards, the creatures shown once
// zoomed in, and a creature pressed opening the card inspection. Pictures of
// each view are saved for a person to look at (QUORVAL_SHOTS, else a folder
// in the temporary directory).
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "screens/campaign/campaign_hero_panel.h"
#include "screens/campaign/world_map_ui.h"
#include "screens/card/card_preview_popup.h"
#include "screens/shell/scene_manager.h"

namespace {

// Names the picture folder and makes sure it exists. mkpath creates missing parent folders and
// succeeds when the folder is already there, so each save() can call this again at no risk to
// pictures already written.
std::string shots() {
  const QString dir = qEnvironmentVariableIsSet("QUORVAL_SHOTS") ? qEnvironmentVariable("QUORVAL_SHOTS")
                                                                 : QString(QUORVAL_SHOTS_DIR "/program-shots");
  QDir().mkpath(dir);
  return dir.toStdString();
}

class ProgramWorldMapTest : public ProgramFixture {
 protected:
  // The window takes its size before the map is opened, so the scene is mounted at that size. The
  // cast gives null when another scene is current, which is why callers assert on the result
  // before using it.
  WorldMapUI* open_map(QSize size) {
    program->window().resize(size);
    program->scenes().open_world_map();
    step(3);
    return qobject_cast<WorldMapUI*>(program->scenes().current_scene());
  }
  // Grabs the whole window rather than the map widget, so anything lying over the map is in the
  // picture too. No expectation rests on the picture.
  void save(const QString& name) {
    program->window().grab().save(QString::fromStdString(shots()) + "/" + name + ".png");
  }
};

TEST_F(ProgramWorldMapTest, PlacesFactionsAndCreaturesAtThreeSizes) {
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  start_program(options, 11);
  // One program goes through all three sizes, so each pass starts from what the one before left.
  // The map is opened anew each time, and the hidden-creatures check below has to hold again after
  // the previous pass zoomed in and out.
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    // The three widths differ, so the width alone tells which pass a failure belongs to.
    SCOPED_TRACE(size.width());
    WorldMapUI* map = open_map(size);
    ASSERT_NE(map, nullptr);
    const QString tag = QString("%1x%2").arg(size.width()).arg(size.height());
    ASSERT_EQ(map->pins().size(), 2u);
    EXPECT_EQ(map->faction_captions().size(), 4u);
    EXPECT_EQ(map->landmarks().size(), 4u);
    // Without this, the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(map->dwellers().empty());
    for (const auto& d : map->dwellers()) EXPECT_FALSE(d->isVisible());
    // The start place's card, opened with the mouse.
    MapMarker* home = map->pin_for("loc_oakhaven");
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(map->pulses("loc_oakhaven"));  // the current chapter's place
    // The click is aimed at the marker's own face_centre(); with no position given, QTest would
    // press the middle of the widget.
    QTest::mouseClick(home, Qt::LeftButton, {}, home->face_centre());
    step(2);
    ASSERT_NE(map->card(), nullptr);
    EXPECT_NE(map->card()->findChild<QPushButton*>("CardPlay"), nullptr);
    // The whole card must lie inside the map, not just overlap it; the 720 pixel wide pass leaves
    // it the least room sideways.
    EXPECT_TRUE(map->rect().contains(map->card()->geometry())) << tag.toStdString();
    save("world_map_place_card_" + tag);
    // A faction caption opens its card; show-on-map flies to its home, where its creatures show.
    QAbstractButton* caption = nullptr;
    // Captions are told apart by their "faction" property, not by their text, so the search does
    // not depend on the language. Entries can be null and are skipped.
    for (const auto& c : map->faction_captions())
      if (c && c->property("faction").toString() == "undeads") caption = c;
    ASSERT_NE(caption, nullptr);
    QTest::mouseClick(caption, Qt::LeftButton);
    step(2);
    ASSERT_NE(map->card(), nullptr);
    EXPECT_FALSE(map->card()->findChildren<MapMarker*>("CreatureMedallion").isEmpty());
    save("world_map_faction_card_" + tag);
    QPushButton* show = map->card()->findChild<QPushButton*>("CardShowOnMap");
    ASSERT_NE(show, nullptr);
    QTest::mouseClick(show, Qt::LeftButton);
    // Far more steps than after a plain click, because the flight to the faction's home has to
    // finish before the zoom is compared to within a millionth.
    step(50);
    EXPECT_EQ(map->card(), nullptr);
    EXPECT_NEAR(map->zoom(), 2.1, 1e-6);
    int shown = 0;
    // A widget can count as visible while lying outside its parent's area, so a creature is
    // counted when it also overlaps the map's rectangle. At least four must.
    for (const auto& d : map->dwellers())
      if (d && d->isVisible() && map->rect().intersects(d->geometry())) ++shown;
    EXPECT_GT(shown, 3);
    save("world_map_zoomed_dwellers_" + tag);
    // Zoom out with the wheel: the creatures hide again.
    for (int i = 0; i < 8; ++i) {
      const QPointF at(size.width() / 2.0, size.height() / 2.0);
      // An angle delta of -120 is one notch of a common wheel towards the user. sendEvent delivers
      // it before returning, so the zoom can be read straight after the loop with no step between.
      QWheelEvent down(at, map->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
      QApplication::sendEvent(map, &down);
    }
    // Eight notches have to bring 2.1 down to exactly 1.0, so the zoom must stop there and not run
    // below it.
    EXPECT_DOUBLE_EQ(map->zoom(), 1.0);
    for (const auto& d : map->dwellers()) EXPECT_FALSE(d->isVisible());
  }
}

TEST_F(ProgramWorldMapTest, ACreatureOpensTheCardInspectionAndBackLeavesForTheMenu) {
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  start_program(options, 12);
  WorldMapUI* map = open_map(QSize(1280, 720));
  ASSERT_NE(map, nullptr);
  // Opens the card by a direct call; pressing the caption is covered by the test above.
  map->show_faction_card("humans");
  step(2);
  auto creatures = map->card()->findChildren<MapMarker*>("CreatureMedallion");
  ASSERT_FALSE(creatures.isEmpty());
  QTest::mouseClick(creatures.front(), Qt::LeftButton, {}, creatures.front()->face_centre());
  step(3);
  EXPECT_TRUE(program->preview().isVisible());
  save("world_map_creature_1280x720");
  program->preview().hide();
  QTest::mouseClick(map->back_button(), Qt::LeftButton);
  step(3);
  ASSERT_NE(program->scenes().current_scene(), nullptr);
  // The scene is recognised by its object name, so no cast is needed.
  EXPECT_EQ(program->scenes().current_scene()->objectName(), "MainMenuUI");
}

}  // namespace

#include "model/campaign/campaign_state.h"
#include "program/wiring_campaign.h"
#include "screens/campaign/story_flowchart_ui.h"

namespace {

TEST_F(ProgramWorldMapTest, FlowchartOfThePrologueFromTheMapAtThreeSizes) {
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  start_program(options, 13);
  // A reference, so the edits below change the progress the running program itself reads.
  CampaignState& state = program->campaign().state();
  // A player part-way through the prologue.
  state.current_chapter_id = "prologue";
  const std::vector<std::string> listed = StoryFlowchartUI::listed_nodes(program->campaign().engine(), "prologue");
  // With three nodes or more, the later comparison with the chart's positions says something about
  // a real layout.
  ASSERT_GE(listed.size(), 3u);
  const std::string start = program->campaign().engine().get_chapter_start_node("prologue");
  // Discovery, checkpoint and current node are all set to the start node: the chart must then show
  // it enabled and on the path, and the story has a node to return to.
  state.discover_node("prologue", start);
  state.save_checkpoint("prologue", start);
  state.current_node_id = start;
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    WorldMapUI* map = open_map(size);
    ASSERT_NE(map, nullptr);
    QTest::mouseClick(map->flowchart_button(), Qt::LeftButton);
    step(3);
    // The chart has taken the map's place as the current scene, so it is fetched here and the map
    // pointer is not used again in this pass.
    auto* chart = qobject_cast<StoryFlowchartUI*>(program->scenes().current_scene());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->chapter_id(), "prologue");
    EXPECT_EQ(chart->positions().size(), listed.size());
    ASSERT_NE(chart->node_button(start), nullptr);
    EXPECT_TRUE(chart->node_button(start)->isEnabled());
    EXPECT_TRUE(chart->path().count(start));
    save(QString("flowchart_%1x%2").arg(size.width()).arg(size.height()));
  }
  // Its back button leads to the story at the current node.
  auto* chart = qobject_cast<StoryFlowchartUI*>(program->scenes().current_scene());
  // The chart pressed here is the one from the last pass, still the current scene after the loop.
  QTest::mouseClick(chart->back_button(), Qt::LeftButton);
  step(3);
  EXPECT_EQ(program->scenes().current_scene()->objectName(), "StorySceneUI");
}

}  // namespace

namespace {

// The campaign section's world-map button mounts the packaged world map,
// whose Heroes button puts the campaign hero panel over it.
TEST_F(ProgramWorldMapTest, TheCampaignSectionOpensTheMapAndItsHeroes) {
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  start_program(options, 12);
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  QTest::mouseClick(nav_button(menu, "campaign"), Qt::LeftButton);
  // Read with no step after the click, so the section has to change within the click itself.
  ASSERT_EQ(menu->current_section(), "campaign");
  auto* to_map = menu->findChild<QPushButton*>("WorldMapButton");
  ASSERT_TRUE(to_map);
  QTest::mouseClick(to_map, Qt::LeftButton);
  step(3);
  auto* map = qobject_cast<WorldMapUI*>(program->scenes().current_scene());
  ASSERT_NE(map, nullptr);
  QTest::mouseClick(map->heroes_button(), Qt::LeftButton);
  step(2);
  // The panel is looked up among the map's children: the Heroes button adds it to the map and does
  // not switch to another scene.
  auto* panel = map->findChild<CampaignHeroPanel*>(CampaignHeroPanel::NAME);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(panel->tab("lina")->text().isEmpty());
  save("world_map_heroes_1280x720");
}

}  // namespace
