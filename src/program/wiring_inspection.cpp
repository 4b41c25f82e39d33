/*
 * Turns the server client's answers, the hint service's rows and the match player's tallies into
 * the forms card inspection reads, asking the services anew at each call and keeping no copy.
 */
#include "program/wiring_inspection.h"

#include "screens/card/card_preview_content.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/server_api.h"
#include "services/app/strategy_hints.h"
#include "services/match/player_state.h"

void ServerStrategyStats::fetch(std::function<void(const Dict& answer)> done) {
  // An empty callback is allowed: the request still goes out and its answer is dropped.
  _server.player_data().get_strategy_stats([done](const Dict& answer) {
    if (done) done(answer);
  });
}

bool ProgramInspectionSources::hints_enabled() const { return _hints.enabled(); }

std::vector<StrategyHintRow> ProgramInspectionSources::hints_for(const std::string& card_id) const {
  std::vector<StrategyHintRow> rows;
  for (const StrategyHints::Row& r : _hints.for_card(card_id)) rows.push_back({r.id, r.name, r.tier, r.win_rate, r.core});
  return rows;
}

int ProgramInspectionSources::tally_value(const std::string& key) const {
  // Without a player every key reads 0.
  return _match.player() ? _match.player()->tally_value(key) : 0;
}
