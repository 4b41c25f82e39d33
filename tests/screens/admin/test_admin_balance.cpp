// The Balance tab over a small card file and a report written for the test:
// the values it shows, sorting and filters, edits by mouse and keyboard with
// their marks and counter, the keyword popup, save (also a failed one) and
// revert, and the Cards tab seeing the table's edits.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "admin_shots.h"
#include "admin_test_env.h"
#include "core/content_canonical.h"
#include "core/dict.h"
#include "screens/admin/balance_table_tab.h"
#include "screens/admin/admin_cards_tab.h"

namespace {

using Col = BalanceTableTab::Col;
// Position in the panel's tab bar. The tests click the rectangle at this index, so moving the tab
// means changing this number.
constexpr int BALANCE_TAB = 1;

// The records differ on purpose in what the table must cope with: card_a mixes keywords with
// another tag and has a key the table does not edit, card_c has a capitalised faction and costs 0,
// card_d states that it is sold while others leave that out, and card_pot is a consumable.
// Expected totals, orders and the "5 cards" message further down rest on these numbers.
const char* const CARDS = R"([
  {"id": "card_a", "faction": "humans", "tier": 1, "cost": 2, "attack": 3, "health": 4,
   "tags": ["defender", "machine", "poison"], "keep_me": {"x": 1}},
  {"id": "card_b", "faction": "evolphs", "tier": 2, "cost": 3, "attack": 2, "health": 2},
  {"id": "card_c", "faction": "Undeads", "tier": 3, "cost": 0, "attack": 3, "health": 4},
  {"id": "card_d", "faction": "humans", "tier": 1, "cost": 3, "attack": 1, "health": 1, "not_sold_in_tavern": false},
  {"id": "card_pot", "faction": "humans", "tier": 1, "cost": 1, "attack": 0, "health": 1, "is_consumable": true}
])";

// open_balance sets panel and tab, and the helpers that read rows, cells or cards work through
// these two, so it has to run first. Files that should influence the opened panel are written
// before it.
class AdminBalanceTest : public AdminPanelTest {
 protected:
  // Creates the parent folders first. A failed ASSERT leaves this helper but does not by itself
  // stop the test that called it.
  void write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(file(relative)).parent_path());
    ASSERT_TRUE(FileIO::write_atomic(file(relative), text));
  }
  // A report row for card_a, card_b and card_d; none for card_c.
  void write_report(const std::string& content_version = "", const std::string& head = "") {
    // An empty head stands for the default facts. A head passed in must end with a comma, because
    // content_version follows it directly. The last two entries, a plain string and a row with an
    // empty card_id, are there to be passed over without spoiling the rows before them.
    write(BalanceTableTab::REPORT_PATH,
          "{" + (head.empty() ? std::string(R"("date": "2026-01-01", "matches": 500, "balance_label": "b7",)") : head) +
              R"( "content_version": ")" + content_version + R"(", "cards": [
      {"card_id": "card_a", "win_rate_when_bought": 0.3, "pick_rate": 0.25, "bought": 40, "ci_low": 0.2, "ci_high": 0.4},
      {"card_id": "card_b", "win_rate_when_bought": 0.456, "pick_rate": 0.5, "bought": 120, "ci_low": 0.401, "ci_high": 0.512},
      {"card_id": "card_d", "win_rate_when_bought": 0.456, "pick_rate": 0.125, "bought": 9, "ci_low": 0.2, "ci_high": 0.7},
      "not a row", {"card_id": ""}]})");
  }
  // With with_cards false the card file stays as it is, for tests that wrote it themselves or use
  // the packaged cards. The tab is reached by a real click, so what the panel does on a tab change
  // runs as well.
  BalanceTableTab* open_balance(bool with_cards = true) {
    if (with_cards) write(AdminPanel::CARDS_PATH, CARDS);
    panel = open();
    QTabBar* bar = panel->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(BALANCE_TAB).center());
    settle();
    tab = panel->balance_tab();
    return tab;
  }
  // Looks the item up again on each call, so no helper holds on to an item that a refill of the
  // table may have replaced. A card that is filtered out has no row.
  QTreeWidgetItem* row(const std::string& id) {
    QTreeWidgetItem* item = tab->row_of(id);
    EXPECT_NE(item, nullptr) << id;
    return item;
  }
  // Scrolling comes first, because the rectangle is relative to the viewport and a position read
  // before the scroll would point at the wrong place. The x comes from the header, whose sections
  // line up with the columns.
  QPoint cell_point(const std::string& id, int column) {
    QTreeWidget* t = tab->table();
    t->scrollToItem(row(id));
    const QRect r = t->visualItemRect(row(id));
    const int x = t->header()->sectionViewportPosition(column) + t->header()->sectionSize(column) / 2;
    return QPoint(x, r.center().y());
  }
  void click_cell(const std::string& id, int column) {
    // Item views take mouse events on their viewport, which is also what the point is measured in.
    QTest::mouseClick(tab->table()->viewport(), Qt::LeftButton, {}, cell_point(id, column));
    settle();
  }
  void click_header(int column) {
    QHeaderView* h = tab->table()->header();
    // Aims 6 pixels inside the section's left edge, since a press right on the border between two
    // sections can start a resize instead of a sort.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 6, h->height() / 2));
    settle();
  }
  // Click the cell, F2, type the number, Enter: the way a person edits a number.
  void type_number(const std::string& id, int column, int value) {
    // The click makes the cell current, and F2 then opens the editor on the current cell.
    click_cell(id, column);
    QTest::keyClick(tab->table(), Qt::Key_F2);
    settle();
    // The spin box exists only while a cell is being edited, so it is looked up by name after the
    // event loop has run.
    auto* spin = tab->table()->findChild<QSpinBox*>("BalanceCellEditor");
    ASSERT_NE(spin, nullptr);
    // Without the selection the typed digits would join the old number: a 4 typed into a cell
    // holding 3 could become 34 or 43.
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Enter);
    settle();
  }
  // A click on the box's own tick, as a person aims.
  void tick(const char* key) {
    QCheckBox* box = tab->keyword_box(key);
    ASSERT_NE(box, nullptr);
    // The middle of a wide check box can lie beyond its label, where a press does not toggle it,
    // so the point stays near the left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    settle();
  }
  // Reads the panel's own record, not the table, so the tests can tell what was stored from what
  // is displayed. The index is looked up by id on each call.
  const Dict& card(const std::string& id) { return panel->current_cards[static_cast<size_t>(index_of(panel, id))]; }
  // A mark is a background brush on the cell; an item that was given none reports NoBrush.
  bool marked(const std::string& id, int column) { return row(id)->background(column).style() != Qt::NoBrush; }
  QString cell(const std::string& id, int column) { return row(id)->text(column); }

  AdminPanel* panel = nullptr;
  BalanceTableTab* tab = nullptr;
};

TEST_F(AdminBalanceTest, DerivedColumnsAndReportCells) {
  write_report();
  open_balance();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->objectName(), "BalanceTab");
  struct Case {
    const char* id;
    const char* total;
    const char* per_gold;
  };
  // attack 3 + health 4 at cost 2 and at cost 0 (counted as 1)
  for (const Case& c : {Case{"card_a", "7", "3.50"}, Case{"card_c", "7", "7.00"}, Case{"card_b", "4", "1.33"}}) {
    // card_a gives 7 / 2 = 3.50, card_b 4 / 3 = 1.33, and card_c 7 / 1 = 7.00, because its cost of
    // 0 would otherwise be a division by zero.
    EXPECT_EQ(cell(c.id, Col::TOTAL), c.total) << c.id;
    EXPECT_EQ(cell(c.id, Col::SPG), c.per_gold) << c.id;
  }
  // Rates are rounded to whole percents: 0.456 shows as 46%, and the interval 0.401 to 0.512 as
  // 40–51%.
  EXPECT_EQ(cell("card_b", Col::WIN), "46%");
  EXPECT_EQ(cell("card_b", Col::PICK), "50%");
  EXPECT_EQ(cell("card_b", Col::SAMPLE), "120");
  EXPECT_EQ(row("card_b")->toolTip(Col::WIN), "95% CI 40–51%");
  EXPECT_EQ(row("card_b")->toolTip(Col::SAMPLE), "95% CI 40–51%");
  for (int c : {Col::WIN, Col::PICK, Col::SAMPLE}) {
    // card_c has no report row. It gets a dash, not 0%, which would read as a measured rate.
    EXPECT_EQ(cell("card_c", c), "—");
    EXPECT_EQ(row("card_c")->toolTip(c), "No report data");
    EXPECT_EQ(row("card_c")->foreground(c).color(), BalanceTableTab::muted());
    EXPECT_NE(row("card_b")->foreground(c).color(), BalanceTableTab::muted());
  }
  EXPECT_EQ(cell("card_a", Col::KEYWORDS), "defender, machine, poison");
  EXPECT_EQ(row("card_b")->toolTip(Col::KEYWORDS), "(none)");
  // card_a has no not_sold_in_tavern key, and a missing key counts as sold.
  EXPECT_EQ(row("card_a")->checkState(Col::SOLD), Qt::Checked);
  EXPECT_EQ(tab->report_line()->text(), "report: 2026-01-01, 500 matches, balance b7");
  EXPECT_EQ(tab->counter_label()->text(), "0 unsaved changes");
  EXPECT_FALSE(tab->save_button()->isEnabled());
  EXPECT_FALSE(tab->revert_button()->isEnabled());
  EXPECT_FALSE(tab->hint_line()->isVisible());
}

TEST_F(AdminBalanceTest, TheReportLineSaysStaleOnlyForAnotherContentVersion) {
  write(AdminPanel::CARDS_PATH, CARDS);
  struct Case {
    std::string version;
    std::string head;
    const char* line;
  };
  const std::string current = version.content_version();
  // Stale needs a version that is present and different. The matching version and the empty one
  // both leave the mark out. In the last case a blank date becomes "?" and an empty label a dash,
  // while the count of 0 is shown as it is.
  const Case cases[] = {
      {"0123456789ab", "", "report: 2026-01-01, 500 matches, balance b7 (stale)"},
      {current, "", "report: 2026-01-01, 500 matches, balance b7"},
      {"", "", "report: 2026-01-01, 500 matches, balance b7"},
      // Rows without facts still count as a report.
      {"", R"("date": " ", "matches": 0, "balance_label": "",)", "report: ?, 0 matches, balance —"},
  };
  for (const Case& c : cases) {
    write_report(c.version, c.head);
    open_balance(false);
    EXPECT_EQ(tab->report_line()->text().toStdString(), c.line);
    // Leaves the admin screen, so the next pass opens it anew over the rewritten report.
    scenes.open_main_menu();
    settle();
  }
}

TEST_F(AdminBalanceTest, WithoutAReportTheHintNamesTheToolAndWinSortKeepsIdOrder) {
  open_balance();
  EXPECT_EQ(tab->report_line()->text(), BalanceTableTab::NO_REPORT_HINT);
  EXPECT_TRUE(tab->report_line()->text().contains("quorval-balance"));
  EXPECT_EQ(cell("card_a", Col::WIN), "—");
  click_header(Col::WIN);
  // With no rates at all the cards tie, and ties fall back to id order; the arrow still shows that
  // the column was chosen.
  EXPECT_EQ(tab->shown_ids(), (std::vector<std::string>{"card_a", "card_b", "card_c", "card_d"}));
  EXPECT_TRUE(tab->table()->headerItem()->text(Col::WIN).endsWith("▲"));
}

TEST_F(AdminBalanceTest, SortingByWinRateBothWaysWithTiesInIdOrder) {
  write_report();
  open_balance();
  click_header(Col::WIN);
  // A card without a rate sorts below the lowest one: card_c, then 0.3, then the tie at 0.456 in
  // id order.
  EXPECT_EQ(tab->shown_ids(), (std::vector<std::string>{"card_c", "card_a", "card_b", "card_d"}));
  click_header(Col::WIN);
  EXPECT_TRUE(tab->table()->headerItem()->text(Col::WIN).endsWith("▼"));
  // Descending is not the ascending list reversed: the tied card_b and card_d keep their id order,
  // and card_c moves to the end.
  EXPECT_EQ(tab->shown_ids(), (std::vector<std::string>{"card_b", "card_d", "card_a", "card_c"}));
  // Cost descending: card_b and card_d tie at 3.
  click_header(Col::COST);
  click_header(Col::COST);
  // The first click on a new column sorts upwards and the second turns it round, giving costs 3,
  // 3, 2, 0.
  EXPECT_EQ(tab->shown_ids(), (std::vector<std::string>{"card_b", "card_d", "card_a", "card_c"}));
  // A right click does not sort.
  QHeaderView* h = tab->table()->header();
  QTest::mouseClick(h->viewport(), Qt::RightButton, {}, QPoint(h->sectionViewportPosition(Col::TIER) + 6, h->height() / 2));
  settle();
  EXPECT_TRUE(tab->table()->headerItem()->text(Col::COST).endsWith("▼"));
}

TEST_F(AdminBalanceTest, FiltersBySearchFactionTierAndConsumables) {
  open_balance();
  // Asks the tab directly, because the row helper would report a failure for a missing row, and
  // missing is what is expected here.
  EXPECT_EQ(tab->row_of("card_pot"), nullptr);
  QTest::mouseClick(tab->consumables_box(), Qt::LeftButton);
  EXPECT_NE(tab->row_of("card_pot"), nullptr);
  QTest::mouseClick(tab->consumables_box(), Qt::LeftButton);
  // Every faction of the faction file first, then the cards' own, in lower case.
  QStringList factions;
  for (int i = 0; i < tab->faction_box()->count(); ++i) factions << tab->faction_box()->itemText(i);
  ASSERT_FALSE(panel->current_factions.empty());
  EXPECT_EQ(factions.front(), "All");
  // Entry 0 is "All", so the first faction of the faction file stands at 1.
  EXPECT_EQ(factions[1].toStdString(), dict_str(panel->current_factions.front(), "id", ""));
  EXPECT_TRUE(factions.contains("undeads"));
  EXPECT_FALSE(factions.contains("Undeads"));
  // Several cards and the faction file may name the same faction, but it gets one entry.
  EXPECT_EQ(factions.count("humans"), 1);
  tab->faction_box()->setCurrentIndex(static_cast<int>(factions.indexOf("undeads")));
  settle();
  // The stored "Undeads" still matches the lower-case entry, so the comparison ignores case as the
  // list does.
  EXPECT_EQ(tab->shown_ids(), (std::vector<std::string>{"card_c"}));
  tab->faction_box()->setCurrentIndex(0);
  QStringList tiers;
  for (int i = 0; i < tab->tier_box()->count(); ++i) tiers << tab->tier_box()->itemText(i);
  EXPECT_EQ(tiers, (QStringList{"All", "1", "2", "3", "4", "5", "6"}));
  tab->tier_box()->setCurrentIndex(1);
  // card_pot is tier 1 as well but stays out, because the consumables box is off again: the
  // filters combine. For the same reason each one is set back to "All" before the next is tried.
  EXPECT_EQ(tab->shown_ids(), (std::vector<std::string>{"card_a", "card_d"}));
  tab->tier_box()->setCurrentIndex(0);
  tab->search_field()->setFocus();
  // Spaces around the words and their case must not matter to the search.
  QTest::keyClicks(tab->search_field(), "  CARD_B ");
  EXPECT_EQ(tab->shown_ids(), (std::vector<std::string>{"card_b"}));
}

TEST_F(AdminBalanceTest, AbilityTextIsShortenedToOneLine) {
  write(AdminPanel::CARDS_PATH, CARDS);
  const std::string seventy(70, 'x');
  // Set in every language, so the result does not depend on which one the interface uses.
  for (const LanguageInfo& lang : i18n->languages()) {
    i18n->set_text(lang.code, "card.card_b.ability", seventy);
    i18n->set_text(lang.code, "card.card_c.ability", "First line\nSecond line");
    i18n->set_text(lang.code, "card.card_d.ability", "Swift.\nAfter its strike: 1 damage.");
  }
  open_balance(false);
  // Of 70 characters the cell keeps 55 and an ellipsis, while the tooltip holds the whole text.
  EXPECT_EQ(cell("card_b", Col::ABILITIES), QString(55, 'x') + "…");
  EXPECT_EQ(row("card_b")->toolTip(Col::ABILITIES), QString(70, 'x'));
  EXPECT_EQ(cell("card_c", Col::ABILITIES), "First line; Second line");
  // A line that ends its sentence is not followed by a second mark.
  EXPECT_EQ(cell("card_d", Col::ABILITIES), "Swift. After its strike: 1 damage.");
}

TEST_F(AdminBalanceTest, ACostEditByKeyboardMarksTheCellAndSettingItBackClearsIt) {
  open_balance();
  type_number("card_d", Col::COST, 4);
  EXPECT_EQ(dict_int(card("card_d"), "cost", 0), 4);
  // The derived column follows at once: attack 1 + health 1 at cost 4 is 0.50. It gets no mark,
  // since it is not a value of the card.
  EXPECT_EQ(cell("card_d", Col::SPG), "0.50");
  EXPECT_TRUE(marked("card_d", Col::COST));
  EXPECT_FALSE(marked("card_d", Col::TIER));
  EXPECT_FALSE(marked("card_d", Col::SPG));
  EXPECT_EQ(tab->counter_label()->text(), "1 unsaved change");
  EXPECT_TRUE(tab->save_button()->isEnabled());
  EXPECT_TRUE(tab->revert_button()->isEnabled());
  type_number("card_d", Col::COST, 3);
  // Marks compare the value with the baseline instead of remembering that an edit happened, so
  // typing the old 3 clears the mark, the counter and both buttons.
  EXPECT_FALSE(marked("card_d", Col::COST));
  EXPECT_EQ(tab->counter_label()->text(), "0 unsaved changes");
  EXPECT_FALSE(tab->save_button()->isEnabled());
  EXPECT_FALSE(tab->revert_button()->isEnabled());
}

TEST_F(AdminBalanceTest, HealthWritesThreeKeysAndOtherKeysStay) {
  open_balance();
  // Writes to the item directly, without the spin box, and the tab has to pick the change up from
  // there.
  row("card_a")->setData(Col::HP, Qt::EditRole, 5);
  settle();
  const Dict& a = card("card_a");
  EXPECT_EQ(dict_int(a, "health", 0), 5);
  EXPECT_EQ(dict_int(a, "base_health", 0), 5);
  EXPECT_EQ(dict_int(a, "max_health", 0), 5);
  EXPECT_EQ(a["keep_me"]["x"], 1);
  EXPECT_EQ(cell("card_a", Col::TOTAL), "8");
  row("card_a")->setData(Col::ATK, Qt::EditRole, 6);
  EXPECT_EQ(dict_int(card("card_a"), "base_attack", 0), 6);
  EXPECT_TRUE(marked("card_a", Col::HP));
  EXPECT_TRUE(marked("card_a", Col::ATK));
  // Two cells of one card are one changed card.
  EXPECT_EQ(tab->counter_label()->text(), "1 unsaved change");
}

TEST_F(AdminBalanceTest, TierAndNumbersOutsideTheirRangeAreRefused) {
  write(AdminPanel::RULES_PATH, R"({"tavern_upgrade_costs": [0, 4, 6, 8]})");
  open_balance();
  // Four upgrade costs make four tiers, and the filter then has five entries with "All". The rules
  // file is written before the panel opens.
  EXPECT_EQ(tab->max_tier(), 4);
  EXPECT_EQ(tab->tier_box()->count(), 5);
  struct Case {
    int column;
    int value;
  };
  for (const Case& c : {Case{Col::TIER, 5}, Case{Col::TIER, 0}, Case{Col::COST, -1}, Case{Col::XP, -3}}) {
    // The spin box could not produce these numbers, so setting the data directly reaches the check
    // that stands behind it.
    row("card_b")->setData(c.column, Qt::EditRole, c.value);
    settle();
    EXPECT_EQ(dict_int(card("card_b"), "tier", 0), 2);
    EXPECT_EQ(dict_int(card("card_b"), "cost", 0), 3);
    // A refused value must leave the cell too, not just the record: tier goes back to 2, cost to
    // 3, and XP to 0 because the card has none stored.
    EXPECT_EQ(row("card_b")->data(c.column, Qt::EditRole).toInt(), c.column == Col::TIER ? 2 : (c.column == Col::COST ? 3 : 0));
    EXPECT_FALSE(marked("card_b", c.column));
  }
  EXPECT_EQ(tab->counter_label()->text(), "0 unsaved changes");
  row("card_b")->setData(Col::TIER, Qt::EditRole, 4);
  // 4 is the highest tier here and is accepted, so the limit itself is inside the range.
  EXPECT_EQ(dict_int(card("card_b"), "tier", 0), 4);
  // The editor itself offers only the tiers there are.
  click_cell("card_b", Col::TIER);
  QTest::keyClick(tab->table(), Qt::Key_F2);
  auto* spin = tab->table()->findChild<QSpinBox*>("BalanceCellEditor");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 1);
  EXPECT_EQ(spin->maximum(), 4);
  EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
  QTest::keyClick(spin, Qt::Key_Escape);
}

TEST_F(AdminBalanceTest, UntickingSoldByMouseTakesTheCardOutOfTheTavern) {
  open_balance();
  click_cell("card_d", Col::SOLD);
  // The column is the inverse of the key: an unticked box is stored as not_sold_in_tavern true.
  EXPECT_TRUE(dict_bool(card("card_d"), "not_sold_in_tavern", false));
  EXPECT_EQ(row("card_d")->checkState(Col::SOLD), Qt::Unchecked);
  EXPECT_TRUE(marked("card_d", Col::SOLD));
  EXPECT_EQ(tab->counter_label()->text(), "1 unsaved change");
}

TEST_F(AdminBalanceTest, TheKeywordPopupKeepsOtherTagsInOrder) {
  open_balance();
  click_cell("card_a", Col::KEYWORDS);
  QFrame* popup = tab->keyword_popup();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->size(), QSize(260, 360));
  EXPECT_TRUE(tab->keyword_box("defender")->isChecked());
  EXPECT_TRUE(tab->keyword_box("poison")->isChecked());
  EXPECT_FALSE(tab->keyword_box("cleave")->isChecked());
  EXPECT_EQ(tab->keyword_box("inspiration")->text(), "Inspiration (2 attacks)");
  tick("defender");
  // The keywords that are ticked come first and the other tags follow: from defender, machine,
  // poison, removing defender leaves poison ahead of machine, which the popup has no say over.
  EXPECT_EQ(card("card_a")["tags"], Dict::parse(R"(["poison", "machine"])"));
  EXPECT_EQ(cell("card_a", Col::KEYWORDS), "poison, machine");
  EXPECT_TRUE(marked("card_a", Col::KEYWORDS));
  tick("cleave");
  // Keywords are not written in the order they were ticked: cleave was ticked last and still comes
  // before poison.
  EXPECT_EQ(card("card_a")["tags"], Dict::parse(R"(["cleave", "poison", "machine"])"));
  QTest::mouseClick(popup->findChild<QPushButton*>("KeywordDone"), Qt::LeftButton);
  EXPECT_FALSE(popup->isVisible());
  // Enter on a row opens the popup for that row's card.
  click_cell("card_b", Col::NAME);
  QTest::keyClick(tab->table(), Qt::Key_Return);
  settle();
  ASSERT_TRUE(popup->isVisible());
  // The same popup now serves card_b, so its boxes must have been set from that card; a poison
  // tick left over from card_a would show here.
  EXPECT_FALSE(tab->keyword_box("poison")->isChecked());
  tick("swift");
  EXPECT_EQ(card("card_b")["tags"], Dict::parse(R"(["swift"])"));
  // Edits made since the popup moved to card_b must not reach the card it served before.
  EXPECT_EQ(card("card_a")["tags"], Dict::parse(R"(["cleave", "poison", "machine"])"));
  // A press elsewhere on the table closes it; a double click on a number
  // cell opens it for that row instead of editing the number.
  click_cell("card_b", Col::NAME);
  EXPECT_FALSE(popup->isVisible());
  // The first click of the two selects the row, the second is the double click.
  click_cell("card_d", Col::COST);
  QTest::mouseDClick(tab->table()->viewport(), Qt::LeftButton, {}, cell_point("card_d", Col::COST));
  settle();
  EXPECT_TRUE(popup->isVisible());
  // A double click must not also start the number editor, which would leave two ways of editing
  // open at once.
  EXPECT_EQ(tab->table()->findChild<QSpinBox*>("BalanceCellEditor"), nullptr);
  tick("defender");
  EXPECT_EQ(card("card_d")["tags"], Dict::parse(R"(["defender"])"));
  EXPECT_EQ(dict_int(card("card_d"), "cost", 0), 3);
  popup->hide();
}

TEST_F(AdminBalanceTest, RevertRestoresEveryEditedCardAndTheCardsTabFollows) {
  open_balance();
  type_number("card_b", Col::COST, 7);
  click_cell("card_a", Col::KEYWORDS);
  tick("defender");
  tab->keyword_popup()->hide();
  // An edit the table does not know of.
  panel->current_cards[static_cast<size_t>(index_of(panel, "card_a"))]["abilities"] = Dict::parse(R"([{"trigger": "ON_DEATH"}])");
  // The abilities were changed directly in the record of card_a, which was already counted for its
  // tags, so the count stays at card_a and card_b.
  EXPECT_EQ(tab->counter_label()->text(), "2 unsaved changes");
  panel->cards_tab()->select_card(index_of(panel, "card_b"));
  QTest::mouseClick(tab->revert_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(dict_int(card("card_b"), "cost", 0), 3);
  EXPECT_EQ(card("card_a")["tags"], Dict::parse(R"(["defender", "machine", "poison"])"));
  // Revert puts back the fields the table edits, not the whole record, so a change made elsewhere
  // to the same card survives.
  EXPECT_EQ(card("card_a")["abilities"], Dict::parse(R"([{"trigger": "ON_DEATH"}])"));
  EXPECT_EQ(tab->counter_label()->text(), "0 unsaved changes");
  EXPECT_FALSE(marked("card_b", Col::COST));
  EXPECT_FALSE(tab->hint_line()->isVisible());
  // The card open in the Cards tab stays selected through the revert.
  EXPECT_EQ(panel->cards_tab()->card_id_field()->text(), "card_b");
}

TEST_F(AdminBalanceTest, LeavingTheTabKeepsTheEditButClearsTheMarks) {
  open_balance();
  type_number("card_b", Col::COST, 5);
  QTabBar* bar = panel->tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  settle();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(BALANCE_TAB).center());
  settle();
  // The edit lives in the panel's record and outlasts the tab change. Coming back starts from a
  // new baseline, so 5 now counts as unchanged although nothing was saved from this tab.
  EXPECT_EQ(dict_int(card("card_b"), "cost", 0), 5);
  EXPECT_FALSE(marked("card_b", Col::COST));
  EXPECT_EQ(tab->counter_label()->text(), "0 unsaved changes");
}

TEST_F(AdminBalanceTest, SaveWritesTheEditOfTheCardOpenInTheCardsTab) {
  open_balance();
  // With card_b open, the Cards tab's form holds its values too. A form still showing cost 3 would
  // overwrite the table's 6 if it were collected during the save.
  panel->cards_tab()->select_card(index_of(panel, "card_b"));
  type_number("card_b", Col::COST, 6);
  QTest::mouseClick(tab->save_button(), Qt::LeftButton);
  settle();
  Dict written;
  // Reads the file back from disk, since the panel's records would show 6 even if nothing had been
  // written.
  ASSERT_TRUE(parse_dict(read(AdminPanel::CARDS_PATH), written));
  bool found = false;
  for (const Dict& c : written)
    if (c["id"] == "card_b") {
      found = true;
      EXPECT_EQ(c["cost"], 6);
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(tab->counter_label()->text(), "0 unsaved changes");
  EXPECT_FALSE(marked("card_b", Col::COST));
  EXPECT_TRUE(tab->hint_line()->isVisible());
  EXPECT_EQ(tab->hint_line()->text(), BalanceTableTab::SAVED_HINT);
  // The count covers the whole file, including card_pot, which the table does not show.
  EXPECT_EQ(panel->status_text(), "Saved 5 cards to JSON.");
  EXPECT_EQ(dict_int(card("card_b"), "cost", 0), 6);
}

TEST_F(AdminBalanceTest, AFailedSaveKeepsTheBaselineMarksAndCounter) {
  open_balance();
  type_number("card_b", Col::COST, 6);
  // The card file's place taken by a folder: the write cannot succeed.
  std::filesystem::remove(file(AdminPanel::CARDS_PATH));
  // The folder inside keeps the obstacle from being empty, so it cannot be removed like an empty
  // directory either.
  std::filesystem::create_directories(file(AdminPanel::CARDS_PATH) + "/inside");
  QTest::mouseClick(tab->save_button(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(panel->status_text().startsWith("Failed to open JSON for writing")) << panel->status_text().toStdString();
  // The baseline moves on a successful save alone. Otherwise the edit would look saved while the
  // file lacks it.
  EXPECT_EQ(tab->counter_label()->text(), "1 unsaved change");
  EXPECT_TRUE(marked("card_b", Col::COST));
  EXPECT_TRUE(tab->save_button()->isEnabled());
  EXPECT_FALSE(tab->hint_line()->isVisible());
  EXPECT_EQ(dict_int(card("card_b"), "cost", 0), 6);
}

// Pictures of the tab over the packaged cards and the pack's own report.
TEST_F(AdminBalanceTest, ShotsWithThePackagedReport) {
  // copy_file does not create the folders above its target.
  std::filesystem::create_directories(file("docs"));
  std::filesystem::copy_file(std::filesystem::path(QUORVAL_CONTENT) / BalanceTableTab::REPORT_PATH,
                             file(BalanceTableTab::REPORT_PATH));
  open_balance(false);
  EXPECT_FALSE(tab->report_stale());
  EXPECT_TRUE(tab->report_line()->text().startsWith("report: "));
  EXPECT_GT(tab->table()->topLevelItemCount(), 50);
  int with_rates = 0;
  for (int i = 0; i < tab->table()->topLevelItemCount(); ++i)
    if (tab->table()->topLevelItem(i)->text(Col::WIN) != "—") ++with_rates;
  // Guards against a report whose ids no longer match the cards: the table would still fill, but
  // with dashes.
  EXPECT_GT(with_rates, 30);
  click_header(Col::WIN);
  click_header(Col::WIN);
  // Two clicks have sorted the rates downwards, so the edited row is the top one and its mark
  // falls within the picture.
  type_number(tab->shown_ids().front(), Col::COST, 9);
  save_admin_shots(window, "admin_balance");
  // The keyword panel over the table, opened from a card's keywords cell.
  window.resize(1280, 720);
  settle();
  click_cell(tab->shown_ids()[2], Col::KEYWORDS);
  ASSERT_TRUE(tab->keyword_popup()->isVisible());
  // The popup's geometry is in its parent's coordinates; lying inside the tab means that no edge
  // of it is cut off at this window size.
  EXPECT_TRUE(tab->rect().contains(tab->keyword_popup()->geometry()));
  const QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QString(QUORVAL_SHOTS_DIR "/admin-shots"));
  EXPECT_TRUE(window.grab().save(dir + "/admin_balance_keywords_1280x720.png"));
}

}  // namespace
