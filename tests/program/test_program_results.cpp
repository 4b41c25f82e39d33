// The results screen in the program: the account's experience and reward
// path, the rating's league row and a late rating reach it from the program's
// own services while it shows, and at the small desktop size its buttons
// leave the statistics readable.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/dict.h"
#include "model/data/hero_database.h"
#include "program/program.h"
#include "program_fixture.h"
#include "screens/result/game_over_screen.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/match/game_manager.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"

namespace {

// Photographs for a person to look at, when QUORVAL_SHOT_DIR names a folder.
void save_shot(QWidget& window, const std::string& name) {
  const QByteArray dir = qgetenv("QUORVAL_SHOT_DIR");
  if (dir.isEmpty()) return;
  // The file name is the shot's name plus .png. A folder that does not exist is not created, and a
  // failed save does not fail the test.
  window.grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
}

// Each test starts from a running program in a 1280x720 window. lost_duel then brings it to the
// results screen, and the test feeds in late data or measures the layout there.
class ResultsInProgram : public ProgramFixture {
 protected:
  void SetUp() override {
    Program::Options options;
    options.threaded_bots = false;
    start_program(options, 4343);
    program->window().resize(1280, 720);
    step(2);
  }
  // Turns seconds into frames at 60 a second. The added 0.5 rounds to the nearest frame instead of
  // cutting down: 0.33 s is 19.8 frames and gives 20, not 19.
  void step_seconds(double seconds) { step(int(seconds * 60.0 + 0.5)); }
  GameManager& gm() { return *program->match().match(); }

  // A local duel lost at once, with a unit bought onto the board first.
  GameOverScreen* lost_duel(bool ranked) {
    const auto heroes = program->content().heroes()->get_all_hero_data();
    Dict config = {{"mode", "1v1"},          {"player_faction", "humans"},     {"enemy_faction", "undeads"},
                   {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
    // The key is left out of an unranked config rather than set to false.
    if (ranked) config["is_ranked"] = true;
    program->scenes().start_game(config);
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    EXPECT_TRUE(board);
    // ASSERT macros cannot be used in a function that returns a value, so failures are recorded
    // with EXPECT and a null pointer is returned. Callers must ASSERT on the result before using
    // it.
    if (!board) return nullptr;
    step_seconds(3.0);
    EXPECT_EQ(gm().current_phase(), MatchPhase::BUY);
    ShopController* shop = program->match().shop();
    shop->buy_card(ShopRowKind::GENERAL, 0, -1);
    step(30);
    PlayerState* player = program->match().player();
    // Emitting the signal directly ends the duel without a fight, so the player's hit points play
    // no part in the loss.
    Q_EMIT player->game_over(false);  // the duel lost where it stands
    step_seconds(2.0);
    auto* results = board->findChild<GameOverScreen*>("GameOverLayer");
    EXPECT_TRUE(results && results->isVisible());
    return results && results->isVisible() ? results : nullptr;
  }
};

}  // namespace

TEST_F(ResultsInProgram, TheAccountsExperienceAndRewardPathArriveFromTheServerClientWhileTheResultsShow) {
  GameOverScreen* results = lost_duel(false);
  ASSERT_TRUE(results);
  // A local match has no answer from the server (yet): no progress row.
  EXPECT_FALSE(results->block_visible("ProgressRow"));
  EXPECT_FALSE(results->block_visible("XpBox"));
  // The numbers agree with each other: 30 gained moves the level's progress from 10 to 40 of 100,
  // so the level stays 3. The path goes from step 8 to 9 of 10, so no reward is due yet.
  program->server().apply_account_progress(
      Dict{{"level_before", 3},
           {"level", 3},
           {"into_before", 10},
           {"need_before", 100},
           {"into", 40},
           {"need", 100},
           {"gained", 30},
           {"parts", Dict::array({Dict{{"key", "match"}, {"xp", 30}}})},
           {"path", Dict{{"step_per_reward", 10}, {"steps_before", 8}, {"steps", 9}, {"reward", false},
                         {"quests", Dict::array()}}}});
  step_seconds(4.0);
  EXPECT_TRUE(results->block_visible("ProgressRow"));
  EXPECT_TRUE(results->block_visible("XpBox"));
  EXPECT_TRUE(results->block_visible("PathBox"));
  // Only the number is looked for, so the wording around it may change.
  EXPECT_TRUE(results->text_of("XpGain").contains("30")) << results->text_of("XpGain").toStdString();
  EXPECT_TRUE(results->text_of("PathCount").contains("9")) << results->text_of("PathCount").toStdString();
  save_shot(program->window(), "results_duel_account_1280x720");
}

TEST_F(ResultsInProgram, ARatingChangeShowsItsLeagueFromTheProgramsLeagueTable) {
  GameOverScreen* results = lost_duel(false);
  ASSERT_TRUE(results);
  // The box must be absent first. Otherwise its presence below would not show that the signal
  // brought it.
  EXPECT_FALSE(results->block_visible("RatingBox"));
  const std::vector<Dict> changes{
      Dict{{"kind", "solo"}, {"before", 1100}, {"after", 1250}, {"qualifying_left", 0}, {"placed", false}}};
  Q_EMIT gm().rating_changes_received(changes);
  step_seconds(3.0);
  EXPECT_TRUE(results->block_visible("RatingBox"));
  EXPECT_TRUE(results->block_visible("RatingValue"));
  EXPECT_EQ(results->text_of("RatingValue"), QString::fromUtf8("1 250"));
  // The expected name is read from the program's own table, so renaming a league does not break
  // the test.
  const Dict league = program->ranked().get_league_data(1250);
  const QString label = QString::fromStdString(dict_str(league, "label", ""));
  // Every text starts with an empty string, so without this check the comparison below could pass
  // with no league named.
  ASSERT_FALSE(label.isEmpty()) << "the packaged league table names no league for 1250";
  EXPECT_TRUE(results->block_visible("LeagueRow"));
  EXPECT_TRUE(results->text_of("LeagueText").startsWith(label)) << results->text_of("LeagueText").toStdString();
}

TEST_F(ResultsInProgram, ALateRatingOfARankedMatchNamesItsLeague) {
  GameOverScreen* results = lost_duel(true);
  ASSERT_TRUE(results);
  // Ranked and no rating yet: the screen waits for it.
  EXPECT_TRUE(results->block_visible("RatingBox"));
  program->ranked().apply_server_elo(1420);
  step(5);
  // Unlike the test above, a missing label is accepted here: the line is then just "1420 ELO",
  // without the dash.
  const QString label = QString::fromStdString(dict_str(program->ranked().get_league_data(1420), "label", ""));
  EXPECT_EQ(results->text_of("RatingLabel"), (label.isEmpty() ? QString() : label + QString::fromUtf8(" — ")) +
                                                  "1420 ELO");
}

TEST_F(ResultsInProgram, AtTheSmallDesktopSizeTheButtonsCoverNoStatistic) {
  GameOverScreen* results = lost_duel(false);
  ASSERT_TRUE(results);
  step_seconds(3.0);
  save_shot(program->window(), "results_duel_1280x720");
  // Buttons and labels may have different parents, so both are mapped into the results screen's
  // coordinates before they are compared.
  auto rect_of = [&](QWidget* w) { return QRect(w->mapTo(results, QPoint(0, 0)), w->size()); };
  const QList<QLabel*> cells = results->findChildren<QLabel*>(QString(), Qt::FindChildrenRecursively);
  int values = 0;
  for (const char* button : {"BackToMainMenuButton", "PlayAgainButton", "WatchRemainingButton"}) {
    auto* b = results->findChild<QPushButton*>(button);
    // A button that is missing or hidden covers nothing and is skipped.
    if (!b || !b->isVisible()) continue;
    for (QLabel* l : cells) {
      const QString name = l->objectName();
      if (!l->isVisible() || !(name.startsWith("Summary") || name.startsWith("Best") || name == "PlaceLabel")) continue;
      // A value label is counted again for each visible button: three labels and two buttons make
      // 6.
      values += name == "SummaryValue" ? 1 : 0;
      EXPECT_FALSE(rect_of(b).intersects(rect_of(l))) << button << " covers " << name.toStdString();
    }
  }
  // Without this floor the test would pass when no button or no statistic was visible, having
  // compared nothing.
  EXPECT_GE(values, 6);
}
