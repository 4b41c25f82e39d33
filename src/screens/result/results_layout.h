#pragma once
// The results screen's sizes for a window: the scale k, whether the wide
// layout fits, the bars, margins, card and button sizes, and how the final
// board shrinks to its room. Plain numbers, so the layout rules are checked
// without widgets.
#include <QSize>

struct ResultsLayout {
  static constexpr double DESIGN_W = 1600.0;
  static constexpr double DESIGN_H = 900.0;
  static constexpr double WIDE_DESIGN_W = 1180.0;
  static constexpr int BAR_DESIGN_H = 78;
  static constexpr int BOARD_CARD_W = 96, BOARD_CARD_H = 142;
  static constexpr int BEST_CARD_W = 220, BEST_CARD_H = 326;

  // The smaller of width / 1600 and height / 900, clamped to 0.5 .. 1.6.
  static double scale_for(QSize size);
  // A design size with a floor: round(max(floor, design x k)).
  static int fs(double design, int floor, double k);
  static bool wide(QSize size);

  explicit ResultsLayout(QSize size);

  QSize size;
  double k = 1.0;
  bool is_wide = true;
  int bar_h = 78;
  int margin = 155;
  QSize board_card, best_card;
  int button_h = 44, again_w = 250, button_w = 160, button_gap = 16;

  // The final board's card scale for a row of `count` cards in `room` px
  // with `gap` px between cards: 1 when they fit, else never below half size.
  static double board_fit(int count, int card_w, int gap, int room);
  // The card height left when the left column overflows by `over` px:
  // 0 when the cards would be lower than 45 % of their design height.
  int board_height_after_overflow(int card_h, int over) const;
};
