// The local profile: a generated name replaces a default-looking one, the
// chosen name and the account's name, and profile.save read and written.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/paths.h"
#include "services/app/profile_manager.h"

namespace {

// Checks ProfileManager through the file it reads when built and writes when a name is generated
// or chosen, or on save_profile. Tests put text into profile.save, build a manager on it, and then
// compare its fields or read the file back, often with a second manager. Account stands in for the
// signed-in account, whose name takes precedence for display but not for the local name. The
// fixture gives each test its own folder, so no profile carries over.
class Account : public AccountNameSource {
 public:
  QString name;
  QString account_username() const override { return name; }
};

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // was not made.
    ASSERT_TRUE(dir.isValid());
    Paths::set_content(QUORVAL_CONTENT);
  }
  QString path() const { return dir.filePath("profile.save"); }
  // Call this before building the manager that should see the text, because the file is read in
  // the constructor. The file is closed when f goes out of scope.
  void write(const QByteArray& text) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A file that cannot be opened reads as empty, the same as an empty file.
  QByteArray read() {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

TEST_F(ProfileTest, FirstDisplayNameGeneratesAndSavesAtOnceThenStays) {
  ProfileManager profile(path());
  // Building the manager writes nothing; the file first appears when a name is asked for.
  EXPECT_FALSE(QFile::exists(path()));
  const QString first = profile.display_name();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_NE(first, "Player");
  ASSERT_TRUE(QFile::exists(path()));
  EXPECT_EQ(profile.display_name(), first);
  ProfileManager again(path());
  EXPECT_EQ(again.player_name, first);
  // A generated name is saved but does not count as chosen by the player.
  EXPECT_FALSE(again.name_chosen());
  EXPECT_EQ(again.mmr, 1000);
}

TEST_F(ProfileTest, DefaultLookingNamesAreReplacedOthersStay) {
  // A name looks like the default if it is blank or is "player" in any case, alone or followed by
  // a number with or without a space or underscore. "Player One" stays because "One" is no number.
  // The stored name_chosen is true in all cases and does not protect a default-looking name.
  struct Case {
    const char* stored;
    bool replaced;
  } cases[] = {{"Player_12", true}, {"player 7", true}, {"player12", true}, {"PLAYER", true},
               {"  ", true},        {"Player One", false}, {"Bold Fox", false}};
  for (const Case& c : cases) {
    write(QString(R"({"player_name":"%1","name_chosen":true,"mmr":1320})").arg(c.stored).toUtf8());
    ProfileManager profile(path());
    const QString name = profile.ensure_name();
    if (c.replaced) {
      EXPECT_NE(name, QString(c.stored).trimmed()) << c.stored;
      EXPECT_FALSE(name.isEmpty()) << c.stored;
      EXPECT_TRUE(read().contains(name.toUtf8())) << c.stored;  // saved with the new name
    } else {
      EXPECT_EQ(name, QString(c.stored)) << c.stored;
    }
    // Replacing the name and saving must not lose the rating that was loaded.
    EXPECT_EQ(profile.mmr, 1320) << c.stored;
  }
}

TEST_F(ProfileTest, ChooseNameTrimsSavesAndTells) {
  ProfileManager profile(path());
  QSignalSpy spy(&profile, &ProfileManager::name_changed);
  profile.choose_name("  Ann ");
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), "Ann");
  ProfileManager again(path());
  EXPECT_EQ(again.player_name, "Ann");
  EXPECT_TRUE(again.name_chosen());
  EXPECT_EQ(again.local_name(), "Ann");
}

TEST_F(ProfileTest, TheAccountsNameComesFirst) {
  write(R"({"player_name":"Bold Fox"})");
  ProfileManager profile(path());
  Account account;
  // The manager asks the account each time a name is needed, so the name set below takes effect
  // without a second call here. It is trimmed on the way out.
  profile.set_account(&account);
  EXPECT_EQ(profile.display_name(), "Bold Fox");  // no account name yet
  account.name = " Swift King ";
  EXPECT_EQ(profile.display_name(), "Swift King");
  EXPECT_EQ(profile.ensure_name(), "Bold Fox");  // registration proposes the local name
}

TEST_F(ProfileTest, FileFaultsKeepTheDefaultsAndUnknownKeysGo) {
  {
    write("[1, 2]");
    // The capture must exist before the manager, since the warning is logged while the constructor
    // reads the file.
    LogCapture log;
    ProfileManager profile(path());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "ProfileManager: profile.save is not a JSON object; ignoring."));
    EXPECT_EQ(profile.mmr, 1000);
    EXPECT_EQ(profile.player_name, "");
    EXPECT_FALSE(profile.name_chosen());
  }
  {
    // Values are converted to their types; wins and defeats come back unchanged.
    write(R"({"player_name":"Owl","mmr":"1250","wins":3,"defeats":2,"theme":"dark"})");
    ProfileManager profile(path());
    EXPECT_EQ(profile.mmr, 1250);
    EXPECT_FALSE(profile.name_chosen());  // absent reads as false
    profile.mmr = 1400;
    ASSERT_TRUE(profile.save_profile());
    // The exact text fixes the key order and the compact form. The rating that came in as the text
    // "1250" goes out as a number, and the unknown key "theme" is dropped.
    EXPECT_EQ(read(), R"({"player_name":"Owl","name_chosen":false,"mmr":1400,"wins":3,"defeats":2})");
  }
  {
    // A file that cannot be written keeps the change in memory.
    QDir(dir.path()).mkdir("blocked");
    // The profile path is a folder here, so opening it for writing fails.
    ProfileManager profile(dir.filePath("blocked"));
    LogCapture log;
    profile.choose_name("Lynx");
    EXPECT_EQ(profile.player_name, "Lynx");
    EXPECT_TRUE(log.contains(LogLevel::Error, "ProfileManager: failed to open"));
  }
}

}  // namespace
