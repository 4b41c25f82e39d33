#pragma once
// The combat driver's event queue: every event of a fight is presented, one
// at a time and strictly in order, and applied only once it has been shown.
// The driver's teardown raises its generation; a playback that sees the
// generation it started in gone stops, and the rest of its queue is dropped.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/dict.h"

class CombatBoard;

class EventPlayback {
 public:
  // The marker an online fight queues when the screen is to adopt the server's last state.
  static constexpr const char* RESYNC_EVENT = "client_resync";

  // What the queue reads of its driver and tells it.
  struct Hooks {
    std::function<int()> generation;              // the driver's generation now
    std::function<CombatBoard*()> presenter;      // none: an event applies at once
    std::function<void(const Dict&)> apply;       // an event has been shown
    std::function<void()> resync;                 // the resync marker came up
    std::function<void()> stopped;                // the queue stopped playing
    std::function<void(int generation)> drained;  // after stopped: the queue ran dry in that generation
  };

  explicit EventPlayback(Hooks hooks) : _hooks(std::move(hooks)) {}

  // Appends the events (objects only) and starts the playback when it is not running.
  void enqueue(const std::vector<Dict>& events);
  // Drops the queue and whatever is being shown (a teardown).
  void drop();
  bool playing() const { return _playing; }

 private:
  void play_next();
  void on_presented(int playback, const Dict& event);
  void stop();

  Hooks _hooks;
  std::deque<Dict> _pending;
  bool _playing = false;
  int _playback_id = 0;
  int _generation = 0;  // the driver's, when this playback started
  bool _in_present_call = false;
  bool _presented_now = false;
  // A presenter may answer from a posted call after the queue is gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
