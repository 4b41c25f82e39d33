/*
 * Ties the stored trial progress to the running match and to the main menu. A win reported by the
 * player state marks the configured trial, and a save that fails comes back through the progress
 * object's signal as a warning toast.
 */
#include "program/wiring_trials.h"

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/trial_progress.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

ProgramTrials::ProgramTrials(PhaseFlowServices& match, NotificationManager& notices, const I18nManager* i18n)
    : _progress(std::make_unique<TrialProgress>(Paths::content_path(TrialProgress::DATA_PATH),
                                                Paths::user_path(TrialProgress::SAVE_PATH))) {
  NotificationManager* toasts = &notices;
  _progress->save_failed.connect([toasts, i18n](const std::string&) {
    const std::string fallback = "The trial's win could not be saved.";
    toasts->show_warning(
        QString::fromStdString(i18n ? i18n->t("ui.trials.save_failed", Dict::object(), fallback) : fallback), 4.0);
  });
  // A won trial is remembered at the end of its one fight.
  GameManager* game = match.match();
  TrialProgress* trials = _progress.get();
  // With the player as context object, the connection ends when the player is destroyed.
  if (PlayerState* player = match.player())
    QObject::connect(player, &PlayerState::game_over, player, [game, trials](bool won) {
      // The trial is read when the fight ends, so the match configuration must still be that
      // fight's.
      if (won && game && game->match_config().story_battle) trials->mark_won(game->match_config().trial);
    });
}

// Defined here because unique_ptr needs the complete TrialProgress type to delete it.
ProgramTrials::~ProgramTrials() = default;

Dict ProgramTrials::tile_entries() const {
  Dict entries = Dict::array();
  entries.push_back(Dict{{"id", "tutorial"}, {"tutorial", true}, {"art", TUTORIAL_TILE_ART}, {"stars", 0}});
  for (const Dict& trial : _progress->trials()) entries.push_back(trial);
  return entries;
}
