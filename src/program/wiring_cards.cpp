/*
 * Answers the card hooks by passing each request to the display settings, the preview popup or the
 * hover tooltip. The widgets are held through QPointer because their window may destroy them
 * first; a call after that does nothing or reports an empty state.
 */
#include "program/wiring_cards.h"

#include "screens/card/card_hover_tooltip.h"
#include "screens/card/card_preview_content.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_ui.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "screens/theme/touch_helpers.h"
#include "screens/theme/touch_tooltip.h"
#include "services/app/display_settings.h"
#include "services/app/services.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it

bool ProgramTouch::is_touch_ui() const { return TouchHelpers::is_touch_ui(&_display); }

bool ProgramTouch::prefer_tap_actions() const { return TouchHelpers::prefer_tap_actions(&_display); }

void ProgramTouch::show_tap_tooltip(const QString& text, QPoint anchor) {
  if (_window) TouchTooltip::show_text(_window, text, _content.i18n(), anchor);
}

ProgramInspection::ProgramInspection(CardPreviewPopup* popup, CardHoverTooltip* tooltip, PhaseFlowServices& match)
    : _popup(popup), _tooltip(tooltip), _match(match) {}

bool ProgramInspection::preview_visible() const { return _popup && _popup->shown(); }

bool ProgramInspection::preview_sticky() const { return _popup && _popup->sticky(); }

std::string ProgramInspection::preview_card_id() const { return _popup ? _popup->current_card_id() : std::string(); }

// The same popup serves cards inside and outside a match, so in_match is set anew before each
// showing; otherwise the popup would keep the context of the card before.
void ProgramInspection::show_preview(CardUI* card, bool sticky) {
  if (!_popup || !card || !card->card_data) return;
  _popup->links.context.in_match = _match.match() && _match.match()->match_active();
  _popup->show_preview(CardPreviewContent::card_ui_to_dictionary(*card), sticky);
}

void ProgramInspection::hide_preview() {
  if (_popup) _popup->hide_preview();
}

void ProgramInspection::show_tooltip(CardUI* card) {
  if (_tooltip) _tooltip->show_card(card);
}

// A card may hide only its own tooltip: when the pointer has moved from card A to B, a late call
// from A leaves B's tooltip up. Null hides whichever is shown.
void ProgramInspection::hide_tooltip(CardUI* card) {
  if (_tooltip && (!card || _tooltip->card() == card)) _tooltip->hide_tooltip();
}
