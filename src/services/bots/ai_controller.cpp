/*
 * Runs a bot's seat through the buy phase of a match and shows the result on screen. A phase
 * change or a direct call prepares the round, and after an optional think delay the seat player
 * plays the whole turn on the model through the port. An observer queues each command as a step
 * with its board, and the steps are then shown at once or one purchase per frame. The model is
 * therefore ahead of the screen during a paced turn. The port must be handed over before a turn
 * can be played; without it the bot only chooses a hero and keeps its flags.
 */
#include "services/bots/ai_controller.h"

#include <algorithm>
#include <random>

#include "core/text.h"
#include "model/bots/bot_seat_player.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/data/card_database.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

// ------------------------------------------------------------------ set-up

// The seat's comeback passives come from the player state; its actions are
// announced on this bot's signal.
class AIController::SeatHost : public BotSeatHost {
 public:
  // Holds a plain reference to the bot that creates and keeps it, so it must not outlive that bot.
  explicit SeatHost(AIController& bot) : _bot(bot) {}
  std::vector<Dict> with_comeback(std::vector<Dict> passives, int level, const std::string& hero_id) override {
    // Without a player state the passives go back unchanged.
    return _bot._player ? _bot._player->with_comeback(std::move(passives), level, hero_id) : passives;
  }
  void announce_action(const std::string& type, const Dict& payload) override {
    Q_EMIT _bot.enemy_action_received(type, payload);
  }

 private:
  AIController& _bot;
};

AIController::AIController(EventBus* bus, PlayerState* player, HeroManager* heroes, FrameClock* frames,
                           QObject* parent)
    : DuelBot(parent), _bus(bus), _player(player), _heroes(heroes), _frames(frames) {
  std::random_device entropy;
  // Two draws are combined, the first shifted up by 31 bits, so the seed is wider than a single
  // draw.
  rng.set_seed((static_cast<int64_t>(entropy()) << 31) ^ static_cast<int64_t>(entropy()));
  if (_bus) connect(_bus, &EventBus::phase_changed, this, &AIController::_on_phase_changed);
  connect(this, &AIController::_buy_step, this, &AIController::_on_buy_step);
  _load_rules();
  _fill_env();
}

// Defined here because SeatHost is a complete type only in this source, and destroying the host
// needs that.
AIController::~AIController() = default;

HeroManager* AIController::hero_holder() const { return _heroes.data(); }
EventBus* AIController::event_bus() const { return _bus.data(); }

void AIController::set_match(DuelBotMatch* match) {
  _match = match;
  _fill_env();
}

void AIController::_fill_env() {
  // The host is made once and reused on later calls, so the pointer in env stays valid when the
  // match is set again.
  if (!_seat_host) _seat_host = std::make_unique<SeatHost>(*this);
  env.host = _seat_host.get();
}

void AIController::_load_rules() {
  PlayerState* player = _player;
  if (!player) return;
  // The match's own rules table, shared with the player's screen.
  if (std::shared_ptr<const GameRules> r = player->shared_rules()) rules = std::move(r);
}

void AIController::initialize_match(const std::string& player_faction, const std::string& forced_faction,
                                    const std::string& difficulty) {
  // Read again because the table taken in the constructor may have been replaced or absent then.
  // With no player or no table, the current rules stay.
  _load_rules();
  initialize(player_faction, forced_faction, difficulty);
}

// ------------------------------------------------------------------ rounds

bool AIController::_in_buy_phase() const {
  return _match && _match->current_phase() == phase_value(MatchPhase::BUY);
}

void AIController::_on_phase_changed(int phase) {
  if (!auto_buy_on_phase || phase != phase_value(MatchPhase::BUY)) return;
  _prepare_round();
  _run_buy_actions_async();
}

// Without the think timer this only prepares the round; the turn itself then waits for
// finish_buy_soon or ensure_buy_complete. Once the turn has been played, the call does nothing.
void AIController::begin_buy_phase(bool with_think_timer) {
  if (_buy_actions_done) return;
  if (!_buy_phase_prepared) _prepare_round();
  if (with_think_timer) _run_buy_actions_async();
}

void AIController::_prepare_round() {
  if (!_initialized) initialize_match(_player ? _player->faction() : "");
  if (_port) {
    _prepare_model_round();
    return;
  }
  // A bot without a seat of its own on a model (the royale's focus bot, whose
  // seat the royale's model plays) only follows its record.
  _select_hero();
  _buy_phase_prepared = true;
  _buy_actions_done = false;
}

void AIController::_select_hero() {
  // A bot with a participant id binds a hero of its own. The plain opponent shares the enemy hero
  // held by the hero manager.
  if (!participant_id.empty()) {
    bind_random_hero();
    return;
  }
  HeroManager* heroes = _heroes;
  if (!heroes) return;
  // An enemy hero already chosen is taken over, which is why this method can run at every round
  // and before every display without drawing a new one.
  if (heroes->enemy_hero) {
    bound_hero = heroes->enemy_hero;
    return;
  }
  std::vector<HeroData> drawn = heroes->get_draft_choices(1);
  if (drawn.empty()) return;
  heroes->select_hero(false, drawn.front());
  bound_hero = drawn.front();
  show_hero(drawn.front());
}

// ------------------------------------------------------------------ starting a turn

void AIController::_run_buy_actions_async() {
  // A participant that is not in focus has no delay, and without frames a delay could never run
  // out, so both play at once.
  if ((!is_combat_focus && !participant_id.empty()) || !_frames) {
    _execute_buy_turn(false);
    return;
  }
  // A delay already pending is kept, so repeated calls neither restart it nor add a second.
  if (_think) return;
  // The think delay: a short-lived child that watches the clock each frame.
  auto* think = new QObject(this);
  think->setObjectName("BuyThinkTimer");
  _think = think;
  const double due = FrameClock::wall_of(_frames).now_seconds() + BUY_THINK_SEC;
  // The child is the connection's context, so deleting it also cuts the tick connection.
  connect(_frames, &FrameClock::ticked, think, [this, think, due](double) {
    if (FrameClock::wall_of(_frames).now_seconds() < due) return;
    think->deleteLater();
    _think = nullptr;
    // Checked again after the delay, as the phase may have ended or another call may have played
    // the turn meanwhile.
    if (_in_buy_phase() && !_buy_actions_done) _execute_buy_turn(true);
  });
}

void AIController::_execute_buy_turn(bool paced) {
  if (_buy_actions_done) return;
  // Set before anything is played, so a call that comes back in during the turn cannot buy twice.
  // A dead bot is marked done as well.
  _buy_actions_done = true;
  if (!is_alive) return;
  // The seat buys only through commands on its model; without one there is no turn to play.
  if (!_port) {
    Q_EMIT buy_finished();
    return;
  }
  paced = paced && _frames;  // without a clock nothing would step a paced turn
  ++buy_turns_taken;
  _play_model_turn(paced);
}

// Skips the think delay but keeps the paced display. A delay still pending later finds the turn
// done and only removes itself.
void AIController::finish_buy_soon() {
  if (_buy_running || _buy_actions_done) return;
  _select_hero();
  _execute_buy_turn(true);
}

// For a paced turn under way the purchases are already made on the model, so only the remaining
// steps are shown, all in this call. Otherwise the turn is played unpaced, unless it is already
// done.
void AIController::ensure_buy_complete() {
  if (_buy_running) {
    _show_steps(false);
    _end_paced_buy();
    return;
  }
  _execute_buy_turn(false);
}

void AIController::_on_buy_step() {
  if (!_buy_running) return;
  const bool go_on = (_match && _match->match_active()) && _in_buy_phase();
  // Once the match or the buy phase is over, pacing is dropped and every remaining step is shown
  // in one go.
  _show_steps(go_on);
  if (_shown.empty()) _end_paced_buy();
}

void AIController::_enter_pacing() {
  _buy_running = true;
  // One connection serves the paced turn; a second would show two purchases per frame.
  if (!_frame_connection)
    _frame_connection = connect(_frames, &FrameClock::ticked, this, [this](double) {
      if (_buy_running)
        Q_EMIT _buy_step();
      else
        _end_paced_buy();
    });
}

void AIController::_end_paced_buy() {
  _buy_running = false;
  if (_frame_connection) {
    disconnect(_frame_connection);
    _frame_connection = {};
  }
}

// ------------------------------------------------------------------ board

bool AIController::has_board_on_screen() const {
  if (!participant_id.empty() || !_match) return false;
  BotScreen* screen = _match->screen();
  return screen && screen->enemy_zone();
}

// Tells whether the zone already matches the record, so an unchanged board is not rebuilt. Rows
// are expected packed from slot 0 in order: with three readable rows, slots 0 to 2 must hold them
// and every later slot must be empty.
bool AIController::_shows_rows(const BotZone* zone) const {
  const std::vector<BoardRow> board = board_rows();
  // Keeps pointers into board, which must stay alive and unchanged while the rows are used.
  std::vector<std::pair<const BoardRow*, CardPtr>> rows;
  for (const BoardRow& row : board) {
    if (!row.is_object()) continue;
    CardPtr card = card_of(text::trim(dict_str(row, "card_id", "")));
    if (card) rows.emplace_back(&row, card);
  }
  // More readable rows than slots can never match.
  if (static_cast<int>(rows.size()) > zone->slot_count()) return false;
  std::vector<const BotZone::Card*> by_slot(static_cast<size_t>(zone->slot_count()), nullptr);
  const std::vector<BotZone::Card> placed = zone->placed_cards();
  for (const BotZone::Card& c : placed)
    if (c.slot >= 0 && c.slot < zone->slot_count()) by_slot[static_cast<size_t>(c.slot)] = &c;
  for (size_t i = 0; i < by_slot.size(); ++i) {
    const BotZone::Card* c = by_slot[i];
    if (i >= rows.size()) {
      if (c) return false;
      continue;
    }
    const BoardRow& row = *rows[i].first;
    const CardPtr& card = rows[i].second;
    if (!c || c->pending_free || !c->card || c->card->id != card->id) return false;
    const Dict& statuses = dict::get(row, "statuses");
    // The defaults for missing values are the same as those used when placing cards; if they
    // differed, a freshly drawn board would count as changed.
    if (c->attack != dict_int(row, "attack", card->base_attack) ||
        c->health != dict_int(row, "health", card->base_health) || c->stack_count != dict_int(row, "stack_count", 1) ||
        c->statuses != (statuses.is_object() ? statuses : Dict::object()))
      return false;
  }
  return true;
}

void AIController::apply_board_to_zone(BotZone* zone) {
  if (!zone || _shows_rows(zone)) return;
  zone->clear_cards();
  for (const BoardRow& row : board_rows()) {
    if (!row.is_object()) continue;
    CardPtr card = card_of(text::trim(dict_str(row, "card_id", "")));
    if (!card) continue;
    BotZone::Card shown;
    shown.card = card;
    shown.attack = dict_int(row, "attack", card->base_attack);
    shown.health = dict_int(row, "health", card->base_health);
    shown.stack_count = dict_int(row, "stack_count", 1);
    const Dict& statuses = dict::get(row, "statuses");
    shown.statuses = statuses.is_object() ? statuses : Dict::object();
    shown.tags = card->tags;
    int first_empty = -1;
    // Free slots are worked out anew for each card from what the zone holds now. With slots 0 and
    // 2 taken, the next card goes to slot 1.
    std::vector<bool> taken(static_cast<size_t>(zone->slot_count()), false);
    for (const BotZone::Card& c : zone->placed_cards())
      if (c.slot >= 0 && c.slot < zone->slot_count()) taken[static_cast<size_t>(c.slot)] = true;
    for (size_t s = 0; s < taken.size(); ++s)
      if (!taken[s]) {
        first_empty = static_cast<int>(s);
        break;
      }
    // With no slot free the card is left off the screen; the record keeps it.
    if (first_empty >= 0) zone->place_card_quietly(shown, first_empty);
  }
}

RoyaleSeat AIController::seat_from_bot(const AIController* bot, bool is_ghost) {
  // A missing bot gives a complete but empty seat with 0 of 1 health, so callers find every field
  // set here.
  if (!bot) {
    return RoyaleSeat{{"units", Dict::array()}, {"hero_hp", 0},          {"hero_max_hp", 1},
                      {"hero_id", ""},          {"gold", 0},             {"passives", Dict::array()},
                      {"is_ghost", is_ghost},   {"difficulty", "normal"}};
  }
  return bot->fight_seat(is_ghost);
}

// ------------------------------------------------------------------ the seat on the match model

std::shared_ptr<const CombatCatalog> AIController::_catalog() const {
  if (_given_catalog) return _given_catalog;
  // Without one handed in, the bot's own, built once from the cards it was given.
  if (!_own_catalog) {
    const CardDatabase* cards = env.card_db();
    // Without a card database the catalog is empty but not null. Either result is kept, so cards
    // given to the bot later do not change it.
    _own_catalog = cards ? CombatCatalog::from_database(*cards) : CombatCatalog::from_cards({});
  }
  return _own_catalog;
}

SeatSetup AIController::model_seat() {
  // Initialising and choosing a hero come first, because the seat is filled from the fields they
  // set.
  if (!_initialized) initialize_match(_player ? _player->faction() : "");
  _select_hero();
  SeatSetup seat;
  seat.name = display_name;
  seat.faction = faction;
  seat.hero_id = bound_hero ? bound_hero->id : "";
  seat.income_edge = gold_edge();
  return seat;
}

std::shared_ptr<const CombatCatalog> AIController::fight_catalog() const { return _catalog(); }

void AIController::take_model_seat(MatchHost& host, int seat) {
  // A bot's port: the buy plan weighs the rivals' boards it scouts.
  _port = host.bot_port(seat);
  follow_seat(_port);
  _seat_player = std::make_unique<BotSeatPlayer>(*_port, ai_difficulty);
  _seat_player->set_observer([this](const Command& command, const Outcome& outcome) {
    ShownStep step;
    // The board is stored with each command because the model finishes the turn before the first
    // step is shown, and reading it later would give only the final board.
    step.board = _seat_units();
    if (command.kind == CommandKind::BUY)
      for (const MatchEvent& e : outcome.events)
        if (e.kind == MatchEventKind::CARD_BOUGHT) step.bought = e.id;
    if (command.kind == CommandKind::UPGRADE) {
      const SeatEconomy& e = _port->state().economy;
      step.upgraded = Dict{{"tavern_tier", e.tavern_tier}, {"income", e.income}, {"bot_id", participant_id}};
    }
    _shown.push_back(std::move(step));
  });
}

void AIController::show_model_seat() {
  if (!_port) return;
  _select_hero();
  _take_seat();
  if (BotScreen* screen = _match ? _match->screen() : nullptr) screen->show_enemy_units(_seat_units());
}

void AIController::_prepare_model_round() {
  _select_hero();
  _buy_phase_prepared = true;
  _buy_actions_done = false;
  // Steps left from the round before would otherwise be drawn over the new board.
  _shown.clear();
  _take_seat();
  BotScreen* screen = _match ? _match->screen() : nullptr;
  if (!screen) return;
  screen->show_enemy_units(_seat_units());
  // The seat scouts the player's zone, which draws the player's seat.
  const CombatState state = screen->snapshot_board();
  // Without a screen this is not reached, and the seat player keeps whatever rivals it was last
  // given.
  _seat_player->set_scouted_rivals({AIPolicy::giant_profile(state.living_units(screen->local_side()))});
}

Outcome AIController::end_model_turn() {
  if (!_port) return Outcome{};
  const SeatState& s = _port->state();
  // A seat that is dead, has already ended its turn or is outside the buy phase gets an empty
  // outcome, so calling this twice in a round is harmless.
  if (!s.alive || s.ended_turn || _port->phase() != MatchPhase::BUY) return Outcome{};
  return _port->apply(Command::end_turn(_port->seat()));
}

void AIController::close_model_round() {
  if (!_port || !_port->state().alive) return;
  // A round closed before its fight began (the match ended in the buy phase).
  end_model_turn();
}

void AIController::_play_model_turn(bool paced) {
  // The rules decide the whole turn at once; a paced turn shows it on the
  // zone one purchase a frame.
  _shown.clear();
  _seat_player->play_turn(false);
  // The bot's own record takes the final state at once, even if the screen still has steps to
  // show.
  _take_seat();
  if (!paced) {
    _show_steps(false);
    return;
  }
  _enter_pacing();
  // The first purchase appears in this call, not on the next frame. A turn with no purchase
  // empties the queue here, and pacing ends straight away.
  _show_steps(true);
  if (_shown.empty()) _end_paced_buy();
}

// When pacing, runs up to and including the next purchase. For the steps plain, buy A, upgrade,
// buy B, the first call draws and announces A; the second announces the upgrade, then draws and
// announces B.
void AIController::_show_steps(bool up_to_purchase) {
  BotScreen* screen = _match ? _match->screen() : nullptr;
  while (!_shown.empty()) {
    ShownStep step = std::move(_shown.front());
    // The step leaves the queue before anything is announced, so a call made from a listener
    // cannot show it again.
    _shown.pop_front();
    // Boards between purchases are skipped when pacing, except the last, which must be drawn for
    // the screen to end on the final state.
    if (screen && (_shown.empty() || !step.bought.empty() || !up_to_purchase)) screen->show_enemy_units(step.board);
    if (!step.bought.empty())
      announce("buy_card", Dict{{"card_id", step.bought}, {"placed_directly", true}, {"bot_id", participant_id}});
    if (!step.upgraded.empty()) announce("upgrade_tavern", step.upgraded);
    if (up_to_purchase && !step.bought.empty()) return;
  }
}

std::vector<UnitSnapshot> AIController::_seat_units() const {
  std::vector<UnitSnapshot> out;
  if (!_port) return out;
  for (const CombatUnit& u : _port->view().own.board) {
    UnitSnapshot d = u.to_dict();
    d["instance_key"] = u.instance_key;
    d["slot"] = u.slot;
    out.push_back(std::move(d));
  }
  return out;
}

// Needs a port; callers check for it or run only when one is set.
void AIController::_take_seat() {
  take_view(_port->view().own);
  if (_heroes) _heroes->show_enemy_health(hero_hp());
}

// Copies only health and the economy tally, unlike _take_seat, which takes over the whole seat.
// One view is read for all values, so they belong to the same moment.
void AIController::take_model_vitals() {
  if (!_port) return;
  const SeatView view = _port->view();
  shown.hero.hp = view.own.hero.hp;
  shown.hero.base_max_hp = view.own.hero.base_max_hp;
  shown.hero.max_hp_bonus = view.own.hero.max_hp_bonus;
  shown.economy.tally = view.own.economy.tally;
  if (_heroes) _heroes->show_enemy_health(view.own.hero.hp);
}
