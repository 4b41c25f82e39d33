#pragma once
// What a finished headless fight reports: its outcome, the heroes and the
// surviving boards, the experience earned, every action and event, and the
// event fingerprint the game server compares with its own run.
#include <cstdint>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_action.h"
#include "model/match/match_model.h"

struct FightResult {
  // The fight is over (not merely stopped at the step limit).
  bool ok = false;
  int64_t seed = 0;
  std::vector<Dict> events;
  EventFingerprint event_fingerprint;
  // "" while the fight is not over.
  std::string end_reason;
  int loser_side = -1;
  int hero_hp_a = 0;
  int hero_hp_b = 0;
  int64_t xp_a = 0;
  int64_t xp_b = 0;
  std::vector<BoardRow> survivors_a;
  std::vector<BoardRow> survivors_b;
  std::vector<CombatActionRecord> actions;
  Dict tally_a = Dict::object();
  Dict tally_b = Dict::object();

  // The dictionary form, with the keys in the order above.
  Dict to_dict() const;
};

std::vector<CombatUnit> surviving_units(const SeatState& seat, const std::vector<BoardRow>& survivors);
