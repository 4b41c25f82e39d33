// The editor's sound pickers in the program's own wiring: a skill row's
// "▶ Play" sounds through the program's audio service, on its effects bus.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "../services/app/journal_player.h"
#include "program_fixture.h"
#ifdef QUORVAL_EDITOR
#include "screens/admin/admin_panel.h"
#include "screens/admin/admin_heroes_tab.h"
#include "screens/admin/audio_editor_block.h"
#include "screens/admin/hero_skill_editor_row.h"
#include "services/app/features.h"
#endif

namespace fs = std::filesystem;

namespace {

#ifdef QUORVAL_EDITOR
// Runs the whole program on a temporary content folder with journal players in place of audio
// output, then drives the admin panel by mouse and keyboard. SetUp must fill the folder and the
// options before it starts the program. The test then walks from tab to hero to skill row, and
// reads the outcome from the list that the pool players write to.
class ProgramAdminSounds : public ProgramFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(copy.isValid());
    const fs::path root(copy.path().toStdString());
    fs::copy(fs::path(QUORVAL_CONTENT) / "data", root / "data", fs::copy_options::recursive);
    // Only the data is duplicated; the assets are reached through a link to the real content
    // folder.
    fs::create_directory_symlink(fs::path(QUORVAL_CONTENT) / "assets", root / "assets");
    content_root = root.string();
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    Features features = Features::of_build();
    features.set("editor", true);
    options.features = features;
    options.player_factory = [this](AudioManager::Role role) {
      // Sorting by role makes the bus testable: a sound played by a player of another role leaves
      // pool_played empty.
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Pool ? &pool_played : &other_played);
    };
    start_program(options, 11);
  }
  QTemporaryDir copy;
  std::vector<std::string> pool_played, other_played;
};

TEST_F(ProgramAdminSounds, ASkillRowPlaysItsSoundThroughTheProgramsAudio) {
  program->scenes().open_admin_panel();
  step(2);
  auto* panel = qobject_cast<AdminPanel*>(program->scenes().current_scene());
  ASSERT_NE(panel, nullptr);
  QTabBar* bar = panel->tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
  step(2);
  QListWidget* heroes = panel->heroes_tab()->hero_list();
  ASSERT_GT(heroes->count(), 0);
  // Item rectangles are in viewport coordinates, so the click goes to the viewport, not the list.
  QTest::mouseClick(heroes->viewport(), Qt::LeftButton, {}, heroes->visualItemRect(heroes->item(0)).center());
  step(2);
  ASSERT_FALSE(panel->heroes_tab()->hero_skill_rows().empty());
  AudioEditorBlock* block = panel->heroes_tab()->hero_skill_rows().front()->audio_block();
  QLineEdit* path = block->path_field();
  path->setFocus();
  // Typing replaces the selection; otherwise the new path would mix with one already in the field.
  path->selectAll();
  QTest::keyClicks(path, "assets/audio/sfx/coins.wav");
  ASSERT_TRUE(block->play_button()->isEnabled());
  // Drops sounds journalled by the earlier clicks, since the check below wants exactly one entry.
  pool_played.clear();
  QTest::mouseClick(block->play_button(), Qt::LeftButton);
  EXPECT_EQ(pool_played, std::vector<std::string>{"coins.wav"});
}
#endif

}  // namespace
