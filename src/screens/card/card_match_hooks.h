#pragma once
// What a card widget asks of the match services (phase, combat driver, shop,
// intents, targeting), of the program (inspection popup, touch, the squad
// split) and of the online client. The match services own one bundle and
// attach it to each match screen they make; the program attaches another
// (inspection, touch and the tap tooltip) to its window. A card reads the bundle nearest up
// its parents; a missing interface answers as outside a match, so cards work
// in menus, galleries and tests without the services.
#include <QString>
#include <string>

#include "core/dict_fwd.h"
#include "model/match/match_phase.h"
#include "screens/card/touch_input.h"
#include "services/app/service_scope.h"

class CardUI;
class QWidget;

// The match flow and its screen (GameManager, the combat driver, the toasts).
struct CardMatchFlow {
  virtual ~CardMatchFlow() = default;
  virtual int current_phase() const = 0;
  virtual bool is_combat_active() const = 0;
  // The registered match screen, the host of strike flights and detached cards.
  virtual QWidget* flight_host() const = 0;
  virtual void show_warning(const QString& text, double seconds) = 0;
};

// Shop tap mode and buying: a desktop click buys a tavern card at once; in
// tap mode, or while a card is selected, the tap goes to the shop's selection
// (select, buy into a slot, move, split or sell).
struct CardShop {
  virtual ~CardShop() = default;
  virtual bool has_tap_selection() const = 0;
  virtual void buy_card(CardUI* card) = 0;
  virtual void tap_card(CardUI* card) = 0;
};

// The screen's buy-phase actions go out as intents (to the local seat on the match model).
struct CardIntents {
  virtual ~CardIntents() = default;
  virtual bool sends_intents() const = 0;
  virtual int send_buy_intent(const std::string& intent, const Dict& payload) = 0;
};

// Combat targeting (CombatTargeting).
struct CardTargeting {
  virtual ~CardTargeting() = default;
  virtual bool is_targeting() const = 0;
  virtual bool is_valid_target(CardUI* card) const = 0;
  virtual void clear_targeting() = 0;
};

// The inspection popup and the desktop's hover tooltip.
struct CardInspection {
  virtual ~CardInspection() = default;
  virtual bool preview_visible() const = 0;
  virtual bool preview_sticky() const = 0;
  virtual std::string preview_card_id() const = 0;
  virtual void show_preview(CardUI* card, bool sticky) = 0;
  virtual void hide_preview() = 0;
  virtual void show_tooltip(CardUI* card) = 0;
  // Hides the tooltip when it describes this card (any card: nullptr).
  virtual void hide_tooltip(CardUI* card) = 0;
};

// The online client on screen: an online match, or one only watched. The
// program plays no online match on screen yet, so it passes none.
struct OnlineTable {
  virtual ~OnlineTable() = default;
  virtual bool is_online_match() const = 0;
  virtual bool is_watch_only() const = 0;
};

struct CardMatchHooks {
  static constexpr const char* SCOPE_KEY = "quorval_card_match_hooks";
  // The bundle attached nearest to the object; the empty one outside any.
  static const CardMatchHooks& of(const QObject* object) { return HookScope<CardMatchHooks>::of(object); }

  CardMatchFlow* flow = nullptr;
  CardShop* shop = nullptr;
  CardIntents* intents_out = nullptr;
  CardTargeting* aim = nullptr;
  CardInspection* inspection = nullptr;
  TouchInput* touch = nullptr;
  // A long press on a card's small widgets (badges, ability chips) shows their text here.
  TapTooltip* tap_tooltip = nullptr;
  OnlineTable* online_table = nullptr;

  // Safe calls with the answers of "no match".
  int phase() const { return flow ? flow->current_phase() : phase_value(MatchPhase::GAME_OVER); }
  bool combat_active() const { return flow && flow->is_combat_active(); }
  QWidget* flight_host() const { return flow ? flow->flight_host() : nullptr; }
  // Shown when there is a match flow; false when not.
  bool show_warning(const QString& text, double seconds) const {
    if (flow) flow->show_warning(text, seconds);
    return flow != nullptr;
  }
  bool watch_only() const { return online_table && online_table->is_watch_only(); }
  bool online() const { return online_table && online_table->is_online_match(); }
  bool intents() const { return online() || (intents_out && intents_out->sends_intents()); }
  // The sequence number of the sent intent; -1 when there is none to send to.
  int send_buy_intent(const std::string& intent, const Dict& payload) const {
    return intents_out ? intents_out->send_buy_intent(intent, payload) : -1;
  }
  bool targeting() const { return aim && aim->is_targeting(); }
  bool valid_target(CardUI* card) const { return aim && aim->is_valid_target(card); }
  void clear_targeting() const {
    if (aim) aim->clear_targeting();
  }
  bool touch_ui() const { return touch && touch->is_touch_ui(); }
  void show_tap_tooltip(const QString& text, QPoint anchor) const {
    if (tap_tooltip) tap_tooltip->show_tap_tooltip(text, anchor);
  }
  bool tap_actions() const { return touch && touch->prefer_tap_actions(); }
  bool tap_selection() const { return shop && shop->has_tap_selection(); }
  void buy_card(CardUI* card) const {
    if (shop) shop->buy_card(card);
  }
  void tap_card(CardUI* card) const {
    if (shop) shop->tap_card(card);
  }
  bool popup_available() const { return inspection != nullptr; }
  bool popup_visible() const { return inspection && inspection->preview_visible(); }
  bool popup_sticky() const { return inspection && inspection->preview_sticky(); }
  std::string popup_card_id() const { return inspection ? inspection->preview_card_id() : ""; }
  void show_popup(CardUI* card, bool sticky) const {
    if (inspection) inspection->show_preview(card, sticky);
  }
  void hide_popup() const {
    if (inspection) inspection->hide_preview();
  }
  void show_hover_tooltip(CardUI* card) const {
    if (inspection) inspection->show_tooltip(card);
  }
  void hide_hover_tooltip(CardUI* card) const {
    if (inspection) inspection->hide_tooltip(card);
  }
};

using CardHooksScope = HookScope<CardMatchHooks>;
