#pragma once
// The card inspection as the program sets it up over the window: the
// preview popup and the hover tooltip (children of the window, above every
// screen), what they read (the catalogues, the strategy hints, the local
// player's tallies), the touch layout and tap tooltip of the display
// settings, and the hooks that bring a card's right click, long press or
// hover to them, on the match's cards and on every card outside a match.
#include <cstdint>
#include <memory>

#include "screens/card/card_match_hooks.h"

class CardHoverTooltip;
class CardPreviewPopup;
class DisplaySettings;
class FrameClock;
class PhaseFlowServices;
class ProgramInspection;
class ProgramInspectionSources;
class ProgramTouch;
class QWidget;
class Services;
class StrategyHints;

class ProgramCardInspection {
 public:
  struct Setup {
    QWidget& window;
    FrameClock& frames;
    DisplaySettings& display;
    Services& content;
    StrategyHints& hints;
    PhaseFlowServices& match;
  };
  explicit ProgramCardInspection(const Setup& setup);
  ~ProgramCardInspection();

  CardPreviewPopup& preview() { return *_preview; }
  CardHoverTooltip& tooltip() { return *_tooltip; }
  ProgramTouch& touch() { return *_touch; }

 private:
  Services& _content;
  CardHoverTooltip* _tooltip = nullptr;  // children of the window
  CardPreviewPopup* _preview = nullptr;
  std::unique_ptr<ProgramInspectionSources> _sources;
  std::unique_ptr<ProgramTouch> _touch;
  std::unique_ptr<ProgramInspection> _inspection;
  // The hooks of the cards outside a match screen (the match's own bundle
  // carries the same ones for its cards).
  CardHooksScope _window_hooks;
  uint64_t _language_conn = 0;
};
