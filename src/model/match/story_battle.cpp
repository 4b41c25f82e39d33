/*
 * Applies the rules of a story battle to values handed in by the caller: no state is kept here,
 * and only note_fallen writes, into the story state's fallen list. The outcome reads that list, so
 * fallen cards have to be noted before the outcome is asked for, or the loss of a required card
 * goes unseen that round. The other functions turn the setup into the next wave, the tavern's
 * opening gold and the campaign gold that remains.
 */
#include "model/match/story_battle.h"

#include <algorithm>

#include "core/dict.h"

#include "model/match/seat_state.h"

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Dict id_list(const std::vector<std::string>& ids) {
  Dict a = Dict::array();
  for (const std::string& id : ids) a.push_back(id);
  return a;
}

}  // namespace

int StorySetup::max_rounds() const { return std::max(1, rounds); }

std::vector<std::string> StorySetup::watched() const {
  std::vector<std::string> ids;
  // A card named in more than one list is watched once, at its first place in this order.
  for (const auto* list : {&goals.protect, &goals.protect_required, &fallen_watch})
    for (const std::string& id : *list)
      if (!contains(ids, id)) ids.push_back(id);
  return ids;
}

Dict StoryState::to_dict() const {
  Dict d = Dict::object();
  d["round"] = round;
  d["fallen"] = id_list(fallen);
  d["outcome"] = outcome;
  d["tavern_open"] = tavern_open;
  d["tavern_openings"] = tavern_openings;
  d["campaign_gold_at_opening"] = campaign_gold_at_opening;
  d["gold_at_opening"] = gold_at_opening;
  d["campaign_gold"] = campaign_gold;
  d["last_wave"] = id_list(last_wave);
  return d;
}

namespace StoryRules {

int living_health(const std::vector<CombatUnit>& board) {
  int health = 0;
  for (const CombatUnit& u : board) health += std::max(0, u.health);
  return health;
}

bool stands(const std::vector<CombatUnit>& board, const std::string& card_id) {
  return std::any_of(board.begin(), board.end(),
                     [&card_id](const CombatUnit& u) { return u.card_id == card_id && u.health > 0; });
}

int outcome(const StorySetup& setup, const StoryState& state, const SeatState& mine, const SeatState& theirs) {
  const int own = living_health(mine.board);
  const int foe = living_health(theirs.board);
  const StoryGoals& goals = setup.goals;
  const int max_rounds = setup.max_rounds();
  if (goals.empty()) {
    // Without goals the fight goes on until a board has no health left or the limit is reached. An
    // empty enemy board wins even if the own board is empty too, while equal sums at the limit
    // lose: 12 against 12 gives -1.
    if (own > 0 && foe > 0 && state.round < max_rounds) return 0;
    return foe <= 0 || own > foe ? 1 : -1;
  }
  // The losses are tested before the wins, so clearing the enemy in the same fight does not make
  // up for a fallen required card.
  for (const std::string& id : goals.protect_required)
    if (contains(state.fallen, id)) return -1;
  if (own <= 0 || mine.hero.hp <= 0) return -1;
  if (goals.defeat == "all" && foe <= 0) return 1;
  // With two copies of the named card on the enemy board, both have to fall.
  if (!goals.defeat.empty() && goals.defeat != "all" && !stands(theirs.board, goals.defeat)) return 1;
  if (goals.survive_rounds > 0 && state.round >= goals.survive_rounds) return 1;
  // Reached when the goals only protect cards: clearing the enemy board then wins.
  if (goals.defeat.empty() && goals.survive_rounds <= 0 && foe <= 0) return 1;
  // Tested last, so a goal met in the final round still wins.
  if (state.round >= max_rounds) return -1;
  return 0;
}

void note_fallen(const StorySetup& setup, StoryState& state, const std::vector<CombatUnit>& fought,
                 const std::vector<CombatUnit>& left) {
  const std::vector<std::string> watched = setup.watched();
  for (const CombatUnit& u : fought) {
    if (!contains(watched, u.card_id) || contains(state.fallen, u.card_id)) continue;
    // Units are matched by instance key and not by card, so of two copies of a watched card the
    // fall of one is enough.
    const bool standing = std::any_of(left.begin(), left.end(), [&u](const CombatUnit& s) {
      return s.instance_key == u.instance_key && s.health > 0;
    });
    if (!standing || u.health <= 0) state.fallen.push_back(u.card_id);
  }
}

const std::vector<std::string>* wave_for(const StorySetup& setup, int round) {
  // Round 2 takes entry 0 and round 4 entry 2; round 1 gives -1, hence no wave. The result points
  // into the setup and lasts only as long as its waves stay unchanged.
  const int index = round - 2;
  if (index < 0 || index >= static_cast<int>(setup.waves.size())) return nullptr;
  return &setup.waves[static_cast<size_t>(index)];
}

int opening_gold(const StorySetup& setup, bool first, int campaign_gold, int gold_left) {
  if (first) return std::max(0, campaign_gold) + std::max(0, setup.battle_gold);
  return std::max(0, gold_left) + std::max(0, setup.round_gold);
}

int campaign_gold_after(int campaign_gold_at_opening, int player_gold) {
  // From 10 at the opening, a purse of 14 leaves 10, one of 3 leaves 3 and a negative one leaves
  // 0.
  return std::min(campaign_gold_at_opening, std::max(0, player_gold));
}

bool tavern_reopens(const StorySetup& setup) { return !setup.tavern.empty() && !setup.goals.empty(); }

}  // namespace StoryRules
