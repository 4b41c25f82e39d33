/*
 * Turns a window size into the results screen's pixel sizes: one scale is computed first, and the
 * sizes of bars, cards and buttons follow from it.
 */
#include "screens/result/results_layout.h"

#include <algorithm>
#include <cmath>

double ResultsLayout::scale_for(QSize s) {
  if (s.width() <= 0 || s.height() <= 0) return 0.5;
  return std::clamp(std::min(s.width() / DESIGN_W, s.height() / DESIGN_H), 0.5, 1.6);
}

int ResultsLayout::fs(double design, int floor, double k) {
  return int(std::lround(std::max(double(floor), design * k)));
}

// Narrow means under 590 px wide: without the 0.5 clamp width / k is at least 1600, so the
// quotient can drop below 1180 only at k = 0.5.
bool ResultsLayout::wide(QSize s) { return s.width() / scale_for(s) >= WIDE_DESIGN_W; }

ResultsLayout::ResultsLayout(QSize s) : size(s), k(scale_for(s)), is_wide(wide(s)) {
  bar_h = fs(BAR_DESIGN_H, 24, k);
  margin = fs(155, 20, k);
  board_card = QSize(int(std::lround(BOARD_CARD_W * k)), int(std::lround(BOARD_CARD_H * k)));
  best_card = QSize(int(std::lround(BEST_CARD_W * k)), int(std::lround(BEST_CARD_H * k)));
  button_h = fs(62, 44, k);
  again_w = fs(250, 140, k);
  button_w = fs(160, 140, k);
  button_gap = fs(16, 8, k);
}

// Gaps keep their size and the cards alone shrink: 7 cards of 96 with gap 10 in 500 give (500 -
// 60) / 672, about 0.65.
double ResultsLayout::board_fit(int count, int card_w, int gap, int room) {
  if (count <= 0 || card_w <= 0) return 1.0;
  const int gaps = gap * (count - 1);
  if (count * card_w + gaps <= room) return 1.0;
  return std::max(0.5, double(room - gaps) / double(count * card_w));
}

int ResultsLayout::board_height_after_overflow(int card_h, int over) const {
  if (over <= 0) return card_h;
  const int left = card_h - over;
  if (left < 0.45 * BOARD_CARD_H * k) return 0;
  return left;
}
