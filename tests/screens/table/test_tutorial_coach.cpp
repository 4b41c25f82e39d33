// The tutorial coach over a real duel's match screen: the seventeen steps
// walked with scripted events, steps passed over once their action was seen,
// the 25 s rule, Skip, the held clocks, the skill guard and where the bubble
// goes.
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/config_file.h"
#include "phase_flow_test_env.h"
#include "screens/table/skill_tree_ui.h"
#include "screens/table/tutorial_coach.h"
#include "screens/theme/frame_pacer.h"
#include "services/app/launch_summary.h"
#include "services/app/tutorial_state.h"
#include "services/match/phase_timer.h"

namespace {

using Coach = TutorialCoach;

class TutorialCoachTest : public PhaseFlowEnv {
 protected:
  void SetUp() override {
    PhaseFlowEnv::SetUp();
    ASSERT_TRUE(dir.isValid());
    state = std::make_unique<TutorialState>(dir.filePath("tutorial.cfg"));
    LaunchSummary::Setup setup;
    setup.state_path = dir.filePath("launch_stats.cfg").toStdString();
    setup.today = [] { return std::string("2027-01-01"); };
    setup.sender = [this](const Dict&, std::function<void(bool)> done) {
      ++pings;
      done(false);
    };
    launch = std::make_unique<LaunchSummary>(setup, true, nullptr);
    services->set_tutorial(state.get(), launch.get());
  }
  void TearDown() override {
    services.reset();
    launch.reset();
    PhaseFlowEnv::TearDown();
  }
  // A guided duel with fixed heroes: it opens in the buy phase with the coach.
  Coach* start_guided(bool skippable) {
    open_board();
    Dict c = duel_config();
    c["tutorial"] = true;
    c["tutorial_skippable"] = skippable;
    services->start_match(c);
    step(10);
    return coach();
  }
  Coach* coach() const {
    GameBoard* b = services->board();
    return b ? b->findChild<Coach*>("TutorialCoach") : nullptr;
  }
  std::string step_id() const {
    const Coach* c = coach();
    const Coach::Step* s = c ? c->current_step() : nullptr;
    return s ? s->id : "";
  }
  bool milestone() const {
    ConfigFile cfg;
    cfg.load(dir.filePath("launch_stats.cfg").toStdString());
    return cfg.get_bool(LaunchSummary::SECTION, "tutorial_done", false);
  }
  SkillTreeUI* tree() const { return services->board()->skill_tree(); }

  QTemporaryDir dir;
  std::unique_ptr<TutorialState> state;
  std::unique_ptr<LaunchSummary> launch;
  int pings = 0;
};

TEST_F(TutorialCoachTest, GuidedDuelWalksTheSeventeenStepsToDone) {
  Coach* c = start_guided(false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(step_id(), "welcome");
  EXPECT_EQ(c->progress_label()->text(), "1/17");
  EXPECT_FALSE(c->frame()->isVisible());  // no target: the bubble stands in the middle
  EXPECT_FALSE(c->skip_button()->isVisible());
  EXPECT_TRUE(c->next_button()->isVisible());
  // Offline both clocks stand while the coach runs.
  EXPECT_TRUE(match()->phase_timer()->is_paused());
  EXPECT_TRUE(driver()->has_clock_hold("tutorial"));

  c->next_button()->click();
  EXPECT_EQ(step_id(), "buy");
  EXPECT_FALSE(c->next_button()->isVisible());
  step(2);
  EXPECT_TRUE(c->frame()->isVisible());
  ASSERT_NE(buy_unit(0), nullptr);  // a real buy ends the step
  EXPECT_EQ(step_id(), "board");
  for (const char* id : {"heroes", "gold", "buy_phase", "skill_tree"}) {
    c->next_button()->click();
    EXPECT_EQ(step_id(), id);
    step(1);
    EXPECT_TRUE(c->frame()->isVisible()) << id;
  }
  services->board()->_on_skill_tree_pressed();
  step(2);
  EXPECT_EQ(step_id(), "skill_pick");
  ASSERT_TRUE(tree()->isVisible());
  EXPECT_EQ(tree()->unlock_guard(), c);
  // A passive skill unlock is no step's event; an active one ends this step.
  Q_EMIT player()->skill_unlocked(Dict{{"id", "x_passive"}, {"type", "passive"}});
  EXPECT_EQ(step_id(), "skill_pick");
  Q_EMIT player()->skill_unlocked(Dict{{"id", "x_active"}, {"type", " Active "}});
  EXPECT_EQ(step_id(), "tavern_buttons");
  step_seconds(0.5);
  EXPECT_TRUE(tree()->isVisible());
  step_seconds(0.4);
  EXPECT_FALSE(tree()->isVisible());  // closed 0.8 s after the unlock
  c->next_button()->click();
  EXPECT_EQ(step_id(), "inspect");
  c->next_button()->click();
  EXPECT_EQ(step_id(), "end_turn");
  Q_EMIT services->bus()->phase_changed(phase_value(MatchPhase::COMBAT));
  // No active skill is unlocked in the player state: the cast step is passed over.
  EXPECT_EQ(step_id(), "combat");
  EXPECT_EQ(c->progress_label()->text(), "13/17");
  Q_EMIT services->bus()->card_attacked("enemy_card_1", "hero_player", 2);
  EXPECT_EQ(step_id(), "combat");
  CardUI* mine = first_card(services->board()->player_zone);
  ASSERT_NE(mine, nullptr);
  Q_EMIT services->bus()->card_attacked(mine->id, "hero_enemy", 2);
  EXPECT_EQ(step_id(), "hero_skill");
  c->next_button()->click();
  EXPECT_EQ(step_id(), "combat_end");
  Q_EMIT services->bus()->phase_changed(phase_value(MatchPhase::BUY));
  EXPECT_EQ(step_id(), "xp");
  c->next_button()->click();
  EXPECT_EQ(step_id(), "done");
  EXPECT_EQ(c->progress_label()->text(), "17/17");
  EXPECT_EQ(c->next_button()->text(), QString::fromStdString(i18n->t("tutorial.finish")));
  EXPECT_FALSE(c->skip_button()->isVisible());
  EXPECT_FALSE(state->is_done());

  bool completed = false;
  QObject::connect(c, &Coach::finished, [&completed](bool done) { completed = done; });
  c->next_button()->click();
  EXPECT_TRUE(completed);
  EXPECT_TRUE(state->is_done());
  EXPECT_TRUE(state->was_offered());
  EXPECT_TRUE(milestone());
  EXPECT_FALSE(match()->phase_timer()->is_paused());
  EXPECT_FALSE(driver()->has_clock_hold("tutorial"));
  EXPECT_EQ(tree()->unlock_guard(), nullptr);
  step(2);
  EXPECT_EQ(coach(), nullptr);
}

TEST_F(TutorialCoachTest, SeenEventsPassTheirStepsOver) {
  Coach* c = start_guided(true);
  ASSERT_NE(c, nullptr);
  // Bought during the welcome step, and the tree opened before its step.
  ASSERT_NE(buy_unit(0), nullptr);
  services->board()->_on_skill_tree_pressed();
  step(2);
  EXPECT_EQ(step_id(), "welcome");
  EXPECT_TRUE(c->has_seen(Coach::WAIT_CARD_BOUGHT));
  c->next_button()->click();
  EXPECT_EQ(step_id(), "board");  // the buy step was passed over
  EXPECT_EQ(c->progress_label()->text(), "3/17");
  for (int i = 0; i < 4; ++i) c->next_button()->click();
  EXPECT_EQ(step_id(), "skill_pick");  // the tree step too
  tree()->close_tree();
  // Ending the turn early passes the end-turn step over when it comes.
  Q_EMIT services->bus()->phase_changed(phase_value(MatchPhase::COMBAT));
  EXPECT_EQ(step_id(), "skill_pick");
  Q_EMIT player()->skill_unlocked(Dict{{"type", "active"}});
  EXPECT_EQ(step_id(), "tavern_buttons");
  c->next_button()->click();
  c->next_button()->click();
  EXPECT_EQ(step_id(), "combat");
  // A buy phase counts only once a combat phase was seen: it was.
  EXPECT_TRUE(c->has_seen(Coach::WAIT_COMBAT));
}

TEST_F(TutorialCoachTest, StuckStepShowsNextAfterTwentyFiveSeconds) {
  Coach* c = start_guided(true);
  ASSERT_NE(c, nullptr);
  c->next_button()->click();
  ASSERT_EQ(step_id(), "buy");
  EXPECT_TRUE(c->skip_button()->isVisible());  // the tile's match may be skipped
  wait_seconds(24.0);
  EXPECT_FALSE(c->next_button()->isVisible());
  // The buy phase did not run out meanwhile.
  EXPECT_EQ(match()->current_phase(), MatchPhase::BUY);
  step_seconds(1.1);
  ASSERT_TRUE(c->next_button()->isVisible());
  c->next_button()->click();
  EXPECT_EQ(step_id(), "board");
  EXPECT_FALSE(c->has_seen(Coach::WAIT_CARD_BOUGHT));
}

TEST_F(TutorialCoachTest, SkipStoresDoneWithoutTheMilestoneAndReleasesEverything) {
  Coach* c = start_guided(true);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(match()->phase_timer()->is_paused());
  ASSERT_EQ(tree()->unlock_guard(), c);
  bool completed = true;
  QObject::connect(c, &Coach::finished, [&completed](bool done) { completed = done; });
  c->skip_button()->click();
  EXPECT_FALSE(completed);
  EXPECT_TRUE(state->is_done());
  EXPECT_FALSE(milestone());
  EXPECT_FALSE(match()->phase_timer()->is_paused());
  EXPECT_FALSE(driver()->has_clock_hold("tutorial"));
  EXPECT_EQ(tree()->unlock_guard(), nullptr);
  step(2);
  EXPECT_EQ(coach(), nullptr);
  // The buy phase runs again.
  const double left = match()->phase_timer()->time_left();
  step_seconds(1.0);
  EXPECT_LT(match()->phase_timer()->time_left(), left - 0.5);
}

TEST_F(TutorialCoachTest, GuardRefusesPassiveSkillsUntilAnActiveOneIsUnlocked) {
  struct Case {
    const char* name;
    Dict skill;
    bool active_unlocked;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"active", Dict{{"type", "active"}}, false, false},
      {"active spelled loosely", Dict{{"type", " ACTIVE "}}, false, false},
      {"passive first", Dict{{"type", "passive"}}, false, true},
      {"no type", Dict{{"id", "x"}}, false, true},
      {"passive after an active", Dict{{"type", "passive"}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = Coach::skill_guard(c.skill, c.active_unlocked, i18n.get());
    EXPECT_EQ(refusal.empty(), !c.refused);
    if (c.refused) {
      EXPECT_EQ(refusal, i18n->t("tutorial.pick_active"));
      EXPECT_NE(refusal, "tutorial.pick_active");
    }
  }
  EXPECT_EQ(Coach::skill_guard(Dict{{"type", "passive"}}, false, nullptr), "Pick the active skill first.");
}

TEST_F(TutorialCoachTest, StepTextsTakeTheTouchVariantWhenThereIsOne) {
  EXPECT_EQ(Coach::step_text(i18n.get(), true, "buy").toStdString(), i18n->t("tutorial.buy.touch"));
  EXPECT_EQ(Coach::step_text(i18n.get(), false, "buy").toStdString(), i18n->t("tutorial.buy"));
  // No touch text for the welcome step: the plain one.
  EXPECT_EQ(Coach::step_text(i18n.get(), true, "welcome").toStdString(), i18n->t("tutorial.welcome"));
  EXPECT_EQ(Coach::step_text(i18n.get(), true, "no_such_step"), "tutorial.no_such_step");
  // Every step has a text in both languages.
  for (const std::string lang : {"ru", "en"})
    for (const Coach::Step& s : Coach::STEPS) EXPECT_TRUE(i18n->has_key(std::string("tutorial.") + s.id, lang)) << lang << " " << s.id;
}

TEST(TutorialCoachPlacement, BubbleGoesAboveBelowBesideAndStaysOffTheEdges) {
  struct Case {
    const char* name;
    QRect target;
    QPoint expected;
  };
  const QSize view(1280, 720), bubble(360, 120);
  // Target rectangles are grown by 8 px before the bubble is placed beside them.
  const std::vector<Case> cases = {
      {"no target: centred", QRect(), QPoint(460, 300)},
      {"lower half: above", QRect(540, 500, 200, 100), QPoint(460, 500 - 8 - 120 - 14)},
      {"upper half: below", QRect(540, 100, 200, 100), QPoint(460, 100 + 100 + 8 + 14)},
      {"too tall: beside on the right", QRect(100, 40, 200, 640), QPoint(100 + 200 + 8 + 14, 300)},
      {"too tall at the right edge: on the left", QRect(1000, 40, 200, 640), QPoint(1000 - 8 - 360 - 14, 300)},
      {"near the left edge: clamped to 8 px", QRect(0, 100, 40, 40), QPoint(8, 100 + 40 + 8 + 14)},
      {"near the bottom right: clamped", QRect(1240, 690, 40, 30), QPoint(1280 - 360 - 8, 690 - 8 - 120 - 14)},
      // Beside it the bubble would lie over its middle (the skill tree's skills).
      {"too wide and too tall: the corner that hides least of it", QRect(200, 60, 880, 600),
       QPoint(1280 - 360 - 8, 720 - 120 - 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Coach::place_bubble(c.target, bubble, view), c.expected);
  }
  // A bubble larger than the view keeps its top left corner at 8 px.
  EXPECT_EQ(Coach::place_bubble(QRect(), QSize(2000, 900), view), QPoint(8, 8));
}

TEST_F(TutorialCoachTest, FrameSurroundsTheTargetAndTheBubbleStaysClearOfIt) {
  Coach* c = start_guided(true);
  ASSERT_NE(c, nullptr);
  c->next_button()->click();  // the buy step: both tavern rows
  step(2);
  const QRect rows = c->target_rect("racial_zone+shop_zone");
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(c->frame()->geometry(), rows.adjusted(-8, -8, 8, 8));
  EXPECT_FALSE(c->geometry().intersects(rows));
  EXPECT_GE(c->x(), 8);
  EXPECT_GE(c->y(), 8);
  EXPECT_LE(c->geometry().right(), services->board()->width() - 8);
  // Missing and hidden members are left out of the target.
  EXPECT_EQ(c->target_rect("no_such_member+racial_zone"), c->target_rect("racial_zone"));
  EXPECT_TRUE(c->target_rect("").isEmpty());
}

// The results stand over the coach (their layer is above its own): the coach
// no longer raises itself over them, and its frame's pulse keeps still while
// they cover it and moves again once they go.
TEST_F(TutorialCoachTest, ALayerAboveStaysOverTheCoachAndItsPulseKeepsStillUnderIt) {
  Coach* c = start_guided(true);
  ASSERT_NE(c, nullptr);
  c->next_button()->click();  // the buy step, which has a frame
  step(2);
  ASSERT_TRUE(c->frame()->isVisible());
  GameBoard* board = services->board();
  auto* results = new QWidget(board);
  results->setProperty("layer", 128);
  results->setGeometry(board->rect());
  results->show();
  results->raise();
  FramePacer::set_covers_below(results, true);
  const auto above = [board](const QWidget* a, const QWidget* b) {
    return board->children().indexOf(const_cast<QWidget*>(a)) > board->children().indexOf(const_cast<QWidget*>(b));
  };
  step(20);
  EXPECT_TRUE(above(results, c)) << "the coach does not raise itself over a higher layer";
  EXPECT_TRUE(above(results, c->frame()));
  const double still = c->frame()->pulse();
  step(20);
  EXPECT_DOUBLE_EQ(c->frame()->pulse(), still) << "nobody sees the pulse under the results";
  delete results;
  step(20);
  EXPECT_NE(c->frame()->pulse(), still) << "uncovered, it pulses again";
}

}  // namespace
