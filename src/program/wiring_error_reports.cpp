/*
 * Builds the error reporting of one run and feeds it notes from Qt signals and from an event
 * filter on the window. The constructor makes the sender first, then the reports that post through
 * it, and hooks the window and the application state only when reporting is on. watch_online adds
 * the connection notes, and stop ends the reports before the window's filter goes.
 */
#include "program/wiring_error_reports.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include "core/paths.h"
#include "model/match/match_phase.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/error_reports.h"
#include "services/app/features.h"
#include "services/app/launch_stats.h"
#include "services/app/server_post_sender.h"
#include "services/match/game_manager.h"
#include "services/match/game_manager_links.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/online/online_client.h"

namespace {

// Tells the error reports when the window is asked to close.
class CloseWatch : public QObject {
 public:
  // Qt drops the filter by itself when this object is destroyed, so freeing it is enough to stop
  // watching.
  CloseWatch(QObject* watched, ErrorReports& reports) : _reports(reports) { watched->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) _reports.on_window_close();
    // The base filter returns false, so the close event still reaches the window: this only
    // observes it.
    return QObject::eventFilter(watched, event);
  }

 private:
  ErrorReports& _reports;
};

}  // namespace

ProgramErrorReports::ProgramErrorReports(const Setup& s) : _match(s.match) {
  const bool run = ErrorReports::should_run(s.args, s.headless);
  ErrorReports::Launch launch;
  // The stored launch state is opened only for a run that reports; otherwise launch keeps its
  // defaults.
  if (run) {
    LaunchStats stats(Paths::user_path(LaunchStats::STATE_PATH));
    launch = {stats.install_id(), LaunchStats::platform(), LaunchStats::channel(s.features)};
  }
  // Made even when reporting is off, because posts() hands it out. It is declared before _reports,
  // so it is destroyed after the reports that hold its pointer.
  _posts = std::make_unique<ServerPostSender>(s.server);
  _reports = std::make_unique<ErrorReports>(run, _posts.get(), &s.version, launch);
  _reports->start(&s.frames);
  if (!run) return;
  _window_watch = std::make_unique<CloseWatch>(&s.window, *_reports);
  PhaseFlowServices& match = s.match;
  ErrorReports& reports = *_reports;
  // The reports are the connection's context, so it ends with them and the captured reference is
  // not used afterwards. An inactive application matches neither test: losing the focus alone
  // notes nothing.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, _reports.get(),
                   [&reports, &match](Qt::ApplicationState state) {
                     const int phase = phase_value(match.match_links().phase());
                     if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) reports.on_app_paused(phase);
                     else if (state == Qt::ApplicationActive) reports.on_app_resumed(phase);
                   });
}

ProgramErrorReports::~ProgramErrorReports() = default;

// The reports object itself stays, so reports() still gives a valid reference after this.
void ProgramErrorReports::stop() {
  if (_reports) _reports->stop();
  _window_watch.reset();
}

void ProgramErrorReports::watch_online(OnlineClient& online) {
  ErrorReports& reports = *_reports;
  PhaseFlowServices& flow = _match;
  // Reads the phase when a signal fires, not when it is connected, so each note carries the phase
  // of that moment.
  const auto game_phase = [&flow] { return std::to_string(phase_value(flow.match_links().phase())); };
  QObject::connect(&online, &OnlineClient::connection_lost, &reports, [&reports, &flow, game_phase] {
    // No match at all counts as not active.
    const bool active = flow.match() && flow.match()->match_active();
    reports.note("online connection lost; game_phase=" + game_phase() + "; match_active=" + (active ? "true" : "false"));
  });
  QObject::connect(&online, &OnlineClient::match_resumed, &reports, [&reports](const Dict& p) {
    reports.note("online match resumed; phase=" + dict_str(p, "phase") + "; round=" + std::to_string(dict_int(p, "round")));
  });
  QObject::connect(&online, &OnlineClient::resume_failed, &reports, [&reports, game_phase](const QString& reason) {
    reports.note("online resume failed; reason=" + reason.toStdString() + "; game_phase=" + game_phase());
  });
}
