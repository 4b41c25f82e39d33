/*
 * Runs a match from set-up to teardown: start_game resets the per-match state, then hero draft,
 * buying and fighting follow until a result comes or the bus signals match_ended. The shared steps
 * live here, and each kind of match (local duel, story battle, online, offline royale) has a flow
 * object that takes over its own part and is given this object as host. Waits and queued calls
 * check the match again when they run, because the phase, the screen or the match itself may have
 * changed meanwhile. Online, the local timer starts no fight and ending a turn is only a message
 * to the server.
 */
#include "services/match/game_manager.h"

#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/bots/bot_tuning.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_event.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/match/match_fight.h"
#include "model/match/match_host.h"
#include "model/match/match_streams.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/story_objective_lines.h"
#include "services/match/combat_controller.h"
#include "services/match/duel_bot.h"
#include "services/match/event_bus.h"
#include "services/match/frame_waits.h"
#include "services/match/game_manager_adapters.h"
#include "services/match/hero_manager.h"
#include "services/match/local_duel_flow.h"
#include "services/match/offline_royale_flow.h"
#include "services/match/online_match_flow.h"
#include "services/match/story_battle_flow.h"
#include "services/match/match_stats.h"
#include "services/match/match_summary.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"

GameManager::GameManager(EventBus* bus, PlayerState* player, HeroManager* heroes, FrameClock* frames, QObject* parent)
    : QObject(parent), _bus(bus), _player(player), _heroes(heroes), _frames(frames) {
  setObjectName("GameManager");
  MatchFlowHost& host = *this;
  _duel_flow = std::make_unique<LocalDuelFlow>(host);
  // The story flow is handed the duel flow, so the duel flow has to exist first.
  _story_flow = std::make_unique<StoryBattleFlow>(host, *_duel_flow);
  _online_flow = std::make_unique<OnlineMatchFlow>(host);
  _royale_flow = std::make_unique<OfflineRoyaleFlow>(host);
  _waits = std::make_unique<FrameWaits>(frames);
  if (_player) connect(_player, &PlayerState::game_over, this, &GameManager::on_game_over);
  _phase_timer = new PhaseTimer(frames, this);
  connect(_phase_timer, &PhaseTimer::timeout, this, &GameManager::on_phase_timeout);
  if (_bus) connect(_bus, &EventBus::match_ended, this, &GameManager::on_match_ended);
  if (_bus)
    connect(_bus, &EventBus::hero_selected, this,
            [this](bool is_player, const std::string& hero_id) { _online_flow->on_hero_selected(is_player, hero_id); });
}

// The duel bot goes before the model whose seat it plays.
GameManager::~GameManager() {
  // The driver, the shop and the links point at adapters this object owns. Each pointer is cleared
  // only while it still points at ours, so an adapter set by someone else since then stays in
  // place.
  if (_driver && _driver->lifecycle() == _driver_lifecycle.get()) _driver->set_lifecycle(nullptr);
  if (_shop && _shop->stats() == _shop_stats.get()) _shop->set_stats(nullptr);
  if (_shop && _shop->board_ops() == _driver_fights.get()) _shop->set_board_ops(nullptr);
  if (MatchLinksPtr links = _links.lock()) {
    if (links->lifecycle == _seat_links.get()) links->lifecycle = nullptr;
    if (links->local_seat == _seat_links.get()) links->local_seat = nullptr;
  }
  _duel_flow->free_duel_bot();
}

const MatchModel* GameManager::match_model() const { return host() ? &host()->model() : nullptr; }

void GameManager::set_online_channel(OnlineMatchChannel* online) { _online_flow->set_channel(online); }
void GameManager::set_online_buy_view(OnlineBuyView* view) { _online_flow->set_buy_view(view); }
void GameManager::set_rating_leagues(const RatingLeagues* leagues) { _online_flow->set_leagues(leagues); }
void GameManager::set_rating_sink(RatingSink* sink) { _online_flow->set_rating_sink(sink); }
const std::vector<Dict>& GameManager::last_rating_changes() const { return _online_flow->last_rating_changes(); }
int GameManager::opponent_gold_edge() const { return _online_flow->opponent().gold_edge; }
bool GameManager::opponent_tavern_early() const { return _online_flow->opponent().tavern_early; }

void GameManager::set_story_campaign(StoryCampaign* campaign) { _story_flow->set_campaign(campaign); }
const std::optional<StoryReport>& GameManager::story_report() const { return _story_flow->report(); }

void GameManager::set_duel_bots(DuelBotFactory* bots) { _duel_flow->set_bots(bots); }
MatchHost* GameManager::host() const { return _duel_flow->host(); }

void GameManager::set_royale(RoyaleRounds* royale) { _royale_flow->set_royale(royale); }

RoyaleRounds* GameManager::royale() const { return _royale_flow->royale(); }

DuelBot* GameManager::ai_controller() const { return _ai_controller.data(); }

void GameManager::set_ai_controller(DuelBot* bot) { _ai_controller = bot; }

// One adapter serves both links and is built at the first call, so filling links again reuses it.
// The links are remembered weakly, which lets the destructor tell whether they still exist.
void GameManager::fill_match_links(const MatchLinksPtr& links) {
  if (!links) return;
  if (!_seat_links) _seat_links = std::make_unique<SeatLinks>(*this);
  links->lifecycle = _seat_links.get();
  links->local_seat = _seat_links.get();
  _links = links;
}

std::string GameManager::seat_intent(const std::string& intent, const Dict& payload) {
  // Without a local seat the intent reaches no model and the caller gets the code of UNKNOWN_SEAT.
  if (!_local_seat) return error_code(MatchError::UNKNOWN_SEAT);
  return _local_seat->intent(intent, payload);
}

// Wire the shop before the driver if it is to use the driver's board: only wire_combat_driver
// fills in an unset board, and it does so for the shop known at that moment.
void GameManager::wire_shop(ShopController* shop) {
  _shop = shop;
  if (!shop) return;
  _shop_stats = std::make_unique<ShopRerolls>(*this);
  shop->set_stats(_shop_stats.get());
}

void GameManager::wire_combat_driver(CombatController* driver) {
  // Null is ignored, so a driver wired earlier stays in use.
  if (!driver) return;
  _driver = driver;
  QPointer<CombatController> d(driver);
  QPointer<GameManager> self(this);
  _driver_fights = std::make_unique<DriverFights>(driver);
  _fights = _driver_fights.get();

  _driver_lifecycle = std::make_unique<DriverLifecycle>(*this);
  driver->set_lifecycle(_driver_lifecycle.get());

  // The fight's tallies (the enemy hero's damage among them), from its
  // opening to its last action, as the driver applied them.
  auto count = [self, d](const std::vector<Dict>& events) {
    // Events may arrive before the first match has made its stats, and then they are not counted.
    if (!self || !d || !self->_match_stats) return;
    self->_match_stats->count_combat_events(events, d->local_side);
  };
  // The two signals share one counter: the first brings the events of the fight's opening, the
  // second those of each later action.
  connect(driver, &CombatController::combat_opened, this, count);
  connect(driver, &CombatController::action_applied, this, [count](const Dict&, const std::vector<Dict>& events) { count(events); });

  // The shop's board is the driver's unless it was given one.
  if (_shop && !_shop->board_ops()) _shop->set_board_ops(_driver_fights.get());
}

// ------------------------------------------------------------------ helpers

void GameManager::enter_phase(MatchPhase phase) {
  // Stored before it is announced, because bus listeners run at once and may read the phase back.
  _phase = phase;
  if (_bus) _bus->change_phase(phase);
}

void GameManager::stop_countdown() { _phase_timer->stop(); }

void GameManager::start_countdown(double seconds) { _phase_timer->start(seconds); }

double GameManager::now_seconds() const { return FrameClock::wall_of(_frames).now_seconds(); }

void GameManager::seat_player(std::optional<SeatPort> port) {
  // The old seat goes before the new one is built, so the two never exist side by side. Passing no
  // port simply leaves the match without a local seat.
  _local_seat.reset();
  if (port) _local_seat = std::make_unique<LocalSeat>(*port, seat_services());
}

// Gathered afresh on each call, so a flow that asks after a new match has started gets that
// match's stats and not the previous ones.
MatchFlowServices GameManager::services() const {
  MatchFlowServices s;
  s.bus = _bus;
  s.player = _player;
  s.heroes = _heroes;
  s.driver = _driver;
  s.fights = _fights;
  s.cards = _cards;
  s.hero_db = _hero_db;
  s.factions = _factions;
  s.texts = _i18n;
  s.stats = _match_stats;
  s.account = _account;
  s.royale = royale();
  const MatchLinksPtr links = _links.lock();
  s.online_royale = links ? links->online_royale_falls : nullptr;
  return s;
}

bool GameManager::royale_active() const { return _royale_flow->active(); }

bool GameManager::royale_awaiting() const { return _royale_flow->awaiting(); }

bool GameManager::watch_only() const { return _watch && _watch->watch_only(); }

int GameManager::local_side() const { return _fights ? _fights->local_side() : 0; }

void GameManager::notify(const std::string& kind, const std::string& key, const std::string& fallback,
                         const Dict& values, double seconds) const {
  if (_notices) _notices->notify(kind, key, fallback, values, seconds);
}

void GameManager::register_game_board(MatchScreen* board) {
  _board = board;
  _board_object = board ? board->screen_object() : nullptr;
}

// The screen's QObject acts as the guard: once it has been deleted, _board_object reads null and
// the plain _board pointer is no longer handed out.
MatchScreen* GameManager::game_board() const { return _board_object ? _board : nullptr; }

void GameManager::record_picked_hero(const std::string& hero_id) {
  const std::string id = text::trim(hero_id);
  // Blank ids and repeats are skipped, so the list keeps each hero once, in the order of first
  // picks.
  if (id.empty() || std::find(_picked_heroes.begin(), _picked_heroes.end(), id) != _picked_heroes.end()) return;
  _picked_heroes.push_back(id);
}

const GameRules* GameManager::match_rules() const {
  // The duel's model comes first, then the model behind the local seat's port, which is how a
  // royale is reached. With neither the answer is null, so callers must check it.
  if (host()) return &host()->model().rules();
  if (_local_seat) return &_local_seat->port().rules();
  return nullptr;
}

int GameManager::match_round() const {
  // The order of the cases matters. Online counts the rounds ended, and a story battle keeps its
  // own round, which has to be asked for before the plain duel state of the same model. A royale
  // answers through the local seat, and 0 means that no round is known.
  if (is_online_match()) return _online_flow->rounds_ended();
  if (host() && host()->model().story_state()) return host()->model().story_state()->round;
  if (host()) return host()->model().state().round;
  if (_local_seat) return _local_seat->port().round();
  return 0;
}

bool GameManager::round_limit_reached() const {
  // The limit is the match model's rule; a match without a model here (online) is the server's.
  const MatchModel* model = round_model();
  return model && model->round_limit_reached(match_round());
}

int GameManager::fatigue_of_round(int round) const {
  const MatchModel* model = round_model();
  // Without a model here the fatigue is 0, which end_combat_phase takes as nothing to announce.
  return model ? model->fatigue_of_round(round) : 0;
}

const MatchModel* GameManager::round_model() const {
  // A duel or story model wins over the royale's; null when neither flow has one.
  if (host()) return &host()->model();
  return _royale_flow->match();
}

// ------------------------------------------------------------------ start

void GameManager::start_game(const Dict& config) { start_game(MatchConfig::from_dict(config)); }

void GameManager::start_game(const MatchConfig& config) {
  _config = config;
  // Teardown blanks _config but leaves this copy, so the settings of the last match can still be
  // read afterwards.
  _last_config = config;
  _last_result.reset();

  _active = true;
  _online_flow->begin_match();
  // No seed given: one from the program's generator (a test seeds it to replay the match), else entropy.
  _seed = config.match_seed > 0 ? static_cast<uint64_t>(config.match_seed)
                                : ((_seed_source ? _seed_source->next_u64() : MatchStreams::random_seed()) &
                                   0x7FFFFFFFFFFFFFFFull) | 1u;
  // A generated seed loses its top bit and gets its lowest bit set, so a draw of 8 becomes 9 and
  // the seed is never 0; a configured seed above 0 is used unchanged. Fights and heroes draw from
  // separate streams of that seed, so extra hero draws do not shift the fights' numbers.
  _fight_rng = MatchStreams::stream(_seed, StreamKind::FIGHT, 0);
  _hero_rng = MatchStreams::stream(_seed, StreamKind::HEROES, 0);
  if (_account) _account->clear_account_progress();

  if (_match_stats) {
    _match_stats->finish(_match_stats->final_board_units);
    // Left to the event loop to delete, so a call still running on the old object can finish.
    _match_stats->deleteLater();
  }
  _match_stats = new MatchStats(_bus, this);
  _match_stats->now = [frames = _frames] { return FrameClock::wall_of(frames).now_seconds(); };
  _match_stats->begin();
  if (_player) {
    QPointer<MatchStats> stats = _match_stats;
    QPointer<PlayerState> player = _player;
    // Reads the player when asked, through a guarded pointer, and gives 0 once the player is gone.
    _match_stats->own_hero_hp = [player] { return player ? player->current_hp() : 0; };
    // The match's set-up and the hero pick give the hit points of the new
    // hero: no damage. Every fall in the rounds themselves counts.
    connect(_player, &PlayerState::hp_changed, _match_stats, [this, stats](int old_hp, int new_hp, int max_hp) {
      // After a teardown the phase stays GAME_OVER until enter_phase runs, so that test covers hit
      // points set while start_game is still preparing the match.
      if (!stats || _phase == MatchPhase::HERO_SELECT || _phase == MatchPhase::GAME_OVER) return;
      stats->count_hp_change(old_hp, new_hp, max_hp);
    });
  }

  _picked_heroes.clear();
  if (_player) {
    // The match's one rules table: its screens and its model read it.
    _player->start_match(std::make_shared<const GameRules>(_rules_source.read()));
    _player->set_comeback_off(config.story_battle && !text::trim(config.campaign_hero).empty());
  }

  // The local seat of a royale plays on the royale's model: it goes first.
  _local_seat.reset();
  _royale_flow->forget_last_match();

  if (_player) _player->show_faction(config.resolved_player_faction());
  _local_player_ended_turn = false;
  _combat_starting = false;
  _story_flow->forget_report();

  // The hero stream has to be seeded by now, since the pool draws from it.
  fill_hero_pool();
  if (_heroes) _heroes->clear_heroes();

  const std::string difficulty = config.ai_difficulty.empty() ? MatchConfig::DEFAULT_DIFFICULTY : config.ai_difficulty;
  // A local royale brings its own opponents and an online match has a remote one, so both drop any
  // duel bot left from before. The remaining matches, story battles included, get a new one.
  if (config.is_local_royale()) {
    _duel_flow->free_duel_bot();
    _royale_flow->set_up(_config);
  } else if (!config.online_server) {
    _duel_flow->create_duel_bot(text::trim(config.enemy_faction), difficulty);
  } else {
    _duel_flow->free_duel_bot();
  }

  _phase_timer->stop();
  // Holds left over from an earlier match must not carry over to this match's clocks.
  _phase_timer->release_all();
  if (_fights) _fights->release_clock_holds();

  const bool draft = decide_draft();

  _recorded_match_key.clear();
  // Plain local duels and local royales go into the history. For the others the key stays empty,
  // and on_game_over takes an empty key as nothing to report.
  const bool recorded = !config.online_server && !config.story_battle && !config.tutorial && !config.replay;
  if (recorded && _history) _recorded_match_key = _history->match_started(config.is_local_royale());

  if (config.story_battle) {
    if (_ai_controller) _ai_controller->auto_buy_on_phase = false;
    apply_preselected_heroes();
    // Both fixed boards and heroes are the seats' from the start; the screen
    // draws them and the fight begins once the frame that mounts it is done.
    open_duel_model();
    QPointer<GameManager> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->_story_flow->begin_story_battle();
    });
    // A story battle skips the draft and the first buy phase below; begin_story_battle carries it
    // on from the queued call.
    return;
  }

  if (draft) {
    // With a draft the start ends here: start_buy_phase has to be called once the heroes are
    // picked.
    enter_phase(MatchPhase::HERO_SELECT);
  } else {
    // The configured heroes go in before start_buy_phase, which opens the duel's model with them.
    apply_preselected_heroes();
    _royale_flow->prepare_first_round();
    start_buy_phase();
  }

  if (config.tutorial && game_board()) game_board()->attach_tutorial_coach();
}

void GameManager::fill_hero_pool() {
  if (!_heroes) return;
  HeroDatabase* db = _hero_db;
  std::vector<HeroData> all;
  if (db) {
    // Loaded here only when nobody has filled the database yet.
    if (db->all_heroes().empty()) db->load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
    all = db->drawable_hero_data();
  }
  // The match goes on after this error, with a pool that has no heroes to offer.
  if (all.empty()) Log::error(EMPTY_HEROES_ERROR);
  // The pool's draws use the match's own stream, so the same seed and the same heroes give the
  // same offers.
  _heroes->initialize_pool(all, [this](int64_t lo, int64_t hi) { return _hero_rng.randi_range(lo, hi); });
}

void GameManager::open_duel_model() {
  std::optional<StorySetup> story;
  if (_config.story_battle) story = _story_flow->model_setup();
  _duel_flow->open_duel_model(std::move(story));
}

std::shared_ptr<const BotTuning> GameManager::bot_tuning() {
  // The tuning files are read when no table is held yet; after that callers share the one constant
  // table.
  if (_bot_tuning) return _bot_tuning;
  _bot_tuning = std::make_shared<const BotTuning>(BotTuning::load_files(
      Paths::content_path(BotTuning::CARD_POWER_PATH), Paths::content_path(BotTuning::POWER_MODEL_PATH),
      Paths::content_path(BotTuning::BUILDS_PATH)));
  return _bot_tuning;
}

LocalSeatServices GameManager::seat_services() const {
  // A shop, driver or clock set in advance takes precedence over the manager's own. The bus, the
  // player and the stats are always replaced with the current ones.
  LocalSeatServices services = _seat_services;
  services.bus = _bus;
  services.player = _player;
  if (!services.shop) services.shop = _shop;
  if (!services.driver) services.driver = _driver;
  services.stats = _match_stats;
  if (!services.frames) services.frames = _frames;
  return services;
}

bool GameManager::is_story_tavern() const { return _story_flow->has_tavern(); }

bool GameManager::decide_draft() const { return _config.opens_with_draft(); }

bool GameManager::select_configured_hero(bool is_player, const std::string& hero_id) {
  const std::string id = text::trim(hero_id);
  HeroDatabase* db = _hero_db;
  // False means that no hero was selected and nothing changed: a blank id, an id the database does
  // not know, or no database or hero manager to work with.
  if (id.empty() || !db || !_heroes) return false;
  std::optional<HeroData> hero = db->hero_data(id);
  if (!hero) return false;
  // This alters the local copy and not the database entry, and it has to come before select_hero
  // so that the altered hero is the one selected.
  if (_config.story_battle) _story_flow->dress_as_story_character(*hero, is_player);
  _heroes->select_hero(is_player, *hero);
  record_picked_hero(hero->id);
  return true;
}

void GameManager::apply_preselected_heroes() {
  select_configured_hero(true, _config.player_hero);
  // In a royale only the player's hero comes from the configuration here; a configured enemy hero
  // is not used.
  if (royale_active()) return;
  select_configured_hero(false, _config.enemy_hero);
}

// ------------------------------------------------------------------ buy phase

void GameManager::start_buy_phase() {
  if (!_active) return;
  // Online the server's buy state opens the round.
  if (is_online_match()) {
    _online_flow->enter_online_buy_phase();
    return;
  }
  // Reset before BUY is announced, so listeners already see a turn that has not ended.
  _local_player_ended_turn = false;
  // The local duel's model opens at its first buy phase (after the hero
  // draft); each later buy phase settles the round just fought into it first.
  if (host()) _duel_flow->close_duel_round();
  else open_duel_model();
  // The duel's model has been settled or opened by now, so a listener that reacts to BUY finds the
  // new round in it.
  enter_phase(MatchPhase::BUY);
  // The local seat's round opened in the model (its start, passives and
  // income); the screen draws it.
  // A royale's seat still waiting for its hero (no draft pick reached it) takes the screen's.
  if (_local_seat && !_local_seat->seat().hero.offers.empty()) {
    const std::string hero = _heroes && _heroes->player_hero ? _heroes->player_hero->id : "";
    // With no hero on the screen the first offer is taken; the check above ensures that there is
    // one.
    seat_intent("choose_hero", Dict{{"hero_id", hero.empty() ? _local_seat->seat().hero.offers.front() : hero}});
  }
  if (royale_active()) _royale_flow->show_opening();
  else if (_local_seat)
    _local_seat->show(_duel_flow->take_opening_events());
  // Online no seat of this machine is on a model: the round opens with no
  // change here; the server's buy state brings the economy.
  if (!_active) return;
  // Noted before buy_phase_started runs, so the choice about the clock rests on how the phase
  // opened.
  const bool waiting = royale_awaiting();
  _royale_flow->buy_phase_started();
  _phase_timer->stop();
  // While a royale still waits, no clock starts here. Otherwise the rules' buy time applies,
  // raised to the minimum if it is shorter.
  if (!waiting && _player) _phase_timer->start(std::max(GameRules::MIN_BUY_PHASE_SEC, _player->rules().timers_buy_phase_sec()));
  if (!is_online_match() && _history) _history->buy_started();
}

void GameManager::on_royale_round_ready() { _royale_flow->round_ready(); }

void GameManager::force_end_buy_phase() {
  // The flag makes a second press do nothing, so the turn is ended once until it is resumed or a
  // new buy phase opens.
  if (!_active || _phase != MatchPhase::BUY || _local_player_ended_turn) return;
  _local_player_ended_turn = true;
  // Only the flag is set while the royale waits, which is why player_resume_buy_turn can take it
  // back.
  if (royale_awaiting()) {
    notify("info", "ui.royale.wait_fights", "Waiting for the other fights…", Dict::object(), INFO_SEC);
    return;
  }
  if (is_online_match()) {
    _online_flow->send_end_turn();
    notify("info", "ui.online.waiting_opponent", "Waiting for the opponent…", Dict::object(), INFO_SEC);
    return;
  }
  // Stopped so that a timeout cannot start the fight while the bot is still finishing its buys.
  _phase_timer->stop();
  if (royale_active()) {
    _royale_flow->finish_bot_buys();
    start_combat_phase();
    return;
  }
  if (!_ai_controller) {
    start_combat_phase();
    return;
  }
  QPointer<QObject> screen = _board_object;
  QPointer<DuelBot> seat = _ai_controller;
  seat->finish_buy_soon();
  auto frames = std::make_shared<int>(0);
  // Once a screen is deleted, both guarded pointers read null and compare equal. Remembering that
  // there was one tells this case from a match that never had a screen.
  const bool had_screen = !screen.isNull();
  // The wait ends when the bot has finished or is gone, when the screen has changed, or when the
  // frames run out. The count goes up with each check and the first check is immediate: were the
  // limit 3, that check would read 0 and the third tick would read 3 and end the wait. The count
  // is shared so that copies of the condition use the same one.
  _waits->wait_until(
      [this, screen, seat, frames, had_screen] {
        const bool screen_changed = _board_object != screen || (had_screen && screen.isNull());
        return (*frames)++ >= BOT_FINISH_WAIT_FRAMES || screen_changed || !seat || !seat->is_buying();
      },
      [this, screen, had_screen] { continue_end_turn(had_screen ? screen.data() : nullptr); });
}

void GameManager::continue_end_turn(QObject* screen) {
  // The wait also ends when another screen has been registered. In that case, or if the match or
  // the buy phase is over, no fight is started from here.
  if (_board_object.data() != screen || !_active || _phase != MatchPhase::BUY) return;
  // A bot still buying when the frames ran out has its turn completed before the fight starts.
  if (_ai_controller) _ai_controller->ensure_buy_complete();
  start_combat_phase();
}

bool GameManager::can_resume_buy_turn() const {
  if (!_active || _phase != MatchPhase::BUY || !_local_player_ended_turn) return false;
  // Online an ended turn can be taken back unless this client only watches. Offline that works
  // only in a royale that is waiting, because otherwise the end of the turn already leads into the
  // fight.
  if (is_online_match()) return !watch_only();
  return royale_awaiting();
}

void GameManager::player_resume_buy_turn() {
  if (!can_resume_buy_turn()) return;
  if (is_online_match()) {
    // Only the request goes out; the local flag stays set at this point.
    _online_flow->send_undo_end_turn();
    return;
  }
  _local_player_ended_turn = false;
}

std::string GameManager::buy_wait_text() const {
  if (_phase != MatchPhase::BUY) return "";
  const I18nManager* i18n = _i18n;
  if (royale_awaiting()) return _royale_flow->wait_text();
  // Online the server runs the round's other fights and says when they are done.
  const OnlineRoyaleFalls* online = _online_flow->online_royale_link();
  if (is_online_match() && online && online->online_royale_active() && online->waiting_for_fights()) {
    const std::string fallback = "Other fights…";
    return i18n ? i18n->t("ui.board.waiting_fights_online", Dict::object(), fallback) : fallback;
  }
  return "";
}

void GameManager::on_phase_timeout() {
  // Online the room's clock ends the buy phase: the local timer only shows the time left.
  if (!_active || watch_only() || is_online_match()) return;
  // A timeout in another phase is ignored.
  if (_phase == MatchPhase::BUY) start_combat_phase();
}

void GameManager::start_combat_phase() {
  // A fight already running is never started twice (a late timer, a second call).
  if (!_active || _combat_starting || _phase == MatchPhase::COMBAT) return;
  if (is_online_match()) {
    // Online this ends the turn and starts no fight. The flag keeps a second message from being
    // sent when force_end_buy_phase has already sent one.
    if (!_local_player_ended_turn) {
      _local_player_ended_turn = true;
      _online_flow->send_end_turn();
    }
    return;
  }
  if (royale_active()) {
    _royale_flow->before_combat();
  } else if (!_config.story_battle) {
    _duel_flow->bot_complete_buy();
  }
  if (game_board()) game_board()->play_fallen_deaths();
  _story_flow->close_story_tavern();
  // A purchase still flying lands before the fight is built from the board.
  if (_local_seat) _local_seat->land_flights();
  _duel_flow->end_buy_turns();
  // The steps above call into the flows, the screen and the seat, and the match may have ended in
  // one of them.
  if (!_active) return;

  const double hold = _fights ? _fights->phase_fx_hold_sec() : 0.0;
  if (hold <= 0.0) {
    begin_combat();
    return;
  }
  // The phase does not change during the hold, so this flag is what turns away a second start
  // until the fight begins.
  _combat_starting = true;
  QPointer<QObject> screen = _board_object;
  const bool had_screen = !screen.isNull();
  if (game_board()) game_board()->set_input_blocked(true);
  // Remembered and not assumed to be BUY, because a fight may start from any phase except COMBAT.
  const MatchPhase phase_before = _phase;
  // A deadline on the wall clock: a hold of 1.5 seconds begun at 100.0 ends at the first tick at
  // or after 101.5, whatever the frame rate.
  const double until = FrameClock::wall_of(_frames).now_seconds() + hold;
  _waits->wait_until([frames = _frames, until] { return FrameClock::wall_of(frames).now_seconds() >= until; },
                     [this, screen, had_screen, phase_before] {
                       if (_board_object != screen || (had_screen && screen.isNull())) return;
                       // On an unchanged screen the flag and the input block are lifted first,
                       // even if the phase has moved on and no fight follows.
                       _combat_starting = false;
                       if (game_board()) game_board()->set_input_blocked(false);
                       if (!_active || _phase != phase_before) return;
                       begin_combat();
                     });
}

void GameManager::begin_combat() {
  // COMBAT is announced before the cards are collected, so changes that listeners make to the
  // boards at once are included.
  enter_phase(MatchPhase::COMBAT);
  _phase_timer->stop();
  FightDriver::Cards player_cards;
  FightDriver::Cards enemy_cards;
  if (MatchScreen* board = game_board()) {
    player_cards = board->player_cards();
    enemy_cards = board->enemy_cards();
  } else {
    // The fight still starts without a screen, with both card lists empty.
    Log::warning(NO_BOARD_WARNING);
  }
  if (_fights) _fights->start_combat(player_cards, enemy_cards);
}

void GameManager::end_combat_phase() {
  if (!_active) return;
  if (is_online_match()) {
    // Online the flow is only told that the fight has been shown; the settling and the next buy
    // phase below are for local matches.
    _online_flow->fight_presented();
    return;
  }
  // The round just fought is the model's current round until the next opens.
  const int fatigue = fatigue_of_round(match_round());
  if (fatigue > 0) notify("alert", "ui.match.fatigue", "", Dict{{"value", fatigue}}, ALERT_SEC);

  if (royale_active()) {
    _royale_flow->combat_ended();
    return;
  }
  if (_config.story_battle && game_board()) {
    _story_flow->end_story_round();
    return;
  }
  if (game_board()) game_board()->play_fallen_deaths();

  // True means that the flow has dealt with what comes next, so no buy phase is opened here.
  if (_duel_flow->settle_fought_round(fatigue)) return;

  start_buy_phase();
}

// ------------------------------------------------------------------ game over and teardown

void GameManager::on_game_over(bool won) {
  if (watch_only()) return;
  // The last fight is settled into the duel's model too, so its result is the match's.
  _duel_flow->close_duel_round(true);
  _active = false;
  // Kept through the teardown and cleared by the next start_game.
  _last_result = won;
  _phase_timer->stop();
  // An online result is neither written to the history nor reported from here.
  if (is_online_match()) return;
  if (_history) _history->game_over(won);
  // Only the match this run recorded is summarised: a tutorial or a story
  // battle records nothing, so the newest entry would be an earlier match.
  const std::string key = _recorded_match_key;
  if (key.empty()) return;
  QPointer<GameManager> self(this);
  QPointer<MatchStats> stats = _match_stats;
  // Queued, so the summary is built after the current calls have returned. The key is captured by
  // value because a teardown in between clears the member.
  QTimer::singleShot(0, this, [self, won, key, stats] {
    if (self && (!stats || stats == self->_match_stats)) self->send_offline_summary(won, key);
  });
}

void GameManager::send_offline_summary(bool won, const std::string& recorded_key) {
  if (watch_only()) return;
  if (!_account || !_account->has_account() || !_offline_reports) return;
  const std::vector<Dict> entries = _history ? _history->entries() : std::vector<Dict>{};
  if (entries.empty()) return;
  const Dict& newest = entries.front();
  // The newest entry must be an offline match and carry the id this run was given, otherwise
  // nothing is sent.
  if (!OfflineMatchSummary::is_offline_entry(newest) || dict_str(newest, "id", "") != recorded_key) return;
  const int board_units = _history ? _history->final_board_units() : 0;
  // Without a player the summary falls back to tavern tier 1 and no experience.
  const OfflineMatchSummary summary =
      OfflineMatchSummary::build(newest, won, _match_stats, _player ? _player->tavern_tier() : 1, board_units,
                                 _player ? _player->xp_earned() : 0);
  _offline_reports->send_offline_match(summary.to_dict());
}

void GameManager::on_match_ended() {
  // Left while it still runs: the room would otherwise play the seat out by its clock.
  if (_active && is_online_match()) _online_flow->leave_match();
  if (_history) _history->abandon();
  _online_flow->stop_fight_watch();
  // Cleared before the clocks and the fight are stopped, so a callback they trigger sees an
  // inactive match and returns early.
  _active = false;
  _combat_starting = false;
  _phase_timer->stop();
  _phase_timer->release_all();
  if (_fights) _fights->abort_combat();
  // Pending waits go without running their steps; a hold left in place could otherwise begin a
  // fight after the teardown.
  _waits->clear();

  // Set directly and not through enter_phase, because the announcement has to wait until the rest
  // has been cleared.
  _phase = MatchPhase::GAME_OVER;
  _config = MatchConfig{};
  _online_flow->end_match();
  _picked_heroes.clear();
  _recorded_match_key.clear();

  register_game_board(nullptr);
  _local_player_ended_turn = false;
  _duel_flow->forget_round();
  _duel_flow->free_duel_bot();

  _royale_flow->end_match();
  if (_heroes) _heroes->clear_heroes();

  // Announced last: listeners run at once, and by now they find no screen, bot or heroes of the
  // old match.
  if (_bus) _bus->change_phase(MatchPhase::GAME_OVER);
}
