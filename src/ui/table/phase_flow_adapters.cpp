/*
 * Carries requests from the match and the shop to the screen: creating the duel bot, showing
 * notices, aiming an item and moving or splitting cards in tap mode. Apart from the bot maker, the
 * adapters work through the shared PhaseFlowServices and read its board and links at each call. An
 * unset link drops the message, and a missing board refuses the action.
 */
#include "ui/table/phase_flow_adapters.h"

#include <algorithm>

#include "ai/ai_controller.h"
#include "match/shop_controller.h"
#include "ui/card/card_ui.h"
#include "ui/table/card_drop_zone.h"
#include "ui/table/combat_targeting.h"
#include "ui/table/targeting_arrow.h"
#include "ui/card/card_text.h"
#include "ui/table/game_board.h"
#include "ui/table/phase_flow_services.h"

DuelBot* PhaseFlowDuelBots::make_duel_bot(EventBus* bus, QObject* parent) {
  return new AIController(bus, _player, _heroes, _frames, parent);
}

void PhaseFlowNotices::notify(const std::string& kind, const std::string& key, const std::string& fallback,
                              const Dict& values, double seconds) {
  if (key.empty()) return;
  const PhaseFlowLinks& flow = _services.flow_links;
  // With no fallback text the key itself is shown.
  const QString text = card_t(_services.board(), key, values, fallback.empty() ? key : fallback);
  // An alert with no show_alert handler still goes out as a warning, like every other kind.
  if (kind == "alert" && flow.show_alert) flow.show_alert(text, seconds);
  else if (flow.show_warning) flow.show_warning(text, seconds);
}

void PhaseFlowPresentation::show_info(const std::string& text, double seconds) {
  // PhaseFlowLinks has no info entry, so information uses the warning link.
  if (_services.flow_links.show_warning) _services.flow_links.show_warning(QString::fromStdString(text), seconds);
}

bool PhaseFlowPresentation::has_display() { return _services.board() && _services.board()->isVisible(); }

namespace {

// The card widget in a slot of the player's board.
CardUI* player_card_in_slot(const GameBoard* board, int slot) {
  if (!board || !board->player_zone) return nullptr;
  const std::vector<DropSlot*> slots = board->player_zone->get_slots();
  if (slot < 0 || slot >= int(slots.size())) return nullptr;
  return board->player_zone->get_card_in_slot(slots[size_t(slot)]);
}

}  // namespace

bool PhaseFlowShopScreen::has_board() { return !_services._board.isNull(); }

void PhaseFlowShopScreen::start_item_targeting(int offer_id, const std::vector<int>& target_slots) {
  if (!_services._board || !_services._targeting) return;
  GameBoard* b = _services._board;
  CardUI* item = nullptr;
  for (auto [zone, kind] : _services.tavern_rows()) {
    // The offer id becomes a slot through the row's model, negative when the offer is not in that
    // row, and the slot then leads to the widget.
    const int slot = _services._shop->rows().row(kind).slot_of(offer_id);
    if (slot < 0) continue;
    for (CardUI* c : zone->get_placed_cards())
      if (zone->slot_index_of(c) == slot) item = c;
  }
  // Collected in the zone's card order, not that of target_slots; slots without a card add
  // nothing.
  std::vector<CardUI*> allies;
  for (CardUI* c : b->player_zone->get_placed_cards())
    if (std::find(target_slots.begin(), target_slots.end(), b->player_zone->slot_index_of(c)) != target_slots.end())
      allies.push_back(c);
  // Targeting starts only if the offer's widget was found.
  if (item) _services._targeting->start_item_targeting(item, allies);
}

void PhaseFlowShopScreen::show_warning(const std::string& key) {
  if (_services.flow_links.show_warning)
    _services.flow_links.show_warning(card_t(_services._board.data(), key, key), 1.2);
}

// Tap mode moves and splits a board card as a drag and the card's own split would.
bool PhaseFlowShopScreen::prefer_tap_actions() { return _services._card_hooks.hooks.tap_actions(); }

bool PhaseFlowShopScreen::move_board_card(int from_slot, int to_slot) {
  if (!_services._board) return false;
  CardDropZone* zone = _services._board->player_zone;
  CardUI* card = player_card_in_slot(_services._board, from_slot);
  const std::vector<DropSlot*> slots = zone ? zone->get_slots() : std::vector<DropSlot*>{};
  // With five slots, moving 1 to 4 passes, while 1 to 5 and 1 to 1 are refused.
  if (!card || to_slot < 0 || to_slot >= int(slots.size()) || from_slot == to_slot) return false;
  zone->_swap_or_place(card, slots[size_t(to_slot)]);
  // True means the request was valid and passed on; what _swap_or_place made of it is not
  // reported.
  return true;
}

bool PhaseFlowShopScreen::split_board_card(int slot) {
  CardUI* card = player_card_in_slot(_services._board, slot);
  if (!card) return false;
  card->split_card();
  return true;
}
