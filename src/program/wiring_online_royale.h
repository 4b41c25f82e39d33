#pragma once
// The online battle royale as the program plays it: one royale state and its
// bot-fight worker, fed by the online client, answering the server through
// it, asking the match flow for the phase and the driver for a running
// combat, showing its notices as toasts and playing a recorded fight through
// the match screen's fight viewer. The match's player state, hero pool and
// combat driver ask it whether the server decides the falls. The fight
// viewer is the offline royale's when one is on the board, else one of its
// own on the match board. On the match board the roster lists its seats and
// a fights panel of its own lists its rounds' fights; the results screen
// shows its place and, after an elimination, watches the remaining fights.
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

#include "model/royale/royale_standings_source.h"
#include "services/match/match_links.h"
#include "services/online/online_royale_manager.h"
#include "services/online/royale_outbox.h"

class RoyaleWatchToolbar;
class Features;
class FrameClock;
class GameBoard;
class I18nManager;
class NotificationManager;
class OnlineClient;
class PhaseFlowServices;
class QWidget;
class RoyaleFightViewer;
class RoyaleFightsPanel;
class RoyaleOnScreen;
class TaskPool;

// The online royale as the match screen's roster, feed and fights panel read
// a royale (the offline one answers the same).
class OnlineRoyaleStandings : public RoyaleStandingsSource {
 public:
  explicit OnlineRoyaleStandings(OnlineRoyaleManager& royale);
  bool is_active() const override { return _royale.is_active(); }
  std::vector<Dict> get_standings() const override { return _royale.get_standings(); }
  std::vector<Dict> get_fights_for_round(int round_i = -1) const override {
    return _royale.get_fights_for_round(round_i);
  }
  int round_index() const override { return _royale.round_index(); }
  std::string opponent_display_name() const override { return _royale.get_opponent_display_name(); }

 private:
  OnlineRoyaleManager& _royale;
};

class ProgramOnlineRoyale : public RoyaleOutbox,
                            public OnlineRoyaleMatch,
                            public OnlineFightViewer,
                            public OnlineRoyaleFalls {
 public:
  struct Deps {
    OnlineClient& online;
    PhaseFlowServices& match;
    RoyaleOnScreen& screen;
    NotificationManager& notifications;
    FrameClock& frames;
    const I18nManager* i18n;
    const Features& features;
    bool threaded;  // tests run the bot fights on the calling thread
  };
  explicit ProgramOnlineRoyale(const Deps& deps);
  ~ProgramOnlineRoyale() override;
  ProgramOnlineRoyale(const ProgramOnlineRoyale&) = delete;
  ProgramOnlineRoyale& operator=(const ProgramOnlineRoyale&) = delete;

  OnlineRoyaleManager& manager() { return *_manager; }
  RoyaleStandingsSource& standings() { return *_standings; }

  // A new match board: its roster follows this royale too.
  void attach_board(GameBoard* board);
  // The fights panel on the current board; null until a royale was followed there.
  RoyaleFightsPanel* fights_panel() const;
  // (place, seats) once the server placed the local player; (0, 0) before.
  std::pair<int, int> player_place() const;
  // After the player's elimination, while the royale goes on and its panel is up.
  bool can_watch_remaining() const;
  // The results step aside: a toolbar reopens the fights panel or goes back
  // (the panel closes, a watch stops, back() shows the results again); the
  // royale's end goes back by itself.
  void watch_remaining(std::function<void()> back);

  // RoyaleOutbox
  void get_fight_log(const std::string& fight_id) override;
  void send_bot_fight_result(const Dict& payload) override;
  // OnlineRoyaleMatch
  bool buy_phase() const override;
  bool combat_running() const override;
  std::string configured_mode() const override;
  void alert(const std::string& key, const std::string& text, double seconds) override;
  // OnlineFightViewer
  void watch_record(const Dict& record, int view_side, std::function<void(Outcome)> done) override;
  bool is_watching() const override;
  void stop_watching() override;
  // OnlineRoyaleFalls
  bool online_royale_active() const override { return _manager->is_active(); }
  bool waiting_for_fights() const override { return _manager->waiting_for_fights(); }
  bool fight_watching() const override;
  void stop_fight_watch() override { _manager->stop_watching(); }
  void take_result(const Dict& payload) override { _manager->take_result(payload); }

 private:
  class ViewerParts;
  class PanelParts;
  // The viewer on the current match board; null without one.
  RoyaleFightViewer* viewer();
  // The panel and its opener on the board while this royale is followed.
  void show_on_board();
  // The local match is over: the opener and the rail leave the board to the results.
  void leave_board();
  void leave_watch_mode();

  OnlineClient& _online;
  PhaseFlowServices& _match;
  RoyaleOnScreen& _screen;
  NotificationManager& _notifications;
  const I18nManager* _i18n;
  std::unique_ptr<TaskPool> _pool;
  std::unique_ptr<OnlineRoyaleManager> _manager;
  std::unique_ptr<OnlineRoyaleStandings> _standings;
  QMetaObject::Connection _presented;
  std::unique_ptr<ViewerParts> _parts;
  QPointer<RoyaleFightViewer> _own_viewer;  // a child of the board it plays on
  std::unique_ptr<PanelParts> _panel_parts;
  QPointer<RoyaleFightsPanel> _panel;         // a child of the board it lists on
  QPointer<RoyaleWatchToolbar> _watch_toolbar;
  std::function<void()> _back_to_results;
};
