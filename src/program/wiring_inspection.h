#pragma once
// What the program's card inspection reads of its hint service: the strategy
// hints (the touch layout is the cards' touch input, ProgramTouch).
#include "ui/card/card_inspection_sources.h"

class StrategyHints;

class ProgramInspectionSources : public CardStrategyHints {
 public:
  explicit ProgramInspectionSources(StrategyHints& hints) : _hints(hints) {}
  bool hints_enabled() const override;
  std::vector<StrategyHintRow> hints_for(const std::string& card_id) const override;

 private:
  StrategyHints& _hints;
};
