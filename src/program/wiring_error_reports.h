#pragma once
// The error reports as the program runs them: sent to the game server
// through its client (the feedback form's sender too), with the session's
// notes: the window asked to close, the program paused and resumed (with the
// match's phase), the online connection lost, a match resumed or its resume
// failed. Off with --no-error-reports; a headless run sends them only with
// --error-reports after "--".
#include <QObject>
#include <memory>
#include <string>
#include <vector>

class ErrorReports;
class Features;
class FrameClock;
class GameVersion;
class OnlineClient;
class PhaseFlowServices;
class QWidget;
class ServerAPI;
class ServerPostSender;

class ProgramErrorReports {
 public:
  struct Setup {
    ServerAPI& server;
    GameVersion& version;
    FrameClock& frames;
    QWidget& window;
    PhaseFlowServices& match;
    const Features& features;
    const std::vector<std::string>& args;
    bool headless = false;
  };
  explicit ProgramErrorReports(const Setup& setup);
  ~ProgramErrorReports();

  ErrorReports& reports() { return *_reports; }
  ServerPostSender& posts() { return *_posts; }
  // The online client's losses and resumes become notes of the session.
  void watch_online(OnlineClient& online);
  // The session ends cleanly before the services the reports read go.
  void stop();

 private:
  PhaseFlowServices& _match;
  std::unique_ptr<ServerPostSender> _posts;
  std::unique_ptr<ErrorReports> _reports;
  std::unique_ptr<QObject> _window_watch;
};
