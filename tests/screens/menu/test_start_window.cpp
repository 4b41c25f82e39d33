/*
 * Builds real StartWindow widgets and judges them by painted pixels, named child widgets and
 * simulated input. The first test grabs the window without showing it. The second changes the
 * SceneManager's admin gate before building each new window. The third swaps a picture in the
 * asset table of a window already on screen and announces the change by signal. Widgets need a
 * live QApplication before any of these bodies run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>

#include "../shell/fake_scene_services.h"
#include "core/dict.h"
#include <QPushButton>
#include <QTest>

#include "screens/menu/start_window.h"
#include "screens/shell/scene_manager.h"
#include "services/app/ui_asset_manager.h"

TEST(StartWindow, ShowsTitleAndStatusAndRendersHeadless) {
  StartWindow w;
  w.set_status("64 cards, 12 heroes");
  w.resize(800, 450);
  QImage img = w.grab().toImage();
  ASSERT_EQ(img.size(), QSize(800, 450));
  // The dark backdrop fills the corners.
  QColor corner = img.pixelColor(2, 2);
  // Lightness runs from 0 to 255, so under 40 means nearly black whatever the hue.
  EXPECT_LT(corner.lightness(), 40);
  auto* status = w.findChild<QLabel*>("Status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "64 cards, 12 heroes");
  // Some light title text is drawn in the middle band.
  int light = 0;
  // At 450 pixels high the scanned band covers rows 112 to 244, over the full width.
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
  FixedAdminGate refuse(false), allow(true);
  scenes.set_admin_gate(&refuse);
  {
    StartWindow refused(&scenes);
    EXPECT_EQ(refused.findChild<QPushButton*>("AdminButton"), nullptr);
  }
  scenes.set_admin_gate(&allow);
  // Parented to root, so root deletes it; showing root then shows the child too, which the
  // isVisible check below depends on.
  auto* allowed = new StartWindow(&scenes, &root);
  root.show();
  QPushButton* admin = allowed->findChild<QPushButton*>("AdminButton");
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin, allowed->admin_button());
  EXPECT_TRUE(admin->isVisible());
  QTest::mouseClick(admin, Qt::LeftButton);
  ASSERT_NE(scenes.current_scene(), nullptr);
  EXPECT_EQ(scenes.current_scene()->objectName(), "AdminPanel");
}

// The faction options show the emblems of the asset table the window is
// shown under, and follow a change of that table at once.
TEST(StartWindow, TheFactionOptionsShowTheEmblemsAndFollowAChangeOfTheTableAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // EXPECT is used inside because ASSERT returns without a value, which a lambda returning a
  // string cannot do.
  auto picture = [&](const QString& name, Qt::GlobalColor colour) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(dir.filePath(name)));
    return dir.filePath(name).toStdString();
  };
  UIAssetManager assets;
  assets.asset_paths["faction_humans"] = picture("red.png", Qt::red);
  QWidget root;
  root.resize(800, 450);
  assets.attach_to(&root);
  auto* window = new StartWindow(nullptr, &root);
  root.show();
  QApplication::processEvents();
  QComboBox* box = window->faction_box();
  const int humans = box->findData("humans");
  ASSERT_GE(humans, 0);
  // Reads the icon afresh on each call. A null image yields an invalid colour whose channels are
  // 0, so the "above 200" checks fail instead of crashing.
  auto middle = [&] {
    const QImage shown = box->itemIcon(humans).pixmap(box->iconSize()).toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
  };
  EXPECT_GT(middle().red(), 200);
  EXPECT_LT(middle().blue(), 60);
  assets.asset_paths["faction_humans"] = picture("blue.png", Qt::blue);
  // No events are processed between this signal and the checks, so the icon has to change within
  // the emit itself.
  Q_EMIT assets.assets_updated();
  EXPECT_GT(middle().blue(), 200);
  EXPECT_LT(middle().red(), 60);
}
