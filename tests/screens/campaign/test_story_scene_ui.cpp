/*
 * Runs the story scene inside a real window while the test moves time by hand, so typing and
 * choice timers give the same result on each run. A test opens a node through the scene manager,
 * steps the frame clock or sends mouse and key events, then reads the scene's text, node id and
 * choices or the campaign state behind them. Pending events are processed after most moves between
 * nodes, before the result is read. Battles are recorded rather than started, and the objectives
 * panel is tested alone on a bare widget.
 */
#include "screens/campaign/story_scene_ui.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/file_io.h"
#include "core/log.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/campaign/campaign_reward_panel.h"
#include "screens/campaign/story_objectives_panel.h"
#include "screens/shell/scene_manager.h"
#include "services/app/frame_clock.h"
#include "campaign_fixture.h"

namespace {

std::string fixture(const std::string& name) { return campaign_fixture(name); }

// The fixture campaign, a scene switcher over a window and a hand-stepped frame clock.
struct Scene : CampaignFixture {
  // Members are destroyed in reverse order: the scene manager goes before the window, and the
  // window, with the widgets it still owns, before the clock. Widgets holding the clock's address
  // therefore never outlive it.
  FrameClock frames;
  QWidget window;
  SceneManager scenes;
  std::vector<Dict> started;

  Scene()
      : CampaignFixture(fixture("rewards.json"), [](const std::string& rel) {
          // A relative path containing ".." resolves to an empty string; "a/b.json" becomes the
          // fixture path of "content/a/b.json".
          return rel.find("..") == std::string::npos ? fixture("content/" + rel) : std::string();
        }) {
    window.resize(1280, 720);
    scenes.set_root(&window);
    // The services are built when the factory runs, not at registration, and point at this
    // fixture's clock and scene manager.
    scenes.register_screen("StorySceneUI", [this] { return new StorySceneUI(services()); });
    // isVisible() is true only when all ancestors are shown too, so the visibility checks below
    // depend on this.
    window.show();
  }

  // The result holds pointers to members of this fixture, so it must not be used after the fixture
  // is gone.
  CampaignScreenServices services() {
    CampaignScreenServices s = campaign_services();
    s.frames = &frames;
    s.scenes = &scenes;
    s.heroes = {"hero_a", "hero_b"};
    s.start_battle = [this](const Dict& c) { started.push_back(c); };
    return s;
  }
  // Returns null when the scene that ends up current is not a story scene, for example when the
  // node leads straight to the map. Tests that go on to use the scene must expect a story node.
  StorySceneUI* open(const std::string& node) {
    scenes.open_story_scene(node);
    QCoreApplication::processEvents();
    return qobject_cast<StorySceneUI*>(scenes.current_scene());
  }
  QString current_name() const { return scenes.current_scene() ? scenes.current_scene()->objectName() : QString(); }
};

}  // namespace

TEST(StorySceneUI, TypewriterWritesOnTheFrameClockThenShowsChoices) {
  Scene s;
  StorySceneUI* scene = s.open("prologue_start");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->shown_text(), "");
  EXPECT_FALSE(scene->choices_ready());
  // The buttons exist from the start and stay hidden until the text is complete. The count is
  // asserted because the next line indexes the list.
  ASSERT_EQ(scene->choice_buttons().size(), 3u);
  EXPECT_FALSE(scene->choice_buttons()[0]->isVisible());
  // "The road is long." is 17 characters: 0.405 s, 25 frames.
  s.frames.step(12);
  // At 60 frames a second, 12 frames are 0.2 s, about half of the 0.405 s, so the text must be
  // partly written.
  EXPECT_GT(scene->shown_text().size(), 0);
  EXPECT_LT(scene->shown_text().size(), 17);
  // 12 + 14 = 26 frames, one more than the 25 needed.
  s.frames.step(14);
  EXPECT_EQ(scene->shown_text(), "The road is long.");
  EXPECT_TRUE(scene->choices_ready());
  EXPECT_TRUE(scene->choice_buttons()[0]->isVisible());
  EXPECT_EQ(scene->findChild<QLabel*>("SpeakerLabel")->text(), "Kyle");
}

// The story music starts with the scene; a node's voice line plays while the
// player wants voices and stops with a choice; a video node plays its clip,
// which the next node stops.
TEST(StorySceneUI, MusicVoiceAndVideoFollowTheNodes) {
  // Each pass builds its own scene and recorders, so no call from the first pass is counted in the
  // second.
  for (bool voices : {true, false}) {
    SCOPED_TRACE(voices ? "voices on" : "voices off");
    Scene s;
    std::vector<std::string> music, voice;
    // This registration has to replace the fixture's factory of the same name, or the three
    // service hooks would never be recorded.
    s.scenes.register_screen("StorySceneUI", [&] {
      CampaignScreenServices services = s.services();
      services.play_music = [&music](const std::string& key) { music.push_back(key); };
      services.story_voice = [voices] { return voices; };
      services.play_voice = [&voice](const std::string& path) { voice.push_back(path); };
      return new StorySceneUI(services);
    });
    StorySceneUI* scene = s.open("pro_walk");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(music, std::vector<std::string>{"bgm_story"});
    EXPECT_TRUE(scene->video_file().endsWith("assets/video/walk.ogv")) << scene->video_file().toStdString();
    if (voices) {
      EXPECT_EQ(voice, std::vector<std::string>{"assets/audio/voice_walk.wav"});
      EXPECT_EQ(scene->voice_line(), "assets/audio/voice_walk.wav");
    } else {
      EXPECT_TRUE(voice.empty());
    }
    scene->finish_typewriter();
    // The third button is clicked next, so fewer than three must end the test here.
    ASSERT_GE(scene->choice_buttons().size(), 3u);
    QTest::mouseClick(scene->choice_buttons()[2], Qt::LeftButton);  // Rest: on to the end
    QCoreApplication::processEvents();
    EXPECT_EQ(scene->node_id(), "pro_end");
    EXPECT_TRUE(scene->video_file().isEmpty()) << "the clip goes with its node";
    EXPECT_TRUE(scene->voice_line().empty());
    if (voices) {
      // An empty path is the signal to stop, so it must be the last one recorded.
      EXPECT_EQ(voice.back(), "") << "the line stops with the choice";
    }
  }
}

TEST(StorySceneUI, ClickOnTheTextSkipsTheTypewriterOnce) {
  Scene s;
  StorySceneUI* scene = s.open("prologue_start");
  auto* text = scene->findChild<QLabel*>("DialogueText");
  // No frame is stepped in this test, so the full text can come only from the click.
  QTest::mouseClick(text, Qt::LeftButton);
  EXPECT_TRUE(scene->choices_ready());
  EXPECT_EQ(scene->shown_text(), "The road is long.");
  // The second click finds nothing left to skip and must neither hide the choices nor restart the
  // text.
  QTest::mouseClick(text, Qt::LeftButton);
  EXPECT_TRUE(scene->choices_ready());
}

TEST(StorySceneUI, ChoiceButtonLeadsToTheNextNodeAndTheTimerPicksTheLastVisible) {
  Scene s;
  StorySceneUI* scene = s.open("prologue_start");
  scene->finish_typewriter();
  QTest::mouseClick(scene->choice_buttons()[0], Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(scene->node_id(), "pro_walk");
  EXPECT_FALSE(scene->timer_running()) << "the timer waits for the choices";
  scene->finish_typewriter();
  // Finishing the text shows the choices, and that in turn starts the countdown. Opening the node
  // alone does not.
  ASSERT_TRUE(scene->timer_running());
  EXPECT_TRUE(scene->findChild<QProgressBar*>("ChoiceTimerBar")->isVisible());
  EXPECT_EQ(scene->findChild<QLabel*>("ChoiceTimerLabel")->text(), "4");
  // Four seconds at 60 frames each are 240 frames; the two extra carry the clock past the
  // deadline.
  s.frames.step(60 * 4 + 2);
  QCoreApplication::processEvents();
  // default_index 5 among three visible choices: the third ("Rest") leads to the end node.
  EXPECT_EQ(scene->node_id(), "pro_end");
  // Arriving at an end node also records that node as the chapter's outcome.
  EXPECT_EQ(s.state->chapter_outcomes["prologue"], "pro_end");
}

TEST(StorySceneUI, KeyboardPressesTheFocusedChoice) {
  Scene s;
  StorySceneUI* scene = s.open("prologue_start");
  scene->finish_typewriter();
  QPushButton* walk = scene->choice_buttons()[0];
  walk->setFocus();
  // The key goes straight to the button. keyClick sends press and release, and a push button fires
  // on the release of Space.
  QTest::keyClick(walk, Qt::Key_Space);
  QCoreApplication::processEvents();
  EXPECT_EQ(scene->node_id(), "pro_walk");
}

TEST(StorySceneUI, BattleChoiceStartsTheMatchWithTheSnapshotSaved) {
  Scene s;
  StorySceneUI* scene = s.open("prologue_start");
  scene->finish_typewriter();
  QTest::mouseClick(scene->choice_buttons()[1], Qt::LeftButton);
  // The first entry is read next, so the list must hold exactly one battle by now.
  ASSERT_EQ(s.started.size(), 1u);
  EXPECT_EQ(s.started[0]["is_campaign_combat"], true);
  EXPECT_TRUE(s.state->is_in_campaign_combat());
  // A second press while the battle starts does nothing.
  QTest::mouseClick(scene->choice_buttons()[1], Qt::LeftButton);
  EXPECT_EQ(s.started.size(), 1u);
}

TEST(StorySceneUI, MapChoiceAndMissingNodeLeaveForTheWorldMap) {
  for (const char* start : {"return_to_map", "no_such_node"}) {
    Scene s;
    s.open(start);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.current_name(), "WorldMapUI") << start;
    // The search covers the whole window, so a story scene merely hidden behind the map would be
    // found and counted.
    EXPECT_EQ(s.window.findChildren<StorySceneUI*>().size(), 0u) << start;
  }
  Scene s;
  StorySceneUI* scene = s.open("prologue_start");
  QTest::mouseClick(scene->findChild<QPushButton*>("FlowchartButton"), Qt::LeftButton);
  // The switch to the flowchart has happened by the time the click returns; no events are
  // processed in between.
  EXPECT_EQ(s.current_name(), "StoryFlowchartUI");
}

TEST(StorySceneUI, PendingRewardOverlayClaimsOnePick) {
  Scene s;
  // The reward is set before the scene opens, since the overlay is expected as soon as the scene
  // is there, without a call to offer it.
  s.state->pending_reward = {{"hero", "kyle"}, {"choices", {"a1", "p1", "g1"}}, {"gold", 0}};
  StorySceneUI* scene = s.open("prologue_start");
  auto* overlay = scene->findChild<CampaignRewardPanel*>("RewardOverlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->findChild<QLabel*>("RewardGold"), nullptr) << "no gold line for 0 gold";
  ASSERT_EQ(overlay->choice_buttons().size(), 3u);
  EXPECT_EQ(overlay->choice_buttons()[0]->objectName(), "Reward_a1");
  EXPECT_EQ(scene->offer_pending_reward(), nullptr) << "one overlay at a time";
  // The second tile is "p1", as the tiles keep the order of the choices. One click clears the
  // pending reward, records the pick for the hero and equips it.
  QTest::mouseClick(overlay->choice_buttons()[1], Qt::LeftButton);
  EXPECT_FALSE(s.state->has_pending_reward());
  EXPECT_EQ(s.state->owned_rewards("kyle"), std::vector<std::string>{"p1"});
  EXPECT_TRUE(s.state->is_equipped("kyle", "p1"));
  // The overlay is removed by a deferred delete, which needs this explicit flush because no event
  // loop runs here. Before it, findChild could still return the old overlay.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(scene->findChild<CampaignRewardPanel*>("RewardOverlay"), nullptr);
}

// A reward is taken with the keyboard as with the mouse: the focused tile, Space.
TEST(StorySceneUI, PendingRewardIsClaimedWithTheKeyboard) {
  Scene s;
  s.state->pending_reward = {{"hero", "kyle"}, {"choices", {"a1", "p1"}}, {"gold", 0}};
  StorySceneUI* scene = s.open("prologue_start");
  auto* overlay = scene->findChild<CampaignRewardPanel*>("RewardOverlay");
  ASSERT_NE(overlay, nullptr);
  ASSERT_EQ(overlay->choice_buttons().size(), 2u);
  QPushButton* second = overlay->choice_buttons()[1];
  // Focusing the second tile shows that the pick follows the focused tile rather than falling to
  // the first one.
  second->setFocus();
  QTest::keyClick(second, Qt::Key_Space);
  EXPECT_FALSE(s.state->has_pending_reward());
  EXPECT_EQ(s.state->owned_rewards("kyle"), std::vector<std::string>{"p1"});
}

TEST(StoryObjectivesPanel, ShowsMarkedLinesAndReplacesThem) {
  QWidget board;
  // The board is the parent and deletes the panel.
  auto* panel = new StoryObjectivesPanel("Objectives", &board);
  board.show();
  // An empty list hides the panel altogether.
  panel->show_lines({});
  EXPECT_FALSE(panel->isVisible());
  // One line for each way of marking: a known state, plain information, an unknown state and an
  // empty one. The last two fall back to the bullet.
  panel->show_lines({{"goal", "Defeat all", "pending"}, {"round", " Round 1/5 ", "info"}, {"x", "Odd", "weird"}, {"g", "Plain", ""}});
  EXPECT_TRUE(panel->isVisible());
  auto rows = panel->findChildren<QLabel*>("ObjectiveRow");
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0]->text(), QString::fromUtf8("• Defeat all"));
  EXPECT_TRUE(rows[0]->isVisible());
  EXPECT_GE(panel->height(), 3 * rows[0]->height()) << "the panel holds its rows";
  // An "info" line gets no bullet, and the spaces around its text are trimmed.
  EXPECT_EQ(rows[1]->text(), "Round 1/5");
  EXPECT_EQ(rows[2]->text(), QString::fromUtf8("• Odd"));
  EXPECT_EQ(StoryObjectivesPanel::color_of("weird"), QColor(Qt::white));
  EXPECT_EQ(rows[3]->text(), QString::fromUtf8("• Plain"));
  panel->show_lines({{"goal", "Done", "done"}});
  // Replaced rows may still be waiting for deletion; unless they are flushed, the search below
  // could count them along with the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  rows = panel->findChildren<QLabel*>("ObjectiveRow");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]->text(), QString::fromUtf8("✓ Done"));
  // Clicks pass through the panel to the board beneath it.
  EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
}
