#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>

#include "fake_scene_services.h"
#include "screens/shell/safe_area.h"
#include "screens/shell/scene_manager.h"
#include "shell_test_env.h"

namespace {
void settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SceneManagerTest;

// Records the configuration and whether the match screen was mounted when the match started.
struct StartWatch : MatchStarter {
  SceneManagerTest* test = nullptr;
  void start_match(const Dict& config) override;
};

class SceneManagerTest : public ::testing::Test {
 protected:
  friend struct StartWatch;
  void SetUp() override {
    root = ShellTestEnv::dark_window({800, 600});
    start_screen = new QLabel("start", root.get());
    scenes.set_root(root.get());
    scenes.set_start_screen(start_screen);
    // The plain start window stands in for the main menu until it exists.
    scenes.register_screen("MainMenuUI", [] { return new QLabel("QUORVAL"); });
    starter.test = this;
    scenes.set_match_starter(&starter);
    root->show();
  }
  std::string current() { return scenes.current_scene() ? scenes.current_scene()->objectName().toStdString() : ""; }
  int mounted_count() {
    int n = 0;
    for (QObject* c : scenes.safe_host()->children())
      if (c->isWidgetType()) ++n;
    return n;
  }

  std::unique_ptr<QWidget> root;
  QPointer<QLabel> start_screen;
  SceneManager scenes;
  Dict started;
  bool board_in_tree_at_start = false;
  StartWatch starter;
  FixedAdminGate refuse{false}, allow{true};
};

void StartWatch::start_match(const Dict& config) {
  test->started = config;
  test->board_in_tree_at_start =
      test->scenes.current_scene() && test->scenes.current_scene()->objectName() == "GameBoard";
}
}  // namespace

TEST_F(SceneManagerTest, FirstMountWaitsForTheStartFrameThenShowsTheMenu) {
  scenes.start();
  EXPECT_EQ(scenes.current_scene(), nullptr);
  settle();
  EXPECT_EQ(current(), "MainMenuUI");
  EXPECT_FALSE(start_screen);  // freed
  ASSERT_TRUE(scenes.safe_host());
  EXPECT_EQ(scenes.safe_host()->objectName(), "SafeAreaHost");
  EXPECT_EQ(scenes.safe_host()->parentWidget(), root.get());
  EXPECT_EQ(scenes.safe_host()->geometry(), root->rect());
  // The stand-in menu fills the host.
  EXPECT_EQ(scenes.current_scene()->geometry(), QRect(0, 0, 800, 600));
  EXPECT_EQ(qobject_cast<QLabel*>(scenes.current_scene())->text(), "QUORVAL");
}

TEST_F(SceneManagerTest, StartGameNormalisesTheFactionOnACopy) {
  scenes.start();
  settle();
  struct Case {
    Dict config;
    std::string faction;
  };
  std::vector<Case> cases = {{Dict::object(), "Humans"},
                             {Dict{{"player_faction", "   "}}, "Humans"},
                             {Dict{{"faction", " Demons "}}, "Demons"},
                             {Dict{{"player_faction", "Elves"}, {"faction", "Demons"}}, "Elves"}};
  for (const auto& c : cases) {
    Dict before = c.config;
    scenes.start_game(c.config);
    settle();
    EXPECT_EQ(c.config, before);  // the caller's record is never changed
    EXPECT_EQ(current(), "GameBoard");
    EXPECT_EQ(scenes.current_scene()->property("player_faction").toString().toStdString(), c.faction);
    EXPECT_EQ(dict_str(started, "player_faction"), c.faction);
    EXPECT_TRUE(board_in_tree_at_start);
    EXPECT_EQ(mounted_count(), 1);  // one screen at a time
  }
}

TEST_F(SceneManagerTest, EndOfMatchReturnsToTheMainMenu) {
  QSignalSpy ended(&scenes, &SceneManager::match_ended);
  scenes.start_game();
  scenes.return_to_main_menu();
  EXPECT_EQ(ended.count(), 1) << "leaving asks the event hub to end the match";
  scenes.on_match_ended();
  settle();
  EXPECT_EQ(current(), "MainMenuUI");
  EXPECT_EQ(mounted_count(), 1);

  // From a campaign screen as well.
  scenes.open_world_map();
  EXPECT_EQ(current(), "WorldMapUI");
  scenes.start_game();
  scenes.on_match_ended();
  settle();
  EXPECT_EQ(current(), "MainMenuUI");
  EXPECT_EQ(mounted_count(), 1);
}

// A screen switched away from reads the services of the program that made
// it: when that program's switcher goes before the next event loop turn, the
// screens it let go go with it, never later beside another program's.
TEST(SceneManagerLifetime, TheScreensLetGoGoWithTheSwitcher) {
  auto root = ShellTestEnv::dark_window({800, 600});
  QPointer<QWidget> menu, start;
  {
    SceneManager scenes;
    start = new QLabel("start", root.get());
    scenes.set_root(root.get());
    scenes.set_start_screen(start);
    scenes.register_screen("MainMenuUI", [] { return new QLabel("QUORVAL"); });
    scenes.open_main_menu();
    menu = scenes.current_scene();
    ASSERT_TRUE(menu);
    scenes.open_world_map();
    ASSERT_NE(scenes.current_scene(), menu.data());
    EXPECT_TRUE(menu) << "let go, deleted at the next turn of the loop";
  }
  EXPECT_FALSE(menu) << "a screen let go outlived its switcher";
  EXPECT_FALSE(start);
  settle();
}

TEST_F(SceneManagerTest, StoryScreensOpenAtTheirDefaultStart) {
  scenes.open_story_scene("");
  EXPECT_EQ(scenes.current_scene()->property("start_node_id").toString(), "prologue_start");
  scenes.open_story_scene("chapter1_after_battle");
  EXPECT_EQ(scenes.current_scene()->property("start_node_id").toString(), "chapter1_after_battle");
  scenes.open_story_flowchart("");
  EXPECT_EQ(scenes.current_scene()->property("chapter_id").toString(), "prologue");
  scenes.open_story_flowchart("chapter_2");
  EXPECT_EQ(scenes.current_scene()->property("chapter_id").toString(), "chapter_2");
  EXPECT_EQ(mounted_count(), 1);
}

TEST_F(SceneManagerTest, HostFollowsTheSafeArea) {
  scenes.open_main_menu();
  scenes.safe_area()->set_override(0, 40, 10, 20);
  EXPECT_EQ(scenes.safe_host()->geometry(), QRect(0, 40, 800 - 10, 600 - 60));
  scenes.open_world_map();  // a later screen gets the current insets
  EXPECT_EQ(scenes.safe_host()->geometry(), QRect(0, 40, 790, 540));
  settle();
  EXPECT_EQ(scenes.current_scene()->geometry(), QRect(0, 0, 790, 540));
  root->resize(1000, 700);
  EXPECT_EQ(scenes.safe_host()->geometry(), QRect(0, 40, 990, 640));
}

TEST_F(SceneManagerTest, TheAdminPanelOpensOnlyWhenTheEditorGateAllowsIt) {
  scenes.register_screen("AdminPanel", [] { return new QLabel("admin"); });
  scenes.open_main_menu();
  QWidget* menu = scenes.current_scene();
  // No gate at all, and a gate that refuses: the menu stays mounted.
  for (bool assign_gate : {false, true}) {
    if (assign_gate) scenes.set_admin_gate(&refuse);
    EXPECT_FALSE(scenes.admin_allowed());
    scenes.open_admin_panel();
    settle();
    EXPECT_EQ(scenes.current_scene(), menu);
    EXPECT_EQ(current(), "MainMenuUI");
  }
  scenes.set_admin_gate(&allow);
  scenes.open_admin_panel();
  settle();
  EXPECT_EQ(current(), "AdminPanel");
  EXPECT_EQ(mounted_count(), 1);
  scenes.open_main_menu();
  settle();
  EXPECT_EQ(current(), "MainMenuUI");
}

namespace {
// Marks what it was handed, as the tutorial state marks the first match.
struct MarkingGuide : FirstMatchGuide {
  int calls = 0;
  Dict prepare_first_match(const Dict& config) override {
    ++calls;
    Dict out = config;
    out["tutorial"] = true;
    return out;
  }
};
}  // namespace

TEST_F(SceneManagerTest, EveryStartPassesTheGuideBeforeTheMatchAndNoneStartsAsGiven) {
  scenes.start();
  settle();
  const Dict duel{{"mode", "1v1"}, {"player_faction", "humans"}};
  scenes.start_game(duel);
  EXPECT_FALSE(dict_bool(started, "tutorial"));  // no guide, as on a headless run
  MarkingGuide guide;
  scenes.set_first_match_guide(&guide);
  scenes.start_game(duel);
  EXPECT_EQ(guide.calls, 1);
  EXPECT_TRUE(dict_bool(started, "tutorial"));
  EXPECT_EQ(dict_str(started, "player_faction"), "humans");
  EXPECT_TRUE(board_in_tree_at_start);
  scenes.set_first_match_guide(nullptr);
}

// The match services clear their copy of the configuration on the same end
// of match that mounts the next home screen; the tournament's id survives in
// the switcher's return record in either order, and is taken once.
TEST_F(SceneManagerTest, ATournamentMatchLeavesItsIdForTheNextHomeScreenWhicheverListenerRunsFirst) {
  for (const bool services_first : {true, false}) {
    SceneManager switcher;
    QWidget window;
    switcher.set_root(&window);
    Dict match_copy = Dict::object();  // what the match services keep of the config
    std::string seen_by_home = "<not mounted>";
    switcher.register_screen("MainMenuUI", [&] {
      seen_by_home = switcher.take_return_tournament();
      return new QLabel("home");
    });
    const auto clear_copy = [&] { match_copy = Dict::object(); };
    if (services_first) QObject::connect(&switcher, &SceneManager::match_ended, &switcher, clear_copy);
    // The switcher's own listener was connected in its constructor; a later one runs after it.
    QObject::disconnect(&switcher, &SceneManager::match_ended, &switcher, &SceneManager::on_match_ended);
    QObject::connect(&switcher, &SceneManager::match_ended, &switcher, &SceneManager::on_match_ended);
    if (!services_first) QObject::connect(&switcher, &SceneManager::match_ended, &switcher, clear_copy);

    const Dict config{{"mode", "online_1v1"}, {"player_faction", "humans"}, {"tournament_id", " t7 "}};
    match_copy = config;
    switcher.start_game(config);
    EXPECT_EQ(switcher.return_tournament(), "t7");
    switcher.return_to_main_menu();
    EXPECT_EQ(seen_by_home, "t7") << (services_first ? "services first" : "home first");
    EXPECT_TRUE(match_copy.empty());
    EXPECT_EQ(switcher.take_return_tournament(), "") << "taken once";
    // A later match without a tournament leaves nothing behind.
    switcher.start_game(Dict{{"mode", "1v1"}});
    switcher.return_to_main_menu();
    EXPECT_EQ(seen_by_home, "");
  }
}
