// Each play-section screen laid out at a desktop, a laptop and a phone size:
// its buttons stay inside the window. With QUORVAL_SHOTS set, the pictures
// are written there for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "lobby_fakes.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_invite_friends_popup.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_menu_ui.h"
#include "screens/lobby/play_section.h"

namespace {

// The third size is taller than it is wide, so the forms are also laid out in portrait. The three
// widths differ, which lets the trace of the width alone name the failing size.
const QSize SIZES[] = {{1920, 1080}, {1280, 720}, {720, 1520}};

// The section is created with the window as its parent and goes with it. The window is declared
// after the catalogue, so it is destroyed first, while the catalogue and the fakes of the base
// still exist.
struct ShotEnv : LobbyEnv {
  PlayModeCatalog catalog;
  QWidget window;
  PlaySection* section = nullptr;
  ShotEnv(QSize size) {
    catalog.load(Paths::content_path(PlayModeCatalog::FILE_PATH));
    window.resize(size);
    section = new PlaySection(links(), catalog, nullptr, &window);
    // Showing the window matters for the tests: isVisible() on a form is true only when its
    // ancestors are shown as well.
    window.show();
    section->open();
  }
  // Every shown button of the shown form lies inside the window.
  void expect_buttons_inside(QWidget* form) {
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
      // Buttons of hidden pages and blocks are skipped, as their geometry says nothing about the
      // layout on screen.
      if (!b->isVisibleTo(&window)) continue;
      // The button's own corner is mapped to window coordinates. In a window 720 wide the columns
      // run from 0 to 719: a button at x 600 passes with a width of 120 and fails with 121.
      const QRect r(b->mapTo(&window, QPoint(0, 0)), b->size());
      EXPECT_TRUE(window.rect().contains(r)) << b->objectName().toStdString() << " at " << r.x() << "," << r.y();
    }
  }
  void shoot(const std::string& name) {
    // Pending layout and paint events are handled first, so the picture shows the state after the
    // last click.
    QCoreApplication::processEvents();
    const QImage img = window.grab().toImage();
    // grab() gives device pixels, so the sizes agree at a device pixel ratio of 1. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(img.size(), window.size());
    const QByteArray dir = qgetenv("QUORVAL_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromUtf8(dir));
    // The window size is part of the name, as in setup_sp_1v1_1280x720.png, so the three rounds
    // don't overwrite each other.
    img.save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) +
             QString("_%1x%2.png").arg(window.width()).arg(window.height()));
  }
};

TEST(LobbyScreens, EveryFormFitsItsWindowAtThreeSizes) {
  for (QSize size : SIZES) {
    SCOPED_TRACE(size.width());
    {
      ShotEnv env(size);
      env.shoot("play_modes");
      QTest::mouseClick(env.section->play_menu()->section_button("casual"), Qt::LeftButton);
      QTest::mouseClick(env.section->play_menu()->cards()[0], Qt::LeftButton);
      ASSERT_TRUE(env.section->setup()->isVisible());
      EXPECT_EQ(env.section->setup()->current_mode, "sp_1v1");
      env.expect_buttons_inside(env.section->setup());
      env.shoot("setup_sp_1v1");
      env.section->open_mode("sp_br");
      // Twenty seats make 19 bots, more than the 12 a page holds, so there is a second page to
      // turn to. Its index is 1, as pages count from 0.
      env.section->setup()->br_player_count_spin->setValue(20);
      QTest::mouseClick(env.section->setup()->next_page_button(), Qt::LeftButton);
      EXPECT_EQ(env.section->setup()->opponents_page(), 1);
      env.expect_buttons_inside(env.section->setup()->findChild<QWidget*>("ButtonRow"));
      env.shoot("setup_sp_br_page2");
      env.section->open_mode("mp_lobby");
      ASSERT_TRUE(env.section->entry()->isVisible());
      env.expect_buttons_inside(env.section->entry());
      env.shoot("lobby_entry");
    }
    {
      ShotEnv env(size);
      // The constructor has already opened the section outside a lobby. The fake's state is filled
      // in completely before open() is called again, which then has to lead straight to the room.
      env.online.in_lobby = true;
      // The same key stands as host_key in the state below. This makes the local player the host,
      // and the host options are expected only for that reason.
      env.online.member_key = "a";
      env.account.account = true;
      env.online.state = Dict{
          {"code", "K7QX2M"},
          {"host_key", "a"},
          {"options", Dict{{"mode", "online_royale"}, {"player_count", 8}}},
          {"members", Dict{Dict{{"member_key", "a"}, {"name", "Ann"}, {"role", "player"}, {"faction", "humans"},
                                {"ready", true}, {"connected", true}},
                           Dict{{"member_key", "b"}, {"name", "Bo"}, {"role", "player"}, {"faction", "random"},
                                {"ready", false}, {"connected", false}, {"has_account", true}},
                           Dict{{"member_key", "c"}, {"name", "Cy"}, {"role", "spectator"}, {"faction", "undeads"},
                                {"ready", false}, {"connected", true}}}}};
      env.section->open();
      ASSERT_TRUE(env.section->room()->isVisible());
      EXPECT_TRUE(env.section->room()->host_options()->isVisible());
      env.expect_buttons_inside(env.section->room());
      env.shoot("lobby_room_host");
      QTest::mouseClick(env.section->room()->invite_button(), Qt::LeftButton);
      LobbyInviteFriendsPopup* popup = env.section->room()->invite_popup();
      ASSERT_NE(popup, nullptr);
      // The friends' answer is emitted by hand, and the popup's rows are read only after it.
      Q_EMIT env.account.friends_received(Dict{{"friends", Dict{Dict{{"username", "fox"}, {"status", "offline"}},
                                                                Dict{{"username", "Owl"}, {"status", "online"}},
                                                                Dict{{"username", "elk"}, {"status", "in_match"}}}}});
      QTest::mouseClick(popup->rows()[0]->findChild<QPushButton*>("InviteButton"), Qt::LeftButton);
      EXPECT_TRUE(env.window.rect().contains(QRect(popup->mapTo(&env.window, QPoint(0, 0)), popup->size())));
      env.shoot("invite_popup");
    }
  }
}

}  // namespace
