/*
 * Runs the offline royale on the match screen: the royale's model settles fights, hit points and
 * rounds, and this code carries them to the board, the enemy hero, the combat driver and the
 * toasts. setup_match() builds the royale; each round then goes from on_buy_phase_started()
 * through prepare_combat() and the live fight to handle_combat_ended(), and tick() opens the next
 * round once the royale no longer waits. show_focus_pair() redraws the opponent along the way and
 * leaves the board alone while a recorded fight is watched. A call into the royale can end the
 * match and drop _royale, so steps after such a call check it again.
 */
#include "screens/table/royale_on_screen.h"
#include "screens/table/royale_watch_toolbar.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "core/task_pool.h"
#include "model/bots/fight_result.h"
#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/match/match_fight.h"
#include "model/royale/offline_royale.h"
#include "model/royale/royale_config.h"
#include "model/royale/royale_names.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/combat_view.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_hud.h"
#include "screens/table/match_feedback.h"
#include "screens/table/match_overlays.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/royale_fight_viewer.h"
#include "screens/table/royale_fights_panel.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/bots/ai_controller.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "model/match/match_phase.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_config.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/task_pool.h"

namespace {

std::optional<HeroData> hero_of(const HeroDatabase* db, const std::string& id) {
  if (id.empty() || !db) return std::nullopt;
  return db->hero_data(id);
}

}  // namespace

// One adapter behind the six interfaces that the viewer, the fights panel and the round banner
// ask. It keeps nothing but the owner, and each answer is read at the time of the call, so a
// replaced or dropped _royale needs no new wiring: without one the place is 0 and the log is
// empty. The viewer and the panel hold plain pointers to it, so they have to go first, which
// detach_board() in the owner's destructor sees to.
class RoyaleOnScreen::ScreenParts : public RoyaleFightRecords,
                                    public ViewerMatchPhase,
                                    public ViewerCombatDriver,
                                    public ViewerWarnings,
                                    public RoyaleFightWatching,
                                    public OfflineRoyaleRound {
 public:
  explicit ScreenParts(RoyaleOnScreen& royale) : _r(royale) {}

  // ---- the fight viewer
  bool royale_active() const override { return _r.active(); }
  int player_place() const override { return _r._royale ? _r._royale->player_place() : 0; }
  std::vector<Dict> fight_log() const override { return _r._royale ? _r._royale->fight_log() : std::vector<Dict>{}; }
  void show_focus_pair() override { _r.show_focus_pair(); }
  // The viewer cannot reach the royale's signal itself, so it is emitted here on its behalf.
  void standings_changed() override {
    if (_r._royale) _r._royale->standings_changed.emit();
  }
  bool buy_phase() const override { return _r._match.match()->current_phase() == MatchPhase::BUY; }
  int layout_phase() const override { return phase_value(_r._match.match()->current_phase()); }
  PhaseTimer* buy_timer() const override { return _r._match.match()->phase_timer(); }
  bool combat_active() const override { return _r._match.driver()->is_combat_active(); }
  std::shared_ptr<const CombatCatalog> catalog() const override { return _r._match.driver()->catalog(); }
  void abort_combat() override { _r._match.driver()->abort_combat(); }
  int driver_side() const override { return _r._match.driver()->local_side; }
  void warn(const std::string& key, const std::string& fallback, double seconds) override {
    MatchToasts* toasts = _r._match.toasts();
    if (!toasts) return;
    const I18nManager* i18n = _r.content().i18n;
    toasts->show_warning(QString::fromStdString(i18n ? i18n->t(key, Dict::object(), fallback) : fallback), seconds);
  }

  // ---- the fights panel
  RoyaleStandingsSource* standings() const override { return _r._royale.get(); }
  void watch(const std::string& fight_id, int side) override {
    if (_r._viewer) _r._viewer->watch_fight(fight_id, side);
  }
  bool watching() const override { return _r.watching(); }
  void stop_watching() override {
    if (_r._viewer) _r._viewer->stop_watching();
  }
  std::string localized_name(const std::string& name) const override {
    return RoyaleNames::localized(name, _r.content().i18n);
  }

  // ---- the round banner: the bot's name in the player's language, as the rail and the fights panel show it
  bool offline_royale_active() const override { return _r.active(); }
  int offline_royale_round_index() const override { return _r._royale ? _r._royale->round_index() : 0; }
  std::string offline_royale_opponent() const override {
    return _r._royale ? RoyaleNames::localized(_r._royale->opponent_display_name(), _r.content().i18n) : std::string();
  }

 private:
  RoyaleOnScreen& _r;
};

RoyaleOnScreen::RoyaleOnScreen(PhaseFlowServices& match, FrameClock& frames, Options options, QObject* parent)
    : QObject(parent),
      _match(match),
      _parts(std::make_unique<ScreenParts>(*this)),
      _frames(frames),
      _options(std::move(options)) {
  setObjectName("BattleRoyaleManager");
  // The kind of pool chosen here also decides env.cooperative in setup_match().
  if (_options.threaded) _pool = std::make_unique<ThreadTaskPool>(_options.mobile);
  else _pool = std::make_unique<SyncTaskPool>();
  wire_links();
  // The frame clock drives all that happens over time: the play-out, the opponent's delayed turn
  // and the opening of the next round.
  connect(&_frames, &FrameClock::ticked, this, [this](double) { tick(); });
}

RoyaleOnScreen::~RoyaleOnScreen() {
  // Each link is taken back only if it still points here, so a manager that has since taken the
  // place keeps its own.
  if (GameManager* gm = _match.match(); gm && gm->royale() == this) gm->set_royale(nullptr);
  if (_match.match_links().offline_royale_falls == this) _match.match_links().offline_royale_falls = nullptr;
  // The rail holds a plain pointer to the royale, so the board is detached before the royale goes.
  detach_board();
  // Both royales were given a plain pointer to _pool, so they are dropped here while the pool
  // still exists.
  _royale.reset();
  _playing_out.reset();
}

RoyaleFightViewer* RoyaleOnScreen::viewer() const { return _viewer.data(); }

OfflineRoyaleRound* RoyaleOnScreen::round_source() const { return _parts.get(); }

RoyaleFightsPanel* RoyaleOnScreen::fights_panel() const { return _panel.data(); }

// Stays {0, 0} until the royale has given the player a final place; then third of eight reads {3,
// 8}.
std::pair<int, int> RoyaleOnScreen::player_place() const {
  if (!_royale || _royale->player_place() <= 0) return {0, 0};
  return {_royale->player_place(), _royale->lobby_size()};
}

bool RoyaleOnScreen::active() const { return _royale && _royale->is_active(); }

std::string RoyaleOnScreen::opponent_name() const {
  return active() ? RoyaleNames::localized(_royale->opponent_display_name(), content().i18n) : std::string();
}

// The bots and the player: seven bots make eight seats.
int RoyaleOnScreen::seat_count() const { return _royale ? _royale->bot_count() + 1 : 0; }

bool RoyaleOnScreen::watching() const { return _viewer && _viewer->watching(); }

void RoyaleOnScreen::focus_opponent_killed() {
  if (_royale) _royale->on_focus_opponent_killed();
}

void RoyaleOnScreen::stop_watching() {
  if (_viewer) _viewer->stop_watching();
}

bool RoyaleOnScreen::awaiting_round_end() const { return _royale && _royale->awaiting_round_end(); }

std::pair<int, int> RoyaleOnScreen::fights_status() const {
  return _royale ? _royale->side_fights_status() : std::pair<int, int>{0, 0};
}

std::optional<SeatPort> RoyaleOnScreen::player_port() {
  if (!_royale) return std::nullopt;
  return _royale->host().port(OfflineRoyale::PLAYER_SEAT);
}

const MatchModel* RoyaleOnScreen::match() const { return _royale ? &_royale->model() : nullptr; }

std::vector<Dict> RoyaleOnScreen::take_opening_events() {
  return _royale ? _royale->take_player_opening_events() : std::vector<Dict>{};
}

std::vector<Dict> RoyaleOnScreen::take_closing_events() {
  return _royale ? _royale->take_player_closing_events() : std::vector<Dict>{};
}

void RoyaleOnScreen::wire_links() {
  _match.match()->set_royale(this);
  _match.match_links().offline_royale_falls = this;
}

// The gate for the live fight calls: it gives a fight only while the royale runs and its focus
// fight is valid, and the calls below answer null, -1 or false without one.
const MatchFight* RoyaleOnScreen::live_match_fight() const {
  if (!active() || !_royale->focus_fight().valid) return nullptr;
  return _royale->model().fight();
}

MatchHost* RoyaleOnScreen::fight_host() { return live_match_fight() ? &_royale->host() : nullptr; }

int RoyaleOnScreen::seat_of_side(int side) const {
  const MatchFight* fight = live_match_fight();
  return fight && CombatState::is_side(side) ? fight->seat_on(side) : -1;
}

// On false, events is left as it was; on true, its content is replaced and not appended to.
bool RoyaleOnScreen::take_started_fight(std::vector<Dict>& events) {
  if (!live_match_fight()) return false;
  Outcome opened = _royale->take_live_opening();
  if (!opened.ok()) return false;
  events = std::move(opened.combat_events);
  return true;
}

bool RoyaleOnScreen::host_plays(int side) const {
  const MatchFight* fight = live_match_fight();
  return fight && fight->host_plays(side);
}

// Follows the same rule as take_started_fight(): events changes only when the model accepted the
// move.
bool RoyaleOnScreen::host_move(std::vector<Dict>& events) {
  if (!live_match_fight()) return false;
  Outcome out = _royale->host_fight_move();
  if (!out.ok()) return false;
  events = std::move(out.combat_events);
  return true;
}

// ------------------------------------------------------------------ set-up

ContentRefs RoyaleOnScreen::content() const {
  // The card services' own scope comes first; the board's scope is asked only when they have none.
  const ContentScope* scope = _match.card_services().content;
  return scope ? scope->refs : ContentScope::of(_match.board());
}

void RoyaleOnScreen::setup_match(const MatchConfig& config) {
  // The old royale, its panel and its viewer go before anything new is built. A play-out kept from
  // an earlier match is left running.
  clear(false);
  // clear() does not touch the round-limit flag or the pending announcement, so both are reset
  // here; otherwise the new match would show the old one's result line or toast.
  _ended_at_round_limit = false;
  _announce = {0, ""};
  Dict raw = config.to_dict();
  RoyaleConfig rc = RoyaleConfig::from_dict(raw);
  rc.player_faction = config.resolved_player_faction();
  // The hero drafted on the screen is seat 0's choose-hero command.
  rc.player_picks_hero = config.opens_with_draft();
  // The seats play by the rules file the player state read, as the duel's do.
  if (PlayerState* p = _match.player()) rc.rules = p->rules();
  const ContentRefs refs = content();
  MatchCatalogs catalogs{refs.cards, refs.heroes, refs.factions, _match.driver()->catalog(),
                         _match.match()->bot_tuning()};
  RoyaleEnv env;
  env.pool = _pool.get();
  // A count of 0 or less leaves the number to Qt's estimate for the machine.
  env.cores = _options.cores > 0 ? _options.cores : QThread::idealThreadCount();
  env.mobile = _options.mobile;
  // Set exactly when the pool has no threads of its own.
  env.cooperative = !_pool->threaded();
  env.user_data = _options.user_data;
  env.i18n = refs.i18n;
  if (_focus_bot) _focus_bot->follow_seat(std::nullopt);
  _royale = std::make_unique<OfflineRoyale>(rc, catalogs, env);
  // The slots hold weak pointers to this object. They stay connected when clear(true) moves the
  // royale to _playing_out, so the play-out's progress and finale still arrive.
  _royale->game_over.connect([self = QPointer<RoyaleOnScreen>(this)](bool won) {
    if (self) self->on_royale_game_over(won);
  });
  _royale->playout_finished.connect([self = QPointer<RoyaleOnScreen>(this)](Dict finale) {
    if (!self) return;
    // The finale is on the screen before listeners hear of it.
    self->show_finale(finale);
    Q_EMIT self->playout_finished(finale);
  });
  // A new round's opponent is drawn at the round's end, after the phase
  // change redrew the round banner: the banner names the new one.
  _royale->opponent_changed.connect([self = QPointer<RoyaleOnScreen>(this)](std::string, int) {
    if (self && self->_board && self->_board->overlays) self->_board->overlays->_refresh_round_banner();
  });
  // The new round's toast waits for its buy phase: the fight's notes go when the fight ends.
  _royale->round_opened.connect([self = QPointer<RoyaleOnScreen>(this)](int round, std::string opponent) {
    if (self) self->_announce = {round, opponent};
  });
  _royale->round_limit_ended.connect([self = QPointer<RoyaleOnScreen>(this)](int) {
    if (!self) return;
    // Kept beyond the alert, because results_line() answers with the limit text from then on.
    self->_ended_at_round_limit = true;
    if (self->_match.toasts())
      self->_match.toasts()->show_alert(QString::fromStdString(self->round_limit_text()), ROUND_LIMIT_ALERT_SEC);
  });
  _royale->playout_progress.connect([self = QPointer<RoyaleOnScreen>(this)](int, int) {
    if (self) self->show_results_line();
  });

  // The controller is made once and serves later matches too; only its catalogs are renewed below.
  if (!_focus_bot) {
    _focus_bot = new AIController(nullptr, nullptr, nullptr, &_frames, this);
    _focus_bot->setObjectName(FOCUS_BOT_NAME);
    // The opponent's buying is done on the model, by take_focus_bot_turn() and
    // ensure_all_buys_complete(), so the controller does not buy on its own when the phase starts.
    _focus_bot->auto_buy_on_phase = false;
  }
  _focus_bot->env.cards = catalogs.cards;
  _focus_bot->env.heroes = catalogs.heroes;
  _focus_bot->env.factions = catalogs.factions;
  // The match has no controller until show_focus_pair() finds an opponent's seat to follow.
  _match.match()->set_ai_controller(nullptr);
  attach_board();
  show_focus_pair();
}

// Points the rail at the current royale on every call, but builds the viewer and the panel only
// when they are missing. The panel listens to the royale that exists at its creation, so a new
// royale needs a new panel; clear() deletes the old one for that.
void RoyaleOnScreen::attach_board() {
  GameBoard* board = _match.board();
  if (!board || !_royale) return;
  _board = board;
  if (OpponentRosterBar* rail = board->roster()) rail->set_royale(_royale.get());
  if (!_viewer) {
    // The board is its parent, so a board that goes takes the viewer along and the guarded pointer
    // turns null.
    auto* viewer = new RoyaleFightViewer(board, _match.view(), _match.heroes(), _match.bus(), board);
    viewer->set_royale(_parts.get());
    viewer->set_phase(_parts.get());
    viewer->set_combat(_parts.get());
    viewer->set_warnings(_parts.get());
    _viewer = viewer;
  }
  if (!_panel) {
    auto* panel = new RoyaleFightsPanel(board);
    panel->set_watching(_parts.get());
    panel->listen(*_royale);
    _panel = panel;
  }
}

// Undoes attach_board(). The viewer forgets its viewing without restoring the zones, and the rail
// lets go of the royale before the caller destroys it.
void RoyaleOnScreen::detach_board() {
  if (_viewer) _viewer->clear();
  if (_board) {
    if (OpponentRosterBar* rail = _board->roster()) rail->set_royale(nullptr);
  }
  // The panel's destructor takes its opener button off the board as well.
  if (_panel) delete _panel.data();
  if (_viewer) delete _viewer.data();
  _board = nullptr;
}

// Needs a fallen or placed player, at least one logged fight and a panel to list it in.
bool RoyaleOnScreen::can_watch_remaining() const {
  return _royale && _royale->player_place() > 0 && !_royale->fight_log().empty() && _panel;
}

void RoyaleOnScreen::watch_remaining(std::function<void()> back) {
  GameBoard* board = _match.board();
  if (!board || !_panel) {
    // With nowhere to show the fights the caller gets control back at once, so it is not left
    // waiting for a back press that cannot come.
    if (back) back();
    return;
  }
  if (!_watch_toolbar) {
    auto* bar = new RoyaleWatchToolbar(content().i18n, board);
    connect(bar, &RoyaleWatchToolbar::fights_pressed, this, [this] {
      if (_panel) _panel->open(-1);
    });
    _watch_toolbar = bar;
  }
  // The toolbar is reused, so the handler of the previous call is removed first; with both
  // connected, one press would run the old callback and the new one.
  QObject::disconnect(_watch_toolbar, &RoyaleWatchToolbar::back_pressed, this, nullptr);
  connect(_watch_toolbar, &RoyaleWatchToolbar::back_pressed, this, [this, back] {
    // The panel closes and the viewing stops before back runs, so the caller finds the board
    // restored.
    if (_panel) _panel->close_panel();
    if (_viewer && _viewer->watching()) _viewer->stop_watching();
    if (_watch_toolbar) _watch_toolbar->hide();
    if (back) back();
  });
  _watch_toolbar->show_in_corner();
  _panel->open(-1);
}

void RoyaleOnScreen::open_fights_panel() {
  if (!_panel || !_royale) return;
  _panel->open(-1);
}

// ------------------------------------------------------------------ each round

void RoyaleOnScreen::show_focus_pair() {
  if (!_royale || !_royale->is_active()) return;
  // A ghost fight is fought against a copy, so the board and hero come from the seat that was
  // copied, not from the opponent's own id.
  const std::string source = _royale->focus_is_ghost() ? _royale->focus_ghost_source_id() : _royale->current_opponent_id();
  const int seat_index = source.empty() ? -1 : _royale->seat_of(source);
  GameManager* gm = _match.match();
  HeroManager* heroes = _match.heroes();
  // Updated before the early return below, so the banner is also right when there is no opponent's
  // seat to show.
  update_ghost_banner();
  // Seat 0 is the player's and -1 stands for no source, so bots begin at 1. Without one the driver
  // is left with no controller.
  if (seat_index < 1) {
    gm->set_ai_controller(nullptr);
    return;
  }
  const SeatState& seat = _royale->model().seat(seat_index);
  const bool ghost = _royale->focus_is_ghost();
  // The bot the driver plays the enemy side with: the seat's difficulty,
  // hit points and tallies; its own buying happens on the model.
  if (_focus_bot) {
    _focus_bot->participant_id = source;
    _focus_bot->display_name = _royale->display_name(source);
    // A ghost only borrows the seat's board, so the bot is not marked as the focus of the combat
    // then.
    _focus_bot->is_combat_focus = !ghost;
    // Through the seat's bot port: its view, and its hero skills as its other
    // fights get them (the model's passives, the comeback among them), so the
    // live fight's enemy is the seat the royale plans the fight with.
    const SeatPort port = _royale->host().bot_port(seat_index);
    _focus_bot->take_view(port.view().own);
    _focus_bot->follow_seat(port);
    gm->set_ai_controller(_focus_bot.data());
  }
  // A watched fight keeps the board and the enemy hero until it is stopped,
  // which shows the pair again.
  if (watching()) return;
  // A ghost fights at full health: a copy of a seat at 12 of 40 shows 40, while the living seat
  // itself would show 12.
  const int hp = ghost ? seat.hero.max_hp() : seat.hero.hp;
  if (heroes) {
    heroes->enemy_hero = hero_of(content().heroes, seat.hero.hero_id);
    // A ghost's hero goes under WATCHED_SIDE instead of the copied seat's index, so its full
    // health is not shown as that living seat's.
    heroes->show_enemy_seat(ghost ? PlayerState::WATCHED_SIDE : seat_index, hp);
  }
  GameBoard* board = _match.board();
  if (!board || !board->enemy_zone) return;
  if (board->enemy_hero_ui && heroes && heroes->enemy_hero) {
    board->enemy_hero_ui->setup(&*heroes->enemy_hero);
    board->enemy_hero_ui->show();
  }
  // The seat's board in the enemy zone, each unit at its slot.
  CardDropZone* zone = board->enemy_zone;
  // The zone is rebuilt from the model at each call, so units that were sold, merged or moved
  // leave nothing behind.
  zone->clear_cards();
  const CardDatabase* db = content().cards;
  // Counts the cards made, so two units of the same card still get different ids, ending in _0 and
  // _1.
  int key = 0;
  for (const CombatUnit& u : seat.board) {
    CardPtr record = db ? db->get_card(u.card_id) : nullptr;
    // A unit whose card is not in the database is left out and takes no number.
    if (!record) continue;
    auto* card = new CardUI();
    card->adopt_services_of(board);
    card->setup(record);
    card->id = "royale_" + source + "_" + std::to_string(key++);
    // The unit's present numbers go on after setup(), which works from the card's record; the
    // other way round they could be replaced by the printed ones.
    card->attack = u.attack;
    card->health = u.health;
    // A count of 0 or less is shown as a single card.
    card->stack_count = std::max(1, u.stack_count);
    // If the unit's own slot does not take the card, the first empty one is tried; if that fails
    // too, the card is dropped, as nothing would own it.
    if (!zone->place_card_quietly(card, u.slot)) {
      DropSlot* free = zone->_find_first_empty_slot();
      if (!free || !zone->place_card_quietly(card, zone->get_slot_index(free))) {
        card->deleteLater();
        continue;
      }
    }
    // The labels are refreshed last, once attack, health and stack count hold the unit's values.
    card->sync_combat_labels();
  }
}

void RoyaleOnScreen::on_buy_phase_started() {
  if (!active()) return;
  // The viewer and the panel are tied to one board. When the match has another board by now, they
  // are thrown away and built on the new one.
  if (_board != _match.board()) {
    detach_board();
    attach_board();
  }
  // The opponent of the round buys off screen after its think delay.
  _focus_turn_due = _frames.wall_clock().now_seconds() + FOCUS_THINK_SEC;
  show_focus_pair();
  _royale->standings_changed.emit();
}

void RoyaleOnScreen::complete_bot_buys() {
  if (!active()) return;
  // -1 means that no turn is due. Without this, tick() would still take the opponent's turn at the
  // old time, after its buys had been completed.
  _focus_turn_due = -1.0;
  _royale->ensure_all_buys_complete();
  show_focus_pair();
}

void RoyaleOnScreen::prepare_combat() {
  if (!active()) return;
  GameManager* gm = _match.match();
  // At the match's start the round has only begun: the board shows the opponent.
  if (gm->current_phase() != MatchPhase::BUY) {
    show_focus_pair();
    return;
  }
  // The planned turn is cancelled for the same reason as in complete_bot_buys().
  _focus_turn_due = -1.0;
  // The order matters: the bots finish their buys, the player's turn is ended, and only then can
  // the royale start the fight on settled boards.
  _royale->ensure_all_buys_complete();
  _royale->end_player_turn();
  // If the royale does not start the fight, the driver gets no seed and the board stays as it is.
  if (!_royale->start_combat()) return;
  // Drawn again because the buys and the round's closing may have changed the opponent's board.
  show_focus_pair();
  // What the round's closing did on the opponent's board plays on the enemy zone.
  const std::string source = _royale->focus_is_ghost() ? _royale->focus_ghost_source_id() : _royale->current_opponent_id();
  const int shown = source.empty() ? -1 : _royale->seat_of(source);
  // Skipped without a bot's seat, and during a viewing, when the enemy zone shows units of another
  // fight.
  if (shown >= 1 && !watching()) {
    const std::vector<Dict> closing = _royale->closing_events_of(shown);
    if (!closing.empty()) _match.driver()->present_buy_events(closing, CombatBoard::Zone::ENEMY);
  }
  const FocusFight& focus = _royale->focus_fight();
  CombatController* driver = _match.driver();
  if (focus.valid) {
    // Left on the driver so that the fight on the screen runs from the seed the royale planned it
    // with.
    driver->pending_combat_seed = focus.seed;
    driver->pending_enemy_is_ghost = focus.is_ghost;
    if (_focus_bot) _focus_bot->ai_difficulty = dict_str(focus.seat_b, "difficulty", "normal");
  }
}

// Tells the match whether the end of the round has to wait for the royale. False also stands for
// no active royale, where the match goes on by itself.
bool RoyaleOnScreen::handle_combat_ended() {
  if (!active()) return false;
  CombatController* driver = _match.driver();
  // Taken back after each fight, so a following one counts as a ghost fight only if
  // prepare_combat() marks it.
  driver->pending_enemy_is_ghost = false;
  // The model's fight settles the seats; one left unfinished is played out
  // with the player's turns timed out.
  const bool round_end_waits = _royale->end_focus_fight(LiveFightEnd{});
  if (!_royale) return true;  // the match ended inside
  follow_seat_hp();
  // tick() completes the round when the royale stops waiting. If nothing is left to wait for, that
  // is the next tick.
  _round_pending = true;
  return round_end_waits;
}

// Copies the player's vitals from the seat's view, so the screen follows the model and keeps no
// sum of its own. It runs after the fight and again when the round closes, as the settlement may
// change them in between.
void RoyaleOnScreen::follow_seat_hp() {
  if (!_royale) return;
  PlayerState* p = _match.player();
  // The seat's hit points and blood tally are the settlement's (the fatigue paid among them).
  if (p) p->take_view_vitals(_royale->host().view_for(OfflineRoyale::PLAYER_SEAT));
}

void RoyaleOnScreen::tick() {
  // A play-out left over from an earlier match advances on its own, whether or not a new royale is
  // running, and is freed when it has finished.
  if (_playing_out) {
    _playing_out->tick();
    if (!_playing_out->playout_running()) _playing_out.reset();
  }
  if (!_royale) return;
  _royale->tick();
  // The tick may have ended the match and dropped the royale.
  if (!_royale) return;
  // The time is compared only when it is not negative, as -1 would otherwise count as long
  // overdue.
  if (_focus_turn_due >= 0.0 && _frames.wall_clock().now_seconds() >= _focus_turn_due) {
    // Cleared before the turn is taken, so one due time leads to one turn.
    _focus_turn_due = -1.0;
    _royale->take_focus_bot_turn();
    show_focus_pair();
  }
  if (_round_pending && !_royale->awaiting_round_end()) {
    // Cleared before the match is told, as that call can start the next phase and lead back into
    // this object.
    _round_pending = false;
    follow_seat_hp();
    if (_royale && _royale->is_active()) {
      // The match moves on first and the toast follows, so the phase change does not sweep the new
      // round's toast away.
      _match.match()->on_royale_round_ready();
      // The exchange empties the note as it is read, so each round is announced once; round 0
      // means there is nothing to announce.
      if (_announce.first > 0) announce_round(std::exchange(_announce, {0, ""}));
      // After an early buy the round's new opponent is known only now.
      if (_royale && _royale->is_active() && _match.match()->current_phase() == MatchPhase::BUY) {
        _focus_turn_due = _frames.wall_clock().now_seconds() + FOCUS_THINK_SEC;
        // The enemy zone still shows the last opponent at this point, so the new pair is drawn
        // here.
        show_focus_pair();
      }
    }
  }
}

void RoyaleOnScreen::announce_round(const std::pair<int, std::string>& next) {
  const auto& [round, opponent] = next;
  MatchToasts* toasts = _match.toasts();
  // With no toasts to show it on, the announcement is lost, since the caller has already emptied
  // its note.
  if (!toasts) return;
  const I18nManager* i18n = content().i18n;
  const Dict values{{"round", round}, {"name", RoyaleNames::localized(opponent, i18n)}};
  const std::string fallback = "Round {round} — vs {name}";
  toasts->show_info(
      QString::fromStdString(i18n ? i18n->t("ui.royale.round_vs", values, fallback) : I18nManager::format(fallback, values)),
      ROUND_TOAST_SEC);
}

void RoyaleOnScreen::update_ghost_banner() {
  GameBoard* board = _match.board();
  if (!board) return;
  // The label is found by its name among the board's direct children, so a new board simply gets a
  // new one and no pointer can go stale.
  auto* banner = board->findChild<QLabel*>(GHOST_BANNER_NAME, Qt::FindDirectChildrenOnly);
  // Hidden during a viewing too, because the enemy zone then shows another fight and the name
  // would be wrong.
  const bool ghost = _royale && _royale->is_active() && _royale->focus_is_ghost() && !watching();
  if (!ghost) {
    if (banner) banner->hide();
    return;
  }
  if (!banner) {
    banner = new QLabel(board);
    banner->setObjectName(GHOST_BANNER_NAME);
    banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet("QLabel { color: rgb(217, 191, 89); font-size: 18px; background: transparent; }");
  }
  banner->setText(QString::fromStdString(RoyaleNames::localized(_royale->opponent_display_name(), content().i18n)));
  // Across the top edge, 28 px high, above the board's own children; under
  // the round banner, whose line it would otherwise cover.
  int top = 8;
  // A visible round banner that ends at y = 40 puts this one at max(8, 44) = 44; without it the
  // line stays at 8.
  if (auto* round = board->findChild<QWidget*>("RoundBanner"); round && round->isVisible())
    top = std::max(top, round->mapTo(board, QPoint(0, round->height())).y() + 4);
  banner->setGeometry(0, top, board->width(), 28);
  banner->show();
  banner->raise();
}

std::string RoyaleOnScreen::round_limit_text() const {
  const I18nManager* i18n = content().i18n;
  const std::string fallback = "The round limit is reached";
  return i18n ? i18n->t("ui.online.round_limit", Dict::object(), fallback) : fallback;
}

// Picks the line by what is known, in this order: nothing before the player has a place, then the
// round limit, then the count of bots still playing, and last the finale.
std::string RoyaleOnScreen::results_line() const {
  // After clear(true) the royale may live on only as the play-out, so that one answers when there
  // is no current royale.
  const OfflineRoyale* r = _royale ? _royale.get() : _playing_out.get();
  if (!r || r->player_place() <= 0) return "";
  // The results cover the alert: they say why the royale ended themselves.
  if (_ended_at_round_limit) return round_limit_text();
  const I18nManager* i18n = content().i18n;
  if (r->playout_running()) {
    const Dict values{{"count", r->living_count()}};
    const std::string fallback = "The bots play on: {count} left";
    return i18n ? i18n->t("ui.royale.playout", values, fallback) : I18nManager::format(fallback, values);
  }
  return finale_text(r->finale().to_dict());
}

void RoyaleOnScreen::show_results_line() {
  // Called on each step of the play-out, so the count of bots left goes down on the results while
  // they are shown.
  if (_epilogue) _epilogue->show_epilogue(QString::fromStdString(results_line()));
}

std::string RoyaleOnScreen::finale_text(const Dict& finale) const {
  // One line: the winner, the round the royale ended in and the other places
  // ("the rounds played out" read as the play-out's own count, which it is not).
  const std::string winner = finale.is_object() ? dict_str(finale, "winner", "") : "";
  // No winner means no finale yet, or a value that is not an object; an empty line is shown for
  // both.
  if (winner.empty()) return "";
  std::string others;
  for (const Dict& row : dict_arr(finale, "top")) {
    const int place = static_cast<int>(dict_int(row, "place", 0));
    // The winner has a place of their own in the sentence. A row without a place reads as 0 and is
    // skipped as well.
    if (place <= 1) continue;
    if (!others.empty()) others += " \u00b7 ";
    // Places two and three come out as "2. Fox · 3. Owl".
    others += std::to_string(place) + ". " + dict_str(row, "name", "");
  }
  const Dict values{{"name", winner}, {"round", dict_int(finale, "rounds", 0)}, {"others", others}};
  const std::string fallback = "{name} won the royale in round {round}. {others}";
  const I18nManager* i18n = content().i18n;
  return i18n ? i18n->t("ui.royale.finale", values, fallback) : I18nManager::format(fallback, values);
}

void RoyaleOnScreen::show_finale(const Dict& finale) {
  GameBoard* board = _match.board();
  if (!board || !finale.is_object() || finale.empty()) return;
  QWidget* results = board->findChild<QWidget*>("GameOverLayer");
  // The line goes on the results layer when there is one, else straight on the board.
  QWidget* host = results ? results : board;
  // A label from an earlier call is reused under its name, so a second finale replaces the text
  // and does not stack on the first.
  auto* label = host->findChild<QLabel*>("RoyaleFinale");
  if (!label) {
    label = new QLabel(host);
    label->setObjectName("RoyaleFinale");
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet("color: #e7b65c; font-size: 20px;");
  }
  label->setText(QString::fromStdString(finale_text(finale)));
  // The results screen lays the lines out under its place, title and match line.
  if (results && _epilogue && _epilogue->show_epilogue(label->text())) {
    // The results screen has taken the text, so the label made here would show it twice.
    label->hide();
    return;
  }
  // Only reached when the results did not take the line; the label is then sized to its text and
  // placed by hand.
  label->adjustSize();
  // Under the place and title of the results, at their left edge.
  label->move(host->width() / 10, host->height() * 55 / 100);
  label->show();
  label->raise();
}

void RoyaleOnScreen::on_royale_game_over(bool won) {
  // Without this the next tick could still try to open a round after the royale has ended.
  _round_pending = false;
  update_ghost_banner();
  // The results screen takes over; the fights panel's opener leaves the board.
  if (_panel && _panel->opener()) _panel->opener()->hide();
  // The rail would fall back to a duel's opponent row over the results: it leaves too.
  if (GameBoard* board = _match.board(); board && board->roster()) {
    board->roster()->set_royale(nullptr);
    board->roster()->set_match(nullptr);
  }
  if (PlayerState* p = _match.player()) {
    // The seat's fall (or the last bot's) ends the player's match.
    QPointer<PlayerState> player(p);
    // Put off to the next pass of the event loop, because the royale emits its signal from inside
    // one of its own calls, and a listener that clears the match at once would destroy it there.
    QTimer::singleShot(0, this, [player, won] {
      if (player) Q_EMIT player->game_over(won);
    });
  }
}

// Ends the match on this screen. With keep_playout, a royale whose bots are still playing moves to
// _playing_out and tick() carries it on; in every other case it is destroyed here.
void RoyaleOnScreen::clear(bool keep_playout) {
  _round_pending = false;
  _focus_turn_due = -1.0;
  // Comes before the royale is moved or destroyed, since the rail points to it.
  detach_board();
  // Only this object's own bot is taken off; a controller that someone else has set stays.
  if (_match.match()->ai_controller() == _focus_bot.data()) _match.match()->set_ai_controller(nullptr);
  // The bot outlives the royale, so it gives up its port to a seat of that royale.
  if (_focus_bot) _focus_bot->follow_seat(std::nullopt);
  if (keep_playout && _royale && _royale->playout_running()) _playing_out = std::move(_royale);
  // Does nothing after the move above, which has already left _royale empty.
  _royale.reset();
}
