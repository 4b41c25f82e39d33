// Model headers first: their Signal has a member named like Qt's Q_EMIT macro.
#include "model/data/i18n_manager.h"
// (the Qt side)
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/config_file.h"
#include "core/file_io.h"
#include "screens/shell/language_picker.h"

namespace {
// The temporary folder holds three language tables and, at first, no settings file. Each test
// therefore starts from the system locale and leaves nothing behind for the next.
class LanguagePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    locale = dir.filePath("locale").toStdString();
    settings = dir.filePath("settings.cfg").toStdString();
    FileIO::write_atomic(locale + "/ru.json", R"({"_meta": {"name": "Русский"}, "a": "а"})");
    FileIO::write_atomic(locale + "/en.json", R"({"_meta": {"name": "English"}, "a": "a"})");
    FileIO::write_atomic(locale + "/de.json", R"({"a": "a"})");
    I18nSetup setup;
    setup.locale_dir = locale;
    setup.settings_path = settings;
    // Makes Russian the language in force, which is why the tests expect it in row 0 and treat
    // picking that row as no change.
    setup.system_locale = SystemLocale::from_name("ru_RU.UTF-8");
    i18n = std::make_unique<I18nManager>(setup);
  }
  QTemporaryDir dir;
  std::string locale, settings;
  std::unique_ptr<I18nManager> i18n;
};
}  // namespace

TEST_F(LanguagePickerTest, ListsLanguagesPrimaryFirstAndNamelessByCode) {
  LanguagePicker picker(nullptr, i18n.get());
  ASSERT_EQ(picker.count(), 3);
  EXPECT_EQ(picker.itemText(0), "Русский");
  EXPECT_EQ(picker.code_at(0), "ru");
  EXPECT_EQ(picker.itemText(1), "de");  // no name in its meta data
  EXPECT_EQ(picker.itemText(2), "English");
  EXPECT_EQ(picker.currentIndex(), 0);
}

TEST_F(LanguagePickerTest, PickingSwitchesAndSavesAndFollowsOtherSwitches) {
  LanguagePicker picker(nullptr, i18n.get());
  int changes = 0;
  i18n->language_changed.connect([&](const std::string&) { ++changes; });
  // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the test emits
  // it by hand to act as the user.
  Q_EMIT picker.activated(0);  // the language in force: nothing is called
  EXPECT_EQ(changes, 0);
  Q_EMIT picker.activated(2);
  EXPECT_EQ(i18n->current_language(), "en");
  EXPECT_EQ(changes, 1);
  // A fresh ConfigFile reads the file from disk, so this proves the choice was written and not
  // just kept in memory.
  ConfigFile cfg;
  cfg.load(settings);
  EXPECT_EQ(cfg.get_str("ui", "language"), "en");
  i18n->switch_language("de");  // made elsewhere
  EXPECT_EQ(picker.currentIndex(), 1);
  EXPECT_EQ(picker.count(), 3);
}

TEST_F(LanguagePickerTest, RebuildsWhenTheTablesAreReadAgain) {
  LanguagePicker picker(nullptr, i18n.get());
  // Written after the picker was built: the fourth row can appear only if reload makes the
  // existing picker fill itself again.
  FileIO::write_atomic(locale + "/fr.json", R"({"_meta": {"name": "Français"}, "a": "a"})");
  i18n->reload();
  ASSERT_EQ(picker.count(), 4);
  EXPECT_EQ(picker.itemText(3), "Français");
}
