// The leaderboards: rows and their colours, the own row only with an
// account, stale answers, the season list keeping the selection, and a
// selected season that leaves the list.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <limits>

#include "screens/social/leaderboard_ui.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "screens/theme/ui_tokens.h"
#include "social_test.h"

namespace {

// The page holds references to the rank manager, and that one to the profile, so they are declared
// in the order player, ranks, page: destruction runs backwards and nothing outlives what it refers
// to. Most tests emit the server's answer signals themselves, which fixes the order and content of
// answers.
class LeaderboardUITest : public SocialPageTest {
 protected:
  void SetUp() override {
    start("leaderboard_ui");
    player = std::make_unique<ProfileManager>(QString::fromStdString((user_dir / "profile.save").string()));
    ranks = std::make_unique<RankedManager>(QString(QUORVAL_CONTENT) + "/data/rules.json", *player, *i18n);
    ranks->set_server(api.get());
  }
  void TearDown() override {
    page.reset();
    finish();
  }
  LeaderboardUI& make() {
    page = std::make_unique<LeaderboardUI>(LeaderboardUI::Links{*api, *i18n, *ranks});
    page->resize(900, 700);
    return *page;
  }
  // Ratings are doubles so that a test can send fractions such as 1249.6.
  static Dict live_rows(std::initializer_list<std::pair<const char*, double>> rows) {
    Dict out = Dict::array();
    for (const auto& [name, elo] : rows) out.push_back(Dict{{"username", name}, {"elo", elo}});
    return out;
  }
  std::unique_ptr<ProfileManager> player;
  std::unique_ptr<RankedManager> ranks;
  std::unique_ptr<LeaderboardUI> page;
};

}  // namespace

TEST_F(LeaderboardUITest, RowsArePlacedColouredRoundedAndPressable) {
  LeaderboardUI& p = make();
  Q_EMIT api->player_data().leaderboard_received(
      live_rows({{"Ann", 1400}, {"Bob", 1300}, {"Cid", 1249.6}, {"Dan", 1200}, {"Eve", 1100}}));
  ASSERT_EQ(p.rows().size(), 5u);
  // The first three places have a colour each; from the fourth on the muted text colour is used.
  const QColor colours[] = {UITokens::GOLD, QColor::fromRgbF(0.8f, 0.82f, 0.86f), QColor::fromRgbF(0.8f, 0.52f, 0.3f),
                            UITokens::TEXT_MUTED};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.rows()[static_cast<size_t>(i)].place_color, colours[i]) << i;
  const LeaderboardUI::Row& cid = p.rows()[2];
  // 1249.6 is rounded to the nearest whole number, not cut to 1249, and the league is looked up
  // with the rounded value, so the number and the league beside it agree.
  EXPECT_EQ(cid.rating, 1250);
  EXPECT_EQ(cid.league_id.toStdString(), dict_str(ranks->get_league_data(1250), "id"));
  EXPECT_EQ(cid.league_text.toStdString(), dict_str(ranks->get_league_data(1250), "label"));
  EXPECT_EQ(p.row_widget(2)->findChild<QLabel*>("Rating")->text(), "1250");

  QSignalSpy picked(&p, &LeaderboardUI::player_selected);
  QTest::mouseClick(qobject_cast<QPushButton*>(p.row_widget(4)), Qt::LeftButton);
  ASSERT_EQ(picked.size(), 1);
  EXPECT_EQ(picked.at(0).at(0).toString(), "Eve");
  // Five rows have the indexes 0 to 4; one past the end and one before the start are ignored, and
  // no signal is sent.
  p.press_row(5);
  p.press_row(-1);
  EXPECT_EQ(picked.size(), 1);

  // A past-season row with place 0 is muted; a failed answer reads as empty.
  Q_EMIT api->player_data().past_seasons_received(Dict::array({3}));
  // Views 0 and 1 are the live boards and past seasons follow, so index 2 is season 3. It exists
  // only once the season list above has arrived.
  p.select_view(2);
  // Season rows carry "final_mmr" where live rows carry "elo". The colour follows the "place"
  // field, not the position: this row is first in the list, yet its place 0 earns no medal colour.
  // No league is given for a past season.
  Q_EMIT api->player_data().season_leaderboard_received(3, "1v1", Dict::array({Dict{{"place", 0}, {"username", "Old"}, {"final_mmr", 990.4}}}));
  ASSERT_EQ(p.rows().size(), 1u);
  EXPECT_EQ(p.rows()[0].place_color, UITokens::TEXT_MUTED);
  EXPECT_EQ(p.rows()[0].rating, 990);
  EXPECT_TRUE(p.rows()[0].league_id.isEmpty());
  Q_EMIT api->player_data().season_leaderboard_received(3, "1v1", Dict::array());
  EXPECT_EQ(p.status_text().toStdString(), "No one is on this board yet.");
}

// A rating from the server at the edges of what a number holds is shown held
// to the bounds the game counts in, never the garbage of an out-of-range
// conversion; a rating that is no number reads as none.
TEST_F(LeaderboardUITest, RatingsAtTheEdgesOfTheirRangeAreHeldToTheGamesBounds) {
  LeaderboardUI& p = make();
  Dict rows = Dict::array();
  // The values come as floating, signed and unsigned numbers, because each is read differently.
  // 3e9 is already beyond a 32-bit int and is held to 1000000000; 1e19 is beyond a signed 64-bit
  // one and ends at the same bound; NaN compares with no bound and has to become 0 on its own.
  for (const Dict& elo : {Dict(3e9), Dict(-1e308), Dict(std::numeric_limits<int64_t>::min()),
                          Dict(std::numeric_limits<uint64_t>::max()), Dict(std::numeric_limits<double>::quiet_NaN()), Dict(1e19)})
    rows.push_back(Dict{{"username", "X"}, {"elo", elo}});
  Q_EMIT api->player_data().leaderboard_received(rows);
  ASSERT_EQ(p.rows().size(), 6u);
  const int expected[] = {1000000000, -1000000000, -1000000000, 1000000000, 0, 1000000000};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(p.rows()[i].rating, expected[i]) << rows[i].dump();
  Q_EMIT api->player_data().past_seasons_received(Dict::array({3}));
  p.select_view(2);
  // Past seasons read another field, so the lower bound is checked there as well.
  Q_EMIT api->player_data().season_leaderboard_received(3, "1v1", Dict::array({Dict{{"place", 1}, {"username", "Old"}, {"final_mmr", -3e9}}}));
  ASSERT_EQ(p.rows().size(), 1u);
  EXPECT_EQ(p.rows()[0].rating, -1000000000);
}

TEST_F(LeaderboardUITest, TheOwnRowIsLitOnlyWithAnAccount) {
  LeaderboardUI& p = make();
  p.refresh();
  EXPECT_EQ(p.standing_text().toStdString(), "Create an account to appear on the board.");
  Q_EMIT api->player_data().leaderboard_received(live_rows({{"Bob", 1300}, {"Ann", 1200}}));
  EXPECT_FALSE(p.rows()[1].own);  // the guest's local name is no account

  ASSERT_TRUE(sign_up("Ann"));
  p.refresh();
  Q_EMIT api->player_data().leaderboard_received(live_rows({{"Bob", 1300}, {"Ann", 1200}}));
  EXPECT_FALSE(p.rows()[0].own);
  EXPECT_TRUE(p.rows()[1].own);
  EXPECT_EQ(p.row_widget(1)->objectName(), "OwnRow");
  // The text depends on the placement games left, so the test asks the rank manager and checks the
  // matching form instead of assuming a count.
  const int left = ranks->online_qualifying_left();
  if (left > 0) {
    EXPECT_TRUE(p.standing_text().startsWith("Ann: ")) << p.standing_text().toStdString();
    EXPECT_TRUE(p.standing_text().endsWith(QString::fromStdString(i18n->t("ui.league.qualifying_hint", Dict{{"n", left}}))));
  } else {
    EXPECT_EQ(p.standing_text().toStdString(), i18n->t("ui.menu.leaderboard_you", Dict{{"name", "Ann"}, {"elo", 1000}}));
  }
}

TEST_F(LeaderboardUITest, AnswersForAnotherViewAreIgnored) {
  LeaderboardUI& p = make();
  // Season 4 becomes view 2 and season 3 view 3. The answers below each miss the selection in one
  // way: a live board, another season, then the right season with the wrong queue. Only the one
  // matching both season and queue fills the rows.
  Q_EMIT api->player_data().past_seasons_received(Dict::array({4, 3}));
  p.select_view(2);  // season 4
  Q_EMIT api->player_data().leaderboard_received(live_rows({{"Live", 1500}}));
  EXPECT_TRUE(p.rows().empty());
  Q_EMIT api->player_data().season_leaderboard_received(3, "1v1", Dict::array({Dict{{"place", 1}, {"username", "S3"}}}));
  EXPECT_TRUE(p.rows().empty());
  Q_EMIT api->player_data().season_leaderboard_received(4, "solo", Dict::array({Dict{{"place", 1}, {"username", "S4solo"}}}));
  EXPECT_TRUE(p.rows().empty());
  Q_EMIT api->player_data().season_leaderboard_received(4, "1v1", Dict::array({Dict{{"place", 1}, {"username", "S4"}}}));
  EXPECT_EQ(p.row_names(), QStringList{"S4"});
}

// A board the server could not give says so; an empty one, and one given
// again after a Refresh, say what they are.
TEST_F(LeaderboardUITest, AFailedBoardSaysTheServerCannotBeReached) {
  LeaderboardUI& p = make();
  // The fault is used up by one request, so the second get_leaderboard() below gets a normal
  // answer.
  ASSERT_TRUE(server.set_faults(QJsonObject{{"GET /leaderboard", QJsonObject{{"status", 503}, {"times", 1}}}}));
  api->player_data().get_leaderboard("1v1");
  ASSERT_TRUE(wait_until([&] { return api->player_data().leaderboard_failed(); }));
  EXPECT_TRUE(p.rows().empty());
  EXPECT_EQ(p.status_text().toStdString(), i18n->t("ui.friends.error.unreachable"));
  // The failed flag is still set, so an empty list must not turn the message into "no one is on
  // this board".
  Q_EMIT api->player_data().leaderboard_received(Dict::array());  // an answer of the same failed request
  EXPECT_EQ(p.status_text().toStdString(), i18n->t("ui.friends.error.unreachable"));
  api->player_data().get_leaderboard("1v1");
  // Waits for the flag and the text together, since the flag may clear before the page has drawn
  // the new answer.
  ASSERT_TRUE(wait_until([&] { return !api->player_data().leaderboard_failed() && p.status_text() != QString::fromStdString(i18n->t("ui.friends.error.unreachable")); }));
  EXPECT_NE(p.status_text().toStdString(), i18n->t("ui.friends.error.unreachable"));
}

TEST_F(LeaderboardUITest, ADelayedLiveBoardThenASeasonBoardShowOnlyTheSeason) {
  ASSERT_TRUE(sign_up("Ann"));
  LeaderboardUI& p = make();
  Q_EMIT api->player_data().past_seasons_received(Dict::array({2}));
  ASSERT_TRUE(server.set_faults({{"GET /leaderboard", QJsonObject{{"delay_ms", 300}}}}));
  p.select_view(1);  // the solo board, answered late
  p.select_view(2);  // then season 2
  // Longer than the 300 ms delay, so the late solo answer has had time to come in and be dropped
  // before the rows are checked.
  settle(700);
  EXPECT_TRUE(p.rows().empty());
  EXPECT_EQ(seen_count("GET /leaderboard/season/2"), 1);
  EXPECT_EQ(p.status_text().toStdString(), "No one is on this board yet.");
}

// The selection belongs to a season, not to an index: a new list moves the index along with the
// season, and only a season that is gone falls back to the nearest valid index.
TEST_F(LeaderboardUITest, ANewSeasonListKeepsTheSelectionAndAGoneSeasonLoadsTheClampedView) {
  LeaderboardUI& p = make();
  Q_EMIT api->player_data().past_seasons_received(Dict::array({5, 4}));
  QStringList items;
  for (int i = 0; i < p.selector()->count(); ++i) items << p.selector()->itemText(i);
  EXPECT_EQ(items, (QStringList{"Duel — live", "Solo — live", "Season 5 · Duel", "Season 4 · Duel"}));
  // The arriving list adds entries behind the live ones and leaves the first view selected.
  EXPECT_EQ(p.selector()->currentText(), "Duel — live");
  p.select_view(2);
  settle();
  const int asked = seen_count("GET /leaderboard/season/5");
  EXPECT_EQ(asked, 1);
  Q_EMIT api->player_data().season_leaderboard_received(5, "1v1", Dict::array({Dict{{"place", 1}, {"username", "Top5"}}}));

  Q_EMIT api->player_data().past_seasons_received(Dict::array({6, 5, 4}));
  // Season 6 enters in front, so season 5 moves from index 2 to 3 and the selection moves with it.
  // Its rows stay and no second request is made.
  EXPECT_EQ(p.selected_view(), 3);
  EXPECT_EQ(dict_int(p.views()[3], "season", 0), 5);
  settle();
  EXPECT_EQ(seen_count("GET /leaderboard/season/5"), asked);  // not loaded again
  EXPECT_EQ(p.row_names(), QStringList{"Top5"});

  // Season 5 leaves the list: the clamped index is season 4's, and it is loaded.
  Q_EMIT api->player_data().past_seasons_received(Dict::array({4}));
  // Two live views and one season leave 2 as the last index, so the old index 3 is clamped to it.
  EXPECT_EQ(p.selected_view(), 2);
  EXPECT_EQ(dict_int(p.views()[2], "season", 0), 4);
  // Season 5's rows go at once, before season 4's answer, so they never stand under the wrong
  // title.
  EXPECT_TRUE(p.rows().empty());
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /leaderboard/season/4") == 1; }));
  // A failed list leaves the two live views.
  Q_EMIT api->player_data().past_seasons_received(Dict::array());
  EXPECT_EQ(p.views().size(), 2u);
}
