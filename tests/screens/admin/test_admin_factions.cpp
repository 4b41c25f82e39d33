// The Factions page driven as an editor would: list clicks, typing, the
// buttons; what reaches the faction file, the running catalogue and the texts.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "admin_test_env.h"
#include "core/dict.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_factions_tab.h"

namespace {

// Simulated clicks and key presses drive the page, and the tests then compare the places a faction
// lives: the panel's working copy in current_factions, data/factions.json on disk, the running
// catalogue in factions, and the texts in i18n. Edits change the working copy and texts first; the
// Save button carries them to the file and the catalogue. A typical test opens the page with
// open_factions, shows a faction with click_row, edits through type_into and ends with click on a
// named button.
class AdminFactionsTest : public AdminPanelTest {
 protected:
  AdminPanel* open_factions() {
    AdminPanel* panel = open();
    QTabBar* bar = panel->tabs()->tabBar();
    // The page is reached by position, so index 3 has to follow any change in the tab order.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    settle();
    return panel;
  }
  // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
  // coordinates. The row must exist, so a -1 from row_of is not a usable argument.
  static void click_row(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  static void click(AdminPanel* panel, const char* button) {
    QTest::mouseClick(panel->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // Keys are used because setText does not emit textEdited. Nothing here presses Return, so an id
  // typed this way stays uncommitted until the caller does that or moves the focus away.
  static void type_into(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  // The index serves both as a position in the working copy and as a list row, since the two share
  // one order. Returns -1 when no faction has the id.
  int row_of(AdminPanel* panel, const std::string& id) {
    for (size_t i = 0; i < panel->current_factions.size(); ++i)
      if (panel->current_factions[i].value("id", "") == id) return static_cast<int>(i);
    return -1;
  }
  // Reads the disk, not the panel, so it shows just what a save wrote. EXPECT stands here because
  // ASSERT cannot be used in a function that returns a value.
  Dict file_factions() {
    Dict d;
    EXPECT_TRUE(parse_dict(read("data/factions.json"), d));
    return d;
  }
};

TEST_F(AdminFactionsTest, AnEditedFactionIsSavedWithItsOtherKeysAndReachesTheCatalogueAndTexts) {
  AdminPanel* panel = open_factions();
  EXPECT_EQ(panel->current_factions.size(), 5u);
  const int row = row_of(panel, "undeads");
  click_row(panel->factions_tab()->faction_list(), row);
  EXPECT_EQ(panel->factions_tab()->faction_id_field()->text(), "undeads");
  type_into(panel->factions_tab()->faction_name_field(), "Nightfolk");
  // A check box reacts only over its indicator and label, and the widget may be wider than both,
  // so the click lands 8 px from the left edge instead of at the centre.
  QTest::mouseClick(panel->factions_tab()->faction_selectable_box(), Qt::LeftButton, {}, QPoint(8, panel->factions_tab()->faction_selectable_box()->height() / 2));
  click(panel, "SaveFactionsButton");
  EXPECT_EQ(panel->status_text(), "Saved 5 factions to JSON.");

  const Dict saved = file_factions();
  ASSERT_EQ(saved.size(), 5u);
  const Dict& undeads = saved[static_cast<size_t>(row)];
  // Whole entries are compared: the colour, which no step touched, must survive, and the typed
  // name must not appear, as names live in the locale texts.
  EXPECT_EQ(undeads, (Dict{{"color", "#8e5cc4"}, {"id", "undeads"}, {"selectable", false}}));
  // A faction never shown is written as it was loaded.
  EXPECT_EQ(saved[0], (Dict{{"color", "#3d6fd6"}, {"id", "humans"}, {"selectable", true}}));
  // The fallback is true, so a missing faction or key fails the check instead of passing as false.
  EXPECT_FALSE(dict_bool(factions.get_faction("undeads"), "selectable", true));
  EXPECT_EQ(i18n->get_text_in("ru", "faction.undeads.name"), "Nightfolk");
  // The locale table was written by the save.
  EXPECT_NE(read("data/locale/ru.json").find("Nightfolk"), std::string::npos);
  EXPECT_EQ(panel->factions_tab()->faction_list()->currentRow(), row);
  EXPECT_EQ(panel->factions_tab()->faction_list()->item(row)->text(), "Nightfolk (undeads)");
}

TEST_F(AdminFactionsTest, CreateTakesTheFirstFreeIdAndDeleteNeedsAShownFaction) {
  AdminPanel* panel = open_factions();
  click(panel, "DeleteFactionButton");
  EXPECT_EQ(panel->status_text(), "No faction selected to delete.");
  EXPECT_EQ(panel->current_factions.size(), 5u);

  click_row(panel->factions_tab()->faction_list(), row_of(panel, "neutral"));
  // Takes the number Create would try first: with five factions that is 6, so the new one has to
  // become new_faction_7.
  type_into(panel->factions_tab()->faction_id_field(), "new_faction_6");
  QTest::keyClick(panel->factions_tab()->faction_id_field(), Qt::Key_Return);
  click(panel, "CreateFactionButton");
  ASSERT_EQ(panel->current_factions.size(), 6u);
  EXPECT_EQ(panel->current_factions[5], (Dict{{"id", "new_faction_7"}, {"selectable", true}}));
  EXPECT_EQ(panel->status_text(), "Created new faction at index 5.");
  EXPECT_EQ(panel->factions_tab()->faction_list()->currentRow(), 5);
  EXPECT_EQ(panel->factions_tab()->faction_id_field()->text(), "new_faction_7");

  // Create left the new faction shown, so this deletes that one and the count goes from 6 back to
  // 5.
  click(panel, "DeleteFactionButton");
  EXPECT_EQ(panel->status_text(), "Deleted faction.");
  EXPECT_EQ(panel->current_factions.size(), 5u);
  EXPECT_EQ(panel->factions_tab()->faction_id_field()->text(), "");
  EXPECT_TRUE(panel->factions_tab()->faction_selectable_box()->isChecked());
  // Only the working copy changed.
  EXPECT_EQ(file_factions().size(), 5u);
}

TEST_F(AdminFactionsTest, ACommittedIdMovesTheTextsAndABadIdIsRefusedNamingTheFaction) {
  AdminPanel* panel = open_factions();
  const int row = row_of(panel, "evolphs");
  const std::string ru_name = i18n->get_text_in("ru", "faction.evolphs.name");
  const std::string en_name = i18n->get_text_in("en", "faction.evolphs.name");
  // With an empty name the later comparison would hold even if no text had moved.
  ASSERT_FALSE(ru_name.empty());
  click_row(panel->factions_tab()->faction_list(), row);
  struct Case {
    const char* typed;
    const char* status;
  };
  // The first id belongs to another faction; the second is only blanks, which count as empty. Both
  // times the field must go back to the old id.
  for (const Case& c : {Case{"humans", "The id 'humans' is already used by another faction; 'evolphs' keeps its id and texts."},
                        Case{"  ", "A faction id cannot be empty; 'evolphs' keeps its id."}}) {
    type_into(panel->factions_tab()->faction_id_field(), c.typed);
    QTest::keyClick(panel->factions_tab()->faction_id_field(), Qt::Key_Return);
    EXPECT_EQ(panel->factions_tab()->faction_id_field()->text(), "evolphs") << c.typed;
    EXPECT_EQ(panel->status_text().toStdString(), c.status);
    EXPECT_EQ(panel->current_factions[static_cast<size_t>(row)].value("id", ""), "evolphs");
  }
  type_into(panel->factions_tab()->faction_id_field(), "sylvans");
  // Leaving the field commits too.
  panel->factions_tab()->faction_name_field()->setFocus();
  settle();
  EXPECT_EQ(panel->current_factions[static_cast<size_t>(row)].value("id", ""), "sylvans");
  EXPECT_EQ(i18n->get_text_in("ru", "faction.sylvans.name"), ru_name);
  EXPECT_EQ(i18n->get_text_in("en", "faction.sylvans.name"), en_name);
  // An absent text reads as an empty string, so the old key is gone: the text was moved, not
  // copied.
  EXPECT_EQ(i18n->get_text_in("ru", "faction.evolphs.name"), "");
  EXPECT_EQ(panel->current_factions[static_cast<size_t>(row)].value("color", ""), "#4caf50");
}

TEST_F(AdminFactionsTest, AListWithAnEmptyOrRepeatedIdIsNotSaved) {
  AdminPanel* panel = open_factions();
  const std::string before = read("data/factions.json");
  struct Case {
    const char* id;
    const char* status;
  };
  for (const Case& c : {Case{"", "Factions not saved: Faction 2 of the list has an empty id."},
                        Case{"humans", "Factions not saved: the id 'humans' is used by more than one faction."}}) {
    // Written straight into the working copy, because the id field refuses both values. Index 1 is
    // reported as "Faction 2", counting from one, and 'humans' clashes with the entry at index 0.
    panel->current_factions[1]["id"] = c.id;
    click(panel, "SaveFactionsButton");
    EXPECT_EQ(panel->status_text().toStdString(), c.status);
    EXPECT_EQ(read("data/factions.json"), before);
    EXPECT_EQ(factions.get_ids().size(), 5u);
  }
}

TEST_F(AdminFactionsTest, AFailedWriteLeavesTheCatalogueAndTheLocaleFilesAsTheyWere) {
  AdminPanel* panel = open_factions();
  click_row(panel->factions_tab()->faction_list(), row_of(panel, "humans"));
  QTest::mouseClick(panel->factions_tab()->faction_selectable_box(), Qt::LeftButton, {}, QPoint(8, panel->factions_tab()->faction_selectable_box()->height() / 2));
  type_into(panel->factions_tab()->faction_name_field(), "Crown");
  // Read after the typing and before the save, so a difference later can only come from the save.
  const std::string ru_file = read("data/locale/ru.json");
  // A folder where the file should be: the rename over it fails.
  std::filesystem::remove(file("data/factions.json"));
  std::filesystem::create_directory(file("data/factions.json"));
  click(panel, "SaveFactionsButton");
  EXPECT_EQ(panel->status_text(), QString("Failed to save factions (editor-only for %1/).").arg(dir.path()));
  // The box was unticked in the working copy, yet the catalogue must still say true; the fallback
  // of false makes a lost faction fail too.
  EXPECT_TRUE(dict_bool(factions.get_faction("humans"), "selectable", false));
  EXPECT_EQ(read("data/locale/ru.json"), ru_file);
  // The typed name is still pending, so a later save can write it.
  EXPECT_FALSE(panel->changed_languages().empty());
}

TEST_F(AdminFactionsTest, AMissingFileReloadsTheFiveDefaultsAndSavingWritesThem) {
  AdminPanel* panel = open_factions();
  std::filesystem::remove(file("data/factions.json"));
  click(panel, "ReloadFactionsButton");
  EXPECT_EQ(panel->status_text(), "Loaded 5 factions.");
  ASSERT_EQ(panel->factions_tab()->faction_list()->count(), 5);
  // The file was removed above, so this save has to create it from the defaults.
  click(panel, "SaveFactionsButton");
  const Dict saved = file_factions();
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_EQ(saved[0].value("id", ""), "humans");
}

TEST_F(AdminFactionsTest, TheCardFactionPickerFollowsTheWorkingCopyAndKeepsUnlistedFactions) {
  AdminPanel* panel = open_factions();
  click_row(panel->factions_tab()->faction_list(), row_of(panel, "undeads"));
  click(panel, "DeleteFactionButton");
  QComboBox* picker = panel->cards_tab()->faction_option();
  // Five less the deleted one: the picker follows the working copy without a save.
  EXPECT_EQ(picker->count(), 4);
  panel->tabs()->setCurrentIndex(0);
  const int skeleton = index_of(panel, "card_und_skeleton");
  ASSERT_GE(skeleton, 0);
  panel->cards_tab()->select_card(skeleton);
  EXPECT_EQ(picker->currentText(), "undeads [unlisted]");
  EXPECT_EQ(panel->cards_tab()->_get_selected_faction_id(), "undeads");
  // Shown only, the card keeps its faction; a pick by keyboard changes it.
  EXPECT_EQ(panel->current_cards[static_cast<size_t>(skeleton)]["faction"], "undeads");
  picker->setFocus();
  // Home picks the first entry, humans. A key press counts as a user's choice and emits activated,
  // which setCurrentIndex does not.
  QTest::keyClick(picker, Qt::Key_Home);
  EXPECT_EQ(panel->current_cards[static_cast<size_t>(skeleton)]["faction"], "humans");
  // Older capitalised names resolve to their id.
  panel->cards_tab()->_select_faction_option("Elementals");
  EXPECT_EQ(panel->cards_tab()->_get_selected_faction_id(), "elementals");
  // A blank name falls back to the first entry.
  panel->cards_tab()->_select_faction_option("  ");
  EXPECT_EQ(picker->currentIndex(), 0);
}

TEST_F(AdminFactionsTest, TextsSurviveATextLanguageSwitchAndBack) {
  AdminPanel* panel = open_factions();
  QComboBox* languages = panel->language_box();
  const int ru = languages->findData("ru");
  const int en = languages->findData("en");
  ASSERT_GE(en, 0);
  languages->setCurrentIndex(en);
  // setCurrentIndex alone does not emit activated, so the signal is sent by hand to stand for a
  // user's pick.
  Q_EMIT languages->activated(en);
  click_row(panel->factions_tab()->faction_list(), row_of(panel, "elementals"));
  type_into(panel->factions_tab()->faction_name_field(), "Stormborn");
  panel->factions_tab()->faction_lore_field()->setPlainText("Born of the storm.");
  languages->setCurrentIndex(ru);
  Q_EMIT languages->activated(ru);
  EXPECT_EQ(panel->factions_tab()->faction_name_field()->text().toStdString(), i18n->get_text_in("ru", "faction.elementals.name"));
  EXPECT_NE(panel->factions_tab()->faction_name_field()->text(), "Stormborn");
  // No save happened in between, so the English texts must have been held in memory while Russian
  // was shown.
  languages->setCurrentIndex(en);
  Q_EMIT languages->activated(en);
  EXPECT_EQ(panel->factions_tab()->faction_name_field()->text(), "Stormborn");
  EXPECT_EQ(panel->factions_tab()->faction_lore_field()->toPlainText(), "Born of the storm.");
}

}  // namespace
