#pragma once
// Plays a replay file, or a spectated match as it arrives, on the ordinary
// match screen: the recorded messages go one by one through the online
// client's dispatch, exactly as live ones, so nothing is simulated again.
// The pump runs on the frame clock: it waits for each fight's presentation
// (at most 20 s of real time), paces buy-phase messages by their recorded
// times on the real clock, and answers the controls (pause, speeds, steps,
// round jumps, side switch, restart, exit). Every jump, restart and exit
// raises the generation, so work of an older one stops at its next check.
// The frame clock's time scale carries the speed in file playback.
#include <QMetaObject>
#include <QObject>
#include <array>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/replay/replay_player.h"
#include "services/replay/replay_links.h"

class Clock;
class FrameClock;

class ReplayController : public QObject {
  Q_OBJECT
 public:
  static constexpr double BUY_PAUSE_MIN = 0.15;
  static constexpr double BUY_PAUSE_MAX = 1.5;
  static constexpr std::array<double, 4> SPEEDS = {0.5, 1.0, 2.0, 4.0};
  static constexpr double PRESENTATION_LIMIT_SEC = 20.0;
  static constexpr int SKIP_BUY_PRESENTATION_FRAMES = 3;
  // Frames after a dispatch before an idle presentation ends the wait: the
  // screen queues what it shows at the end of the frame.
  static constexpr int IDLE_CHECK_FRAMES = 2;
  static constexpr double ERROR_TOAST_SEC = 4.0;
  static constexpr double IN_MATCH_TOAST_SEC = 3.0;
  static constexpr double FINALE_TOAST_SEC = 8.0;
  enum ReturnTo { MAIN_MENU = 0, PROFILE = 1, LOBBY = 2, FRIENDS = 3 };

  struct Deps {
    FrameClock& frames;
    ReplayFeed& feed;
    ReplayStage& stage;
    ReplayControlsView* controls = nullptr;
    std::string content_version;
    bool web = false;
  };

  explicit ReplayController(const Deps& deps, QObject* parent = nullptr);
  ~ReplayController() override;

  // The wait after a paced message recorded dt_ms before the next one.
  static double pace_seconds(int64_t dt_ms, double speed);

  bool start_file(const std::string& path, int seat = 0, ReturnTo return_to = MAIN_MENU,
                  const std::string& profile_name = "");
  bool start_bytes(const std::string& bytes, int seat = 0, ReturnTo return_to = MAIN_MENU,
                   const std::string& profile_name = "");
  bool start_live(const Dict& started_payload, const Dict& sync_entries, int seat = 0);
  void exit_playback();

  // ---- the controls' commands
  void play_pause();
  void set_speed(double mult);
  void step_forward();
  void step_back();
  void prev_round();
  void next_round();
  void seek_round(int round_number, const std::string& phase);
  void change_side(int seat);
  void set_skip_buy(bool enabled) { _skip_buy = enabled; }
  void restart();

  // ---- what the match and the online client report
  void on_presentation_idle() { _waiting = false; }
  void on_replay_finished();
  void on_spectate_entry(const Dict& entry);

  const ReplayPlayer& player() const { return _player; }
  bool running() const { return _running; }
  bool paused() const { return _paused; }
  bool ended() const { return _ended; }
  bool live() const { return _live; }
  bool waiting_for_presentation() const { return _waiting; }
  int speed_index() const { return _speed_index; }
  double speed() const { return SPEEDS[static_cast<size_t>(_speed_index)]; }
  int generation() const { return _generation; }
  ReturnTo return_to() const { return _return_to; }
  // The wait the pump is in after a paced message, 0 when none.
  double pacing_wait() const { return _pace_wait; }

 Q_SIGNALS:
  void finished();
  void exited();

 private:
  bool start_loaded(int seat, ReturnTo return_to, const std::string& profile_name);
  bool refuse_if_busy();
  void open_screen();
  void apply_time_scale();
  void on_frame();
  void pump_once();
  void dispatch(const Dict& message);
  void dispatch_all(const std::vector<Dict>& messages);
  void resume(bool keep_playing);
  void do_seek(const std::vector<Dict>& messages, bool keep_playing);
  void show_end();
  void clear_end();
  void set_paused(bool paused);
  double real_now() const;

  FrameClock& _frames;
  const Clock& _wall;
  ReplayFeed& _feed;
  ReplayStage& _stage;
  ReplayControlsView* _controls;
  bool _web;
  ReplayPlayer _player;

  ReturnTo _return_to = MAIN_MENU;
  std::string _return_profile_name;
  std::string _friend_watch_name;
  std::string _tournament_id;
  bool _running = false;
  bool _paused = false;
  int _speed_index = 1;
  bool _skip_buy = false;
  int _generation = 0;
  bool _waiting = false;
  bool _ended = false;
  bool _live = false;
  bool _friend_view = false;
  bool _tournament_view = false;
  bool _royale = false;
  int _friend_seat_lock = -1;
  int _live_delay = 0;

  // The pump's own waits, checked each frame.
  double _wait_started = 0.0;     // real seconds at the start of a presentation wait
  int _wait_frames = 0;           // frames of that wait
  double _pace_until = 0.0;       // real seconds at which the pacing wait ends
  double _pace_wait = 0.0;
  bool _pumping = false;          // the pump runs for the current generation
  QMetaObject::Connection _tick;
};
