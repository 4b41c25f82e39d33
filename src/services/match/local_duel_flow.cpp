#include "services/match/local_duel_flow.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "model/match/match_host.h"
#include "model/match/match_streams.h"
#include "services/match/combat_controller.h"
#include "services/match/duel_bot.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/game_manager_adapters.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "services/match/story_battle_flow.h"

LocalDuelFlow::LocalDuelFlow(GameManager& gm) : _gm(gm) {}

LocalDuelFlow::~LocalDuelFlow() = default;

BotScreen* LocalDuelFlow::bot_screen() const { return _bots ? _bots->bot_screen() : nullptr; }

bool LocalDuelFlow::settle_fought_round(int fatigue) {
  if (!_host || !_gm._local_seat) return false;
  // The round's settlement on the model applies its fatigue and ends the
  // match at the round limit; the screen shows the hit points and blood
  // tallies it left, and a hero it fells ends the match.
  const int round = _gm.match_round();
  close_duel_round(false, false);
  _round_settled = true;
  const SeatState& own = _host->model().seat(LocalSeat::SEAT);
  const SeatState& foe = _host->model().seat(GameManager::DUEL_BOT_SEAT);
  PlayerState* player = _gm._player;
  if (fatigue > 0) {
    if (player) player->take_view_vitals(_host->view_for(LocalSeat::SEAT));
    if (_gm._ai_controller) _gm.bot()->take_model_vitals();
    else if (_gm._heroes) _gm._heroes->show_enemy_health(foe.hero.hp);
  }
  if (own.hero.hp <= 0) {
    if (player && !player->links().defers_player_elimination()) Q_EMIT player->game_over(false);
    return true;
  }
  if (_gm._heroes && _gm._heroes->enemy_hero && foe.hero.hp <= 0) {
    if (player) Q_EMIT player->game_over(true);
    return true;
  }
  if (!_gm._active) return true;
  if (_host->model().game_over() && _host->model().round_limit_reached(round)) {
    // The model's places at the round limit: the player wins only with more hit points.
    _gm._active = false;
    _gm.notify("alert", "ui.online.round_limit", "", Dict::object(), GameManager::ALERT_SEC);
    if (player) Q_EMIT player->game_over(own.placement == 1);
    return true;
  }
  return false;
}

void LocalDuelFlow::open_duel_model() {
  if (_host || !_gm.duel_on_model() || !_gm._player) return;
  MatchSetup setup;
  setup.seed = _gm._seed;
  const std::string player_hero = _gm._heroes && _gm._heroes->player_hero ? _gm._heroes->player_hero->id : "";
  // Without a bot the second seat is nobody's: it ends its turn each round and keeps its hero.
  const SeatSetup bot_seat = _gm._ai_controller ? _gm.bot()->model_seat() : SeatSetup{GameManager::BOT_NAME, "", ""};
  setup.seats = {SeatSetup{"Player", _gm._player->faction(), player_hero}, bot_seat};
  if (_gm._config.story_battle) {
    const MatchConfig& c = _gm._config;
    setup.seats[0].board = c.player_board;
    setup.seats[1].board = c.enemy_board;
    setup.story = _gm._story_flow->model_setup();
  }
  setup.rules = _gm._player->rules();
  setup.external_fights = true;
  // Fatigue that fells the player spares the enemy: the player's seat takes it first.
  setup.fatigue_order = FatigueOrder::UNTIL_ONE_FALLS;
  MatchCatalogs catalogs;
  catalogs.cards = _gm.cards();
  catalogs.heroes = _gm.hero_db();
  catalogs.factions = _gm._factions;
  // The fights on the screen read the driver's catalogue; the seats read the same one.
  if (_gm._driver) catalogs.combat = _gm._driver->catalog();
  if (!catalogs.combat && _gm._ai_controller) catalogs.combat = _gm.bot()->fight_catalog();
  catalogs.bot_tuning = _gm.bot_tuning();
  _host = std::make_unique<MatchHost>(std::move(setup), std::move(catalogs), FightResolver{});
  _gm._local_seat = std::make_unique<LocalSeat>(_host->port(LocalSeat::SEAT), _gm.seat_services());
  if (_gm._ai_controller) _gm.bot()->take_model_seat(*_host, GameManager::DUEL_BOT_SEAT);
}

void LocalDuelFlow::close_duel_round(bool last, bool open_next) {
  if (!_host || _host->model().game_over()) return;
  if (!_host->model().seat(LocalSeat::SEAT).alive) {
    if (last) _host->close_match();
    return;
  }
  // The turns ended as the fight began (end_buy_turns); a round closed with
  // no fight (the match ended in its buy phase) ends them here.
  end_model_turns();
  if (_gm._ai_controller) _gm.bot()->close_model_round();
  // A round settled at the fight's end (its fatigue) is not settled again.
  const bool settled = std::exchange(_round_settled, false);
  if (_host->model().state().phase == MatchPhase::COMBAT && !settled) {
    // A fight the model hosted settles both seats from the fight itself; the
    // model applies the round's fatigue and ends the match when it ends.
    _host->settle(RoundSettlement{});
  }
  if (_host->model().game_over()) return;
  if (last) _host->close_match();
  else if (open_next && _host->model().state().phase == MatchPhase::COMBAT)
    _opening_events = _host->open_round().seat_combat_events(LocalSeat::SEAT);
}

Outcome LocalDuelFlow::end_model_turns() {
  // The player's turn ends first, then the bot's, whose end runs the round's
  // closing board steps on both seats.
  Outcome closed;
  auto take = [&closed](Outcome out) {
    for (size_t i = 0; i < out.combat_events.size() && i < out.combat_event_seats.size(); ++i) {
      closed.combat_events.push_back(std::move(out.combat_events[i]));
      closed.combat_event_seats.push_back(out.combat_event_seats[i]);
    }
  };
  auto open = [this](int seat) {
    const SeatState& s = _host->model().seat(seat);
    return _host->model().state().phase == MatchPhase::BUY && s.alive && !s.ended_turn;
  };
  if (open(LocalSeat::SEAT)) take(_host->port(LocalSeat::SEAT).apply(Command::end_turn(LocalSeat::SEAT)));
  // Without a bot the second seat is nobody's: its turn ends with the player's.
  if (_gm._ai_controller) take(_gm.bot()->end_model_turn());
  else if (open(GameManager::DUEL_BOT_SEAT)) take(_host->port(GameManager::DUEL_BOT_SEAT).apply(Command::end_turn(GameManager::DUEL_BOT_SEAT)));
  return closed;
}

void LocalDuelFlow::end_buy_turns() {
  if (!_gm._local_seat) return;
  // The royale's seat ended its turn as the royale prepared the fight.
  if (_gm.royale_active()) {
    _gm._local_seat->show(_gm.royale()->take_closing_events());
    return;
  }
  if (!_host || _host->model().game_over() || _host->model().state().phase != MatchPhase::BUY) return;
  // The fight begins from the seats as the round's closing board steps left
  // them, and the screen shows what the steps did.
  const Outcome closed = end_model_turns();
  const std::vector<Dict> own = closed.seat_combat_events(LocalSeat::SEAT);
  if (_gm._config.story_battle) _gm._local_seat->show_without_tavern(own);
  else _gm._local_seat->show(own);
  if (!_gm._ai_controller) return;
  _gm.bot()->show_model_seat();
  const std::vector<Dict> foe = closed.seat_combat_events(GameManager::DUEL_BOT_SEAT);
  if (_gm._driver && !foe.empty()) _gm._driver->present_buy_events(foe, CombatBoard::Zone::ENEMY);
}

void LocalDuelFlow::create_duel_bot(const std::string& enemy_faction, const std::string& difficulty) {
  free_duel_bot();
  if (!_bots) {
    Log::warning(GameManager::NO_BOT_MAKER_WARNING);
    return;
  }
  DuelBot* bot = _bots->make_duel_bot(_gm._bus, &_gm);
  if (!bot) return;
  bot->rng.set_seed(static_cast<int64_t>(MatchStreams::derive(_gm._seed, StreamKind::BOT, 1) & 0x7FFFFFFFFFFFFFFFull));
  bot->setObjectName(GameManager::BOT_NAME);
  if (!_bot_match) _bot_match = std::make_unique<GameManager::BotMatch>(_gm);
  bot->set_match(_bot_match.get());
  // The bot reads this match's catalogues and fights with the driver's
  // catalogue (one of this match's cards when there is no driver).
  std::shared_ptr<const CombatCatalog> catalog = _gm._driver ? _gm._driver->catalog() : nullptr;
  if (!catalog && _gm.cards()) catalog = CombatCatalog::from_database(*_gm.cards());
  bot->set_catalog(std::move(catalog));
  bot->env.cards = _gm.cards();
  bot->env.heroes = _gm.hero_db();
  bot->env.factions = _gm._factions;
  _gm._ai_controller = bot;
  const std::string faction = enemy_faction.empty() ? text::trim(_gm._config.enemy_faction) : enemy_faction;
  const std::string player_faction = faction.empty() && _gm._player ? _gm._player->faction() : "";
  bot->initialize_match(player_faction, faction, difficulty.empty() ? MatchConfig::DEFAULT_DIFFICULTY : difficulty);
}

void LocalDuelFlow::free_duel_bot() {
  if (_gm._ai_controller && _gm.bot()->parent() == &_gm) delete _gm.bot();
  _gm._ai_controller = nullptr;
  _gm._local_seat.reset();
  _host.reset();
}

void LocalDuelFlow::bot_complete_buy() {
  if (_gm._ai_controller) _gm.bot()->ensure_buy_complete();
}

BotScreen* GameManager::BotMatch::screen() { return _gm._duel_flow->bot_screen(); }
