// The Factions and Heroes pages laid out in a 1280 x 720 window: their
// controls are on screen and inside the window. With QUORVAL_SHOT_DIR set the
// pages are also saved as PNG files there, to be looked at.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QScrollBar>
#include <QTest>

#include "admin_test_env.h"
#include "ui/admin/hero_skill_editor_row.h"

namespace {

bool inside(const QWidget* w, const QWidget* window) {
  if (!w->isVisible()) return false;
  const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
  return window->rect().contains(r);
}

void save_shot(QWidget* window, const char* name) {
  const QByteArray dir = qgetenv("QUORVAL_SHOT_DIR");
  if (dir.isEmpty()) return;
  window->grab().save(QString::fromUtf8(dir) + "/" + name);
}

TEST_F(AdminPanelTest, TheFactionAndHeroPagesFitA1280By720Window) {
  AdminPanel* panel = open();
  panel->select_card(0);
  AdminPanelTest::settle();
  QWidget* picker = panel->findChild<QWidget*>("CardFactionOption");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(inside(picker, &window));
  save_shot(&window, "cards_1280x720.png");
  panel->tabs()->setCurrentIndex(3);
  AdminPanelTest::settle();
  panel->_on_faction_selected(0);
  AdminPanelTest::settle();
  for (const char* name : {"FactionIdField", "FactionNameField", "FactionLoreField", "FactionSelectableBox",
                           "SaveFactionsButton", "DeleteFactionButton", "FactionList"}) {
    QWidget* w = panel->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(inside(w, &window)) << name;
  }
  save_shot(&window, "factions_1280x720.png");

  panel->tabs()->setCurrentIndex(4);
  AdminPanelTest::settle();
  panel->_on_hero_selected(0);
  AdminPanelTest::settle();
  for (const char* name : {"HeroIdField", "HeroNameField", "HeroHealthField", "SaveHeroesButton", "HeroList"}) {
    QWidget* w = panel->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(inside(w, &window)) << name;
  }
  // Skill rows are no wider than the editor's view: nothing is cut off at the right.
  auto* scroll = panel->findChild<QScrollArea*>("HeroEditorScroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_FALSE(panel->hero_skill_rows().empty());
  // Rows made while the page is on screen are shown, not left hidden.
  for (HeroSkillEditorRow* row : panel->hero_skill_rows()) EXPECT_TRUE(row->isVisible());
  EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
  save_shot(&window, "heroes_1280x720.png");
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  AdminPanelTest::settle();
  save_shot(&window, "heroes_1280x720_tiers.png");
  // Other window shapes, for looking only.
  for (const QSize& size : {QSize(1920, 1080), QSize(720, 1520)}) {
    window.resize(size);
    AdminPanelTest::settle();
    const QString tag = QString("%1x%2.png").arg(size.width()).arg(size.height());
    for (int tab : {0, 3, 4}) {
      panel->tabs()->setCurrentIndex(tab);
      AdminPanelTest::settle();
      save_shot(&window, (QString("tab%1_").arg(tab) + tag).toUtf8().constData());
    }
  }
}

}  // namespace
