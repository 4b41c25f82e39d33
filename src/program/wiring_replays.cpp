/*
 * Plays recorded and spectated matches through the online client and the match screen, and keeps
 * the local history. The constructor hooks this object into the match, and the destructor takes
 * the hooks out again. Each playback gets a new ReplayController and ReplayControlsUI from
 * make_controller(), which replaces the pair before it; a start that fails drops the new pair. The
 * controller works through the forwarding methods at the end. Leaving a playback ends the match
 * and then emits playback_left, from which a listener can return to its own screen.
 */
#include "program/wiring_replays.h"

#include "screens/shell/safe_area.h"

#include <QTimer>

#include "core/paths.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/replay/replay_controls_ui.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/profile_manager.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/match_config.h"
#include "services/online/online_client.h"

ProgramReplays::ProgramReplays(const Deps& deps) : _d(deps) {
  LocalHistoryLinks links;
  ProfileManager* profile = &_d.profile;
  GameVersion* version = &_d.version;
  OnlineClient* online = &_d.online;
  const I18nManager* i18n = _d.i18n;
  links.display_name = [profile] { return profile->display_name().toStdString(); };
  links.content_version = [version] { return version->content_version(); };
  links.balance_label = [version] { return version->balance_label(); };
  links.watch_only = [online] { return online->is_watch_only(); };
  links.text = [i18n](const std::string& key, const std::string& fallback) {
    return i18n ? i18n->t(key, Dict::object(), fallback) : fallback;
  };
  const bool tool_run = LocalHistory::is_tool_run(_d.args, Paths::content());
  // A tool run gets a history folder of its own, so its matches stay out of the player's list.
  _history = std::make_unique<LocalHistory>(&_d.frames, tool_run ? LocalHistory::TOOL_RUN_DIR : LocalHistory::DIR,
                                            std::move(links), this);
  GameManager* gm = _d.match.match();
  _history->set_match(gm, _d.match.player(), _d.match.heroes());
  _history->set_combat_driver(_d.match.driver());
  gm->set_history(_history.get());
  // The match, its links and its cards learn from here that a match is only watched.
  gm->set_watch_mode(this);
  _d.match.match_links().watch = this;
  _d.match.card_hooks().online_table = this;
  LocalHistory* history = _history.get();
  connect(&_d.online, &OnlineClient::message_received, history,
          [history](const QString& type, const Dict& payload) { history->online_message(type.toStdString(), payload); });
  // The match flow's end of a watched match: the controller shows its end panel.
  EventBus* bus = _d.match.bus();
  connect(&_d.online, &OnlineClient::match_over, bus, [online, bus](const Dict& payload) {
    // A match the player took part in raises no signal here; only a watched one is passed to the
    // bus.
    if (online->is_watch_only()) Q_EMIT bus->replay_finished(payload);
  });
  // A spectate request that the server answered: once its catch-up entries
  // are in, the live view opens on the match screen.
  connect(&_d.online, &OnlineClient::spectate_sync, this, [this](const Dict& entries) {
    // A sync that arrives while a playback runs is ignored; watch_live() would otherwise replace
    // the running controller.
    if (_controller && _controller->running()) return;
    const Dict started = _d.online.spectate_started_payload;
    // A friend's match that cannot be shown is said, not left silent.
    if (!watch_live(started, entries) && dict_str(started, "view", "") == "friend")
      toast("warning", "ui.friends.error.generic", "Something went wrong ({code}).", 3.0, Dict{{"code", "watch"}});
  });
  // The controls stay above whichever match screen a playback mounts.
  connect(&_d.scenes, &SceneManager::scene_changed, this, [this](QWidget* scene) {
    // Without controls there is no playback to serve. With them, a scene other than a GameBoard
    // passes null, so no rail is kept clear, and raise() is needed because a newly mounted scene
    // can cover the bars.
    if (!_controls) return;
    // The match screen's participants' rail keeps the top left corner.
    auto* board = qobject_cast<GameBoard*>(scene);
    _controls->keep_clear_of(board ? board->roster() : nullptr);
    if (!_controls->isHidden()) _controls->raise();
  });
}

// The match holds plain pointers to this object and its history, so they are cleared first. The
// controller is deleted here too: left to its QObject parent, it would die only after the members
// it uses.
ProgramReplays::~ProgramReplays() {
  _d.match.match()->set_history(nullptr);
  _d.match.match()->set_watch_mode(nullptr);
  _d.match.match_links().watch = nullptr;
  _d.match.card_hooks().online_table = nullptr;
  drop_controller();
}

// Makes a fresh pair with its signals joined before any start call, so nothing emitted during the
// start is missed. The caller must then start it or drop it.
ReplayController* ProgramReplays::make_controller() {
  drop_controller();
  _controls = new ReplayControlsUI(&_d.window, _d.i18n);
  // The bars stand inside the display's safe area, as every overlay layer does.
  if (SafeArea* area = _d.scenes.safe_area()) {
    QPointer<ReplayControlsUI> ui(_controls);
    const auto follow = [ui, area] {
      const Insets in = area->get_insets();
      if (ui) ui->set_insets(QMargins(int(in.left), int(in.top), int(in.right), int(in.bottom)));
    };
    // Applied once now, since the signal reports only later changes; with the controls as context
    // the connection ends when they do.
    follow();
    connect(area, &SafeArea::changed, _controls, follow);
  }
  const ContentScope* content = _d.match.card_services().content;
  _controls->set_faction_names([content](const std::string& id) {
    const FactionDatabase* factions = content ? content->refs.factions : nullptr;
    return factions ? factions->get_display_name(id) : id;
  });
  auto* c = new ReplayController({_d.frames, *this, *this, _controls.data(), _d.version.content_version(), _d.web}, this);
  _controller = c;
  ReplayControlsUI* ui = _controls;
  connect(ui, &ReplayControlsUI::play_pause_pressed, c, &ReplayController::play_pause);
  connect(ui, &ReplayControlsUI::speed_changed, c, &ReplayController::set_speed);
  connect(ui, &ReplayControlsUI::step_forward_pressed, c, &ReplayController::step_forward);
  connect(ui, &ReplayControlsUI::step_back_pressed, c, &ReplayController::step_back);
  connect(ui, &ReplayControlsUI::prev_round_pressed, c, &ReplayController::prev_round);
  connect(ui, &ReplayControlsUI::next_round_pressed, c, &ReplayController::next_round);
  connect(ui, &ReplayControlsUI::seek_round_pressed, c,
          [c](int round, const QString& phase) { c->seek_round(round, phase.toStdString()); });
  connect(ui, &ReplayControlsUI::side_changed, c, &ReplayController::change_side);
  connect(ui, &ReplayControlsUI::exit_pressed, c, &ReplayController::exit_playback);
  connect(ui, &ReplayControlsUI::skip_buy_toggled, c, &ReplayController::set_skip_buy);
  connect(ui, &ReplayControlsUI::restart_pressed, c, &ReplayController::restart);
  connect(_d.match.driver(), &CombatController::presentation_idle, c, &ReplayController::on_presentation_idle);
  connect(_d.match.bus(), &EventBus::replay_finished, c, [c](const Dict&) { c->on_replay_finished(); });
  connect(&_d.online, &OnlineClient::spectate_entry, c, &ReplayController::on_spectate_entry);
  // Freed at the end of the frame it was left in.
  connect(c, &ReplayController::exited, this, [this] {
    QPointer<ReplayController> gone = _controller;
    QPointer<ReplayControlsUI> ui_gone = _controls;
    // The signal comes from inside the controller, so a plain delete here would destroy an object
    // still running; deleteLater waits. The members are cleared at once, so a playback started
    // before then makes its own pair and does not delete the old one under way.
    _controller = nullptr;
    _controls = nullptr;
    if (gone) gone->deleteLater();
    if (ui_gone) ui_gone->deleteLater();
  });
  return c;
}

void ProgramReplays::drop_controller() {
  // Deletes at once, the controller before the controls it was given. Deleting null does nothing
  // and each QPointer turns null by itself, so the call may be repeated.
  delete _controller.data();
  delete _controls.data();
}

bool ProgramReplays::play_file(const std::string& path, int seat, int return_to, const std::string& profile_name) {
  ReplayController* c = make_controller();
  if (c->start_file(path, seat, static_cast<ReplayController::ReturnTo>(return_to), profile_name)) return true;
  drop_controller();
  return false;
}

bool ProgramReplays::play_bytes(const std::string& bytes, int seat, int return_to, const std::string& profile_name) {
  ReplayController* c = make_controller();
  if (c->start_bytes(bytes, seat, static_cast<ReplayController::ReturnTo>(return_to), profile_name)) return true;
  drop_controller();
  return false;
}

namespace {

// A shared replay asked for by a screen: its toasts and playback are the
// program's, and it opens only while that screen is still shown.
class ScreenReplayHost : public SharedReplayHost {
 public:
  ScreenReplayHost(QWidget* asking, ProgramReplays& replays, FrameClock& frames)
      : _asking(asking), _replays(replays), _frames(frames) {}
  // A destroyed widget leaves the QPointer null and a hidden one is not visible; either way the
  // request counts as abandoned.
  bool host_alive() const override { return _asking && _asking->isVisible(); }
  void toast(const std::string& kind, const std::string& key, const std::string& fallback, double seconds) override {
    _replays.toast(kind, key, fallback, seconds);
  }
  void after_frames(int frames, std::function<void()> then) override {
    // The waiter stands for one pending call: deleting it ends the connection, and as a child of
    // the clock it goes with the clock if the frames never come.
    auto* waiter = new QObject(&_frames);
    auto left = std::make_shared<int>(frames);
    QObject::connect(&_frames, &FrameClock::ticked, waiter, [waiter, left, then = std::move(then)](double) {
      // With frames = 2 the first tick lowers left to 1 and returns, the second lowers it to 0 and
      // runs then. Ticks that still come before the waiter is deleted see 0 and return. frames
      // must be 1 or more, as a count that starts at 0 returns each time.
      if (*left <= 0 || --*left > 0) return;  // once, on the last of the frames
      waiter->deleteLater();
      then();
    });
  }
  bool launch_bytes(const QByteArray& bytes, int seat, int return_to) override {
    return _replays.play_bytes(bytes.toStdString(), seat, return_to);
  }

 private:
  QPointer<QWidget> _asking;
  ProgramReplays& _replays;
  FrameClock& _frames;
};

}  // namespace

// Shared, so that an opening which takes several steps can keep the host after this call. It
// refers to this object and the clock and must not outlive them.
std::shared_ptr<SharedReplayHost> ProgramReplays::shared_replay_host(QWidget* asking) {
  return std::make_shared<ScreenReplayHost>(asking, *this, _d.frames);
}

// An unusable payload is refused before make_controller(), so a running playback survives it. Past
// that check the running one is replaced.
bool ProgramReplays::watch_live(const Dict& started_payload, const Dict& entries) {
  if (!started_payload.is_object() || started_payload.empty()) return false;
  ReplayController* c = make_controller();
  if (c->start_live(started_payload, entries, dict_int(started_payload, "seat", 0))) {
    // A tournament match watched live leads back to its tournament, whichever listener opened the view.
    if (dict_str(started_payload, "view", "") == "tournament") {
      const std::string id = dict_str(dict::get(started_payload, "tournament"), "id", "");
      if (!id.empty()) _d.scenes.set_return_tournament(id);
    }
    return true;
  }
  drop_controller();
  return false;
}

bool ProgramReplays::start_live(const Dict& started_payload, const Dict& entries, int seat) {
  // Unlike watch_live(), this keeps a running playback and leaves the new payload unused; the
  // answer is then whether the running one is live.
  if (_controller && _controller->running()) return _controller->live();
  if (!started_payload.is_object() || started_payload.empty()) return false;
  ReplayController* c = make_controller();
  if (c->start_live(started_payload, entries, seat)) return true;
  drop_controller();
  return false;
}

bool ProgramReplays::watch_last_match() {
  const std::vector<Dict> entries = _history->entries();
  // The first entry is taken as the last match. An empty history and a record that gives no bytes
  // both end in the same toast.
  const std::string bytes = entries.empty() ? "" : _history->load_bytes(dict_str(entries.front(), "id", ""));
  if (bytes.empty()) {
    toast("info", "ui.replay.no_last", "No recorded match yet.", 3.0);
    return false;
  }
  return play_bytes(bytes, dict_int(entries.front(), "seat", 0));
}

// ---------------------------------------------------------------- the feed

bool ProgramReplays::begin_playback() { return _d.online.begin_playback(); }
void ProgramReplays::end_playback() { _d.online.end_playback(); }
bool ProgramReplays::begin_spectating(const Dict& payload) { return _d.online.begin_spectating(payload); }
void ProgramReplays::end_spectating() { _d.online.end_spectating(); }
void ProgramReplays::stop_spectating() { _d.online.stop_spectating(); }
void ProgramReplays::clear_spectate_buffer() { _d.online.clear_spectate_buffer(); }
bool ProgramReplays::spectating() const { return _d.online.is_spectating(); }
bool ProgramReplays::watch_only() const { return _d.online.is_watch_only(); }
// A match that is only watched counts as online too, even when the client reports no match.
bool ProgramReplays::is_online_match() const { return _d.online.is_in_match() || watch_only(); }
void ProgramReplays::dispatch(const Dict& message) { _d.online.dispatch_local(message); }

// ---------------------------------------------------------------- the stage

bool ProgramReplays::match_active() const { return _d.match.match()->match_active(); }

void ProgramReplays::open_match_screen(const MatchConfig& config) {
  // The board exists only once start_game() has switched scenes, so the reserve is set after it;
  // another kind of scene gets none.
  _d.scenes.start_game(config.to_dict());
  // The transport bar stands across the bottom: the match screen keeps its
  // hero strip above it.
  if (auto* board = qobject_cast<GameBoard*>(_d.scenes.current_scene())) board->set_bottom_reserve(ReplayControlsUI::BAR_HEIGHT);
}

void ProgramReplays::abort_combat() { _d.match.driver()->abort_combat(); }

bool ProgramReplays::presenting() const { return _d.match.driver()->is_presenting(); }

void ProgramReplays::toast(const std::string& kind, const std::string& key, const std::string& fallback,
                           double seconds, const Dict& values) {
  // Without texts the fallback is shown as it stands, its placeholders unfilled: {code} stays
  // {code}.
  const QString shown = QString::fromStdString(_d.i18n ? _d.i18n->t(key, values, fallback) : fallback);
  // Only "info" gets the info style; any other kind, "error" included, shows as a warning.
  if (kind == "info") _d.notifications.show_info(shown, seconds);
  else _d.notifications.show_warning(shown, seconds);
}

std::string ProgramReplays::text(const std::string& key, const std::string& fallback) const {
  return _d.i18n ? _d.i18n->t(key, Dict::object(), fallback) : fallback;
}

// The order matters: the lobby flag is set before the match ends, so it is in place when
// match_ended is handled, and playback_left comes last so that the profile opens on the mounted
// menu instead of being replaced by it.
void ProgramReplays::leave_playback(int return_to, const std::string& profile_name) {
  // The match's end mounts the main menu; a screen the playback came from
  // (the profile) then takes over.
  if (return_to == ReplayController::LOBBY && _d.online.is_in_lobby()) _d.online.return_to_lobby_after_match = true;
  GameManager* gm = _d.match.match();
  gm->stop_match();
  Q_EMIT _d.match.bus()->match_ended();
  Q_EMIT playback_left(return_to, QString::fromStdString(profile_name));
}
