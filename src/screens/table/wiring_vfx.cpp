/*
 * Answers the effect player's questions about the running match by asking the match services anew
 * on each call, storing no results of its own. Both services are held as QPointer, so when one is
 * null or already destroyed the getters fall back to null, 0 or false and sounds are dropped.
 */
#include "screens/table/wiring_vfx.h"

#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/audio_manager.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

MatchEffectsView::MatchEffectsView(PhaseFlowServices* match, AudioManager* audio) : _match(match), _audio(audio) {}

QWidget* MatchEffectsView::match_screen() const { return _match ? _match->board() : nullptr; }

QWidget* MatchEffectsView::gold_anchor() const {
  return _match && _match->board() ? _match->board()->gold_anchor() : nullptr;
}

QWidget* MatchEffectsView::tavern_anchor() const {
  return _match && _match->board() ? _match->board()->tavern_anchor() : nullptr;
}

double MatchEffectsView::gold_hold_sec() const {
  return _match && _match->board() ? _match->board()->gold_hold_sec() : 0.0;
}

bool MatchEffectsView::match_active() const { return _match && _match->match() && _match->match()->match_active(); }

// Without a match the phase reads as GAME_OVER, so callers get a valid phase number in that case
// too.
int MatchEffectsView::current_phase() const {
  return _match && _match->match() ? phase_value(_match->match()->current_phase()) : phase_value(MatchPhase::GAME_OVER);
}

int MatchEffectsView::player_gold() const { return _match && _match->player() ? _match->player()->gold() : 0; }

void MatchEffectsView::play_effect_sound(const std::string& key) {
  if (_audio && !key.empty()) _audio->play_sfx(key);
}
