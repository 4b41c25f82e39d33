// The Game Rules tab over a temporary copy of the packaged data: what the form
// shows of a rules file, what a save keeps and writes, the tournaments file's
// spectators, and the timers reaching the running game only with the file.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "admin_shots.h"
#include "admin_test_env.h"
#include "core/dict.h"
#include "services/match/match_rules_source.h"
#include "screens/admin/admin_rules_tab.h"

namespace {

// Zero-based place of the tab in the panel's tab widget. The helper clicks the tab at this index
// and the screenshot test checks that it is current, so a reordering of the tabs has to change
// this number too.
constexpr int RULES_TAB = 6;

// Adds a rules source over the temporary rules file to the admin panel fixture and offers it as
// the timers target. Tests can then compare three things: what the form shows, what the file holds
// and what a running game would use.
class AdminRulesTest : public AdminPanelTest {
 protected:
  // The rules the next match starts with take the saved timers.
  void SetUp() override {
    AdminPanelTest::SetUp();
    next_match = std::make_unique<MatchRulesSource>(file(AdminPanel::RULES_PATH));
    // Only a raw pointer is handed over; next_match stays the owner and has to outlive every use
    // of it.
    fight_timers = next_match.get();
  }
  void TearDown() override {
    // The pointer is cleared and the base torn down before the source is destroyed, so nothing
    // that closes in between can reach timers that are gone.
    fight_timers = nullptr;
    AdminPanelTest::TearDown();
    next_match.reset();
  }
  // Reads the value the live source holds, which tells whether a save has pushed its timers.
  double strike_turn_sec() const { return next_match->fight_timers().strike_turn_sec; }
  std::unique_ptr<MatchRulesSource> next_match;
  // A failed ASSERT ends only this helper: the test is marked as failed, but the caller carries on
  // with the file as it was.
  void write(const std::string& relative, const std::string& text) { ASSERT_TRUE(FileIO::write_atomic(file(relative), text)); }
  // Goes through a real click on the tab's title, as a user would, then lets the events settle
  // before handing the panel back.
  AdminPanel* open_rules_tab() {
    AdminPanel* panel = open();
    QTabBar* bar = panel->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(RULES_TAB).center());
    settle();
    return panel;
  }
  // Selecting everything first makes the digits replace the old number: with 10 shown, typing 3
  // gives 3 and not 103. Enter ends the edit, so value() can be read straight after.
  static void type_value(QSpinBox* spin, int value) {
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Enter);
  }
  // Parses the file afresh on each call. A file that does not parse fails the test through EXPECT
  // but still returns, so the later checks run as well.
  Dict rules_file() {
    Dict out;
    EXPECT_TRUE(parse_dict(read(AdminPanel::RULES_PATH), out));
    return out;
  }
  // Returns five numbers, for tiers 2 to 6 in that order; tier 1 is not read.
  std::vector<int> cost_rows(AdminPanel* panel) {
    std::vector<int> rows;
    for (int tier = 2; tier <= 6; ++tier) rows.push_back(panel->rules_tab()->rules_spin(QString("TavernCostTier%1").arg(tier))->value());
    return rows;
  }
};

TEST_F(AdminRulesTest, ASaveKeepsEveryKeyTheFormDoesNotEditAndBringsValuesIntoRange) {
  // Each oddity here has a check below: k is above its range and buy_phase_sec under it, extra and
  // qualifying_games must be kept, the cost list is short, silver is absent from the tiers and
  // rate_vs_bots is the number 1 instead of true.
  write(AdminPanel::RULES_PATH,
        R"({"fatigue_from_round": 25, "tavern_upgrade_costs": [3, 4, 6], "rating": {"k": 200, "qualifying_games": 5},
            "timers": {"extra": 7, "buy_phase_sec": 3}, "rank_tiers": [{"id": "gold", "min_mmr": 1300, "x": 1},
            {"id": "legend", "min_mmr": 3000}], "mirror_heroes": false, "royale": {"rate_vs_bots": 1}})");
  AdminPanel* panel = open_rules_tab();
  QTest::mouseClick(panel->rules_tab()->load_rules_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "Loaded game rules from data/rules.json.");
  // The list in the file starts at tier 1, so its 3 has no row: 4 and 6 land on tiers 2 and 3, and
  // tiers 4 to 6, which the file lacks, show 0.
  EXPECT_EQ(cost_rows(panel), (std::vector<int>{4, 6, 0, 0, 0}));
  // Range limits already apply on loading: 200 is shown as 128, and the buy phase of 3 as 5.
  EXPECT_EQ(panel->rules_tab()->rules_spin("RatingKSpin")->value(), 128);
  EXPECT_EQ(panel->rules_tab()->rules_spin("BuyPhaseSecSpin")->value(), 5);
  EXPECT_EQ(panel->rules_tab()->rules_spin("RankTier_gold")->value(), 1300);
  // Silver is not in the file, so its row shows a default, while gold above shows the file's own
  // 1300.
  EXPECT_EQ(panel->rules_tab()->rules_spin("RankTier_silver")->value(), 1100);
  EXPECT_FALSE(panel->rules_tab()->mirror_heroes_check()->isChecked());
  EXPECT_FALSE(panel->rules_tab()->rate_vs_bots_check()->isChecked());  // only true ticks it

  type_value(panel->rules_tab()->rules_spin("StartingGoldSpin"), 3);
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  const Dict saved = rules_file();
  // All six tiers are written, and the first is 0 even though the file had 3 there.
  EXPECT_EQ(saved["tavern_upgrade_costs"], Dict::parse("[0, 4, 6, 0, 0, 0]"));
  EXPECT_EQ(saved["fatigue_from_round"], 25);
  EXPECT_EQ(saved["rating"]["qualifying_games"], 5);
  // The limited values are written although nobody touched these two fields; only the starting
  // gold was typed.
  EXPECT_EQ(saved["rating"]["k"], 128);
  EXPECT_EQ(saved["timers"]["extra"], 7);
  EXPECT_EQ(saved["timers"]["buy_phase_sec"], 5);
  EXPECT_EQ(saved["starting_gold"], 3);
  EXPECT_EQ(saved["mirror_heroes"], false);
  // Five tiers come out of the two in the file. Unlike the top-level keys, a tier's extra key is
  // not kept: gold loses its x.
  ASSERT_EQ(saved["rank_tiers"].size(), 5u);
  EXPECT_EQ(saved["rank_tiers"][2], Dict::parse(R"({"id": "gold", "min_mmr": 1300})"));
  // Sorted keys, tabs and a final newline.
  const std::string text = read(AdminPanel::RULES_PATH);
  EXPECT_EQ(text.back(), '\n');
  // The file written at the start had no balance_version, so the save adds it; the tab before it
  // shows the indentation.
  EXPECT_NE(text.find("\n\t\"balance_version\""), std::string::npos);
  EXPECT_LT(text.find("\"fatigue_from_round\""), text.find("\"tavern_upgrade_costs\""));
  // The next match reads the saved file.
  const GameRules next = MatchRulesSource(file(AdminPanel::RULES_PATH)).read();
  EXPECT_EQ(next.starting_gold(), 3);
  EXPECT_EQ(next.timers_buy_phase_sec(), 5.0);
}

// A number typed outside a field's range keeps its sign and digits until the
// edit ends, then stands at the nearer end of the range.
TEST_F(AdminRulesTest, TypedValuesOutsideTheRangeGoToTheNearerEnd) {
  AdminPanel* panel = open_rules_tab();
  // The shown column is the value expected once Enter has ended the edit. The last row types a
  // number inside the range into a field that an earlier row left at 128, so it also shows that an
  // ordinary value is taken as typed.
  const struct {
    const char* field;
    int typed, shown;
  } cases[] = {
      {"RatingStartMmrSpin", -50, 0}, {"RatingKSpin", 1000, 128}, {"StartingGoldSpin", -5, 0},
      {"BuyPhaseSecSpin", 2, 5},      {"RatingKSpin", 64, 64},
  };
  for (const auto& c : cases) {
    QSpinBox* spin = panel->rules_tab()->rules_spin(c.field);
    // A misspelt field name stops here with the name printed instead of crashing on a null
    // pointer.
    ASSERT_TRUE(spin) << c.field;
    type_value(spin, c.typed);
    EXPECT_EQ(spin->value(), c.shown) << c.field << " typed " << c.typed;
  }
}

TEST_F(AdminRulesTest, SpectatorsAreRewrittenInPlaceAndAMissingFileIsNeverCreated) {
  // The keys are out of alphabetical order on purpose, and note is a spectator key that the form
  // has no field for.
  write(AdminPanel::TOURNAMENTS_PATH,
        "{\"zeta\": 2.0, \"spectators\": {\"delay_sec\": 30, \"max_per_match\": 20, \"note\": \"x\"}, \"alpha\": 1}");
  AdminPanel* panel = open_rules_tab();
  // No load button is clicked: opening the panel has already read the spectator values.
  EXPECT_EQ(panel->rules_tab()->rules_spin("SpectatorDelaySpin")->value(), 30);
  EXPECT_EQ(panel->rules_tab()->rules_spin("SpectatorCapSpin")->value(), 20);
  type_value(panel->rules_tab()->rules_spin("SpectatorDelaySpin"), 45);
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "Saved game rules to data/rules.json.");
  // Key order stays zeta, spectators, alpha, unlike the sorted rules file. 2.0 comes out as 2, and
  // the spectators object is rebuilt from its two fields, so note is gone while max_per_match
  // keeps its 20.
  EXPECT_EQ(read(AdminPanel::TOURNAMENTS_PATH),
            "{\n\t\"zeta\": 2,\n\t\"spectators\": {\n\t\t\"delay_sec\": 45,\n\t\t\"max_per_match\": 20\n\t},\n\t\"alpha\": 1\n}\r\n");

  // Without the file the rules still save; the status names what was not saved.
  std::filesystem::remove(file(AdminPanel::TOURNAMENTS_PATH));
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(),
            "Saved game rules to data/rules.json. Spectator settings were not saved: data/tournaments.json is missing or "
            "broken.");
  EXPECT_FALSE(std::filesystem::exists(file(AdminPanel::TOURNAMENTS_PATH)));
}

TEST_F(AdminRulesTest, AnUnreadableRulesFileIsNeverOverwrittenAndTimersWaitForTheWrite) {
  // Taken before any save, as the value that both failed saves have to leave in place.
  const double strike_before = strike_turn_sec();
  write(AdminPanel::RULES_PATH, "{ not json");
  AdminPanel* panel = open_rules_tab();
  // Typed once; the 40 stays in the form through all three saves below, so only the state of the
  // file differs between them.
  type_value(panel->rules_tab()->rules_spin("StrikeTurnSecSpin"), 40);
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(),
            "The rules file data/rules.json could not be read; it was left as it is and nothing was saved.");
  EXPECT_EQ(read(AdminPanel::RULES_PATH), "{ not json");
  EXPECT_EQ(strike_turn_sec(), strike_before);

  // A write that fails (a folder in the file's place) pushes no timers either.
  std::filesystem::remove(file(AdminPanel::RULES_PATH));
  // A folder under the file's own name can neither be read as rules nor be written over.
  std::filesystem::create_directory(file(AdminPanel::RULES_PATH));
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  // Either the reading or the writing may give up first, so both messages are accepted; what
  // matters is that the timers stay put.
  EXPECT_TRUE(panel->status_text().startsWith("The rules file") || panel->status_text().startsWith("Failed to save rules"))
      << panel->status_text().toStdString();
  EXPECT_EQ(strike_turn_sec(), strike_before);

  // A missing file is created from the edits, and then the timers follow.
  std::filesystem::remove(file(AdminPanel::RULES_PATH));
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  EXPECT_TRUE(panel->status_text().startsWith("Saved game rules to data/rules.json.")) << panel->status_text().toStdString();
  EXPECT_EQ(rules_file()["timers"]["strike_turn_sec"], 40);
  // This is the live value pushed by the save; the next check goes through read(), which loads the
  // rules a new match would start with.
  EXPECT_EQ(strike_turn_sec(), 40.0);
  EXPECT_EQ(next_match->read().timers_strike_turn_sec(), 40.0);
}

TEST_F(AdminRulesTest, ScreenshotOfTheGameRulesTab) {
  AdminPanel* panel = open_rules_tab();
  // Stops before any picture is taken if the click did not reach the tab, so shots of another tab
  // are not saved under this name.
  ASSERT_EQ(panel->tabs()->currentIndex(), RULES_TAB);
  save_admin_shots(window, "admin_game_rules");
}

}  // namespace
