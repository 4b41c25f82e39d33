// The skill offer: which skills it offers, picking by mouse and keyboard,
// "Later" and "Whole tree", when the match screen offers it, the phase
// banner rule, and the fit at every screen size.
#include <QLabel>
#include "../../support/game_manager_access.h"
#include <QSignalSpy>

#include "../qt_message_capture.h"
#include "popup_test_env.h"
#include "screens/table/skill_pick_popup.h"
#include "screens/table/skill_tree_ui.h"

namespace {
// A negative cost leaves the "cost" key out altogether, which is how the skill "free" comes to
// have none.
Dict sk(const std::string& id, const std::string& type, int cost) {
  Dict s = {{"id", id}, {"type", type}};
  if (cost >= 0) s["cost"] = cost;
  return s;
}
std::vector<std::string> ids(const std::vector<Dict>& skills) {
  std::vector<std::string> out;
  for (const Dict& s : skills) out.push_back(dict_str(s, "id"));
  return out;
}
}  // namespace

TEST(SkillOffer, OffersFromTheHighestTierWithCandidates) {
  // Tier 2 carries traps: " Active " with spaces and a capital still has to count as active, while
  // the bare 7 and the skill with an empty id must be skipped. That nameless passive costs 1, so
  // if it were kept, a single point would stop at tier 2 and never reach tier 1. p3 costs 5, more
  // than any case here can pay.
  Dict hero = {{"skills",
                {{"tier_1", {sk("p1", "passive", 1), sk("a1", "active", 1), sk("free", "passive", -1)}},
                 {"tier_2", {sk("a2", "active", 2), sk("a2b", " Active ", 2), sk("p2", "passive", 2),
                             sk("p2b", "passive", 2), 7, sk("", "passive", 1)}},
                 {"tier_3", {sk("a3", "active", 3), sk("p3", "passive", 5)}}}}};
  // The search goes from tier 3 down and stops at the first tier with a candidate, giving at most
  // three in list order. With 2 points, tier 3 is too dear and tier 2 gives a2, a2b, p2; once a2
  // is unlocked, p2b moves up into the third place. With three actives already held, active skills
  // drop out, so 3 points pass over a3 and end at p2, p2b.
  struct Case {
    int points;
    std::vector<std::string> unlocked;
    int actives;
    std::vector<std::string> want;
  } cases[] = {
      {0, {}, 0, {}},
      {3, {}, 0, {"a3"}},                            // one tier-3 skill beats three of tier 2
      {2, {}, 0, {"a2", "a2b", "p2"}},               // the first three of four
      {2, {"a2"}, 0, {"a2b", "p2", "p2b"}},
      {3, {}, 3, {"p2", "p2b"}},                     // three actives: tier 3 holds only an active
      {1, {"p1", "a1"}, 0, {"free"}},                // no cost: offered with a point
      {1, {}, 3, {"p1", "free"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(SkillPickPopup::offer(hero, c.points, c.unlocked, c.actives)), c.want) << c.points << " " << c.actives;
  }
  // Skills that are a string, missing, or hold a string as a tier give an empty offer even with
  // points to spend.
  EXPECT_TRUE(SkillPickPopup::offer(Dict{{"skills", "none"}}, 5, {}, 0).empty());
  EXPECT_TRUE(SkillPickPopup::offer(Dict::object(), 5, {}, 0).empty());
  EXPECT_TRUE(SkillPickPopup::offer(Dict{{"skills", {{"tier_3", "x"}}}}, 5, {}, 0).empty());
}

class SkillOfferBoard : public PopupEnv {
 protected:
  void SetUp() override {
    // The base environment has to be up before the board is built, and the popup and the tree
    // exist only once the board does.
    PopupEnv::SetUp();
    make_match_board({1280, 720});
    pick = qobject_cast<SkillPickPopup*>(board->skill_pick_popup.data());
    tree = board->skill_tree();
    // A fatal failure in SetUp makes the test body be skipped, so no test runs with a null popup
    // or tree.
    ASSERT_TRUE(pick && tree);
    hero_manager->select_hero(true, *heroes.hero_data("hero_hum_king"));
    // Leaves one skill point to spend: the tests that never call set_points rely on it to get a
    // tier 1 offer.
    seat_the_player(1);
  }
  // The game's phase and the board's layout are set one after the other, then one clock step and a
  // settle let the offer open and be laid out before a test looks at it.
  void enter_buy() {
    GameManagerTestAccess::show_phase(*game, MatchPhase::BUY);
    board->apply_phase_layout(phase_value(MatchPhase::BUY));
    clock.step();
    settle();
  }
  void leave_buy() {
    GameManagerTestAccess::show_phase(*game, MatchPhase::COMBAT);
    board->apply_phase_layout(phase_value(MatchPhase::COMBAT));
    clock.step();
  }
  SkillPickPopup* pick = nullptr;
  SkillTreeUI* tree = nullptr;
};

TEST_F(SkillOfferBoard, BuyPhaseOffersAndAMousePickUnlocks) {
  set_points(0);
  enter_buy();
  EXPECT_FALSE(pick->isVisible()) << "no points, no offer";
  // The phase is left and entered again so that the point is already there when the buy phase
  // starts, which is the case tested here.
  leave_buy();
  set_points(1);
  enter_buy();
  ASSERT_TRUE(pick->isVisible());
  // While the offer is up the board's own shortcuts must rest, since keys such as 3 pick an
  // option.
  EXPECT_TRUE(board->popups_block_shortcuts());
  EXPECT_EQ(pick->title_label()->text(), "New hero skill");
  auto opts = pick->options();
  ASSERT_EQ(opts.size(), 3u);
  EXPECT_EQ(dict_str(opts[1]->skill(), "id"), "hero_hum_king_tier_1_2");
  // The middle option of three is clicked, so a popup that always took the first one would fail.
  // The pick costs the only point, leaving 1 - 1 = 0.
  QTest::mouseClick(opts[1], Qt::LeftButton);
  EXPECT_FALSE(pick->isVisible());
  EXPECT_TRUE(player->is_skill_unlocked("hero_hum_king_tier_1_2"));
  EXPECT_EQ(player->skill_points(), 0);
  leave_buy();
  EXPECT_FALSE(pick->isVisible());
}

TEST_F(SkillOfferBoard, KeyboardPicksAndEscapeIsLater) {
  enter_buy();
  ASSERT_TRUE(pick->isVisible());
  QSignalSpy dismissed(pick, &SkillPickPopup::dismissed);
  // Keys are sent to whichever widget has the focus, so this also checks that opening the offer
  // took the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(pick->isVisible());
  EXPECT_EQ(dismissed.count(), 1);
  // Later holds for this buy phase ...
  EXPECT_FALSE(board->_offer_skill_pick());
  // ... until the points rise.
  set_points(points() + 1);
  // The risen points are noticed on a clock step, without a new phase; 1 + 1 gives the "Points: 2"
  // of the hint.
  clock.step();
  settle();
  ASSERT_TRUE(pick->isVisible());
  EXPECT_TRUE(pick->hint_label()->text().endsWith("Points: 2")) << pick->hint_label()->text().toStdString();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(pick->isVisible());
  EXPECT_EQ(player->unlocked_skills().size(), 1u);
  // rfind with position 0 matches only at the start of the string, so this tests the id's prefix
  // and leaves open which tier 2 skill was taken.
  EXPECT_EQ(player->unlocked_skills()[0].rfind("hero_hum_king_tier_2_", 0), 0u) << "two points: tier 2";
  set_points(points() + 1);
  clock.step();
  ASSERT_TRUE(pick->isVisible());
  // A digit picks its option at once, without Return: 3 takes the third skill. What was left after
  // the tier 2 pick plus one point reaches only tier 1 again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
  EXPECT_TRUE(player->is_skill_unlocked("hero_hum_king_tier_1_3"));
}

TEST_F(SkillOfferBoard, WholeTreeOpensTheTreeAndTheTreeBlocksOffers) {
  enter_buy();
  ASSERT_TRUE(pick->isVisible());
  QSignalSpy asked(pick, &SkillPickPopup::open_tree_requested);
  QTest::mouseClick(pick->tree_button(), Qt::LeftButton);
  EXPECT_EQ(asked.count(), 1);
  EXPECT_FALSE(pick->isVisible());
  EXPECT_TRUE(tree->isVisible());
  // A rise in points would normally bring the offer back on the next step, so here only the open
  // tree holds it off.
  set_points(points() + 1);
  clock.step();
  EXPECT_FALSE(pick->isVisible()) << "no offer while the tree is open";
  outside.watching = true;
  links->watch = &outside;
  card_match.watching = true;
  hooks().online_table = &card_match;
  // The tree is closed first, so that the refusal below is due to watching and not to the tree.
  tree->hide();
  EXPECT_FALSE(board->_offer_skill_pick()) << "never while only watching";
}

TEST_F(SkillOfferBoard, ControlsWearTheThemeAndTextsAreLight) {
  set_points(2);
  enter_buy();
  ASSERT_TRUE(pick->isVisible());
  // Gives the entrance fade time to run, since half-faded text would measure darker than it is.
  step_seconds(0.8);
  expect_themed(pick->later_button(), "GhostButton");
  expect_themed(pick->tree_button(), "GhostButton");
  expect_themed(pick->findChild<QLabel*>("TitleLabel"), "DisplayTitle");
  expect_themed(pick->findChild<QLabel*>("HintLabel"), "Caption");
  const QImage screen = board->grab().toImage();
  for (SkillPickOption* o : pick->options()) {
    expect_themed(o);
    // One bright pixel within the label's area is enough; the threshold is 170 on a scale that
    // ends at 255.
    EXPECT_GE(brightest(screen.copy(in(o->findChild<QLabel*>("OptionText"), board.get()))), 170)
        << o->objectName().toStdString();
  }
}

TEST_F(SkillOfferBoard, NoPhaseBannerWhileVisibleAndOpeningDropsOne) {
  toast_match.active = [] { return true; };
  // The banner asks the offer's rule each time through this callback, so it follows the popup's
  // present visibility.
  toast_match.blocked = [this] { return SkillPickPopup::blocks_phase_banner(board.get()); };
  notes->on_phase_changed("buy");
  // There must be a banner before the offer opens, or the check that opening removes it would pass
  // without proving anything.
  ASSERT_TRUE(notes->phase_toast());
  enter_buy();
  ASSERT_TRUE(pick->isVisible());
  EXPECT_FALSE(notes->phase_toast()) << "the banner was removed when the offer opened";
  notes->on_phase_changed("buy");
  EXPECT_FALSE(notes->phase_toast()) << "no banner while the offer is visible";
  pick->hide();
  EXPECT_FALSE(SkillPickPopup::blocks_phase_banner(board.get()));
}

TEST_F(SkillOfferBoard, FitsEveryScreenSize) {
  set_points(2);
  enter_buy();
  ASSERT_TRUE(pick->isVisible());
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520), QSize(1152, 2432)}) {
    SCOPED_TRACE(size.width());
    // The offer is already open here, so each resize tests that a visible popup lays itself out
    // anew.
    board->resize(size);
    settle();
    QRect window(QPoint(0, 0), size);
    QRect r = in(pick, board.get());
    EXPECT_TRUE(window.contains(r));
    // QRect::center rounds to whole pixels, so odd and even widths can differ by one.
    EXPECT_LE(std::abs(r.center().x() - window.center().x()), 1);
    EXPECT_GE(r.height(), std::min(SkillPickPopup::POPUP_HEIGHT, size.height()));
    // Only the 720 wide screen falls below 740 and stacks the options; 1152, 1280 and 1920 keep
    // them side by side.
    EXPECT_EQ(pick->options_stacked(), size.width() < 740);
    // Starts at (0, 0) because the option and button rectangles below are measured in the popup's
    // own coordinates.
    QRect inside(QPoint(0, 0), r.size());
    for (SkillPickOption* o : pick->options()) {
      EXPECT_TRUE(inside.contains(in(o, pick))) << "option inside the window";
      EXPECT_GE(o->width(), SkillPickOption::MIN_WIDTH);
      EXPECT_GE(o->height(), SkillPickOption::MIN_HEIGHT);
      for (QLabel* l : o->findChildren<QLabel*>()) EXPECT_TRUE(o->rect().contains(in(l, o))) << l->objectName().toStdString();
    }
    for (QWidget* b : {static_cast<QWidget*>(pick->later_button()), static_cast<QWidget*>(pick->tree_button())})
      EXPECT_TRUE(inside.contains(in(b, pick)));
    shot(board.get(), QString("skill_offer_%1x%2").arg(size.width()).arg(size.height()));
  }
}

// The offer that opens as the first buy phase begins stands in the middle of
// the screen, at least 740 x 360 where the screen holds that, and inside it.
TEST_F(SkillOfferBoard, TheFirstBuyPhasesOfferStandsCentred) {
  for (QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(720, 1520), QSize(1024, 600), QSize(960, 540)}) {
    SCOPED_TRACE(size.width());
    // The board gets its size before the phase starts, so this tests where the offer opens, not
    // how it follows a later resize.
    board->resize(size);
    settle();
    enter_buy();
    ASSERT_TRUE(pick->isVisible());
    const QRect offer = in(pick, board.get());
    const QRect window(QPoint(0, 0), size);
    EXPECT_TRUE(window.contains(offer));
    EXPECT_LE(std::abs(offer.center().x() - window.center().x()), 1);
    EXPECT_LE(std::abs(offer.center().y() - window.center().y()), 1);
    EXPECT_GE(offer.height(), SkillPickPopup::POPUP_HEIGHT);
    // The full width is asked for only where it fits with a margin on both sides; on the 720 wide
    // screen the offer has to be narrower than that.
    if (size.width() >= SkillPickPopup::POPUP_WIDTH + 2 * SkillPickPopup::SCREEN_MARGIN) {
      EXPECT_GE(offer.width(), SkillPickPopup::POPUP_WIDTH);
    }
    // Ends the phase so that the next size opens a fresh offer.
    leave_buy();
  }
}

// The entrance fades the window and its options; painting it on screen meanwhile
// must not make two painters clash on one device.
TEST_F(SkillOfferBoard, EntranceIsPaintedWithoutPainterClashes) {
  // Has to exist before the offer opens, or messages from the first painted frames would be
  // missed.
  QtMessageCapture qt;
  enter_buy();
  ASSERT_TRUE(pick->isVisible());
  for (int i = 0; i < 90; ++i) {
    clock.step();
    // Paints at once after every clock step, so the stages of the fade are really drawn and not
    // merged into one later update.
    board->repaint();
    settle();
  }
  const QStringList clashes = qt.matching("QPainter");
  EXPECT_TRUE(clashes.isEmpty()) << clashes.size() << " painter messages, first: " << clashes.value(0).toStdString();
}

// A desktop whose palette draws button text in black (the usual light
// palette): the option texts, which sit inside buttons, still show their own
// light colour.
TEST(SkillOfferOnADesktopPalette, OptionTextsKeepTheirColourInsideTheirButtons) {
  // The palette belongs to the whole application and is put back at the end, because later tests
  // in the same process would otherwise inherit the black text.
  const QPalette saved = QApplication::palette();
  QPalette desk = saved;
  desk.setColor(QPalette::ButtonText, Qt::black);
  desk.setColor(QPalette::WindowText, Qt::black);
  QApplication::setPalette(desk);
  {
    QWidget host;
    host.resize(800, 400);
    auto* option = new SkillPickOption(Dict{{"id", "hero_hum_king_tier_1_1"}, {"type", "active"}}, &host);
    option->setGeometry(20, 20, 240, 200);
    host.show();
    QApplication::processEvents();
    QLabel* text = option->findChild<QLabel*>("OptionText");
    ASSERT_TRUE(text);
    text->setText("Buy stats for a unit");
    QApplication::processEvents();
    const QImage shot = host.grab().toImage();
    // The label sits inside the option, so its corner is mapped to the host, whose picture is
    // being searched.
    const QRect area(text->mapTo(&host, QPoint(0, 0)), text->size());
    int lightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) lightest = std::max(lightest, shot.pixelColor(x, y).lightness());
    // Black text has a lightness of 0, so if the label took the button's palette colour, the text
    // would not reach 170.
    EXPECT_GE(lightest, 170);
  }
  QApplication::setPalette(saved);
}
