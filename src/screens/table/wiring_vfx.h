#pragma once
// The effect player's view of the program's match screen and its sounds:
// the match wiring owns one and hands it to its effect player.
#include <QPointer>

#include "screens/vfx/vfx_match_view.h"

class AudioManager;
class PhaseFlowServices;

class MatchEffectsView : public VfxMatchView, public EffectSounds {
 public:
  MatchEffectsView(PhaseFlowServices* match, AudioManager* audio);

  QWidget* match_screen() const override;
  QWidget* gold_anchor() const override;
  QWidget* tavern_anchor() const override;
  double gold_hold_sec() const override;
  bool match_active() const override;
  int current_phase() const override;
  int player_gold() const override;
  void play_effect_sound(const std::string& key) override;

 private:
  QPointer<PhaseFlowServices> _match;
  QPointer<AudioManager> _audio;
};
