/*
 * Draws the start window into an image to check its size, backdrop and title, and finds its child
 * widgets by object name. The second test builds the window without a switcher, with a closed gate
 * and with an open one, then clicks through to the admin screen.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "core/dict.h"
#include <QPushButton>
#include <QTest>

#include "ui/menu/start_window.h"
#include "ui/shell/scene_manager.h"

TEST(StartWindow, ShowsTitleAndStatusAndRendersHeadless) {
  StartWindow w;
  w.set_status("64 cards, 12 heroes");
  w.resize(800, 450);
  QImage img = w.grab().toImage();
  ASSERT_EQ(img.size(), QSize(800, 450));
  // The dark backdrop fills the corners.
  QColor corner = img.pixelColor(2, 2);
  EXPECT_LT(corner.lightness(), 40);
  auto* status = w.findChild<QLabel*>("Status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "64 cards, 12 heroes");
  // Some light title text is drawn in the middle band.
  int light = 0;
  // For a height of 450 the band covers y from 112 to 244.
  for (int x = 0; x < img.width(); ++x)
    for (int y = img.height() / 4; y < img.height() / 2 + 20; ++y)
      if (img.pixelColor(x, y).lightness() > 150) ++light;
  EXPECT_GT(light, 100);
}

TEST(StartWindow, TheAdminButtonExistsOnlyWhileTheEditorGateAllowsIt) {
  QWidget root;
  root.resize(800, 450);
  SceneManager scenes;
  scenes.set_root(&root);
  scenes.register_screen("AdminPanel", [] { return new QLabel("admin"); });
  {
    StartWindow without_switcher;
    EXPECT_EQ(without_switcher.admin_button(), nullptr);
    EXPECT_EQ(without_switcher.findChild<QPushButton*>("AdminButton"), nullptr);
  }
  // The gate is set before the window is built, because the button is looked up right after
  // construction.
  scenes.hooks.admin_allowed = [] { return false; };
  {
    StartWindow refused(&scenes);
    EXPECT_EQ(refused.findChild<QPushButton*>("AdminButton"), nullptr);
  }
  scenes.hooks.admin_allowed = [] { return true; };
  // The window is a child of root, so showing root below also makes the button visible and
  // clickable.
  auto* allowed = new StartWindow(&scenes, &root);
  root.show();
  QPushButton* admin = allowed->findChild<QPushButton*>("AdminButton");
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin, allowed->admin_button());
  EXPECT_TRUE(admin->isVisible());
  QTest::mouseClick(admin, Qt::LeftButton);
  ASSERT_NE(scenes.current_scene(), nullptr);
  // The factory's label has no object name of its own; the switcher names it after the registered
  // screen.
  EXPECT_EQ(scenes.current_scene()->objectName(), "AdminPanel");
}
