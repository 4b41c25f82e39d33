/*
 * Passes the match flow's requests on to the board, its two card zones and the phase flow's input
 * blocker. Board and flow are held through QPointers that become null when their object is
 * destroyed, so late calls do nothing or return an empty list.
 */
#include "screens/table/phase_flow_board.h"

#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow.h"

PhaseFlowBoard::PhaseFlowBoard(GameBoard* board) : _board(board) {}

void PhaseFlowBoard::set_flow(PhaseFlow* flow) { _flow = flow; }

QObject* PhaseFlowBoard::screen_object() { return _board.data(); }

std::vector<QObject*> PhaseFlowBoard::cards_of(CardDropZone* zone) const {
  std::vector<QObject*> out;
  if (zone)
    for (CardUI* c : zone->get_placed_cards()) out.push_back(c);
  return out;
}

std::vector<QObject*> PhaseFlowBoard::player_cards() { return cards_of(_board ? _board->player_zone : nullptr); }

std::vector<QObject*> PhaseFlowBoard::enemy_cards() { return cards_of(_board ? _board->enemy_zone : nullptr); }

void PhaseFlowBoard::play_fallen_deaths() {
  if (!_board) return;
  // A card left at 0 health after the presentation goes now, so the next
  // snapshot and the next phase see only the living.
  for (CardDropZone* zone : {_board->player_zone, _board->enemy_zone}) {
    for (CardUI* c : zone->get_placed_cards()) {
      // Health of 0 or below goes, 1 stays. Clearing the parent detaches the widget at once, while
      // deleteLater keeps the object alive until the event loop runs, so code still on the call
      // stack can hold its pointer.
      if (c->health > 0) continue;
      c->hide();
      c->setParent(nullptr);
      c->deleteLater();
    }
  }
}

void PhaseFlowBoard::show_story_objectives(const std::vector<ObjectiveLine>& lines) {
  if (_board) _board->show_story_objectives(lines);
}

void PhaseFlowBoard::set_input_blocked(bool blocked) {
  if (_flow) _flow->set_input_blocked(blocked);
}

void PhaseFlowBoard::clear_enemy_board() {
  if (_board && _board->enemy_zone) _board->enemy_zone->clear_cards();
}

void PhaseFlowBoard::close_hero_draft() {
  if (_board) _board->close_hero_draft();
}

void PhaseFlowBoard::reopen_hero_draft() {
  if (_board) _board->_show_hero_draft();
}

void PhaseFlowBoard::attach_tutorial_coach() {
  // The coach needs both a live board and a maker set beforehand; a maker set later is not called
  // for an earlier request.
  if (_board && _coach_maker) _coach_maker(_board.data());
}
