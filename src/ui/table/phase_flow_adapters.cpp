#include "ui/table/phase_flow_adapters.h"

#include "ai/ai_controller.h"
#include "ui/card/card_text.h"
#include "ui/table/game_board.h"
#include "ui/table/phase_flow_services.h"

DuelBot* PhaseFlowDuelBots::make_duel_bot(EventBus* bus, QObject* parent) {
  return new AIController(bus, _player, _heroes, _frames, parent);
}

void PhaseFlowNotices::notify(const std::string& kind, const std::string& key, const std::string& fallback,
                              const Dict& values, double seconds) {
  if (key.empty()) return;
  const PhaseFlowLinks& flow = _services.flow_links;
  const QString text = card_t(_services.board(), key, values, fallback.empty() ? key : fallback);
  if (kind == "alert" && flow.show_alert) flow.show_alert(text, seconds);
  else if (flow.show_warning) flow.show_warning(text, seconds);
}

void PhaseFlowPresentation::show_info(const std::string& text, double seconds) {
  if (_services.flow_links.show_warning) _services.flow_links.show_warning(QString::fromStdString(text), seconds);
}

bool PhaseFlowPresentation::has_display() { return _services.board() && _services.board()->isVisible(); }
