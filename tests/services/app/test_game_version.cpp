/*
 * Checks the pieces of the version text and then the whole line in two languages. The build tag
 * and the balance description come from static functions fed with plain strings, while the balance
 * label and the content version are read from the files under the content root. That root is
 * process-wide, so it has to be set before a GameVersion reads anything, and the last test clears
 * it at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/content_canonical.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "services/app/game_version.h"
#include "services/app/services.h"

// The tag needs at least three parts between dashes, so "quorval-b41" gives nothing even with a
// patch. The patch name must begin with the build name to add its level: "other-p2" adds none to
// "a-b-c-d", and "hotfix" is no level.
TEST(GameVersion, BuildTagTakesTheSecondPartAndThePatchLevel) {
  const struct {
    const char* build;
    const char* patch;
    const char* tag;
  } cases[] = {
      {"quorval-b41-linux", "quorval-b41-linux-p3", "b41 p3"},
      {"quorval-b41-linux", "", "b41"},
      {"quorval-b41-linux", "quorval-b41-linux-hotfix", "b41"},
      {"quorval-b41-linux", "quorval-b41-linux--p7-x", "b41 p7"},
      {"quorval-b41", "quorval-b41-p3", ""},
      {"", "", ""},
      {"a-b-c-d", "other-p2", "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(GameVersion::build_tag(c.build, c.patch), c.tag) << c.build << " " << c.patch;
}

TEST(GameVersion, DescribeBalanceStandsInForEmptyValues) {
  EXPECT_EQ(GameVersion::describe_balance("", ""), "\xE2\x80\x94 (?)");
  EXPECT_EQ(GameVersion::describe_balance("2026-12a", "0123456789ab"), "2026-12a (0123456789ab)");
}

TEST(GameVersion, VersionLineFillsTheLocaleText) {
  QTemporaryDir tmp;
  Paths::set_content(QUORVAL_CONTENT);
  I18nSetup setup = Services::packaged_i18n_setup();
  setup.settings_path = tmp.filePath("lang.cfg").toStdString();
  setup.system_locale = SystemLocale{"en", "en_GB"};
  I18nManager i18n(setup);
  i18n.switch_language("en", false);

  GameVersion version("1.4.0");
  const std::string content = version.content_version();
  EXPECT_EQ(content.size(), 12u);
  // The packaged rules carry a balance label.
  const std::string label = version.balance_label();
  ASSERT_FALSE(label.empty());
  EXPECT_EQ(version.display_line(&i18n, "quorval-b41-linux", "quorval-b41-linux-p3"),
            "Version 1.4.0 (b41 p3) · balance " + label + " · content " + content);
  i18n.switch_language("ru", false);
  // Without a build tag the brackets go too, leaving no empty pair.
  EXPECT_EQ(version.display_line(&i18n, "", ""), "Версия 1.4.0 · баланс " + label + " · контент " + content);

  // The cache holds until cleared: the packaged files give the same value again.
  std::vector<std::string> files;
  for (const auto& rel : ContentCanonical::data_files()) files.push_back(Paths::content_path(rel));
  EXPECT_EQ(content, ContentCanonical::content_version_of(files));
  version.clear_cache();
  EXPECT_EQ(version.content_version(), content);
  EXPECT_EQ(GameVersion("").client_version(), "0.0.0");
  // The build configures its own version.
  EXPECT_NE(GameVersion::build_client_version(), "0.0.0");

  // Rules without a label show a dash in its place.
  QDir(tmp.path()).mkpath("unlabelled/data");
  QFile rules(tmp.filePath("unlabelled/data/rules.json"));
  ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
  // A label of blanks only counts as no label.
  rules.write(R"({"balance_version": "  "})");
  rules.close();
  Paths::set_content(tmp.filePath("unlabelled").toStdString());
  // A new object is needed here, as the first one still caches the value of the packaged content.
  GameVersion unlabelled("1.4.0");
  EXPECT_EQ(unlabelled.display_line(&i18n, "", ""),
            "Версия 1.4.0 · баланс \xE2\x80\x94 · контент " + unlabelled.content_version());
  Paths::set_content("");
}
