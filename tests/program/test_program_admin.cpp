// The editor gate in the program's own wiring: the start window offers the
// admin panel only in an editor run, and the panel opened there edits the
// content root in use and hands back to the menu.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/features.h"
#include "core/file_io.h"
#include "program_fixture.h"

namespace fs = std::filesystem;

namespace {

class ProgramAdmin : public ProgramFixture {
 protected:
  // A content root of its own: the packaged data copied, the assets shared.
  void use_content_copy() {
    ASSERT_TRUE(content_copy.isValid());
    const fs::path root(content_copy.path().toStdString());
    fs::copy(fs::path(QUORVAL_CONTENT) / "data", root / "data", fs::copy_options::recursive);
    fs::create_directory_symlink(fs::path(QUORVAL_CONTENT) / "assets", root / "assets");
    content_root = root.string();
  }
  void start_with_editor(bool editor) {
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    Features features = Features::of_build();
    features.set("editor", editor);
    options.features = features;
    start_program(options, 7);
  }
  QWidget* scene() { return program->scenes().current_scene(); }
  QString scene_name() { return scene() ? scene()->objectName() : QString(); }

  QTemporaryDir content_copy;
};

}  // namespace

TEST_F(ProgramAdmin, WithoutTheEditorTagThereIsNoAdminButtonAndThePanelStaysShut) {
  start_with_editor(false);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  EXPECT_EQ(scene()->findChild<QPushButton*>("AdminButton"), nullptr);
  QWidget* menu = scene();
  program->scenes().open_admin_panel();
  step(2);
  EXPECT_EQ(scene(), menu);
  EXPECT_EQ(scene_name(), "MainMenuUI");
}

TEST_F(ProgramAdmin, AnEditorRunOpensThePanelFromTheButtonAndBackLeavesAnUnchangedCardFileAlone) {
  use_content_copy();
  start_with_editor(true);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  auto* button = scene()->findChild<QPushButton*>("AdminButton");
  ASSERT_NE(button, nullptr);
  const std::string cards = content_root + "/data/cards.json";
  const FileReadResult before = FileIO::read(cards);
  const auto written_at = fs::last_write_time(cards);
  QTest::mouseClick(button, Qt::LeftButton);
  step(2);
  ASSERT_EQ(scene_name(), "AdminPanel");
  auto* status = scene()->findChild<QLabel*>("AdminStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().startsWith("Loaded ")) << status->text().toStdString();
  auto* back = scene()->findChild<QPushButton*>("BackButton");
  ASSERT_NE(back, nullptr);
  QTest::mouseClick(back, Qt::LeftButton);
  step(2);
  EXPECT_EQ(scene_name(), "MainMenuUI");
  EXPECT_EQ(FileIO::read(cards).data, before.data);
  EXPECT_EQ(fs::last_write_time(cards), written_at);
}

// The panel at the three window sizes players use, saved where QUORVAL_SHOTS
// points (else the temporary folder): every control of the top bars lies
// inside the window and the tabs keep their room.
TEST_F(ProgramAdmin, ThePanelFitsTheWindowAtEverySize) {
  use_content_copy();
  start_with_editor(true);
  program->scenes().open_admin_panel();
  step(30);
  ASSERT_EQ(scene_name(), "AdminPanel");
  auto* list = scene()->findChild<QListWidget*>("CardList");
  ASSERT_NE(list, nullptr);
  list->setCurrentRow(1);
  const QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QDir::temp().filePath("program-shots"));
  QDir().mkpath(dir);
  for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    program->window().resize(size);
    step(3);
    const QRect window_rect = program->window().rect();
    for (const char* name : {"BackButton", "TranslateButton", "TextLanguageBox", "TranslationKeyField", "AdminStatus",
                             "SaveCardsButton", "CardLoreField"}) {
      auto* w = scene()->findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      const QRect placed(w->mapTo(&program->window(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(window_rect.contains(placed)) << name << " at " << size.width() << "x" << size.height();
    }
    auto* tabs = scene()->findChild<QWidget*>("AdminTabs");
    EXPECT_GT(tabs->height(), size.height() / 2) << size.width();
    const QString path = QString("%1/admin_panel_%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
    EXPECT_TRUE(program->window().grab().save(path)) << path.toStdString();
  }
}
