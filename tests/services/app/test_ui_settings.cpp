/*
 * Runs UISettings on a JSON file in a temporary folder: a test writes the file or calls a setter,
 * then checks the getters, the listener counts and the text on disk. The first getter or setter
 * call triggers the first read, which listeners hear as well, so the counts below start from one.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/file_io.h"
#include "core/log.h"
#include "services/app/ui_settings.h"

namespace {
// path_override is set before a getter runs, so the first read already goes to the temporary
// folder. The folder is declared ahead of settings and therefore outlives it.
class UISettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.filePath("ui_settings.json").toStdString();
    settings.path_override = path;
  }
  QTemporaryDir dir;
  std::string path;
  UISettings settings;
};
}  // namespace

TEST_F(UISettingsTest, DefaultsWithoutAFileAndListenersHearTheFirstRead) {
  QObject owner;
  int calls = 0;
  settings.subscribe(&owner, [&] { ++calls; });
  // Adding 100 tells the two callbacks apart: a total of 1 proves that the first one stayed and
  // the second was ignored.
  settings.subscribe(&owner, [&] { calls += 100; });  // one per owner
  EXPECT_FALSE(settings.card_face_ability_chips());
  EXPECT_TRUE(settings.card_preview_ability_chips());
  EXPECT_EQ(settings.feedback_url(), "");
  EXPECT_FALSE(settings.story_voice());
  EXPECT_EQ(calls, 1);
  FileIO::write_atomic(path, "{broken");
  settings.reload_from_disk();
  EXPECT_EQ(calls, 2);  // notified even for a malformed file
}

TEST_F(UISettingsTest, ValuesAndLinkCleaning) {
  struct Case {
    const char* file;
    bool face;
    std::string url;
  };
  // Spaces around a link are trimmed. Another scheme, a scheme in capitals or a missing one gives
  // an empty link, not an error.
  std::vector<Case> cases = {
      {R"({"card_face_ability_chips": true})", true, ""},
      {R"({"feedback_url": "  https://example.org/form  "})", false, "https://example.org/form"},
      {R"({"feedback_url": "ftp://example.org"})", false, ""},
      {R"({"feedback_url": "HTTPS://EXAMPLE.ORG"})", false, ""},
      {R"({"feedback_url": "example.org"})", false, ""},
  };
  for (const auto& c : cases) {
    FileIO::write_atomic(path, c.file);
    settings.reload_from_disk();
    EXPECT_EQ(settings.card_face_ability_chips(), c.face) << c.file;
    EXPECT_TRUE(settings.card_preview_ability_chips()) << c.file;
    EXPECT_EQ(settings.feedback_url(), c.url) << c.file;
  }
  // The same kind of link that passed above reads as empty once this feature tag is set.
  settings.feature_tags = {"vk"};
  FileIO::write_atomic(path, R"({"feedback_url": "https://example.org"})");
  settings.reload_from_disk();
  EXPECT_EQ(settings.feedback_url(), "");
}

TEST_F(UISettingsTest, SettersWriteTheFourKeysAndNotifyOnChange) {
  int calls = 0;
  auto owner = std::make_unique<QObject>();
  QObject other;
  int other_calls = 0;
  settings.subscribe(owner.get(), [&] { ++calls; });
  settings.subscribe(&other, [&] { ++other_calls; });
  settings.set_story_voice(true);
  EXPECT_EQ(calls, 2);  // first read, then the change
  std::string text = FileIO::read(path).data;
  // One setter call writes out the other keys too, with their defaults, since no file existed
  // before.
  EXPECT_EQ(text,
            "{\n\t\"card_face_ability_chips\": false,\n\t\"card_preview_ability_chips\": true,\n\t\"feedback_url\": "
            "\"\",\n\t\"story_voice\": true\n}\n");
  settings.set_story_voice(true);  // same value: rewritten, nobody told
  EXPECT_EQ(calls, 2);
  owner.reset();  // a freed listener is dropped; the others still hear
  settings.set_feedback_url(" http://a.b ");
  // Three calls: the first read, the voice change and the link change. The repeated value added
  // none.
  EXPECT_EQ(other_calls, 3);
  EXPECT_EQ(settings.feedback_url(), "http://a.b");

  LogCapture log;
  // No folder can be created under /proc, so the write fails whatever rights the test runs with.
  settings.path_override = "/proc/quorval-no-write/ui_settings.json";
  settings.set_card_face_ability_chips(true);
  EXPECT_EQ(log.count(LogLevel::Error), 1);
  EXPECT_TRUE(settings.card_face_ability_chips());  // stays in force for the run
}

TEST_F(UISettingsTest, TwoSettingsObjectsKeepTheirOwnValuesFilesAndListeners) {
  UISettings other;
  other.path_override = dir.filePath("other.json").toStdString();
  FileIO::write_atomic(path, R"({"card_face_ability_chips": true, "feedback_url": "https://a.example"})");
  QObject owner;
  int calls = 0, other_calls = 0;
  settings.subscribe(&owner, [&] { ++calls; });
  // The limit of one callback per owner holds within one settings object, so the same owner may
  // listen to both.
  other.subscribe(&owner, [&] { ++other_calls; });
  EXPECT_TRUE(settings.card_face_ability_chips());
  EXPECT_FALSE(other.card_face_ability_chips());
  other.feature_tags = {"yandex"};
  other.set_feedback_url("https://b.example");
  EXPECT_EQ(other.feedback_url(), "");  // a web platform's build shows no link
  EXPECT_EQ(settings.feedback_url(), "https://a.example");
  EXPECT_EQ(calls, 1);        // its own first read only
  EXPECT_EQ(other_calls, 2);  // its first read and its own change
  EXPECT_EQ(FileIO::read(path).data.find("b.example"), std::string::npos);
}
