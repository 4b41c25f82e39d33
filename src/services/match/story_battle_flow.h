#pragma once
// A story battle's part of the match lifecycle (GameManager): both boards
// come from the configuration, the optional story tavern draws its gold from
// the campaign, and the battle lasts its rounds and is won or lost by its
// objectives, which the match model decides. It keeps no state of its own:
// the match's is the lifecycle's and the model's.
#include "model/match/story_battle.h"

class GameManager;
class HeroData;

class StoryBattleFlow {
 public:
  explicit StoryBattleFlow(GameManager& gm) : _gm(gm) {}

  // The story part of the duel model's set-up, from the configuration.
  StorySetup model_setup() const;
  // The battle's start once its screen is up: both seats drawn, then the
  // story tavern or the fight.
  void begin_story_battle();
  // The story tavern's buy phase, with no countdown; its gold from the campaign.
  void open_story_tavern();
  // At the fight's start: the gold spent in the tavern leaves the campaign.
  void close_story_tavern();
  // After a fight: settled into the seats, then decided by the model (game
  // over), or the next wave joins and the next round begins.
  void end_story_round();
  // A side played by a story character: its name and portrait.
  void dress_as_story_character(HeroData& hero, bool is_player) const;

 private:
  // The battle's objectives as they stand, to the match screen.
  void show_story_objectives(int outcome);
  // The fallen cards' effects, the report and the save of a decided battle.
  void finish_story_battle(bool won);
  int story_outcome() const;

  GameManager& _gm;
};
