#pragma once
// The local duel's part of the match lifecycle (GameManager): the duel's
// match model, opened at the first buy phase with the local seat on seat 0
// and the duel bot on seat 1, its rounds settled into the model and its turns
// ended on it. A story battle runs on the same model with fixed boards.
#include <string>

#include "model/match/match_command.h"

class GameManager;

class LocalDuelFlow {
 public:
  explicit LocalDuelFlow(GameManager& gm) : _gm(gm) {}

  // The duel's model, built from the match seed as the first buy phase opens
  // (after the hero draft), with the local seat that plays seat 0; the bot is
  // given seat 1.
  void open_duel_model();
  // Ends both seats' turns, settles the round just fought into the duel's
  // model, then opens the next one (unless open_next is false), or closes the
  // match when it was the last. The settlement applies the round's fatigue
  // (the player's seat first: a fatigue that fells it spares the enemy) and
  // the round limit.
  void close_duel_round(bool last = false, bool open_next = true);
  // The buy phase ends in the seats (the player's turn, then the bot's) and
  // the screen draws them as the fight begins from them.
  void end_buy_turns();
  // Ends the duel's turns still open on the model, the player's first; what their board steps did.
  Outcome end_model_turns();
  void create_duel_bot(const std::string& enemy_faction, const std::string& difficulty);
  // The duel bot goes (a royale's bot is only forgotten), and with it the duel's model.
  void free_duel_bot();
  void bot_complete_buy();

 private:
  GameManager& _gm;
};
