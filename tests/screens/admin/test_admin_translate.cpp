// "Translate missing": the real tool run as a child process against the
// loopback stand-in, its key only in the tool's environment, the texts
// locked while it runs, and the editors filled again from what it wrote.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "admin_test_env.h"
#include "core/log.h"
#include "gen_stub.h"
#include "screens/admin/card_text_editor.h"
#include "screens/admin/translation_run.h"
#include "screens/admin/admin_cards_tab.h"

namespace {

class AdminTranslate : public AdminPanelTest {
 protected:
  void SetUp() override {
    AdminPanelTest::SetUp();
    ASSERT_TRUE(stub.start());
    translation.api_url = stub.url(GenStub::TRANSLATE_PATH);
    translation.command = QUORVAL_TRANSLATE_TOOL;
    translation.timeout_seconds = 30;
    secrets.write(TranslationSettings::key_name(translation.api_url), "tr-key-1234");
    log_hook = Log::add_hook([this](LogLevel, const std::string& line) { logged.push_back(line); });
  }
  void TearDown() override {
    Log::remove_hook(log_hook);
    AdminPanelTest::TearDown();
  }
  GenStub stub;
  int log_hook = 0;
  std::vector<std::string> logged;
};

}  // namespace

TEST_F(AdminTranslate, TheToolFillsAMissingKeyAndTheEditorShowsIt) {
  AdminPanel* panel = open();
  const std::string lore_key = "card.card_hum_archer.lore";
  // A new Russian lore with no English one yet, edited in English.
  panel->_on_text_language_selected(panel->language_box()->findData("en"));
  panel->cards_tab()->select_card(index_of(panel, "card_hum_archer"));
  panel->cards_tab()->text_editor()->lore_field()->setPlainText("");
  i18n->set_text("ru", lore_key, "Стреляет первым.");
  panel->_save_locales();
  i18n->save_language("ru");
  ASSERT_TRUE(panel->cards_tab()->text_editor()->lore().isEmpty());

  QSignalSpy done(panel->translation_run(), &TranslationRun::finished);
  QTest::mouseClick(panel->translate_button(), Qt::LeftButton);
  ASSERT_TRUE(panel->translation_running());
  // Locked while it runs, with its progress shown.
  EXPECT_TRUE(panel->cards_tab()->text_editor()->lore_field()->isReadOnly());
  EXPECT_FALSE(panel->language_box()->isEnabled());
  EXPECT_FALSE(panel->cards_tab()->card_list()->isEnabled());
  EXPECT_FALSE(panel->translate_button()->isEnabled());
  EXPECT_FALSE(panel->findChild<QProgressBar*>("TranslationProgress")->isHidden());
  EXPECT_TRUE(panel->status_text().startsWith("Translating missing keys… (quorval-translate)"));

  ASSERT_TRUE(done.wait(30000));
  EXPECT_EQ(done.takeFirst().at(0).toInt(), 0);
  EXPECT_EQ(panel->status_text(),
            "quorval-translate exited with 0. quorval-translate: filled 1 missing and 0 outdated keys in 1 language, 0 failed.");
  // The tables were read again and the editor took the new text.
  EXPECT_EQ(i18n->get_text_in("en", lore_key), "[en] Стреляет первым.");
  EXPECT_EQ(panel->cards_tab()->text_editor()->lore().toStdString(), "[en] Стреляет первым.");
  EXPECT_FALSE(panel->cards_tab()->text_editor()->lore_field()->isReadOnly());
  EXPECT_TRUE(panel->language_box()->isEnabled());
  // A later store keeps the tool's text instead of writing the old one back.
  panel->cards_tab()->store_edited_card();
  EXPECT_EQ(i18n->get_text_in("en", lore_key), "[en] Стреляет первым.");

  // Its progress lines reached the status line as they came.
  EXPECT_NE(std::find(logged.begin(), logged.end(), "AdminPanel: Translating missing keys… (quorval-translate) 1/1"),
            logged.end());
  // The key reached the service in its header and nowhere else.
  const QVector<GenStub::Request> requests = stub.requests_to(GenStub::TRANSLATE_PATH);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tr-key-1234");
  for (const std::string& line : logged) EXPECT_EQ(line.find("tr-key-1234"), std::string::npos) << line;
  EXPECT_FALSE(panel->status_text().contains("tr-key-1234"));
}

TEST_F(AdminTranslate, AToolThatOutlastsItsTimeOutIsStoppedAndTheTextsUnlock) {
  GenStub::Answer held;
  held.hold = true;
  stub.script(GenStub::TRANSLATE_PATH, held);
  i18n->set_text("ru", "card.card_hum_archer.lore", "Новая строка.");
  i18n->set_text("en", "card.card_hum_archer.lore", "");
  i18n->save_language("ru");
  i18n->save_language("en");
  AdminPanel* panel = open();
  QSignalSpy asked(&stub, &GenStub::request_seen);
  QSignalSpy done(panel->translation_run(), &TranslationRun::finished);
  panel->_on_translate_missing();
  ASSERT_TRUE(asked.wait(30000));
  // Nothing happens before the time-out...
  clock.advance(29);
  frames.step();
  EXPECT_TRUE(panel->translation_running());
  // ...and after it the tool is stopped, without any real waiting.
  clock.advance(2);
  frames.step();
  EXPECT_FALSE(panel->translation_running());
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(done.takeFirst().at(0).toInt(), -1);
  EXPECT_EQ(panel->status_text(), "quorval-translate exited with -1. Stopped after 30 s without an answer.");
  EXPECT_TRUE(panel->language_box()->isEnabled());
  stub.release_held();
}

TEST_F(AdminTranslate, AMissingToolOrServiceIsReportedAndNothingRuns) {
  translation.command = QString::fromStdString(root) + "/no-such-tool";
  AdminPanel* panel = open();
  QSignalSpy done(panel->translation_run(), &TranslationRun::finished);
  panel->_on_translate_missing();
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(done.takeFirst().at(0).toInt(), -1);
  EXPECT_EQ(panel->status_text(), "quorval-translate exited with -1. No translation tool was found.");
  EXPECT_TRUE(panel->language_box()->isEnabled());

  scenes.open_main_menu();
  settle();
  translation.api_url.clear();
  panel = open();
  panel->_on_translate_missing();
  EXPECT_FALSE(panel->translation_running());
  EXPECT_EQ(panel->status_text(), "No translation service is set: add api_url under [translation] in art_settings.cfg.");
  EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(AdminTranslate, TheTranslationKeyIsStoredForItsHostOnly) {
  secrets.remove(TranslationSettings::key_name(translation.api_url));
  AdminPanel* panel = open();
  auto* field = panel->findChild<QLineEdit*>("TranslationKeyField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  field->setFocus();
  QTest::keyClicks(field, "typed-key");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(secrets.read("art_settings|translation|127.0.0.1"), QString("typed-key"));
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(panel->status_text(), "Translation key stored for 127.0.0.1.");
  // Another address finds no key.
  EXPECT_FALSE(secrets.read(TranslationSettings::key_name("https://translate.example.org/v1")).has_value());
  for (const char* file : {"art_settings.cfg", "settings.cfg"})
    EXPECT_EQ(FileIO::read(root + "/" + file).data.find("typed-key"), std::string::npos);
}
