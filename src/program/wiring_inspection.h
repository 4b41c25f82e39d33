#pragma once
// What the program's card inspection reads: the touch layout of its display
// settings and the strategy hints of its hint service.
#include "ui/card/card_inspection_sources.h"

class DisplaySettings;
class StrategyHints;

class ProgramInspectionSources : public TouchLayout, public CardStrategyHints {
 public:
  ProgramInspectionSources(const DisplaySettings& display, StrategyHints& hints) : _display(display), _hints(hints) {}
  bool is_touch_ui() const override;
  bool hints_enabled() const override;
  std::vector<StrategyHintRow> hints_for(const std::string& card_id) const override;

 private:
  const DisplaySettings& _display;
  StrategyHints& _hints;
};
