#pragma once
// What the match screen asks of the match flow: the phase, story tavern and
// watch mode and its registration with the match service (the touch layout
// comes with the card hooks). Unset entries answer as a local duel without
// those services.
#include <functional>
#include <string>

class GameBoard;

struct GameBoardLinks {
  std::function<int()> current_phase;                   // GameManager.current_phase
  std::function<bool()> is_story_tavern;                // GameManager.is_story_tavern
  std::function<bool()> is_watch_only;                  // OnlineClient.is_watch_only
  std::function<void(GameBoard* board)> register_game_board;  // GameManager.register_game_board
  std::function<bool()> blood_price_armed;              // ShopController.blood_price_armed
};
