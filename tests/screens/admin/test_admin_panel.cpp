// The admin panel's shell, its card file and leaving it.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "admin_test_env.h"
#include "core/dict.h"
#include "model/data/card_file_form.h"
#include "screens/admin/card_text_editor.h"
#include "screens/admin/admin_cards_tab.h"

namespace fs = std::filesystem;

namespace {

// Answers the next modal question with the given button once it is up.
void answer_next_question(QMessageBox::StandardButton button, bool* asked) {
  // A modal question runs its own event loop, so code after the click that opens it would wait for
  // an answer. The zero timer fires inside that loop, which is why this has to be called before
  // the click.
  QTimer::singleShot(0, [button, asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // With no question up, asked stays false and the caller can tell that none appeared.
    if (!box) return;
    *asked = true;
    // Pressing the button closes the box and lets the waiting save go on with that answer.
    box->button(button)->click();
  });
}

}  // namespace

// Checks the state right after opening, before any input: the loaded lists, the first tab, the
// text language and an unchanged card file.
TEST_F(AdminPanelTest, OpensOnTheCardsTabWithTheCardsLoadedAndNoCardSelected) {
  AdminPanel* panel = open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->objectName(), "AdminPanel");
  EXPECT_EQ(panel->geometry(), window.rect());
  ASSERT_EQ(panel->tabs()->count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(panel->tabs()->tabText(i), AdminPanel::TAB_TITLES[i]);
  EXPECT_EQ(panel->tabs()->currentIndex(), 0);
  EXPECT_EQ(panel->selected_card_index, -1);
  EXPECT_EQ(panel->current_cards.size(), cards.all_cards().size());
  EXPECT_EQ(panel->status_text(), QString("Loaded %1 cards from JSON.").arg(cards.all_cards().size()));
  // One row per card, under its faction's header.
  int card_rows = 0;
  // Faction headers share the list and give a negative card index, so adding up the comparison
  // counts the card rows alone.
  for (int row = 0; row < panel->cards_tab()->card_list()->count(); ++row) card_rows += panel->cards_tab()->card_index_of_row(row) >= 0;
  EXPECT_EQ(card_rows, static_cast<int>(panel->current_cards.size()));
  EXPECT_EQ(panel->current_factions.size(), factions.all_factions().size());
  EXPECT_FALSE(panel->current_heroes.empty());
  // The text language starts as the primary one, listed first.
  EXPECT_EQ(panel->text_language(), "ru");
  EXPECT_EQ(panel->language_box()->currentData().toString(), "ru");
  EXPECT_EQ(panel->language_box()->currentText(), "Русский (ru)");
  // Loading on opening must not count as a change, or every visit would write the file on leaving.
  EXPECT_FALSE(panel->cards_tab()->cards_changed());
}

TEST_F(AdminPanelTest, BackLeavesAnUnchangedCardFileAloneAndWritesAChangedOne) {
  // The pack's file is not in the editor's form: an unneeded write would show.
  const std::string packaged = read(AdminPanel::CARDS_PATH);
  // The time is compared as well as the text, since a rewrite with the same bytes would show only
  // there.
  const auto written_at = fs::last_write_time(file(AdminPanel::CARDS_PATH));
  AdminPanel* panel = open();
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(scenes.current_scene()->objectName(), "MainMenuUI");
  EXPECT_EQ(read(AdminPanel::CARDS_PATH), packaged);
  EXPECT_EQ(fs::last_write_time(file(AdminPanel::CARDS_PATH)), written_at);

  panel = open();
  const std::string content_before = version.content_version();
  // Set directly in the working copy, without an editor field, so the change has to be found from
  // the list itself.
  panel->current_cards[0]["cost"] = 7;
  EXPECT_TRUE(panel->cards_tab()->cards_changed());
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(scenes.current_scene()->objectName(), "MainMenuUI");
  const std::string written = read(AdminPanel::CARDS_PATH);
  EXPECT_NE(written, packaged);
  Dict list;
  ASSERT_TRUE(parse_dict(written, list));
  EXPECT_EQ(list[0]["cost"], 7);
  // The running game has the new cards and the content version follows them.
  EXPECT_EQ(cards.get_card(list[0]["id"].get<std::string>())->cost, 7);
  EXPECT_NE(version.content_version(), content_before);
}

TEST_F(AdminPanelTest, AFailedSaveOnLeavingKeepsThePanelOpenWithTheError) {
  AdminPanel* panel = open();
  // A file where the target's folder should be: the write cannot happen.
  ASSERT_TRUE(FileIO::write_atomic(file("blocked"), "x"));
  // The path goes through "blocked", which is a plain file, so no folder can be made there.
  panel->cards_tab()->cards_json_path = "blocked/cards.json";
  panel->current_cards[0]["cost"] = 7;
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  ASSERT_EQ(scenes.current_scene(), panel);
  EXPECT_TRUE(panel->status_text().startsWith("Failed to open JSON for writing (editor-only for " + QString::fromStdString(root) + "/)."))
      << panel->status_text().toStdString();
  // The failed save leaves the change marked and the cost at 7, so nothing is lost and leaving can
  // be tried again.
  EXPECT_TRUE(panel->cards_tab()->cards_changed());
  EXPECT_EQ(panel->current_cards[0]["cost"], 7);
}

TEST_F(AdminPanelTest, AnUnreadableCardFileIsNeverReplacedOnLeavingAndSaveAsksFirst) {
  // Valid JSON but with an object at the root where a list is expected; the file counts as
  // unreadable all the same.
  const std::string not_a_list = "{\"id\": \"card_hum_militia\"}\n";
  ASSERT_TRUE(FileIO::write_atomic(file(AdminPanel::CARDS_PATH), not_a_list));
  AdminPanel* panel = open();
  EXPECT_EQ(panel->status_text(), "Expected a JSON array at root.");
  EXPECT_TRUE(panel->current_cards.empty());
  EXPECT_TRUE(panel->cards_tab()->cards_file_unreadable());
  // Gives the working copy something to save, so leaving without a write is not just the result of
  // an empty list.
  panel->current_cards.push_back(Dict{{"id", "card_new"}});

  // Save, declined: nothing written, and the answer says so.
  bool asked = false;
  // Queued before the click because the question holds up mouseClick until it is answered.
  answer_next_question(QMessageBox::Cancel, &asked);
  QTest::mouseClick(panel->cards_tab()->save_cards_button(), Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_EQ(read(AdminPanel::CARDS_PATH), not_a_list);
  EXPECT_EQ(panel->status_text(), "Save cancelled: the unreadable card file was left as it is.");

  // Leaving asks nothing and writes nothing.
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(scenes.current_scene()->objectName(), "MainMenuUI");
  EXPECT_EQ(read(AdminPanel::CARDS_PATH), not_a_list);

  // Save, confirmed: the editor's list replaces the file.
  panel = open();
  panel->current_cards.push_back(Dict{{"id", "card_new"}});
  asked = false;
  answer_next_question(QMessageBox::Save, &asked);
  // Called directly instead of through the button to get the result: true means the confirmed
  // write went through.
  EXPECT_TRUE(panel->cards_tab()->save_cards_json());
  EXPECT_TRUE(asked);
  // The whole file is compared: it holds only the new card, in the editor's form, with nothing
  // left of the old text.
  EXPECT_EQ(read(AdminPanel::CARDS_PATH), CardFileForm::file_text({Dict{{"id", "card_new"}}}));
  // A successful write clears the mark, as the file now holds a proper list.
  EXPECT_FALSE(panel->cards_tab()->cards_file_unreadable());
}

TEST_F(AdminPanelTest, LoadFailuresLeaveTheWorkingCopyAndSayWhy) {
  AdminPanel* panel = open();
  const size_t loaded = panel->current_cards.size();
  struct Case {
    const char* name;
    // Puts the file into the state to be tested; it captures the path by reference, so the cases
    // must not outlive the test.
    std::function<void()> break_file;
    QString status;
  };
  const std::string path = file(AdminPanel::CARDS_PATH);
  // The order matters, as each case starts from what the one before left: the folder takes the
  // place of the broken file, and the last case removes that empty folder.
  const Case cases[] = {
      {"object root", [&] { FileIO::write_atomic(path, "{}"); }, "Expected a JSON array at root."},
      {"not JSON", [&] { FileIO::write_atomic(path, "[{"); }, "Expected a JSON array at root."},
      {"a folder", [&] { fs::remove(path); fs::create_directory(path); }, "Failed to open JSON for reading."},
      {"missing", [&] { fs::remove(path); }, "JSON not found at data/cards.json"},
  };
  for (const Case& c : cases) {
    c.break_file();
    QTest::mouseClick(panel->cards_tab()->load_cards_button(), Qt::LeftButton);
    EXPECT_EQ(panel->status_text(), c.status) << c.name;
    // The same panel goes through all four failures, so the cards loaded at the start must still
    // be there after each.
    EXPECT_EQ(panel->current_cards.size(), loaded) << c.name;
  }
}

TEST_F(AdminPanelTest, SavingElsewhereNeitherReloadsTheCatalogueNorWritesTexts) {
  AdminPanel* panel = open();
  const std::string content_before = version.content_version();
  const std::string locale_before = read("data/locale/ru.json");
  const std::string first_id = panel->current_cards[0].value("id", "");
  const int cost = cards.get_card(first_id)->cost;
  // One more than the running game's cost, so the two are sure to differ whatever the packaged
  // value is.
  panel->current_cards[0]["cost"] = cost + 1;
  // Changes the text in the current language, Russian, in memory only; the locale file is compared
  // below.
  panel->_loc_set("card." + first_id + ".lore", "Новая история");
  // Sends the save to another file, and the write makes the missing exports folder; clearing the
  // path later brings back the packaged file.
  panel->cards_tab()->cards_json_path = "exports/cards.json";
  ASSERT_TRUE(panel->cards_tab()->save_cards_json());
  EXPECT_EQ(panel->status_text(), QString("Saved %1 cards to JSON.").arg(panel->current_cards.size()));
  EXPECT_TRUE(FileIO::exists(file("exports/cards.json")));
  EXPECT_EQ(cards.get_card(first_id)->cost, cost);
  EXPECT_EQ(read("data/locale/ru.json"), locale_before);
  EXPECT_EQ(version.content_version(), content_before);
  // The text is still marked as unsaved, which lets the later save of the packaged file write it.
  EXPECT_EQ(panel->changed_languages(), std::set<std::string>{"ru"});
  // The packaged file: all three happen.
  panel->cards_tab()->cards_json_path.clear();
  ASSERT_TRUE(panel->cards_tab()->save_cards_json());
  EXPECT_EQ(cards.get_card(first_id)->cost, cost + 1);
  EXPECT_NE(read("data/locale/ru.json"), locale_before);
  // The marks are cleared once the locale file has been written.
  EXPECT_TRUE(panel->changed_languages().empty());
  EXPECT_NE(version.content_version(), content_before);
}

TEST_F(AdminPanelTest, DrivenByMouseAndKeyboard) {
  AdminPanel* panel = open();
  // Tabs by clicking their titles.
  QTabBar* bar = panel->tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
  EXPECT_EQ(panel->tabs()->currentIndex(), 4);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(panel->tabs()->currentIndex(), 0);
  // A card picked in the list fills the editor.
  QListWidget* list = panel->cards_tab()->card_list();
  const int index = 2;
  // Faction headers shift the rows, so the card's index is turned into its row before the click.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(panel->cards_tab()->card_row_of(index))).center());
  ASSERT_EQ(panel->selected_card_index, index);
  const std::string id = panel->current_cards[index].value("id", "");
  EXPECT_EQ(panel->cards_tab()->card_id_field()->text().toStdString(), id);
  EXPECT_EQ(panel->cards_tab()->text_editor()->name().toStdString(), i18n->get_text_in("ru", "card." + id + ".name"));
  // Typing a name stores it as it is typed.
  QLineEdit* name = panel->cards_tab()->text_editor()->name_field();
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, "Watchman");
  // No Enter was pressed: a name is stored with each key, unlike the id below.
  EXPECT_EQ(i18n->get_text_in("ru", "card." + id + ".name"), "Watchman");
  EXPECT_EQ(panel->changed_languages(), std::set<std::string>{"ru"});
  // The id edit is taken with Enter; the texts go along.
  QLineEdit* id_field = panel->cards_tab()->card_id_field();
  id_field->setFocus();
  id_field->selectAll();
  QTest::keyClicks(id_field, "card_watchman");
  EXPECT_EQ(panel->current_cards[index].value("id", ""), id);  // not yet
  QTest::keyClick(id_field, Qt::Key_Return);
  EXPECT_EQ(panel->current_cards[index].value("id", ""), "card_watchman");
  // The texts move to keys with the new id, so the typed name is found there and the old key gives
  // an empty string.
  EXPECT_EQ(i18n->get_text_in("ru", "card.card_watchman.name"), "Watchman");
  EXPECT_EQ(i18n->get_text_in("ru", "card." + id + ".name"), "");
  // The language list by keyboard: the next language shows its own name.
  QComboBox* languages = panel->language_box();
  languages->setFocus();
  // Down in a closed drop-down picks the next entry as a user's choice. Russian is listed first,
  // so one step leads to English.
  QTest::keyClick(languages, Qt::Key_Down);
  EXPECT_EQ(panel->text_language(), "en");
  EXPECT_EQ(panel->cards_tab()->text_editor()->name(), QString::fromStdString(i18n->get_text_in("en", "card.card_watchman.name")));
  // Back with the mouse writes what changed and shows the menu.
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(scenes.current_scene()->objectName(), "MainMenuUI");
  // The quotes make this match the whole id, so a longer id that merely contains it would not
  // pass.
  EXPECT_NE(read(AdminPanel::CARDS_PATH).find("\"card_watchman\""), std::string::npos);
  EXPECT_NE(read("data/locale/ru.json").find("\"card.card_watchman.name\": \"Watchman\""), std::string::npos);
}
