/*
 * Shows buy actions on the match screen before the server answers, then brings the screen in line
 * with each server state. send works out the gold change, passes the intent on, keeps it as
 * pending and shows it. apply_answer drops the entries that are answered or too old, applies the
 * state that came along and shows the remaining entries again on top of it. A predicted sale or
 * move therefore lasts only until a state says otherwise. Without a board the drawing is skipped,
 * but pending entries and player values are still kept up to date.
 */
#include "screens/table/online_buy_sync.h"

#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/log.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/data/card_database.h"
#include "model/data/elemental_fusion.h"
#include "model/match/rules/shop_rules.h"
#include "model/net/client_messages.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/combat_view.h"
#include "screens/table/game_board.h"
#include "screens/table/match_feedback.h"
#include "services/app/clock.h"
#include "services/match/event_bus.h"
#include "services/match/online_match_channel.h"
#include "services/match/player_state.h"
#include "services/match/replay_card_stub.h"
#include "services/match/shop_controller.h"

namespace {

// The value is held within sat::LIMIT on either side before it is narrowed to int; when whole_in
// yields nothing, the fallback is used.
int arg_int(const Dict& args, const char* key, int fallback) {
  return static_cast<int>(dict::whole_in(dict::get(args, key), -sat::LIMIT, sat::LIMIT).value_or(fallback));
}

// The type is checked first, so a number or null under the key gives an empty string, just like a
// missing key.
std::string arg_str(const Dict& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An index outside 0 to max_slots - 1 gives null, so callers can pass -1 for a missing slot and
// need only one null check.
CardUI* card_at(CardDropZone* zone, int index) {
  if (!zone || index < 0 || index >= zone->max_slots()) return nullptr;
  return zone->get_card_in_slot(zone->get_slots()[static_cast<size_t>(index)]);
}

// The unit's instance key as text; "" when it has none.
std::string key_text(const Dict& unit) {
  // An integer key becomes decimal text, so 7 and "7" name the same unit. Cards on the board carry
  // this text as their id.
  auto it = unit.find("instance_key");
  if (it == unit.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  return "";
}

std::string card_id_of(const CardUI* card) { return card && card->card_data ? card->card_data->id : std::string(); }

// Out of its slot but alive, so it can be placed again without a collision.
void take_out(CardUI* card, QWidget* keeper) {
  // The keeper becomes the parent, so it still deletes the card if nothing places it again.
  if (!card) return;
  card->hide();
  card->setParent(keeper);
}

// The card leaves its slot now but is deleted only from the event loop, so code further up the
// call stack can still finish with it.
void free_later(CardUI* card, QWidget* keeper) {
  if (!card) return;
  take_out(card, keeper);
  card->deleteLater();
}

}  // namespace

OnlineBuySync::OnlineBuySync(const Deps& deps) : _deps(deps) {}

// Without a clock the time stays 0, so pending entries do not age. Otherwise seconds are rounded
// to milliseconds: 1.2346 s gives 1235.
int64_t OnlineBuySync::now_ms() const {
  return _deps.clock ? static_cast<int64_t>(std::llround(_deps.clock->now_seconds() * 1000.0)) : 0;
}

// A card without a graphics effect, or with one of another kind, reads as fully opaque.
double OnlineBuySync::card_opacity(const CardUI* card) {
  if (!card) return 1.0;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

void OnlineBuySync::set_card_opacity(CardUI* card, double opacity) {
  if (!card) return;
  // Full opacity removes the effect instead of setting it to 1. Qt deletes the old effect,
  // whatever its kind, when another or null is set.
  if (opacity >= 1.0) {
    card->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(card);
    card->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

// ---------------------------------------------------------------- intents

int OnlineBuySync::send(GameBoard* board, const std::string& intent, const Dict& args) {
  Pending entry;
  entry.intent = intent;
  entry.args = args.is_object() ? args : Dict::object();
  entry.sent_at = now_ms();
  // The change is worked out before show alters the player's gold, since the price checks compare
  // with the gold held at the time of the action. It is stored, so showing the entry again uses
  // the same figure.
  entry.gold = predict_gold(board, intent, entry.args);
  // Without a channel the number is -1, so the next answer numbered 0 or higher drops the entry.
  entry.seq = _deps.intents ? _deps.intents->send_buy_intent(intent, entry.args) : -1;
  _pending.push_back(entry);
  show(board, _pending.back(), true);
  return entry.seq;
}

// Gives the signed change: negative for a price, positive for a sale, and 0 when nothing can be
// predicted. With 5 gold and a reroll price of 1 the result is -1; with 0 gold it is 0.
int OnlineBuySync::predict_gold(GameBoard* board, const std::string& intent, const Dict& args) const {
  PlayerState* player = _deps.player;
  if (!player) return 0;
  // The prices of the server's last view of the seat.
  const SeatQuotes quotes = player->quotes();
  if (intent == "reroll") return player->gold() >= quotes.reroll ? -quotes.reroll : 0;
  // A negative quote means no upgrade is on offer. Without that check a quote of -1 would pass the
  // gold test and predict a gain of 1.
  if (intent == "upgrade") return quotes.upgrade >= 0 && player->gold() >= quotes.upgrade ? -quotes.upgrade : 0;
  if (!board) return 0;
  // Read as the server reads what is sent.
  const BuyIntent sent = BuyIntent::of(intent, args, 0);
  if (intent == "sell") {
    const int slot = sent.slot.value_or(-1);
    const CardUI* card = card_at(board->player_zone, slot);
    // Both a drawn card and a quote for its slot are needed; a negative quote counts as 0 below.
    if (!card || !card->card_data || slot < 0 || slot >= static_cast<int>(quotes.sell.size())) return 0;
    return std::max(0, quotes.sell[static_cast<size_t>(slot)]);
  }
  if (intent == "buy") {
    const std::string row = sent.row.value_or("");
    const int index = sent.index.value_or(-1);
    const CardData* card = offered_card(board, row, index);
    const std::vector<int>& costs = row == "racial" ? quotes.racial : quotes.general;
    // An index outside the price list or a negative cost predicts nothing, so a buy can never
    // appear to add gold.
    if (!card || index < 0 || index >= static_cast<int>(costs.size()) || costs[static_cast<size_t>(index)] < 0) return 0;
    // The rule looks at health as well as gold, so enough gold alone does not make a buy
    // predictable.
    if (!ShopRules::afford_error(card, player->gold(), player->current_hp()).empty()) return 0;
    return -costs[static_cast<size_t>(index)];
  }
  return 0;
}

// The tavern's offer (it stays while a bought general card is hidden), else the card drawn there.
const CardData* OnlineBuySync::offered_card(GameBoard* board, const std::string& row, int index) const {
  const bool racial = row == "racial";
  // With a shop its answer is final: an empty offer gives null and the drawn cards are not asked.
  // The returned pointer is borrowed and is valid only while the offer or the card keeps its data.
  if (_deps.shop) {
    const ShopOffer* offer = _deps.shop->rows().row(racial ? ShopRowKind::RACIAL : ShopRowKind::GENERAL).offer_at(index);
    return offer && offer->card ? offer->card.get() : nullptr;
  }
  const CardUI* card = card_at(racial ? board->racial_zone : board->shop_zone, index);
  return card && card->card_data ? card->card_data.get() : nullptr;
}

// Draws one entry over what the board shows now: once when it is sent, and again after each answer
// that leaves it pending. The first flag keeps the drop sound of a sale from repeating. A buy has
// no branch here, so only its gold changes.
void OnlineBuySync::show(GameBoard* board, const Pending& entry, bool first) {
  if (!board) return;
  PlayerState* player = _deps.player;
  // The stored change may no longer fit after a new state: with 2 gold and an entry of -3 the sum
  // would be -1, and the shown gold is left alone.
  if (player && entry.gold != 0 && player->gold() + entry.gold >= 0)
    player->show_predicted(player->gold() + entry.gold, player->is_shop_frozen());
  const BuyIntent sent = BuyIntent::of(entry.intent, entry.args, 0);
  if (entry.intent == "move") {
    if (!sent.fuse.value_or(false)) swap_on_board(board, sent.from.value_or(-1), sent.to.value_or(-1));
  } else if (entry.intent == "sell") {
    CardUI* card = card_at(board->player_zone, sent.slot.value_or(-1));
    if (!card) return;
    if (first && _deps.sounds) _deps.sounds->play_card_sound(card_id_of(card), "drop");
    free_later(card, board);
  } else if (entry.intent == "freeze") {
    if (player) player->show_predicted(player->gold(), !player->is_shop_frozen());
  } else if (entry.intent == "reroll") {
    // The old offers stay visible but faded; apply_answer later recognises them by this opacity.
    if (board->shop_zone)
      for (CardUI* card : board->shop_zone->get_placed_cards()) set_card_opacity(card, REROLL_FADE);
  }
}

void OnlineBuySync::swap_on_board(GameBoard* board, int from, int to) {
  CardDropZone* zone = board->player_zone;
  if (!zone || from == to || from < 0 || to < 0 || from >= zone->max_slots() || to >= zone->max_slots()) return;
  CardUI* moving = card_at(zone, from);
  if (!moving) return;
  CardUI* other = card_at(zone, to);
  // A merge or a fusion is the server's to decide: nothing is predicted.
  if (other && card_id_of(other) == card_id_of(moving)) return;
  if (other && !ElementalFusion::result_id_for_cards(card_id_of(moving), card_id_of(other)).empty()) return;
  // Both cards leave their slots before either is placed, because each would find its target
  // taken. With A in slot 0 and B in slot 2, both come out, A goes to 2 and B to 0. If the target
  // is empty, only A moves.
  take_out(other, board);
  take_out(moving, board);
  zone->place_card_quietly(moving, to);
  if (other) zone->place_card_quietly(other, from);
}

void OnlineBuySync::apply_answer(GameBoard* board, const Dict& payload) {
  const int answered = payload.is_object() ? arg_int(payload, "client_seq", 0) : 0;
  const int64_t now = now_ms();
  std::vector<Pending> kept;
  // An answer settles every entry up to its number: with 4, 5 and 6 pending, an answer to 5 leaves
  // only 6. An entry also goes once PENDING_MAX_MS has passed, so a lost answer cannot keep a
  // prediction on screen forever.
  for (Pending& p : _pending)
    if (p.seq > answered && now - p.sent_at < PENDING_MAX_MS) kept.push_back(std::move(p));
  _pending = std::move(kept);
  const Dict state = payload.is_object() && payload.contains("state") && payload["state"].is_object()
                         ? payload["state"]
                         : Dict::object();
  // An answer without "ok" counts as a success. The shop hears the result before apply gives it
  // the new rows.
  if (_deps.shop && dict_str(payload, "intent") == "buy") _deps.shop->on_online_buy_answer(dict_bool(payload, "ok", true));
  apply(board, state);
  const bool reroll_pending =
      std::any_of(_pending.begin(), _pending.end(), [](const Pending& p) { return p.intent == "reroll"; });
  // sync_row leaves the cards of an unchanged row in place, so their fade has to be lifted here.
  // Only cards within 0.001 of REROLL_FADE are touched; any other opacity is kept. Another reroll
  // still pending keeps the row faded.
  if (board && !reroll_pending && board->shop_zone) {
    for (CardUI* card : board->shop_zone->get_placed_cards())
      if (std::abs(card_opacity(card) - REROLL_FADE) < 1e-3) set_card_opacity(card, 1.0);
  }
  // The state just applied knows nothing of the entries still pending, so they are drawn again, in
  // the order they were sent, since a later move may build on an earlier one.
  for (const Pending& p : _pending) show(board, p, false);
}

// ---------------------------------------------------------------- states

void OnlineBuySync::apply(GameBoard* board, const Dict& state) {
  const Dict snapshot = state.is_object() ? state : Dict::object();
  // The player's values are updated even when no match screen is shown.
  if (_deps.player) _deps.player->apply_server_state(snapshot);
  if (!board) return;
  // A missing key or one of the wrong type reads as empty, and an empty "board" removes the
  // player's units, so a state has to be complete and not just a list of changes.
  auto list = [&snapshot](const char* key) {
    auto it = snapshot.find(key);
    return it != snapshot.end() && it->is_array() ? *it : Dict::array();
  };
  auto object = [&snapshot](const char* key) {
    auto it = snapshot.find(key);
    return it != snapshot.end() && it->is_object() ? *it : Dict::object();
  };
  sync_rows(board, list("racial_row"), list("general_row"));
  sync_board(board, list("board"));
  for (CardDropZone* zone : {board->player_zone, board->enemy_zone})
    if (zone)
      for (CardUI* card : zone->get_placed_cards()) card->reset_combat_visuals();
  // The prompts come after the board, because the play target is looked up among the units just
  // placed.
  sync_mutation(object("pending_mutation"));
  sync_play_target(board, object("pending_play_target"));
}

void OnlineBuySync::sync_rows(GameBoard* board, const Dict& racial, const Dict& general) {
  if (!_deps.shop) {
    sync_row(board, board->racial_zone, racial);
    sync_row(board, board->shop_zone, general);
    return;
  }
  auto ids = [](const Dict& list) {
    std::vector<std::string> out;
    // An entry that is not a string becomes "" instead of being skipped, so the ids after it keep
    // their slots: ["a", null, "b"] still puts b in slot 2.
    for (const Dict& id : list) out.push_back(id.is_string() ? id.get<std::string>() : std::string());
    return out;
  };
  SeatRows rows;
  rows.racial = ids(racial);
  rows.general = ids(general);
  _deps.shop->show_rows(rows);
}

void OnlineBuySync::sync_row(GameBoard* board, CardDropZone* zone, const Dict& ids) {
  if (!zone) return;
  const int slots = zone->max_slots();
  auto wanted_at = [&ids](int i) {
    return i < static_cast<int>(ids.size()) && ids[static_cast<size_t>(i)].is_string()
               ? ids[static_cast<size_t>(i)].get<std::string>()
               : std::string();
  };
  bool same = true;
  // Slots past the end of the list count as empty. Only a difference leads to a rebuild, so
  // repeated states leave the row's cards untouched.
  for (int i = 0; i < slots && same; ++i) same = wanted_at(i) == card_id_of(card_at(zone, i));
  if (same) return;
  for (CardUI* card : zone->get_placed_cards()) {
    // Row cards are deleted at once, unlike units on the board, so no pointer to one may be kept
    // across a rebuild.
    card->setParent(nullptr);
    delete card;
  }
  const int count = std::min(slots, static_cast<int>(ids.size()));
  for (int i = 0; i < count; ++i) {
    const std::string id = wanted_at(i);
    if (id.empty()) continue;
    CardUI* card = new_card(board, id, Dict::object(), true);
    // A new card has no parent until it is placed, so one that is refused must be deleted here.
    if (!zone->place_card_quietly(card, i)) delete card;
  }
}

// Matches drawn cards to units by instance key. Cards whose unit is gone are freed, kept ones are
// lifted out, and then each unit is placed in its slot. Reusing the same card is what allows its
// old and new numbers to be compared for a flash.
void OnlineBuySync::sync_board(GameBoard* board, const Dict& units) {
  CardDropZone* zone = board->player_zone;
  if (!zone) return;
  struct Before {
    int attack, health, stack;
  };
  std::map<std::string, CardUI*> existing;
  std::map<std::string, Before> before;
  // The old numbers are noted now because apply_combat_snapshot changes the card later. A stack
  // count below 1 is taken as 1.
  for (CardUI* card : zone->get_placed_cards()) {
    existing[card->id] = card;
    before[card->id] = {card->attack, card->health, std::max(1, card->stack_count)};
  }
  // Of several units with one key the last one counts.
  std::map<std::string, size_t> wanted;
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i].is_object()) wanted[key_text(units[i])] = i;

  for (auto it = existing.begin(); it != existing.end();) {
    auto w = wanted.find(it->first);
    // The same key with a different card id counts as another unit, so the old card is freed and a
    // new one is made.
    const bool keep = w != wanted.end() && it->second->card_data &&
                      it->second->card_data->id == dict_str(units[w->second], "card_id");
    if (keep) {
      ++it;
      continue;
    }
    free_later(it->second, board);
    it = existing.erase(it);
  }
  // Every kept card leaves its slot first, so units can change places without collisions.
  for (auto& [key, card] : existing) take_out(card, board);

  for (size_t i = 0; i < units.size(); ++i) {
    const Dict& unit = units[i];
    if (!unit.is_object()) continue;
    const std::string key = key_text(unit);
    // With the same key at positions 1 and 3, wanted holds 3 and position 1 is skipped. Units
    // without a key share "", so only the last of them is shown.
    if (wanted[key] != i) continue;
    const int slot = arg_int(unit, "slot", -1);
    auto found = existing.find(key);
    const bool was_there = found != existing.end();
    CardUI* card = was_there ? found->second : new_card(board, dict_str(unit, "card_id"), unit, false);
    // The key becomes the card's id, by which the next sync and sync_play_target find it.
    if (!was_there) card->id = key;
    if (!zone->place_card_quietly(card, slot)) {
      Log::warning("OnlineBuySync: slot " + std::to_string(slot) + " busy for " + key);
      free_later(card, board);
      continue;
    }
    card->apply_combat_snapshot(unit);
    if (!was_there) continue;
    const Before& b = before[key];
    // A larger stack takes precedence: going from 1 to 2 while attack also rises plays only
    // MERGE_FLASH. Falling numbers play nothing, and a newly made card has already been skipped.
    if (std::max(1, card->stack_count) > b.stack) flash_later(card, MERGE_FLASH);
    else if (card->attack > b.attack || card->health > b.health)
      flash_later(card, BUFF_UP);
  }
}

// Returns a card without a parent, which the caller must place or free. A card id without data
// still gets a card, made from a stub: a row knows only the id, while a unit brings its own
// values.
CardUI* OnlineBuySync::new_card(GameBoard* board, const std::string& card_id, const Dict& unit, bool in_row) const {
  const CardDatabase* db = _deps.cards;
  CardPtr data = db ? db->get_card(card_id) : nullptr;
  if (!data) {
    data = std::make_shared<const CardData>(in_row ? ReplayCardStub::make(card_id, 0, 1)
                                                   : ReplayCardStub::from_unit_dict(unit));
  }
  auto* card = new CardUI();
  card->adopt_services_of(board);
  card->setup(data);
  return card;
}

void OnlineBuySync::flash_later(CardUI* card, const char* effect_id) {
  if (!_deps.effects) return;
  QPointer<CardUI> target(card);
  MatchEffects* effects = _deps.effects;
  const std::string id = effect_id;
  // The flash runs from the event loop, after the current sync has finished. The card is the
  // timer's context, so deleting it cancels the call. The effects pointer is a plain copy and must
  // stay valid until then.
  QTimer::singleShot(0, card, [target, effects, id] {
    if (target && target->window() && target->isVisible()) effects->play_vfx(id, target);
  });
}

void OnlineBuySync::sync_mutation(const Dict& pending_mutation) {
  BuySyncPrompts* prompts = _deps.prompts;
  if (!prompts) return;
  // No pending mutation in the state closes the prompt, also when the choice was settled
  // elsewhere.
  if (pending_mutation.empty()) {
    prompts->hide_mutation_choice();
    return;
  }
  std::vector<std::string> options;
  auto it = pending_mutation.find("options");
  if (it != pending_mutation.end() && it->is_array())
    for (const Dict& o : *it)
      if (o.is_string()) options.push_back(o.get<std::string>());
  const int remaining = arg_int(pending_mutation, "remaining", 1);
  OnlineMatchChannel* intents = _deps.intents;
  // The callback holds the channel pointer, not this object, so the channel must outlive the
  // prompt. The choice goes directly to the channel and is not added to the pending entries.
  prompts->show_mutation_choice(options, remaining, [intents](const std::string& mutation_id) {
    if (intents) intents->send_buy_intent("choose_mutation", Dict{{"mutation_id", mutation_id}});
  });
}

void OnlineBuySync::sync_play_target(GameBoard* board, const Dict& target) {
  BuySyncPrompts* prompts = _deps.prompts;
  // States can repeat while the player is aiming; a running aim is left alone instead of being
  // started again.
  if (!prompts || target.empty() || prompts->is_aiming() || !board->player_zone) return;
  const std::string source_key = arg_str(target, "source_key");
  if (source_key.empty()) return;
  CardUI* source = nullptr;
  for (CardUI* card : board->player_zone->get_placed_cards())
    if (card->id == source_key) source = card;
  // If the source unit is no longer on the board, no aiming starts.
  if (source) prompts->start_play_targeting(source);
}
