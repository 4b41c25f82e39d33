#pragma once
// The action timer of a fight's turn: how long the side to move has left,
// and the holds that stop it (a pause menu, a tutorial card, the replay of a
// hero skill). A held clock does not run out; the time it was held is not
// charged to the turn.
#include <functional>
#include <set>
#include <string>

class ActionClock {
 public:
  // now: the wall clock in seconds the timer runs on.
  explicit ActionClock(std::function<double()> now) : _now(std::move(now)) {}

  void start(double seconds);
  // Stops the timer; its length stays for the next turn's display.
  void stop();
  bool running() const { return _running; }
  double limit() const { return _limit; }
  double time_left() const;
  // The time the side to move has used of its turn.
  double turn_elapsed() const;
  // True once, on the call that finds the unheld timer run out.
  bool run_out();

  bool paused() const { return _replay_hold || !_holds.empty(); }
  void hold(const std::string& who, bool on);
  bool has_hold(const std::string& who) const { return _holds.count(who) > 0; }
  void release_all();
  // A hero skill's events are shown with the turn's clock held.
  void hold_for_skill();
  void release_skill_hold();
  // A teardown: no timer and no skill hold (the named holds stay).
  void reset();

 private:
  void apply_pause_state();

  std::function<double()> _now;
  bool _running = false;
  bool _expired = false;  // ran out; cleared by the next start or stop
  double _limit = 0.0;
  double _started_at = 0.0;
  double _paused_total = 0.0;
  double _paused_since = -1.0;
  std::set<std::string> _holds;
  bool _replay_hold = false;
};
