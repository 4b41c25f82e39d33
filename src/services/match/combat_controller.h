#pragma once
// The client's driver of one combat, and of every buy-phase board change.
//
// In a duel the fight is the match model's (combat_controller_host.cpp): the
// model starts it from the two seats, the local player's picks from the
// targeting and the bot's decisions from its combat policy (a worker task on
// a copy of the fight) go to it as the seats' commands, and the action
// timer reaches it as the owner's clock and a time-out when it runs out; the
// model settles both seats from the fight. The offline royale's live fight
// is its model's too: the royale starts it, the player's picks go to it as
// the seat's commands and the opponent's moves are the royale's own (the
// host's), which the driver asks for and presents. Elsewhere the driver
// builds a CombatState from the two boards (_snapshot_board) and feeds its
// own engine the same actions.
// Every accepted action's events go through one queue, presented strictly in
// order by the board's presenter and only then shown on the screen's
// services (the player state, the enemy hero, experience and the hub). A
// teardown raises the generation; whatever still waits from the old combat
// (a presentation, the next frame, a bot decision) sees it and stops, and the
// queue is dropped as a whole.
//
// Outside combat the boards are the seats' as the match model drew them; the
// driver only shows the events of their board steps.
//
// The boards and their presenter are a CombatBoard (the match screen later,
// MemoryCombatBoard headless). What the driver needs of the services around
// it (the match lifecycle, the bot seat, the match history, targeting and
// toasts) comes through the small interfaces below; a missing one answers as
// a local duel without that service would.
//
// Its parts: the action timer and its holds (ActionClock), the event queue
// (EventPlayback), the link between fight states and the cards on the boards
// (CombatBoardLink), the bot's turns (CombatBotTurns) and the commands to a
// fight the match model hosts (HostedFightCommands).
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/match/tavern/purchase_rules.h"
#include "services/match/action_clock.h"
#include "services/match/combat_board.h"
#include "services/match/combat_board_link.h"
#include "services/match/combat_bot_turns.h"
#include "services/match/combat_driver_links.h"
#include "services/match/event_playback.h"
#include "services/match/hosted_fight_commands.h"
#include "services/match/match_links.h"
#include "services/match/task_pool.h"

class BotBuySeat;
class CardDatabase;
class CombatCatalog;
class I18nManager;
class CombatEngine;
class MatchModel;
class CombatUnit;
class EventBus;
class FrameClock;
class HeroManager;
class PlayerState;

class CombatController : public QObject, private CombatBotTurnHost {
  Q_OBJECT
 public:
  static constexpr double ENEMY_THINK_SEC = 0.0;
  static constexpr const char* RESYNC_EVENT = EventPlayback::RESYNC_EVENT;
  static constexpr const char* HOLD_PAUSE = "pause";
  static constexpr const char* HOLD_TUTORIAL = "tutorial";
  static constexpr double FOLLOW_UP_TOAST_SEC = 1.4;
  static constexpr double FIRST_STRIKER_TOAST_SEC = 2.5;
  static constexpr const char* WATCH_ONLY = "watch_only";
  static constexpr const char* BUSY = "busy";
  static constexpr const char* SERVER_ONLY = "server_only";

  // frames: the tick that paces the fight (none: a fight plays at once).
  CombatController(EventBus* bus, PlayerState* player, HeroManager* heroes, FrameClock* frames,
                   QObject* parent = nullptr);
  ~CombatController() override;

  void set_links(MatchLinksPtr links) { _links = std::move(links); }
  // The services around the driver; a null one is not in this program.
  void set_lifecycle(CombatLifecycle* lifecycle) { _lifecycle = lifecycle; }
  CombatLifecycle* lifecycle() const { return _lifecycle; }
  void set_recorder(CombatRecorder* recorder) { _recorder = recorder; }
  CombatRecorder* recorder() const { return _recorder; }
  void set_targeting(CombatTargetingOps* targeting) { _targeting = targeting; }
  CombatTargetingOps* targeting() const { return _targeting; }
  void set_presentation(CombatPresentation* presentation) { _presentation = presentation; }
  CombatPresentation* presentation() const { return _presentation; }
  void set_effect_quality(EffectQuality* quality) { _quality = quality; }
  EffectQuality* effect_quality() const { return _quality; }
  void set_board(CombatBoard* board) { _boards.set_board(board); }
  CombatBoard* board() const { return _boards.board(); }
  // The worker pool of bot decisions; a synchronous one when unset.
  void set_task_pool(TaskPool* pool) { _bots.set_task_pool(pool); }
  // The shared fight catalogue; built from the card catalogue on first need
  // (an empty one without cards).
  void set_catalog(std::shared_ptr<const CombatCatalog> catalog) { _catalog = std::move(catalog); }
  // The card catalogue the fight catalogue is built from, and the texts of the driver's messages.
  void set_card_database(const CardDatabase* cards) { _cards = cards; }
  void set_texts(const I18nManager* i18n) { _i18n = i18n; }
  std::shared_ptr<const CombatCatalog> catalog();

  // ---- fields of the match flow and the royale
  int local_side = CombatState::SIDE_A;
  int64_t pending_combat_seed = -1;
  bool pending_enemy_is_ghost = false;
  int enemy_combat_xp = 0;

  // ---- queries
  bool is_combat_active() const;
  const CombatState* get_state() const { return _state.get(); }
  bool is_local_turn() const;
  bool is_presenting() const { return _playback.playing(); }
  int awaiting_side() const { return _awaiting_side; }
  int generation() const { return _generation; }
  int applied_count() const { return _applied_count; }
  bool in_end_step() const { return _in_end_step; }

  // ---- the action timer
  bool action_timer_running() const { return _clock.running(); }
  double action_time_left() const { return _clock.time_left(); }
  double action_time_limit() const { return _clock.limit(); }
  bool clock_paused() const { return _clock.paused(); }

  // ---- combat
  // The lists the match flow passes are not read: the state comes from the boards.
  void start_combat(const std::vector<Dict>& player_cards = {}, const std::vector<Dict>& enemy_cards = {});
  std::string submit_action(const CombatAction& action);
  // ---- a fight the server runs (combat_controller_remote.cpp)
  void start_remote_combat(const Dict& payload);
  // The server's answer to an action (either side's, or its time-out), and its refusal of an own one.
  void on_remote_events(const Dict& payload);
  void on_remote_rejected(const Dict& payload);
  bool remote_pending() const { return _remote_pending; }
  bool has_prediction() const { return _predicted.has_value(); }
  // Whether the server's events bear out the predicted ones.
  static bool prediction_holds(const std::vector<Dict>& predicted, const std::vector<Dict>& server);
  std::string end_local_turn();
  void hold_clock(const std::string& who, bool on) { _clock.hold(who, on); }
  void release_all_clock_holds() { _clock.release_all(); }
  bool has_clock_hold(const std::string& who) const { return _clock.has_hold(who); }
  void abort_combat();
  // Waits frame by frame while the queue plays, at most max_sec; then done.
  void await_presentation_end(double max_sec, std::function<void()> done);

  // ---- boards
  // A state of both boards with heroes, gold, passives, skills and tallies.
  CombatState _snapshot_board();
  // The unit of a board card in a state built from the boards; nullptr
  // when the key is empty or the card is not in that state.
  static CombatUnit* unit_of(CombatState* state, const std::string& instance_key) {
    return CombatBoardLink::unit_of(state, instance_key);
  }
  // The player's board as the shop sees it.
  BoardView player_board();
  // The player's slots a tavern item may aim at on the board as it stands (asked, nothing changed).
  std::vector<int> consumable_target_slots(const CardPtr& card);
  // Registers a card that is not on a board (a consumed item) under a uid
  // for the presentation of the current operation; "" removes it.
  void lend_view_card(int uid, const std::string& instance_key) { _boards.lend(uid, instance_key); }
  std::string card_key_for(int uid) const { return _boards.key_for(uid); }

  // ---- the buy phase: the seats' board steps are the match model's
  // Shows a seat's board-step events (its own board is side 0 of them) on the
  // cards of the zone that draws the seat, matched by slot.
  void present_buy_events(const std::vector<Dict>& events, CombatBoard::Zone zone = CombatBoard::Zone::PLAYER);
  double phase_fx_hold_sec() const;

  // ---- event playback
  // Appends events and starts the playback when it is not running.
  void _enqueue(const std::vector<Dict>& events);
  // Applies one presented event to the screen's services (the player's
  // state, the heroes' health, the hub); the seats change only in the model.
  void _apply_event(const Dict& event);

 Q_SIGNALS:
  void action_applied(const Dict& action, const std::vector<Dict>& events);
  // The events of a fight's opening (its units, start-of-fight effects).
  void combat_opened(const std::vector<Dict>& events);
  // The fight as it stood before its opening, after it, and the opening's
  // events: the match recorder's start of a fight.
  void fight_began(const Dict& initial, const Dict& state, const std::vector<Dict>& events);
  void presentation_idle();

 private:
  const MatchLinks& links() const;
  bool match_active() const;
  bool online() const;
  bool watch_only() const;
  bool offline_royale() const;
  bool royale_active() const;
  bool enemy_is_ghost() const;
  BotBuySeat* combat_bot() const;
  BotBuySeat* duel_bot() const;
  double now() const;
  void clear_targeting();
  void show_info(const std::string& key, double seconds);

  // The server's fight (combat_controller_remote.cpp).
  std::string submit_remote(const CombatAction& action);
  void predict_remote(const CombatAction& action);
  void reset_for_server_turn(const Dict& action);
  void resync_remote();
  std::unique_ptr<CombatState> remote_state(const Dict& snapshot);

  // The fight hosted by the match model (combat_controller_host.cpp).
  // The hosted fight the lifecycle shows now; none without one.
  HostedFight* hosted_fight() const { return _lifecycle ? _lifecycle->hosted_fight() : nullptr; }
  bool open_hosted(Dict& initial, std::vector<Dict>& opening);
  std::string submit_hosted(const CombatAction& action);
  void take_hosted_state();
  // The side's move when the match's owner plays it (the royale's opponent): true when it does.
  bool host_turn(int side);
  bool hosted_open() const { return _hosted.is_open(); }
  // An accepted action's events: the timer, the record, the queue.
  void accept_action(const CombatAction& action, const std::vector<Dict>& events);

  // The boards (combat_controller_board.cpp).
  CombatState build_snapshot(bool for_combat);
  void sync_boards(CombatState& state) { _boards.sync_boards(state, local_side); }

  void on_frame();
  void on_timer_expired();

  // Turns.
  void on_playback_idle(int generation);
  void refresh_ready_frames(int side);
  void finish_combat(const std::string& reason);
  void teardown();

  // What presented events change (combat_controller_events.cpp).
  void announce_first_striker(const Dict& event);
  void emit_attack_signals(const Dict& event);
  void on_unit_died(const Dict& event);
  void grant_kill_xp(const Dict& event);

  // The bot's turns read the fight through these (combat_controller_bots.cpp).
  const CombatState* bot_fight() const override { return _engine ? _state.get() : nullptr; }
  int fight_generation() const override { return _generation; }
  int fight_awaiting_side() const override { return _awaiting_side; }
  int bot_side() const override { return CombatState::opponent(local_side); }
  bool fight_presenting() const override { return _playback.playing(); }
  int fight_applied_count() const override { return _applied_count; }
  bool owner_moves(int side) override { return host_turn(side); }
  BotBuySeat* fight_bot() const override { return combat_bot(); }
  std::vector<SkillHandle> bot_fight_skills(int side, const BotBuySeat& bot) const override;
  std::string submit_bot_action(const CombatAction& action) override { return submit_action(action); }

  QPointer<EventBus> _bus;
  QPointer<PlayerState> _player;
  QPointer<HeroManager> _heroes;
  MatchLinksPtr _links;
  CombatLifecycle* _lifecycle = nullptr;
  CombatRecorder* _recorder = nullptr;
  CombatTargetingOps* _targeting = nullptr;
  CombatPresentation* _presentation = nullptr;
  EffectQuality* _quality = nullptr;
  std::shared_ptr<const CombatCatalog> _catalog;
  const CardDatabase* _cards = nullptr;
  const I18nManager* _i18n = nullptr;
  QPointer<FrameClock> _frames;

  std::unique_ptr<CombatState> _state;
  std::unique_ptr<CombatEngine> _engine;
  // The model whose fight this is; _state is then its copy for the screen and the bot.
  HostedFightCommands _hosted;
  bool _remote = false;
  bool _remote_pending = false;
  std::optional<std::vector<Dict>> _predicted;  // the events shown ahead of the server
  ActionClock _clock;
  int _awaiting_side = -1;
  bool _turn_needs_start = false;
  double _last_turn_time_limit = 10.0;
  int _applied_count = 0;
  bool _in_end_step = false;
  int _generation = 0;

  EventPlayback _playback;
  // The boards and the uid -> instance key map of the state shown now.
  CombatBoardLink _boards;
  CombatBotTurns _bots;

  // The finishing hold after a fight (phase effects still playing).
  double _finish_due = -1.0;
  int _finish_generation = 0;
  std::string _finish_reason;
};
