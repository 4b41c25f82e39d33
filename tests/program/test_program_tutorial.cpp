// The guided first match as the program runs it: from an empty user-data
// folder the first local duel comes up with the coach and no Skip, the clocks
// stand while the coach runs, and a headless run is never guided.
#include <QAbstractScrollArea>
#include <QPushButton>
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "model/data/i18n_manager.h"
#include "screens/table/skill_tree_ui.h"
#include "screens/table/match_overlays.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/stage_view.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/tutorial_coach.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"
#include "services/match/phase_timer.h"

namespace {

class ProgramTutorialTest : public ProgramFixture {
 protected:
  void start(bool headless, bool stage = false) {
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    options.headless = headless;
    options.stage_view = stage;
    start_program(options, 7);
  }
  MainMenuUI* menu() const { return main_menu(*program); }
  TutorialCoach* coach() const {
    GameBoard* board = program->match().board();
    return board ? board->findChild<TutorialCoach*>("TutorialCoach") : nullptr;
  }
};

TEST_F(ProgramTutorialTest, FirstDuelOfANewPlayerIsGuidedWithoutSkipAndTheNextIsNot) {
  start(false);
  ASSERT_NE(menu(), nullptr);
  // A new player's play block opens on the first group; the first practice duel is the guided one.
  EXPECT_EQ(menu()->hero()->current_mode_id(), HomeModeChoice::DEFAULT_MODE);
  choose_play(menu(), "sp_1v1");
  press_play(menu());
  step(10);
  GameManager* match = program->match().match();
  ASSERT_TRUE(match->match_config().tutorial);
  EXPECT_FALSE(match->match_config().tutorial_skippable);
  TutorialCoach* c = coach();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->step_index(), 0);
  EXPECT_TRUE(c->isVisible());
  EXPECT_FALSE(c->skip_button()->isVisible());
  EXPECT_TRUE(program->tutorial().was_offered());
  EXPECT_FALSE(program->tutorial().is_done());
  // The play block's duel comes with its hero drawn by the set-up form; a
  // draft, when there is one, is answered under the coach.
  if (match->current_phase() == MatchPhase::HERO_SELECT) {
    GameBoard* board = program->match().board();
    QPushButton* choose = nullptr;
    for (QPushButton* button : board->hero_draft_popup->findChildren<QPushButton*>("select_button"))
      if (!choose && button->isVisible() && button->isEnabled()) choose = button;
    ASSERT_NE(choose, nullptr);
    choose->click();
  }
  for (int i = 0; i < 600 && match->current_phase() != MatchPhase::BUY; ++i) step();
  ASSERT_EQ(match->current_phase(), MatchPhase::BUY);
  ASSERT_EQ(coach(), c);
  // The buy phase stands still while the coach is up.
  ASSERT_TRUE(match->phase_timer()->is_running());
  const double left = match->phase_timer()->time_left();
  step(600);
  EXPECT_TRUE(match->phase_timer()->is_paused());
  EXPECT_NEAR(match->phase_timer()->time_left(), left, 0.05);
  EXPECT_EQ(match->current_phase(), MatchPhase::BUY);

  // Skipping is not offered; ending the coach stores done and frees the timer.
  c->finish(true);
  step(2);
  EXPECT_TRUE(program->tutorial().is_done());
  EXPECT_FALSE(match->phase_timer()->is_paused());
  EXPECT_EQ(coach(), nullptr);

  program->scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}});
  step(10);
  EXPECT_FALSE(program->match().match()->match_config().tutorial);
  EXPECT_EQ(coach(), nullptr);
}

TEST_F(ProgramTutorialTest, TileMatchShowsSkipAndSkippingStoresDone) {
  start(false);
  program->scenes().start_game(TutorialState::match_config(true));
  step(10);
  TutorialCoach* c = coach();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->skip_button()->isVisible());
  // The tile's match was already a guided one: it stored nothing.
  EXPECT_FALSE(program->tutorial().was_offered());
  c->skip_button()->click();
  step(2);
  EXPECT_TRUE(program->tutorial().is_done());
  EXPECT_EQ(coach(), nullptr);
}

TEST_F(ProgramTutorialTest, HeadlessRunIsNeverGuided) {
  start(true);
  ASSERT_NE(menu(), nullptr);
  choose_play(menu(), "sp_1v1");
  press_play(menu());
  step(10);
  EXPECT_FALSE(program->match().match()->match_config().tutorial);
  EXPECT_EQ(coach(), nullptr);
  EXPECT_FALSE(program->tutorial().was_offered());
}

}  // namespace

#include <algorithm>
#include <QTest>

#include "core/config_file.h"
#include "model/data/card_database.h"
#include "screens/home/menu_section_page.h"
#include "screens/table/card_drop_zone.h"
#include "screens/card/card_ui.h"
#include "screens/home/trial_tiles.h"
#include "services/app/trial_progress.h"
#include "model/combat/combat_rules.h"
#include "services/match/player_state.h"

namespace {

class ProgramTrialsTest : public ProgramTutorialTest {
 protected:
  // Plays a story battle to its end on the manual clocks; whether it ended.
  bool play_out(int max_frames = 20000) {
    GameManager* match = program->match().match();
    for (int i = 0; i < max_frames && match->match_active(); ++i) {
      strike_if_my_turn();
      step();
    }
    return !match->match_active();
  }
  // The player's first ready unit strikes the first enemy target it may.
  void strike_if_my_turn() {
    CombatController* driver = program->match().driver();
    if (!driver->is_combat_active() || !driver->is_local_turn() || driver->is_presenting()) return;
    const CombatState* st = driver->get_state();
    for (const CombatUnit* u : CombatRules::ready_attackers(*st, driver->local_side)) {
      const std::vector<TargetRef> targets = CombatRules::hostile_attack_targets(*st, u);
      if (!targets.empty() &&
          driver->submit_action(CombatAction::attack(driver->local_side, u->uid, targets.front())).empty())
        break;
    }
  }
};

TEST_F(ProgramTrialsTest, TheChallengesPosterListsTheGuidedMatchThenThePackagedTrials) {
  start(true);
  MainMenuUI* m = menu();
  ASSERT_NE(m, nullptr);
  program->window().resize(1280, 720);
  step(2);
  QTest::mouseClick(nav_button(m, "challenges"), Qt::LeftButton);
  step(2);
  MenuSectionPage* page = m->page();
  EXPECT_TRUE(page->is_open());
  EXPECT_EQ(m->current_section(), "challenges");
  auto* tiles = m->trial_tiles();
  ASSERT_NE(tiles, nullptr);
  const std::vector<Dict> packaged = program->trials().trials();
  ASSERT_GE(packaged.size(), 6u);
  ASSERT_EQ(tiles->tile_count(), int(packaged.size()) + 1);
  EXPECT_TRUE(dict_bool(tiles->tile(0)->entry(), "tutorial"));
  EXPECT_EQ(tiles->tile(0)->face().number, 0);
  EXPECT_FALSE(tiles->tile(0)->face().art.isNull());  // the tutorial tile card's art
  step(60);  // the page's entry fade
  if (qEnvironmentVariableIsSet("QUORVAL_SHOTS"))
    program->window().grab().save(qEnvironmentVariable("QUORVAL_SHOTS") + "/trials_section_1280x720.png");
  // Every trial's cards are in the pack; the tutorial tile's art is never sold in the tavern.
  const CardDatabase& cards = *program->content().cards();
  for (const Dict& trial : packaged)
    for (const char* board : {"player_board", "enemy_board"})
      for (const std::string& id : dict_str_list(trial, board)) EXPECT_TRUE(cards.get_card(id)) << id;
  CardPtr tile_art = cards.get_card(ProgramTrials::TUTORIAL_TILE_ART);
  ASSERT_TRUE(tile_art);
  EXPECT_FALSE(CardDatabase::is_shoppable(tile_art.get()));

  // The first trial's tile starts its story battle.
  TrialTile* first = tiles->tile(1);
  tiles->resize(page->host()->width(), tiles->height());
  QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
  step(3);
  GameManager* match = program->match().match();
  EXPECT_TRUE(match->match_config().story_battle);
  EXPECT_EQ(match->match_config().trial, dict_str(packaged.front(), "id"));
  EXPECT_EQ(match->match_config().player_board, dict_str_list(packaged.front(), "player_board"));
}

TEST_F(ProgramTrialsTest, AWonTrialIsRememberedAndALostOneIsNot) {
  start(false);  // the guide is on: a trial is never the guided match
  // The first packaged trial is won by plain strikes; a player without a board loses.
  const Dict won_trial = program->trials().trials().front();
  const std::string won_id = dict_str(won_trial, "id");
  const Dict lost_trial{{"id", "t_lost"}, {"enemy_board", {"card_und_dread_knight"}}};
  bool result = false;
  QObject::connect(program->match().player(), &PlayerState::game_over, [&result](bool won) { result = won; });
  program->scenes().start_game(TrialProgress::match_config(won_trial));
  ASSERT_TRUE(play_out());
  EXPECT_TRUE(result);
  Q_EMIT program->match().bus()->match_ended();  // leaving the results
  step(3);
  program->scenes().start_game(TrialProgress::match_config(lost_trial));
  ASSERT_TRUE(play_out());
  EXPECT_FALSE(result);
  EXPECT_EQ(program->trials().won_ids(), (Dict{{won_id, true}}));
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(program->trials().save_file()), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(cfg.keys("won"), std::vector<std::string>{won_id});
  EXPECT_FALSE(program->match().match()->match_config().tutorial);
  EXPECT_FALSE(program->tutorial().was_offered());
}

// A unit the fight's opening kills (an archer's start-of-fight shot) leaves
// the board as the fight starts: no card of a dead unit stays to be aimed at.
TEST_F(ProgramTrialsTest, AUnitTheFightsOpeningKillsLeavesTheBoard) {
  start(false);
  const Dict trial{{"id", "t_volley"},
                   {"player_board", {"card_hum_archer", "card_hum_archer"}},
                   {"enemy_board", {"card_und_skeleton", "card_und_skeleton", "card_und_ghoul"}}};
  bool opening_killed = false;
  for (int seed = 1; seed <= 12 && !opening_killed; ++seed) {
    SCOPED_TRACE(seed);
    Dict config = TrialProgress::match_config(trial);
    config["match_seed"] = seed;
    program->scenes().start_game(config);
    CombatController* driver = program->match().driver();
    for (int i = 0; i < 600 && !(driver->is_combat_active() && !driver->is_presenting()); ++i) step();
    ASSERT_TRUE(driver->is_combat_active());
    GameBoard* board = program->match().board();
    ASSERT_TRUE(board);
    std::vector<std::string> living, shown;
    for (const CombatUnit& u : driver->get_state()->units()) {
      if (u.side == driver->local_side) continue;
      if (u.is_alive()) living.push_back(u.instance_key);
      else opening_killed = true;
    }
    for (CardUI* c : board->enemy_zone->get_placed_cards()) shown.push_back(c->id);
    std::sort(living.begin(), living.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, living) << "the enemy board on screen is not the fight's";
    ASSERT_TRUE(play_out());
    Q_EMIT program->match().bus()->match_ended();
    step(3);
  }
  EXPECT_TRUE(opening_killed) << "no seed's opening shot killed an enemy";
}

}  // namespace

#include <QDir>

#include "model/match/tavern/tavern_rows.h"
#include "screens/table/match_hud.h"
#include "services/match/shop_controller.h"

namespace {

std::string tutorial_shots() {
  const QString dir = qEnvironmentVariableIsSet("QUORVAL_SHOTS") ? qEnvironmentVariable("QUORVAL_SHOTS")
                                                                 : QString(QUORVAL_SHOTS_DIR "/program-shots");
  QDir().mkpath(dir);
  return dir.toStdString();
}

// The guided duel driven with the mouse and the shop, its coach at the
// tavern (step 2), over the skill tree (step 8) and in the fight (step 13).
TEST_F(ProgramTrialsTest, CoachOverTheMatchBoardAtThreeSizes) {
  start(false);
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    SCOPED_TRACE(size.width());
    const QString tag = QString("%1x%2").arg(size.width()).arg(size.height());
    program->tutorial().reset();
    program->window().resize(size);
    step(2);
    program->scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                      {"player_hero", "hero_hum_king"}, {"enemy_hero", "hero_und_necrolord"},
                                      {"ai_difficulty", "easy"}});
    step(10);
    TutorialCoach* c = coach();
    ASSERT_NE(c, nullptr);
    GameBoard* board = program->match().board();
    auto save = [&](const char* name) {
      program->window().grab().save(QString::fromStdString(tutorial_shots()) + "/coach_" + name + "_" + tag + ".png");
    };
    QTest::mouseClick(c->next_button(), Qt::LeftButton);
    step(3);
    ASSERT_EQ(std::string(c->current_step()->id), "buy");
    EXPECT_TRUE(c->frame()->isVisible());
    EXPECT_TRUE(board->rect().contains(c->geometry()));
    save("step2");
    // A real buy from the faction's row.
    ShopController* shop = program->match().shop();
    const ShopRow& row = shop->rows().racial();
    bool bought = false;
    for (int i = 0; i < row.max_slots() && !bought; ++i) {
      const ShopOffer* o = row.offer_at(i);
      if (o && o->card && !o->card->is_consumable) bought = shop->buy_card(ShopRowKind::RACIAL, i, 0).empty();
    }
    ASSERT_TRUE(bought);
    step(30);
    ASSERT_EQ(std::string(c->current_step()->id), "board");
    for (int i = 0; i < 4; ++i) QTest::mouseClick(c->next_button(), Qt::LeftButton);
    ASSERT_EQ(std::string(c->current_step()->id), "skill_tree");
    QWidget* tree_button = board->member("skill_tree_button");
    ASSERT_NE(tree_button, nullptr);
    QTest::mouseClick(tree_button, Qt::LeftButton, {}, tree_button->rect().center());
    step(5);
    ASSERT_EQ(std::string(c->current_step()->id), "skill_pick");
    EXPECT_TRUE(board->rect().contains(c->geometry()));
    save("step8");
    board->skill_tree()->hide();
    // Past the tree (25 s on a waiting step shows Next), to the end of the turn.
    step(int(TutorialCoach::STUCK_SEC * 60) + 5);
    ASSERT_TRUE(c->next_button()->isVisible());
    QTest::mouseClick(c->next_button(), Qt::LeftButton);
    QTest::mouseClick(c->next_button(), Qt::LeftButton);
    QTest::mouseClick(c->next_button(), Qt::LeftButton);
    ASSERT_EQ(std::string(c->current_step()->id), "end_turn");
    QWidget* end_turn = board->member("end_turn_button");
    ASSERT_NE(end_turn, nullptr);
    QTest::mouseClick(end_turn, Qt::LeftButton, {}, end_turn->rect().center());
    for (int i = 0; i < 600 && std::string(c->current_step()->id) != "combat"; ++i) step();
    ASSERT_EQ(std::string(c->current_step()->id), "combat");
    step(20);
    save("step13");
    // The player's own strike in the real fight ends the step.
    for (int i = 0; i < 1200 && std::string(c->current_step()->id) == "combat"; ++i) {
      strike_if_my_turn();
      step();
    }
    EXPECT_EQ(std::string(c->current_step()->id), "hero_skill");
    c->finish(false);
    Q_EMIT program->match().bus()->match_ended();
    step(3);
  }
}

TEST_F(ProgramTrialsTest, TrialBoardAtThreeSizes) {
  start(true);
  const Dict trial = program->trials().trials().at(1);
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    program->window().resize(size);
    step(2);
    program->scenes().start_game(TrialProgress::match_config(trial));
    step(40);
    EXPECT_TRUE(program->match().match()->match_config().story_battle);
    program->window().grab().save(QString::fromStdString(tutorial_shots()) +
                                  QString("/trial_%1x%2.png").arg(size.width()).arg(size.height()));
    Q_EMIT program->match().bus()->match_ended();
    step(3);
  }
}


// The guided duel on the stage as the program shows it, in both languages at
// the desktop and the upright phone size: the welcome (step 1) stands in the
// middle with no phase banner under it, the bubble over the skill tree
// (step 8) covers none of its skills, the coach waits behind the in-match
// menu, and the fight's step (13) keeps the bubble on the screen.
TEST_F(ProgramTrialsTest, TheCoachStandsClearOfTheBannerTheSkillsAndTheMenu) {
  start(false, true);
  StageView* view = program->stage_view();
  ASSERT_TRUE(view);
  QWidget& window = program->window();
  auto in_window = [&window](const QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
  for (const char* lang : {"en", "ru"}) {
    for (QSize size : {QSize(1280, 720), QSize(720, 1520)}) {
      const QString tag = QString("%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
      SCOPED_TRACE(tag.toStdString());
      program->content().i18n()->switch_language(lang, false);
      program->tutorial().reset();
      view->resize(size);
      step(2);
      program->scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                        {"player_hero", "hero_hum_king"}, {"enemy_hero", "hero_und_necrolord"},
                                        {"ai_difficulty", "easy"}});
      step(30);
      TutorialCoach* c = coach();
      ASSERT_NE(c, nullptr);
      GameBoard* board = program->match().board();
      auto save = [&](const char* name) {
        view->grab().save(QString::fromStdString(tutorial_shots()) + "/coach_stage_" + name + "_" + tag + ".png");
      };
      ASSERT_EQ(std::string(c->current_step()->id), "welcome");
      for (ToastHolder* toast : window.findChildren<ToastHolder*>())
        EXPECT_FALSE(toast->isVisible() && in_window(toast).intersects(in_window(c)))
            << "the banner \"" << toast->label()->text().toStdString() << "\" lies over the welcome";
      save("step1");

      // The in-match menu stands alone; the coach comes back when it closes.
      board->overlays->menu_button()->click();
      step();
      EXPECT_FALSE(c->isVisible()) << "the coach shows through the in-match menu";
      board->overlays->menu_button()->click();
      step(2);
      EXPECT_TRUE(c->isVisible());

      QTest::mouseClick(c->next_button(), Qt::LeftButton);
      step(3);
      ShopController* shop = program->match().shop();
      const ShopRow& row = shop->rows().racial();
      bool bought = false;
      for (int i = 0; i < row.max_slots() && !bought; ++i) {
        const ShopOffer* o = row.offer_at(i);
        if (o && o->card && !o->card->is_consumable) bought = shop->buy_card(ShopRowKind::RACIAL, i, 0).empty();
      }
      ASSERT_TRUE(bought);
      step(30);
      for (int i = 0; i < 4; ++i) QTest::mouseClick(c->next_button(), Qt::LeftButton);
      ASSERT_EQ(std::string(c->current_step()->id), "skill_tree");
      QWidget* tree_button = board->member("skill_tree_button");
      ASSERT_NE(tree_button, nullptr);
      QTest::mouseClick(tree_button, Qt::LeftButton, {}, tree_button->rect().center());
      step(5);
      ASSERT_EQ(std::string(c->current_step()->id), "skill_pick");
      ASSERT_TRUE(board->skill_tree()->isVisible());
      // The skills the tree's scrolled area shows.
      auto* scroll = board->skill_tree()->findChild<QAbstractScrollArea*>("TreeScroll");
      ASSERT_TRUE(scroll);
      const QRect shown_area = in_window(scroll->viewport());
      for (QWidget* skill : board->skill_tree()->findChildren<QWidget*>("SkillContent")) {
        if (!skill->isVisible()) continue;
        EXPECT_FALSE((in_window(skill) & shown_area).intersects(in_window(c))) << "the bubble covers a skill of the tree";
      }
      save("step8");
      board->skill_tree()->hide();
      step(int(TutorialCoach::STUCK_SEC * 60) + 5);
      for (int i = 0; i < 3; ++i) QTest::mouseClick(c->next_button(), Qt::LeftButton);
      ASSERT_EQ(std::string(c->current_step()->id), "end_turn");
      QWidget* end_turn = board->member("end_turn_button");
      ASSERT_NE(end_turn, nullptr);
      QTest::mouseClick(end_turn, Qt::LeftButton, {}, end_turn->rect().center());
      for (int i = 0; i < 600 && std::string(c->current_step()->id) != "combat"; ++i) step();
      ASSERT_EQ(std::string(c->current_step()->id), "combat");
      step(20);
      EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(in_window(c)));
      save("step13");
      c->finish(false);
      Q_EMIT program->match().bus()->match_ended();
      step(3);
    }
  }
}

}  // namespace
