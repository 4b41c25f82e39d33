/*
 * Runs UserDataMigrator on real folders in a temporary directory: older folders and the current
 * one stand side by side, and constructing the migrator does the whole job, with outcome() telling
 * which way it went. Two small files in the current folder steer it. The progress file names the
 * folder being copied and lets a later start finish the work; the marker file, holding "1", says
 * the matter is settled and stops later copies.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/log.h"
#include "services/app/user_data_migrator.h"

namespace fs = std::filesystem;

namespace {

// The two older folder names looked for beside the current folder; when both exist, this one wins.
// u8path reads the literal as UTF-8 whatever the system's locale.
const fs::path RU = fs::u8path("Новый игровой проект");
const fs::path LATIN = "Novyy igrovoy proyekt";

// The order of the members counts: parent is made from tmp, and current from parent. The current
// folder is not created here, so a test starts without one unless it puts something there.
struct Folders {
  QTemporaryDir tmp;
  fs::path parent{tmp.path().toStdString()};
  fs::path current = parent / "quorval";
  LogCapture log;

  void put(const fs::path& p, const std::string& text) const {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string get(const fs::path& p) const { return FileIO::read(p.string()).data; }
  bool settled() const { return get(current / UserDataMigrator::MARKER_FILE) == "1"; }
  // An older build's tree: account, profile, settings, nested card art.
  void legacy(const fs::path& name, const std::string& tag) const {
    // The tag goes into the contents, so a test can tell which older folder a copied file came
    // from.
    put(parent / name / "account.cfg", "[account]\nname=\"" + tag + "\"\n");
    put(parent / name / "profile.save", "profile " + tag);
    put(parent / name / "settings.cfg", "[display]\n");
    put(parent / name / "arts" / "cards" / "c1.png", "png " + tag);
    put(parent / name / "arts" / "heroes" / "h1.png", "hero " + tag);
  }
};

}  // namespace

TEST(UserDataMigrator, CopiesTheRussianNamedFolderFirstWithItsWholeTree) {
  Folders f;
  f.legacy(RU, "ru");
  f.legacy(LATIN, "latin");
  f.put(f.current / "settings.cfg", "[ui]\nlanguage=\"en\"\n");  // replaced: not a sign of use
  UserDataMigrator m(f.current.string());
  EXPECT_EQ(m.outcome(), UserDataMigrator::Outcome::Copied);
  EXPECT_EQ(f.get(f.current / "profile.save"), "profile ru");
  // Files two folders deep have to arrive too, not just those at the top.
  EXPECT_EQ(f.get(f.current / "arts/cards/c1.png"), "png ru");
  EXPECT_EQ(f.get(f.current / "arts/heroes/h1.png"), "hero ru");
  EXPECT_EQ(f.get(f.current / "settings.cfg"), "[display]\n");
  EXPECT_TRUE(f.settled());
  EXPECT_FALSE(fs::exists(f.current / UserDataMigrator::PROGRESS_FILE));
  EXPECT_TRUE(f.log.contains(LogLevel::Info, "UserDataMigrator: copying userdata from '" + (f.parent / RU).string() +
                                                 "' → '" + f.current.string() + "'"));
  // The old folder stays as it was.
  EXPECT_EQ(f.get(f.parent / RU / "profile.save"), "profile ru");

  // A second start does nothing, even with new data in the old folder.
  f.put(f.parent / RU / "profile.save", "changed");
  // The marker from the first run decides this, before the older folder is considered.
  UserDataMigrator again(f.current.string());
  EXPECT_EQ(again.outcome(), UserDataMigrator::Outcome::AlreadySettled);
  EXPECT_EQ(f.get(f.current / "profile.save"), "profile ru");
}

TEST(UserDataMigrator, CurrentDataInUseIsNeverOverwritten) {
  // Any one of these is enough to count as data in use. The trailing slash picks the branch that
  // makes a folder, and even an empty one counts.
  for (const char* sign : {"account.cfg", "profile.save", "arts/"}) {
    Folders f;
    f.legacy(LATIN, "latin");
    if (std::string(sign) == "arts/") fs::create_directories(f.current / "arts");
    else f.put(f.current / sign, "mine");
    UserDataMigrator m(f.current.string());
    EXPECT_EQ(m.outcome(), UserDataMigrator::Outcome::InUse) << sign;
    EXPECT_TRUE(f.settled()) << sign;
    // The older folder has this file and the current one does not, so its absence shows that
    // nothing was copied, not merely that nothing was replaced.
    EXPECT_FALSE(fs::exists(f.current / "settings.cfg")) << sign;
  }
}

TEST(UserDataMigrator, WithoutAnOlderFolderOnlyTheMarkerIsWritten) {
  Folders f;
  UserDataMigrator m(f.current.string());
  EXPECT_EQ(m.outcome(), UserDataMigrator::Outcome::NothingToCopy);
  EXPECT_TRUE(f.settled());
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.current)) ++entries;
  // The single entry is the marker: no progress file and no empty folders are left behind.
  EXPECT_EQ(entries, 1);
}

// A copy killed half-way leaves the progress mark and part of the tree (the
// profile among it); the next start finishes it rather than taking the part
// for data in use.
TEST(UserDataMigrator, CopyStoppedHalfWayIsFinishedAtTheNextStart) {
  Folders f;
  f.legacy(RU, "ru");
  // The mark holds the full path of the source folder, as an interrupted copy would leave it.
  f.put(f.current / UserDataMigrator::PROGRESS_FILE, (f.parent / RU).string());
  // On its own this file would mean data in use, as tested above, so the progress mark has to be
  // looked at first.
  f.put(f.current / "profile.save", "profile ru");
  f.put(f.current / "arts/cards/c1.png.tmpmigrate", "pn");  // the file being copied when killed
  UserDataMigrator m(f.current.string());
  EXPECT_EQ(m.outcome(), UserDataMigrator::Outcome::Resumed);
  EXPECT_EQ(f.get(f.current / "account.cfg"), "[account]\nname=\"ru\"\n");
  // The two bytes under the temporary name must not pass for the finished picture; it is copied
  // again in full.
  EXPECT_EQ(f.get(f.current / "arts/cards/c1.png"), "png ru");
  EXPECT_EQ(f.get(f.current / "arts/heroes/h1.png"), "hero ru");
  EXPECT_TRUE(f.settled());
  EXPECT_FALSE(fs::exists(f.current / UserDataMigrator::PROGRESS_FILE));
}

TEST(UserDataMigrator, ProgressMarkNamingAnotherFolderIsNotFollowed) {
  Folders f;
  f.put(f.parent / "elsewhere" / "secret.txt", "not ours");
  // The folder exists and could be copied, but its name is not one of the older ones. Following
  // the mark blindly would pull in whatever folder it names.
  f.put(f.current / UserDataMigrator::PROGRESS_FILE, (f.parent / "elsewhere").string());
  UserDataMigrator m(f.current.string());
  // Just the resume is ruled out; which other outcome is reported is left open.
  EXPECT_NE(m.outcome(), UserDataMigrator::Outcome::Resumed);
  EXPECT_FALSE(fs::exists(f.current / "secret.txt"));
}

TEST(UserDataMigrator, HiddenEntriesAndLinksAreLeftOut) {
  Folders f;
  f.legacy(RU, "ru");
  f.put(f.parent / RU / ".cache" / "x", "hidden");
  f.put(f.parent / RU / ".hidden_file", "hidden");
  f.put(f.parent / "outside.txt", "outside");
  // Following this link would bring in a file from outside the older folder.
  fs::create_symlink(f.parent / "outside.txt", f.parent / RU / "link.txt");
  // This link leads back to the folder that holds it, so a copy that followed it would descend
  // into itself over and over.
  fs::create_directory_symlink(f.parent / RU, f.parent / RU / "loop");
  UserDataMigrator m(f.current.string());
  // Skipped entries do not count as a failure: the rest is copied and the outcome is the usual
  // one.
  EXPECT_EQ(m.outcome(), UserDataMigrator::Outcome::Copied);
  EXPECT_FALSE(fs::exists(f.current / ".cache"));
  EXPECT_FALSE(fs::exists(f.current / ".hidden_file"));
  EXPECT_FALSE(fs::exists(f.current / "link.txt"));
  EXPECT_FALSE(fs::exists(f.current / "loop"));
}
