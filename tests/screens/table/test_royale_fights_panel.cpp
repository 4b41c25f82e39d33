// The fights panel over a scripted offline and online royale: which royale it
// lists and watches, its round steps, its pending rows and its way back.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/dict.h"
#include "model/royale/royale_standings_source.h"
#include "screens/table/royale_fights_panel.h"

namespace {

// A standings source whose answers come straight from public fields, so a test changes a field and
// the next query sees it. Changing a field tells nobody: a panel that is already open hears of it
// only when the test emits pairs_changed. Standings and the opponent's name stay empty because
// these tests look at fights alone.
class ScriptedFights : public RoyaleStandingsSource {
 public:
  bool active = true;
  int round = 0;
  std::map<int, std::vector<Dict>> fights;
  bool is_active() const override { return active; }
  std::vector<Dict> get_standings() const override { return {}; }
  std::vector<Dict> get_fights_for_round(int r) const override {
    // A negative round means the current one: with round = 1, r = -1 reads fights[1] and r = 0
    // reads fights[0]. Looking up with find keeps the map unchanged, and a round without an entry
    // gives an empty list.
    const auto it = fights.find(r < 0 ? round : r);
    return it == fights.end() ? std::vector<Dict>{} : it->second;
  }
  int round_index() const override { return round; }
  std::string opponent_display_name() const override { return ""; }
};

struct ScriptedWatching : RoyaleFightWatching {
  ScriptedFights royale;
  std::vector<std::pair<std::string, int>> watched;
  bool is_watching = false;
  int stops = 0;
  // The interface asks a const method for a mutable source. The cast is well defined because the
  // fixture's objects are not const, and the pointer lives as long as this object.
  RoyaleStandingsSource* standings() const override { return const_cast<ScriptedFights*>(&royale); }
  void watch(const std::string& fight_id, int side) override { watched.push_back({fight_id, side}); }
  bool watching() const override { return is_watching; }
  // Counts each call, even one made while nothing is watched, so a test can tell which of the two
  // watchers the panel chose.
  void stop_watching() override {
    ++stops;
    is_watching = false;
  }
  std::string localized_name(const std::string& name) const override { return name; }
};

Dict fight_row(const std::string& id, const std::string& a, const std::string& b, bool pending, bool focus = false) {
  return Dict{{"fight_id", id}, {"a_name", a}, {"b_name", b}, {"is_ghost", false}, {"is_focus", focus}, {"pending", pending}};
}

class FightsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.resize(1280, 800);
    offline.royale.fights[0] = {fight_row("o1", "ai_1", "ai_2", false)};
    // Online stands at round 1 and offline at round 0, so round_shown() alone tells which royale
    // is listed.
    online.royale.round = 1;
    online.royale.fights[0] = {fight_row("r1-f1", "Ann", "Bob", false)};
    online.royale.fights[1] = {fight_row("r2-f1", "Ann", "Cid", true, true), fight_row("r2-f2", "Bob", "Dee", false)};
    // The board is the parent and owns the panel, so the fixture never deletes it.
    panel = new RoyaleFightsPanel(&board);
    panel->set_watching(&offline);
    panel->set_online(&online);
    // Subscribes the panel to the online royale's signals; without it the pairs_changed emitted in
    // AnOpenPanelFollowsTheOnlineRoyalesNewRows would reach nobody.
    panel->listen(online.royale);
    board.show();
  }
  std::vector<QWidget*> rows() const {
    std::vector<QWidget*> out;
    // Freed rows are gone at once; new ones may still wait for their queued show.
    for (QWidget* w : panel->findChildren<QWidget*>("FightRow")) out.push_back(w);
    return out;
  }
  QStringList names() const {
    QStringList out;
    for (QWidget* row : rows()) out << row->findChild<QLabel*>("FightNames")->text();
    return out;
  }
  QPushButton* button(const char* name) const { return panel->findChild<QPushButton*>(name); }
  void open(int round = -1) {
    panel->open(round);
    QApplication::processEvents();  // laid out, so a click lands on its button
  }

  QWidget board;
  ScriptedWatching offline, online;
  RoyaleFightsPanel* panel = nullptr;
};

}  // namespace

TEST_F(FightsPanelTest, WhileTheOnlineRoyaleIsActiveItsRoundsAreListedAndWatched) {
  open();
  EXPECT_EQ(panel->round_shown(), 1);  // the online royale's current round
  EXPECT_EQ(names(), (QStringList{"Ann  vs  Cid", "Bob  vs  Dee"}));
  const std::vector<QWidget*> shown = rows();
  // The pending fight cannot be watched yet; the finished one can, from either side.
  EXPECT_FALSE(shown[0]->findChild<QPushButton*>("WatchA")->isEnabled());
  EXPECT_FALSE(shown[0]->findChild<QPushButton*>("WatchB")->isEnabled());
  // Side 0 is A and side 1 is B, so WatchB on the finished fight has to record {"r2-f2", 1}.
  QTest::mouseClick(shown[1]->findChild<QPushButton*>("WatchB"), Qt::LeftButton);
  EXPECT_EQ(online.watched, (std::vector<std::pair<std::string, int>>{{"r2-f2", 1}}));
  EXPECT_TRUE(offline.watched.empty());
  EXPECT_TRUE(panel->isHidden());

  // The online royale gone: the offline one's fights are listed again.
  online.royale.active = false;
  open();
  EXPECT_EQ(panel->round_shown(), 0);
  EXPECT_EQ(names(), QStringList{"ai_1  vs  ai_2"});
}

TEST_F(FightsPanelTest, TheRoundStepsStopAtTheFirstAndTheCurrentRound) {
  open();
  // Round 1 is the royale's round_index, so there is nothing later to step to and both rows stay.
  QTest::mouseClick(button("NextRound"), Qt::LeftButton);
  EXPECT_EQ(panel->round_shown(), 1);
  EXPECT_EQ(names().size(), 2);
  QTest::mouseClick(button("PrevRound"), Qt::LeftButton);
  EXPECT_EQ(panel->round_shown(), 0);
  EXPECT_EQ(names(), QStringList{"Ann  vs  Bob"});
  // Already at round 0. A step down to -1 would make the source answer with the current round,
  // listing Cid and Dee, so the names are checked as well as the number.
  QTest::mouseClick(button("PrevRound"), Qt::LeftButton);
  EXPECT_EQ(panel->round_shown(), 0);
  EXPECT_EQ(names(), QStringList{"Ann  vs  Bob"});
}

TEST_F(FightsPanelTest, AnOpenPanelFollowsTheOnlineRoyalesNewRows) {
  open(1);
  online.royale.fights[1][0]["pending"] = false;
  online.royale.pairs_changed.emit();
  QApplication::processEvents();
  // The count shows that the old rows were replaced and not added to; it is an ASSERT because the
  // next line indexes the list.
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_TRUE(rows()[0]->findChild<QPushButton*>("WatchA")->isEnabled());
}

TEST_F(FightsPanelTest, BackToTheGameStopsTheOnlineWatchFirstElseTheOfflineViewer) {
  // Online is stopped only when it is both active and watching. In the third case it still says it
  // is watching, but its royale is over, so the offline viewer is stopped.
  struct Case {
    bool online_active, online_watching, offline_watching;
    int online_stops, offline_stops;
  } cases[] = {
      {true, true, true, 1, 0},
      {true, false, true, 0, 1},
      {false, true, true, 0, 1},
      {true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    online.royale.active = c.online_active;
    online.is_watching = c.online_watching;
    offline.is_watching = c.offline_watching;
    // The cases share one fixture, so the counters start again from zero for each.
    online.stops = offline.stops = 0;
    open();
    QTest::mouseClick(button("BackToGame"), Qt::LeftButton);
    EXPECT_EQ(online.stops, c.online_stops) << c.online_active << c.online_watching << c.offline_watching;
    EXPECT_EQ(offline.stops, c.offline_stops) << c.online_active << c.online_watching << c.offline_watching;
    EXPECT_TRUE(panel->isHidden());
  }
}

// The opener is the panel's sibling on the board: whichever of the two was
// raised last, the board frees both once.
TEST(RoyaleFightsPanel, TheBoardFreesItAndItsOpenerInEitherOrder) {
  for (bool opener_last : {false, true}) {
    auto board = std::make_unique<QWidget>();
    auto* panel = new RoyaleFightsPanel(board.get());
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<QPushButton> opener(panel->opener());
    QPointer<RoyaleFightsPanel> alive(panel);
    panel->open();  // raises the panel over its opener
    // Raising a widget moves it to the end of its parent's child list, and the parent deletes its
    // children in that order, so the flag decides which of the two dies first.
    if (opener_last) opener->raise();
    board.reset();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(opener.isNull());
  }
}
