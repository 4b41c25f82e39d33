#pragma once
// The match screen's sizing rules as plain arithmetic: slot size and gap for
// a width budget, the fit of the four zones into a screen, and the tavern
// tools' plate. Kept apart from the widgets so every size the screen takes
// can be checked without building it.
#include <QRect>
#include <QSize>

class BoardLayout {
 public:
  BoardLayout() = delete;

  static constexpr int DESIGN_SLOT_W = 120;
  static constexpr int DESIGN_SLOT_H = 174;
  static constexpr int DESIGN_SLOT_GAP = 14;
  static constexpr int SLOT_COUNT = 8;
  static constexpr int HUD_HEIGHT = 76;
  static constexpr int BOARD_TOP_MARGIN = 28;
  static constexpr int COMPACT_TOP_MARGIN = 10;
  static constexpr int COMBAT_TOP_MARGIN = 60;
  static constexpr int BOARD_LEFT_MARGIN = 208;
  static constexpr int BOARD_RIGHT_PAD = 8;
  static constexpr int END_TURN_GAP_ABOVE_HUD = 10;
  static constexpr int TAVERN_BUTTON_WIDTH = 100;
  static constexpr int TAVERN_BUTTON_GAP_FROM_CARDS = 8;
  static constexpr int TAVERN_BUTTON_GAP = 8;
  static constexpr int TAVERN_TOOL_PLATE_MIN = 44;
  static constexpr int TAVERN_TOOL_PLATE_MAX = 58;
  static constexpr int TAVERN_CONTROLS_TOP_MIN = 62;
  static constexpr int TAVERN_HEADER_W = 24;
  static constexpr int COMPACT_BOARD_H = 620;
  static constexpr double SLOT_MAX_SCALE = 1.5;
  static constexpr int SLOT_GAP_MIN = 6;
  static constexpr int SLOT_GAP_MAX = 16;
  static constexpr int SLOT_W_MIN = 52;
  static constexpr int SLOT_H_MIN = 74;
  static constexpr int PLAYER_ROW_SEPARATION = 12;
  static constexpr int ZONE_STACK_SEPARATION = 16;
  static constexpr int HERO_UI_SIZE = 110;
  // A tool's caption needs its gap (4), the caption font (11) and 6 px below its plate.
  static constexpr int TOOL_CAPTION_ROOM = 21;
  static constexpr int TOOL_NO_CAPTION_ROOM = 4;

  // S(budget, hmax): the slot for a row of eight within the width budget and the row height.
  static QSize slot_size(int budget, double hmax);
  // g(budget, w): the gap between eight slots of width w.
  static int slot_gap(int budget, int slot_w);

  struct Fit {
    bool valid = false;
    bool compact = false;
    bool combat = false;
    int top_margin = BOARD_TOP_MARGIN;  // of the board area
    int hud_height = HUD_HEIGHT;
    QSize buy_slot;
    int buy_gap = SLOT_GAP_MIN;
    QSize combat_slot;
    int combat_gap = SLOT_GAP_MIN;
    QRect board_area;
    // What the board zones use in this phase.
    QSize board_slot() const { return combat ? combat_slot : buy_slot; }
    int board_gap() const { return combat ? combat_gap : buy_gap; }
  };
  // The zone fit for a screen of w x h with a HUD of the given height.
  static Fit fit(int w, int h, int hud_height, bool combat);

  struct ToolSize {
    int plate = TAVERN_TOOL_PLATE_MIN;
    bool captions = false;
  };
  // The tools' plate from the general row's height and the board's top margin.
  static ToolSize tool_size(int row_height, int top_margin);

  // The width and height of a zone of n slots in c columns.
  static QSize zone_size(int slots, int columns, QSize slot, int separation);
};
