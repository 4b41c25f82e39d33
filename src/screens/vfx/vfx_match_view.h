#pragma once
// What the effect player reads of the running match screen, and how it
// sounds: the program's match wiring fills both; a player given none paints
// over the first match screen it finds and stays silent.
#include <string>

class QWidget;

struct VfxMatchView {
  virtual ~VfxMatchView() = default;
  virtual QWidget* match_screen() const = 0;
  // The gold counter and the tavern tier the gold and tier-up effects play at.
  virtual QWidget* gold_anchor() const = 0;
  virtual QWidget* tavern_anchor() const = 0;
  // How long the counter holds a change before it shows (a flying coin).
  virtual double gold_hold_sec() const = 0;
  virtual bool match_active() const = 0;
  virtual int current_phase() const = 0;
  virtual int player_gold() const = 0;
};

struct EffectSounds {
  virtual ~EffectSounds() = default;
  // A sound key ("fx/arrow.wav") of the effect recipes.
  virtual void play_effect_sound(const std::string& key) = 0;
};
