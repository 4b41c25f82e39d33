#pragma once
// The daily launch summary: at most once a day that this installation was
// started, at most once a day that a match was played, and the two lifetime
// milestones (the guided first match completed, a match finished), each
// posted without an account. Off on a headless run, with --no-launch-stats,
// and for runs of the packaged test and tool scripts. One send at a time: a
// call during a send is dropped; a milestone reached meanwhile goes out
// right after.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"

class FrameClock;

class LaunchSummary : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* SECTION = "launch";
  using Sender = std::function<void(const Dict& ping, std::function<void(bool accepted)> done)>;

  struct Setup {
    std::string state_path;  // launch_stats.cfg
    std::string platform, channel, client_version, content_version;
    // Today's local date as YYYY-MM-DD; none: the device's.
    std::function<std::string()> today;
    Sender sender;
  };

  // Whether a run sends summaries: not headless, no --no-launch-stats among
  // the program's or the platform's arguments, no argument naming a packaged
  // test or tool script (a path in tests/ or tools/ under content_root's parent).
  static bool should_run(bool headless, const std::vector<std::string>& program_args,
                         const std::vector<std::string>& platform_args, const std::string& package_root);

  // With enabled false the state is still read (the installation id stays the stored one).
  LaunchSummary(Setup setup, bool enabled, FrameClock* frames, QObject* parent = nullptr);

  bool enabled() const { return _enabled; }
  bool sending() const { return _sending; }
  void note_match_played() { ping(true); }
  void note_tutorial_done();
  void note_match_finished();
  void ping(bool played = false);
  Dict payload(bool played);
  // The stored id when it is 32 lower-case hex digits, else a new one from the secure source, saved at once.
  std::string install_id();
  static std::string device_today();

  // The state as read and written.
  const std::string& ping_day() const { return _ping_day; }
  const std::string& played_day() const { return _played_day; }

 private:
  void load_state();
  void save_state();
  bool milestone_unsent() const;

  Setup _s;
  bool _enabled;
  bool _sending = false;
  std::string _id, _ping_day, _played_day;
  bool _tutorial_done = false, _match_finished = false, _sent_tutorial = false, _sent_finished = false;
};
