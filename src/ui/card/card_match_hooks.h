#pragma once
// What a card widget asks of the match services (phase, combat driver, shop,
// online client, inspection popup, toasts). The match services own one
// bundle and attach it to each match screen they make; the program attaches
// another (inspection and touch) to its window. A card reads the bundle
// nearest up its parents; unset entries answer as outside a match, so cards
// work in menus, galleries and tests without the services.
#include <QString>
#include <functional>
#include <string>

#include "app/service_scope.h"
#include "core/dict_fwd.h"

class CardUI;
class QWidget;

struct CardMatchHooks {
  static constexpr const char* SCOPE_KEY = "quorval_card_match_hooks";
  // The bundle attached nearest to the object; the empty one outside any.
  static const CardMatchHooks& of(const QObject* object) { return HookScope<CardMatchHooks>::of(object); }

  // The values of GameManager's phases, as on the event hub.
  enum Phase { LOBBY = 0, HERO_DRAFT = 1, BUY_PHASE = 2, COMBAT_PHASE = 3 };

  std::function<int()> current_phase;
  std::function<bool()> is_combat_active;
  std::function<bool()> is_watch_only;
  std::function<bool()> is_online_match;
  // The screen's buy-phase actions go out as intents (online, or to the local seat on the match model).
  std::function<bool()> sends_intents;
  std::function<int(const std::string& intent, const Dict& payload)> send_buy_intent;
  // The offline split: one buy-phase board operation on the card's unit.
  std::function<void(CardUI* card)> run_split;

  // Shop tap mode and buying: a desktop click buys a tavern card at once;
  // in tap mode, or while a card is selected, the tap goes to the shop's
  // selection (select, buy into a slot, move, split or sell).
  std::function<bool()> has_tap_selection;
  std::function<void(CardUI* card)> buy_card;
  std::function<void(CardUI* card)> tap_card;

  // Combat targeting.
  std::function<bool()> is_targeting;
  std::function<bool(CardUI* card)> is_valid_target;
  std::function<void()> clear_targeting;

  // Inspection popup.
  std::function<bool()> preview_visible;
  std::function<bool()> preview_sticky;
  std::function<std::string()> preview_card_id;
  std::function<void(CardUI* card, bool sticky)> show_preview;
  std::function<void()> hide_preview;
  // Hover tooltip (desktop).
  std::function<void(CardUI* card)> show_tooltip;
  // Hides the tooltip when it describes this card (any card: nullptr).
  std::function<void(CardUI* card)> hide_tooltip;

  std::function<void(const QString& text, double seconds)> show_warning;
  std::function<bool()> is_touch_ui;
  std::function<bool()> prefer_tap_actions;
  // The registered match screen, the host of strike flights and detached cards.
  std::function<QWidget*()> flight_host;

  // Safe calls with the answers of "no match".
  int phase() const { return current_phase ? current_phase() : LOBBY; }
  bool combat_active() const { return is_combat_active && is_combat_active(); }
  bool watch_only() const { return is_watch_only && is_watch_only(); }
  bool online() const { return is_online_match && is_online_match(); }
  bool intents() const { return online() || (sends_intents && sends_intents()); }
  bool targeting() const { return is_targeting && is_targeting(); }
  bool touch_ui() const { return is_touch_ui && is_touch_ui(); }
  bool tap_actions() const { return prefer_tap_actions && prefer_tap_actions(); }
  bool tap_selection() const { return has_tap_selection && has_tap_selection(); }
  bool popup_available() const { return bool(show_preview); }
  bool popup_visible() const { return preview_visible && preview_visible(); }
  bool popup_sticky() const { return preview_sticky && preview_sticky(); }
  std::string popup_card_id() const { return preview_card_id ? preview_card_id() : ""; }
  void hide_popup() const {
    if (hide_preview) hide_preview();
  }
  void hide_hover_tooltip(CardUI* card) const {
    if (hide_tooltip) hide_tooltip(card);
  }
};

using CardHooksScope = HookScope<CardMatchHooks>;
