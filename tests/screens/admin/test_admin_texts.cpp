// Texts edited one language at a time: where they are stored, when they move
// with a card, the lore counter and the composed rules text beside them.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "admin_test_env.h"
#include "screens/admin/admin_card_art_entry.h"
#include "screens/admin/balance_table_tab.h"
#include "screens/admin/card_text_editor.h"
#include "screens/card/card_ui.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_card_art_tab.h"

namespace {

// Builds the i18n key of one card text: key("lore", "card_hum_archer") gives
// "card.card_hum_archer.lore". The kind of text comes first and the id second, the reverse of
// their order in the key, and two swapped literals would still compile.
std::string key(const char* what, const std::string& id) { return "card." + id + "." + what; }

}  // namespace

// Renames a card through commit_card_id and follows its texts: a snapshot of three texts in two
// languages is taken first, then each must be found under the new id and gone from the old one.
TEST_F(AdminPanelTest, ACommittedIdEditMovesTheTextsOfEveryLanguage) {
  AdminPanel* panel = open();
  const int index = index_of(panel, "card_hum_archer");
  ASSERT_GE(index, 0);
  // Set before the card is selected and before the snapshot, so the English ability is one of the
  // texts that has to move.
  i18n->set_text("en", key("ability", "card_hum_archer"), "Shoots first.");
  panel->cards_tab()->select_card(index);
  std::map<std::string, std::map<std::string, std::string>> before;
  for (const char* lang : {"ru", "en"})
    for (const char* what : {"name", "lore", "ability"}) before[lang][what] = i18n->get_text_in(lang, key(what, "card_hum_archer"));
  // An empty text would match an empty text after the move, so at least one text of each language
  // must hold something for the comparison to mean anything.
  ASSERT_FALSE(before["ru"]["name"].empty());
  ASSERT_FALSE(before["en"]["lore"].empty());

  // The blanks around the new id are dropped: the card and the text owner below both carry
  // "card_hum_bowman" without them.
  ASSERT_TRUE(panel->cards_tab()->commit_card_id(index, " card_hum_bowman "));
  EXPECT_EQ(panel->current_cards[static_cast<size_t>(index)]["id"], "card_hum_bowman");
  EXPECT_EQ(panel->cards_tab()->text_owner(), "card_hum_bowman");
  for (const char* lang : {"ru", "en"}) {
    for (const char* what : {"name", "lore", "ability"}) {
      EXPECT_EQ(i18n->get_text_in(lang, key(what, "card_hum_bowman")), before[lang][what]) << lang << what;
      // A key with no text reads as "", so this shows that the texts were moved and not copied.
      EXPECT_EQ(i18n->get_text_in(lang, key(what, "card_hum_archer")), "") << lang << what;
    }
  }
  EXPECT_EQ(panel->changed_languages(), (std::set<std::string>{"en", "ru"}));
  // The editor keeps showing the texts, now for the new id.
  EXPECT_EQ(panel->cards_tab()->text_editor()->name().toStdString(), before["ru"]["name"]);
}

// Covers both refusals, an id that is taken and an empty one, by calling commit_card_id and then
// by typing into the id field. Whole tables are compared, so a text moved under any key would
// show.
TEST_F(AdminPanelTest, AnIdAnotherCardUsesIsRefusedAndNoTextsMove) {
  AdminPanel* panel = open();
  const int archer = index_of(panel, "card_hum_archer");
  ASSERT_GE(index_of(panel, "card_hum_militia"), 0);
  panel->cards_tab()->select_card(archer);
  const Dict ru_before = i18n->get_table("ru");
  const Dict en_before = i18n->get_table("en");
  for (const std::string taken : {"card_hum_militia", ""}) {
    EXPECT_FALSE(panel->cards_tab()->commit_card_id(archer, taken)) << taken;
    EXPECT_EQ(panel->current_cards[static_cast<size_t>(archer)]["id"], "card_hum_archer");
    EXPECT_EQ(i18n->get_table("ru"), ru_before);
    EXPECT_EQ(i18n->get_table("en"), en_before);
    EXPECT_TRUE(panel->changed_languages().empty());
  }
  // Read after the loop, so this is the message of the last case, the empty id.
  EXPECT_EQ(panel->status_text(), "A card id cannot be empty; 'card_hum_archer' keeps its id.");
  // Through the field: a taken id typed and entered is put back.
  QLineEdit* field = panel->cards_tab()->card_id_field();
  // setText does not emit editingFinished by itself; Qt does that on Return or on loss of focus,
  // so the signal is emitted by hand.
  field->setText("card_hum_militia");
  Q_EMIT field->editingFinished();
  EXPECT_EQ(field->text(), "card_hum_archer");
  EXPECT_TRUE(panel->status_text().startsWith("The id 'card_hum_militia' is already used by another card"));
  EXPECT_EQ(i18n->get_table("ru"), ru_before);
}

TEST_F(AdminPanelTest, TextsAreStoredInTheTextLanguageOnlyAndOnlyWhenTheyDiffer) {
  AdminPanel* panel = open();
  const int index = index_of(panel, "card_hum_archer");
  panel->cards_tab()->select_card(index);
  const std::string en_lore = i18n->get_text_in("en", key("lore", "card_hum_archer"));
  // The English lore must exist, or finding it unchanged after the Russian one is cleared would
  // prove nothing.
  ASSERT_FALSE(en_lore.empty());
  // The same text again marks nothing.
  panel->_loc_set(key("name", "card_hum_archer"), i18n->get_text_in("ru", key("name", "card_hum_archer")));
  EXPECT_TRUE(panel->changed_languages().empty());
  // Clearing the lore removes the key of the text language only.
  panel->cards_tab()->text_editor()->lore_field()->setPlainText("   ");
  // Three blanks count as no text: the key itself goes, instead of staying with an empty value. No
  // store call is made in between, so changing the field is enough to reach the table.
  EXPECT_FALSE(i18n->has_key(key("lore", "card_hum_archer"), "ru"));
  EXPECT_EQ(i18n->get_text_in("en", key("lore", "card_hum_archer")), en_lore);
  EXPECT_EQ(panel->changed_languages(), std::set<std::string>{"ru"});
}

// Types a Russian name, switches to English without saving, and expects the typed name under the
// Russian key while the editor already shows the English one. The edit has to be stored before the
// text language changes, or it would be lost or land in English.
TEST_F(AdminPanelTest, SwitchingTheTextLanguageKeepsTheUnsavedEditInTheOldLanguage) {
  AdminPanel* panel = open();
  panel->cards_tab()->select_card(index_of(panel, "card_hum_archer"));
  panel->cards_tab()->text_editor()->name_field()->setText("Лучник-новобранец");
  const int en = panel->language_box()->findData("en");
  ASSERT_GE(en, 0);
  panel->language_box()->setCurrentIndex(en);
  // The handler is called directly after the box is moved, so the outcome does not hang on which
  // signal of the box leads to it.
  panel->_on_text_language_selected(en);
  EXPECT_EQ(i18n->get_text_in("ru", key("name", "card_hum_archer")), "Лучник-новобранец");
  EXPECT_EQ(panel->cards_tab()->text_editor()->name().toStdString(), i18n->get_text_in("en", key("name", "card_hum_archer")));
  EXPECT_EQ(panel->status_text(), "Editing texts in 'en'.");
  // The list shows the names of the new language.
  EXPECT_EQ(panel->cards_tab()->card_list()->item(panel->cards_tab()->card_row_of(index_of(panel, "card_hum_archer")))->text(),
            "    " + QString::fromStdString(i18n->get_text_in("en", key("name", "card_hum_archer"))));
}

TEST(CardTextEditor, TheLoreCounterTurnsRedAboveTheLimit) {
  struct Case {
    int length;
    const char* text;
    bool red;
  };
  // 260 is still allowed and 261 is the first length shown as over, so the limit is inclusive. The
  // zero case holds nothing but blanks.
  const Case cases[] = {{261, "261 / 260 characters", true}, {260, "260 / 260 characters", false}, {0, "0 / 260 characters", false}};
  CardTextEditor editor;
  for (const Case& c : cases) {
    // Cyrillic letters count once each; the blanks around are not counted.
    editor.lore_field()->setPlainText("  " + QString(c.length, QChar(0x0416)) + "\n");
    EXPECT_EQ(editor.lore_counter()->text(), c.text);
    const QColor expected = c.red ? CardTextEditor::COUNTER_OVER : CardTextEditor::COUNTER_OK;
    // The style sheet is searched for the colour's name, which QColor gives as "#rrggbb"; the rest
    // of the style is left open.
    EXPECT_TRUE(editor.lore_counter()->styleSheet().contains(expected.name())) << c.length;
  }
}

TEST_F(AdminPanelTest, TheComposedRulesTextShowsBesideAnOverride) {
  AdminPanel* panel = open();
  panel->cards_tab()->select_card(index_of(panel, "card_hum_archer"));
  // Taken before an override exists, as the reference for both later checks: equal once the
  // override is typed, different once the text language is English.
  const QString composed = panel->cards_tab()->text_editor()->generated_rules()->text();
  ASSERT_FALSE(composed.isEmpty());
  panel->cards_tab()->text_editor()->override_field()->setPlainText("Только этот текст.");
  EXPECT_EQ(i18n->get_text_in("ru", key("ability", "card_hum_archer")), "Только этот текст.");
  EXPECT_EQ(panel->cards_tab()->text_editor()->generated_rules()->text(), composed);
  // Composed in the text language, without switching the interface's language.
  const std::string interface_language = i18n->current_language();
  int announced = 0;
  // Counts the announcements of an interface language change. The lambda holds a reference to a
  // local counter while the manager belongs to the fixture, so the connection must be cut before
  // the test returns.
  const auto conn = i18n->language_changed.connect([&announced](const std::string&) { ++announced; });
  panel->_on_text_language_selected(panel->language_box()->findData("en"));
  EXPECT_NE(panel->cards_tab()->text_editor()->generated_rules()->text(), composed);
  EXPECT_EQ(i18n->current_language(), interface_language);
  EXPECT_EQ(announced, 0);
  i18n->language_changed.disconnect(conn);
}

TEST_F(AdminPanelTest, WithoutARussianTableTheTextLanguageStaysRussianUntilOneIsChosen) {
  // Every Russian table goes, the story's own folder's included.
  std::vector<std::filesystem::path> russian;
  // Paths are gathered first and removed in a second loop, because it is unspecified whether a
  // directory iterator still reports entries removed while it runs.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(file("data/locale")))
    if (entry.path().filename() == "ru.json") russian.push_back(entry.path());
  for (const auto& path : russian) std::filesystem::remove(path);
  I18nSetup setup;
  setup.locale_dir = file("data/locale");
  setup.settings_path = file("settings.cfg");
  setup.system_locale = SystemLocale::from_name("en_GB");
  // Assigning the new manager destroys the old one, so the pointers to it have to be renewed
  // before open() builds the panel.
  i18n = std::make_unique<I18nManager>(setup);
  // The catalogues and the window read the new texts, not the freed ones.
  factions.set_texts(i18n.get());
  content_scope.refs.i18n = i18n.get();
  AdminPanel* panel = open();
  ASSERT_GE(panel->language_box()->count(), 1);
  // The box and the text language differ here: the box can only offer languages that have a table,
  // so it shows "en" while the panel still edits "ru".
  EXPECT_EQ(panel->language_box()->currentData().toString(), "en");
  EXPECT_EQ(panel->text_language(), "ru");
  // Entry 0 leads to "en", the language the box already shows; choosing it must still switch the
  // text language.
  panel->_on_text_language_selected(0);
  EXPECT_EQ(panel->text_language(), "en");
}

// The editor edits one language while the interface speaks another: the
// Balance rows, the Card Art rows and the card preview show the edited
// language's names and rules, and follow a switch at once.
TEST_F(AdminPanelTest, RowsAndPreviewsShowTheTextLanguageBeingEdited) {
  i18n->set_current_language_quietly("en");
  AdminPanel* panel = open();
  ASSERT_EQ(panel->text_language(), "ru");
  const std::string id = "card_hum_archer";
  const QString ru = QString::fromStdString(i18n->get_text_in("ru", key("name", id)));
  const QString en = QString::fromStdString(i18n->get_text_in("en", key("name", id)));
  ASSERT_FALSE(ru.isEmpty());
  // If both names were equal, each check in the loop below would pass without any row having
  // followed the switch.
  ASSERT_NE(ru, en);
  // The rows may not be there at once, so frames are stepped until the archer's entry exists, with
  // 100 frames as the upper bound.
  panel->card_art_tab()->_rebuild_art_entries();
  while (panel->card_art_tab()->art_entry(QString::fromStdString(id)) == nullptr && frames.frame_count() < 100) frames.step();
  panel->cards_tab()->select_card(index_of(panel, id));
  BalanceTableTab* balance = panel->balance_tab();
  ASSERT_NE(balance, nullptr);
  balance->texts_changed();

  struct Shown {
    const char* lang;
    QString name;
  };
  // Russian, English, then Russian again: the last pass shows that the rows also follow a switch
  // back and do not keep the English names.
  for (const Shown& expected : {Shown{"ru", ru}, Shown{"en", en}, Shown{"ru", ru}}) {
    const int index = panel->language_box()->findData(expected.lang);
    ASSERT_GE(index, 0);
    panel->language_box()->setCurrentIndex(index);
    panel->_on_text_language_selected(index);
    SCOPED_TRACE(expected.lang);
    ASSERT_NE(balance->row_of(id), nullptr);
    EXPECT_EQ(balance->row_of(id)->text(BalanceTableTab::Col::NAME), expected.name);
    // The row's text goes on after the name with two blanks and a bracket. Matching that start
    // rules out a longer name that merely begins the same way, and leaves the bracket's content
    // open.
    EXPECT_TRUE(panel->card_art_tab()->art_entry(QString::fromStdString(id))->name_text().startsWith(expected.name + "  ["));
    EXPECT_EQ(panel->cards_tab()->card_preview()->name_text(), expected.name);
    // The interface language is left as it was.
    EXPECT_EQ(i18n->current_language(), "en");
  }
}
