#pragma once
// An offline battle royale: the local player (seat 0) among 1 to 99 bots on
// the one match model. Every round all living seats are paired (a ghost copy
// for an odd seat out); the player's pair is the focus fight, fought live by
// whoever owns the screen (or a test's stand-in), the other pairs are side
// fights on worker tasks. At the round end the side results are applied,
// then fatigue, then deaths, then the finish checks; after the player's
// defeat the bots play on headless to the last one (the play-out).
//
// The parts: the round's pairs and ghosts (RoyaleRoundPairs), the bots and
// their buy turns (RoyaleBotBuys), the fight log (RoyaleMatchLog) and the
// side fights (SideFights); this class runs the rounds and the play-out.
//
// No event loop: the owner calls tick() once per frame. Asynchronous steps
// (background buys, early side fights, the round end, the play-out) advance
// there and stop when their generation counter has moved on. Every draw comes
// from the match seed: the model's streams and the royale's own generator.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/task_pool.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/fight_run.h"
#include "model/combat/det_rng.h"
#include "model/match/match_host.h"
#include "model/match/match_model.h"
#include "model/royale/royale_bot_buys.h"
#include "model/royale/royale_config.h"
#include "model/royale/royale_match_log.h"
#include "model/royale/royale_pairing.h"
#include "model/royale/royale_round_pairs.h"
#include "model/royale/royale_standings_source.h"
#include "model/royale/side_fights.h"

class I18nManager;

// Test seam: the royale's clocks; the steady clock and the wall clock when none is given.
struct RoyaleClocks {
  virtual ~RoyaleClocks() = default;
  virtual int64_t usec_now() = 0;  // monotonic; decides only where work yields
  virtual int64_t unix_now() = 0;  // seconds; names the archived fight log
};

struct RoyaleEnv {
  TaskPool* pool = nullptr;  // none: a synchronous pool of the royale's own
  int cores = 1;             // the device's processor count
  bool mobile = false;
  bool cooperative = false;  // no threads: side fights in slices on the caller's thread
  RoyaleClocks* clocks = nullptr;       // test seam
  std::string user_data;                // the fight logs go here; empty: none are written
  const I18nManager* i18n = nullptr;
};

// The live fight's seats as the driver begins it: side a the player.
struct FocusFight {
  bool valid = false;
  RoyaleSeat seat_a;
  RoyaleSeat seat_b;
  int64_t seed = 0;
  bool is_ghost = false;
  std::string opponent_id;  // the bot, or the ghost's source
  bool opponent_fell = false;  // the bot's hero fell in the live fight
};

// How the live fight ended, as the driver saw it: the moves it sent. A fight
// the model hosts and that is over needs none; one still running is played
// out with these as the player's moves, the host's for the opponent.
struct LiveFightEnd {
  std::vector<CombatActionRecord> actions;
  // The fingerprint the driver computed of its own events, when it has one;
  // the record keeps the re-simulation's.
  std::string fingerprint;

  // A finished headless run of the focus seats, as a stand-in for the screen.
  static LiveFightEnd from_run(const FightRun& run);
};

struct RoyaleFinale {
  bool empty = true;
  std::string winner;
  std::string winner_hero;
  std::string winner_faction;
  int rounds = 0;
  std::vector<std::pair<std::string, int>> top;  // name, place
  Dict to_dict() const;
};

class OfflineRoyale : public RoyaleStandingsSource {
 public:
  static constexpr int PLAYER_SEAT = RoyaleBotBuys::PLAYER_SEAT;
  static constexpr const char* PLAYER_ID = RoyaleBotBuys::PLAYER_ID;
  static constexpr int64_t BACKGROUND_BUY_BUDGET_USEC = RoyaleBotBuys::BACKGROUND_BUY_BUDGET_USEC;
  static constexpr int PLAYOUT_MAX_ROUNDS = 200;

  OfflineRoyale(RoyaleConfig config, MatchCatalogs catalogs, RoyaleEnv env);
  ~OfflineRoyale() override;
  OfflineRoyale(const OfflineRoyale&) = delete;
  OfflineRoyale& operator=(const OfflineRoyale&) = delete;

  // The royale owns its match: its host opens, settles and closes the rounds.
  MatchHost& host() { return *_host; }
  const MatchModel& model() const { return *_model; }
  const RoyaleConfig& config() const { return _config; }
  int lobby_size() const { return _config.lobby_size; }
  uint64_t match_seed() const { return _seed; }

  // ---- one frame of background work (buys, early fights, round end, play-out)
  void tick();
  // Blocks until a running side-fight task is done (nothing when none runs):
  // for headless drivers between ticks, never on the screen's thread.
  void wait_for_tasks();

  // ---- the player on a screen (seat 0, played through its commands)
  // The player's turn on the model is over (their buying happened on the screen).
  void end_player_turn();
  // The live fight's seats as the driver began it (after the end-of-turn
  // board steps): the focus record keeps these, so its re-simulation replays
  // what was fought. Nothing without a focus fight.
  void set_live_focus_seats(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b);
  // What the openings of the player's rounds did on its board (the round's
  // start, the passives) since the last call, for the screen to show.
  std::vector<Dict> take_player_opening_events();
  // What the closing of the player's buy phase (its turn's end) did on its board.
  std::vector<Dict> take_player_closing_events();
  // What the same closing did on another seat's board (the opponent the screen shows).
  std::vector<Dict> closing_events_of(int seat) const { return _closing.seat_combat_events(seat); }

  // ---- hand-offs of the match flow
  // The player's opponent takes its turn (after its think delay on screen).
  void take_focus_bot_turn();
  // Every bot takes its turn now (the player ended the turn, or combat starts).
  void ensure_all_buys_complete();
  // With the model in the combat phase: the focus seats from the state the
  // fight begins with, and the round's side fights. False otherwise.
  bool start_combat();
  const FocusFight& focus_fight() const { return _focus; }
  // ---- the live fight, hosted by the match model from start_combat on
  // The opening of the live fight (its first events), once; empty after.
  Outcome take_live_opening();
  // The opponent's move (a bot or a ghost, played by the host) when its side
  // is to move: the bot's decision, or a time-out when it has none the fight takes.
  Outcome host_fight_move();
  // The live fight's bot decision for the side to move (either side): a headless player's move.
  std::optional<CombatAction> bot_move_now() const { return live_bot_move(); }
  // Records the live fight and settles it from the model's fight. True: the round end runs now (or as
  // soon as the side fights are done) and the next buy phase waits for it;
  // false: the early-buy rule holds and the player's next buy phase is open.
  bool end_focus_fight(const LiveFightEnd& end);
  // The round's opponent fell in the live fight: the standings show it out at
  // once (the fight's settlement makes it the model's). Nothing for a ghost
  // or without a live fight.
  void on_focus_opponent_killed();
  bool awaiting_round_end() const { return _awaiting_round_end; }
  // [done, total] while the round end waits, else [0, 0].
  std::pair<int, int> side_fights_status() const;
  bool playout_running() const { return _playout_running; }
  bool finished() const { return _finished; }

  // ---- reading
  bool is_active() const override { return _active; }
  std::vector<Dict> get_standings() const override;
  std::vector<Dict> get_opponent_roster() const;
  std::vector<Dict> get_fights_for_round(int round_i = -1) const override;
  int round_index() const override { return _round_index; }
  std::string opponent_display_name() const override;
  int living_count() const;
  int bot_count() const { return static_cast<int>(_bots->size()); }
  int player_place() const { return _player_place; }
  // A seat's final place once it is out (or the match is over): every seat
  // its own place; 0 while it plays.
  int place_of(const std::string& participant_id) const;
  const RoyaleFinale& finale() const { return _finale; }
  const std::vector<Dict>& fight_log() const { return _records.records(); }
  const std::vector<RoyalePair>& current_pairs() const { return _pairs.pairs(); }
  const std::string& current_opponent_id() const { return _pairs.opponent_id(); }
  bool focus_is_ghost() const { return _pairs.focus_is_ghost(); }
  const std::string& focus_ghost_source_id() const { return _pairs.ghost_source_id(); }
  // The whole fight log document (compact JSON when dumped).
  Dict log_document() const;
  std::string archive_path() const { return _records.archive_path(); }
  std::string participant_id(int seat) const;
  int seat_of(const std::string& participant_id) const;
  std::string display_name(const std::string& participant_id) const;
  // What a bot knows of its rivals this round: its opponent's board, then the
  // strongest other board; empty for anything but a living bot.
  std::vector<GiantProfile> rivals_of(const std::string& participant_id) const { return _bots->rivals_of(participant_id); }
  // The early-buy rule for the round just fought.
  bool early_buy_allowed() const;

  Signal<int, int> playout_progress;  // living bots, round number
  Signal<Dict> playout_finished;      // the finale
  Signal<bool> game_over;             // the player's match ended: won or not
  Signal<int, std::string> round_opened;  // round number (from 1), the opponent's name (untranslated)
  Signal<int> round_limit_ended;          // the player's place at the round limit

 private:
  SeatState const& seat_state(int seat) const { return _model->seat(seat); }
  const RoyaleBot* bot(const std::string& id) const { return _bots->bot(id); }
  // A seat the live fight felled stays in the model until the round's end; the royale counts it out at once.
  bool seat_alive(int seat) const { return _model->seat(seat).alive && _model->seat(seat).hero.hp > 0; }
  bool player_alive() const;
  int living_bots() const;
  std::vector<std::string> living_ids() const;
  std::vector<int> living_seats() const;  // the player while alive, then the living bots
  std::string ghost_text(const std::string& source_id) const;
  RoyaleSeat seat_for(const std::string& participant_id, bool as_ghost) const;
  // How a side fight's side is played and named (as seat_for names it).
  SideSeat side_seat(const std::string& participant_id, bool as_ghost) const;
  // The pair's side fight, issued by the match model; none when it issues none.
  std::optional<SideRun> make_run(const RoyalePair& pair);

  void pair_round();
  void begin_bots_buy_round();
  void start_early_side_fights();
  void start_side_fights();
  void supersede(std::unique_ptr<SideFights>& list);
  void collect_superseded();
  void apply_side_results(SideFights& list, bool playout);
  // The bot's move for the live fight's side to move, as a headless run of its records decides it.
  std::optional<CombatAction> live_bot_move() const;
  // Plays the live fight to its end: the given moves for the player (a time-out where none fits), the host's for the opponent.
  void play_live_moves(const std::vector<CombatActionRecord>& player_moves);
  void round_end();
  void finish_match(bool is_victory);
  void playout_step();
  void finish_playout();
  void save_match_log();
  void emit_opponent();
  void keep_player_opening(const Outcome& opened);

  RoyaleConfig _config;
  MatchCatalogs _catalogs;
  RoyaleEnv _env;
  std::unique_ptr<SyncTaskPool> _own_pool;
  std::unique_ptr<MatchHost> _host;
  const MatchModel* _model = nullptr;  // the host's
  std::unique_ptr<RoyaleBotBuys> _bots;  // made with the host
  uint64_t _seed = 0;
  DetRng _rng;
  int _threads = 1;

  bool _active = false;
  bool _finished = false;
  int _round_index = 0;
  int _fought_round = 0;
  bool _awaiting_round_end = false;
  uint64_t _side_generation = 0;

  RoyaleRoundPairs _pairs{PLAYER_ID};
  FocusFight _focus;
  RoyaleMatchLog _records;

  std::unique_ptr<SideFights> _side;
  uint64_t _side_list_generation = 0;
  std::unique_ptr<SideFights> _early;
  std::vector<std::unique_ptr<SideFights>> _superseded;

  int _player_place = 0;
  RoyaleFinale _finale;
  bool _playout_running = false;
  enum class PlayoutStage { BUY, FIGHT } _playout_stage = PlayoutStage::BUY;
  int _playout_round = 0;
  size_t _playout_buy_next = 0;
  std::vector<Dict> _player_opening;
  std::vector<Dict> _player_closing;
  Outcome _closing;  // the player's end of turn, which closed the round's buying
  Outcome _live_opening;  // the live fight's start, until the screen takes it
};
