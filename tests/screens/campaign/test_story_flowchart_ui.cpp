// The chapter flowchart over small fixture chapters: the automatic layout,
// authored positions, which links are drawn, the path taken, the marks, and
// a replay from a checkpoint that undoes later flags but keeps what was seen.
#include "screens/campaign/story_flowchart_ui.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/log.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/shell/scene_manager.h"

namespace {

std::string flow_fixture(const std::string& rel) {
  return rel.find("..") == std::string::npos ? std::string(QUORVAL_FIXTURES) + "/campaign_flow/content/" + rel : "";
}

struct FlowScene {
  QTemporaryDir dir;
  LogCapture quiet;
  CampaignRewards rewards{""};
  std::unique_ptr<CampaignState> state;
  std::unique_ptr<StoryEngine> engine;
  QWidget window;
  SceneManager scenes;

  FlowScene() {
    CampaignStateSetup cs;
    cs.save_path = dir.filePath("campaign_save.json").toStdString();
    cs.rewards = &rewards;
    cs.seed_source = [] { return 1; };
    state = std::make_unique<CampaignState>(cs);
    StoryEngineSetup es;
    es.state = state.get();
    es.content_file = flow_fixture;
    engine = std::make_unique<StoryEngine>(es);
    window.resize(1280, 720);
    scenes.set_root(&window);
    scenes.register_screen("StoryFlowchartUI", [this] { return new StoryFlowchartUI(services()); });
    window.show();
  }
  CampaignScreenServices services() {
    CampaignScreenServices s;
    s.state = state.get();
    s.engine = engine.get();
    s.scenes = &scenes;
    return s;
  }
  StoryFlowchartUI* open(const std::string& chapter) {
    scenes.open_story_flowchart(chapter);
    QApplication::processEvents();
    return qobject_cast<StoryFlowchartUI*>(scenes.current_scene());
  }
  std::string current() const { return scenes.current_scene() ? scenes.current_scene()->objectName().toStdString() : ""; }
};

TEST(StoryFlowchart, LayoutTableWithCanvasSize) {
  FlowScene s;
  struct Case {
    const char* chapter;
    std::map<std::string, QPointF> positions;
    QSize canvas;
  };
  const std::vector<Case> cases = {
      // S leads to A and B, which both lead to C; the node only a battle's
      // default return reaches is left out.
      {"diamond", {{"d_s", {158, 40}}, {"d_a", {40, 144}}, {"d_b", {276, 144}}, {"d_c", {158, 248}}}, {566, 386}},
      // The authored start at (170, 90) steps; the others in automatic rows as if it were absent.
      {"fan", {{"f_s", {236, 104}}, {"f_1", {40, 40}}, {"f_2", {276, 40}}, {"f_3", {512, 40}}, {"f_end", {276, 144}}}, {802, 300}},  // 300: the least height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chapter);
    const std::vector<std::string> listed = StoryFlowchartUI::listed_nodes(*s.engine, c.chapter);
    const auto positions = StoryFlowchartUI::layout_positions(*s.engine, c.chapter, listed);
    EXPECT_EQ(positions, c.positions);
    EXPECT_EQ(StoryFlowchartUI::canvas_size(positions), c.canvas);
  }
}

TEST(StoryFlowchart, LinksMarksAndTheDrawnScreen) {
  FlowScene s;
  using Links = std::vector<StoryFlowchartUI::Link>;
  EXPECT_EQ(StoryFlowchartUI::links_of(*s.engine, s.engine->get_story_node("d_b")), (Links{{"d_c", "win"}, {"d_s", "lose"}}));
  EXPECT_EQ(StoryFlowchartUI::links_of(*s.engine, s.engine->get_story_node("d_s")), (Links{{"d_a", ""}, {"d_b", ""}}));
  EXPECT_EQ(StoryFlowchartUI::node_mark(s.engine->get_story_node("d_c")), QString::fromUtf8("★ "));  // end beats choices
  EXPECT_EQ(StoryFlowchartUI::node_mark(s.engine->get_story_node("d_b")), QString::fromUtf8("⚔ "));
  EXPECT_EQ(StoryFlowchartUI::node_mark(s.engine->get_story_node("d_s")), QString::fromUtf8("◆ "));
  EXPECT_EQ(StoryFlowchartUI::node_mark(s.engine->get_story_node("d_a")), QString());

  for (const char* id : {"d_s", "d_b"}) s.state->discover_node("diamond", id);
  StoryFlowchartUI* chart = s.open("diamond");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->canvas()->size(), QSize(566, 386));
  EXPECT_EQ(chart->title_label()->text(), "diamond");  // no title text: the id
  // Another chapter than the current one: every discovered node is on the path.
  EXPECT_EQ(chart->path(), (std::set<std::string>{"d_s", "d_b"}));
  ASSERT_NE(chart->node_button("d_a"), nullptr);
  EXPECT_EQ(chart->node_button("d_a")->text(), QString::fromUtf8("…"));
  EXPECT_FALSE(chart->node_button("d_a")->isEnabled());
  EXPECT_TRUE(chart->node_button("d_b")->text().startsWith(QString::fromUtf8("⚔ ")));
  EXPECT_FALSE(chart->node_button("d_b")->isEnabled());  // no checkpoint
  // Links: S-A and S-B, A-C, B-C (win) and B-S (lose): five, the joined discovered pair in gold.
  ASSERT_EQ(chart->edges().size(), 5u);
  int gold = 0, tagged = 0;
  for (const auto& e : chart->edges()) {
    gold += e.width == 3;
    tagged += !e.tag.isEmpty();
  }
  EXPECT_EQ(gold, 2);  // S-B and B-S, both ends on the path
  EXPECT_EQ(tagged, 1);  // the known defeat link back to S
  // Back from a chapter that is not being played: the world map.
  s.scenes.register_screen("WorldMapUI", [] { return new QWidget(); });
  QTest::mouseClick(chart->back_button(), Qt::LeftButton);
  EXPECT_EQ(s.current(), "WorldMapUI");
}

TEST(StoryFlowchart, ReplayFromACheckpointUndoesLaterFlagsAndKeepsWhatWasSeen) {
  FlowScene s;
  s.scenes.register_screen("StorySceneUI", [] { return new QWidget(); });
  CampaignState& st = *s.state;
  st.current_chapter_id = "diamond";
  st.discover_node("diamond", "d_s");
  st.save_checkpoint("diamond", "d_s");
  st.discover_node("diamond", "d_a");
  st.save_checkpoint("diamond", "d_a");
  st.set_flag("went_left", true);
  st.discover_node("diamond", "d_c");
  st.current_node_id = "d_c";
  StoryFlowchartUI* chart = s.open("diamond");
  ASSERT_NE(chart, nullptr);
  // The shortest discovered route to the current node.
  EXPECT_EQ(chart->path(), (std::set<std::string>{"d_s", "d_a", "d_c"}));
  QPushButton* from = chart->node_button("d_a");
  ASSERT_TRUE(from && from->isEnabled());
  EXPECT_TRUE(from->toolTip().startsWith("Left road."));
  EXPECT_FALSE(chart->node_button("d_c")->isEnabled());  // no checkpoint there
  QTest::mouseClick(from, Qt::LeftButton);
  EXPECT_EQ(s.current(), "StorySceneUI");
  EXPECT_EQ(s.scenes.current_scene()->property("start_node_id").toString(), "d_a");
  EXPECT_EQ(st.current_node_id, "d_a");
  EXPECT_EQ(st.get_flag("went_left"), false);
  EXPECT_TRUE(st.is_node_discovered("diamond", "d_c"));
  // Back from the current chapter: the story at its current node.
  chart = s.open("diamond");
  QTest::mouseClick(chart->back_button(), Qt::LeftButton);
  EXPECT_EQ(s.current(), "StorySceneUI");
  EXPECT_EQ(s.scenes.current_scene()->property("start_node_id").toString(), "d_a");
}

// Every battle of the packaged chapters links its win and its loss to story
// nodes, so both results and every ending they lead to are on the chart.
TEST(StoryFlowchart, ThePackagedChaptersLinkEveryBattlesResults) {
  QTemporaryDir dir;
  LogCapture quiet;
  CampaignRewards rewards{""};
  CampaignStateSetup cs;
  cs.save_path = dir.filePath("campaign_save.json").toStdString();
  cs.rewards = &rewards;
  CampaignState state(cs);
  StoryEngineSetup es;
  es.state = &state;
  es.content_file = [](const std::string& rel) {
    return rel.find("..") == std::string::npos ? std::string(QUORVAL_CONTENT) + "/" + rel : std::string();
  };
  StoryEngine engine(es);
  int battles = 0;
  std::set<std::string> listed_everywhere;
  for (const std::string& chapter : engine.get_chapter_ids()) {
    if (!dict_bool(engine.get_chapter(chapter), "implemented", true)) continue;
    const std::vector<std::string> listed = StoryFlowchartUI::listed_nodes(engine, chapter);
    listed_everywhere.insert(listed.begin(), listed.end());
    for (const std::string& id : listed)
      for (const Dict& choice : dict_arr(engine.get_story_node(id), "choices")) {
        if (!dict::get(choice, "combat_config").is_object()) continue;
        ++battles;
        std::set<std::string> kinds;
        Dict probe = Dict::object();
        probe["choices"] = Dict::array({choice});
        for (const StoryFlowchartUI::Link& link : StoryFlowchartUI::links_of(engine, probe)) {
          EXPECT_TRUE(engine.has_story_node(link.first)) << id << " links to " << link.first;
          kinds.insert(link.second);
        }
        EXPECT_TRUE(kinds.count("win")) << id << ": its battle's win is not linked";
        EXPECT_TRUE(kinds.count("lose")) << id << ": its battle's loss is not linked";
      }
  }
  EXPECT_GE(battles, 4);
  for (const char* node : {"combat_prologue_gate_victory", "combat_prologue_gate_defeat", "combat_ch1_siege_victory",
                           "combat_ch1_siege_defeat", "ch1_end_held", "ch1_end_abandon"})
    EXPECT_TRUE(listed_everywhere.count(node)) << node << " is not on its chapter's chart";
}

// A current node no discovered route reaches (a replay, a battle's default
// return) is on the path all the same, with the start.
TEST(StoryFlowchart, TheCurrentNodeIsAlwaysOnThePath) {
  FlowScene s;
  CampaignState& st = *s.state;
  st.current_chapter_id = "diamond";
  st.discover_node("diamond", "d_s");
  st.discover_node("diamond", "d_c");
  st.current_node_id = "d_c";
  StoryFlowchartUI* chart = s.open("diamond");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->path(), (std::set<std::string>{"d_s", "d_c"}));
}

}  // namespace
