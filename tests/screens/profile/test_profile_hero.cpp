// The profile header: best league, no-league state, chips, frames, tiles and
// the compact sizes, from small profile records.
#include <gtest/gtest.h>

#include <QLabel>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <set>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/profile/profile_hero.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/services.h"

namespace {

// Builds a ProfileHero on real texts, rules and rating code. The members refer to one another, so
// their order matters: the profile file needs the directory, the ranks need the profile and the
// texts, and the header needs the texts and the ranks. SetUp runs after they are all built, so
// English is chosen once the header already exists.
struct ProfileHeroTest : ::testing::Test {
  void SetUp() override {
    Paths::set_content(QUORVAL_CONTENT);
    i18n.switch_language("en", false);
  }
  Dict profile(const char* json) { return Dict::parse(json); }
  QTemporaryDir dir;
  I18nManager i18n{Services::packaged_i18n_setup()};
  ProfileManager player{dir.filePath("profile.save")};
  RankedManager ranks{QString(QUORVAL_CONTENT) + "/data/rules.json", player, i18n};
  ProfileHero hero{ProfileHero::Links{i18n, ranks, nullptr, nullptr}};
};

// Groups are counted from the right, so 12345 splits into "12 345", and the sign is not counted as
// a digit: -1000 gives "-1 000".
TEST_F(ProfileHeroTest, DigitGroups) {
  EXPECT_EQ(ProfileHero::group_digits(1234567).toStdString(), "1 234 567");
  EXPECT_EQ(ProfileHero::group_digits(12345).toStdString(), "12 345");
  EXPECT_EQ(ProfileHero::group_digits(-1000).toStdString(), "-1 000");
  EXPECT_EQ(ProfileHero::group_digits(999).toStdString(), "999");
  EXPECT_EQ(ProfileHero::group_digits(0).toStdString(), "0");
}

TEST_F(ProfileHeroTest, PlacementWithoutSoloGamesHasNoLeague) {
  // Both a qualifying and a calibration count are given, to see which of the two gets the chip.
  hero.show_profile(profile(R"({"username":"ann","mmr":1000,"qualifying_left":3,"calibration_left":5})"));
  // isHidden reports the widget's own flag. isVisible would be false here for every child, because
  // the header itself is never shown.
  EXPECT_TRUE(hero.medal()->isHidden());
  EXPECT_EQ(hero.ring_color(), UITokens::GOLD_DIM);
  const QString placing = RankedManager::qualifying_label(i18n, 3, ranks.online_qualifying_games());
  ASSERT_FALSE(hero.chip_texts().isEmpty());
  EXPECT_EQ(hero.chip_texts().front(), placing);
  // Only the qualifying chip, not the calibration one.
  EXPECT_EQ(hero.chip_texts().size(), 2);
  EXPECT_EQ(hero.chip_texts().back().toStdString(), i18n.t("ui.league.qualifying_hint", {{"n", 3}}));
  ASSERT_EQ(hero.tile_info().size(), 1u);  // no solo_mmr: only the online tile
  EXPECT_EQ(hero.tile_info()[0].value.toStdString(), "—");
  EXPECT_EQ(hero.tile_info()[0].sub, placing);
  EXPECT_FALSE(hero.tile_info()[0].bar);
  EXPECT_FALSE(hero.tile_info()[0].medal);
}

// The online rating of 1500 is higher but still has two placement games to go, so it does not
// count. The solo rating of 1120, with 12 games and none left to qualify, provides the league:
// silver.
TEST_F(ProfileHeroTest, EstablishedSoloLeagueWinsDuringOnlinePlacement) {
  hero.show_profile(profile(R"({"mmr":1500,"rank":{"id":"diamond"},"qualifying_left":2,
                              "solo_mmr":1120,"solo_games":12,"solo_qualifying_left":0})"));
  EXPECT_FALSE(hero.medal()->isHidden());
  EXPECT_EQ(hero.ring_color(), RankedManager::get_league_color("silver"));
  EXPECT_EQ(hero.chip_texts().front(), hero.league_label("silver", 1120));
  EXPECT_EQ(hero.medal()->toolTip(), hero.league_label("silver", 1120));
}

struct BestCase {
  int online, solo, solo_games;
  bool solo_best;
};

TEST_F(ProfileHeroTest, BestLeagueIsTheHigherEstablishedRating) {
  // In the last case the solo rating of 1500 beats 1400 but rests on no games, so the online
  // league is shown.
  const BestCase cases[] = {{1400, 1500, 4, true}, {1400, 1300, 4, false}, {1400, 1500, 0, false}};
  for (const BestCase& c : cases) {
    // The rank id is derived from the same rating, since a league that disagrees with the rating
    // would change the label.
    Dict p{{"mmr", c.online}, {"rank", Dict{{"id", ranks.get_league_id(c.online)}}}, {"solo_mmr", c.solo},
           {"solo_games", c.solo_games}};
    hero.show_profile(p);
    const QString want = c.solo_best ? hero.league_label(ranks.get_league_id(c.solo), c.solo)
                                     : hero.league_label(ranks.get_league_id(c.online), c.online);
    EXPECT_EQ(hero.chip_texts().front(), want) << c.online << " " << c.solo;
    // The solo tile depends on solo_mmr being present and not on games played, so there are two
    // tiles even with zero solo games.
    EXPECT_EQ(hero.tile_info().size(), 2u);
  }
}

TEST_F(ProfileHeroTest, ServerLeagueDisagreeingWithRatingDropsTheNumeral) {
  // 1150 is silver here; the server says gold.
  EXPECT_EQ(hero.league_label("gold", 1150).toStdString(), i18n.t("ui.league.gold"));
  // When league and rating agree, the label holds more than the bare league name.
  EXPECT_NE(hero.league_label("silver", 1150).toStdString(), i18n.t("ui.league.silver"));
}

TEST_F(ProfileHeroTest, ChipsInOrder) {
  // With no qualifying_left in the record the calibration chip may appear, and it comes last.
  hero.show_profile(profile(R"({"mmr":1000,"account":{"level":4,"into":20,"need":100},
                              "leaderboard_position":7,"calibration_left":5})"));
  const QStringList chips = hero.chip_texts();
  ASSERT_EQ(chips.size(), 4);
  EXPECT_EQ(chips[1].toStdString(), i18n.t("ui.profile.account_level", {{"level", 4}, {"into", 20}, {"need", 100}}));
  EXPECT_EQ(chips[2].toStdString(), i18n.t("ui.profile.leaderboard_pos", {{"n", 7}}));
  EXPECT_EQ(chips[3].toStdString(), i18n.t("ui.profile.calibration_left", {{"n", 5}}));
}

TEST_F(ProfileHeroTest, ChipsWrapInsideANarrowHeader) {
  i18n.switch_language("ru", false);  // the longer labels
  hero.show_profile(profile(R"({"mmr":1000,"account":{"level":4,"into":20,"need":100},
                              "leaderboard_position":7,"calibration_left":5})"));
  hero.set_compact(true, true);
  hero.resize(340, 400);
  hero.show();
  // Lets the layout do its work; before that the chips have no final geometry to measure.
  QCoreApplication::processEvents();
  const QList<QLabel*> chips = hero.findChildren<QLabel*>("Chip");
  ASSERT_EQ(chips.size(), 4);
  QWidget* row = chips[0]->parentWidget();
  // Chips on one line share the same top edge, so the number of different tops is the number of
  // lines.
  std::set<int> lines;
  for (QLabel* chip : chips) {
    // QRect::right() is the last pixel inside, so in a row 300 wide the largest allowed value is
    // 299.
    EXPECT_LE(chip->geometry().right(), row->width() - 1) << chip->text().toStdString();
    EXPECT_TRUE(chip->isVisible());
    lines.insert(chip->geometry().top());
  }
  EXPECT_GE(lines.size(), 2u);
  EXPECT_GE(row->height(), chips.back()->geometry().bottom());  // the header grew for the second line
}

TEST_F(ProfileHeroTest, FramesAndInitial) {
  // An unknown chosen frame is treated as none. The tournament frame then takes over, but only as
  // an outer ring and without the frame widget.
  hero.show_profile(profile(R"({"username":"","appearance":{"frame":"no_such_frame"},"tournaments":{"frame":"podium"}})"));
  EXPECT_EQ(hero.initial().toStdString(), "?");
  EXPECT_FALSE(hero.has_chosen_frame());
  EXPECT_EQ(hero.findChild<QWidget*>(AvatarFrame::NODE_NAME), nullptr);
  EXPECT_EQ(hero.outer_ring_color(), AvatarFrame::styles().at("podium").outer);
  hero.show_profile(profile(R"({"username":"zed","appearance":{"frame":"podium"}})"));
  EXPECT_EQ(hero.initial().toStdString(), "Z");
  EXPECT_TRUE(hero.has_chosen_frame());
  EXPECT_NE(hero.findChild<QWidget*>(AvatarFrame::NODE_NAME), nullptr);
  // A league frame adds no outer ring.
  hero.show_profile(profile(R"({"tournaments":{"frame":"league_gold"}})"));
  // Alpha 0 is fully transparent, which here means no ring.
  EXPECT_EQ(hero.outer_ring_color().alpha(), 0);
}

TEST_F(ProfileHeroTest, CompactShrinksAndVeryNarrowHidesTiles) {
  hero.show_profile(profile(R"({"username":"ann","mmr":1234567,"solo_mmr":1000,"solo_games":1})"));
  EXPECT_EQ(hero.tile_info()[0].value.toStdString(), "1 234 567");
  EXPECT_EQ(hero.tile_info()[0].min_width, 150);
  EXPECT_EQ(hero.name_label()->font().pixelSize(), 50);
  // Applies to the profile already on display: the tile and font sizes change without another
  // show_profile.
  hero.set_compact(true);
  EXPECT_EQ(hero.tile_info()[0].min_width, 118);
  EXPECT_EQ(hero.name_label()->font().pixelSize(), 36);
  auto* value = hero.findChild<QLabel*>("TileValue");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->font().pixelSize(), 30);
  // The second flag is the very narrow layout, which hides the rating tiles as a whole but keeps
  // the name and the league chip.
  hero.set_compact(true, true);
  EXPECT_TRUE(hero.findChild<QWidget*>("RatingTiles")->isHidden());
  EXPECT_FALSE(hero.name_label()->isHidden());
  EXPECT_EQ(hero.chip_texts().size(), 1);
}

}  // namespace
