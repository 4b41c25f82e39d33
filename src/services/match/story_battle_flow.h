#pragma once
// A story battle's part of the match lifecycle (GameManager): both boards
// come from the configuration, the optional story tavern draws its gold from
// the campaign, and the battle lasts its rounds and is won or lost by its
// objectives, which the match model decides. It runs on the local duel's
// model and holds the campaign it is wired to and the last battle's report;
// the battle's state is the model's, the match's shared state its host's.
#include <optional>

#include "model/match/story_battle.h"
#include "services/match/story_objective_lines.h"

class HeroData;
class LocalDuelFlow;
class MatchFlowHost;
class MatchHost;
struct StoryCampaign;

class StoryBattleFlow {
 public:
  static constexpr double WAVE_ALERT_SEC = 2.0;

  StoryBattleFlow(MatchFlowHost& host, LocalDuelFlow& duel) : _match(host), _duel(duel) {}

  // The campaign a story battle's tavern draws its gold from; none: no campaign here.
  void set_campaign(StoryCampaign* campaign) { _campaign = campaign; }
  // The outcome of the last story battle, from its end until the next match starts.
  const std::optional<StoryReport>& report() const { return _report; }
  void forget_report() { _report.reset(); }

  // The story part of the duel model's set-up, from the configuration.
  StorySetup model_setup() const;
  // The battle has a story tavern (a campaign hero and offers).
  bool has_tavern() const;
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
  // The duel's model the battle runs on; none before it opens.
  MatchHost* model_host() const;

  MatchFlowHost& _match;
  LocalDuelFlow& _duel;
  StoryCampaign* _campaign = nullptr;
  std::optional<StoryReport> _report;
};
