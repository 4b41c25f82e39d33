#pragma once
// The duel bot as the match lifecycle sees it: a bot seat (BotBuySeat) with
// the controls that start and finish its buy turn, and the match it plays
// in. The bots' layer implements it (AIController);
// the lifecycle creates one through DuelBotFactory::make_duel_bot, which the
// program fills, so the match services never depend on the bots' layer.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/match/match_host.h"
#include "services/match/bot_screen.h"

class CombatCatalog;
class CombatEngine;
class CombatUnit;

// What a duel bot asks of the match it plays in (GameManager).
struct DuelBotMatch {
  virtual ~DuelBotMatch() = default;
  virtual int current_phase() const = 0;
  virtual bool match_active() const = 0;
  // The registered match screen and its combat driver; none when there is none.
  virtual BotScreen* screen() = 0;
};

class DuelBot : public QObject, public BotBuySeat {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~DuelBot() override = default;

  // The match it plays in; none: the lobby phase, no match and no screen.
  virtual void set_match(DuelBotMatch* match) = 0;
  // The fight catalogue (the driver's); none: one built from the bot's own cards.
  virtual void set_catalog(std::shared_ptr<const CombatCatalog> catalog) = 0;
  virtual void initialize_match(const std::string& player_faction = "", const std::string& forced_faction = "",
                                const std::string& difficulty = "normal") = 0;
  // Asks a running buy turn to finish soon; is_buying() turns false when it has.
  virtual void finish_buy_soon() = 0;
  virtual bool is_buying() const = 0;
  // Completes the turn at once (the buy phase is ending).
  virtual void ensure_buy_complete() = 0;

  // ---- the seat on the duel's match model, which the match owns
  // The seat the bot plays, as the model opens it (the bot's hero is chosen here).
  virtual SeatSetup model_seat() = 0;
  // The fights' catalogue the bot reads.
  virtual std::shared_ptr<const CombatCatalog> fight_catalog() const = 0;
  // The match's owner gives the bot its seat's port; the host outlives the bot's use of it.
  virtual void take_model_seat(MatchHost& host, int seat) = 0;
  // A round with no buy turn (a story battle's fixed board): the bot's record
  // takes its seat and the enemy zone draws the seat's board.
  virtual void show_model_seat() = 0;
  // The buy phase ends: the bot ends its turn on the model (the outcome of
  // that end; none when its turn was over or it has no seat).
  virtual Outcome end_model_turn() = 0;
  // Before the next buy phase opens: the bot's turn ends here if it has not
  // yet (the round closed before its fight began).
  virtual void close_model_round() = 0;
  // After a settlement at the fight's end: the bot's record and the enemy
  // hero's hit points take the seat's hit points and tally.
  virtual void take_model_vitals() = 0;
};
