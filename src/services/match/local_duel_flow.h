#pragma once
// The local duel's part of the match lifecycle (GameManager): the duel's
// match model, opened at the first buy phase with the local seat on seat 0
// and the duel bot on seat 1, its rounds settled into the model and its turns
// ended on it. A story battle runs on the same model with fixed boards. It
// holds the duel's model (its host), the bot maker, the bot's view of the
// match and what the round's opening did on the player's board; the match's
// shared state it moves through its host.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "model/match/match_command.h"
#include "model/match/story_battle.h"
#include "services/match/match_flow_host.h"

class MatchHost;
class BotScreen;
struct DuelBotFactory;

class LocalDuelFlow {
 public:
  // The duel bot's seat on the duel's model (the player's is LocalSeat::SEAT).
  static constexpr int BOT_SEAT = 1;
  static constexpr const char* BOT_NAME = "AIController";
  static constexpr const char* NO_BOT_MAKER_WARNING = "GameManager: no duel bot maker is wired; the duel has no bot.";
  static constexpr double ROUND_LIMIT_ALERT_SEC = 3.0;

  explicit LocalDuelFlow(MatchFlowHost& host);
  // The duel bot and the local seat go before the model whose ports they hold.
  ~LocalDuelFlow();

  // How duel bots are made (none: a duel without a bot).
  void set_bots(DuelBotFactory* bots) { _bots = bots; }
  BotScreen* bot_screen() const;
  // The duel's (or a story battle's) model; none before it opens, online or in a royale.
  MatchHost* host() const { return _host.get(); }
  // The match is a local duel (or story battle) whose seats change on this machine's model.
  bool plays_on_model() const;
  // What the round's opening did on the player's board, once.
  std::vector<Dict> take_opening_events() { return std::exchange(_opening_events, {}); }
  // After the fight: the round is settled into the model, which applies its
  // fatigue and may end the match (a fallen hero, the round limit). true:
  // the match ended, nothing more follows.
  bool settle_fought_round(int fatigue);
  // The match screen goes: no round is left settled.
  void forget_round() { _round_settled = false; }

  // The duel's model, built from the match seed as the first buy phase opens
  // (after the hero draft), with the local seat that plays seat 0; the bot is
  // given seat 1. story: a story battle's part of the set-up.
  void open_duel_model(std::optional<StorySetup> story = std::nullopt);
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
  class BotMatch;

  MatchFlowHost& _match;
  DuelBotFactory* _bots = nullptr;
  std::unique_ptr<BotMatch> _bot_match;  // the duel bot's view of this match
  std::unique_ptr<MatchHost> _host;  // outlives the duel bot and the local seat that hold its ports
  std::vector<Dict> _opening_events;  // the local seat's board steps as the round opened
  bool _round_settled = false;  // the round just fought is settled and its next round not yet opened
};
