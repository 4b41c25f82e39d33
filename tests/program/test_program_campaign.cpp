// The campaign in the program: the story scene mounted by the switcher, a
// battle choice played headless to its result and back to the story, and an
// abandoned battle rolled back to the world map.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../support/game_manager_access.h"
#include "core/paths.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "model/combat/combat_rules.h"
#include "model/data/i18n_manager.h"
#include "model/bots/fight_seat_player.h"
#include "model/combat/det_rng.h"
#include "model/match/match_model.h"
#include "program/wiring_campaign.h"
#include "menu_drive.h"
#include "program_fixture.h"
#include "model/combat/combat_unit.h"
#include "services/replay/local_history.h"
#include "screens/card/card_ui.h"
#include "model/data/hero_database.h"
#include "services/match/shop_controller.h"
#include "program/wiring_replays.h"
#include "screens/campaign/campaign_hero_panel.h"
#include "screens/campaign/campaign_reward_panel.h"
#include "screens/campaign/story_objectives_panel.h"
#include "screens/campaign/story_scene_ui.h"
#include "screens/campaign/world_map_ui.h"
#include "screens/result/game_over_screen.h"
#include "screens/settings/settings_menu.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_stats.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"


namespace {

std::string shot_dir() {
  const QString dir = qEnvironmentVariableIsSet("QUORVAL_SHOTS") ? qEnvironmentVariable("QUORVAL_SHOTS")
                                                                 : QString(QUORVAL_SHOTS_DIR "/program-shots");
  QDir().mkpath(dir);
  return dir.toStdString();
}

class ProgramCampaignTest : public ProgramFixture {
 protected:
  void start(bool fixture_story) {
    if (fixture_story) Paths::set_content_overlay(std::string(QUORVAL_FIXTURES) + "/campaign/e2e");
    Program::Options options;
    options.threaded_bots = false;
    start_program(options, 99);
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    Paths::set_content_overlay("");
  }
  CampaignState& state() { return program->campaign().state(); }
  QString scene_name() { return program->scenes().current_scene() ? program->scenes().current_scene()->objectName() : ""; }
  StorySceneUI* story() { return qobject_cast<StorySceneUI*>(program->scenes().current_scene()); }

  // The first ready unit strikes its first enemy target (the rules list its
  // own units first: a blind pick has the fixture's units strike each other).
  bool strike_if_my_turn() {
    CombatController* driver = program->match().driver();
    if (!driver->is_combat_active() || !driver->is_local_turn() || driver->is_presenting()) return false;
    const CombatState* st = driver->get_state();
    for (const CombatUnit* u : CombatRules::ready_attackers(*st, driver->local_side)) {
      const std::vector<TargetRef> targets = CombatRules::hostile_attack_targets(*st, u);
      if (!targets.empty() &&
          driver->submit_action(CombatAction::attack(driver->local_side, u->uid, targets.front())).empty())
        break;
    }
    return true;
  }
  // Picks a choice of the story scene by its text.
  // The fixture story's "Hold" battle entered at a window size (the story
  // tavern with waves and a protect objective).
  void enter_hold_battle(QSize size) {
    program->window().resize(size);
    step(2);
    program->scenes().open_story_scene("e2e_start");
    step(2);
    pick("Hold");
  }
  void pick(const QString& text) {
    StorySceneUI* scene = story();
    ASSERT_TRUE(scene);
    scene->finish_typewriter();
    for (QPushButton* b : scene->choice_buttons())
      if (b->text() == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        step(2);
        return;
      }
    FAIL() << "no choice " << text.toStdString();
  }
  // Plays the running story battle until the match is decided; the result.
  bool play_out() {
    GameManager* match = program->match().match();
    for (int i = 0; i < 20000 && match->match_active(); ++i) {
      strike_if_my_turn();
      step();
    }
    EXPECT_FALSE(match->match_active()) << "the story battle did not end";
    return GameManagerTestAccess::last_result(*match).value_or(false);
  }
};

}  // namespace

TEST_F(ProgramCampaignTest, StorySceneOfThePackagedPrologueAtThreeSizes) {
  start(false);
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    program->window().resize(size);
    program->scenes().open_story_scene("prologue_kyle");
    step(2);
    ASSERT_TRUE(story());
    step(60 * 8);
    EXPECT_TRUE(story()->choices_ready());
    EXPECT_EQ(story()->findChild<QLabel*>("SpeakerLabel")->text().toStdString(),
              program->content().i18n()->t("story.char.kyle"));
    const QImage shot = program->window().grab().toImage();
    EXPECT_EQ(shot.size(), size);
    shot.save(QString::fromStdString(shot_dir()) + QString("/story_%1x%2.png").arg(size.width()).arg(size.height()));
  }
  state().pending_reward = {{"hero", "kyle"}, {"choices", {"kyle_rally", "kyle_resolve", "purse_small"}}, {"gold", 20}};
  program->window().resize(1280, 720);
  program->scenes().open_story_scene("prologue_start");
  step(30);
  auto* overlay = story()->findChild<CampaignRewardPanel*>("RewardOverlay");
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->choice_buttons().size(), 3u);
  program->window().grab().save(QString::fromStdString(shot_dir()) + "/reward_1280x720.png");
}

TEST_F(ProgramCampaignTest, BattleChoicePlaysOnTheModelAndReturnsToItsResultNode) {
  start(true);
  struct Case {
    const char* choice;
    bool expect_win;
    const char* node;
    bool objectives;  // the battle has some, so its panel shows
  };
  for (const Case& c : {Case{"Strong", true, "combat_e2e_strong_victory", false},
                        Case{"Weak", false, "combat_e2e_weak_defeat", true}}) {
    // The chapter resumes at its current node: the second battle starts from the first node again.
    program->scenes().open_story_scene("e2e_start");
    step(2);
    const int64_t gold_before = state().campaign_gold;
    pick(c.choice);
    ASSERT_EQ(scene_name(), "GameBoard") << c.choice;
    EXPECT_TRUE(state().is_in_campaign_combat());
    ASSERT_TRUE(program->match().match()->match_model()) << "the story battle is not on the match model";
    step(3);
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    ASSERT_TRUE(board);
    if (!c.objectives) {
      EXPECT_FALSE(board->story_objectives() && board->story_objectives()->isVisible()) << "no objectives, no panel";
    } else {
      ASSERT_TRUE(board->story_objectives());
      EXPECT_TRUE(board->story_objectives()->isVisible()) << "a story battle shows its objectives";
      const QRect at = board->story_objectives()->geometry();
      EXPECT_TRUE(board->rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
      EXPECT_GT(at.height(), 40);
      board->story_objectives()->grab().save(QString::fromStdString(shot_dir()) + "/objectives_" + c.choice + ".png");
    }
    board->grab().save(QString::fromStdString(shot_dir()) + "/story_battle_" + c.choice + ".png");
    EXPECT_EQ(play_out(), c.expect_win) << c.choice;
    EXPECT_FALSE(state().is_in_campaign_combat());
    // Leaving the results ends the match: the story goes on at the result's node.
    Q_EMIT program->match().bus()->match_ended();
    step(3);
    ASSERT_EQ(scene_name(), "StorySceneUI") << c.choice;
    EXPECT_EQ(story()->node_id(), c.node);
    EXPECT_EQ(state().get_flag("chose_fight"), true);
    if (c.expect_win) {
      // Kyle's won battle paid its gold and offers a reward over the story.
      EXPECT_EQ(state().campaign_gold, gold_before + program->campaign().rewards().gold_per_win());
      EXPECT_TRUE(story()->findChild<CampaignRewardPanel*>("RewardOverlay"));
      state().pending_reward = Dict::object();
    } else {
      EXPECT_EQ(state().campaign_gold, gold_before) << "no campaign hero, no gold";
    }
  }
}

TEST_F(ProgramCampaignTest, BattleLeftFromTheSettingsLandsOnTheWorldMapRolledBack) {
  start(true);
  program->scenes().open_story_scene(program->campaign().engine().begin_chapter("e2e"));
  step(2);
  pick("Strong");
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board);
  EXPECT_EQ(state().get_flag("chose_fight"), true);
  board->overlays->menu_button()->click();
  step();
  QTest::mouseClick(board->overlays->settings_menu()->settings_button(), Qt::LeftButton);
  step();
  auto* settings = board->findChild<SettingsMenu*>("SettingsScreen");
  ASSERT_TRUE(settings && settings->is_open());
  ASSERT_TRUE(settings->leave_battle_button()->isVisibleTo(settings)) << "a campaign battle offers to leave it";
  QTest::mouseClick(settings->leave_battle_button(), Qt::LeftButton);
  step();
  QTest::mouseClick(settings->confirm_button(), Qt::LeftButton);
  step(3);
  EXPECT_EQ(scene_name(), "WorldMapUI");
  EXPECT_FALSE(state().has_flag("chose_fight"));
  EXPECT_EQ(state().current_node_id, "e2e_start");
  EXPECT_FALSE(state().open_map_after_match) << "the switcher took the flag";
}

namespace {

// Where the story battle's pictures go for looking at them.
std::string story_shot(const QString& name, QSize size) {
  return shot_dir() + "/" + QString("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()).toStdString();
}

}  // namespace

// A campaign hero's battle with a story tavern, a wave and a card that must
// survive: the tavern opens with the campaign's gold and the battle's, the
// wave joins at the second round, and the results list the objectives.
TEST_F(ProgramCampaignTest, AHeldBattleOpensItsTavernBringsItsWaveAndReportsItsObjectives) {
  start(true);
  const QList<QSize> sizes = {QSize(1280, 720), QSize(1920, 1080), QSize(720, 1520)};
  program->window().resize(sizes.front());
  program->scenes().open_story_scene("e2e_start");
  step(2);
  state().campaign_gold = 6;
  pick("Hold");
  ASSERT_EQ(scene_name(), "GameBoard");
  GameManager* match = program->match().match();
  step(3);
  ASSERT_TRUE(match->is_story_tavern());
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  EXPECT_FALSE(match->phase_timer()->is_running()) << "a story tavern has no countdown";
  EXPECT_EQ(match->local_seat()->seat().economy.gold, 6 + 4);
  EXPECT_EQ(program->match().player()->gold(), 6 + 4) << "the screen's economy shows the tavern's gold";
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board && board->story_objectives() && board->story_objectives()->isVisible());
  step(4);
  program->window().grab().save(QString::fromStdString(story_shot("story_tavern", sizes.front())));
  EXPECT_EQ(match->seat_intent("buy", Dict{{"row", "racial"}, {"index", 0}}), "");
  match->force_end_buy_phase();
  bool wave_seen = false;
  for (int i = 0; i < 20000 && match->match_active(); ++i) {
    strike_if_my_turn();
    step();
    if (!wave_seen && match->match_round() == 2 && match->current_phase() == MatchPhase::BUY) {
      wave_seen = true;
      EXPECT_EQ(match->match_model()->story_state()->last_wave,
                (std::vector<std::string>{"card_und_skeleton", "card_und_skeleton"}));
      EXPECT_EQ(state().campaign_gold, 6) << "the battle's own 4 gold paid the squire's 3";
      step(10);
      program->window().grab().save(QString::fromStdString(story_shot("story_wave", QSize(1280, 720))));
      match->force_end_buy_phase();
    }
  }
  ASSERT_FALSE(match->match_active());
  EXPECT_TRUE(wave_seen) << "the battle did not reach its second round";
  ASSERT_TRUE(match->story_report().has_value());
  const bool won = GameManagerTestAccess::last_result(*match).value_or(false);
  EXPECT_EQ(match->story_report()->won, won);
  for (const ObjectiveLine& line : match->story_report()->lines) EXPECT_NE(line.state, "pending") << line.text;
  EXPECT_EQ(state().get_flag("guardian_fell") == true, !match->story_report()->fallen.empty());
  GameOverScreen* results = nullptr;
  for (int i = 0; i < 600 && !results; ++i) {
    step();
    results = board->findChild<GameOverScreen*>(GameOverScreen::NODE_NAME);
  }
  ASSERT_TRUE(results) << "no results after the battle";
  step(180);
  EXPECT_TRUE(results->block_visible("StoryReport"));
  EXPECT_FALSE(results->text_of("StoryReport").isEmpty());
  for (QSize size : sizes) {
    program->window().resize(size);
    step(6);
    program->window().grab().save(QString::fromStdString(story_shot("story_results", size)));
    // The objectives, placed again on the resize, stay under the results.
    const QObjectList& layers = board->children();
    EXPECT_LT(layers.indexOf(board->story_objectives()), layers.indexOf(results)) << size.width();
  }
  Q_EMIT program->match().bus()->match_ended();
  step(3);
  ASSERT_EQ(scene_name(), "StorySceneUI");
  EXPECT_EQ(story()->node_id(), won ? "combat_e2e_hold_victory" : "combat_e2e_hold_defeat");
}

// The story tavern with its objectives on the other window sizes, each
// battle begun at its size and left unplayed.
TEST_F(ProgramCampaignTest, AStoryTavernAtTheOtherSizes) {
  start(true);
  for (QSize size : {QSize(1920, 1080), QSize(720, 1520)}) {
    enter_hold_battle(size);
    ASSERT_EQ(scene_name(), "GameBoard");
    step(40);
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    ASSERT_TRUE(board && board->story_objectives());
    EXPECT_TRUE(board->story_objectives()->isVisible());
    EXPECT_TRUE(board->rect().contains(board->story_objectives()->geometry())) << size.width();
    program->window().grab().save(QString::fromStdString(story_shot("story_tavern", size)));
    state().abandon_campaign_combat();
    Q_EMIT program->match().bus()->match_ended();
    step(3);
  }
}

// Resizing the window while the story tavern is open repaints the board at
// every size without touching a widget that the previous layout let go.
TEST_F(ProgramCampaignTest, AStoryTavernSurvivesResizesDuringItsBuyPhase) {
  start(true);
  enter_hold_battle(QSize(1280, 720));
  ASSERT_EQ(scene_name(), "GameBoard");
  GameManager* match = program->match().match();
  step(10);
  ASSERT_TRUE(match->is_story_tavern());
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  // The battle's round gold, not a round's income, is what the tavern adds.
  auto* shown = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(shown && shown->match_hud());
  EXPECT_EQ(shown->match_hud()->income_label()->text().toStdString(),
            program->content().i18n()->t("ui.story_tavern.income_round", Dict{{"n", 1}}));
  const QList<QSize> sizes = {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520),
                              QSize(1280, 720), QSize(1920, 1080), QSize(720, 1520), QSize(1280, 720)};
  for (QSize size : sizes) {
    program->window().resize(size);
    for (int i = 0; i < 4; ++i) {
      step();
      const QImage shot = program->window().grab().toImage();
      ASSERT_EQ(shot.size(), size);
    }
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    ASSERT_TRUE(board && board->story_objectives());
    EXPECT_TRUE(board->rect().contains(board->story_objectives()->geometry())) << size.width();
  }
  EXPECT_EQ(match->current_phase(), MatchPhase::BUY) << "resizing does not end the buy phase";
  // A purchase after the resizes still lands on the board.
  EXPECT_EQ(match->seat_intent("buy", Dict{{"row", "racial"}, {"index", 0}}), "");
  for (QSize size : {QSize(720, 1520), QSize(1920, 1080)}) {
    program->window().resize(size);
    step(3);
    EXPECT_EQ(program->window().grab().toImage().size(), size);
  }
  state().abandon_campaign_combat();
  Q_EMIT program->match().bus()->match_ended();
  step(3);
}

// Every line of the objectives, the round line last, stays whole inside the
// panel in the board's own theme, at each size and after a resize.
TEST_F(ProgramCampaignTest, TheObjectivesShowEveryLineWholeAtEachSize) {
  start(true);
  enter_hold_battle(QSize(1280, 720));
  ASSERT_EQ(scene_name(), "GameBoard");
  step(20);
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board && board->story_objectives());
  StoryObjectivesPanel* panel = board->story_objectives();
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    SCOPED_TRACE(size.width());
    program->window().resize(size);
    step(4);
    (void)program->window().grab();
    step();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(board->rect().contains(panel->geometry()));
    const QList<QLabel*> labels = panel->findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 3);
    // Inside the glass face the panel paints, within its inner margins.
    EXPECT_GT(panel->face_margins().bottom(), 0) << "the board's glass keeps room for its shadow";
    const QRect inner = panel->rect().marginsRemoved(panel->face_margins() + StoryObjectivesPanel::INNER);
    for (QLabel* label : labels) {
      SCOPED_TRACE(label->text().toStdString());
      EXPECT_TRUE(inner.contains(label->geometry()))
          << label->geometry().y() << "+" << label->height() << " in " << panel->height();
      const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
      EXPECT_GE(label->height(), needed);
      EXPECT_GE(label->width(), std::min(label->sizeHint().width(), inner.width()));
    }
    program->window().grab().save(QString::fromStdString(story_shot("objectives", size)));
  }
  state().abandon_campaign_combat();
  Q_EMIT program->match().bus()->match_ended();
  step(3);
}

namespace {

// A player's walk through the packaged prologue, in one language.
class ProgramPrologueWalk : public ProgramCampaignTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The same view at the three sizes, named after the language.
  void shoot(const QString& name) {
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
      program->window().resize(size);
      step(8);
      const QImage shot = program->window().grab().toImage();
      EXPECT_EQ(shot.size(), size) << name.toStdString();
      shot.save(QString::fromStdString(story_shot(name + "_" + GetParam(), size)));
    }
    program->window().resize(1280, 720);
    step(4);
  }
  // Clicks the dialogue to show it whole, then the choice with that text.
  void choose(const std::string& key) {
    StorySceneUI* scene = story();
    ASSERT_TRUE(scene) << key;
    if (!scene->choices_ready()) {
      auto* text = scene->findChild<QLabel*>("DialogueText");
      ASSERT_TRUE(text);
      QTest::mouseClick(text, Qt::LeftButton);
      step(2);
    }
    ASSERT_TRUE(scene->choices_ready()) << key;
    const QString wanted = QString::fromStdString(program->content().i18n()->t(key));
    for (QPushButton* b : scene->choice_buttons())
      if (b->text() == wanted) {
        QTest::mouseClick(b, Qt::LeftButton);
        step(3);
        return;
      }
    FAIL() << "no choice " << key;
  }
};

}  // namespace

// From the main menu to the world map, into the prologue, through its gate
// battle won on the board and back to the story with the hero's reward.
TEST_P(ProgramPrologueWalk, FromTheMenuThroughTheGateBattleBackToTheStory) {
  start(false);
  program->content().i18n()->switch_language(GetParam(), false);
  program->window().resize(1280, 720);
  step(3);
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  QTest::mouseClick(nav_button(menu, "campaign"), Qt::LeftButton);
  auto* to_map = menu->findChild<QPushButton*>("WorldMapButton");
  ASSERT_TRUE(to_map);
  QTest::mouseClick(to_map, Qt::LeftButton);
  step(3);
  auto* map = qobject_cast<WorldMapUI*>(program->scenes().current_scene());
  ASSERT_TRUE(map);
  QTest::mouseClick(map->heroes_button(), Qt::LeftButton);
  step(3);
  auto* heroes = map->findChild<CampaignHeroPanel*>(CampaignHeroPanel::NAME);
  ASSERT_TRUE(heroes && heroes->isVisible());
  shoot("walk_hero_panel");
  // Placed again at each size, the map's own controls stay under the panel.
  for (QWidget* control : {static_cast<QWidget*>(map->back_button()), static_cast<QWidget*>(map->flowchart_button()),
                           static_cast<QWidget*>(map->heroes_button())})
    EXPECT_GT(map->children().indexOf(heroes), map->children().indexOf(control)) << control->objectName().toStdString();
  QTest::mouseClick(heroes->close_button(), Qt::LeftButton);
  step(3);
  MapMarker* home = map->pin_for("loc_oakhaven");
  ASSERT_TRUE(home);
  QTest::mouseClick(home, Qt::LeftButton, {}, home->face_centre());
  step(2);
  ASSERT_TRUE(map->card());
  shoot("walk_world_map");
  QPushButton* play = map->card()->findChild<QPushButton*>("CardPlay");
  ASSERT_TRUE(play);
  QTest::mouseClick(play, Qt::LeftButton);
  step(3);
  ASSERT_EQ(scene_name(), "StorySceneUI");
  shoot("walk_story");
  choose("story.prologue.start.c_listen");
  choose("story.prologue.kyle.c_idealist");
  ASSERT_EQ(story()->node_id(), "prologue_gate");
  choose("story.prologue.gate.c_fight");
  ASSERT_EQ(scene_name(), "GameBoard");
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  step(10);
  ASSERT_TRUE(board->story_objectives() && board->story_objectives()->isVisible());
  // No shop and no skill tree in a battle without its tavern, from its first frame.
  EXPECT_TRUE(board->enemy_zone->isVisible());
  EXPECT_FALSE(board->racial_zone->isVisible());
  EXPECT_FALSE(board->match_hud()->skill_tree_button()->isVisible());
  shoot("walk_battle");
  // The player's moves are the hard bot's choices, sent as the screen sends them.
  GameManager* match = program->match().match();
  CombatController* driver = program->match().driver();
  FightSeatPlayer wits(SeatPort(*const_cast<MatchModel*>(match->match_model()), LocalSeat::SEAT, SeatSight::BOT), "hard");
  DetRng rng(7);
  for (int i = 0; i < 20000 && match->match_active(); ++i) {
    if (driver->is_combat_active() && driver->is_local_turn() && !driver->is_presenting())
      if (const std::optional<CombatAction> move = wits.decide(rng)) driver->submit_action(*move);
    step();
  }
  ASSERT_FALSE(match->match_active()) << "the gate battle did not end";
  const bool won = GameManagerTestAccess::last_result(*match).value_or(false);
  ASSERT_TRUE(won) << "the gate battle is won on this seed";
  GameOverScreen* results = nullptr;
  for (int i = 0; i < 600 && !results; ++i) {
    step();
    results = board->findChild<GameOverScreen*>(GameOverScreen::NODE_NAME);
  }
  ASSERT_TRUE(results);
  step(180);
  EXPECT_TRUE(results->block_visible("StoryReport"));
  shoot("walk_results");
  auto* go_on = results->findChild<QPushButton*>("BackToMainMenuButton");
  ASSERT_TRUE(go_on && go_on->isVisible());
  QTest::mouseClick(go_on, Qt::LeftButton);
  step(4);
  ASSERT_EQ(scene_name(), "StorySceneUI");
  EXPECT_EQ(story()->node_id(), "combat_prologue_gate_victory");
  auto* reward = story()->findChild<CampaignRewardPanel*>("RewardOverlay");
  ASSERT_TRUE(reward) << "Kyle's won battle offers a reward";
  ASSERT_FALSE(reward->choice_buttons().empty());
  // At each size the card stays on the window and every tile holds its whole
  // face: icon, kind, name and description.
  for (QSize size : {QSize(1920, 1080), QSize(720, 1520), QSize(1280, 720)}) {
    SCOPED_TRACE(size.width());
    program->window().resize(size);
    step(4);
    for (QPushButton* tile : reward->choice_buttons()) {
      EXPECT_TRUE(reward->rect().contains(QRect(tile->mapTo(reward, QPoint()), tile->size()))) << "a tile leaves the window";
      EXPECT_EQ(tile->height(), reward->choice_buttons().front()->height()) << "the tiles are one height";
      for (QLabel* label : tile->findChildren<QLabel*>()) {
        EXPECT_TRUE(tile->rect().contains(label->geometry()))
            << tile->objectName().toStdString() << " " << label->objectName().toStdString() << " at "
            << label->geometry().y() << "+" << label->height() << " in " << tile->height();
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << tile->objectName().toStdString() << " " << label->text().toStdString();
      }
      const QList<QLabel*> face = tile->findChildren<QLabel*>();
      for (int i = 1; i < face.size(); ++i)
        EXPECT_FALSE(face[i]->geometry().intersects(face[i - 1]->geometry()))
            << tile->objectName().toStdString() << ": " << face[i - 1]->objectName().toStdString() << " and "
            << face[i]->objectName().toStdString() << " overlap";
    }
  }
  shoot("walk_reward");
  QTest::mouseClick(reward->choice_buttons().front(), Qt::LeftButton);
  step(4);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(story()->findChild<CampaignRewardPanel*>("RewardOverlay"));
  EXPECT_TRUE(state().pending_reward.empty() || state().pending_reward.is_null());
  shoot("walk_story_after");
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramPrologueWalk, ::testing::Values("en", "ru"));

// A story battle after a skirmish: the history recorded the skirmish, not the
// story battle, so the results show none of the skirmish's board (only what
// stands on the story battle's own) and count the story battle's fights.
TEST_F(ProgramCampaignTest, AStoryBattleAfterASkirmishShowsItsOwnFinalBoard) {
  start(true);
  const auto heroes = program->content().heroes()->get_all_hero_data();
  program->scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                    {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id},
                                    {"enemy_hero", heroes.back().id}});
  GameManager* match = program->match().match();
  for (int i = 0; i < 600 && match->current_phase() != MatchPhase::BUY; ++i) step();
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  ShopController* shop = program->match().shop();
  for (int slot = 0; slot < 3; ++slot) shop->buy_card(ShopRowKind::GENERAL, slot, -1);
  step(30);
  match->force_end_buy_phase();
  LocalHistory& history = program->replays().history();
  // The skirmish's first fight is played out; the player leaves in the next buy phase.
  for (int i = 0; i < 6000 && !(match->current_phase() == MatchPhase::BUY && !history.final_board.empty()); ++i) {
    strike_if_my_turn();
    step();
  }
  ASSERT_FALSE(history.final_board.empty()) << "the skirmish's fight was not recorded";
  const std::vector<Dict> skirmish = history.final_board;
  program->scenes().return_to_main_menu();
  step(5);

  program->scenes().open_story_scene("e2e_start");
  step(2);
  pick("Strong");
  ASSERT_EQ(scene_name(), "GameBoard");
  auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
  ASSERT_TRUE(board);
  // The story battle's own fixed board, as its seat holds it.
  ASSERT_TRUE(match->match_model());
  std::vector<std::string> own;
  for (const CombatUnit& u : match->match_model()->seat(0).board) own.push_back(u.card_id);
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(play_out());
  step(120);
  auto* results = board->findChild<GameOverScreen*>("GameOverLayer");
  ASSERT_TRUE(results && results->isVisible());
  std::vector<std::string> shown;
  for (CardUI* c : results->board_cards())
    if (c->card_data) shown.push_back(c->card_data->id);
  EXPECT_FALSE(shown.empty()) << "the captains that beat the skeleton are not on the results";
  std::vector<std::string> skirmish_ids;
  for (const Dict& unit : skirmish) skirmish_ids.push_back(dict_str(unit, "card_id"));
  EXPECT_NE(shown, skirmish_ids) << "the results show the skirmish's board";
  for (const std::string& id : shown)
    EXPECT_NE(std::find(own.begin(), own.end(), id), own.end()) << id << " is not of the story battle's board";
  MatchStats* stats = match->match_stats();
  ASSERT_TRUE(stats);
  EXPECT_GE(stats->rounds, 1) << "the story battle's fight was not counted";
  EXPECT_EQ(stats->final_board.size(), shown.size());
}
