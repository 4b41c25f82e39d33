/*
 * Answers the match services' requests with the widgets and toasts of the board that the shared
 * services object holds at that moment. Requests arrive as offer ids, slot numbers or card keys;
 * the adapters turn these into card widgets and pass them to the targeting, the drop zone or the
 * draft overlay. Apart from the bot factory, which keeps its own pointers, they look everything up
 * on each call, so a changed board needs no rewiring here. A request whose main card has no widget
 * is dropped quietly or answered with false.
 */
#include "screens/table/phase_flow_adapters.h"

#include <algorithm>

#include "model/match/match_model.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/combat_targeting.h"
#include "screens/table/game_board.h"
#include "screens/table/mutation_draft_ui.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/targeting_arrow.h"
#include "services/bots/ai_controller.h"
#include "services/match/game_manager.h"
#include "services/match/local_seat.h"
#include "services/match/shop_controller.h"

DuelBot* PhaseFlowDuelBots::make_duel_bot(EventBus* bus, QObject* parent) {
  return new AIController(bus, _player, _heroes, _frames, parent);
}

void PhaseFlowNotices::notify(const std::string& kind, const std::string& key, const std::string& fallback,
                              const Dict& values, double seconds) {
  if (key.empty()) return;
  MatchToasts* toasts = _services.toasts();
  if (!toasts) return;
  // An empty fallback is replaced by the key itself, so key "no_gold" without a fallback hands
  // card_t "no_gold" as the text to fall back on.
  const QString text = card_t(_services.board(), key, values, fallback.empty() ? key : fallback);
  // Only "alert" and "info" are told apart; an empty or unknown kind comes out as a warning.
  if (kind == "alert") toasts->show_alert(text, seconds);
  else if (kind == "info")
    toasts->show_info(text, seconds);
  else
    toasts->show_warning(text, seconds);
}

void PhaseFlowPresentation::show_info(const std::string& text, double seconds) {
  if (MatchToasts* toasts = _services.toasts()) toasts->show_info(QString::fromStdString(text), seconds);
}

// Qt's isVisible is also false while a parent widget is hidden, so a live board on a hidden page
// counts as no display.
bool PhaseFlowPresentation::has_display() { return _services.board() && _services.board()->isVisible(); }

namespace {

// The card widget in a slot of the player's board.
CardUI* player_card_in_slot(const GameBoard* board, int slot) {
  if (!board || !board->player_zone) return nullptr;
  const std::vector<DropSlot*> slots = board->player_zone->get_slots();
  // The range is checked before the cast to size_t, where -1 would turn into a huge index. With 7
  // slots, 0 to 6 pass and 7 gives null.
  if (slot < 0 || slot >= int(slots.size())) return nullptr;
  return board->player_zone->get_card_in_slot(slots[size_t(slot)]);
}

}  // namespace

bool PhaseFlowShopScreen::has_board() { return !_services._board.isNull(); }

void PhaseFlowShopScreen::start_item_targeting(int offer_id, const std::vector<int>& target_slots) {
  if (!_services._board || !_services._targeting) return;
  GameBoard* b = _services._board;
  CardUI* item = nullptr;
  // The shop's model row turns the offer id into a slot, and the matching zone turns the slot into
  // a widget. An offer in slot 2 of one row picks the card at index 2 there; a row that answers
  // below 0 does not hold it and is skipped.
  for (auto [zone, kind] : _services.tavern_rows()) {
    const int slot = _services._shop->rows().row(kind).slot_of(offer_id);
    if (slot < 0) continue;
    for (CardUI* c : zone->get_placed_cards())
      if (zone->slot_index_of(c) == slot) item = c;
  }
  // target_slots holds slot indices, not positions in the card list: with {0, 3} the card in slot
  // 1 is left out, and an empty slot 3 adds nothing.
  std::vector<CardUI*> allies;
  for (CardUI* c : b->player_zone->get_placed_cards())
    if (std::find(target_slots.begin(), target_slots.end(), b->player_zone->slot_index_of(c)) != target_slots.end())
      allies.push_back(c);
  if (item) _services._targeting->start_item_targeting(item, allies);
}

void PhaseFlowShopScreen::show_warning(const std::string& key) {
  if (MatchToasts* toasts = _services.toasts()) toasts->show_warning(card_t(_services._board.data(), key, key), 1.2);
}

// Tap mode moves and splits a board card as a drag and the card's own split would.
bool PhaseFlowShopScreen::prefer_tap_actions() { return _services._card_hooks.hooks.tap_actions(); }

bool PhaseFlowShopScreen::move_board_card(int from_slot, int to_slot) {
  if (!_services._board) return false;
  CardDropZone* zone = _services._board->player_zone;
  CardUI* card = player_card_in_slot(_services._board, from_slot);
  const std::vector<DropSlot*> slots = zone ? zone->get_slots() : std::vector<DropSlot*>{};
  // A move onto the card's own slot is refused. Whether the target slot is occupied is not checked
  // here but left to the zone, so true means the move was handed over.
  if (!card || to_slot < 0 || to_slot >= int(slots.size()) || from_slot == to_slot) return false;
  zone->_swap_or_place(card, slots[size_t(to_slot)]);
  return true;
}

bool PhaseFlowShopScreen::split_board_card(int slot) {
  CardUI* card = player_card_in_slot(_services._board, slot);
  if (!card) return false;
  card->split_card();
  return true;
}

bool PhaseFlowAbilityScreen::has_board() { return !_services._board.isNull(); }

void PhaseFlowAbilityScreen::start_play_targeting(const std::string& source_key,
                                                  const std::vector<std::string>& target_keys) {
  if (!_services._targeting) return;
  std::vector<CardUI*> allies;
  for (const std::string& key : target_keys)
    if (CardUI* c = _services.player_card(key)) allies.push_back(c);
  if (CardUI* source = _services.player_card(source_key)) _services._targeting->start_play_targeting(source, allies);
}

// A unit whose card drafts mutations offers them on the match screen's overlay.
void PhaseFlowAbilityScreen::start_mutation_draft(int, const std::string& card_key) {
  GameBoard* board = _services._board;
  if (!board) return;
  auto* draft = qobject_cast<MutationDraftUI*>(board->mutation_draft_ui.data());
  CardUI* card = _services.player_card(card_key);
  if (!draft || !card) return;
  // The local seat on the match model drew its options; the pick is its command.
  const LocalSeat* local = _services._match->local_seat();
  if (!_services._links->on_model() || !local) return;
  const SeatState& seat = local->seat();
  // The options belong to the seat's pending choice, so the overlay opens only when that choice is
  // a mutation for this very card; otherwise another card's options could be shown for it.
  if (!seat.pending || seat.pending->kind != PendingChoice::Kind::MUTATION || seat.pending->instance_key != card_key)
    return;
  // The pick comes after this call has returned, so the callback carries its own copy of the links
  // and tests it, using neither the adapter nor the seat reference.
  MatchLinksPtr links = _services._links;
  draft->show_remote_choice(seat.pending->options, seat.pending->drafts_left, [links](const std::string& id) {
    if (links) links->seat_command("choose_mutation", Dict{{"mutation_id", id}});
  });
}
