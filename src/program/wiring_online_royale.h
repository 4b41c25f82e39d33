#pragma once
// The online battle royale as the program plays it: one royale state and its
// bot-fight worker, fed by the online client, answering the server through
// it, asking the match flow for the phase and the driver for a running
// combat, showing its notices as toasts and playing a recorded fight through
// the match screen's fight viewer. The match's player state, hero pool and
// combat driver ask it whether the server decides the falls. The fight
// viewer is the offline royale's when one is on the board, else one of its
// own on the match board.
#include <QMetaObject>
#include <QPointer>
#include <memory>

#include "model/royale/royale_standings_source.h"
#include "services/match/match_links.h"
#include "services/online/online_royale_manager.h"
#include "services/online/royale_outbox.h"

class Features;
class FrameClock;
class I18nManager;
class NotificationManager;
class OnlineClient;
class PhaseFlowServices;
class RoyaleFightViewer;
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

 private:
  class ViewerParts;
  // The viewer on the current match board; null without one.
  RoyaleFightViewer* viewer();

  OnlineClient& _online;
  PhaseFlowServices& _match;
  RoyaleOnScreen& _screen;
  NotificationManager& _notifications;
  std::unique_ptr<TaskPool> _pool;
  std::unique_ptr<OnlineRoyaleManager> _manager;
  std::unique_ptr<OnlineRoyaleStandings> _standings;
  QMetaObject::Connection _presented;
  std::unique_ptr<ViewerParts> _parts;
  QPointer<RoyaleFightViewer> _own_viewer;  // a child of the board it plays on
};
