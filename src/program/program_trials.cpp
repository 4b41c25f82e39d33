// The trials: the guided-match tile first, then every packaged trial with
// the won ones marked, for the main menu's challenges; a won trial is remembered.

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/trial_progress.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

Dict Program::trial_tile_entries() const {
  Dict entries = Dict::array();
  entries.push_back(Dict{{"id", "tutorial"}, {"tutorial", true}, {"art", TUTORIAL_TILE_ART}, {"stars", 0}});
  for (const Dict& trial : _trials->trials()) entries.push_back(trial);
  return entries;
}

void Program::wire_trials() {
  _trials = std::make_unique<TrialProgress>(Paths::content_path(TrialProgress::DATA_PATH),
                                            Paths::user_path(TrialProgress::SAVE_PATH));
  NotificationManager* notices = &_notifications;
  const I18nManager* i18n = _content.i18n();
  _trials->save_failed.connect([notices, i18n](const std::string&) {
    const std::string fallback = "The trial's win could not be saved.";
    notices->show_warning(QString::fromStdString(i18n ? i18n->t("ui.trials.save_failed", Dict::object(), fallback) : fallback), 4.0);
  });
  // A won trial is remembered at the end of its one fight.
  GameManager* match = _match->match();
  TrialProgress* trials = _trials.get();
  if (PlayerState* player = _match->player())
    QObject::connect(player, &PlayerState::game_over, player, [match, trials](bool won) {
      if (won && match && match->match_config().story_battle) trials->mark_won(match->match_config().trial);
    });
}
