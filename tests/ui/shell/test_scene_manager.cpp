/*
 * Drives the screen switcher with its hooks replaced by lambdas and checks which screen is mounted
 * and what it was given. A mounted screen is a child of the safe host, carries its screen name as
 * object name and receives its input as dynamic properties. The hooks stand for the match, story
 * and lobby sides and record what reaches them. Some mounts, and the freeing of old screens, wait
 * for the event loop, so tests call settle() before they check those.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include "shell_test_env.h"
#include "ui/shell/safe_area.h"
#include "ui/shell/scene_manager.h"

namespace {
// Deferred deletes are sent by hand, because processEvents() does not deliver them when no event
// loop is running. Without that line, widgets released with deleteLater() would still exist when a
// test checks them.
void settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = ShellTestEnv::dark_window({800, 600});
    start_screen = new QLabel("start", root.get());
    scenes.set_root(root.get());
    scenes.set_start_screen(start_screen);
    // The plain start window stands in for the main menu until it exists.
    scenes.register_screen("MainMenuUI", [] { return new QLabel("QUORVAL"); });
    // The hook notes which screen is mounted at the moment of the call, which shows whether the
    // board was in place before the match started.
    scenes.hooks.start_match = [this](const Dict& c) {
      started = c;
      board_in_tree_at_start = scenes.current_scene() && scenes.current_scene()->objectName() == "GameBoard";
    };
    scenes.hooks.set_player_faction = [this](const std::string& f) { player_faction = f; };
    root->show();
  }
  std::string current() { return scenes.current_scene() ? scenes.current_scene()->objectName().toStdString() : ""; }
  // Children that are not widgets are skipped. A replaced screen may stay a child until its
  // deferred delete, so call settle() first.
  int mounted_count() {
    int n = 0;
    for (QObject* c : scenes.safe_host()->children())
      if (c->isWidgetType()) ++n;
    return n;
  }

  std::unique_ptr<QWidget> root;
  // The guarded pointer turns null when the label is deleted, which is how a test sees that the
  // start screen was freed.
  QPointer<QLabel> start_screen;
  // Declared after root, so it is destroyed first, while the root widget still exists.
  SceneManager scenes;
  Dict started;
  bool board_in_tree_at_start = false;
  std::string player_faction;
};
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
  // The cases in order: no faction gives Humans, a blank one counts as none, the key faction is
  // used as a fallback with its spaces trimmed, and player_faction wins when both are set.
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
    // The same cleaned name must reach the screen property, the match configuration and the
    // faction hook.
    EXPECT_EQ(dict_str(started, "player_faction"), c.faction);
    EXPECT_EQ(player_faction, c.faction);
    EXPECT_TRUE(board_in_tree_at_start);
    EXPECT_EQ(mounted_count(), 1);  // one screen at a time
  }
}

TEST_F(SceneManagerTest, TutorialRewriteIsSkippedWhenHeadless) {
  int rewrites = 0;
  scenes.hooks.prepare_first_match = [&](const Dict& c) {
    ++rewrites;
    Dict copy = c;
    copy["tutorial"] = true;
    return copy;
  };
  // The hook reads this variable by reference, so flipping it later changes the answer without a
  // new hook.
  bool headless = true;
  scenes.hooks.headless = [&] { return headless; };
  scenes.start_game();
  EXPECT_EQ(rewrites, 0);
  EXPECT_FALSE(started.contains("tutorial"));
  headless = false;
  scenes.start_game();
  EXPECT_EQ(rewrites, 1);
  EXPECT_TRUE(dict_bool(started, "tutorial"));
}

TEST_F(SceneManagerTest, EndOfMatchReturnsToTheRightScreen) {
  bool map_flag = false;
  std::string pending;
  bool back_to_lobby = false, in_lobby = false;
  QWidget* lobby_opened_on = nullptr;
  scenes.hooks.open_map_after_match = [&] { return map_flag; };
  scenes.hooks.clear_open_map_after_match = [&] { map_flag = false; };
  // Reading the node also empties it, so the story scene opens for one match end and not again for
  // the next.
  scenes.hooks.consume_pending_return_node = [&] {
    std::string n = pending;
    pending.clear();
    return n;
  };
  scenes.hooks.return_to_lobby_after_match = [&] { return back_to_lobby; };
  scenes.hooks.clear_return_to_lobby = [&] { back_to_lobby = false; };
  scenes.hooks.is_in_lobby = [&] { return in_lobby; };
  scenes.hooks.open_lobby_room = [&](QWidget* m) { lobby_opened_on = m; };
  bool unpaused = false;
  scenes.hooks.unpause = [&] { unpaused = true; };

  // The steps below share the flags above, so their order matters: back_to_lobby, left set by the
  // third step, is what sends the fourth one to the lobby.
  scenes.start_game();
  map_flag = true;
  scenes.return_to_main_menu();
  EXPECT_TRUE(unpaused);
  EXPECT_EQ(current(), "WorldMapUI");
  EXPECT_FALSE(map_flag);

  scenes.start_game();
  pending = "chapter1_after_battle";
  scenes.on_match_ended();
  EXPECT_EQ(current(), "StorySceneUI");
  EXPECT_EQ(scenes.current_scene()->property("start_node_id").toString(), "chapter1_after_battle");

  scenes.start_game();
  back_to_lobby = true;  // the lobby is gone: the flag stays
  scenes.on_match_ended();
  settle();
  EXPECT_EQ(current(), "MainMenuUI");
  EXPECT_TRUE(back_to_lobby);
  EXPECT_EQ(lobby_opened_on, nullptr);

  scenes.start_game();
  in_lobby = true;
  scenes.on_match_ended();
  EXPECT_FALSE(back_to_lobby);
  EXPECT_EQ(lobby_opened_on, nullptr);  // at the end of the frame
  settle();
  // The lobby room is opened on the screen that is mounted by then, so the hook must run after the
  // mount.
  EXPECT_EQ(lobby_opened_on, scenes.current_scene());
  EXPECT_EQ(mounted_count(), 1);
}

TEST_F(SceneManagerTest, StoryFlowchartAdminAndWebHook) {
  scenes.hooks.current_chapter_id = [] { return std::string("chapter_2"); };
  std::vector<bool> hook_calls;
  scenes.hooks.web_gameplay = [&](bool g) { hook_calls.push_back(g); };
  // An empty node id falls back to prologue_start; the empty chapter id below falls back to the
  // current_chapter_id hook.
  scenes.open_story_scene("");
  EXPECT_EQ(scenes.current_scene()->property("start_node_id").toString(), "prologue_start");
  scenes.open_story_flowchart("");
  EXPECT_EQ(scenes.current_scene()->property("chapter_id").toString(), "chapter_2");
  QWidget* before = scenes.current_scene();
  scenes.open_admin_panel();  // outside the editor: nothing
  EXPECT_EQ(scenes.current_scene(), before);
  scenes.hooks.admin_allowed = [] { return true; };
  scenes.open_admin_panel();
  EXPECT_EQ(current(), "AdminPanel");
  scenes.start_game();
  scenes.open_main_menu();
  // One call for each screen opened: story, flowchart and admin panel give false, the match gives
  // true, the menu false again. The refused admin call adds none.
  EXPECT_EQ(hook_calls, (std::vector<bool>{false, false, false, true, false}));
}

TEST_F(SceneManagerTest, HostFollowsTheSafeArea) {
  scenes.open_main_menu();
  // The insets are left, top, right and bottom. The host starts at y = 40 and loses 10 in width
  // and 40 + 20 = 60 in height, which gives 790 x 540.
  scenes.safe_area()->set_override(0, 40, 10, 20);
  EXPECT_EQ(scenes.safe_host()->geometry(), QRect(0, 40, 800 - 10, 600 - 60));
  scenes.open_world_map();  // a later screen gets the current insets
  EXPECT_EQ(scenes.safe_host()->geometry(), QRect(0, 40, 790, 540));
  settle();
  EXPECT_EQ(scenes.current_scene()->geometry(), QRect(0, 0, 790, 540));
  root->resize(1000, 700);
  // The same insets apply to the new size: 1000 - 10 = 990 and 700 - 60 = 640.
  EXPECT_EQ(scenes.safe_host()->geometry(), QRect(0, 40, 990, 640));
}
