#pragma once
// The offline battle royale on the match screen: the program's one owner of
// the running OfflineRoyale, wired into the match flow's royale links. The
// player plays seat 0 of the royale's match model through the local seat, as
// in a duel (the draft's pick is its choose-hero command); every bot buys on
// the same model. Each round the player's opponent (or the ghost of a seat) is
// shown in the enemy zone, the driver fights the live fight on the pair's
// seed with the opponent's moves from the bots' policy, and the record keeps
// the seats the driver began with. The side fights run on worker tasks; the
// round end, fatigue and deaths come from the royale, and the screen's
// player follows the seat's hit points. The fight viewer plays any recorded
// fight of the match on the board.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/bots/royale_fight_sim.h"
#include "screens/table/results_epilogue.h"
#include "services/app/content_scope.h"
#include "services/match/combat_driver_links.h"
#include "services/match/game_manager_links.h"
#include "services/match/match_links.h"

class AIController;
class CardDropZone;
class FrameClock;
class GameBoard;
class OfflineRoyale;
class PhaseFlowServices;
struct OfflineRoyaleRound;
class RoyaleFightViewer;
class RoyaleFightsPanel;
class RoyaleWatchToolbar;
class TaskPool;
struct MatchConfig;

class RoyaleOnScreen : public QObject, public RoyaleRounds, public HostedFight, public OfflineRoyaleFalls {
  Q_OBJECT
 public:
  static constexpr double FOCUS_THINK_SEC = 1.0;
  static constexpr const char* FOCUS_BOT_NAME = "RoyaleFocusBot";
  static constexpr const char* GHOST_BANNER_NAME = "GhostOpponentBanner";
  static constexpr double ROUND_TOAST_SEC = 1.6;
  static constexpr double ROUND_LIMIT_ALERT_SEC = 3.0;

  struct Options {
    bool mobile = false;
    int cores = 0;          // 0: the machine's
    bool threaded = true;   // tests fight the side fights on the calling thread
    std::string user_data;  // where the fight logs go; empty: none are written
  };

  RoyaleOnScreen(PhaseFlowServices& match, FrameClock& frames, Options options, QObject* parent = nullptr);
  ~RoyaleOnScreen() override;

  OfflineRoyale* royale() const { return _royale.get(); }
  // (place, seats) once the player's royale has ended; (0, 0) before.
  std::pair<int, int> player_place() const;
  RoyaleFightViewer* viewer() const;
  RoyaleFightsPanel* fights_panel() const;
  // Opens the fights panel of the current round on the match screen.
  void open_fights_panel();
  // After the player's defeat: fights are left to watch (the log is not empty).
  bool can_watch_remaining() const;
  // The results step aside: a toolbar at the top reopens the fights panel or
  // goes back (the panel closes, a viewing stops, back() shows the results).
  void watch_remaining(std::function<void()> back);
  bool active() const override;
  bool watching() const override;
  // Where the play-out's finale lines go in the results screen's own layout
  // (none, or its answer false: the results are not up, the lines stand on the board).
  void set_results_epilogue(ResultsEpilogue* epilogue) { _epilogue = epilogue; }

  // ---- the match flow's hand-offs (RoyaleRounds)
  void setup_match(const MatchConfig& config) override;
  void on_buy_phase_started() override;
  void complete_bot_buys() override;
  void prepare_combat() override;
  bool handle_combat_ended() override;
  void clear(bool keep_playout) override;
  bool awaiting_round_end() const override;
  std::pair<int, int> fights_status() const override;
  std::optional<SeatPort> player_port() override;
  const MatchModel* match() const override;
  std::vector<Dict> take_opening_events() override;
  std::vector<Dict> take_closing_events() override;
  void stop_watching() override;
  // The live fight, hosted by the royale's model: the driver shows it, sends
  // the player's picks through the model and asks the royale for the opponent's moves.
  HostedFight* live_fight() override { return live_match_fight() ? this : nullptr; }
  MatchHost* fight_host() override;
  int seat_of_side(int side) const override;
  bool take_started_fight(std::vector<Dict>& events) override;
  bool host_plays(int side) const override;
  bool host_move(std::vector<Dict>& events) override;
  // ---- what the player state and the hero pool ask of the royale (OfflineRoyaleFalls)
  bool offline_royale_active() const override { return active(); }
  void focus_opponent_killed() override;

  // Puts the player's opponent of the round (or the ghost's source) on the board.
  void show_focus_pair();

  // The results screen's play-out line: the bots still playing on after the
  // player's fall, then the finale; "" before the player's royale is over.
  std::string results_line() const;

  // The royale's round as the match screen's round banner names it.
  OfflineRoyaleRound* round_source() const;
  // The opponent of the player's current round in the player's language; ""
  // outside an active royale.
  std::string opponent_name() const;
  // The royale's seats (its bots and the player); 0 without a royale.
  int seat_count() const;

 Q_SIGNALS:
  // The play-out's end: its finale (winner, rounds, first places).
  void playout_finished(const Dict& finale);

 private:
  // The royale's live fight while the model holds it.
  const MatchFight* live_match_fight() const;
  // The catalogues and texts of the match services this royale plays on.
  ContentRefs content() const;
  void wire_links();
  void tick();
  void attach_board();
  void detach_board();
  void follow_seat_hp();
  void on_royale_game_over(bool won);
  // The play-out's winner and first places, on the results screen.
  void show_finale(const Dict& finale);
  std::string finale_text(const Dict& finale) const;
  void show_results_line();
  // The toast of a new round: its number and the opponent.
  void announce_round(const std::pair<int, std::string>& next);
  std::string round_limit_text() const;
  // The banner over the board while the player's opponent is a ghost copy.
  void update_ghost_banner();

  // What the screen's parts read of this royale: the fight viewer, the fights panel and the round banner.
  class ScreenParts;
  friend class ScreenParts;

  PhaseFlowServices& _match;
  std::unique_ptr<ScreenParts> _parts;
  FrameClock& _frames;
  Options _options;
  std::unique_ptr<TaskPool> _pool;
  std::unique_ptr<OfflineRoyale> _royale;
  // A finished match's royale that still plays out its bots (no screen).
  std::unique_ptr<OfflineRoyale> _playing_out;
  QPointer<AIController> _focus_bot;
  QPointer<GameBoard> _board;
  QPointer<RoyaleFightViewer> _viewer;
  QPointer<RoyaleFightsPanel> _panel;
  QPointer<RoyaleWatchToolbar> _watch_toolbar;
  bool _round_pending = false;  // the live fight is over; the round end is awaited
  double _focus_turn_due = -1.0;
  bool _ending = false;
  ResultsEpilogue* _epilogue = nullptr;
  std::pair<int, std::string> _announce{0, ""};  // the next round and its opponent, shown with its buy phase
  bool _ended_at_round_limit = false;
};
