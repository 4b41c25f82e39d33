// The home top bar: the initial and the league line of the capsule, the nine
// buttons by id, no exit button on the web, and the layout that hides the
// wordmark and moves the links to a second line when the view is narrow.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/paths.h"
#include "home_test_env.h"
#include "model/data/i18n_manager.h"
#include "screens/home/menu_round_button.h"
#include "screens/home/menu_top_bar.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/services.h"

namespace {

// The managers are declared after the texts and the profile they are built from, so they are
// destroyed before them. The ranked manager takes *profile and i18n, and for that reason it comes
// last.
struct TopBarTest : ::testing::Test {
  void SetUp() override {
    // The content path has to be in place before the managers are built. The profile comes before
    // the ranked manager, whose constructor call dereferences it.
    Paths::set_content(QUORVAL_CONTENT);
    i18n.switch_language("en", false);
    profile = std::make_unique<ProfileManager>(dir.filePath("profile.save"));
    ranked = std::make_unique<RankedManager>(QString(QUORVAL_CONTENT) + "/data/rules.json", *profile, i18n);
  }
  // The bar gets raw pointers to what the fixture owns, and env.root as its parent. The returned
  // unique_ptr must go out of scope before the fixture does, or the root would delete the bar
  // first and the pointer a second time.
  std::unique_ptr<MenuTopBar> make(bool web = false) {
    TopBarServices s;
    s.texts = HomeTexts{&i18n};
    s.ranked = ranked.get();
    s.profile = profile.get();
    s.web = web;
    return std::make_unique<MenuTopBar>(s, &env.root);
  }
  HomeTestEnv env;
  QTemporaryDir dir;
  I18nManager i18n{Services::packaged_i18n_setup()};
  std::unique_ptr<ProfileManager> profile;
  std::unique_ptr<RankedManager> ranked;
};

TEST_F(TopBarTest, InitialOfTheName) {
  struct Case {
    const char* name;
    const char* initial;
  };
  // Empty and blank names both give a question mark, leading spaces are skipped, and upper-casing
  // has to work beyond ASCII, as the last case shows.
  for (const Case& c : {Case{"", "?"}, Case{"   ", "?"}, Case{"ann", "A"}, Case{"  zed", "Z"}, Case{"éva", "É"}})
    EXPECT_EQ(MenuTopBar::initial_of(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
  profile->choose_name("morgana");
  auto bar = make();
  bar->refresh_profile();
  EXPECT_EQ(bar->initial(), "M");
  EXPECT_EQ(bar->capsule()->name->text(), "morgana");
  // A long name is cut with an ellipsis and never read as markup.
  const QString long_name = "<b>" + QString(60, 'W') + "</b>";
  // With its tags the name is 67 characters long, far too wide for the capsule, so layout() has to
  // cut it.
  profile->choose_name(long_name);
  bar->layout(QSize(1600, 900), 1.0);
  EXPECT_TRUE(bar->capsule()->name->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(bar->capsule()->name->textFormat(), Qt::PlainText);
  // Qt tooltips detect rich text by themselves, so a raw name with tags would be rendered as
  // markup. The full name therefore has to go through plain_tooltip().
  EXPECT_EQ(bar->capsule()->name->toolTip(), plain_tooltip(profile->display_name()));
  EXPECT_FALSE(bar->capsule()->name->toolTip().contains("<b>"));
  // A refresh sets the name again, and it must be cut again without waiting for another layout().
  bar->refresh_profile();
  EXPECT_TRUE(bar->capsule()->name->text().endsWith(QChar(0x2026)));
}

// A name chosen while the bar is up (the first-run name dialog) shows at once.
TEST_F(TopBarTest, TheCapsuleFollowsANewlyChosenName) {
  auto bar = make();
  bar->refresh_profile();
  // No refresh_profile() follows this call. The capsule has to pick up the change on its own.
  profile->choose_name("Zora");
  EXPECT_EQ(bar->capsule()->name->text(), "Zora");
  EXPECT_EQ(bar->initial(), "Z");
}

TEST_F(TopBarTest, LeagueLineUsesPlainSpacesUnlikeThePlayBlock) {
  const QString line = MenuTopBar::league_line(*ranked, 1180);
  const QString label = QString::fromStdString(dict_str(ranked->get_league_data(1180), "label"));
  EXPECT_TRUE(label.endsWith(" II")) << label.toStdString();
  // A rating of 1180 is grouped as "1 180" with an ordinary space, while 999 below has nothing to
  // group. The next check rules out the no-break space, which looks the same on screen.
  EXPECT_EQ(line, label + QString::fromUtf8(" · 1 180"));
  EXPECT_FALSE(line.contains(QChar(0x00A0)));
  EXPECT_TRUE(MenuTopBar::league_line(*ranked, 999).endsWith(QString::fromUtf8(" · 999")));
}

TEST_F(TopBarTest, NineButtonsByIdAndNoExitOnTheWeb) {
  auto desktop = make(false);
  EXPECT_EQ(desktop->buttons.size(), 9u);
  EXPECT_EQ(desktop->links.size(), 6u);
  for (const QString& id : MenuTopBar::LINK_IDS) {
    EXPECT_EQ(desktop->links[id]->focusPolicy(), Qt::NoFocus);
    // Comparing the text with its own upper-case form checks the casing without tying the test to
    // any wording.
    EXPECT_EQ(desktop->links[id]->text(), desktop->links[id]->text().toUpper());
  }
  EXPECT_EQ(static_cast<MenuRoundButton*>(desktop->buttons["sound"])->icon_kind(), "sound");
  EXPECT_FALSE(desktop->buttons["exit"]->isHidden());
  auto web = make(true);
  web->layout(QSize(1600, 900), 1.0);
  // isHidden() reports an explicit hide even though the root was never shown here. isVisible()
  // would be false for every button and prove nothing.
  EXPECT_TRUE(web->buttons["exit"]->isHidden());
  // QRect::right() is the last pixel inside the rectangle, hence the extra 1: the edge is at 1535.
  // With the exit button gone, the feedback button moves up to the 64 px margin.
  EXPECT_EQ(web->buttons["feedback"]->geometry().right(), 1600 - 64 - 1);
}

TEST_F(TopBarTest, LayoutAtWideAndNarrowViews) {
  auto bar = make();
  // The root and the bar must both be shown, since isVisible() on the wordmark is true only when
  // all its ancestors are visible.
  env.root.show();
  bar->show();
  bar->layout(QSize(1920, 1080), 1.2);
  const QRect exit = bar->buttons["exit"]->geometry();
  // The values scale with 1.2: the margin 64 * 1.2 = 76.8 drops to 76, while the side 44 * 1.2 =
  // 52.8 rounds to 53.
  EXPECT_EQ(exit.right(), 1920 - 76 - 1);
  EXPECT_EQ(exit.top(), 31);
  EXPECT_EQ(exit.size(), QSize(53, 53));
  EXPECT_TRUE(bar->wordmark()->isVisible());
  const QWidget* first = bar->links["bestiary"];
  // Dividing by 4 allows a few pixels of difference. The exit button spans 31 to 83, so its centre
  // is 57, and a link centred anywhere from 56 to 59 passes.
  EXPECT_EQ(first->geometry().center().y() / 4, exit.center().y() / 4) << "links on the wordmark's line";
  EXPECT_EQ(bar->height(), 120);

  bar->layout(QSize(720, 1520), 0.5);
  EXPECT_GT(first->y(), bar->buttons["exit"]->geometry().bottom()) << "links on a second line";
  EXPECT_EQ(first->x(), 48);
  EXPECT_GE(bar->height(), bar->links["settings"]->geometry().bottom() + 1);
  // Gaps shrink but never below 6 px.
  for (int i = 1; i < MenuTopBar::LINK_IDS.size(); ++i) {
    const QRect a = bar->links[MenuTopBar::LINK_IDS[i - 1]]->geometry(), b = bar->links[MenuTopBar::LINK_IDS[i]]->geometry();
    // right() is inclusive, so 1 is taken off to get the free pixels: a right edge at 99 and a
    // left edge at 106 make a gap of 6.
    EXPECT_GE(b.left() - a.right() - 1, 6);
  }
  bar->layout(QSize(420, 900), 0.5);
  EXPECT_FALSE(bar->wordmark()->isVisible());
}

TEST_F(TopBarTest, CapsulePressEmitsAndRoundButtonsHover) {
  auto bar = make();
  bar->layout(QSize(1600, 900), 1.0);
  env.root.show();
  bar->show();
  QSignalSpy pressed(bar.get(), &MenuTopBar::profile_pressed);
  QTest::mousePress(bar->capsule(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(bar->capsule(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(pressed.count(), 1) << "the press emits, the release does not";
  // The count stays at one, so a press with the right button is ignored.
  QTest::mousePress(bar->capsule(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(pressed.count(), 1);
  auto* sound = static_cast<MenuRoundButton*>(bar->buttons["sound"]);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(sound, &enter);
  // 0.2 s is longer than the glow's 0.16 s rise, so the value has reached its end.
  env.frames.advance(0.2);
  EXPECT_DOUBLE_EQ(sound->glow(), 1.0);
  QSignalSpy clicked(sound, &QAbstractButton::clicked);
  QTest::mouseClick(sound, Qt::LeftButton, {}, sound->rect().center());
  EXPECT_EQ(clicked.count(), 1);
  // The rating changing redraws the capsule's league line.
  const QString before = bar->capsule()->league->text();
  // Nothing asks the bar to refresh here, so the new text shows that it follows the ranked manager
  // by itself.
  ranked->apply_server_elo(1650);
  EXPECT_NE(bar->capsule()->league->text(), before);
}

}  // namespace
