/*
 * Works out the table's sizes from the window's: fit finds the slot size for each phase from the
 * width and height left over, then the gap from what the slots leave, and the helpers size the
 * tool plates and the slot grids. The functions keep no state between calls.
 */
#include "screens/table/board_layout.h"

#include <algorithm>
#include <cmath>

// Height can be the tighter limit, so it caps the width too. Before the limits apply, a budget of
// 842 gives slots 100 wide and 145 high, and slot_gap then finds 42 / 7 = 6.
QSize BoardLayout::slot_size(int budget, double hmax) {
  int w = static_cast<int>(std::floor((budget - 42) / 8.0));
  w = std::min(w, static_cast<int>(std::floor(std::max(double(SLOT_H_MIN), hmax) / 1.45)));
  w = std::clamp(w, SLOT_W_MIN, static_cast<int>(DESIGN_SLOT_W * SLOT_MAX_SCALE));
  // Whole-number arithmetic so 1.45 x w does not round below its true value.
  int h = std::max(SLOT_H_MIN, w * 145 / 100);
  return {w, h};
}

int BoardLayout::slot_gap(int budget, int slot_w) {
  int g = static_cast<int>(std::floor((budget - 8.0 * slot_w) / 7.0));
  return std::clamp(g, SLOT_GAP_MIN, SLOT_GAP_MAX);
}

BoardLayout::Fit BoardLayout::fit(int w, int h, int hud_height, bool combat) {
  Fit f;
  if (w <= 1 || h <= 1) return f;
  f.valid = true;
  f.combat = combat;
  f.hud_height = std::max(HUD_HEIGHT, hud_height);
  f.compact = h < COMPACT_BOARD_H && !combat;
  int t = f.compact ? COMPACT_TOP_MARGIN : BOARD_TOP_MARGIN;
  double available = h - t - f.hud_height - END_TURN_GAP_ABOVE_HUD;
  int row_gaps = f.compact ? 50 : 72;
  int area_w = w - BOARD_LEFT_MARGIN - BOARD_RIGHT_PAD;

  // Both phases are sized whatever combat says; the flag decides only the compact form and the top
  // margin.
  int buy_budget = std::max(1, area_w - 144);
  f.buy_slot = slot_size(buy_budget, (available - row_gaps) / 3.0);
  f.buy_gap = slot_gap(buy_budget, f.buy_slot.width());
  int combat_budget = std::max(1, area_w - 122);
  f.combat_slot = slot_size(combat_budget, (available - 32 - 56) / 2.0);
  f.combat_gap = slot_gap(combat_budget, f.combat_slot.width());

  f.top_margin = combat ? COMBAT_TOP_MARGIN : t;
  int bottom = h - f.hud_height;
  f.board_area = QRect(BOARD_LEFT_MARGIN, f.top_margin, std::max(0, area_w), std::max(0, bottom - f.top_margin));
  return f;
}

BoardLayout::ToolSize BoardLayout::tool_size(int row_height, int top_margin) {
  int block = 2 * row_height + 16 - std::max(0, TAVERN_CONTROLS_TOP_MIN - top_margin);
  ToolSize s;
  int p = static_cast<int>(std::floor((block - 3 * TOOL_CAPTION_ROOM - 16) / 3.0));
  s.captions = p >= TAVERN_TOOL_PLATE_MIN;
  // Captions are given up before the plates go below their minimum.
  if (!s.captions) p = static_cast<int>(std::floor((block - 3 * TOOL_NO_CAPTION_ROOM - 16) / 3.0));
  s.plate = std::clamp(p, TAVERN_TOOL_PLATE_MIN, TAVERN_TOOL_PLATE_MAX);
  return s;
}

QSize BoardLayout::zone_size(int slots, int columns, QSize slot, int separation) {
  if (slots <= 0 || columns <= 0) return {0, 0};
  int c = std::min(columns, slots);
  // Rounds up: 5 slots in 3 columns take 2 rows.
  int r = (slots + columns - 1) / columns;
  return {slot.width() * c + separation * (c - 1), slot.height() * r + separation * (r - 1)};
}
