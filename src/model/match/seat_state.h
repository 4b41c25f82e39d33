#pragma once
// One seat of a match as plain data: the economy, the hero, the two tavern
// rows, the board between fights (the combat model's own unit records) and
// the statistics the match keeps. Only MatchModel::apply changes a seat; the
// functions here read it, and the few that compute a rule value are the one
// definition the player, the bots and the server use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_unit.h"
#include "model/combat/det_rng.h"
#include "model/data/skill_handle.h"
#include "model/match/seat_tally.h"

class GameRules;

struct SeatEconomy {
  int gold = 0;
  int income = 5;
  int income_bonus = 0;
  int income_growth = 0;
  int buy_phases_started = 0;
  int tavern_tier = 1;
  int upgrade_cost = 5;  // before the discount skills
  bool frozen = false;
  int free_rerolls_used = 0;
  int blood_price_used = 0;
  bool buy_discount_used = false;
  SeatTally tally;  // shared with the combat model; "blood" is the blood tally
};

// The hero's own comeback settings (its "comeback" object, read as a passive
// skill); none: the rules' default comeback.
struct HeroComeback {
  SkillHandle settings;
  bool empty() const;
  // The settings' dictionary; an empty object for none.
  Dict to_dict() const;
  // An object that is not empty; anything else is none.
  static HeroComeback from_dict(const Dict& d);
  bool operator==(const HeroComeback& other) const;
};

struct SeatHero {
  std::string hero_id;
  int hp = 100;
  int base_max_hp = 100;
  int max_hp_bonus = 0;
  int level = 1;
  int xp = 0;  // towards the next level
  int total_xp = 0;
  int xp_earned = 0;
  int skill_points = 1;
  std::vector<std::string> unlocked_ids;
  std::vector<SkillHandle> skills;  // unlocked entries, passives and actives
  std::vector<std::string> used_skills;  // this phase
  std::vector<std::string> offers;  // heroes offered to choose from
  HeroComeback comeback;
  int max_hp() const { return base_max_hp + max_hp_bonus; }
};

// Card ids, one per slot; "" is an empty slot (a bought offer leaves a gap).
struct SeatRows {
  std::vector<std::string> racial;
  std::vector<std::string> general;
  std::string racial_faction;
  int racial_tier = -1;
  int general_count() const;
  int racial_count() const;
};

struct SeatStats {
  int gold_spent = 0;  // every gold paid: cards, rerolls, upgrades, buy-phase effects
  int units_bought = 0;
  int cards_sold = 0;
  int rerolls = 0;
  int upgrades = 0;
  int fights_won = 0;
  int fights_lost = 0;
  int damage_dealt = 0;
  int damage_taken = 0;
  int blood_paid = 0;
};

// A choice the seat owes before it may do anything else on the board.
struct PendingChoice {
  enum class Kind { MUTATION, PLAY_TARGET } kind = Kind::MUTATION;
  std::string instance_key;  // the unit it is for
  std::vector<std::string> options;  // mutation ids
  int drafts_left = 0;
};

struct SeatState {
  int index = 0;
  std::string name;
  std::string faction;  // a faction id
  bool alive = true;
  bool ended_turn = false;
  int placement = 0;  // 1 for the winner, the number of seats for the first out; 0 while playing
  SeatEconomy economy;
  SeatHero hero;
  SeatRows rows;
  // Living units, each with its board slot, left to right.
  std::vector<CombatUnit> board;
  int next_instance = 1;
  SeatStats stats;
  std::optional<PendingChoice> pending;
  // Grows with every change the model reports for the seat, so work queued
  // on a copy of the seat can tell whether the seat has changed since.
  uint64_t revision = 0;
  // The seat's own streams (see MatchStreams).
  DetRng pool_rng;
  DetRng mutation_rng;
  DetRng board_rng;

  // ---- rule values (the one definition of each)
  int modifier(const std::string& effect) const;
  // The upgrade cost after the tavern discount skills, never below 0.
  int effective_upgrade_cost() const;
  int max_tavern_tier(const GameRules& rules) const;
  bool may_upgrade(const GameRules& rules) const;
  int reroll_cost() const;
  std::vector<SkillHandle> passives() const;
  std::vector<SkillHandle> actives(const std::string& phase) const;
  // The ids of the phase's actives ("BUY_PHASE", "COMBAT_PHASE") the seat may
  // use now, as the buy phase's cast and the fight take them: neither used
  // this phase nor recharging.
  std::vector<std::string> usable_skills(const std::string& phase) const;
  // The blood-price skill when one is unlocked and uses are left; else none.
  SkillHandle blood_price_skill() const;
  std::vector<std::string> board_ids() const;
  const CombatUnit* unit_at(int slot) const;
  int unit_count() const { return static_cast<int>(board.size()); }
  Dict to_dict() const;
};
