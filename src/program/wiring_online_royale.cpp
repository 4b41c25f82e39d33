/*
 * Runs the online royale on the player's side, between the server client, the royale manager, the
 * bot fight worker and the board's widgets. The manager calls back into ProgramOnlineRoyale to
 * watch fights, show alerts and ask about the match, while its signals update the fights panel and
 * the results. Boards change from match to match, so the panel, the toolbar and the own viewer are
 * compared with the current board before they are used again. The parts borrow from one another,
 * which fixes the order they are built and taken down in.
 */
#include "program/wiring_online_royale.h"

#include <QPushButton>
#include <QThread>

#include "model/bots/fight_result.h"
#include "model/bots/royale_fight_sim.h"
#include "model/data/i18n_manager.h"
#include "model/match/match_phase.h"
#include "model/royale/royale_names.h"
#include "screens/result/game_over_screen.h"
#include "screens/table/royale_watch_toolbar.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/game_board.h"
#include "screens/table/match_feedback.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/royale_fight_viewer.h"
#include "screens/table/royale_fights_panel.h"
#include "screens/table/royale_on_screen.h"
#include "services/app/features.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/online_match_flow.h"
#include "services/match/player_state.h"
#include "services/match/task_pool.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_client.h"

// Repeats the manager's Qt signals as signals of this source, so the rail and the fights panel
// listen here and not to the manager. The opponent's name becomes a std::string on the way.
OnlineRoyaleStandings::OnlineRoyaleStandings(OnlineRoyaleManager& royale) : _royale(royale) {
  QObject::connect(&royale, &OnlineRoyaleManager::standings_changed, &royale, [this] { standings_changed.emit(); });
  QObject::connect(&royale, &OnlineRoyaleManager::pairs_changed, &royale, [this] { pairs_changed.emit(); });
  QObject::connect(&royale, &OnlineRoyaleManager::opponent_changed, &royale,
                   [this](const QString& name, int hp) { opponent_changed.emit(name.toStdString(), hp); });
}

// What the viewer asks of the match: the phase and buy timer, the driver.
class ProgramOnlineRoyale::ViewerParts : public ViewerMatchPhase, public ViewerCombatDriver {
 public:
  explicit ViewerParts(PhaseFlowServices& match) : _match(match) {}
  // The match and its driver are asked at each call and not tested for null, so both must exist
  // whenever the viewer asks.
  bool buy_phase() const override { return _match.match()->current_phase() == MatchPhase::BUY; }
  int layout_phase() const override { return phase_value(_match.match()->current_phase()); }
  PhaseTimer* buy_timer() const override { return _match.match()->phase_timer(); }
  bool combat_active() const override { return _match.driver()->is_combat_active(); }
  std::shared_ptr<const CombatCatalog> catalog() const override { return _match.driver()->catalog(); }
  void abort_combat() override { _match.driver()->abort_combat(); }
  int driver_side() const override { return _match.driver()->local_side; }

 private:
  PhaseFlowServices& _match;
};

// What the fights panel asks of the online royale: its rows, and watching
// through the royale state (which plays on the viewer and stops it again).
class ProgramOnlineRoyale::PanelParts : public RoyaleFightWatching {
 public:
  // Built before the manager and the standings exist, so it may only keep the reference here; the
  // members are read when the panel asks.
  PanelParts(ProgramOnlineRoyale& royale, const I18nManager* i18n) : _r(royale), _i18n(i18n) {}
  RoyaleStandingsSource* standings() const override { return _r._standings.get(); }
  void watch(const std::string& fight_id, int side) override { _r._manager->watch_fight(fight_id, side); }
  // A watch that has played leaves its boards on the viewer until stopped.
  bool watching() const override { return _r.fight_watching(); }
  void stop_watching() override { _r._manager->stop_watching(); }
  std::string localized_name(const std::string& name) const override { return RoyaleNames::localized(name, _i18n); }

 private:
  ProgramOnlineRoyale& _r;
  const I18nManager* _i18n;
};

// The pool comes first, then the worker that borrows it, the manager that takes over the worker,
// and the standings that listen to the manager. The client is attached after the viewer and the
// standings are in place, so that what it reports finds them there.
ProgramOnlineRoyale::ProgramOnlineRoyale(const Deps& deps)
    : _online(deps.online),
      _match(deps.match),
      _screen(deps.screen),
      _notifications(deps.notifications),
      _i18n(deps.i18n),
      _parts(std::make_unique<ViewerParts>(deps.match)),
      _panel_parts(std::make_unique<PanelParts>(*this, deps.i18n)) {
  const bool mobile = deps.features.has("mobile");
  // The pool follows deps.threaded, while the "threads" feature is only noted in the machine's
  // description below; the two are read separately.
  if (deps.threaded) _pool = std::make_unique<ThreadTaskPool>(mobile);
  else _pool = std::make_unique<SyncTaskPool>();
  BotFightWorker::Machine machine;
  // The count is kept at 1 or more: a reported 0 or -1 becomes 1.
  machine.cores = std::max(1, QThread::idealThreadCount());
  machine.mobile = mobile;
  machine.web = deps.features.has("web");
  machine.threads = deps.features.has("threads");
  // The worker gets a function and not a catalogue, so it receives whichever one the driver holds
  // at the time of the call.
  CombatController* driver = _match.driver();
  auto worker = std::make_unique<BotFightWorker>(*_pool, deps.frames, *this, [driver] { return driver->catalog(); },
                                                 machine);
  _manager = std::make_unique<OnlineRoyaleManager>(deps.frames, *this, *this, deps.i18n, std::move(worker));
  _manager->set_viewer(this);
  _standings = std::make_unique<OnlineRoyaleStandings>(*_manager);
  _manager->attach(_online);
  OnlineRoyaleManager* manager = _manager.get();
  // The match flow ends the local match on the own seat's fall and on the local player's result.
  GameManager* gm = _match.match();
  // The match manager must already exist at this point, since its online flow is taken by address.
  OnlineMatchFlow* flow = &gm->online_match();
  QObject::connect(manager, &OnlineRoyaleManager::eliminated, flow, &OnlineMatchFlow::on_online_royale_eliminated);
  QObject::connect(&_online, &OnlineClient::royale_result_decided, flow, &OnlineMatchFlow::on_online_royale_result);
  // The board follows the royale: its fights panel and opener come and go with it.
  QObject::connect(manager, &OnlineRoyaleManager::standings_changed, manager, [this] { show_on_board(); });
  // The royale's end takes an eliminated player watching the remaining fights
  // back to the results, which offer no more fights to watch.
  QObject::connect(manager, &OnlineRoyaleManager::match_finished, manager, [this](const Dict&) {
    // Leaving the watch comes first, as it runs the stored way back to the results; their buttons
    // are refreshed after that.
    leave_watch_mode();
    GameBoard* board = _match.board();
    if (auto* results = board ? board->findChild<GameOverScreen*>(GameOverScreen::NODE_NAME) : nullptr)
      results->refresh_buttons();
  });
  // The end of the player's own match takes the rail down even though the royale may still go on
  // for the others.
  if (PlayerState* player = _match.player())
    QObject::connect(player, &PlayerState::game_over, manager, [this](bool) { leave_board(); });
  // Leaving the match ends the royale here (a watch first), and a match of
  // another mode leaves the last royale behind.
  QObject::connect(_match.bus(), &EventBus::match_ended, manager, [manager] {
    if (manager->watching()) manager->stop_watching();
    manager->clear();
  });
  QObject::connect(_match.bus(), &EventBus::phase_changed, manager, [manager, gm](int) {
    // All conditions must hold: a royale is still active and a match of another mode is running. A
    // duel started after a royale therefore clears it at its first phase change, while phase
    // changes of the royale's own match leave it alone.
    if (manager->is_active() && gm && gm->match_active() && gm->match_config().mode != OnlineRoyaleManager::MODE) {
      manager->stop_watching();
      manager->clear();
    }
  });
  // The match reports royale falls to this object until the destructor withdraws it.
  _match.match_links().online_royale_falls = this;
}

ProgramOnlineRoyale::~ProgramOnlineRoyale() {
  // The presentation link goes first, since its function uses this object. The toolbar and the
  // panel are children of a board that may stay up, and they refer to parts owned here, so they
  // are deleted now; if a board already took them along, the pointers are null and nothing
  // happens.
  QObject::disconnect(_presented);
  delete _watch_toolbar.data();
  delete _panel.data();
  // The rail of the board still up forgets the royale before it goes.
  if (GameBoard* board = _match.board(); board && board->roster() && board->roster()->online_royale() == _standings.get())
    board->roster()->set_online_royale(nullptr);
  // Withdrawn only if it is still this object, so a successor that has registered meanwhile stays.
  if (_match.match_links().online_royale_falls == this) _match.match_links().online_royale_falls = nullptr;
  // The worker waits for its running fights before the pool goes.
  _standings.reset();
  _manager.reset();
}

void ProgramOnlineRoyale::get_fight_log(const std::string& fight_id) { _online.get_fight_log(fight_id); }

void ProgramOnlineRoyale::send_bot_fight_result(const Dict& payload) { _online.send_bot_fight_result(payload); }

bool ProgramOnlineRoyale::buy_phase() const {
  const GameManager* gm = _match.match();
  return gm && gm->current_phase() == MatchPhase::BUY;
}

bool ProgramOnlineRoyale::combat_running() const { return _match.driver() && _match.driver()->is_combat_active(); }

std::string ProgramOnlineRoyale::configured_mode() const {
  // Without a match the mode is empty, just as the phase and combat questions above answer false.
  const GameManager* gm = _match.match();
  return gm ? gm->match_config().mode : std::string();
}

// The first text is not shown; a toast carries only the second.
void ProgramOnlineRoyale::alert(const std::string&, const std::string& text, double seconds) {
  // On the match screen with its own toasts; elsewhere the window's.
  if (MatchToasts* toasts = _match.toasts()) toasts->show_warning(QString::fromStdString(text), seconds);
  else _notifications.show_warning(QString::fromStdString(text), seconds);
}

RoyaleFightViewer* ProgramOnlineRoyale::viewer() {
  // The offline royale's viewer is used when there is one, so the board does not get a second.
  if (RoyaleFightViewer* offline = _screen.viewer()) return offline;
  GameBoard* board = _match.board();
  if (!board) return nullptr;
  // An own viewer serves one board only. After a change of board a new one is made, and the old
  // one is left to its parent.
  if (!_own_viewer || _own_viewer->parent() != board) {
    auto* own = new RoyaleFightViewer(board, _match.view(), _match.heroes(), _match.bus(), board);
    own->set_phase(_parts.get());
    own->set_combat(_parts.get());
    _own_viewer = own;
  }
  return _own_viewer.data();
}

// Reports through done in one of three ways: an empty outcome when there is no viewer, false with
// the fingerprint when the viewer refuses the record, and true with the fingerprint once the
// presentation has finished.
void ProgramOnlineRoyale::watch_record(const Dict& record, int view_side, std::function<void(Outcome)> done) {
  RoyaleFightViewer* viewer = this->viewer();
  if (!viewer) return done({});
  // The fight is simulated again before it is shown, so the fingerprint is known even if the
  // viewer then cannot play it.
  const std::string fingerprint = RoyaleFightSim::resimulate(record, _match.driver()->catalog()).event_fingerprint;
  if (!viewer->watch_record(record, view_side)) return done({false, fingerprint});
  // A new watch drops the link of the one before, whose done is then not called.
  QObject::disconnect(_presented);
  _presented = QObject::connect(viewer, &RoyaleFightViewer::presentation_finished, viewer, [this, done, fingerprint] {
    // Cut before done runs: if done starts another watch, a later disconnect would cut that new
    // link instead.
    QObject::disconnect(_presented);
    done({true, fingerprint});
  });
}

bool ProgramOnlineRoyale::is_watching() const {
  const RoyaleFightViewer* offline = _screen.viewer();
  return (offline && offline->watching()) || (_own_viewer && _own_viewer->watching());
}

void ProgramOnlineRoyale::stop_watching() {
  // Cut before the viewers stop, so that a watch broken off is not reported as played to its end.
  QObject::disconnect(_presented);
  if (RoyaleFightViewer* offline = _screen.viewer()) offline->stop_watching();
  if (_own_viewer) _own_viewer->stop_watching();
}

bool ProgramOnlineRoyale::fight_watching() const { return _manager->watching() || is_watching(); }

void ProgramOnlineRoyale::attach_board(GameBoard* board) {
  if (!board) return;
  // The rail gets the standings on every new board, with or without a royale; the panel is added
  // only while one is active.
  if (OpponentRosterBar* roster = board->roster()) roster->set_online_royale(_standings.get());
  show_on_board();
}

RoyaleFightsPanel* ProgramOnlineRoyale::fights_panel() const {
  // A panel left from another board counts as none, which makes show_on_board build a new one.
  return _panel && _panel->parent() == _match.board() ? _panel.data() : nullptr;
}

void ProgramOnlineRoyale::show_on_board() {
  GameBoard* board = _match.board();
  if (!board) return;
  const bool active = _manager->is_active();
  // Runs at each change of the standings but builds one panel per board. When the royale ends the
  // panel stays and only its opener is hidden.
  if (active && !fights_panel()) {
    auto* panel = new RoyaleFightsPanel(board);
    panel->set_online(_panel_parts.get());
    panel->listen(*_standings);
    _panel = panel;
  }
  // The opener stands under the rail while the player's own match runs; the results have their own way in.
  const GameManager* gm = _match.match();
  if (RoyaleFightsPanel* panel = fights_panel(); panel && panel->opener())
    panel->opener()->setVisible(active && gm && gm->match_active());
}

void ProgramOnlineRoyale::leave_board() {
  GameBoard* board = _match.board();
  if (!board || !_manager->is_active()) return;
  // Makes sure the panel is there before the results come up, because can_watch_remaining needs
  // it, and hides the opener if the match has stopped.
  show_on_board();
  // The results take the board: the rail would stand over them, so it leaves as the offline royale's does.
  if (OpponentRosterBar* roster = board->roster(); roster && roster->online_royale() == _standings.get()) {
    roster->set_online_royale(nullptr);
    roster->set_match(nullptr);
  }
}

std::pair<int, int> ProgramOnlineRoyale::player_place() const {
  // The pair {0, 0} means no place yet; third of eight seats gives {3, 8}.
  if (_manager->placement() <= 0 || _manager->seat_count() == 0) return {0, 0};
  return {_manager->placement(), static_cast<int>(_manager->seat_count())};
}

bool ProgramOnlineRoyale::can_watch_remaining() const { return _manager->is_eliminated() && fights_panel(); }

void ProgramOnlineRoyale::watch_remaining(std::function<void()> back) {
  GameBoard* board = _match.board();
  RoyaleFightsPanel* panel = fights_panel();
  // With nothing to watch on, the way back runs at once, so the caller is not left waiting for a
  // toolbar that never appears.
  if (!board || !panel) {
    if (back) back();
    return;
  }
  // Kept until leave_watch_mode runs it, from the toolbar's back button or at the royale's end.
  _back_to_results = std::move(back);
  if (!_watch_toolbar || _watch_toolbar->parent() != board) {
    auto* bar = new RoyaleWatchToolbar(_i18n, board);
    // The panel is looked up at each press, as it may have gone since the toolbar was made.
    QObject::connect(bar, &RoyaleWatchToolbar::fights_pressed, bar, [this] {
      if (RoyaleFightsPanel* p = fights_panel()) p->open(-1);
    });
    QObject::connect(bar, &RoyaleWatchToolbar::back_pressed, bar, [this] { leave_watch_mode(); });
    _watch_toolbar = bar;
  }
  // Above the results screen's own layer, as the results open it.
  panel->setProperty("layer", 129);
  _watch_toolbar->show_in_corner();
  panel->open(-1);
}

void ProgramOnlineRoyale::leave_watch_mode() {
  // The visible toolbar is the mark of watch mode, so a second call, or a royale's end with nobody
  // watching, does nothing.
  if (!_watch_toolbar || !_watch_toolbar->isVisible()) return;
  if (RoyaleFightsPanel* panel = fights_panel()) panel->close_panel();
  if (fight_watching()) _manager->stop_watching();
  _watch_toolbar->hide();
  // The stored function is emptied before it runs, so it runs once and may itself start a new
  // watch that stores another.
  if (auto back = std::exchange(_back_to_results, {})) back();
}
