#pragma once
// What the match screen asks of the match it shows, and of the story
// campaign's tavern. Without them the screen answers as a local duel outside a match:
// the phase of the card hooks, nothing registered, no blood price armed.
class GameBoard;

struct BoardMatch {
  virtual ~BoardMatch() = default;
  virtual int current_phase() const = 0;                  // GameManager.current_phase()
  virtual void register_game_board(GameBoard* board) = 0;  // GameManager.register_game_board
  virtual bool blood_price_armed() const = 0;             // ShopController.blood_price_armed
};

struct StoryTavern {
  virtual ~StoryTavern() = default;
  virtual bool is_story_tavern() const = 0;  // GameManager.is_story_tavern
  virtual bool is_story_battle() const = 0;  // GameManager.is_story_battle
  // The gold the story tavern adds when it opens again; below 0 when it does not open again.
  virtual int story_tavern_round_gold() const = 0;
};
