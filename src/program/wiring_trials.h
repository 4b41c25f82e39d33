#pragma once
// The trials as the program keeps them: their progress (a won trial is
// remembered at the end of its one fight, a failed save told in a toast)
// and the main menu's challenge tiles, the guided match first.
#include <memory>

#include "core/dict.h"

class I18nManager;
class NotificationManager;
class PhaseFlowServices;
class TrialProgress;

class ProgramTrials {
 public:
  // The card whose art the guided-match tile shows (never sold in the tavern).
  static constexpr const char* TUTORIAL_TILE_ART = "card_3001";

  ProgramTrials(PhaseFlowServices& match, NotificationManager& notices, const I18nManager* i18n);
  ~ProgramTrials();

  TrialProgress& progress() { return *_progress; }
  // The trials section's tiles: the guided match, then every packaged trial.
  Dict tile_entries() const;

 private:
  std::unique_ptr<TrialProgress> _progress;
};
