// Leagues and divisions: the league data of a rating with the built-in table
// and other division settings, rejected league tables, placement texts, and
// the signals of a rating the server reports.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/log.h"
#include "model/data/i18n_manager.h"
#include "packaged_locale.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"

namespace {

// Builds RankedManager on rules files written by the tests and checks the league table, divisions,
// placement settings and signals that follow from them. The rules are read when the manager is
// built and again on reload_rules; faulty tables leave the previous one in force. A rating goes in
// as a number and comes back as a Dict with its league, division and progress. The starting rating
// comes from the shared profile, and a rating from the server is written back to it.
class RankedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    i18n = packaged_locale(dir);
    profile = std::make_unique<ProfileManager>(dir.filePath("profile.save"));
  }
  // Each call overwrites the same rules.json and returns its path. A manager built earlier on that
  // path sees the new text once reload_rules is called.
  QString rules(const QByteArray& text) {
    const QString path = dir.filePath("rules.json");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
  }
  // The manager is given the fixture's own profile and translations. Tests hold it in a local
  // variable, so it is gone before those members are destroyed.
  std::unique_ptr<RankedManager> ranked(const QString& rules_path) {
    return std::make_unique<RankedManager>(rules_path, *profile, *i18n);
  }
  QString packaged() const { return QString(QUORVAL_CONTENT) + "/data/rules.json"; }

  QTemporaryDir dir;
  std::unique_ptr<I18nManager> i18n;
  std::unique_ptr<ProfileManager> profile;
};

TEST_F(RankedTest, LeagueDataOfRatingsWithTheBuiltInTable) {
  // Divisions split a league evenly and round the borders: bronze spans 0 to 1100, so its thirds
  // begin at 0, 367 and 733. Division 3 is the lowest. A rating of 1000 is 267 of 367 points into
  // Bronze I, about 0.7275. Master has no upper border, so its divisions begin every 100 points
  // from 1600; the last one has the next rating -1 and full progress. A rating below 0 is treated
  // as 0.
  struct Case {
    int elo;
    const char* id;
    int division, division_min, division_next, max;
    const char* label;
    double progress;
  } cases[] = {
      {-40, "bronze", 3, 0, 367, 1099, "Bronze III", 0.0},
      {366, "bronze", 3, 0, 367, 1099, "Bronze III", 366.0 / 367},
      {367, "bronze", 2, 367, 733, 1099, "Bronze II", 0.0},
      {1000, "bronze", 1, 733, 1100, 1099, "Bronze I", 0.7275},
      {1099, "bronze", 1, 733, 1100, 1099, "Bronze I", 366.0 / 367},
      {1100, "silver", 3, 1100, 1150, 1249, "Silver III", 0.0},
      {1150, "silver", 2, 1150, 1200, 1249, "Silver II", 0.0},
      {1200, "silver", 1, 1200, 1250, 1249, "Silver I", 0.0},
      {1600, "master", 3, 1600, 1700, 99999, "Master III", 0.0},
      {1750, "master", 2, 1700, 1800, 99999, "Master II", 0.5},
      {1800, "master", 1, 1800, -1, 99999, "Master I", 1.0},
      {5000, "master", 1, 1800, -1, 99999, "Master I", 1.0},
  };
  // The packaged rules hold the built-in table; a missing file gives it too.
  for (const QString& path : {packaged(), dir.filePath("missing.json")}) {
    auto r = ranked(path);
    for (const Case& c : cases) {
      const Dict d = r->get_league_data(c.elo);
      SCOPED_TRACE(c.elo);
      EXPECT_EQ(dict_str(d, "id"), c.id);
      EXPECT_EQ(dict_int(d, "division"), c.division);
      EXPECT_EQ(dict_int(d, "division_min"), c.division_min);
      EXPECT_EQ(dict_int(d, "division_next_mmr"), c.division_next);
      EXPECT_EQ(dict_int(d, "max"), c.max);
      EXPECT_EQ(dict_str(d, "label"), c.label);
      // The tolerance leaves room for 0.7275, which is a rounded value.
      EXPECT_NEAR(dict_double(d, "division_progress"), c.progress, 1e-4);
      EXPECT_EQ(dict_str(d, "icon"), std::string("icon_league_") + c.id);
      EXPECT_EQ(dict_str(d, "name_key"), std::string("ui.league.") + c.id);
    }
    const Dict top = r->get_league_data(5000);
    EXPECT_EQ(dict_str(top, "next_id"), "");
    EXPECT_EQ(dict_int(top, "next_min_mmr"), -1);
    const Dict bronze = r->get_league_data(1000);
    EXPECT_EQ(dict_str(bronze, "next_id"), "silver");
    EXPECT_EQ(dict_int(bronze, "next_min_mmr"), 1100);
    // This progress covers the whole league and not the division: 1000 of the 1100 points from
    // bronze to silver. The top league counts as full.
    EXPECT_NEAR(r->get_elo_progress(1000), 1000.0 / 1100, 1e-6);
    EXPECT_NEAR(r->get_elo_progress(5000), 1.0, 1e-9);
  }
}

TEST_F(RankedTest, DivisionSettingsAreClampedAndUndividedLeaguesHaveNoNumeral) {
  // The division count is held between 1 and 5, and the top league's step is at least 10. With a
  // step of 5 raised to 10, Master begins its divisions at 1600, 1610 and 1620, so 1615 is Master
  // II and the next begins at 1620. A single division is reported as 0 and its label has no
  // numeral.
  struct Case {
    const char* divisions;
    // The values in force after clamping, or the defaults of 3 and 100 where the rules leave a
    // setting out.
    int per_league, top_step;
    int elo;
    int division;
    const char* label;
    int division_next;
  } cases[] = {
      {R"({"per_league": 1})", 1, 100, 1000, 0, "Bronze", 1100},
      {R"({"per_league": 1})", 1, 100, 5000, 0, "Master", -1},
      {R"({"per_league": 9})", 5, 100, 1000, 1, "Bronze I", 1100},  // bands begin every 220
      {R"({"per_league": 0, "top_step": 5})", 1, 10, 1000, 0, "Bronze", 1100},
      {R"({"top_step": 5})", 3, 10, 1615, 2, "Master II", 1620},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisions);
    auto r = ranked(rules(QByteArray(R"({"rank_divisions": )") + c.divisions + "}"));
    EXPECT_EQ(r->divisions_per_league(), c.per_league);
    EXPECT_EQ(r->top_division_step(), c.top_step);
    const Dict d = r->get_league_data(c.elo);
    EXPECT_EQ(dict_int(d, "division"), c.division);
    EXPECT_EQ(dict_str(d, "label"), c.label);
    EXPECT_EQ(dict_int(d, "division_next_mmr"), c.division_next);
  }
  // Five bands of bronze: "I" is the highest, from 880 on.
  auto five = ranked(rules(R"({"rank_divisions": {"per_league": 5}})"));
  EXPECT_EQ(dict_str(five->get_league_data(0), "label"), "Bronze V");
  EXPECT_EQ(dict_int(five->get_league_data(880), "division_min"), 880);
  EXPECT_EQ(dict_str(five->get_league_data(880), "label"), "Bronze I");
}

TEST_F(RankedTest, FaultyLeagueTablesAreRejectedWhole) {
  // One bad entry rejects the table as a whole, even if the others are valid, because a league's
  // upper border comes from the next entry's minimum. Minimums must begin at 0 and rise strictly,
  // ids must not be blank, and the table must be a filled array of objects.
  const char* rejected[] = {
      R"([{"id": "low", "min_mmr": 100}, {"id": "high", "min_mmr": 500}])",  // first not 0
      R"([{"id": "a", "min_mmr": 0}, {"id": "b", "min_mmr": 500}, {"id": "c", "min_mmr": 500}])",  // equal
      R"([{"id": "a", "min_mmr": 0}, {"id": "b", "min_mmr": 400}, {"id": "c", "min_mmr": 300}])",  // falling
      R"([{"id": "a", "min_mmr": 0}, {"id": "  ", "min_mmr": 500}])",  // blank id
      R"([{"id": "a", "min_mmr": 0}, "b"])",                           // not an object
      R"([])",
      R"({"id": "a"})",
  };
  for (const char* tiers : rejected) {
    SCOPED_TRACE(tiers);
    // The table is read while the manager is built, so the capture has to start before that.
    LogCapture log;
    auto r = ranked(rules(QByteArray(R"({"rank_tiers": )") + tiers + "}"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "RankedManager: invalid rank_tiers in rules.json; keeping previous values."));
    // A new manager has the five built-in leagues as its previous values, and those remain.
    ASSERT_EQ(r->leagues().size(), 5u);
    EXPECT_EQ(r->leagues().back().id, "master");
  }
  // A valid table replaces the built-in one; a faulty reload keeps it.
  auto r = ranked(rules(R"({"rank_tiers": [{"id": " wood ", "min_mmr": 0}, {"id": "stone"}, {"id": "iron", "min_mmr": 900}]})"));
  EXPECT_EQ(r->leagues().size(), 5u);  // "stone" defaults to 0, not above wood: rejected
  r = ranked(rules(R"({"rank_tiers": [{"id": " wood ", "min_mmr": 0}, {"id": "iron", "min_mmr": 900}]})"));
  ASSERT_EQ(r->leagues().size(), 2u);
  EXPECT_EQ(r->get_league_id(950), "iron");
  // The id " wood " was trimmed when the table was read.
  EXPECT_EQ(r->get_league_id(10), "wood");
  // This only rewrites the file; r keeps its two leagues and looks at the new text in
  // reload_rules. The table is faulty because its first minimum is 5, so iron still begins at 900.
  rules(R"({"rank_tiers": [{"id": "x", "min_mmr": 5}]})");
  LogCapture log;
  r->reload_rules();
  EXPECT_EQ(r->leagues().size(), 2u);
  EXPECT_EQ(r->get_league_id(950), "iron");
}

TEST_F(RankedTest, RatingAndPlacementSettingsFromTheRules) {
  // Solo placement takes the online count if it has no setting of its own: 5 gives 5 and 5, while
  // a solo setting of 2 gives 5 and 2. Negative values become 0. Rules that are not an object give
  // the defaults: a start of 1000 and no placement games.
  struct Case {
    const char* text;
    int start, online, solo;
  } cases[] = {
      {R"({"rating": {"start_mmr": 1200, "qualifying_games": 5}})", 1200, 5, 5},
      {R"({"rating": {"qualifying_games": 5}, "solo": {"qualifying_games": 2}})", 1000, 5, 2},
      {R"({"rating": {"start_mmr": -5, "qualifying_games": -3}})", 0, 0, 0},
      {R"([1, 2])", 1000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ranked(rules(c.text));
    EXPECT_EQ(r->start_mmr(), c.start);
    EXPECT_EQ(r->online_qualifying_games(), c.online);
    EXPECT_EQ(r->solo_qualifying_games(), c.solo);
  }
}

TEST_F(RankedTest, PlacementTextsAndColours) {
  // The arguments are the games left and the total. With 3 of 10 left, 7 are played; with none
  // left there is no text. More games left than the total raises the total, so 12 of 10 shows 0/12
  // and not a negative count.
  EXPECT_EQ(RankedManager::qualifying_label(*i18n, 0, 10), "");
  EXPECT_EQ(RankedManager::qualifying_label(*i18n, 3, 10), "Placement 7/10");
  EXPECT_EQ(RankedManager::qualifying_label(*i18n, 12, 10), "Placement 0/12");
  EXPECT_EQ(RankedManager::get_league_color("gold"), QColor::fromRgbF(1.0, 0.84, 0.0));
  EXPECT_EQ(RankedManager::get_league_color("master"), QColor::fromRgbF(0.85, 0.45, 1.0));
  EXPECT_EQ(RankedManager::get_league_color("platinum"), QColor::fromRgbF(0.75, 0.75, 0.75));
}

TEST_F(RankedTest, StoredRatingAtStartAndServerRatingsTellTheScreens) {
  // The manager takes the rating from the profile when it is built, which is why a second one is
  // built after the next change to mmr.
  profile->mmr = -30;
  auto r = ranked(packaged());
  EXPECT_EQ(r->current_elo(), 0);  // the profile's stored rating, raised to 0
  profile->mmr = 1090;
  r = ranked(packaged());
  EXPECT_EQ(r->current_elo(), 1090);
  // The spies are attached to the second manager after it is built, so they count just the three
  // server ratings below.
  QSignalSpy elo(r.get(), &RankedManager::elo_updated);
  QSignalSpy rank(r.get(), &RankedManager::rank_changed);
  r->apply_server_elo(1130);  // into silver, no placement games (no account) left
  ASSERT_EQ(rank.count(), 1);
  // The signal gives the old league, the new league and the change in rating: 1130 - 1090 = 40.
  EXPECT_EQ(rank.at(0).at(0).toString(), "bronze");
  EXPECT_EQ(rank.at(0).at(1).toString(), "silver");
  EXPECT_EQ(rank.at(0).at(2).toInt(), 40);
  r->apply_server_elo(1140);  // same league: no rank change
  EXPECT_EQ(rank.count(), 1);
  r->apply_server_elo(-40);
  EXPECT_EQ(r->current_elo(), 0);
  ASSERT_EQ(rank.count(), 2);
  // The difference is taken before the rating is raised to 0: -40 - 1140 = -1180, although the
  // current rating becomes 0.
  EXPECT_EQ(rank.at(1).at(2).toInt(), -1180);  // the change counts from -40
  // elo_updated is emitted for each server rating, also without a change of league, and it carries
  // the raised value 0 and not -40.
  ASSERT_EQ(elo.count(), 3);
  EXPECT_EQ(elo.at(2).at(0).toInt(), 0);
  // A fresh manager reads the file, so this shows that the server's rating was saved and not just
  // kept in memory.
  ProfileManager stored(dir.filePath("profile.save"));
  EXPECT_EQ(stored.mmr, 0);
}

}  // namespace
