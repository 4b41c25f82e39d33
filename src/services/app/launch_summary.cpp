/*
 * Decides when a launch summary is due, hands it to the sender and records what was accepted. The
 * constructor loads the state and, when enabled, queues a first ping for the end of a frame; the
 * note methods set and save a milestone, then ping as well. ping() compares the stored days with
 * today, and its callback moves days and sent flags forward only on acceptance, so a refused
 * summary stays due.
 */
#include "services/app/launch_summary.h"

#include <QDate>
#include <QPointer>
#include <algorithm>

#include "core/config_file.h"
#include "services/app/launch_stats.h"
#include "services/app/frame_clock.h"

namespace {

// Whether the argument is a path inside the package's tests/ or tools/ folder.
bool names_script(const std::string& arg, const std::string& root) {
  if (root.empty()) return false;
  // Trailing slashes go, so "/opt/game/" and "/opt/game" both look for "/opt/game/tests/".
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  for (const char* folder : {"/tests/", "/tools/"})
    if (arg.find(base + folder) != std::string::npos) return true;
  return false;
}

}  // namespace

bool LaunchSummary::should_run(bool headless, const std::vector<std::string>& program_args,
                               const std::vector<std::string>& platform_args, const std::string& package_root) {
  if (headless) return false;
  for (const auto* list : {&program_args, &platform_args})
    if (std::find(list->begin(), list->end(), "--no-launch-stats") != list->end()) return false;
  for (const std::string& a : platform_args)
    if (names_script(a, package_root)) return false;
  return true;
}

LaunchSummary::LaunchSummary(Setup setup, bool enabled, FrameClock* frames, QObject* parent)
    : QObject(parent), _s(std::move(setup)), _enabled(enabled) {
  if (!_s.today) _s.today = &LaunchSummary::device_today;
  load_state();
  if (_enabled && frames) {
    QPointer<LaunchSummary> self(this);
    frames->call_at_frame_end(this, [self] {
      if (self) self->ping(false);
    });
  }
}

std::string LaunchSummary::device_today() { return QDate::currentDate().toString(Qt::ISODate).toStdString(); }

void LaunchSummary::load_state() {
  ConfigFile cfg;
  cfg.load(_s.state_path);  // a missing or unreadable file is a new installation
  _id = cfg.get_str(SECTION, "install_id", "");
  _ping_day = cfg.get_str(SECTION, "ping_day", "");
  _played_day = cfg.get_str(SECTION, "played_day", "");
  _tutorial_done = cfg.get_bool(SECTION, "tutorial_done", false);
  _match_finished = cfg.get_bool(SECTION, "match_finished", false);
  _sent_tutorial = cfg.get_bool(SECTION, "sent_tutorial", false);
  _sent_finished = cfg.get_bool(SECTION, "sent_finished", false);
}

void LaunchSummary::save_state() {
  ConfigFile cfg;
  cfg.load(_s.state_path);  // keys of others stay
  cfg.set(SECTION, "install_id", _id);
  cfg.set(SECTION, "ping_day", _ping_day);
  cfg.set(SECTION, "played_day", _played_day);
  cfg.set(SECTION, "tutorial_done", _tutorial_done);
  cfg.set(SECTION, "match_finished", _match_finished);
  cfg.set(SECTION, "sent_tutorial", _sent_tutorial);
  cfg.set(SECTION, "sent_finished", _sent_finished);
  cfg.save(_s.state_path);
}

std::string LaunchSummary::install_id() {
  // When the random source fails the id stays empty and unsaved, and the next call tries again.
  if (LaunchStats::is_id(_id)) return _id;
  _id = LaunchStats::random_id();
  if (!_id.empty()) save_state();
  return _id;
}

bool LaunchSummary::milestone_unsent() const {
  return (_tutorial_done && !_sent_tutorial) || (_match_finished && !_sent_finished);
}

// Building a payload can write the state file, because install_id() saves an id it has just made.
Dict LaunchSummary::payload(bool played) {
  return Dict{{"install_id", install_id()},       {"platform", _s.platform},
              {"channel", _s.channel},            {"client_version", _s.client_version},
              {"content_version", _s.content_version}, {"played", played},
              {"tutorial_done", _tutorial_done},  {"match_finished", _match_finished}};
}

void LaunchSummary::note_tutorial_done() {
  if (!_enabled || _tutorial_done) return;
  // Saved before the ping, so a milestone whose send is dropped or refused, or cut short by the
  // program's end, is still found unsent at a later start.
  _tutorial_done = true;
  save_state();
  ping(false);
}

void LaunchSummary::note_match_finished() {
  if (!_enabled || _match_finished) return;
  _match_finished = true;
  save_state();
  ping(false);
}

void LaunchSummary::ping(bool played) {
  if (!_enabled || _sending || !_s.sender) return;
  const std::string day = _s.today();
  // An accepted played summary sets both days, so a plain ping later that day is not due. The
  // reverse does not hold: after a plain ping a played one still goes out.
  const bool due = played ? _played_day != day : _ping_day != day;
  if (!due && !milestone_unsent()) return;
  // Set before the sender runs, because the sender may call back within the call and the callback
  // has to clear the flag.
  _sending = true;
  const Dict record = payload(played);
  QPointer<LaunchSummary> self(this);
  _s.sender(record, [self, played, day, record](bool accepted) {
    if (!self) return;
    self->_sending = false;
    if (!accepted) return;  // the next occasion tries again
    // The day is the one on which the send began, even if the answer comes after midnight.
    self->_ping_day = day;
    if (played) self->_played_day = day;
    // Read from the record that was sent, not from the live flags: a milestone reached during the
    // send is false there and stays unsent for the follow-up below.
    if (dict_bool(record, "tutorial_done")) self->_sent_tutorial = true;
    if (dict_bool(record, "match_finished")) self->_sent_finished = true;
    self->save_state();
    if (self->milestone_unsent()) self->ping(false);
  });
}
