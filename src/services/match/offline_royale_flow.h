#pragma once
// The offline battle royale's part of the match lifecycle (GameManager): the
// royale on the screen (RoyaleRounds) runs the bots' seats and the other
// pairs' fights on its own match model, and the player's seat 0 is played
// here through the local seat, as in a duel. This flow holds the royale and
// carries out each step of the lifecycle for it: the match's set-up, the buy
// phase's opening and end, the fight's start and end, and the wait for the
// round's other fights. The match's shared state it moves through its host.
#include <string>

class MatchFlowHost;
class MatchModel;
struct MatchConfig;
struct RoyaleRounds;

class OfflineRoyaleFlow {
 public:
  explicit OfflineRoyaleFlow(MatchFlowHost& host) : _match(host) {}

  void set_royale(RoyaleRounds* royale) { _royale = royale; }
  RoyaleRounds* royale() const { return _royale; }
  // A royale's rounds run.
  bool active() const;
  // The player's buy phase is over while the round's other fights still run.
  bool awaiting() const;
  // The royale's match model, whose rules end its rounds; none outside a royale.
  const MatchModel* match() const;

  // A new match: the last royale's rounds go.
  void forget_last_match();
  // A royale match is set up, with the player's seat on the royale's model.
  void set_up(const MatchConfig& config);
  // The round's first pairs, before the first buy phase of a match without a draft.
  void prepare_first_round();
  // The player's buy phase opened: what the round's opening did on its board is shown.
  void show_opening();
  // The royale starts the round's buy phase (its bots' buys, its clock).
  void buy_phase_started();
  // The player ended the turn: the bots finish their buys.
  void finish_bot_buys();
  // Before the round's fight: a watched fight stops, the bots finish their buys, the pairs are drawn.
  void before_combat();
  // The player's fight was presented: the royale settles the round, or the next buy phase opens.
  void combat_ended();
  // The royale's round is settled (the other fights are done).
  void round_ready();
  // The waiting line of the buy phase's clock; "" when the player does not wait.
  std::string wait_text() const;
  // The match ended: the royale's rounds go (its play-out is kept).
  void end_match();

 private:
  void open_player_seat();

  MatchFlowHost& _match;
  RoyaleRounds* _royale = nullptr;
};
