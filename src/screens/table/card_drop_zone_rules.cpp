// Drop zone: what a dropped card does. Drops follow the buy-phase rules; the
// rules themselves (prices, limits, merges, fusions) belong to the shop and
// the seat, which the zone only asks.
#include <QTimer>
#include <algorithm>
#include <cctype>

#include "model/data/elemental_fusion.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/fuse_dialog.h"

namespace {

// Trims first and then lowers the case, so "  TAG:A " becomes "tag:a"; text of spaces alone
// becomes empty. The characters go through unsigned char because std::isspace and std::tolower are
// undefined for negative values.
std::string trimmed_lower(std::string s) {
  auto not_space = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
  s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string trimmed_upper(std::string s) {
  s = trimmed_lower(std::move(s));
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

// The card's own name serves as the fallback text for the translation key.
QString card_display_name(const QObject* from, const CardData& card) {
  return card_t(from, "card." + card.id + ".name", card.card_name);
}

}  // namespace

// ---------------------------------------------------------------- the dragged card

CardUI* CardDropZone::dragged_card(const CardDragPayload& payload) {
  if (!payload.valid()) return nullptr;
  return payload.source_node.data();
}

// Climbs through all ancestors, while slot_index_of() looks at the direct parent only. A card held
// by no zone gives null.
CardDropZone* CardDropZone::source_zone_of(const CardUI* card) {
  if (!card) return nullptr;
  for (QWidget* w = card->parentWidget(); w; w = w->parentWidget()) {
    if (auto* z = qobject_cast<CardDropZone*>(w)) return z;
  }
  return nullptr;
}

// Allows three routes, all in the buy phase: within the player board (rearrange), shop to player
// board (buy) and player board to shop (sell). Shop to shop and anything onto the enemy board are
// refused, as is a card without a source zone.
bool CardDropZone::drop_allowed(CardUI* dragged) const {
  if (!dragged) return false;
  if (!_is_buy_phase()) return false;
  if (_type == ENEMY_BOARD) return false;
  CardDropZone* source = source_zone_of(dragged);
  if (!source) return false;
  if (source == this) return _type == PLAYER_BOARD;
  if (_type == PLAYER_BOARD && source->zone_type() == SHOP) return true;
  if (_type == SHOP && source->zone_type() == PLAYER_BOARD) return true;
  return false;
}

// Not a pure query: each call also updates the marks. A player board lights the slot under the
// pointer, a shop row shows the price, and a refused drop clears both. Over a gap the light goes
// out although the drop is still allowed.
bool CardDropZone::can_drop_card(const QPoint& at, const CardDragPayload& payload) {
  CardUI* dragged = dragged_card(payload);
  bool allowed = drop_allowed(dragged);
  _set_lit(allowed && _type == PLAYER_BOARD ? _get_slot_at(at) : nullptr);
  CardDropZone* source = source_zone_of(dragged);
  if (allowed && _type == SHOP && source && source->zone_type() == PLAYER_BOARD) _show_sell_hint(dragged);
  else _clear_sell_hint();
  return allowed;
}

// Routes the drop by source and target: board to shop sells, shop to board buys, and the rest goes
// to _swap_or_place(). Selling comes first because it needs no target slot.
void CardDropZone::drop_card(const QPoint& at, const CardDragPayload& payload) {
  CardUI* dragged = dragged_card(payload);
  CardDropZone* source = source_zone_of(dragged);
  if (!dragged || !source) return;
  if (_type == SHOP && source->zone_type() == PLAYER_BOARD) {
    _clear_sell_hint();
    int slot = source->slot_index_of(dragged);
    if (links().shop) links().shop->sell_card(dragged, slot);
    return;
  }
  DropSlot* target = _get_slot_at(at);
  // A drop in a gap between slots goes to the first empty slot; if the board is full as well,
  // nothing happens.
  if (!target) target = _find_first_empty_slot();
  if (!target) return;
  if (source != this && _type == PLAYER_BOARD && source->zone_type() == SHOP) {
    // Only a preference: the target may be occupied, and the shop gets its index all the same.
    int preferred = get_slot_index(target);
    if (links().shop) links().shop->buy_card(dragged, source, preferred);
    return;
  }
  _swap_or_place(dragged, target);
}

// ---------------------------------------------------------------- board rules

void CardDropZone::_swap_or_place(CardUI* dragged, DropSlot* target_slot, int fuse_choice) {
  if (!dragged || !target_slot) return;
  CardUI* existing = target_slot->card();
  // Only FUSE_ASK can open the question. The dialog calls back with the player's choice, and any
  // other value passes this test, so the question is not asked twice for one drop.
  if (fuse_choice == FUSE_ASK && _type == PLAYER_BOARD && _may_fuse_into(dragged, existing)) {
    _open_fuse_dialog(dragged, existing, target_slot);
    return;
  }
  // Only the seat (on the match model or on the server) moves, merges or fuses
  // a card: the zone sends the move and draws the seat's answer.
  if (!_is_online() || _type != PLAYER_BOARD) return;
  // This is -1 for a card that is not in a slot of this board; such a card, or one dropped on its
  // own slot, sends nothing.
  const int from = slot_index_of(dragged);
  if (from < 0 || existing == dragged) return;
  const int to = get_slot_index(target_slot);
  // Dragging from slot 2 to slot 5 sends {from: 2, to: 5}, with fuse: true added only after a yes.
  Dict args{{"from", from}, {"to", to}};
  if (fuse_choice == FUSE_YES) args["fuse"] = true;
  // An elemental pair fuses: the card it became says so once it is shown.
  std::string fused;
  // The result has to be worked out before the intent is sent, while both cards still stand in
  // their old slots. The shop's answer comes first; the id lookup is used only when there is none.
  if (fuse_choice != FUSE_YES && existing) {
    const std::optional<ZoneShop::MoveAnswer> answer = links().shop ? links().shop->move_answer(from, to) : std::nullopt;
    if (answer) fused = answer->fused;
    else if (dragged->card_data && existing->card_data)
      fused = ElementalFusion::result_id_for_cards(dragged->card_data->id, existing->card_data->id);
  }
  if (!fused.empty()) dragged->is_dragging = false;
  const int sent = CardMatchHooks::of(this).send_buy_intent("move", args);
  // A negative result counts as not sent and shows no text. The cards are not touched after the
  // send, since the board may have been redrawn by then; _float_fused() looks the result up by
  // card id instead.
  if (sent >= 0 && !fused.empty()) _float_fused(fused);
}

void CardDropZone::_float_fused(const std::string& result_id) {
  // Marks the first match in slot order only, and does nothing if the result is not on the board.
  for (CardUI* c : get_placed_cards()) {
    if (!c->card_data || c->card_data->id != result_id) continue;
    QString floating = card_t(this, "ui.shop.fused_float", "Fused!");
    c->show_floating_text(floating, QColor::fromRgbF(0.85f, 0.7f, 0.2f));
    break;
  }
}

// Tells whether the fuse question should be asked. Two copies of the same card never ask, and the
// dragged card must already be on this board. A shop answer is final; without one, the target's
// FUSE_ALLIES is checked first, then the dragged card's GRAFT_ALLIES with its filter.
bool CardDropZone::_may_fuse_into(CardUI* dragged, CardUI* existing) const {
  if (!dragged || !existing || dragged == existing) return false;
  if (!dragged->card_data || !existing->card_data) return false;
  if (dragged->card_data->id == existing->card_data->id) return false;
  if (slot_index_of(dragged) < 0) return false;
  // The seat says whether it would take the fusion; online the cards' abilities tell.
  if (links().shop)
    if (const std::optional<ZoneShop::MoveAnswer> answer =
            links().shop->move_answer(slot_index_of(dragged), slot_index_of(existing)))
      return answer->fusion_taken;
  for (const AbilityData& a : existing->card_data->abilities) {
    if (trimmed_upper(a.get_effect_label()) == "FUSE_ALLIES") return true;
  }
  // The first GRAFT_ALLIES ability decides alone: its filter either rejects the target or the
  // function returns true, so later ones are not looked at.
  for (const AbilityData& a : dragged->card_data->abilities) {
    if (trimmed_upper(a.get_effect_label()) != "GRAFT_ALLIES") continue;
    size_t start = 0;
    const std::string& filter = a.filter;
    // Walks the comma-separated terms, all of which must hold. For "tag:a,no_tag:b" the parts
    // start at 0 and 6, and the last one sets start to 15, past the size of 14, which ends the
    // loop. An empty filter gives one empty part and accepts any target. Terms with neither prefix
    // are ignored.
    while (start <= filter.size()) {
      size_t comma = filter.find(',', start);
      std::string part = trimmed_lower(filter.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      start = comma == std::string::npos ? filter.size() + 1 : comma + 1;
      if (part.empty()) continue;
      if (part.rfind("no_tag:", 0) == 0 && existing->has_tag(part.substr(7))) return false;
      if (part.rfind("tag:", 0) == 0 && !existing->has_tag(part.substr(4))) return false;
    }
    return true;
  }
  return false;
}

void CardDropZone::_open_fuse_dialog(CardUI* dragged, CardUI* existing, DropSlot* target_slot) {
  // An earlier question still open is answered with no first, because the zone keeps track of a
  // single dialog.
  if (_fuse_dialog) _fuse_dialog->answer(FUSE_NO);
  // The cards, the slot or the zone may be deleted while the dialog is open. QPointer turns null
  // in that case, so the callback can tell and give up.
  QPointer<CardDropZone> self(this);
  QPointer<CardUI> from(dragged);
  QPointer<CardUI> into(existing);
  QPointer<DropSlot> slot(target_slot);
  QString text = card_t(this, "ui.board.fuse_text",
                        Dict{{"source", card_display_name(this, *dragged->card_data).toStdString()},
                             {"target", card_display_name(this, *existing->card_data).toStdString()}},
                        "Fuse {source} into {target}?");
  // The window hosts the dialog so that it is centred on the whole screen and not clipped to the
  // zone.
  QWidget* host = window() ? window() : this;
  auto* dialog = new FuseDialog(host, card_t(this, "ui.board.fuse_title", "Fuse cards?"), text,
                                card_t(this, "ui.board.fuse_yes", "Fuse"), card_t(this, "ui.board.fuse_swap", "Just swap"),
                                [self, from, into, slot](int choice) {
                                  // The board may have changed while the question stood.
                                  if (!self || !from || !into || !slot || slot->card() != into.data()) return;
                                  self->_swap_or_place(from, slot, choice);
                                });
  _fuse_dialog = dialog;
  // The size must be settled before centring: a 400 wide dialog in a 1280 wide host goes to x =
  // 440.
  dialog->adjustSize();
  dialog->move((host->width() - dialog->width()) / 2, (host->height() - dialog->height()) / 2);
  dialog->show();
  dialog->raise();
  dialog->setFocus();
}
