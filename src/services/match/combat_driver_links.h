#pragma once
// What the combat driver (CombatController) asks of the services around it:
// the match lifecycle, the fight record, the screen's targeting and
// presentation, the effect-quality setting and the skill unlocks played off
// the match model. Each is optional: a missing one answers as a local duel
// without that service would.
#include <cstdint>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class BotBuySeat;
class CombatEngine;
class MatchModel;
class MatchHost;

// A fight a match model hosts, as the driver plays it: the fight is the
// model's, its moves the seats' commands and its clock the driver's. The
// duel's fight on its model and the offline royale's live fight on the
// royale's both answer through it, so the driver asks the fight's owner
// directly.
struct HostedFight {
  virtual ~HostedFight() = default;
  virtual MatchHost* fight_host() = 0;
  // The seat that fights on a side of the screen's fight (-1: none).
  virtual int seat_of_side(int side) const = 0;
  // A fight the owner started itself (the royale's live fight): its
  // opening's events, taken once. False: the driver starts the fight.
  virtual bool take_started_fight(std::vector<Dict>& opening) {
    (void)opening;
    return false;
  }
  // The side's moves are the owner's own (the royale's opponent, a ghost).
  virtual bool host_plays(int side) const {
    (void)side;
    return false;
  }
  // The owner's move for such a side: false when it made none; else the events it answered.
  virtual bool host_move(std::vector<Dict>& events) {
    (void)events;
    return false;
  }
};

// What the driver asks of the match lifecycle (GameManager).
struct CombatLifecycle {
  virtual ~CombatLifecycle() = default;
  // The next seed from the match's fight stream.
  virtual int64_t next_seed() = 0;
  virtual bool match_active() const = 0;
  virtual void end_combat_phase() = 0;
  // The bot that plays the enemy side: the duel's bot, the royale opponent's
  // or the ghost's source bot; none when there is none.
  virtual BotBuySeat* combat_bot() = 0;
  // The fight a match model hosts that the driver shows now; none: the
  // driver runs the fight on its own engine (a fight of no match model).
  virtual HostedFight* hosted_fight() { return nullptr; }
};

// The record of each fight: the seats it began with and every accepted action.
struct CombatRecorder {
  virtual ~CombatRecorder() = default;
  virtual void record_combat_start(const Dict& initial, const Dict& state, const std::vector<Dict>& events) = 0;
  virtual void record_combat_events(const Dict& action, const std::vector<Dict>& events, const Dict& state) = 0;
};

// The match screen's targeting (the attacker selection, arrows and prompts).
struct CombatTargetingOps {
  virtual ~CombatTargetingOps() = default;
  virtual void reset_targeting() = 0;  // the selection and the arrows put out
  virtual void start_follow_up_targeting(int uid) = 0;
  // The warning (sound and toast) for a refused action's code.
  virtual void warn_rejection(const std::string& code) { (void)code; }
};

// The match screen as the driver presents on it.
struct CombatPresentation {
  virtual ~CombatPresentation() = default;
  virtual void show_info(const std::string& text, double seconds) = 0;
  // false: no effects to wait for.
  virtual bool has_display() = 0;
};

// The effect-quality setting (DisplaySettings.is_vfx_simplified()).
struct EffectQuality {
  virtual ~EffectQuality() = default;
  virtual bool vfx_simplified() const = 0;
};
