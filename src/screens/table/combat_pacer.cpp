/*
 * Waits count down the deltas of the frame clock's ticks, and the throttle, volley and landing
 * times are read off the same clock. Frame waits and the landing wait are built on after_sec, so
 * all of them share its answer to a missing clock.
 */
#include "screens/table/combat_pacer.h"

#include <memory>

#include "screens/card/card_ui.h"
#include "services/app/frame_clock.h"

double CombatPacer::now() const {
  const FrameClock* clock = _clock();
  return clock ? clock->elapsed() : 0.0;
}

void CombatPacer::after_sec(double seconds, Done fn) {
  FrameClock* clock = _clock();
  if (seconds <= 0 || !clock) return fn();
  auto left = std::make_shared<double>(seconds);
  auto conn = std::make_shared<QMetaObject::Connection>();
  *conn = QObject::connect(clock, &FrameClock::ticked, _context, [left, conn, fn](double delta) {
    *left -= delta;
    if (*left > 1e-9) return;
    QObject::disconnect(*conn);
    fn();
  });
}

void CombatPacer::after_frames(int frames, Done fn) {
  if (frames <= 0) return fn();
  // The small amount taken off absorbs rounding, so a wait of 3 frames ends on the third
  // full-length tick, not the fourth.
  after_sec(frames * FrameClock::FRAME_SECONDS - 1e-6, std::move(fn));
}

void CombatPacer::until_landed(QPointer<CardUI> card, int frames_left, Done fn) {
  if (!card || !card->is_in_melee_flight() || frames_left <= 0) return fn();
  after_frames(1, [this, card, frames_left, fn] { until_landed(card, frames_left - 1, fn); });
}

bool CombatPacer::throttled(const std::string& key) {
  auto it = _titles.find(key);
  const double t = now();
  if (it != _titles.end() && t - it->second < TITLE_THROTTLE_SEC) return true;
  // A refused repeat does not renew the time: shown at 0, refused at 0.5, shown again at 1.0.
  _titles[key] = t;
  return false;
}

double CombatPacer::flight_wait(int source_uid, const std::string& effect_name, double travel) {
  const double t = now();
  const bool volley = source_uid == _last_flight_source && effect_name == _last_flight_effect &&
                      t - _last_flight_at < VOLLEY_WINDOW_SEC;
  _last_flight_source = source_uid;
  _last_flight_effect = effect_name;
  // Noted for each shot, so a volley lasts while its gaps stay short.
  _last_flight_at = t;
  return volley ? VOLLEY_GAP_SEC : travel;
}

double CombatPacer::landing_wait(int target_uid) const {
  auto it = _landing_due.find(target_uid);
  return it != _landing_due.end() ? it->second - now() : 0.0;
}
