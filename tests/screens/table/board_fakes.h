#pragma once
// Small fakes of what the match screen asks of its match, shared by the
// screen's tests.
#include "screens/table/game_board_links.h"
#include "services/match/game_manager.h"

// A story campaign's tavern, on or off.
struct FakeStoryTavern : StoryTavern {
  bool story = false;
  int round_gold = -1;
  bool battle = false;
  bool is_story_tavern() const override { return story; }
  bool is_story_battle() const override { return battle || story; }
  int story_tavern_round_gold() const override { return round_gold; }
};

// The screen's match: the phase of a GameManager; registrations are counted.
struct FakeBoardMatch : BoardMatch {
  const GameManager* game = nullptr;
  bool armed = false;
  int registrations = 0;
  int current_phase() const override { return game ? phase_value(game->current_phase()) : phase_value(MatchPhase::GAME_OVER); }
  void register_game_board(GameBoard*) override { ++registrations; }
  bool blood_price_armed() const override { return armed; }
};
