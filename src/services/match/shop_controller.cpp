// The combat headers come before any Qt header: CombatState has a member
// named like Qt's "slots" keyword macro.
#include "model/match/tavern/buy_board_ops.h"
#include "model/combat/combat_engine.h"
#include "services/match/shop_controller.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "model/match/tavern/pool_draw.h"
#include "model/match/tavern/shop_board_ops.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "services/match/player_state.h"

namespace {

// Stands in until links are set, so the queries below need no null check of their own. It is
// static because a reference to it is returned.
const MatchLinks& no_links() {
  static const MatchLinks links;
  return links;
}

// Preview deadlines are both set and checked through this function, so they always compare times
// of the same clock.
double now(const FrameClock* frames) { return FrameClock::wall_of(frames).now_seconds(); }

bool is_shop_zone(ShopController::Zone zone) {
  return zone == ShopController::Zone::RACIAL || zone == ShopController::Zone::GENERAL;
}

// Any zone other than RACIAL maps to GENERAL, the boards included, so callers must test
// is_shop_zone first.
ShopRowKind row_of(ShopController::Zone zone) {
  return zone == ShopController::Zone::RACIAL ? ShopRowKind::RACIAL : ShopRowKind::GENERAL;
}

}  // namespace

ShopController::ShopController(EventBus* bus, PlayerState* player, FrameClock* frames, QObject* parent)
    : QObject(parent), _bus(bus), _player(player), _frame(frames) {
  setObjectName("ShopController");
  if (_bus) {
    connect(_bus, &EventBus::phase_changed, this, &ShopController::on_phase_changed);
    connect(_bus, &EventBus::match_ended, this, &ShopController::on_match_ended);
  }
}

ShopController::~ShopController() = default;

// ---------------------------------------------------------------- surroundings

bool ShopController::in_buy_phase() const {
  return (_links ? *_links : no_links()).phase() == MatchPhase::BUY;
}

bool ShopController::online() const { return (_links ? *_links : no_links()).online(); }

bool ShopController::on_model() const { return (_links ? *_links : no_links()).on_model(); }

// Without a screen the board counts as available, so a missing screen does not block purchases.
bool ShopController::board_available() const { return !_screen || _screen->has_board(); }

const CardDatabase* ShopController::cards() const { return _cards; }

// Without board operations the board is empty, and sell_card then finds no slot to sell from.
BoardView ShopController::board() const { return _board_ops ? _board_ops->player_board() : BoardView{}; }


void ShopController::warn(const std::string& key) {
  // The key is also handed over as the fallback text; without translations the key itself is
  // shown.
  const std::string shown = _i18n ? _i18n->t(key, Dict::object(), key) : key;
  if (_screen) _screen->show_warning(shown);
}

void ShopController::reject(const std::string& code) { warn(text::fmt(REJECT_KEY, {code})); }

// A set intent sender goes before the links. sell_card reads a negative result as "not sent".
int ShopController::send_intent(const std::string& intent, const Dict& args) {
  if (_intents) return _intents->send_buy_intent(intent, args);
  return (_links ? *_links : no_links()).send_intent(intent, args);
}

// ---------------------------------------------------------------- rows

void ShopController::show_rows(const SeatRows& rows) {
  const CardDatabase* db = cards();
  auto show = [&](ShopRow& row, const std::vector<std::string>& ids) {
    // Each slot is visited, also those beyond the list: a row showing A, B, C that is given A, D
    // keeps the offer of A, replaces B with D and empties the third slot.
    for (int i = 0; i < row.max_slots(); ++i) {
      const std::string id = i < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(i)] : std::string();
      const ShopOffer* offer = row.offer_at(i);
      // An unchanged card keeps its offer and thus its offer_id, by which a tap selection or a
      // running preview finds it again.
      if (offer && offer->card && offer->card->id == id) continue;
      if (offer) row.take(i);
      // The slot stays empty when there is no catalogue or it does not know the id.
      if (!id.empty() && db)
        if (CardPtr card = db->get_card(id)) _rows.put_offer(row, i, card);
    }
  };
  show(_rows.racial(), rows.racial);
  show(_rows.general(), rows.general);
  Q_EMIT rows_changed();
}

void ShopController::on_tavern_upgraded() {
  // The upgrade has drawn the seat's new offers already.
  if (_bus) Q_EMIT _bus->tavern_upgraded(_player ? _player->tavern_tier() : 1);
}

// On the model true means that the seat accepted the reroll; online it only means that the intent
// was handed over, and the new offers come later.
bool ShopController::request_reroll(const std::string& /*faction*/) {
  if (on_model()) return (_links ? *_links : no_links()).seat_command("reroll", Dict::object()).empty();
  if (!online()) return false;  // no seat takes the reroll
  send_intent("reroll", Dict::object());
  if (_stats) _stats->count_reroll();
  return true;
}

void ShopController::toggle_freeze() {
  if (on_model()) {
    (_links ? *_links : no_links()).seat_command("freeze", Dict::object());
    return;
  }
  if (online()) send_intent("freeze", Dict::object());
}

void ShopController::toggle_blood_price() {
  // Arming needs a use left, while disarming always works. The economy signal goes out even if the
  // flag stayed off, so listeners redraw from the current state.
  _blood_price_armed = !_blood_price_armed && _player && _player->blood_price_left() > 0;
  if (_player) _player->emit_tavern_economy();
}

// ---------------------------------------------------------------- purchases

std::vector<int> ShopController::reserved_slots() const {
  // Slots promised to purchases still in preview. With slots 2 and 3 free, a first quick purchase
  // takes 2 and the second must see only 3. Cards joining a stack are left out, since they need no
  // free slot.
  std::vector<int> slots;
  for (const Preview& p : _previews)
    if (p.has_ghost && !p.joins && p.target_slot >= 0) slots.push_back(p.target_slot);
  return slots;
}

std::vector<int> ShopController::consumable_targets(const CardPtr& card) {
  return _board_ops ? _board_ops->consumable_target_slots(card) : std::vector<int>{};
}

// Returns an empty string when the purchase was accepted or sent, IGNORED when nothing was tried,
// TARGETING when the player must first pick a target, and otherwise the refusal's code.
std::string ShopController::buy_card(ShopRowKind row, int slot, int preferred_slot, int chosen_slot) {
  const ShopOffer* offer = _rows.row(row).offer_at(slot);
  if (!offer || !offer->card || !in_buy_phase() || !board_available() || !_player) return IGNORED;
  const CardPtr card = offer->card;
  const BoardView view = board();
  const std::vector<int> reserved = reserved_slots();

  if (BuyBoardOps::needs_play_target(card.get())) {
    // Worked out anew at each call, so a target picked earlier is tested against the board as it
    // is now. If it no longer fits, targeting starts again and nothing is bought.
    const std::vector<int> targets = consumable_targets(card);
    if (targets.empty()) {
      reject("no_target");
      return "no_target";
    }
    if (std::find(targets.begin(), targets.end(), chosen_slot) == targets.end()) {
      if (_screen) _screen->start_item_targeting(offer->offer_id, targets);
      return TARGETING;
    }
  }
  // The seat's rules decide a purchase on the model (its refusal is shown as any other).
  if (on_model()) return buy_on_model(row, slot, preferred_slot, chosen_slot);
  // Only a seat on the model or the server carries a purchase out.
  if (!online()) return IGNORED;
  // Online the server decides; what the client can see refused is not sent.
  if (card->is_consumable && BuyBoardOps::consumable_needs_slot(card.get()) &&
      PurchaseRules::first_free_slot(view, reserved) < 0) {
    reject("no_space");
    return "no_space";
  }
  // Judged by the cards already on the board; cards still in preview are not counted.
  const std::string limit = ShopRules::board_limit_error(card.get(), PurchaseRules::board_card_ids(view));
  if (!limit.empty()) {
    reject(limit);
    return limit;
  }
  return buy_online(row, slot, PurchaseRules::squad_slot(card.get(), view, preferred_slot, reserved), chosen_slot);
}

std::string ShopController::buy_online(ShopRowKind row, int slot, int squad_slot, int chosen_slot) {
  const CardPtr card = _rows.row(row).offer_at(slot)->card;
  // A negative squad_slot means that there is no slot to join, so the card needs a free one.
  // Consumables are exempt because buy_card has already checked those that need a slot.
  if (squad_slot < 0 && !card->is_consumable && PurchaseRules::first_free_slot(board(), reserved_slots()) < 0) {
    reject("no_space");
    return "no_space";
  }
  Dict args = Dict::object();
  args["row"] = row == ShopRowKind::RACIAL ? "racial" : "general";
  args["index"] = slot;
  if (squad_slot >= 0) args["slot"] = squad_slot;
  if (chosen_slot >= 0) args["target"] = chosen_slot;
  // Online the flag drops as soon as the request is built, so the next purchase does not ask for
  // it again. buy_on_model keeps it armed until a purchase is accepted.
  if (_blood_price_armed && _player->blood_price_left() > 0) {
    args["blood_price"] = true;
    _blood_price_armed = false;
  }
  // Started before sending, because on_online_buy_answer works on the preview queue and ignores an
  // answer that finds it empty.
  start_preview(row, slot, squad_slot);
  send_intent("buy", args);
  return "";
}

// Unlike buy_online this starts no preview and passes the preferred slot on unchecked: the seat
// decides at once, and its refusal is returned as it came.
std::string ShopController::buy_on_model(ShopRowKind row, int slot, int preferred_slot, int chosen_slot) {
  Dict args = Dict::object();
  args["row"] = row == ShopRowKind::RACIAL ? "racial" : "general";
  args["index"] = slot;
  if (preferred_slot >= 0) args["slot"] = preferred_slot;
  if (chosen_slot >= 0) args["target"] = chosen_slot;
  if (_blood_price_armed && _player->blood_price_left() > 0) args["blood_price"] = true;
  const std::string refused = (_links ? *_links : no_links()).seat_command("buy", args);
  if (refused.empty()) _blood_price_armed = false;
  return refused;
}

// ---------------------------------------------------------------- sales

void ShopController::sell_card(int board_slot) {
  // Calls outside the buy phase, for a slot off the board or for an empty slot are dropped without
  // a warning.
  if (!in_buy_phase() || !_player) return;
  const BoardView view = board();
  if (board_slot < 0 || board_slot >= static_cast<int>(view.size())) return;
  const BoardSlot& unit = view[static_cast<size_t>(board_slot)];
  if (unit.empty()) return;
  if (on_model()) {
    (_links ? *_links : no_links()).seat_command("sell", Dict{{"slot", board_slot}});
    return;
  }
  if (!online()) return;
  // The sale shows at once online, so it sounds at once too (the seat's own sale sounds as it is carried out).
  if (send_intent("sell", Dict{{"slot", board_slot}}) >= 0 && _sounds) _sounds->play_card_sound(unit.card, "drop");
}

// ---------------------------------------------------------------- online previews

void ShopController::start_preview(ShopRowKind row, int slot, int squad_slot) {
  Preview preview;
  preview.expires_at = now(_frame) + ONLINE_PREVIEW_TIMEOUT_SEC;
  ShopOffer* offer = _rows.row(row).offer_at(slot);
  const CardPtr card = offer->card;
  preview.card = card;
  // Judged by the gold and hit points shown. A failure only leaves out the visible part of the
  // preview; buy_online sends the intent all the same.
  const bool affordable = ShopRules::afford_error(card.get(), _player->gold(), _player->current_hp()).empty();
  if (affordable && card->is_consumable) {
    // The item leaves the row at once and is held by the preview. The offer pointer must not be
    // used after this.
    preview.item = _rows.row(row).take(slot);
    Q_EMIT rows_changed();
  } else if (affordable) {
    if (_sounds) _sounds->play_buy_sound(card);
    // Remembered so that the server's answer does not play the sound a second time.
    preview.sounded = true;
    preview.joins = squad_slot >= 0;
    // When joining, the ghost flies to the existing stack; otherwise to the first slot neither
    // occupied nor promised. If none is found, the preview has no ghost and no offer is hidden.
    preview.target_slot = preview.joins ? squad_slot : PurchaseRules::first_free_slot(board(), reserved_slots());
    if (preview.target_slot >= 0) {
      if (row == ShopRowKind::GENERAL) {
        offer->hidden = true;
        preview.hidden_row = row;
        // The offer is kept by id and not by slot, because show_rows may refill the row before the
        // preview ends.
        preview.hidden_offer = offer->offer_id;
        Q_EMIT rows_changed();
      }
      preview.has_ghost = true;
      preview.lands_at = now(_frame) + BUY_FLY_SEC;
    }
  }
  // Queued even when nothing is shown, because answers are applied to the front of this queue.
  _previews.push_back(std::move(preview));
  watch_frames();
}

void ShopController::drop_preview(size_t index, bool answered_ok) {
  if (index >= _previews.size()) return;
  // Moved out before the erase, which would leave a reference into the list dangling; the hidden
  // offer is still needed below.
  Preview preview = std::move(_previews[index]);
  _previews.erase(_previews.begin() + static_cast<std::ptrdiff_t>(index));
  // After a refusal or a timeout the offer shows again. After an accepted purchase it stays hidden
  // until the row changes. An offer id of 0 means that none was hidden.
  if (!answered_ok && preview.hidden_offer != 0) {
    ShopRow& row = _rows.row(preview.hidden_row);
    if (ShopOffer* offer = row.offer_at(row.slot_of(preview.hidden_offer))) {
      offer->hidden = false;
      Q_EMIT rows_changed();
    }
  }
}

void ShopController::drop_all_previews() {
  while (!_previews.empty()) drop_preview(0, false);
}

// Returns whether the buy sound had already played before this answer, so the caller can tell
// whether it was heard early.
bool ShopController::on_online_buy_answer(bool ok, const std::vector<Dict>& /*events*/) {
  if (_previews.empty()) return false;
  Preview& preview = _previews.front();
  preview.answered = true;
  // Copied first, since the flag may be set below and drop_preview may remove the preview the
  // reference leads to.
  const bool sounded = preview.sounded;
  if (ok && !sounded && _sounds) {
    _sounds->play_buy_sound(preview.card);
    preview.sounded = true;
  }
  if (ok && preview.card && _bus) Q_EMIT _bus->card_bought(*preview.card);
  if (preview.item) {
    if (ok) preview.item_used = true;
    preview.item.reset();
  }
  // A refusal ends the preview at once. An accepted one whose ghost is still in flight stays, and
  // on_frame drops it on landing.
  if (!ok || !preview.has_ghost || preview.landed) drop_preview(0, ok);
  return sounded;
}

// ---------------------------------------------------------------- time

void ShopController::watch_frames() {
  // Connected with the first preview and then kept, so later previews do not add a second
  // connection that would run on_frame twice per frame.
  if (_frame_tick || !_frame) return;
  _frame_tick = connect(_frame, &FrameClock::ticked, this, [this](double) { on_frame(); });
}

void ShopController::on_frame() {
  const double t = now(_frame);
  for (size_t i = 0; i < _previews.size();) {
    Preview& preview = _previews[i];
    // An expired preview goes the way of a refused one, so its hidden offer returns to the row.
    if (preview.expires_at <= t) {
      drop_preview(i, false);
      continue;
    }
    if (preview.has_ghost && !preview.landed && preview.lands_at <= t) {
      // A ghost that lands before the answer stays in place, marked as landed, until
      // on_online_buy_answer or the timeout removes it.
      preview.landed = true;
      if (preview.answered) {
        drop_preview(i, true);
        continue;
      }
    }
    // Moves on only when nothing was dropped; after a drop the next preview has slid into this
    // index.
    ++i;
  }
}

// ---------------------------------------------------------------- tap input

bool ShopController::has_tap_selection() const { return tap_selection().has_value(); }

// The stored slot is only where the card was when tapped. Each call looks up its present slot and
// returns nothing once the card is gone.
std::optional<ShopController::CardRef> ShopController::tap_selection() const {
  if (!_selection) return std::nullopt;
  CardRef ref = *_selection;
  if (is_shop_zone(ref.zone)) {
    // The offer may have moved slots or left the row meanwhile.
    ref.slot = _rows.row(row_of(ref.zone)).slot_of(_selection_offer);
    if (ref.slot < 0) return std::nullopt;
    return ref;
  }
  if (ref.zone != Zone::PLAYER_BOARD) return std::nullopt;
  const BoardView view = board();
  for (int i = 0; i < static_cast<int>(view.size()); ++i) {
    const BoardSlot& slot = view[static_cast<size_t>(i)];
    // A unit picked in slot 1 and since moved to slot 4 is found by its instance key and returned
    // with slot 4. One without health left no longer counts as selected.
    if (!slot.empty() && slot.instance_key == _selection_key && slot.health > 0) {
      ref.slot = i;
      return ref;
    }
  }
  return std::nullopt;
}

void ShopController::set_tap_selection(CardRef card) {
  // Both identities are cleared first, so a shop selection never carries a stale unit key, nor a
  // board selection a stale offer id.
  _selection_offer = 0;
  _selection_key.clear();
  _selection.reset();
  if (is_shop_zone(card.zone)) {
    const ShopOffer* offer = _rows.row(row_of(card.zone)).offer_at(card.slot);
    if (!offer) return;
    _selection_offer = offer->offer_id;
    _selection = card;
  } else if (card.zone == Zone::PLAYER_BOARD) {
    const BoardView view = board();
    if (card.slot < 0 || card.slot >= static_cast<int>(view.size()) || view[static_cast<size_t>(card.slot)].empty())
      return;
    _selection_key = view[static_cast<size_t>(card.slot)].instance_key;
    _selection = card;
  }
  Q_EMIT tap_selection_changed();
}

void ShopController::clear_tap_selection() {
  // Tests the stored selection and not tap_selection(), so one whose card has vanished is cleared
  // and announced too.
  const bool had = _selection.has_value();
  _selection.reset();
  _selection_offer = 0;
  _selection_key.clear();
  if (had) Q_EMIT tap_selection_changed();
}

void ShopController::tap_card(CardRef card) {
  if (!in_buy_phase() || card.zone == Zone::ENEMY_BOARD) return;
  // With tap actions preferred, or a card already selected, a tap picks a source or a target.
  // Otherwise a tap on a shop card buys it directly and a tap on the own board does nothing.
  if ((_screen && _screen->prefer_tap_actions()) || has_tap_selection()) {
    handle_card_tap(card);
    return;
  }
  if (is_shop_zone(card.zone)) buy_card(row_of(card.zone), card.slot);
}

void ShopController::handle_card_tap(CardRef card) {
  const std::optional<CardRef> selected = tap_selection();
  if (selected && card.zone == Zone::PLAYER_BOARD) {
    const CardRef sel = *selected;
    if (is_shop_zone(sel.zone)) {
      // Cleared before acting, here and in the branches below, so nothing the action triggers sees
      // the old selection. sel is a copy and stays valid.
      clear_tap_selection();
      buy_card(row_of(sel.zone), sel.slot, card.slot);
      return;
    }
    // A second tap on the same unit takes the selection back and, if it is a stack of more than
    // one, asks the screen to split it.
    if (sel.zone == Zone::PLAYER_BOARD && sel.slot == card.slot) {
      clear_tap_selection();
      const BoardView view = board();
      if (card.slot >= 0 && card.slot < static_cast<int>(view.size()) &&
          view[static_cast<size_t>(card.slot)].stack_count > 1 && _screen)
        _screen->split_board_card(card.slot);
      return;
    }
    if (sel.zone == Zone::PLAYER_BOARD) {
      clear_tap_selection();
      if (_screen) _screen->move_board_card(sel.slot, card.slot);
      return;
    }
  }
  if (selected && is_shop_zone(card.zone)) {
    const CardRef sel = *selected;
    if (sel.zone == Zone::PLAYER_BOARD) {
      // A board card followed by a tap on any shop card means a sale, whichever offer was hit.
      clear_tap_selection();
      sell_card(sel.slot);
      return;
    }
    if (sel.zone == card.zone && sel.slot == card.slot) {
      clear_tap_selection();
      return;
    }
  }
  // Reached with nothing selected, or when another shop card is tapped while one is selected; the
  // new card then becomes the selection.
  set_tap_selection(card);
}

// True means that the tap was used up. False leaves it to the caller, as when there is no
// selection or the selected card has vanished.
bool ShopController::handle_zone_tap(Zone zone, int slot_at_point) {
  if (!_selection) return false;
  const std::optional<CardRef> selected = tap_selection();
  if (!selected) {
    clear_tap_selection();
    return false;
  }
  const CardRef sel = *selected;
  if (is_shop_zone(zone) && sel.zone == Zone::PLAYER_BOARD) {
    clear_tap_selection();
    sell_card(sel.slot);
    return true;
  }
  if (zone != Zone::PLAYER_BOARD) return false;
  const BoardView view = board();
  int slot = slot_at_point;
  // A tap between slots goes to the first free one: with slots 0 and 1 taken, -1 becomes 2. On a
  // full board the tap is not used and the selection stays.
  if (slot < 0 || slot >= static_cast<int>(view.size())) slot = PurchaseRules::first_free_slot(view, {});
  if (slot < 0) return false;
  if (is_shop_zone(sel.zone)) {
    clear_tap_selection();
    buy_card(row_of(sel.zone), sel.slot, slot);
    return true;
  }
  if (sel.zone == Zone::PLAYER_BOARD) {
    clear_tap_selection();
    if (_screen) _screen->move_board_card(sel.slot, slot);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- hub

void ShopController::on_phase_changed(int /*phase*/) {
  clear_tap_selection();
  // Previews do not outlast their phase; offers they hid and that are still in the row show again.
  drop_all_previews();
}

void ShopController::on_match_ended() {
  clear_tap_selection();
  // Runs before the rows are cleared, while hidden offers can still be found by their id.
  drop_all_previews();
  _blood_price_armed = false;
  _rows.clear();
  Q_EMIT rows_changed();
}
