// The match screen's sizing rules at the screen sizes the game meets.
#include <gtest/gtest.h>

#include "screens/table/board_layout.h"

// Feeds fixed sizes to BoardLayout's static functions and compares the results with exact pixels,
// with no widget or match involved. The fit cases take a screen and HUD size and expect the slot,
// gap, margin and compact flag. The other tests check the tool plates and the slot, gap and zone
// limits by calling those functions directly.
struct FitCase {
  int w, h, hud;
  bool combat;
  QSize slot;
  int gap;
  bool compact;
};

TEST(BoardLayout, ZoneFitMatchesTheScreenSizes) {
  const FitCase cases[] = {
      {1280, 720, 106, false, {109, 158}, 6, false},
      {1280, 720, 106, true, {112, 162}, 6, false},
      {1920, 1080, 106, false, {180, 261}, 16, false},  // the 1.5 x cap and the gap cap
      {1920, 1080, 106, true, {180, 261}, 16, false},
      {1024, 600, 99, false, {77, 111}, 6, true},
      {1024, 600, 99, true, {80, 116}, 6, false},  // combat is never compact
      {800, 480, 80, false, {52, 75}, 6, true},    // the floor
      {1280, 620, 76, false, {}, 0, false},        // exactly 620 is not compact
      {1280, 619, 76, false, {}, 0, true},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " hud " << c.hud << (c.combat ? " combat" : " buy"));
    BoardLayout::Fit f = BoardLayout::fit(c.w, c.h, c.hud, c.combat);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.compact, c.compact);
    // Combat is decided first: 1024 x 600 gets 60 in combat, but 10 in the compact buy phase.
    EXPECT_EQ(f.top_margin, c.combat ? 60 : (c.compact ? 10 : 28));
    // The two rows around the 620 px threshold give no slot size, so only their margin and compact
    // flag are checked.
    if (c.slot.isEmpty()) continue;
    EXPECT_EQ(f.board_slot(), c.slot);
    EXPECT_EQ(f.board_gap(), c.gap);
    if (!c.combat) {
      EXPECT_EQ(f.buy_slot, f.board_slot()) << "outside combat the boards use the buy slot";
    }
  }
}

TEST(BoardLayout, NoSizeNoFitAndTheHudNeverBelowItsMinimum) {
  EXPECT_FALSE(BoardLayout::fit(1, 720, 76, false).valid);
  EXPECT_FALSE(BoardLayout::fit(1280, 0, 76, false).valid);
  // A HUD height of 20 is raised to the minimum, and the board area below is computed from the
  // raised value, not from 20.
  BoardLayout::Fit f = BoardLayout::fit(1280, 720, 20, false);
  EXPECT_EQ(f.hud_height, BoardLayout::HUD_HEIGHT);
  EXPECT_EQ(f.board_area, QRect(208, 28, 1280 - 216, 720 - 76 - 28));
}

TEST(BoardLayout, ToolPlatesAndCaptions) {
  struct ToolCase {
    int row_h, top;
    int plate;
    bool captions;
  } cases[] = {
      {158, 28, 58, true},   // 1280 x 720
      {111, 10, 52, false},  // 1024 x 600 compact: captions dropped
      {75, 10, 44, false},   // 800 x 480: the floor
      {174, 28, 58, true},   // before the first fit
  };
  for (const ToolCase& c : cases) {
    BoardLayout::ToolSize s = BoardLayout::tool_size(c.row_h, c.top);
    EXPECT_EQ(s.plate, c.plate) << c.row_h;
    EXPECT_EQ(s.captions, c.captions) << c.row_h;
  }
}

TEST(BoardLayout, SlotAndGapBounds) {
  // Both bounds keep a height of 1.45 times the width: 52 gives 75 (75.4 cut), 180 gives 261.
  EXPECT_EQ(BoardLayout::slot_size(10, 500), QSize(52, 75)) << "never narrower than 52";
  EXPECT_EQ(BoardLayout::slot_size(100000, 100000), QSize(180, 261)) << "never wider than 1.5 x 120";
  EXPECT_EQ(BoardLayout::slot_size(100000, 10), QSize(52, 75)) << "a low row still keeps the floor";
  EXPECT_EQ(BoardLayout::slot_gap(300, 52), 6) << "overflowing rows keep 6 px";
  EXPECT_EQ(BoardLayout::slot_gap(5000, 52), 16);
  EXPECT_EQ(BoardLayout::zone_size(8, 8, {100, 145}, 10), QSize(870, 145));
  // Eight slots in 3 columns need 3 rows: 3 x 100 + 2 x 10 = 320 wide, with two gaps between the
  // rows.
  EXPECT_EQ(BoardLayout::zone_size(8, 3, {100, 145}, 10), QSize(320, 3 * 145 + 20));
  EXPECT_EQ(BoardLayout::zone_size(0, 8, {100, 145}, 10), QSize(0, 0));
}
