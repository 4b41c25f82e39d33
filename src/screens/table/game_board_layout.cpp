// The match screen's fit: slot sizes from the screen size, the rows of the
// board stack, the tools' size and their placement beside the tavern rows.
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "screens/card/card_match_hooks.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_hud.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/skill_pick_popup.h"
#include "screens/table/table_spotlight.h"
#include "screens/table/tavern_row_header.h"
#include "screens/table/tavern_tool.h"

void GameBoard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _on_board_resized();
  place_story_objectives();
}

void GameBoard::_on_board_resized() {
  if (_fitting) return;
  _fitting = true;
  _background->setGeometry(rect());
  _spotlight->setGeometry(rect());
  _roster->place();
  _hud->setGeometry(0, height() - _bottom_reserve - _hud_height, width(), _hud_height);
  _fit_zones_to_width();
  _sync_tavern_button_size();
  // The rows moved: an open skill offer keeps clear of the player's row.
  if (auto* pick = qobject_cast<SkillPickPopup*>(skill_pick_popup.data())) pick->refit();
  _fitting = false;
  QTimer::singleShot(0, this, [this] { _position_tavern_controls(); });
}

void GameBoard::_fit_zones_to_width() {
  bool combat = current_phase() == phase_value(MatchPhase::COMBAT);
  BoardLayout::Fit f = BoardLayout::fit(width(), height() - _bottom_reserve, _hud_height, combat);
  if (!f.valid) return;
  _fit = f;
  _spacer->setVisible(!f.compact);
  _stack->setGeometry(f.board_area);
  _racial_header->set_width(BoardLayout::TAVERN_HEADER_W);
  _general_header->set_width(BoardLayout::TAVERN_HEADER_W);
  racial_zone->apply_slot_size(f.buy_slot, f.buy_gap);
  shop_zone->apply_slot_size(f.buy_slot, f.buy_gap);
  enemy_zone->apply_slot_size(f.board_slot(), f.board_gap());
  player_zone->apply_slot_size(f.board_slot(), f.board_gap());
  _layout_rows();
}

void GameBoard::_layout_rows() {
  const int sep = BoardLayout::PLAYER_ROW_SEPARATION;
  auto place_row = [&](QWidget* row, QWidget* lead, CardDropZone* zone, bool portrait) {
    int lead_w = portrait ? std::max(BoardLayout::HERO_UI_SIZE, lead->minimumWidth()) : lead->width();
    int h = zone->height();
    // The portrait's minimum includes the room its badge and pills hang into.
    int lead_h = std::max(BoardLayout::HERO_UI_SIZE, lead->minimumHeight());
    if (portrait) h = std::max(h, lead_h);
    int w = lead_w + sep + zone->width();
    row->resize(w, h);
    if (portrait) lead->setGeometry(0, (h - lead_h) / 2, lead_w, lead_h);
    else lead->setGeometry(0, 0, lead_w, h);
    zone->move(lead_w + sep, (h - zone->height()) / 2);
  };
  place_row(_racial_row, _racial_header, racial_zone, false);
  place_row(_general_row, _general_header, shop_zone, false);
  place_row(_enemy_row, enemy_hero_ui, enemy_zone, true);
  place_row(_player_row, player_hero_ui, player_zone, true);

  // Rows top to bottom, the player row kept at the bottom while the spacer is there.
  int area_w = _stack->width();
  int area_h = _stack->height();
  // Combat rows are centred. A portrait whose badge and pills hang wider than
  // the 110 px the slot size counts on would push the eighth slot past the
  // area's right edge: such a row moves left into the empty margin instead.
  auto x_of = [&](QWidget* row) {
    if (!_fit.combat) return 0;
    const int spare = area_w - row->width();
    return spare >= 0 ? spare / 2 : std::max(spare, -_fit.board_area.left());
  };
  int y = 0;
  for (QWidget* row : {_racial_row, _general_row, _enemy_row}) {
    if (!row->isVisibleTo(this)) continue;
    row->move(x_of(row), y);
    y += row->height() + BoardLayout::ZONE_STACK_SEPARATION;
  }
  int player_y = y;
  if (_spacer->isVisibleTo(this)) player_y = std::max(y, area_h - _player_row->height());
  _spacer->setGeometry(0, y, area_w, std::max(0, player_y - y));
  _player_row->move(x_of(_player_row), player_y);
}

void GameBoard::_sync_tavern_button_size() {
  int row_h = shop_zone ? shop_zone->minimumHeight() : BoardLayout::DESIGN_SLOT_H;
  BoardLayout::ToolSize s = BoardLayout::tool_size(row_h, _fit.valid ? _fit.top_margin : BoardLayout::BOARD_TOP_MARGIN);
  for (TavernTool* t : {_reroll, _upgrade, _freeze}) {
    t->set_caption_visible(s.captions);
    t->set_diameter(s.plate);
  }
  refresh_tool_displays();
}

void GameBoard::_position_tavern_controls() {
  if (!shop_zone || width() <= 1) return;
  const int W = width();
  int col_w = BoardLayout::TAVERN_BUTTON_WIDTH;
  int col_h = 2 * BoardLayout::TAVERN_BUTTON_GAP;
  for (TavernTool* t : {_reroll, _upgrade, _freeze}) {
    col_w = std::max(col_w, t->minimumSizeHint().width());
    col_h += t->minimumSizeHint().height();
  }
  QRect general = QRect(shop_zone->mapTo(this, QPoint(0, 0)), shop_zone->size());
  int zr = general.right() + 1;
  int x = std::max(std::min(zr + BoardLayout::TAVERN_BUTTON_GAP_FROM_CARDS, W - col_w - 8), zr + 2);
  int block_top = general.top();
  if (racial_zone->isVisibleTo(this)) block_top = racial_zone->mapTo(this, QPoint(0, 0)).y();
  int block_bottom = general.bottom() + 1;
  int t = std::max(block_top, BoardLayout::TAVERN_CONTROLS_TOP_MIN);
  int y = t + (block_bottom - t - col_h) / 2;
  bool player_visible = player_zone->isVisibleTo(this);
  int player_top = player_zone->mapTo(this, QPoint(0, 0)).y();
  if (player_visible) y = std::min(y, player_top - 4 - col_h);
  y = std::max(t, y);

  // The blood-price toggle stands 8 px above the column, or below it when there is no room.
  if (_blood->isVisibleTo(this)) {
    QSize bs(std::max(col_w, _blood->minimumSizeHint().width()), _blood->sizeHint().height());
    int top = y - 8 - bs.height();
    if (top < BoardLayout::TAVERN_CONTROLS_TOP_MIN) {
      int shortfall = BoardLayout::TAVERN_CONTROLS_TOP_MIN - top;
      int room = player_visible ? std::max(0, player_top - 4 - col_h - y) : shortfall;
      y += std::min(shortfall, room);
      top = y - 8 - bs.height();
    }
    if (top < BoardLayout::TAVERN_CONTROLS_TOP_MIN) top = y + col_h + 8;
    _blood->setGeometry(std::min(x, W - bs.width() - 8), std::max(0, top), bs.width(), bs.height());
  }

  _tavern_controls->setGeometry(x, y, col_w, col_h);
  int ty = 0;
  for (TavernTool* tool : {_reroll, _upgrade, _freeze}) {
    QSize s = tool->minimumSizeHint();
    tool->setGeometry(0, ty, col_w, s.height());
    ty += s.height() + BoardLayout::TAVERN_BUTTON_GAP;
  }
}
