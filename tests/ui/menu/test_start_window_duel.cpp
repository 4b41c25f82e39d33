// The start window's local duel: the choices become the match configuration
// handed to the screen switcher's one start call, which mounts the match screen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/paths.h"
#include "data/content.h"
#include "data/faction_database.h"
#include "ui/menu/start_window.h"
#include "ui/shell/scene_manager.h"

namespace {

class StartWindowDuel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The content path has to be set before the factions are loaded from it.
    Paths::set_content(QUORVAL_CONTENT);
    factions.load_from_json();
    Content::set_factions(&factions);
  }
  // Content is given the address of a member of this fixture. It must be cleared before that
  // member dies, or a later test could reach a destroyed database.
  void TearDown() override { Content::set_factions(nullptr); }
  FactionDatabase factions;
};

TEST_F(StartWindowDuel, OffersTheSelectableFactionsAndThreeDifficulties) {
  StartWindow w;
  QStringList ids;
  // The id sits in the item data, apart from the shown text. Comparing whole lists checks the
  // order as well as the members.
  for (int i = 0; i < w.faction_box()->count(); ++i) ids << w.faction_box()->itemData(i).toString();
  QStringList expected;
  for (const Dict& f : factions.get_selectable_factions()) expected << QString::fromStdString(dict_str(f, "id", ""));
  EXPECT_EQ(ids, expected);
  EXPECT_FALSE(ids.contains("neutral"));
  ASSERT_EQ(w.difficulty_box()->count(), 3);
  EXPECT_EQ(w.difficulty_box()->currentData().toString(), "normal");
}

TEST_F(StartWindowDuel, StartStartsTheDuelThroughTheScreenSwitcher) {
  QWidget root;
  root.resize(800, 450);
  SceneManager scenes;
  scenes.set_root(&root);
  std::vector<Dict> started;
  // The hook records the configuration instead of starting a match, so the test can count the
  // calls and read what was passed.
  scenes.hooks.start_match = [&](const Dict& config) { started.push_back(config); };
  auto* board = new QWidget;
  board->setObjectName("GameBoard");
  // The factory hands out a widget made beforehand, so the last check can compare pointers. It can
  // serve one mount only.
  scenes.register_screen("GameBoard", [board] { return board; });
  auto* w = new StartWindow(&scenes);
  scenes.set_start_screen(w);
  // Choosing by data keeps the test independent of item order and shown text. An unknown id would
  // give index -1 and clear the choice, which the checks below would catch.
  w->faction_box()->setCurrentIndex(w->faction_box()->findData("undeads"));
  w->difficulty_box()->setCurrentIndex(w->difficulty_box()->findData("hard"));
  QTest::mouseClick(w->start_button(), Qt::LeftButton);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(dict_str(started[0], "player_faction", ""), "undeads");
  EXPECT_EQ(dict_str(started[0], "ai_difficulty", ""), "hard");
  // The test does not choose the enemy, so it can only require that there is one and that it
  // differs from the player's faction.
  const std::string enemy = dict_str(started[0], "enemy_faction", "");
  EXPECT_FALSE(enemy.empty());
  EXPECT_NE(enemy, "undeads");
  EXPECT_FALSE(started[0].contains("player_hero"));  // the duel opens with the hero draft
  EXPECT_EQ(scenes.current_scene(), board);
}

}  // namespace
