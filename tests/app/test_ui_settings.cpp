/*
 * Exercises the settings object through its static interface: defaults, parsing, link cleaning,
 * saving and notification. That state is shared by the whole process, so the fixture resets it
 * before and after a test and points it at a file in a temporary directory. Some tests write the
 * file, reload and read the getters; the last one calls setters and reads the file back.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/ui_settings.h"
#include "core/file_io.h"
#include "core/log.h"

namespace {
class UISettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UISettings::reset_for_tests();
    path = dir.filePath("ui_settings.json").toStdString();
    UISettings::path_override = path;
  }
  void TearDown() override { UISettings::reset_for_tests(); }
  QTemporaryDir dir;
  std::string path;
};
}  // namespace

TEST_F(UISettingsTest, DefaultsWithoutAFileAndListenersHearTheFirstRead) {
  QObject owner;
  int calls = 0;
  UISettings::subscribe(&owner, [&] { ++calls; });
  UISettings::subscribe(&owner, [&] { calls += 100; });  // one per owner
  EXPECT_FALSE(UISettings::card_face_ability_chips());
  EXPECT_TRUE(UISettings::card_preview_ability_chips());
  EXPECT_EQ(UISettings::feedback_url(), "");
  EXPECT_FALSE(UISettings::story_voice());
  // The value 1 shows that the first callback stayed: a replacement would give 100, two live
  // callbacks 101. It also shows that the four getters cause one read between them.
  EXPECT_EQ(calls, 1);
  FileIO::write_atomic(path, "{broken");
  UISettings::reload_from_disk();
  EXPECT_EQ(calls, 2);  // notified even for a malformed file
}

TEST_F(UISettingsTest, ValuesAndLinkCleaning) {
  struct Case {
    const char* file;
    bool face;
    std::string url;
  };
  // A case names one key, so the other must fall back to its default even when an earlier case had
  // set it.
  std::vector<Case> cases = {
      {R"({"card_face_ability_chips": true})", true, ""},
      {R"({"feedback_url": "  https://example.org/form  "})", false, "https://example.org/form"},
      {R"({"feedback_url": "ftp://example.org"})", false, ""},
      {R"({"feedback_url": "HTTPS://EXAMPLE.ORG"})", false, ""},
      {R"({"feedback_url": "example.org"})", false, ""},
  };
  for (const auto& c : cases) {
    FileIO::write_atomic(path, c.file);
    UISettings::reload_from_disk();
    EXPECT_EQ(UISettings::card_face_ability_chips(), c.face) << c.file;
    EXPECT_TRUE(UISettings::card_preview_ability_chips()) << c.file;
    EXPECT_EQ(UISettings::feedback_url(), c.url) << c.file;
  }
  UISettings::feature_tags = {"vk"};
  FileIO::write_atomic(path, R"({"feedback_url": "https://example.org"})");
  UISettings::reload_from_disk();
  EXPECT_EQ(UISettings::feedback_url(), "");
}

TEST_F(UISettingsTest, SettersWriteTheFourKeysAndNotifyOnChange) {
  int calls = 0;
  auto owner = std::make_unique<QObject>();
  QObject other;
  int other_calls = 0;
  UISettings::subscribe(owner.get(), [&] { ++calls; });
  UISettings::subscribe(&other, [&] { ++other_calls; });
  UISettings::set_story_voice(true);
  EXPECT_EQ(calls, 2);  // first read, then the change
  std::string text = FileIO::read(path).data;
  // The full text is compared, so key order, tabs and the final newline all count.
  EXPECT_EQ(text,
            "{\n\t\"card_face_ability_chips\": false,\n\t\"card_preview_ability_chips\": true,\n\t\"feedback_url\": "
            "\"\",\n\t\"story_voice\": true\n}\n");
  UISettings::set_story_voice(true);  // same value: rewritten, nobody told
  EXPECT_EQ(calls, 2);
  owner.reset();  // a freed listener is dropped; the others still hear
  UISettings::set_feedback_url(" http://a.b ");
  // Three calls: the first read, the story voice change and this link. Saving the same value added
  // none.
  EXPECT_EQ(other_calls, 3);
  EXPECT_EQ(UISettings::feedback_url(), "http://a.b");

  LogCapture log;
  UISettings::path_override = "/proc/quorval-no-write/ui_settings.json";
  UISettings::set_card_face_ability_chips(true);
  EXPECT_EQ(log.count(LogLevel::Error), 1);
  EXPECT_TRUE(UISettings::card_face_ability_chips());  // stays in force for the run
}
