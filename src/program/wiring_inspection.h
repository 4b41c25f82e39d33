#pragma once
// What the program's card inspection reads of its hint service and its
// match: the strategy hints and the local player's tallies (the touch layout
// is the cards' touch input, ProgramTouch).
#include "screens/card/card_inspection_sources.h"
#include "services/app/strategy_hints.h"

class PhaseFlowServices;
class ServerAPI;

// The strategy statistics from the game server, through its client.
class ServerStrategyStats : public StrategyStatsSource {
 public:
  explicit ServerStrategyStats(ServerAPI& server) : _server(server) {}
  void fetch(std::function<void(const Dict& answer)> done) override;

 private:
  ServerAPI& _server;
};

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
