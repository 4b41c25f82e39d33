// The replay controls: what each control emits, what setup and setup_live
// show, and the keyboard shortcuts (never while hidden, never on repeat).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "screens/replay/replay_controls_ui.h"

namespace {

// The seat list in the form setup and setup_live take it: one dictionary per player. The tests
// rely on seat 0 being Ada and seat 1 being Bob when they flip sides and compare the meta line.
Dict two_players() {
  return Dict::array({{{"seat", 0}, {"name", "Ada"}, {"faction", "humans"}},
                      {{"seat", 1}, {"name", "Bob"}, {"faction", "orcs"}}});
}

// gtest builds a new fixture for each test, so no speed, seat or hidden flag carries over. The
// controls are a child of host, which deletes them when the fixture goes.
class ReplayControlsTest : public ::testing::Test {
 protected:
  // The host gets a size but is not shown here. A child of an unshown window is never isVisible(),
  // so the tests ask isHidden(), which tells only whether the widget itself was hidden.
  void SetUp() override {
    host.resize(1280, 720);
    controls = new ReplayControlsUI(&host, nullptr);
  }
  // findChild searches by object name and gives null when no button has it. The callers use the
  // result unchecked, so the names must match those the controls set.
  QPushButton* button(const char* name) { return controls->findChild<QPushButton*>(name); }
  QWidget host;
  ReplayControlsUI* controls = nullptr;
};

TEST_F(ReplayControlsTest, SpeedButtonCyclesAndSetSpeedIndexClampsSilently) {
  controls->setup(two_players(), 0, {1, 2}, "", false);
  QSignalSpy spy(controls, &ReplayControlsUI::speed_changed);
  // The speeds run 0.5, 1, 2, 4 and wrap around. The first click leaves 1.0 for 2.0, and the
  // fourth comes back to 1.0.
  for (int i = 0; i < 4; ++i) button("Speed")->click();
  ASSERT_EQ(spy.count(), 4);
  const std::vector<double> want = {2.0, 4.0, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(spy.at(i).at(0).toDouble(), want[static_cast<size_t>(i)]);
  // Index 7 lies past the last speed and lands on 4.0; -2 lands on the first, 0.5. The spy still
  // holds the four clicks afterwards, so setting the index emits nothing.
  controls->set_speed_index(7);
  EXPECT_TRUE(button("Speed")->text().startsWith("4.0"));
  controls->set_speed_index(-2);
  EXPECT_TRUE(button("Speed")->text().startsWith("0.5"));
  EXPECT_EQ(spy.count(), 4);
}

TEST_F(ReplayControlsTest, SideButtonFlipsTheSeatAndNamesItsPlayer) {
  controls->setup(two_players(), 0, {}, "b2", true);
  EXPECT_TRUE(button("SideButton")->text().contains("Ada"));
  EXPECT_EQ(controls->meta_text_shown(), QString::fromUtf8("Ada (humans) vs Bob (orcs) · b2"));
  EXPECT_FALSE(controls->findChild<QLabel*>("VersionBanner")->isHidden());
  QSignalSpy spy(controls, &ReplayControlsUI::side_changed);
  button("SideButton")->click();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
  EXPECT_TRUE(button("SideButton")->text().contains("Bob"));
  // The same controls are set up again. Seat 0 is asked for but only seat 3 is listed, so no name
  // is found and the button shows "?". The flag now false must also hide the banner the first
  // setup showed.
  controls->setup(Dict::array({{{"seat", 3}, {"name", "Cyd"}}}), 0, {}, "", false);
  EXPECT_TRUE(button("SideButton")->text().contains("?"));
  EXPECT_TRUE(controls->findChild<QLabel*>("VersionBanner")->isHidden());
}

TEST_F(ReplayControlsTest, ScrubberHasOneButtonPerRoundAndSeeksItsBuyPhase) {
  std::vector<int> rounds;
  for (int r = 1; r <= 12; ++r) rounds.push_back(r);
  controls->setup(two_players(), 0, rounds, "", false);
  QCoreApplication::processEvents();
  // This pointer is used again after the second setup, so setup has to refill the scrubber and
  // must not replace it.
  QWidget* scrubber = controls->findChild<QWidget*>("Scrubber");
  EXPECT_EQ(scrubber->findChildren<QPushButton*>().size(), 12);
  QSignalSpy spy(controls, &ReplayControlsUI::seek_round_pressed);
  // Each button is named "Round" plus its round number. The signal carries that number, 7, and not
  // the button's index, which would be 6.
  scrubber->findChild<QPushButton*>("Round7")->click();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 7);
  EXPECT_EQ(spy.at(0).at(1).toString(), "buy");
  controls->setup(two_players(), 0, {1, 2, 3}, "", false);
  // findChildren also finds buttons that only wait for their deletion, so the count of 3 holds
  // only after the events have run.
  QCoreApplication::processEvents();  // the old buttons are freed
  EXPECT_EQ(scrubber->findChildren<QPushButton*>().size(), 3);
}

TEST_F(ReplayControlsTest, LiveViewsHideTheTransportAndNameTheView) {
  // Without a delay and without a watched name, the live line is the file's meta line with a LIVE
  // prefix.
  controls->setup_live(two_players(), 0, "", false, 0, "", false);
  EXPECT_EQ(controls->meta_text_shown(), QString::fromUtf8("LIVE — Ada (humans) vs Bob (orcs)"));
  EXPECT_TRUE(button("PlayPause")->isHidden());
  EXPECT_TRUE(button("StepBack")->isHidden());
  EXPECT_FALSE(button("SideButton")->isHidden());
  // With no players there are no names to show, so the line falls back to the delay, and the side
  // button has nobody to switch between.
  controls->setup_live(Dict::array(), 0, "", false, 5, "", true);
  EXPECT_EQ(controls->meta_text_shown(), QString::fromUtf8("LIVE · 5 s delay"));
  EXPECT_TRUE(button("SideButton")->isHidden());
  controls->setup_live(two_players(), 0, "", false, 5, "zoe", true);
  EXPECT_TRUE(controls->meta_text_shown().startsWith("Watching zoe"));
  // Going back to a file replay on the same controls has to undo what setup_live hid.
  controls->setup(two_players(), 0, {1}, "", false);
  EXPECT_FALSE(button("PlayPause")->isHidden());
}

TEST_F(ReplayControlsTest, KeysWorkOnlyWhileShownAndNeverOnRepeat) {
  controls->setup(two_players(), 0, {1}, "", false);
  QSignalSpy play(controls, &ReplayControlsUI::play_pause_pressed);
  QSignalSpy exit(controls, &ReplayControlsUI::exit_pressed);
  QSignalSpy next(controls, &ReplayControlsUI::next_round_pressed);
  // setup alone does not show the controls. handle_key returns whether it took the key, so false
  // leaves the key to others.
  EXPECT_FALSE(controls->handle_key(Qt::Key_Space, false)) << "hidden";
  controls->set_shown(true);
  EXPECT_TRUE(controls->handle_key(Qt::Key_Space, false));
  EXPECT_FALSE(controls->handle_key(Qt::Key_Space, true)) << "a held key fires once";
  EXPECT_TRUE(controls->handle_key(Qt::Key_BracketRight, false));
  EXPECT_FALSE(controls->handle_key(Qt::Key_A, false));
  controls->setup_live(two_players(), 0, "", false, 0, "", true);
  EXPECT_TRUE(controls->handle_key(Qt::Key_Escape, false)) << "live views keep the keys";
  // Space was sent three times, but the hidden one and the repeated one emitted nothing, which
  // leaves a single signal.
  EXPECT_EQ(play.count(), 1);
  EXPECT_EQ(next.count(), 1);
  EXPECT_EQ(exit.count(), 1);
}

TEST_F(ReplayControlsTest, EndPanelsOfFilesAndLiveViews) {
  controls->setup(two_players(), 0, {1}, "", false);
  controls->set_shown(true);
  controls->show_ended();
  EXPECT_TRUE(controls->ended_shown());
  EXPECT_FALSE(button("Restart")->isHidden());
  QSignalSpy restart(controls, &ReplayControlsUI::restart_pressed);
  QSignalSpy exit(controls, &ReplayControlsUI::exit_pressed);
  button("Restart")->click();
  button("EndExit")->click();
  EXPECT_EQ(restart.count(), 1);
  EXPECT_EQ(exit.count(), 1);
  controls->hide_ended();
  EXPECT_FALSE(controls->ended_shown());
  // The first flag wins over the second: (true, true) leads back to friends, (false, true) to the
  // tournament, and (false, false) to the lobby. A live view cannot be restarted, so that button
  // goes.
  controls->show_ended_live(true, true);
  EXPECT_TRUE(button("Restart")->isHidden());
  EXPECT_EQ(button("EndExit")->text(), "Back to friends");
  controls->show_ended_live(false, true);
  EXPECT_EQ(button("EndExit")->text(), "Back to the tournament");
  controls->show_ended_live(false, false);
  EXPECT_EQ(button("EndExit")->text(), "Back to the lobby");
}

TEST_F(ReplayControlsTest, SkipBuyTogglesEmitTheNewState) {
  controls->setup(two_players(), 0, {1}, "", false);
  QSignalSpy spy(controls, &ReplayControlsUI::skip_buy_toggled);
  auto* box = controls->findChild<QCheckBox*>("SkipBuy");
  // The box starts unchecked, so the first click emits true and the second false.
  box->click();
  box->click();
  ASSERT_EQ(spy.count(), 2);
  EXPECT_TRUE(spy.at(0).at(0).toBool());
  EXPECT_FALSE(spy.at(1).at(0).toBool());
}

}  // namespace

namespace {

TEST_F(ReplayControlsTest, TheTopLinesStartRightOfARailInTheTopLeftCorner) {
  // The rail is a local child of host, so it is destroyed before the fixture's controls. The test
  // ends by passing nullptr to keep_clear_of, so the controls let go of it first.
  QWidget rail(&host);
  rail.setGeometry(4, 10, 196, 96);
  host.show();
  controls->setup(two_players(), 0, {1}, "", true);
  controls->set_shown(true);
  EXPECT_EQ(controls->top_bar_left(), ReplayControlsUI::TOP_BAR_LEFT) << "no rail to keep clear of";
  controls->keep_clear_of(&rail);
  // The rail ends at 4 + 196 = 200, and the bar starts 12 pixels further right.
  EXPECT_EQ(controls->top_bar_left(), 212);
  EXPECT_EQ(controls->findChild<QWidget*>("TopBar")->x(), 212);
  // From here on only the rail changes and the controls are not called, so they have to follow its
  // resizes, moves, hiding and showing by themselves.
  rail.resize(80, 96);  // a narrow rail leaves the bar where it was
  EXPECT_EQ(controls->findChild<QWidget*>("TopBar")->x(), ReplayControlsUI::TOP_BAR_LEFT);
  rail.setGeometry(4, 300, 400, 96);  // below the top bar's band
  EXPECT_EQ(controls->top_bar_left(), ReplayControlsUI::TOP_BAR_LEFT);
  rail.setGeometry(4, 10, 196, 96);
  rail.hide();
  EXPECT_EQ(controls->findChild<QWidget*>("TopBar")->x(), ReplayControlsUI::TOP_BAR_LEFT);
  rail.show();
  EXPECT_EQ(controls->findChild<QWidget*>("TopBar")->x(), 212);
  controls->keep_clear_of(nullptr);
  EXPECT_EQ(controls->top_bar_left(), ReplayControlsUI::TOP_BAR_LEFT);
}

// Long names keep the meta line to one line, cut short of the round banner;
// the bars stand inside the safe area's insets.
TEST_F(ReplayControlsTest, TheMetaLineIsCutToOneLineAndTheBarsKeepInsideTheSafeArea) {
  host.show();
  const Dict long_names = Dict::array({{{"seat", 0}, {"name", std::string(60, 'A')}, {"faction", "humans"}},
                                       {{"seat", 1}, {"name", std::string(60, 'B')}, {"faction", "orcs"}}});
  controls->setup(long_names, 0, {1}, "b2", true);
  controls->set_shown(true);
  auto* meta = controls->findChild<QLabel*>("MetaLine");
  ASSERT_TRUE(meta);
  EXPECT_FALSE(meta->wordWrap());
  EXPECT_LT(meta->height(), 2 * meta->fontMetrics().height()) << "one line, not wrapped";
  const QWidget* top = controls->findChild<QWidget*>("TopBar");
  // The label's geometry is relative to its parent, so the bar's own x is added before comparing
  // with the middle of the host.
  EXPECT_LE(top->x() + meta->geometry().right(), host.width() / 2) << "cut before the round banner";
  EXPECT_EQ(controls->transport_bar()->geometry(), QRect(0, 720 - ReplayControlsUI::BAR_HEIGHT, 1280, ReplayControlsUI::BAR_HEIGHT));
  // QMargins takes left, top, right, bottom. The width becomes 1280 - 30 - 10 = 1240, and the
  // bar's lower edge rises to 720 - 40 = 680.
  controls->set_insets(QMargins(30, 20, 10, 40));
  EXPECT_EQ(controls->transport_bar()->geometry(),
            QRect(30, 720 - 40 - ReplayControlsUI::BAR_HEIGHT, 1240, ReplayControlsUI::BAR_HEIGHT));
  EXPECT_EQ(top->y(), 20 + ReplayControlsUI::TOP_BAR_TOP);
  EXPECT_GE(top->x(), 30 + ReplayControlsUI::TOP_BAR_LEFT);
}

}  // namespace
