#include "program/wiring_card_inspection.h"

#include <QPointer>

#include "model/data/i18n_manager.h"
#include "program/wiring_cards.h"
#include "program/wiring_inspection.h"
#include "screens/card/card_hover_tooltip.h"
#include "screens/card/card_preview_content.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_ui.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/services.h"

ProgramCardInspection::ProgramCardInspection(const Setup& s) : _content(s.content) {
  PhaseFlowServices& match = s.match;
  _tooltip = new CardHoverTooltip(&s.window);
  _preview = new CardPreviewPopup(&s.window, &s.frames);
  _sources = std::make_unique<ProgramInspectionSources>(s.hints, match);
  CardPreviewContent::Context& context = _preview->links.context;
  context.in_match = false;
  context.i18n = s.content.i18n();
  context.factions = s.content.factions();
  context.cards = s.content.cards();
  context.tally = _sources.get();
  // The touch layout and tap actions follow the display settings; a long
  // press on a card's small widgets shows their text in the tap tooltip.
  _touch = std::make_unique<ProgramTouch>(s.display, &s.window, s.content);
  _tooltip->set_touch_layout(_touch.get());
  match.card_hooks().touch = _touch.get();
  match.card_hooks().tap_tooltip = _touch.get();
  const CardStrategyHints* hints = _sources.get();
  context.hints = hints;
  _tooltip->set_strategy_hints(hints);

  // A right click, a long press or a hover on any card reaches these.
  _inspection = std::make_unique<ProgramInspection>(_preview, _tooltip, match);
  match.card_hooks().inspection = _inspection.get();
  // Cards outside a match screen (the menus, the collection) find the same
  // inspection and touch hooks on the window.
  CardMatchHooks& outside = _window_hooks.hooks;
  outside.touch = _touch.get();
  outside.tap_tooltip = _touch.get();
  outside.inspection = _inspection.get();
  _window_hooks.attach_to(&s.window);
  // A language change refills a shown popup.
  QPointer<CardPreviewPopup> guard(_preview);
  if (I18nManager* i18n = s.content.i18n()) {
    _language_conn = i18n->language_changed.connect([guard](const std::string&) {
      if (guard) guard->on_language_changed();
    });
  }
}

ProgramCardInspection::~ProgramCardInspection() {
  if (I18nManager* i18n = _content.i18n(); i18n && _language_conn) i18n->language_changed.disconnect(_language_conn);
}
