#pragma once
// The one match at a time: it keeps a copy of the match configuration, sets
// up the player state, the duel bot, the shared card pool and the hero pool,
// and runs the phases (an optional hero draft, then buy and combat phases in
// turn) until game over; the end of the match proper (EventBus.match_ended)
// tears everything down back to the lobby. Every phase change goes through
// EventBus.change_phase.
//
// Each mode runs in a flow of its own (LocalDuelFlow, StoryBattleFlow,
// OnlineMatchFlow, OfflineRoyaleFlow), which holds its mode's state and moves
// the match's shared state only through MatchFlowHost, which this implements.
//
// The services around the lifecycle (match screen, combat driver, royale,
// story battles, online glue, history, server) are reached through
// the interfaces of game_manager_links.h, so a match runs headless. Timers and waits read the
// wall clock of its FrameClock and the FrameClock itself: nothing here sleeps.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/combat/det_rng.h"
#include "model/match/rules/shop_rules.h"
#include "services/match/game_manager_links.h"
#include "services/match/local_duel_flow.h"
#include "services/match/match_flow_host.h"
#include "model/match/match_phase.h"
#include "services/match/local_seat.h"
#include "services/match/match_config.h"
#include "services/match/match_rules_source.h"
#include "services/match/match_links.h"
#include "services/match/match_stats.h"
#include "services/match/story_objective_lines.h"

class RandomSource;
class StoryBattleFlow;
class OnlineMatchFlow;
class OfflineRoyaleFlow;
struct OnlineRoyaleFalls;
class DuelBot;
class CardDatabase;
class FactionDatabase;
class I18nManager;
class BotTuning;
class CombatCatalog;
class MatchHost;
class MatchModel;
struct SeatFightResult;
struct SeatSetup;
class CombatController;
class EventBus;
class FrameClock;
class FrameWaits;
class HeroDatabase;
class HeroData;
class HeroManager;
class PhaseTimer;
class PlayerState;
class ShopController;

struct RatingLeagues;
class RatingSink;

class GameManager : public QObject, private MatchFlowHost {
  Q_OBJECT
 public:
  enum class GameMode { MULTIPLAYER, SINGLEPLAYER };

  static constexpr int BOT_FINISH_WAIT_FRAMES = 60;
  static constexpr double ALERT_SEC = 3.0;
  static constexpr double INFO_SEC = 2.0;
  static constexpr int DUEL_BOT_SEAT = LocalDuelFlow::BOT_SEAT;
  static constexpr const char* EMPTY_HEROES_ERROR =
      "GameManager: HeroDatabase has no heroes — draft pool is empty. "
      "Save heroes in the Admin Panel (data/heroes.json).";
  static constexpr const char* NO_BOARD_WARNING =
      "GameManager: no GameBoard registered; combat starts with empty boards.";

  // frames: the tick that runs the phase countdown and the waits.
  GameManager(EventBus* bus, PlayerState* player, HeroManager* heroes, FrameClock* frames, QObject* parent = nullptr);
  ~GameManager() override;

  // The services around the lifecycle; a null one is not in this program.
  void set_duel_bots(DuelBotFactory* bots);
  void set_royale(RoyaleRounds* royale);
  RoyaleRounds* royale() const;
  void set_watch_mode(WatchMode* watch) { _watch = watch; }
  void set_online_channel(OnlineMatchChannel* online);
  void set_history(MatchHistoryLog* history) { _history = history; }
  void set_account(MatchAccount* account) { _account = account; }
  void set_offline_reports(OfflineMatchReport* reports) { _offline_reports = reports; }
  void set_notices(MatchNotices* notices) { _notices = notices; }
  void set_story_campaign(StoryCampaign* campaign);
  // The online match's screen side, leagues and rating (none: not shown, not kept).
  void set_online_buy_view(OnlineBuyView* view);
  void set_rating_leagues(const RatingLeagues* leagues);
  void set_rating_sink(RatingSink* sink);
  // The catalogues and texts of this match (none until they are given).
  void set_card_database(const CardDatabase* cards) { _cards = cards; }
  void set_hero_database(HeroDatabase* heroes) { _hero_db = heroes; }
  void set_faction_database(const FactionDatabase* factions) { _factions = factions; }
  // Where each match's rules table is read at its start (the content's rules
  // file unless given another); the admin panel's saved timers go here too.
  MatchRulesSource& rules_source() { return _rules_source; }
  void set_texts(const I18nManager* i18n) { _i18n = i18n; }
  // Points the shared links' phase, online and local seat answers at this
  // match, until it goes.
  void fill_match_links(const MatchLinksPtr& links);
  // Gives the shop the pool and the statistics it reports to.
  void wire_shop(ShopController* shop);
  // Fills the combat-driver calls of the links, the driver's own calls back
  // into the match (and the shop's board operations when a shop was wired),
  // and counts the driver's hero damage in the statistics.
  void wire_combat_driver(CombatController* driver);

  // ---- state of the match
  // The match's phase, moved only by its own flow (the model's, online the server's).
  MatchPhase current_phase() const override { return _phase; }
  // MULTIPLAYER exactly when the running match's configuration is online.
  GameMode current_mode() const { return _config.online_server ? GameMode::MULTIPLAYER : GameMode::SINGLEPLAYER; }
  // The running match's configuration; empty between matches.
  const MatchConfig& match_config() const override { return _config; }
  bool match_active() const override { return _active; }
  // The match stops taking the player's actions (a surrender, a playback
  // left); its end then comes by the usual signals.
  void stop_match() override { _active = false; }
  // The round the match is in, as its model counts it (the duel's, the story
  // battle's or the royale's); online the fights the server has ended; 0
  // before the first round opens.
  int match_round() const override;
  // A story battle: fixed boards, objectives, no shop but its own tavern.
  bool is_story_battle() const { return _active && _config.story_battle; }
  // It has a story tavern (a campaign hero and offers).
  bool is_story_tavern() const;
  // The outcome of the last story battle, from its end until the next match starts.
  const std::optional<StoryReport>& story_report() const;
  // The heroes taken in this match (the draft shows them taken).
  const std::vector<std::string>& picked_heroes() const { return _picked_heroes; }
  // The rating changes the last online match over reported; none before.
  const std::vector<Dict>& last_rating_changes() const;
  // The opponent as the server's last buy state summed it up.
  int opponent_gold_edge() const;
  bool opponent_tavern_early() const;

  MatchStats* match_stats() const { return _match_stats; }
  // The id the local history records this match under: the offline entry
  // this run started, or the online room; "" for a match it does not record.
  std::string history_key() const { return _config.online_server ? _config.room_id : _recorded_match_key; }
  PhaseTimer* phase_timer() const { return _phase_timer; }
  DuelBot* ai_controller() const override;
  // A royale's opponent of the round; the royale owns it.
  void set_ai_controller(DuelBot* bot) override;

  // The seed of the running match: the configuration's, or a random one when
  // it gives none. The pool draws, the hero shuffle, the fight seeds and the
  // duel bot's generator come from streams derived from it.
  uint64_t match_seed() const override { return _seed; }
  // The match model of a local duel: both seats change only through its
  // commands, the duel bot's (seat 1) through its seat player and the
  // player's (seat 0) through the local seat, which carries out the
  // screen's intents. None before the first buy phase (a story battle's
  // opens at its start with the fixed boards), online or in a replay (an
  // online match played back). In an offline royale the model is the royale's and
  // only the local seat is here (match_model() is none).
  const MatchModel* match_model() const;
  // The bots' tuning tables of the matches this lifecycle starts: the
  // packaged files (a patch pack's where it has them), read at the first ask.
  std::shared_ptr<const BotTuning> bot_tuning() override;
  const LocalSeat* local_seat() const { return _local_seat.get(); }
  // The services the local seat draws on (the program's match services).
  void set_local_seat_services(LocalSeatServices services) { _seat_services = services; }
  // Carries out one of the screen's intents on the local seat: "" or the refusal code.
  std::string seat_intent(const std::string& intent, const Dict& payload);
  // A uniform whole number in [lo, hi] from the match's hero stream (the
  // draft's shuffle and its random pick).
  int64_t hero_pick(int64_t lo, int64_t hi) { return _hero_rng.randi_range(lo, hi); }
  // Where a match given no seed takes its seed from: the program's generator;
  // entropy when none.
  void set_seed_source(RandomSource* random) { _seed_source = random; }

  // The configuration of the running match, or of the last one after its
  // teardown (until the next start). Listeners of match_ended read what they
  // need here (a tournament's id), so none depends on running before the
  // teardown empties the configuration.
  const MatchConfig& last_match_config() const { return _last_config; }

  // ---- interfaces
  void register_game_board(MatchScreen* board);
  MatchScreen* game_board() const override;
  void start_game(const MatchConfig& config = MatchConfig{});
  void start_game(const Dict& config);
  void start_buy_phase() override;
  void force_end_buy_phase();
  void end_combat_phase();
  void on_royale_round_ready();
  bool can_resume_buy_turn() const;
  void player_resume_buy_turn();
  bool has_local_player_ended_turn() const override { return _local_player_ended_turn; }
  std::string buy_wait_text() const;
  bool is_online_match() const override { return _config.online_server; }
  // Trimmed; an empty or already recorded id is ignored.
  void record_picked_hero(const std::string& hero_id) override;
  // The online match's flow: the program connects each server message the
  // online client raises to its handlers.
  OnlineMatchFlow& online_match() { return *_online_flow; }

 Q_SIGNALS:
  void rating_changes_received(const std::vector<Dict>& changes);

 private:
  friend struct GameManagerTestAccess;

  MatchPhase _phase = MatchPhase::GAME_OVER;
  bool _active = false;

  // ---- what the mode flows ask of the match (MatchFlowHost)
  void enter_phase(MatchPhase phase) override;
  bool watch_only() const override;
  void set_local_player_ended_turn(bool ended) override { _local_player_ended_turn = ended; }
  void stop_countdown() override;
  void start_countdown(double seconds) override;
  double now_seconds() const override;
  int local_side() const override;
  void notify(const std::string& kind, const std::string& key, const std::string& fallback,
              const Dict& values = Dict::object(), double seconds = 2.0) const override;
  LocalSeat* player_seat() override { return _local_seat.get(); }
  void seat_player(std::optional<SeatPort> port) override;
  QObject* match_object() override { return this; }
  void start_combat_phase() override;
  void begin_combat() override;
  void report_rating_changes(const std::vector<Dict>& changes) override { Q_EMIT rating_changes_received(changes); }
  MatchFlowServices services() const override;

  // The match's round limit comes from its model's rules; online it is the server's.
  bool round_limit_reached() const;
  // The duel's (or story battle's) model host; none online or in a royale.
  MatchHost* host() const;
  // The rules of the model the local seat plays on; none online.
  const GameRules* match_rules() const;
  int fatigue_of_round(int round) const;
  // The model whose rules end the rounds (the duel's, the royale's); none online.
  const MatchModel* round_model() const;
  bool royale_active() const;
  bool royale_awaiting() const;
  // The duel's model, with the story battle's part when the match is one.
  void open_duel_model();

  LocalSeatServices seat_services() const;
  bool decide_draft() const;
  void apply_preselected_heroes();
  bool select_configured_hero(bool is_player, const std::string& hero_id);
  void continue_end_turn(QObject* screen);
  void fill_hero_pool();

  void on_game_over(bool won);
  void send_offline_summary(bool won, const std::string& recorded_key);
  void on_match_ended();
  void on_phase_timeout();

  QPointer<EventBus> _bus;
  QPointer<PlayerState> _player;
  std::shared_ptr<const BotTuning> _bot_tuning;
  QPointer<HeroManager> _heroes;
  QPointer<ShopController> _shop;
  const CardDatabase* _cards = nullptr;
  HeroDatabase* _hero_db = nullptr;
  const FactionDatabase* _factions = nullptr;
  MatchRulesSource _rules_source;
  const I18nManager* _i18n = nullptr;
  class DuelFight;
  class DriverLifecycle;
  std::unique_ptr<DriverLifecycle> _driver_lifecycle;  // the driver's view of this match
  class ShopRerolls;
  std::unique_ptr<ShopRerolls> _shop_stats;  // the shop's view of this match's statistics
  class SeatLinks;
  std::unique_ptr<SeatLinks> _seat_links;  // the shared links' view of this match
  std::weak_ptr<MatchLinks> _links;        // the record fill_match_links filled
  FightDriver* _fights = nullptr;
  class DriverFights;
  std::unique_ptr<DriverFights> _driver_fights;  // wire_combat_driver's
  WatchMode* _watch = nullptr;
  MatchHistoryLog* _history = nullptr;
  MatchAccount* _account = nullptr;
  OfflineMatchReport* _offline_reports = nullptr;
  MatchNotices* _notices = nullptr;

  PhaseTimer* _phase_timer = nullptr;
  QPointer<MatchStats> _match_stats;
  QPointer<DuelBot> _ai_controller;
  MatchScreen* _board = nullptr;
  QPointer<QObject> _board_object;

  uint64_t _seed = 0;
  std::unique_ptr<LocalSeat> _local_seat;  // goes before the model
  LocalSeatServices _seat_services;
  QPointer<CombatController> _driver;
  DetRng _fight_rng;
  DetRng _hero_rng;
  RandomSource* _seed_source = nullptr;
  MatchConfig _config;
  std::vector<std::string> _picked_heroes;
  MatchConfig _last_config;
  std::optional<bool> _last_result;
  std::string _recorded_match_key;  // the history entry this run recorded for the match
  bool _local_player_ended_turn = false;
  bool _combat_starting = false;

  std::unique_ptr<LocalDuelFlow> _duel_flow;
  std::unique_ptr<StoryBattleFlow> _story_flow;
  std::unique_ptr<OnlineMatchFlow> _online_flow;
  std::unique_ptr<OfflineRoyaleFlow> _royale_flow;

  std::unique_ptr<FrameWaits> _waits;  // frame-polled, dropped whole at the teardown
  QPointer<FrameClock> _frames;
};
