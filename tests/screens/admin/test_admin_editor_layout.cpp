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
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include "admin_test_env.h"
#include "screens/admin/hero_skill_editor_row.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_factions_tab.h"
#include "screens/admin/admin_heroes_tab.h"

namespace {

// The width a drop-down gives its current text, against what the text needs.
bool shows_full_text(const QComboBox* box) {
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.rect = box->rect();
  option.editable = box->isEditable();
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  return field.width() >= box->fontMetrics().horizontalAdvance(box->currentText());
}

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
  panel->cards_tab()->select_card(0);
  AdminPanelTest::settle();
  QWidget* picker = panel->findChild<QWidget*>("CardFactionOption");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(inside(picker, &window));
  save_shot(&window, "cards_1280x720.png");
  panel->tabs()->setCurrentIndex(3);
  AdminPanelTest::settle();
  panel->factions_tab()->_on_faction_selected(0);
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
  panel->heroes_tab()->_on_hero_selected(0);
  // The skill rows' wrapped lines reach the editor a layout pass after another.
  for (int pass = 0; pass < 3; ++pass) AdminPanelTest::settle();
  for (const char* name : {"HeroIdField", "HeroNameField", "HeroHealthField", "SaveHeroesButton", "HeroList"}) {
    QWidget* w = panel->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(inside(w, &window)) << name;
  }
  // Skill rows are no wider than the editor's view: nothing is cut off at the right.
  auto* scroll = panel->findChild<QScrollArea*>("HeroEditorScroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_FALSE(panel->heroes_tab()->hero_skill_rows().empty());
  // Rows made while the page is on screen are shown, not left hidden.
  for (HeroSkillEditorRow* row : panel->heroes_tab()->hero_skill_rows()) EXPECT_TRUE(row->isVisible());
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

// A portrait window stacks the hero list, the portrait column and the fields,
// and the skill rows wrap their controls to the editor's width.
TEST_F(AdminPanelTest, TheHeroEditorFitsA720PxWideWindow) {
  window.resize(720, 1520);
  AdminPanel* panel = open();
  panel->tabs()->setCurrentIndex(4);
  settle();
  panel->heroes_tab()->_on_hero_selected(0);
  settle();
  auto* list = panel->findChild<QWidget*>("HeroList");
  auto* scroll = panel->findChild<QScrollArea*>("HeroEditorScroll");
  auto* portrait = panel->findChild<QWidget*>("HeroImageColumn");
  ASSERT_TRUE(list && scroll && portrait);
  for (QWidget* w : {list, static_cast<QWidget*>(scroll), portrait}) EXPECT_TRUE(inside(w, &window)) << w->objectName().toStdString();
  const auto top = [&](const QWidget* w) { return w->mapTo(&window, QPoint(0, 0)).y(); };
  EXPECT_LT(top(list), top(portrait));
  EXPECT_LT(top(portrait), top(scroll));
  // The fields take the window's width, not what is left beside the list.
  EXPECT_GT(scroll->viewport()->width(), window.width() / 2);
  EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());

  ASSERT_FALSE(panel->heroes_tab()->hero_skill_rows().empty());
  const QWidget* view = scroll->viewport();
  int controls = 0;
  for (HeroSkillEditorRow* row : panel->heroes_tab()->hero_skill_rows()) {
    // A row of the SUMMON effect shows its card list: the longest texts a row has.
    if (row == panel->heroes_tab()->hero_skill_rows().front()) {
      row->effect_box()->setCurrentIndex(row->effect_box()->findText("SUMMON"));
      settle();
    }
    for (QWidget* w : row->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(row) || !(qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                                    qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w)))
        continue;
      if (w->parentWidget() && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // a spin box's own edit
      ++controls;
      const int left = w->mapTo(view, QPoint(0, 0)).x();
      const std::string name = w->objectName().toStdString();
      EXPECT_GE(left, 0) << name;
      EXPECT_LE(left + w->width(), view->width()) << name;
      if (auto* box = qobject_cast<QComboBox*>(w)) {
        EXPECT_TRUE(shows_full_text(box)) << name << ": " << box->currentText().toStdString();
      }
    }
  }
  EXPECT_GT(controls, 0);
  EXPECT_TRUE(panel->heroes_tab()->hero_skill_rows().front()->card_box()->isVisibleTo(panel->heroes_tab()->hero_skill_rows().front()));
  // The first row, scrolled to, lies inside the window.
  scroll->ensureWidgetVisible(panel->heroes_tab()->hero_skill_rows().front());
  settle();
  for (QComboBox* box : panel->heroes_tab()->hero_skill_rows().front()->findChildren<QComboBox*>())
    if (box->isVisibleTo(panel)) {
      EXPECT_TRUE(inside(box, &window)) << box->objectName().toStdString();
    }
  save_shot(&window, "heroes_720x1520_summon_row.png");
}

}  // namespace
