#pragma once
// A story battle as match-model state: fixed boards fought for a set number of
// rounds, won or lost by objectives, with enemy reinforcements between fights
// and an optional story tavern whose gold comes from the campaign. The owner
// drives it through the model's story records (round end, tavern opening and
// closing); the rules here are the one definition the model applies.
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_unit.h"
#include "model/data/skill_handle.h"

struct SeatState;

struct StoryGoals {
  std::string defeat;  // "all", a card id, or "" for none
  int survive_rounds = 0;
  std::vector<std::string> protect;
  std::vector<std::string> protect_required;
  bool empty() const { return defeat.empty() && survive_rounds <= 0 && protect.empty() && protect_required.empty(); }
};

struct StoryOffer {
  std::string card;
  int cost = -1;  // below 0: the card's own cost
};

struct StorySetup {
  int seat = 0;   // the player's seat
  int enemy = 1;  // the story enemy's seat
  int rounds = 5;  // the round limit; at least one round is always fought
  StoryGoals goals;
  // Entry i joins the enemy board at the start of round i + 2.
  std::vector<std::vector<std::string>> waves;
  // Cards whose fall the campaign answers (besides the protected ones).
  std::vector<std::string> fallen_watch;
  // Hero skills granted for the battle: free, active, unlocked from the start.
  std::vector<SkillHandle> skills;
  // The skills the campaign hero wears, unlocked before the granted ones; each
  // keeps its own type (active or passive).
  std::vector<SkillHandle> loadout;
  // The battle brings its own hero loadout (a campaign hero or a trial): no
  // skill points of the match's own.
  bool own_loadout = false;
  // A campaign hero fights without the comeback passive.
  bool comeback_off = false;
  std::vector<StoryOffer> tavern;
  int battle_gold = 0;
  int round_gold = 0;

  int max_rounds() const;
  std::vector<std::string> watched() const;
};

// The battle's progress, part of the match state.
struct StoryState {
  int round = 1;  // the fight being fought, 1 for the first
  std::vector<std::string> fallen;  // watched cards of the player's board that fell, each once, in order
  int outcome = 0;  // 1 won, -1 lost, 0 still undecided
  bool tavern_open = false;
  int tavern_openings = 0;
  int campaign_gold_at_opening = 0;  // the campaign gold when the tavern first opened
  int gold_at_opening = 0;           // the player's gold when the tavern last opened
  int campaign_gold = 0;             // the campaign gold as the battle leaves it
  std::vector<std::string> last_wave;  // the cards of the wave that joined at this round's start
  Dict to_dict() const;
};

namespace StoryRules {

// The sum of the health of the seat's placed cards with health above 0.
int living_health(const std::vector<CombatUnit>& board);
bool stands(const std::vector<CombatUnit>& board, const std::string& card_id);
// 1 won, -1 lost, 0 undecided, from the boards as the round left them.
int outcome(const StorySetup& setup, const StoryState& state, const SeatState& mine, const SeatState& theirs);
// Adds every watched card of `fought` that is not standing in `left` to the fallen list.
void note_fallen(const StorySetup& setup, StoryState& state, const std::vector<CombatUnit>& fought,
                 const std::vector<CombatUnit>& left);
// The wave that joins at the start of `round`, or none.
const std::vector<std::string>* wave_for(const StorySetup& setup, int round);
// The player's gold as the story tavern opens: the campaign gold and the
// battle's gold the first time, the gold left and the round's gold after.
int opening_gold(const StorySetup& setup, bool first, int campaign_gold, int gold_left);
// The campaign gold after the tavern closes: what was spent is taken from
// it; gold left over from the battle's own gold is not added.
int campaign_gold_after(int campaign_gold_at_opening, int player_gold);
// Whether the tavern opens again before the next fight.
bool tavern_reopens(const StorySetup& setup);

}  // namespace StoryRules
