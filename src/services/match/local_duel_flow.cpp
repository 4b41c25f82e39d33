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
#include "services/match/game_manager_links.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_config.h"
#include "services/match/player_state.h"

// What the duel bot asks of the match it plays in.
class LocalDuelFlow::BotMatch : public DuelBotMatch {
 public:
  explicit BotMatch(LocalDuelFlow& duel) : _duel(duel) {}
  int current_phase() const override { return phase_value(_duel._match.current_phase()); }
  bool match_active() const override { return _duel._match.match_active(); }
  BotScreen* screen() override { return _duel.bot_screen(); }

 private:
  LocalDuelFlow& _duel;
};

LocalDuelFlow::LocalDuelFlow(MatchFlowHost& host) : _match(host) {}

LocalDuelFlow::~LocalDuelFlow() = default;

BotScreen* LocalDuelFlow::bot_screen() const { return _bots ? _bots->bot_screen() : nullptr; }

bool LocalDuelFlow::plays_on_model() const {
  // A replay is an online match played back (its starter sets online_server):
  // its seats change on the server, never here.
  const MatchConfig& c = _match.match_config();
  RoyaleRounds* royale = _match.services().royale;
  return _match.match_active() && !c.online_server && !c.is_local_royale() && !(royale && royale->active());
}

bool LocalDuelFlow::settle_fought_round(int fatigue) {
  LocalSeat* seat = _match.player_seat();
  if (!_host || !seat) return false;
  // The round's settlement on the model applies its fatigue and ends the
  // match at the round limit; the screen shows the hit points and blood
  // tallies it left, and a hero it fells ends the match.
  const int round = _match.match_round();
  close_duel_round(false, false);
  _round_settled = true;
  const SeatState& own = _host->model().seat(LocalSeat::SEAT);
  const SeatState& foe = _host->model().seat(BOT_SEAT);
  const MatchFlowServices services = _match.services();
  PlayerState* player = services.player;
  if (fatigue > 0) {
    if (player) player->take_view_vitals(_host->view_for(LocalSeat::SEAT));
    if (DuelBot* bot = _match.ai_controller()) bot->take_model_vitals();
    else if (services.heroes) services.heroes->show_enemy_health(foe.hero.hp);
  }
  if (own.hero.hp <= 0) {
    if (player && !player->links().defers_player_elimination()) Q_EMIT player->game_over(false);
    return true;
  }
  if (services.heroes && services.heroes->enemy_hero && foe.hero.hp <= 0) {
    if (player) Q_EMIT player->game_over(true);
    return true;
  }
  if (!_match.match_active()) return true;
  if (_host->model().game_over() && _host->model().round_limit_reached(round)) {
    // The model's places at the round limit: the player wins only with more hit points.
    _match.stop_match();
    _match.notify("alert", "ui.online.round_limit", "", Dict::object(), ROUND_LIMIT_ALERT_SEC);
    if (player) Q_EMIT player->game_over(own.placement == 1);
    return true;
  }
  return false;
}

void LocalDuelFlow::open_duel_model(std::optional<StorySetup> story) {
  const MatchFlowServices services = _match.services();
  if (_host || !plays_on_model() || !services.player) return;
  MatchSetup setup;
  setup.seed = _match.match_seed();
  const std::string player_hero =
      services.heroes && services.heroes->player_hero ? services.heroes->player_hero->id : "";
  DuelBot* bot = _match.ai_controller();
  // Without a bot the second seat is nobody's: it ends its turn each round and keeps its hero.
  const SeatSetup bot_seat = bot ? bot->model_seat() : SeatSetup{BOT_NAME, "", ""};
  setup.seats = {SeatSetup{"Player", services.player->faction(), player_hero}, bot_seat};
  if (story) {
    const MatchConfig& c = _match.match_config();
    setup.seats[0].board = c.player_board;
    setup.seats[1].board = c.enemy_board;
    setup.story = std::move(*story);
  }
  setup.rules = services.player->rules();
  setup.external_fights = true;
  // Fatigue that fells the player spares the enemy: the player's seat takes it first.
  setup.fatigue_order = FatigueOrder::UNTIL_ONE_FALLS;
  MatchCatalogs catalogs;
  catalogs.cards = services.cards;
  catalogs.heroes = services.hero_db;
  catalogs.factions = services.factions;
  // The fights on the screen read the driver's catalogue; the seats read the same one.
  if (services.driver) catalogs.combat = services.driver->catalog();
  if (!catalogs.combat && bot) catalogs.combat = bot->fight_catalog();
  catalogs.bot_tuning = _match.bot_tuning();
  _host = std::make_unique<MatchHost>(std::move(setup), std::move(catalogs), FightResolver{});
  _match.seat_player(_host->port(LocalSeat::SEAT));
  if (bot) bot->take_model_seat(*_host, BOT_SEAT);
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
  if (DuelBot* bot = _match.ai_controller()) bot->close_model_round();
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
  if (DuelBot* bot = _match.ai_controller()) take(bot->end_model_turn());
  else if (open(BOT_SEAT)) take(_host->port(BOT_SEAT).apply(Command::end_turn(BOT_SEAT)));
  return closed;
}

void LocalDuelFlow::end_buy_turns() {
  LocalSeat* seat = _match.player_seat();
  if (!seat) return;
  const MatchFlowServices services = _match.services();
  // The royale's seat ended its turn as the royale prepared the fight.
  if (services.royale && services.royale->active()) {
    seat->show(services.royale->take_closing_events());
    return;
  }
  if (!_host || _host->model().game_over() || _host->model().state().phase != MatchPhase::BUY) return;
  // The fight begins from the seats as the round's closing board steps left
  // them, and the screen shows what the steps did.
  const Outcome closed = end_model_turns();
  const std::vector<Dict> own = closed.seat_combat_events(LocalSeat::SEAT);
  if (_match.match_config().story_battle) seat->show_without_tavern(own);
  else seat->show(own);
  DuelBot* bot = _match.ai_controller();
  if (!bot) return;
  bot->show_model_seat();
  const std::vector<Dict> foe = closed.seat_combat_events(BOT_SEAT);
  if (services.driver && !foe.empty()) services.driver->present_buy_events(foe, CombatBoard::Zone::ENEMY);
}

void LocalDuelFlow::create_duel_bot(const std::string& enemy_faction, const std::string& difficulty) {
  free_duel_bot();
  if (!_bots) {
    Log::warning(NO_BOT_MAKER_WARNING);
    return;
  }
  const MatchFlowServices services = _match.services();
  DuelBot* bot = _bots->make_duel_bot(services.bus, _match.match_object());
  if (!bot) return;
  bot->rng.set_seed(
      static_cast<int64_t>(MatchStreams::derive(_match.match_seed(), StreamKind::BOT, 1) & 0x7FFFFFFFFFFFFFFFull));
  bot->setObjectName(BOT_NAME);
  if (!_bot_match) _bot_match = std::make_unique<BotMatch>(*this);
  bot->set_match(_bot_match.get());
  // The bot reads this match's catalogues and fights with the driver's
  // catalogue (one of this match's cards when there is no driver).
  std::shared_ptr<const CombatCatalog> catalog = services.driver ? services.driver->catalog() : nullptr;
  if (!catalog && services.cards) catalog = CombatCatalog::from_database(*services.cards);
  bot->set_catalog(std::move(catalog));
  bot->env.cards = services.cards;
  bot->env.heroes = services.hero_db;
  bot->env.factions = services.factions;
  _match.set_ai_controller(bot);
  const std::string faction = enemy_faction.empty() ? text::trim(_match.match_config().enemy_faction) : enemy_faction;
  const std::string player_faction = faction.empty() && services.player ? services.player->faction() : "";
  bot->initialize_match(player_faction, faction, difficulty.empty() ? MatchConfig::DEFAULT_DIFFICULTY : difficulty);
}

void LocalDuelFlow::free_duel_bot() {
  DuelBot* bot = _match.ai_controller();
  if (bot && bot->parent() == _match.match_object()) delete bot;
  _match.set_ai_controller(nullptr);
  _match.seat_player(std::nullopt);
  _host.reset();
}

void LocalDuelFlow::bot_complete_buy() {
  if (DuelBot* bot = _match.ai_controller()) bot->ensure_buy_complete();
}
