/*
 * Starts a probe in the page once, then polls its answer from the frame tick until it is done or
 * the waits run out, and finally judges the quota.
 */
#include "services/app/web_storage_guard.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"

WebStorageGuard::WebStorageGuard(bool web, WebBridge* bridge, const Clock& clock, FrameClock& frames,
                                 std::function<void(double)> warn, QObject* parent)
    : QObject(parent), _web(web), _bridge(bridge), _clock(clock), _warn(std::move(warn)) {
  connect(&frames, &FrameClock::ticked, this, [this](double) { on_frame(); });
}

void WebStorageGuard::check(QObject* host) {
  if (!_web || !_bridge || _started) return;
  // Set for good, unlike the running flag, so a later call cannot start a second probe.
  _started = true;
  _running = true;
  _host = host;
  _waits = 0;
  _next_wait = _clock.now_seconds() + WAIT_SEC;
  _bridge->call(PROBE_FUNCTION, false);
}

void WebStorageGuard::on_frame() {
  if (!_running) return;
  if (!_host) {  // the menu went away: nothing more is done
    _running = false;
    return;
  }
  if (_clock.now_seconds() < _next_wait) return;
  ++_waits;
  // Stepping from the due time rather than from now makes 40 waits of 0.25 s about 10 s.
  _next_wait += WAIT_SEC;
  const QJsonObject state = QJsonDocument::fromJson(_bridge->read_json(STATE_OBJECT).toUtf8()).object();
  if (state.value("done").toBool() || _waits >= MAX_WAITS) finish();
}

void WebStorageGuard::finish() {
  _running = false;
  const QJsonObject state = QJsonDocument::fromJson(_bridge->read_json(STATE_OBJECT).toUtf8()).object();
  const double quota = state.value("quota").toDouble(0.0);
  // A quota that is missing or unreadable counts as 0 and gives no warning.
  if (quota > 0.0 && quota < static_cast<double>(PRIVATE_QUOTA_BYTES) && _warn) _warn(WARNING_SEC);
}
