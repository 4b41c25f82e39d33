#pragma once
// The waits that pace a fight on the match screen, on the screen's frame
// clock: a wait in seconds or frames, a wait until a striking card has landed
// back in its slot, the effect hold (how long the effects started so far keep
// running, which holds the next phase change), the throttle of repeated
// titles, the short gap between the shots of one volley, and when a flying
// effect lands on its target.
#include <QPointer>
#include <algorithm>
#include <functional>
#include <map>
#include <string>

class CardUI;
class FrameClock;
class QObject;

class CombatPacer {
 public:
  using Done = std::function<void()>;
  static constexpr double PHASE_FX_HOLD_SEC = 0.9;
  static constexpr double VOLLEY_GAP_SEC = 0.12;
  static constexpr double VOLLEY_WINDOW_SEC = 0.6;
  static constexpr double TITLE_THROTTLE_SEC = 0.9;

  // context: the object the waits belong to (they end with it); clock: the
  // frame clock of the screen shown now, none when it has none.
  CombatPacer(QObject* context, std::function<FrameClock*()> clock) : _context(context), _clock(std::move(clock)) {}

  double now() const;
  // Without a clock to wait on the fight goes on at once rather than stall.
  void after_sec(double seconds, Done fn);
  void after_frames(int frames, Done fn);
  // At most frames_left frames while the card is in its melee flight.
  void until_landed(QPointer<CardUI> card, int frames_left, Done fn);

  // The effect hold: a visible effect keeps the next phase change back for a while.
  void extend_hold() { _hold_until = std::max(_hold_until, now() + PHASE_FX_HOLD_SEC); }
  double hold_left() const { return std::max(0.0, _hold_until - now()); }
  // Whether a title of this key was shown just now; notes it as shown when not.
  bool throttled(const std::string& key);
  // The wait after a shot: its travel, or the volley's gap when the same
  // source fires the same effect again at once.
  double flight_wait(int source_uid, const std::string& effect_name, double travel);
  void expect_landing(int target_uid, double seconds) { _landing_due[target_uid] = now() + seconds; }
  // Seconds until a flight at the unit lands; 0 or less when none is on its way.
  double landing_wait(int target_uid) const;

 private:
  QObject* _context;
  std::function<FrameClock*()> _clock;
  double _hold_until = 0;
  std::map<std::string, double> _titles;
  int _last_flight_source = -1;
  std::string _last_flight_effect;
  double _last_flight_at = -1e9;
  std::map<int, double> _landing_due;  // target uid -> time
};
