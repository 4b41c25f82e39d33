#pragma once
// One bot player of a match on screen (the "seat"): the duel bot, owned by
// the match flow, or the offline royale's focus bot. The seat's record is
// BotBuySeat; this object adds the round's preparation, the think delay and
// pacing of a buy turn and the controls that start and finish a turn. The
// duel bot plays its seat of the duel's match model (GameManager seats it)
// through BotSeatPlayer: every change is a command, the record takes the
// seat's values after each and the enemy zone draws the seat's board. A bot
// without a seat of its own (the royale's focus bot, whose seat the royale's
// model plays) takes no buy turn and only follows its record.
//
// The services it reaches live partly above this layer (the match flow, the
// shop, the screen, the royale); DuelBotMatch names what it needs of the
// match, and a bot without one answers as a bot outside any match would.
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "services/match/duel_bot.h"

class BotSeatPlayer;
class CombatCatalog;
class EventBus;
class FrameClock;
class HeroManager;
class PlayerState;
class QObject;

class AIController : public DuelBot {
  Q_OBJECT
 public:
  static constexpr double BUY_THINK_SEC = 1.0;
  static constexpr int DUEL_SEAT = 1;  // the seat a duel gives its bot

  // Listens to the bus's phase changes and seeds the generator from entropy;
  // the rules and the comeback passives come from the player state, the
  // enemy hero from the hero holder (none: a bot without them).
  // frames paces the buy turn and its think delay (none: only an unpaced turn plays).
  explicit AIController(EventBus* bus = nullptr, PlayerState* player = nullptr, HeroManager* heroes = nullptr,
                        FrameClock* frames = nullptr, QObject* parent = nullptr);
  ~AIController() override;

  void set_match(DuelBotMatch* match) override;
  void set_catalog(std::shared_ptr<const CombatCatalog> catalog) override { _given_catalog = std::move(catalog); }

  // ---- set-up
  void initialize_match(const std::string& player_faction = "", const std::string& forced_faction = "",
                        const std::string& difficulty = "normal") override;

  // ---- each round
  void begin_buy_phase(bool with_think_timer);
  bool buy_actions_done() const { return _buy_actions_done; }
  void finish_buy_soon() override;
  bool is_buying() const override { return _buy_running; }
  void ensure_buy_complete() override;
  Outcome end_model_turn() override;
  void close_model_round() override;
  SeatSetup model_seat() override;
  std::shared_ptr<const CombatCatalog> fight_catalog() const override;
  void take_model_seat(MatchHost& host, int seat) override;
  void show_model_seat() override;
  void take_model_vitals() override;
  // The port of the model's seat this bot plays; none without one.
  const SeatPort* seat_port() const { return _port ? &*_port : nullptr; }

  // ---- board
  bool has_board_on_screen() const;
  // Draws the view's board on the zone, left to right, unless it shows it already.
  void apply_board_to_zone(BotZone* zone);
  // The seat's fight form; a seat of nobody when bot is none.
  static RoyaleSeat seat_from_bot(const AIController* bot, bool is_ghost = false);
  // What the combat driver does with the bot side's events of a board step
  // on screen: the record follows them until the seat is settled.

  // The services the bot was given; none without them.
  HeroManager* hero_holder() const;
  EventBus* event_bus() const;

 Q_SIGNALS:
  void buy_finished();
  void _buy_step();
  // EventBus.enemy_action_received(action_type, payload): the match flow forwards it to the hub.
  void enemy_action_received(const std::string& action_type, const Dict& payload);

 private:
  // One accepted command of a turn on the model, as the zone shows it.
  struct ShownStep {
    std::vector<UnitSnapshot> board;
    std::string bought;  // the card a purchase bought
    Dict upgraded;       // an upgrade's announcement, empty for none
  };

  void _on_phase_changed(int phase);
  void _prepare_round();
  void _select_hero();
  void _load_rules();
  void _fill_env();
  bool _in_buy_phase() const;

  void _run_buy_actions_async();
  void _execute_buy_turn(bool paced = false);
  void _on_buy_step();
  void _enter_pacing();
  void _end_paced_buy();
  bool _shows_rows(const BotZone* zone) const;

  // The seat on the match model.
  void _prepare_model_round();
  void _play_model_turn(bool paced);
  void _show_steps(bool up_to_purchase);
  void _take_seat();
  std::vector<UnitSnapshot> _seat_units() const;
  std::shared_ptr<const CombatCatalog> _catalog() const;
  mutable std::shared_ptr<const CombatCatalog> _own_catalog;

  QPointer<EventBus> _bus;
  QPointer<PlayerState> _player;
  QPointer<HeroManager> _heroes;
  QPointer<FrameClock> _frames;
  DuelBotMatch* _match = nullptr;
  std::shared_ptr<const CombatCatalog> _given_catalog;
  class SeatHost;
  std::unique_ptr<SeatHost> _seat_host;  // env.host: the player state and this bot's signal
  std::optional<SeatPort> _port;  // the seat of the owner's match, which outlives this bot
  std::unique_ptr<BotSeatPlayer> _seat_player;
  std::deque<ShownStep> _shown;
  QPointer<QObject> _think;
  QMetaObject::Connection _frame_connection;
};
