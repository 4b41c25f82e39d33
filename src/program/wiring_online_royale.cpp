#include "program/wiring_online_royale.h"

#include <QThread>

#include "model/bots/fight_result.h"
#include "model/bots/royale_fight_sim.h"
#include "model/match/match_phase.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/game_board.h"
#include "screens/table/match_feedback.h"
#include "screens/table/royale_fight_viewer.h"
#include "screens/table/royale_on_screen.h"
#include "services/app/features.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/task_pool.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_client.h"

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
  bool buy_phase() const override { return _match.match()->current_phase == MatchPhase::BUY; }
  int layout_phase() const override { return phase_value(_match.match()->current_phase); }
  PhaseTimer* buy_timer() const override { return _match.match()->phase_timer(); }
  bool combat_active() const override { return _match.driver()->is_combat_active(); }
  std::shared_ptr<const CombatCatalog> catalog() const override { return _match.driver()->catalog(); }
  void abort_combat() override { _match.driver()->abort_combat(); }
  int driver_side() const override { return _match.driver()->local_side; }

 private:
  PhaseFlowServices& _match;
};

ProgramOnlineRoyale::ProgramOnlineRoyale(const Deps& deps)
    : _online(deps.online),
      _match(deps.match),
      _screen(deps.screen),
      _notifications(deps.notifications),
      _parts(std::make_unique<ViewerParts>(deps.match)) {
  const bool mobile = deps.features.has("mobile");
  if (deps.threaded) _pool = std::make_unique<ThreadTaskPool>(mobile);
  else _pool = std::make_unique<SyncTaskPool>();
  BotFightWorker::Machine machine;
  machine.cores = std::max(1, QThread::idealThreadCount());
  machine.mobile = mobile;
  machine.web = deps.features.has("web");
  machine.threads = deps.features.has("threads");
  CombatController* driver = _match.driver();
  auto worker = std::make_unique<BotFightWorker>(*_pool, deps.frames, *this, [driver] { return driver->catalog(); },
                                                 machine);
  _manager = std::make_unique<OnlineRoyaleManager>(deps.frames, *this, *this, deps.i18n, std::move(worker));
  _manager->set_viewer(this);
  _standings = std::make_unique<OnlineRoyaleStandings>(*_manager);
  _manager->attach(_online);
  OnlineRoyaleManager* manager = _manager.get();
  QObject::connect(&_online, &OnlineClient::royale_result_decided, manager,
                   [manager](const Dict& payload) { manager->take_result(payload); });
  // Leaving the match ends the royale here (a watch first), and a match of
  // another mode leaves the last royale behind.
  QObject::connect(_match.bus(), &EventBus::match_ended, manager, [manager] {
    if (manager->watching()) manager->stop_watching();
    manager->clear();
  });
  GameManager* gm = _match.match();
  QObject::connect(_match.bus(), &EventBus::phase_changed, manager, [manager, gm](int) {
    if (manager->is_active() && gm && gm->match_active && gm->match_config.mode != OnlineRoyaleManager::MODE) {
      manager->stop_watching();
      manager->clear();
    }
  });
  _match.match_links().online_royale_falls = this;
}

ProgramOnlineRoyale::~ProgramOnlineRoyale() {
  QObject::disconnect(_presented);
  if (_match.match_links().online_royale_falls == this) _match.match_links().online_royale_falls = nullptr;
  // The worker waits for its running fights before the pool goes.
  _standings.reset();
  _manager.reset();
}

void ProgramOnlineRoyale::get_fight_log(const std::string& fight_id) { _online.get_fight_log(fight_id); }

void ProgramOnlineRoyale::send_bot_fight_result(const Dict& payload) { _online.send_bot_fight_result(payload); }

bool ProgramOnlineRoyale::buy_phase() const {
  const GameManager* gm = _match.match();
  return gm && gm->current_phase == MatchPhase::BUY;
}

bool ProgramOnlineRoyale::combat_running() const { return _match.driver() && _match.driver()->is_combat_active(); }

std::string ProgramOnlineRoyale::configured_mode() const {
  const GameManager* gm = _match.match();
  return gm ? gm->match_config.mode : std::string();
}

void ProgramOnlineRoyale::alert(const std::string&, const std::string& text, double seconds) {
  // On the match screen with its own toasts; elsewhere the window's.
  if (MatchToasts* toasts = _match.toasts()) toasts->show_warning(QString::fromStdString(text), seconds);
  else _notifications.show_warning(QString::fromStdString(text), seconds);
}

RoyaleFightViewer* ProgramOnlineRoyale::viewer() {
  if (RoyaleFightViewer* offline = _screen.viewer()) return offline;
  GameBoard* board = _match.board();
  if (!board) return nullptr;
  if (!_own_viewer || _own_viewer->parent() != board) {
    auto* own = new RoyaleFightViewer(board, _match.view(), _match.heroes(), _match.bus(), board);
    own->set_phase(_parts.get());
    own->set_combat(_parts.get());
    _own_viewer = own;
  }
  return _own_viewer.data();
}

void ProgramOnlineRoyale::watch_record(const Dict& record, int view_side, std::function<void(Outcome)> done) {
  RoyaleFightViewer* viewer = this->viewer();
  if (!viewer) return done({});
  const std::string fingerprint = RoyaleFightSim::resimulate(record, _match.driver()->catalog()).event_fingerprint;
  if (!viewer->watch_record(record, view_side)) return done({false, fingerprint});
  QObject::disconnect(_presented);
  _presented = QObject::connect(viewer, &RoyaleFightViewer::presentation_finished, viewer, [this, done, fingerprint] {
    QObject::disconnect(_presented);
    done({true, fingerprint});
  });
}

bool ProgramOnlineRoyale::is_watching() const {
  const RoyaleFightViewer* offline = _screen.viewer();
  return (offline && offline->watching()) || (_own_viewer && _own_viewer->watching());
}

void ProgramOnlineRoyale::stop_watching() {
  QObject::disconnect(_presented);
  if (RoyaleFightViewer* offline = _screen.viewer()) offline->stop_watching();
  if (_own_viewer) _own_viewer->stop_watching();
}
