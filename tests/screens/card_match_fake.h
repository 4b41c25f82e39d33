#pragma once
// Fakes of what the cards and drop zones ask of the match: one object
// answering every card-hook and drop-zone question from plain fields and
// recording every call. A test plugs in the interfaces it means to use
// (hooks().flow = &card_match, ...); the others stay missing, as outside a
// match.
#include <QString>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "screens/card/card_match_hooks.h"
#include "screens/table/drop_zone_links.h"

struct FakeCardMatch : CardMatchFlow, CardShop, CardIntents, CardTargeting, CardInspection, TouchInput,
                       OnlineTable, ZoneShop {
  // CardMatchFlow
  int phase = phase_value(MatchPhase::BUY);
  bool combat = false;
  QWidget* host = nullptr;
  std::vector<QString> warnings;
  int current_phase() const override { return phase; }
  bool is_combat_active() const override { return combat; }
  QWidget* flight_host() const override { return host; }
  void show_warning(const QString& text, double) override { warnings.push_back(text); }
  // CardShop
  bool selection = false;
  std::vector<CardUI*> bought, tapped;
  bool has_tap_selection() const override { return selection; }
  void buy_card(CardUI* card) override { bought.push_back(card); }
  void tap_card(CardUI* card) override { tapped.push_back(card); }
  // CardIntents: each sent intent with its payload; the answer is its number.
  bool sends = false;
  std::vector<std::pair<std::string, Dict>> intents;
  bool sends_intents() const override { return sends; }
  int send_buy_intent(const std::string& intent, const Dict& payload) override {
    intents.emplace_back(intent, payload);
    return int(intents.size());
  }
  // CardTargeting
  bool aiming = false;
  std::set<const CardUI*> valid;
  int aim_clears = 0;
  bool is_targeting() const override { return aiming; }
  bool is_valid_target(CardUI* card) const override { return valid.count(card) > 0; }
  void clear_targeting() override {
    aiming = false;
    ++aim_clears;
  }
  // CardInspection
  bool popup_open = false, popup_sticky = false;
  std::string popup_id;
  std::vector<CardUI*> tooltips;
  int tooltip_hides = 0;
  bool preview_visible() const override { return popup_open; }
  bool preview_sticky() const override { return popup_sticky; }
  std::string preview_card_id() const override { return popup_id; }
  void show_preview(CardUI* card, bool sticky) override;
  void hide_preview() override { popup_open = false; }
  void show_tooltip(CardUI* card) override { tooltips.push_back(card); }
  void hide_tooltip(CardUI*) override { ++tooltip_hides; }
  // TouchInput
  bool touch = false, tap = false;
  bool is_touch_ui() const override { return touch; }
  bool prefer_tap_actions() const override { return tap; }
  // OnlineTable
  bool online = false, watching = false;
  bool is_online_match() const override { return online; }
  bool is_watch_only() const override { return watching; }
  // ZoneShop: purchases aimed at a slot, sales by slot, zone taps.
  struct Buy {
    CardUI* card;
    CardDropZone* row;
    int slot;
  };
  std::vector<Buy> zone_buys;
  std::vector<int> sales;
  // The seat's sell price of each board slot; a slot past the list is quoted none.
  std::vector<int> sell_quotes;
  std::vector<QPoint> zone_taps;
  CardDropZone* tap_zone = nullptr;  // the zone whose taps the shop takes
  void buy_card(CardUI* card, CardDropZone* row, int preferred_slot) override {
    zone_buys.push_back({card, row, preferred_slot});
  }
  void sell_card(CardUI*, int board_slot) override { sales.push_back(board_slot); }
  int sell_price(int board_slot) const override {
    return board_slot >= 0 && board_slot < static_cast<int>(sell_quotes.size()) ? sell_quotes[static_cast<size_t>(board_slot)]
                                                                                  : -1;
  }
  bool handle_zone_tap(CardDropZone* zone, const QPoint& position) override {
    zone_taps.push_back(position);
    return zone == tap_zone;
  }
  // The seat's answer to a board move; none: no seat answers, as online.
  std::optional<MoveAnswer> seat_answer;
  std::vector<std::pair<int, int>> asked_moves;
  std::optional<MoveAnswer> move_answer(int from, int to) const override {
    const_cast<FakeCardMatch*>(this)->asked_moves.emplace_back(from, to);
    return seat_answer;
  }
};

#include "screens/card/card_ui.h"

inline void FakeCardMatch::show_preview(CardUI* card, bool sticky) {
  popup_id = card->id;
  popup_sticky = sticky;
  popup_open = true;
}
