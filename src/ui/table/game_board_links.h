#pragma once
// What the match screen asks of the match flow and the campaign: the phase,
// story tavern and watch mode, its registration with the match service, the
// touch layout, and the campaign's record of a story battle. Unset entries
// answer as a local duel without those services.
#include <functional>
#include <string>

class GameBoard;

struct GameBoardLinks {
  std::function<int()> current_phase;                   // GameManager.current_phase
  std::function<bool()> is_story_tavern;                // GameManager.is_story_tavern
  std::function<bool()> is_watch_only;                  // OnlineClient.is_watch_only
  std::function<void(GameBoard* board)> register_game_board;  // GameManager.register_game_board
  std::function<bool()> is_touch_ui;                    // TouchHelpers.is_touch_ui
  std::function<bool()> blood_price_armed;              // ShopController.blood_price_armed
  // CampaignState.record_combat_result (win, hero id).
  std::function<void(bool won, const std::string& hero_id)> record_combat_result;
};
