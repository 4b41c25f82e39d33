// The skill tree: what it builds from a hero record, unlocking by mouse and
// keyboard with exact and short points, unlocks from elsewhere, online
// intents, the tutorial guard, the long press, the comeback schedule, the
// match screen's toggle and phase close, and the fit at every screen size.
#include <QGraphicsOpacityEffect>
#include "../../support/game_manager_access.h"
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>

#include "popup_test_env.h"
#include "screens/table/skill_tree_style.h"
#include "screens/table/skill_tree_ui.h"

// Each test starts with the tree already made, a hero chosen and the board in the buy phase, but
// with the tree still closed. Tests that need it open press the board's button through
// _on_skill_tree_pressed().
class SkillTree : public PopupEnv {
 protected:
  void SetUp() override {
    PopupEnv::SetUp();
    make_match_board({1280, 720});
    // Asking for the tree here, before any hero is chosen, makes it exist from the start. The
    // title and buttons the tests read later therefore depend on the tree following select_hero().
    tree = board->skill_tree();
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use tree
    // without checking it for null.
    ASSERT_TRUE(tree);
    hero_manager->select_hero(true, *heroes.hero_data("hero_hum_king"));
    GameManagerTestAccess::show_phase(*game, MatchPhase::BUY);
    board->apply_phase_layout(phase_value(MatchPhase::BUY));
    settle();
    // The skill offer is hidden if there is one, so that it does not cover the tree or take its
    // clicks.
    if (board->skill_pick_popup) board->skill_pick_popup->hide();
    seat_the_player(1);
  }
  // The share of pixels two pictures of one size have nearly alike.
  static double share_alike(const QImage& a_in, const QImage& b_in) {
    // Both pictures are brought to one format first, so that the colour channels compare directly
    // and alpha plays no part. Pictures of different sizes, or empty ones, count as 0.0, which
    // also keeps the division below from dividing by zero.
    const QImage a = a_in.convertToFormat(QImage::Format_RGB32), b = b_in.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size() || a.isNull()) return 0.0;
    long alike = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        // The channel that differs most decides. (100, 100, 100) and (124, 90, 100) differ by 24
        // at most and are alike; with 125 for red they are not.
        if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) <= 24)
          ++alike;
      }
    return double(alike) / (double(a.width()) * a.height());
  }
  // Set in SetUp and not owned here: the tree is a child of the board and goes with it.
  SkillTreeUI* tree = nullptr;
};

// The board builds its tree the first time the player opens it.
class SkillTreeFirstOpen : public PopupEnv {};

// This runs on the bare PopupEnv because the SkillTree fixture's SetUp asks for the tree, which
// would make it too early for this test.
TEST_F(SkillTreeFirstOpen, TheTreeIsBuiltWhenFirstOpenedForTheChosenHeroWithTheBoardsGuard) {
  make_match_board({1280, 720});
  hero_manager->select_hero(true, *heroes.hero_data("hero_hum_king"));
  GameManagerTestAccess::show_phase(*game, MatchPhase::BUY);
  board->apply_phase_layout(phase_value(MatchPhase::BUY));
  settle();
  if (board->skill_pick_popup) board->skill_pick_popup->hide();
  seat_the_player(3);
  EXPECT_FALSE(board->findChild<SkillTreeUI*>()) << "no tree before it is opened";
  EXPECT_FALSE(board->skill_tree_ui);
  // An empty string from a guard allows the unlock; any other text refuses it and is shown to the
  // player as the warning.
  struct Never : SkillUnlockGuard {
    std::string unlock_refusal(const Dict&) const override { return "Not now."; }
  } guard;
  board->set_skill_unlock_guard(&guard);
  std::vector<SkillTreeUI*> built;
  // The list grows by one for each tree the board announces, so comparing its content after the
  // first opening and its size after the second shows that just one was built.
  QObject::connect(board.get(), &GameBoard::skill_tree_built, [&built](SkillTreeUI* t) { built.push_back(t); });
  EXPECT_FALSE(board->_offer_skill_pick()) << "no offer while a guard waits for the tree";
  // Asking for an offer must not make the tree as a side effect.
  EXPECT_FALSE(board->findChild<SkillTreeUI*>());

  // The tree's button: built for the hero chosen before, with the board's guard, and open.
  QTest::mouseClick(board->findChild<QPushButton*>("SkillTreeButton"), Qt::LeftButton);
  settle();
  SkillTreeUI* tree = board->findChild<SkillTreeUI*>();
  ASSERT_TRUE(tree);
  // The announced pointer, the child found in the board and the one skill_tree() returns must all
  // be the same object.
  EXPECT_EQ(built, std::vector<SkillTreeUI*>{tree});
  EXPECT_EQ(board->skill_tree(), tree);
  EXPECT_TRUE(tree->isVisible());
  EXPECT_EQ(tree->title_label()->text(), "King Aldric — Skill Tree");
  EXPECT_EQ(tree->skill_buttons().size(), 9u);
  EXPECT_EQ(tree->unlock_guard(), &guard);
  QTest::mouseClick(tree->button_for("hero_hum_king_tier_1_1"), Qt::LeftButton);
  EXPECT_EQ(warnings, QStringList{"Not now."});
  EXPECT_FALSE(player->is_skill_unlocked("hero_hum_king_tier_1_1"));
  // Clearing the guard on the board must also reach a tree that is already built, so the click
  // refused before now unlocks the same skill.
  board->set_skill_unlock_guard(nullptr);
  EXPECT_EQ(tree->unlock_guard(), nullptr);
  QTest::mouseClick(tree->button_for("hero_hum_king_tier_1_1"), Qt::LeftButton);
  EXPECT_TRUE(player->is_skill_unlocked("hero_hum_king_tier_1_1"));

  // Closed and opened again: the same tree.
  board->_on_skill_tree_pressed();
  EXPECT_FALSE(tree->isVisible());
  board->_on_skill_tree_pressed();
  EXPECT_TRUE(tree->isVisible());
  EXPECT_EQ(board->findChildren<SkillTreeUI*>().size(), 1);
  EXPECT_EQ(built.size(), 1u);
}

TEST_F(SkillTree, BuildsTiersButtonsAndComebackFromTheRecord) {
  tree->build_tree(heroes.get_hero("hero_hum_king"));
  EXPECT_EQ(tree->title_label()->text(), "King Aldric — Skill Tree");
  EXPECT_EQ(tree->skill_buttons().size(), 9u);
  for (const char* tier : {"Tier_tier_1", "Tier_tier_2", "Tier_tier_3"}) EXPECT_TRUE(tree->tree_root()->findChild<QWidget*>(tier)) << tier;
  SkillTreeButton* b = tree->button_for("hero_hum_king_tier_1_1");
  ASSERT_TRUE(b);
  // A no-break space keeps the cost on its label's line.
  EXPECT_TRUE(b->header_label()->text().contains(QString::fromUtf8("Cost:\u00A01"))) << b->header_label()->text().toStdString();
  EXPECT_FALSE(b->text_label()->text().isEmpty());
  EXPECT_TRUE(tree->tree_root()->findChild<QWidget*>("Comeback"));

  // Odd records: no skills, a tier that is no list, entries that are no records, a skill without an id.
  tree->build_tree(Dict{{"id", "x"}});
  settle();
  EXPECT_TRUE(tree->skill_buttons().empty());
  EXPECT_EQ(tree->tree_root()->findChild<QLabel*>("NoSkillsLabel")->text(), "No skills.");
  EXPECT_FALSE(tree->tree_root()->findChild<QWidget*>("Tier_tier_1"));
  // Only the last entry makes a button: "oops" is no list and 1 is no record. The record with a
  // type but no id counts in all_buttons() but not in skill_buttons(), which gives 1 and 0 below.
  tree->build_tree(Dict{{"id", "x"}, {"skills", {{"tier_1", "oops"}, {"tier_2", {1, Dict{{"type", "active"}}}}}}});
  settle();
  EXPECT_TRUE(tree->skill_buttons().empty());
  EXPECT_EQ(tree->all_buttons().size(), 1u) << "the skill without an id still has a button";
  EXPECT_FALSE(tree->tree_root()->findChild<QWidget*>("Comeback"));
}

TEST_F(SkillTree, UnlockByMouseWithExactPointsAndWarnWhenShort) {
  // The tier 2 skill costs exactly these 2 points, so the purchase must succeed and leave 0.
  set_points(2);
  board->_on_skill_tree_pressed();
  ASSERT_TRUE(tree->isVisible());
  SkillTreeButton* two = tree->button_for("hero_hum_king_tier_2_1");
  QTest::mouseClick(two, Qt::LeftButton);
  EXPECT_TRUE(two->unlocked());
  // A disabled button takes no clicks in Qt, so an unlocked skill cannot be bought a second time.
  EXPECT_FALSE(two->isEnabled());
  EXPECT_EQ(player->skill_points(), 0);
  EXPECT_EQ(tree->points_label()->text(), "Skill Points: 0");
  set_points(2);
  SkillTreeButton* three = tree->button_for("hero_hum_king_tier_3_1");
  QTest::mouseClick(three, Qt::LeftButton);
  EXPECT_FALSE(three->unlocked());
  // A refused unlock must leave the points as they were. The warning list is compared whole, so
  // the successful unlock before it must have raised none.
  EXPECT_EQ(player->skill_points(), 2);
  EXPECT_EQ(warnings, QStringList{"Not enough skill points!"});
}

TEST_F(SkillTree, KeyboardMovesBetweenSkillsAndUnlocksTheFocusedOne) {
  set_points(5);
  board->_on_skill_tree_pressed();
  SkillTreeButton* first = tree->button_for("hero_hum_king_tier_1_1");
  // Opening the tree puts the focus on the first skill. The later keys go to whatever widget has
  // the focus then, so each step depends on the one before: 1_1, right to 1_2, down to 2_2.
  EXPECT_EQ(QApplication::focusWidget(), first);
  QTest::keyClick(first, Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), tree->button_for("hero_hum_king_tier_1_2"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), tree->button_for("hero_hum_king_tier_2_2"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(tree->button_for("hero_hum_king_tier_2_2")->unlocked());
  EXPECT_TRUE(player->is_skill_unlocked("hero_hum_king_tier_2_2"));
  QSignalSpy closed(tree, &SkillTreeUI::closed);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(tree->isVisible());
  EXPECT_EQ(closed.count(), 1);
}

TEST_F(SkillTree, UnlockElsewhereMarksTheButtonAndOnlineWaitsForTheServer) {
  set_points(3);
  board->_on_skill_tree_pressed();
  // The skill is unlocked on the player directly, with no click on the tree. Index 1 is the second
  // skill of tier 1, and its cost of 1 takes the points from 3 to 2.
  player->unlock_skill(heroes.get_hero("hero_hum_king")["skills"]["tier_1"][1]);
  EXPECT_TRUE(tree->button_for("hero_hum_king_tier_1_2")->unlocked());
  EXPECT_EQ(tree->points_label()->text(), "Skill Points: 2");
  // The match is online: the server takes the unlocks.
  outside.phase = phase_value(game->current_phase());
  outside.online = true;
  links->lifecycle = &outside;
  links->online_channel = &outside;
  // The 2 points left are just what this skill costs, so a lack of points cannot be why it stays
  // locked.
  SkillTreeButton* paid = tree->button_for("hero_hum_king_tier_2_1");
  QTest::mouseClick(paid, Qt::LeftButton);
  EXPECT_FALSE(paid->unlocked()) << "the server's state brings the unlock";
  EXPECT_EQ(outside.sent_intents(), std::vector<std::string>{"unlock_skill"});
  // A free skill is the server's to unlock too.
  tree->build_tree(Dict{{"id", "x"}, {"skills", {{"tier_1", {Dict{{"id", "free_one"}, {"type", "passive"}}}}}}});
  QTest::mouseClick(tree->button_for("free_one"), Qt::LeftButton);
  EXPECT_FALSE(tree->button_for("free_one")->unlocked());
  // The intents add up over the test: the first comes from the paid skill, the second from the
  // free one.
  EXPECT_EQ(outside.sent_intents(), (std::vector<std::string>{"unlock_skill", "unlock_skill"}));
}

TEST_F(SkillTree, TutorialGuardRefusesPassivesFirst) {
  set_points(3);
  struct ActiveFirst : SkillUnlockGuard {
    const PlayerState* player;
    explicit ActiveFirst(const PlayerState* p) : player(p) {}
    std::string unlock_refusal(const Dict& skill) const override {
      // An active skill passes at once; a passive one passes only when an active slot is filled.
      // So 1_2 is refused at first, 1_1 is allowed, and then 1_2 is allowed too.
      if (SkillTreeStyle::is_active(skill) || player->active_slot_count() > 0) return "";
      return "Pick the active skill first.";
    }
  } guard(player.get());
  board->set_skill_unlock_guard(&guard);
  board->_on_skill_tree_pressed();
  QTest::mouseClick(tree->button_for("hero_hum_king_tier_1_2"), Qt::LeftButton);
  EXPECT_EQ(warnings, QStringList{"Pick the active skill first."});
  // The guard's refusal must come before any points are spent.
  EXPECT_EQ(player->skill_points(), 3);
  QTest::mouseClick(tree->button_for("hero_hum_king_tier_1_1"), Qt::LeftButton);
  QTest::mouseClick(tree->button_for("hero_hum_king_tier_1_2"), Qt::LeftButton);
  EXPECT_TRUE(player->is_skill_unlocked("hero_hum_king_tier_1_2"));
  // Two skills at 1 point each leave 1 of the 3 points, so it is the guard and not an empty purse
  // that holds the offer back.
  EXPECT_FALSE(board->_offer_skill_pick()) << "no offer while a guard is set";
}

TEST_F(SkillTree, LongPressShowsTheTextAndDoesNotUnlock) {
  set_points(3);
  board->_on_skill_tree_pressed();
  SkillTreeButton* b = tree->button_for("hero_hum_king_tier_1_1");
  QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
  ASSERT_TRUE(b->findChild<QObject*>("LongPressTimer"));
  // Half a second is long enough to count as a long press, and the 0.1 seconds used below is not.
  // The release after it, though still on the button, must not act as a click.
  step_seconds(0.5);
  QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
  EXPECT_FALSE(b->unlocked());
  EXPECT_EQ(player->skill_points(), 3);
  // A short press unlocks.
  QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
  // The same button is used again, so this also shows that a long press leaves nothing behind that
  // blocks the next short one.
  step_seconds(0.1);
  QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
  EXPECT_TRUE(b->unlocked());
}

TEST_F(SkillTree, ComebackScheduleOnlyWithGoldAmounts) {
  player->start_match(std::make_shared<const GameRules>(GameRules::from_dict(Dict{{"comeback_loss_gold", Dict::array()}})));
  tree->build_tree(heroes.get_hero("hero_hum_king"));
  QLabel* text = tree->tree_root()->findChild<QLabel*>("ComebackText");
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->text().contains('\n' + QString("ui.skill_tree.comeback_gold_schedule")));
  // The line count without a schedule is the base: the amounts may add exactly one line to it.
  const int lines = text->text().count('\n');
  player->start_match(std::make_shared<const GameRules>(GameRules::from_dict(Dict{{"comeback_loss_gold", {2, 3, 4}}})));
  tree->build_tree(heroes.get_hero("hero_hum_king"));
  settle();
  // The label is looked up again because the earlier pointer belongs to the content before the
  // rebuild.
  text = tree->tree_root()->findChild<QLabel*>("ComebackText");
  EXPECT_EQ(text->text().count('\n'), lines + 1);
  EXPECT_TRUE(text->text().contains("2/3/4")) << text->text().toStdString();
}

TEST_F(SkillTree, BoardButtonTogglesAndLeavingTheBuyPhaseHidesWithoutClosed) {
  QSignalSpy closed(tree, &SkillTreeUI::closed);
  board->_on_skill_tree_pressed();
  EXPECT_TRUE(tree->isVisible());
  EXPECT_TRUE(board->popups_block_shortcuts());
  board->_on_skill_tree_pressed();
  EXPECT_FALSE(tree->isVisible());
  EXPECT_EQ(closed.count(), 1);
  board->_on_skill_tree_pressed();
  GameManagerTestAccess::show_phase(*game, MatchPhase::COMBAT);
  board->apply_phase_layout(phase_value(MatchPhase::COMBAT));
  EXPECT_FALSE(tree->isVisible());
  // The count stays at 1, from the button press above: a phase change hides the tree without
  // reporting that the player closed it.
  EXPECT_EQ(closed.count(), 1);
  board->_on_skill_tree_pressed();
  EXPECT_FALSE(tree->isVisible()) << "only in the buy phase";
}

TEST_F(SkillTree, ControlsWearTheThemeAndTextsAreLight) {
  set_points(3);
  board->_on_skill_tree_pressed();
  step_seconds(0.8);
  expect_themed(tree->close_button(), "GhostButton");
  expect_themed(tree->title_label(), "DisplayTitle");
  expect_themed(tree->findChild<QLabel*>("HintLabel"), "Caption");
  expect_themed_bars(tree->tree_scroll());
  const QImage screen = board->grab().toImage();
  for (SkillTreeButton* b : tree->all_buttons()) {
    expect_themed(b);
    // Every skill's rules text shows light on its dark face where it is in view.
    QRect text = in(b->text_label(), board.get()).intersected(in(tree->tree_scroll()->viewport(), board.get()));
    // A label scrolled out of view gives a null rectangle, and QImage::copy() would take that as
    // the whole picture and measure the wrong thing. Slivers up to 8 pixels high are skipped as
    // well.
    if (text.height() > 8) {
      EXPECT_GE(brightest(screen.copy(text)), 170) << b->objectName().toStdString();
    }
  }
  EXPECT_GE(brightest(screen.copy(in(tree->close_button(), board.get()))), 170) << "the close button shows its text";
}

TEST_F(SkillTree, FitsEveryScreenSize) {
  set_points(3);
  // One skill is unlocked beforehand, so the sizes are checked with both locked and unlocked
  // buttons in the tree.
  player->unlock_skill(heroes.get_hero("hero_hum_king")["skills"]["tier_1"][0]);
  board->_on_skill_tree_pressed();
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520), QSize(1152, 2432)}) {
    SCOPED_TRACE(size.width());
    // The tree stays open while the board changes size, so it has to fit itself again each time,
    // in wide and tall windows alike.
    board->resize(size);
    settle();
    QRect window(QPoint(0, 0), size);
    QRect r = in(tree, board.get());
    EXPECT_TRUE(window.contains(r));
    // QRect counts its last pixel, so the centre of 1280 x 720 is (639, 359). Both rectangles are
    // rounded in the same way.
    EXPECT_EQ(r.center(), window.center());
    EXPECT_LE(r.width(), SkillTreeUI::WINDOW_WIDTH);
    for (QWidget* part : {static_cast<QWidget*>(tree->title_label()), static_cast<QWidget*>(tree->points_label()),
                          static_cast<QWidget*>(tree->close_button()), static_cast<QWidget*>(tree->tree_scroll())})
      EXPECT_TRUE(QRect(QPoint(0, 0), r.size()).contains(in(part, tree))) << part->objectName().toStdString();
    QWidget* viewport = tree->tree_scroll()->viewport();
    for (SkillTreeButton* b : tree->all_buttons()) {
      EXPECT_GE(b->width(), SkillTreeButton::MIN_WIDTH);
      EXPECT_GE(b->height(), SkillTreeButton::MIN_HEIGHT);
      // Only the side is checked: the content may be taller than the viewport, since it scrolls.
      EXPECT_LE(in(b, tree->tree_root()).right(), viewport->width()) << "no button runs off the side";
      EXPECT_TRUE(b->rect().contains(in(b->text_label(), b)));
    }
    shot(board.get(), QString("skill_tree_%1x%2").arg(size.width()).arg(size.height()));
    EXPECT_TRUE(tree->isVisible());
    // Shown means painted: nothing stands above the tree, and the match
    // screen's picture holds the tree's own picture where the tree is.
    QWidget* top = board->childAt(r.center());
    EXPECT_TRUE(top && (top == tree || tree->isAncestorOf(top))) << (top ? top->objectName().toStdString() : "none");
    EXPECT_GE(share_alike(board->grab().toImage().copy(r), tree->grab().toImage()), 0.9);
  }
  // The check tells a tree that does not paint.
  const QRect r = in(tree, board.get());
  // The tree's picture is taken before the effect is set, so it still shows the painted tree.
  const QImage own = tree->grab().toImage();
  auto* unseen = new QGraphicsOpacityEffect(tree);
  unseen->setOpacity(0.0);
  // The widget takes ownership of the effect. At opacity 0 the tree still counts as visible to Qt
  // but draws nothing, which only the comparison of pictures can notice.
  tree->setGraphicsEffect(unseen);
  EXPECT_LT(share_alike(board->grab().toImage().copy(r), own), 0.9);
}

