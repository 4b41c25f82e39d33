#pragma once
// The program's replays: the match recorder and local history (fed by the
// match lifecycle, the combat driver and every inbound server message), and
// the replay controller of a playback with its controls over the window,
// driving the match screen through the online client's dispatch.
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "screens/card/card_match_hooks.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/replay/replay_controls_ui.h"
#include "services/match/online_match_channel.h"
#include "services/app/replay_share.h"
#include "services/replay/local_history.h"
#include "services/replay/replay_controller.h"
#include "services/replay/replay_links.h"

class NotificationManager;
class OnlineClient;
class PhaseFlowServices;
class SceneManager;
class GameVersion;
class ProfileManager;
class FrameClock;
class I18nManager;

class ProgramReplays : public QObject,
                       public ReplayFeed,
                       public ReplayStage,
                       public WatchMode,
                       public OnlineTable,
                       public LiveViewOpener {
  Q_OBJECT
 public:
  struct Deps {
    QWidget& window;
    FrameClock& frames;
    PhaseFlowServices& match;
    OnlineClient& online;
    SceneManager& scenes;
    NotificationManager& notifications;
    GameVersion& version;
    ProfileManager& profile;
    const I18nManager* i18n = nullptr;
    std::vector<std::string> args;  // a run of a packaged test or tool script keeps its own history
    bool web = false;
  };
  explicit ProgramReplays(const Deps& deps);
  ~ProgramReplays() override;

  LocalHistory& history() { return *_history; }
  // The playback under way; none between playbacks.
  ReplayController* controller() const { return _controller; }
  ReplayControlsUI* controls() const { return _controls; }

  // return_to (a ReplayController::ReturnTo) and profile_name say where leaving the playback leads.
  bool play_file(const std::string& path, int seat = 0, int return_to = 0, const std::string& profile_name = "");
  bool play_bytes(const std::string& bytes, int seat = 0, int return_to = 0, const std::string& profile_name = "");
  // What opening a shared replay asks of the screen that asked for it (gone or hidden: nothing opens).
  std::shared_ptr<SharedReplayHost> shared_replay_host(QWidget* asking);
  // A live view of a spectated match from its start payload and the entries so far.
  bool watch_live(const Dict& started_payload, const Dict& entries);
  // The newest match of the local history, from its own seat.
  bool watch_last_match();
  // ---- LiveViewOpener: the lobby room's spectator opens the view of its match
  bool start_live(const Dict& started_payload, const Dict& entries, int seat) override;

  // ---- ReplayFeed
  bool begin_playback() override;
  void end_playback() override;
  bool begin_spectating(const Dict& started_payload) override;
  void end_spectating() override;
  void stop_spectating() override;
  void clear_spectate_buffer() override;
  bool spectating() const override;
  bool watch_only() const override;
  void dispatch(const Dict& message) override;

  // ---- WatchMode and OnlineTable: a played-back or spectated match stays passive
  bool is_online_match() const override;
  bool is_watch_only() const override { return watch_only(); }

  // ---- ReplayStage
  bool match_active() const override;
  void open_match_screen(const MatchConfig& config) override;
  void abort_combat() override;
  bool presenting() const override;
  void toast(const std::string& kind, const std::string& key, const std::string& fallback, double seconds,
             const Dict& values = Dict::object()) override;
  std::string text(const std::string& key, const std::string& fallback) const override;
  void leave_playback(int return_to, const std::string& profile_name) override;

 Q_SIGNALS:
  // Playback was left and the main menu is back; the screen it came from may take over.
  void playback_left(int return_to, const QString& profile_name);

 private:
  ReplayController* make_controller();
  void drop_controller();

  Deps _d;
  std::unique_ptr<LocalHistory> _history;
  QPointer<ReplayController> _controller;
  QPointer<ReplayControlsUI> _controls;
};
