// The bottom HUD: ring and height from the screen size, the clock on the
// end-turn button, experience and hero displays, and the hotkeys.
#include "../../services/match/shown_seat.h"
#include <QLineEdit>
#include <QPushButton>

#include "hud_test_env.h"
#include "screens/table/end_turn_button.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/tavern_tool.h"
#include "screens/table/tier_dial.h"
#include "screens/theme/ui_tokens.h"

using MatchHud = HudEnv;

// The phase flow's holds as a test sets them; no action timer runs.
struct FakeHudFlow : MatchHudFlow {
  // Both answers read the plain members below, so a test can flip gold or blocked after set_flow()
  // and the HUD meets the new value the next time it asks.
  bool gold_held() const override { return gold; }
  bool input_blocked() const override { return blocked; }
  bool game_over_shown() const override { return false; }
  std::optional<std::pair<double, double>> action_clock() const override { return std::nullopt; }
  bool gold = false;
  bool blocked = false;
};

// Three sizes must agree for each height: the static rule, the mounted HUD after a resize, and the
// width of the end-turn button. 720 and 1080 both give 100, so the ring does not keep growing with
// the screen.
TEST_F(MatchHud, RingAndHeightFollowTheScreenHeight) {
  struct Case {
    int h;
    int ring;
  } cases[] = {{720, 100}, {600, 93}, {480, 74}, {400, 70}, {1080, 100}};
  open_screen({1600, 720});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    EXPECT_EQ(MatchHUD::ring_for_height(c.h), c.ring);
    // The width stays at 1600 so that the height alone decides the ring; a narrow screen shrinks
    // it as well.
    board->resize(1600, c.h);
    settle();
    EXPECT_EQ(hud->ring_size(), c.ring);
    EXPECT_EQ(hud->end_turn_button()->width(), c.ring);
    // 76 px at the smallest ring, the ring and the two 3 px margins above it.
    const int want = c.ring == 70 ? 76 : c.ring + 6;
    EXPECT_EQ(board->hud_height(), want);
    // The HUD spans the full width and touches the bottom edge. At height 480 the ring is 74, the
    // HUD 80 px high and its top at y = 400.
    EXPECT_EQ(hud->geometry(), QRect(0, c.h - want, 1600, want));
    EXPECT_EQ(hud->skill_slots()->slot_px(), HeroSkillSlots::slot_px_for_ring(c.ring));
  }
}

// The height stays at 720, which allows a ring of 100, so the drop at width 700 comes from the
// width alone. Going back to 1600 checks that neither the small ring nor the hidden hero block
// sticks.
TEST_F(MatchHud, NarrowScreenShrinksTheRingThenHidesTheHero) {
  open_screen({1600, 720});
  hero_manager->player_hero = HeroData{};
  // The name is written straight into the data, so refresh_hero() has to follow before the HUD is
  // measured.
  hero_manager->player_hero->name_override = "A hero with a rather long name indeed";
  hud->refresh_hero();
  board->resize(1600, 720);
  settle();
  // isVisibleTo(hud) asks whether the block is hidden within the HUD, so the answer does not
  // depend on the window being on screen.
  EXPECT_TRUE(hud->hero_block()->isVisibleTo(hud));
  EXPECT_EQ(hud->ring_size(), 100);
  board->resize(700, 720);
  settle();
  EXPECT_EQ(hud->ring_size(), MatchHUD::END_TURN_RING_MIN);
  EXPECT_FALSE(hud->hero_block()->isVisibleTo(hud));
  board->resize(1600, 720);
  settle();
  EXPECT_TRUE(hud->hero_block()->isVisibleTo(hud));
  EXPECT_EQ(hud->ring_size(), 100);
}

TEST_F(MatchHud, ClockCountsThePhaseTimer) {
  open_screen({1280, 720});
  PhaseTimer* timer = game->phase_timer();
  timer->start(30);
  // Running a frame spends no phase time: only the manual clock does that, which is why the
  // fraction is still 1.0 to within 1e-6.
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "30");
  EXPECT_TRUE(hud->clock_big());
  EXPECT_NEAR(hud->end_turn_button()->fraction(), 1.0, 1e-6);
  // The number is the time left rounded up, so 10.2 shows 11 and 0.4 still shows 1. The edges are
  // inclusive: exactly 10.0 is already urgent, and exactly 5.0 already pulses.
  struct Case {
    double left;
    const char* text;
    bool urgent, pulsing;
  } cases[] = {{10.2, "11", false, false}, {10.0, "10", true, false}, {5.0, "5", true, true}, {0.4, "1", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    // Each case starts a fresh countdown from the same clock time. For 10.2 the clock then moves
    // on by 19.8, and the ring is left at 10.2 / 30 = 0.34.
    manual.set(1000.0);
    timer->start(30);
    manual.advance(30 - c.left);
    frames();
    EXPECT_EQ(hud->phase_timer_label()->text(), c.text);
    EXPECT_EQ(hud->end_turn_button()->urgent(), c.urgent);
    EXPECT_EQ(hud->number_pulsing(), c.pulsing);
    EXPECT_NEAR(hud->end_turn_button()->fraction(), c.left / 30.0, 1e-6);
    QColor number = hud->phase_timer_label()->color();
    // Alpha is forced to full so that the comparison covers the colour alone, whatever
    // transparency the number has on this frame.
    number.setAlphaF(1.0f);
    EXPECT_EQ(number, c.urgent ? UITokens::DANGER : UITokens::TEXT_PRIMARY);
  }
  // A stopped timer in the draft reads 0 with an empty ring, red and pulsing.
  timer->stop();
  enter_phase(MatchPhase::HERO_SELECT);
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "0");
  EXPECT_DOUBLE_EQ(hud->end_turn_button()->fraction(), 0.0);
  EXPECT_TRUE(hud->end_turn_button()->urgent());
  EXPECT_TRUE(hud->number_pulsing());
}

// A held countdown changes nothing the clock shows: its frames leave the
// clock alone, and every change it shows from still reaches it on the next
// frame (the time once released, the story tavern, watching, the language).
TEST_F(MatchHud, AHeldClockIsLeftAloneAndEveryChangeStillShows) {
  FakeStoryTavern tavern;
  // These references write straight into the objects the HUD reads. Nothing announces the change,
  // so the clock has to notice it by itself on the next frame.
  bool& story = tavern.story;
  bool& watching = card_match.watching;
  open_screen({1280, 720});
  board->set_story_tavern(&tavern);
  hooks().online_table = &card_match;
  PhaseTimer* timer = game->phase_timer();
  timer->start(30);
  manual.advance(4.5);
  // The hold begins with 30 - 4.5 = 25.5 s left, shown rounded up as 26.
  timer->pause("test");
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "26");
  // The counter, not the text, proves that frames were skipped: a clock worked out again with the
  // same result would show the same text.
  const int worked = hud->clock_updates();
  // These ten seconds pass during the hold and must not be counted, so the fraction stays at 25.5
  // / 30 = 0.85.
  manual.advance(10);
  frames(40);
  EXPECT_EQ(hud->clock_updates(), worked) << "nothing it shows from changed";
  EXPECT_EQ(hud->phase_timer_label()->text(), "26");
  EXPECT_NEAR(hud->end_turn_button()->fraction(), 25.5 / 30.0, 1e-6);

  // Released, it counts on every frame again.
  timer->release("test");
  // Counting resumes from 25.5: less 3.0 leaves 22.5, shown as 23. A further 0.25 leaves 22.25,
  // which still reads 23, so the second step is checked by the fraction instead.
  manual.advance(3.0);
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "23");
  manual.advance(0.25);
  frames();
  EXPECT_NEAR(hud->end_turn_button()->fraction(), 22.25 / 30.0, 1e-6);
  EXPECT_EQ(hud->clock_updates(), worked + 2);
  timer->pause("test");
  frames();
  // The count is taken one frame after the pause, because that frame may still update the clock to
  // show the hold.
  const int held = hud->clock_updates();
  frames(5);
  EXPECT_EQ(hud->clock_updates(), held);

  // Each of these shows on the next frame.
  story = true;
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), QString::fromUtf8("\u2014"));
  story = false;
  frames();
  // The timer is still held at 22.25 s, so the same 23 returns once the story flag is cleared.
  EXPECT_EQ(hud->phase_timer_label()->text(), "23");
  watching = true;
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "REPLAY");
  watching = false;
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "23");
  EXPECT_EQ(hud->end_turn_button()->text(), "End turn");
  i18n->switch_language("ru", false);
  frames();
  EXPECT_EQ(hud->end_turn_button()->text(), QString::fromStdString(i18n->t("ui.board.end_turn")));
  // Without this check the comparison above would also pass if the switch had left the caption in
  // English.
  EXPECT_NE(hud->end_turn_button()->text(), "End turn");
  i18n->switch_language("en", false);
  frames();
  EXPECT_EQ(hud->end_turn_button()->text(), "End turn");
  EXPECT_EQ(hud->end_turn_button()->toolTip(), "End turn  [Space]");
  const int settled = hud->clock_updates();
  frames(5);
  EXPECT_EQ(hud->clock_updates(), settled);
}

TEST_F(MatchHud, ClockNamesSituationsWithoutACountdown) {
  bool& watching = card_match.watching;
  FakeStoryTavern tavern;
  bool& story = tavern.story;
  open_screen({1280, 720});
  board->set_story_tavern(&tavern);
  hooks().online_table = &card_match;
  // The countdown runs during the story case on purpose: the dash must win over a timer that has
  // 30 s to show.
  game->phase_timer()->start(30);
  story = true;
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), QString::fromUtf8("\u2014"));
  // A negative fraction means there is no countdown at all, unlike the 0.0 of a stopped timer in
  // the draft.
  EXPECT_LT(hud->end_turn_button()->fraction(), 0.0);
  EXPECT_FALSE(hud->end_turn_button()->urgent());
  story = false;
  // Combat without a running action timer.
  enter_phase(MatchPhase::COMBAT);
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "Fight");
  EXPECT_FALSE(hud->clock_big());
  EXPECT_LT(hud->end_turn_button()->fraction(), 0.0);
  // The phase is still combat, so REPLAY in place of "Fight" shows that watching goes before the
  // phase.
  watching = true;
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "REPLAY");
  struct Spectating : MatchWatching {
    bool is_watch_only() const override { return true; }
    bool is_spectating() const override { return true; }
  } live;
  // This watcher answers yes to both questions, and the label must then read LIVE, not REPLAY.
  hud->set_watching(&live);
  frames();
  EXPECT_EQ(hud->phase_timer_label()->text(), "LIVE");
  duel_shot(hud, "hud_watching");
}

// The income line says what the tavern gives: a round's income in a match, the
// campaign's gold or the gold of the next opening in a story tavern, nothing in
// a story battle without one; a story battle shows no skill tree nor points.
TEST_F(MatchHud, IncomeLineAndSkillTreeFollowTheKindOfMatch) {
  FakeStoryTavern tavern;
  open_screen({1280, 720});
  board->set_story_tavern(&tavern);
  show_seat(*player, [&](OwnSeatView& s) { s.economy.income = 4; });
  struct Case {
    bool battle;
    bool story;
    // A sum above zero is named in the text, here 3; both 0 and -1 give the general wording.
    int round_gold;
    const char* text;  // empty: no income line
  };
  for (const Case& c : {Case{false, false, -1, "+4 per round"}, Case{true, false, -1, ""},
                        Case{true, true, -1, "Campaign gold"}, Case{true, true, 0, "Campaign gold"},
                        Case{true, true, 3, "+3 before the next fight"}}) {
    SCOPED_TRACE(std::string(c.text) + (c.battle ? " battle" : ""));
    tavern.battle = c.battle;
    tavern.story = c.story;
    tavern.round_gold = c.round_gold;
    hud->refresh_economy();
    // The first character of an empty string is its terminator, so the row without a text expects
    // the label to be hidden.
    EXPECT_EQ(hud->income_label()->isVisibleTo(hud), *c.text != 0);
    if (*c.text) {
      EXPECT_EQ(hud->income_label()->text(), c.text);
      EXPECT_EQ(hud->income_label()->text().contains("per round"), !c.battle);
    }
    EXPECT_EQ(hud->skill_tree_button()->isVisibleTo(hud), !c.battle);
    EXPECT_EQ(hud->skill_points_box()->isVisibleTo(hud), !c.battle);
  }
}

TEST_F(MatchHud, EconomyAndHeroDisplays) {
  open_screen({1600, 900});
  // Each call changes one field and keeps the earlier ones: the gold of 7 is still shown after the
  // three calls that follow.
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 7; });
  show_seat(*player, [&](OwnSeatView& s) { s.economy.income = 4; });
  show_seat(*player, [&](OwnSeatView& s) { s.economy.tavern_tier = 3; });
  show_seat(*player, [&](OwnSeatView& s) { s.hero.skill_points = 2; });
  hud->refresh_economy();
  EXPECT_EQ(hud->gold_label()->text(), "7");
  EXPECT_EQ(hud->skill_points_label()->text(), "2");
  EXPECT_EQ(hud->tier_label()->text(), "III");
  EXPECT_EQ(hud->tier_dial()->tier(), 3);
  EXPECT_TRUE(hud->income_label()->text().contains("4"));
  // A gold hold keeps the shown gold until it ends.
  FakeHudFlow flow;
  bool& hold = flow.gold;
  hold = true;
  hud->set_flow(&flow);
  // The seat already holds 9 here. The refresh is called all the same, so an unchanged 7 is due to
  // the hold and not to a missing update.
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 9; });
  hud->refresh_economy();
  EXPECT_EQ(hud->gold_label()->text(), "7");
  hold = false;
  hud->refresh_economy();
  EXPECT_EQ(hud->gold_label()->text(), "9");

  hero_manager->player_hero = HeroData{};
  // The name is split at the dash: the part after it becomes the name label, the part before it
  // opens the experience line in capitals, and the tooltip keeps the whole.
  hero_manager->player_hero->name_override = "Storm Caller \u2014 Ysolde";
  hud->refresh_hero();
  EXPECT_EQ(hud->hero_name_label()->text(), "Ysolde");
  EXPECT_EQ(hud->hero_name_label()->toolTip(), QString::fromUtf8("Storm Caller \u2014 Ysolde"));
  EXPECT_TRUE(hud->xp_label()->text().startsWith(QString::fromUtf8("STORM CALLER \u00b7 "))) << hud->xp_label()->text().toStdString();
  settle();
  duel_shot(board.get(), "hud_buy_phase", QRect(0, 900 - 140, 1600, 140));
}

TEST_F(MatchHud, ExperienceGainAnimatesAndLossJumps) {
  open_screen({1280, 720});
  show_seat(*player, [&](OwnSeatView& s) {
    s.hero.level = 2;  // 10 to the next level
    s.hero.xp = 6;
  });
  // The maximum is passed by hand below, so it must first agree with what the player state gives
  // for level 2.
  ASSERT_EQ(player->max_xp(), 10);
  // The arguments are the old value, the new one and the experience needed. The bar starts from
  // the old value, so it still shows 2.0 although the seat already has 6.
  hud->_on_xp_changed(2, 6, 10);
  EXPECT_TRUE(hud->xp_bar()->tweening());
  EXPECT_NEAR(hud->xp_bar()->shown_xp(), 2.0, 1e-9);
  // Half the tween at 60 frames a second. Only a value strictly between 2 and 6 is required, so
  // the test does not depend on the easing curve.
  frames(int(MatchHUD::XP_BAR_TWEEN_SEC * 60 / 2));
  EXPECT_GT(hud->xp_bar()->shown_xp(), 2.0);
  EXPECT_LT(hud->xp_bar()->shown_xp(), 6.0);
  frames(30);
  EXPECT_FALSE(hud->xp_bar()->tweening());
  EXPECT_NEAR(hud->xp_bar()->shown_xp(), 6.0, 1e-9);
  show_seat(*player, [&](OwnSeatView& s) { s.hero.xp = 1; });
  hud->_on_xp_changed(6, 1, 10);
  EXPECT_FALSE(hud->xp_bar()->tweening());
  EXPECT_NEAR(hud->xp_bar()->shown_xp(), 1.0, 1e-9);
  // A needed experience of 0 is shown out of 1.
  hud->xp_bar()->set_now(0, 0);
  EXPECT_EQ(hud->xp_bar()->maximum(), XpBar::SCALE);
}

TEST_F(MatchHud, HotkeysPressTheirButtons) {
  open_screen({1280, 720});
  int rerolls = 0, freezes = 0, upgrades = 0, ends = 0;
  QObject::connect(board->reroll_button(), &QAbstractButton::clicked, [&] { ++rerolls; });
  QObject::connect(board->freeze_button(), &QAbstractButton::clicked, [&] { ++freezes; });
  QObject::connect(board->upgrade_button(), &QAbstractButton::clicked, [&] { ++upgrades; });
  QObject::connect(hud->end_turn_button(), &QAbstractButton::clicked, [&] { ++ends; });
  // A disabled tool ignores its key, so both are enabled by hand and the test does not depend on
  // what the seat can afford.
  board->reroll_button()->setEnabled(true);
  board->upgrade_button()->setEnabled(true);
  // The keys go to the board, not to the HUD, so the way from one to the other is tested too.
  QTest::keyClick(board.get(), Qt::Key_R);
  QTest::keyClick(board.get(), Qt::Key_F);
  QTest::keyClick(board.get(), Qt::Key_U);
  QTest::keyClick(board.get(), Qt::Key_Space);
  EXPECT_EQ(rerolls, 1);
  EXPECT_EQ(freezes, 1);
  EXPECT_EQ(upgrades, 1);
  EXPECT_EQ(ends, 1);
  // Ctrl+R, a repeat and a release do nothing.
  QTest::keyClick(board.get(), Qt::Key_R, Qt::ControlModifier);
  // The last argument marks the event as an auto-repeat, as sent while a key is held down.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r", true);
  QApplication::sendEvent(board.get(), &repeat);
  QTest::keyRelease(board.get(), Qt::Key_R);
  EXPECT_EQ(rerolls, 1);
  // A disabled tool leaves the key unconsumed.
  board->reroll_button()->setEnabled(false);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r");
  EXPECT_FALSE(hud->handle_key(&press));
  EXPECT_EQ(rerolls, 1);
}

TEST_F(MatchHud, HotkeysStayOffWhileBlocked) {
  open_screen({1280, 720});
  int rerolls = 0;
  QObject::connect(board->reroll_button(), &QAbstractButton::clicked, [&] { ++rerolls; });
  board->reroll_button()->setEnabled(true);
  // One event serves all the checks below and is handed to the HUD directly, so that the returned
  // value tells whether the key was consumed.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r");
  // The menu open.
  board->overlays->settings_menu()->open_menu();
  EXPECT_FALSE(hud->handle_key(&press));
  board->overlays->settings_menu()->close_menu();
  // A text field with focus keeps the letter.
  auto* field = new QLineEdit(board.get());
  field->show();
  board->activateWindow();
  field->setFocus();
  settle();
  // Focus depends on the platform activating the window; where it does not, this part is passed
  // over instead of failing.
  if (QApplication::focusWidget() == field) {
    QTest::keyClick(field, Qt::Key_R);
    EXPECT_EQ(field->text(), "r");
    EXPECT_FALSE(hud->handle_key(&press));
  }
  // The field must be gone before the next checks, or its focus could refuse the key in place of
  // the flow.
  delete field;
  // Input blocked by the phase effects, a paused game, the results shown.
  FakeHudFlow flow;
  bool& blocked = flow.blocked;
  blocked = true;
  hud->set_flow(&flow);
  EXPECT_FALSE(hud->handle_key(&press));
  blocked = false;
  // The same press now works, so the refusal just before came from the flag. One reroll in total
  // also shows that no refused press clicked the button.
  EXPECT_TRUE(hud->handle_key(&press));
  EXPECT_EQ(rerolls, 1);
}

TEST_F(MatchHud, EndTurnCaptionAndTurnGlow) {
  open_screen({1280, 720});
  frames();
  EXPECT_EQ(hud->end_turn_button()->text(), "End turn");
  EXPECT_EQ(hud->end_turn_button()->toolTip(), "End turn  [Space]");
  hud->_set_end_turn_pulse(true);
  EXPECT_TRUE(hud->turn_glow_active());
  frames(33);  // about 0.55 s: the warm end of the cycle
  // White has a blue part of 1.0, so a value below 0.9 proves a warm tint.
  EXPECT_LT(hud->end_turn_tint().blueF(), 0.9f);
  hud->_set_end_turn_pulse(false);
  EXPECT_FALSE(hud->turn_glow_active());
  // No frame runs between switching off and this check: the tint must be white at once, without
  // fading out.
  EXPECT_EQ(hud->end_turn_tint(), QColor(Qt::white));
  enter_phase(MatchPhase::BUY);
  EXPECT_FALSE(hud->turn_glow_active());
}
