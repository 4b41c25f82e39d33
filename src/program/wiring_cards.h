#pragma once
// What the cards and the match screen's small widgets ask of the program:
// the touch layout and tap actions of the display settings, the tap tooltip
// on the window, the card inspection (the preview popup and the hover
// tooltip) and the squad split on the match's driver. The program owns one
// of each and hands them to the card hooks and the skill slots.
#include <QPointer>

#include "screens/card/card_match_hooks.h"
#include "screens/card/touch_input.h"

class CardHoverTooltip;
class CardPreviewPopup;
class DisplaySettings;
class PhaseFlowServices;
class QWidget;
class Services;

class ProgramTouch : public TouchInput, public TapTooltip {
 public:
  ProgramTouch(DisplaySettings& display, QWidget* window, Services& content)
      : _display(display), _window(window), _content(content) {}
  bool is_touch_ui() const override;
  bool prefer_tap_actions() const override;
  void show_tap_tooltip(const QString& text, QPoint anchor) override;

 private:
  DisplaySettings& _display;
  QPointer<QWidget> _window;
  Services& _content;
};

// A right click, a long press or a hover on any card reaches these.
class ProgramInspection : public CardInspection {
 public:
  ProgramInspection(CardPreviewPopup* popup, CardHoverTooltip* tooltip, PhaseFlowServices& match);
  bool preview_visible() const override;
  bool preview_sticky() const override;
  std::string preview_card_id() const override;
  void show_preview(CardUI* card, bool sticky) override;
  void hide_preview() override;
  void show_tooltip(CardUI* card) override;
  void hide_tooltip(CardUI* card) override;

 private:
  QPointer<CardPreviewPopup> _popup;
  QPointer<CardHoverTooltip> _tooltip;
  PhaseFlowServices& _match;
};

