#pragma once
// What the program's card inspection reads of its hint service and its
// match: the strategy hints and the local player's tallies (the touch layout
// is the cards' touch input, ProgramTouch).
#include "screens/card/card_inspection_sources.h"

class PhaseFlowServices;
class StrategyHints;

class ProgramInspectionSources : public CardStrategyHints, public PlayerTally {
 public:
  ProgramInspectionSources(StrategyHints& hints, PhaseFlowServices& match) : _hints(hints), _match(match) {}
  bool hints_enabled() const override;
  std::vector<StrategyHintRow> hints_for(const std::string& card_id) const override;
  int tally_value(const std::string& key) const override;

 private:
  StrategyHints& _hints;
  PhaseFlowServices& _match;
};
