#include "model/royale/offline_royale.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "model/bots/ai_policy.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/bots/fight_seat_player.h"
#include "model/bots/match_fights.h"
#include "model/bots/royale_fight_sim.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "model/match/match_fight.h"
#include "model/match/match_streams.h"
#include "model/match/tavern/economy_rules.h"
#include "model/match/rules/shop_rules.h"
#include "model/royale/royale_fight_log.h"
#include "model/royale/royale_names.h"
#include "model/royale/royale_seating.h"

namespace {

int64_t steady_usec() { return FightRun::monotonic_usec(); }

int64_t wall_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The royale's clocks: the given ones, else the steady and the wall clock.
int64_t unix_now(const RoyaleEnv& env) { return env.clocks ? env.clocks->unix_now() : wall_seconds(); }

std::function<int64_t()> usec_clock_of(const RoyaleEnv& env) {
  RoyaleClocks* clocks = env.clocks;
  return [clocks] { return clocks ? clocks->usec_now() : steady_usec(); };
}

}  // namespace

// ------------------------------------------------------------------ records

LiveFightEnd LiveFightEnd::from_run(const FightRun& run) {
  const FightResult r = run.result();
  LiveFightEnd end;
  end.actions = r.actions;
  end.fingerprint = r.event_fingerprint;
  return end;
}

Dict RoyaleFinale::to_dict() const {
  if (empty) return Dict::object();
  Dict top_list = Dict::array();
  for (const auto& [name, place] : top) top_list.push_back(Dict{{"name", name}, {"place", place}});
  return Dict{{"winner", winner},      {"winner_hero", winner_hero}, {"winner_faction", winner_faction},
              {"rounds", rounds},      {"top", top_list}};
}

// ------------------------------------------------------------------ set-up

OfflineRoyale::OfflineRoyale(RoyaleConfig config, MatchCatalogs catalogs, RoyaleEnv env)
    : _config(std::move(config)),
      _catalogs(std::move(catalogs)),
      _env(std::move(env)),
      _records([this](const std::string& id, bool as_ghost) { return as_ghost ? ghost_text(id) : display_name(id); }) {
  if (!_env.pool) {
    _own_pool = std::make_unique<SyncTaskPool>();
    _env.pool = _own_pool.get();
  }
  _config.lobby_size = std::clamp(_config.lobby_size, RoyaleConfig::MIN_PLAYERS, RoyaleConfig::MAX_PLAYERS);
  while (static_cast<int>(_config.bots.size()) < _config.lobby_size - 1) {
    RoyaleBotSpec spec;
    spec.name = RoyaleNames::default_name(static_cast<int>(_config.bots.size()));
    spec.difficulty = _config.difficulty;
    _config.bots.push_back(spec);
  }
  _config.bots.resize(static_cast<size_t>(_config.lobby_size - 1));
  _seed = _config.seed != 0 ? _config.seed : (MatchStreams::random_seed() & 0xFFFFFFFFull);
  if (_seed == 0) _seed = 1;
  _rng = MatchStreams::stream(_seed, StreamKind::ROYALE, 0);
  _threads = SideFights::side_fight_threads(_env.cores, _env.mobile);

  MatchSetup setup;
  setup.seed = _seed;
  setup.rules = _config.rules;
  setup.hero_draft = false;
  setup.external_fights = true;
  // The live fight opens from the seats' fight records as the side fights
  // do, and closes after as many moves.
  setup.record_fights = true;
  setup.fight_move_cap = RoyaleFightSim::MAX_STEPS;
  // The play-out stops at the rules' round limit, or at its own when they set none.
  setup.round_limit_when_unset = PLAYOUT_MAX_ROUNDS;
  setup.seats.clear();
  // The player's faction as the bots are set against it; a player without
  // one gets the faction the match would draw for seat 0.
  std::string player_faction = FactionDatabase::resolve_in(_catalogs.factions, _config.player_faction);
  if (player_faction.empty() || player_faction == FactionDatabase::NEUTRAL_ID) {
    const std::vector<std::string> options = RoyaleSeating::faction_options(_catalogs.factions);
    DetRng f = MatchStreams::stream(_seed, StreamKind::FACTION, PLAYER_SEAT);
    player_faction = options.empty() ? "humans"
                                     : options[static_cast<size_t>(f.randi_range(0, static_cast<int64_t>(options.size()) - 1))];
  }
  SeatSetup player{_config.player_name, player_faction, _config.player_hero};
  player.picks_hero = _config.player_picks_hero && _config.player_hero.empty();
  setup.seats.push_back(std::move(player));
  // Each bot: its faction (against the player's unless its seat names one),
  // a hero of that faction, and its difficulty's edge on the income, as the
  // duel bot's. The heroes are the royale generator's first draws, in seat order.
  for (size_t i = 0; i < _config.bots.size(); ++i) {
    const RoyaleBotSpec& b = _config.bots[i];
    const std::string difficulty = BotBuySeat::normalize_difficulty(b.difficulty.empty() ? _config.difficulty : b.difficulty);
    DetRng own = MatchStreams::stream(_seed, StreamKind::FACTION, i + 1);
    const std::string faction = RoyaleSeating::bot_faction(player_faction, b.faction, _catalogs.factions, own);
    const std::string hero = RoyaleSeating::bot_hero(b.hero, faction, _catalogs.heroes, _catalogs.factions, _rng);
    setup.seats.push_back(
        SeatSetup{b.name, faction, hero, BotBuySeat::gold_edge_for(difficulty, _config.rules.starting_income())});
  }
  _host = std::make_unique<MatchHost>(std::move(setup), _catalogs, FightResolver{});
  _model = &_host->model();
  _bots = std::make_unique<RoyaleBotBuys>(*_host, usec_clock_of(_env));
  for (const RoyaleBotSpec& b : _config.bots) _bots->add(b.name, b.difficulty.empty() ? _config.difficulty : b.difficulty);
  _active = true;
  pair_round();
  begin_bots_buy_round();
  standings_changed.emit();
  emit_opponent();
}

OfflineRoyale::~OfflineRoyale() {
  // Every task still running is collected before the state it reads goes.
  ++_side_generation;
  if (_side) _side->reap_all();
  if (_early) _early->reap_all();
  for (auto& list : _superseded) list->reap_all();
}

// ------------------------------------------------------------------ reading

std::string OfflineRoyale::participant_id(int seat) const {
  return seat == PLAYER_SEAT ? std::string(PLAYER_ID) : "ai_" + std::to_string(seat);
}

int OfflineRoyale::seat_of(const std::string& id) const { return _bots->seat_of(id); }

bool OfflineRoyale::player_alive() const { return seat_state(PLAYER_SEAT).hero.hp > 0 && seat_alive(PLAYER_SEAT); }

int OfflineRoyale::living_bots() const {
  int n = 0;
  for (size_t i = 0; i < _bots->size(); ++i)
    if (seat_alive(static_cast<int>(i) + 1)) ++n;
  return n;
}

int OfflineRoyale::living_count() const { return (player_alive() ? 1 : 0) + living_bots(); }

std::vector<std::string> OfflineRoyale::living_ids() const {
  std::vector<std::string> ids;
  if (player_alive() && !_playout_running) ids.push_back(PLAYER_ID);
  for (const RoyaleBot& b : _bots->bots())
    if (seat_alive(seat_of(b.id))) ids.push_back(b.id);
  return ids;
}

std::string OfflineRoyale::ghost_text(const std::string& source_id) const {
  const RoyaleBot* b = bot(source_id);
  // The copied bot's name in the language of the label around it.
  const std::string name = b ? RoyaleNames::localized(b->name, _env.i18n) : (source_id == PLAYER_ID ? "You" : source_id);
  const Dict params{{"name", name}};
  return _env.i18n ? _env.i18n->t("ui.royale.ghost_of", params, "Copy: {name}")
                   : I18nManager::format("Copy: {name}", params);
}

std::string OfflineRoyale::display_name(const std::string& id) const {
  if (id == PLAYER_ID) return "You";
  if (const RoyaleBot* b = bot(id)) return b->name;
  return id;
}

std::string OfflineRoyale::opponent_display_name() const {
  if (_pairs.focus_is_ghost()) return ghost_text(_pairs.ghost_source_id());
  if (!_pairs.opponent_id().empty()) return display_name(_pairs.opponent_id());
  return "Opponent";
}

bool OfflineRoyale::early_buy_allowed() const {
  // The round's end waits when it may end the match: the model's rules say when fatigue or the limit come.
  return player_alive() && living_bots() >= 3 && !_model->round_limit_reached(_fought_round) &&
         _model->fatigue_of_round(_fought_round) == 0;
}

std::pair<int, int> OfflineRoyale::side_fights_status() const {
  if (!_awaiting_round_end || !_side) return {0, 0};
  // Counted in pair order: a fight counts once it and all before it are done.
  int done = 0;
  for (const SideRun& r : _side->runs()) {
    if (!r.done) break;
    ++done;
  }
  return {done, _side->total()};
}

std::vector<Dict> OfflineRoyale::get_standings() const {
  std::vector<Dict> rows;
  const SeatState& me = seat_state(PLAYER_SEAT);
  Dict own = Dict::object();
  own["id"] = PLAYER_ID;
  own["name"] = "You";
  own["hp"] = me.hero.hp;
  own["max_hp"] = me.hero.max_hp();
  own["tavern_tier"] = me.economy.tavern_tier;
  own["hero_level"] = me.hero.level;
  own["hero_id"] = me.hero.hero_id;
  own["is_alive"] = me.hero.hp > 0 && me.alive;
  own["is_self"] = true;
  own["is_focus"] = false;
  own["is_ghost"] = false;
  own["ghost_label"] = "";
  own["pair_finished"] = false;
  own["placement"] = place_of(PLAYER_ID);
  rows.push_back(std::move(own));
  const std::string& focus_id = _pairs.focus_id();
  for (size_t i = 0; i < _bots->size(); ++i) {
    const RoyaleBot& b = _bots->bots()[i];
    const SeatState& s = seat_state(static_cast<int>(i) + 1);
    Dict row = Dict::object();
    row["id"] = b.id;
    row["name"] = b.name;
    const bool fell = _focus.opponent_fell && b.id == _focus.opponent_id;
    row["hp"] = fell ? 0 : s.hero.hp;
    row["max_hp"] = s.hero.max_hp();
    row["tavern_tier"] = s.economy.tavern_tier;
    row["hero_level"] = s.hero.level;
    row["hero_id"] = s.hero.hero_id;
    row["is_alive"] = seat_alive(static_cast<int>(i) + 1) && !fell;
    row["is_self"] = false;
    row["is_focus"] = !focus_id.empty() && b.id == focus_id;
    const bool ghost = _pairs.focus_is_ghost() && b.id == _pairs.ghost_source_id();
    row["is_ghost"] = ghost;
    row["ghost_label"] = ghost ? ghost_text(b.id) : "";
    row["pair_finished"] = _pairs.pair_finished(b.id);
    int creatures = 0;
    for (const CombatUnit& u : s.board)
      if (u.health > 0) creatures += std::max(1, u.stack_count);
    row["creatures"] = creatures;
    row["gold_edge"] = b.gold_edge;
    row["placement"] = place_of(b.id);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Dict& x, const Dict& y) {
    const bool ax = dict_bool(x, "is_alive", true), ay = dict_bool(y, "is_alive", true);
    if (ax != ay) return ax;
    return dict_int(x, "hp", 0) > dict_int(y, "hp", 0);
  });
  return rows;
}

std::vector<Dict> OfflineRoyale::get_opponent_roster() const {
  std::vector<Dict> rows = get_standings();
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Dict& r) { return dict_bool(r, "is_self", false); }),
             rows.end());
  return rows;
}

std::vector<Dict> OfflineRoyale::get_fights_for_round(int round_i) const {
  return _records.fights_for_round(round_i < 0 ? _round_index : round_i, _round_index, _pairs.pairs());
}

Dict OfflineRoyale::log_document() const {
  return _records.document(_round_index + 1, lobby_size(), _player_place, _finale.to_dict());
}

// ------------------------------------------------------------------ seats and pairs

RoyaleSeat OfflineRoyale::seat_for(const std::string& id, bool as_ghost) const {
  const int s = seat_of(id);
  if (s < 0) {
    RoyaleSeat empty = Dict::object();
    empty["units"] = Dict::array();
    empty["participant_id"] = id;
    empty["is_ghost"] = as_ghost;
    return empty;
  }
  const RoyaleBot* b = bot(id);
  RoyaleSeat seat = MatchFights::fight_seat(*_model, seat_state(s), b ? b->difficulty : _config.difficulty);
  seat["participant_id"] = id;
  seat["name"] = as_ghost ? ghost_text(id) : display_name(id);
  seat["is_ghost"] = as_ghost;
  return seat;
}

SideSeat OfflineRoyale::side_seat(const std::string& id, bool as_ghost) const {
  SideSeat side;
  side.participant_id = id;
  side.is_ghost = as_ghost;
  const RoyaleBot* b = bot(id);
  side.difficulty = b ? b->difficulty : _config.difficulty;
  side.name = as_ghost ? ghost_text(id) : display_name(id);
  return side;
}

std::optional<SideRun> OfflineRoyale::make_run(const RoyalePair& pair) {
  const int a = seat_of(pair.a);
  const int b = seat_of(pair.b_real);
  if (a < 0 || b < 0) return std::nullopt;
  SideRun r;
  r.pair = pair;
  r.fight = _host->side_fight(a, b, pair.seed, pair.is_ghost);
  if (!r.fight) return std::nullopt;
  r.sides = {side_seat(pair.a, false), side_seat(pair.b_real, pair.is_ghost)};
  const bool bots_only = pair.a != PLAYER_ID && pair.b_real != PLAYER_ID;
  if (bots_only && living_bots() > AIPolicy::LIGHT_SEARCH_BOTS)
    for (SideSeat& side : r.sides) side.reply_candidates = AIPolicy::LIGHT_REPLY_CANDIDATES;
  return r;
}

void OfflineRoyale::pair_round() {
  const std::vector<std::string> living = living_ids();
  _pairs.pair(living, _round_index, _rng);
  if (living.empty()) return;
  // Every bot's rivals for its next turns (hard bots weigh them when buying).
  _bots->scout(_pairs.pairs(), living);
  pairs_changed.emit();
}

void OfflineRoyale::emit_opponent() {
  int hp = 0;
  if (_pairs.focus_is_ghost()) {
    const int s = seat_of(_pairs.ghost_source_id());
    if (s >= 0) hp = seat_state(s).hero.max_hp();
  } else if (!_pairs.opponent_id().empty()) {
    const int s = seat_of(_pairs.opponent_id());
    if (s >= 0) hp = seat_state(s).hero.hp;
  }
  opponent_changed.emit(opponent_display_name(), hp);
}

// ------------------------------------------------------------------ buying

void OfflineRoyale::begin_bots_buy_round() {
  _bots->begin_round();
  standings_changed.emit();
  pairs_changed.emit();
}

void OfflineRoyale::take_focus_bot_turn() {
  if (!_active || _pairs.opponent_id().empty()) return;
  if (_bots->play_turn_of(_pairs.opponent_id())) standings_changed.emit();
}

void OfflineRoyale::ensure_all_buys_complete() {
  if (!_active) return;
  _bots->play_all(_pairs.opponent_id());
  take_focus_bot_turn();
  standings_changed.emit();
}

// ------------------------------------------------------------------ the player on a screen

void OfflineRoyale::end_player_turn() {
  _closing = Outcome{};
  if (!_active || !player_alive()) return;
  const SeatState& me = seat_state(PLAYER_SEAT);
  if (me.ended_turn || _model->state().phase != MatchPhase::BUY) return;
  _closing = _host->port(PLAYER_SEAT).apply(Command::end_turn(PLAYER_SEAT));
  _player_closing = _closing.seat_combat_events(PLAYER_SEAT);
}

void OfflineRoyale::keep_player_opening(const Outcome& opened) {
  for (Dict& e : opened.seat_combat_events(PLAYER_SEAT)) _player_opening.push_back(std::move(e));
}

std::vector<Dict> OfflineRoyale::take_player_opening_events() { return std::exchange(_player_opening, {}); }

std::vector<Dict> OfflineRoyale::take_player_closing_events() { return std::exchange(_player_closing, {}); }

void OfflineRoyale::set_live_focus_seats(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b) {
  if (!_focus.valid || !_records.focus_open()) return;
  auto keep_names = [](RoyaleSeat live, const RoyaleSeat& planned) {
    for (const char* key : {"participant_id", "name", "difficulty"})
      if (planned.contains(key)) live[key] = planned[key];
    live["is_ghost"] = dict_bool(planned, "is_ghost", false);
    return live;
  };
  _focus.seat_a = keep_names(seat_a, _focus.seat_a);
  _focus.seat_b = keep_names(seat_b, _focus.seat_b);
  _records.set_focus_seats(_focus.seat_a, _focus.seat_b);
}

// ------------------------------------------------------------------ side fights

void OfflineRoyale::supersede(std::unique_ptr<SideFights>& list) {
  if (!list) return;
  list->poll(false);  // its workers take no new fight
  if (!list->idle()) _superseded.push_back(std::move(list));
  list.reset();
}

void OfflineRoyale::collect_superseded() {
  for (auto& list : _superseded) list->poll(false);
  _superseded.erase(std::remove_if(_superseded.begin(), _superseded.end(),
                                   [](const std::unique_ptr<SideFights>& l) { return l->idle(); }),
                    _superseded.end());
}

void OfflineRoyale::start_early_side_fights() {
  if (!_active || _awaiting_round_end || _side || _model->state().phase != MatchPhase::BUY) return;
  auto final_seat = [&](const std::string& id) {
    if (id.empty() || id == PLAYER_ID || id == _pairs.opponent_id()) return false;
    const int s = seat_of(id);
    return s >= 1 && seat_state(s).alive && seat_state(s).ended_turn;
  };
  if (!_early) _early = std::make_unique<SideFights>(*_env.pool, _threads, _env.cooperative, usec_clock_of(_env));
  for (const RoyalePair& p : _pairs.pairs()) {
    if (p.is_focus) continue;
    bool known = false;
    for (const SideRun& r : _early->runs()) known = known || r.pair.fight_id == p.fight_id;
    if (known || !final_seat(p.a) || !final_seat(p.b_real)) continue;
    if (std::optional<SideRun> run = make_run(p)) _early->add(std::move(*run));
  }
}

bool OfflineRoyale::start_combat() {
  if (!_active || _model->state().phase != MatchPhase::COMBAT) return false;
  if (_pairs.opponent_id().empty() && !_pairs.focus_is_ghost()) pair_round();
  // The seats come from the state the fight begins with: after the closing
  // board steps of the buy phase, so the record replays the live fight.
  _focus = FocusFight{};
  _records.drop_focus();
  if (const RoyalePair* player_pair = _pairs.pair_of(PLAYER_ID)) {
    const RoyalePair& p = *player_pair;
    _focus.valid = true;
    _focus.seat_a = seat_for(PLAYER_ID, false);
    _focus.seat_b = seat_for(p.b_real, p.is_ghost);
    _focus.seed = p.seed;
    _focus.is_ghost = p.is_ghost;
    _focus.opponent_id = p.b_real;
    _records.begin_focus(p, _round_index, _focus.seat_a, _focus.seat_b, PLAYER_ID, opponent_display_name());
    // The live fight is the model's: the player moves through its port, the
    // opponent (a bot or a ghost) through the host.
    FightSides sides;
    sides.ghost_b = p.is_ghost;
    sides.host_plays = {false, true};
    _live_opening = _host->start_fight(PLAYER_SEAT, seat_of(p.b_real), p.seed, sides);
    if (!_live_opening.ok()) _focus.valid = false;
  }
  start_side_fights();
  emit_opponent();
  return true;
}

void OfflineRoyale::start_side_fights() {
  ++_side_generation;
  supersede(_side);
  _side = std::make_unique<SideFights>(*_env.pool, _threads, _env.cooperative, usec_clock_of(_env));
  _side_list_generation = _side_generation;
  for (const RoyalePair& p : _pairs.pairs()) {
    if (p.is_focus) continue;
    std::optional<SideRun> fresh = make_run(p);
    if (!fresh) continue;
    SideRun early;
    // An early fight of seats that still open alike stands for the fresh one (the model says whether they do).
    if (_early && _early->take(p.fight_id, early) && early.same_play(*fresh) &&
        _host->carry_side_fight(*early.fight, *fresh->fight)) {
      _side->add(std::move(early));
      continue;
    }
    // An early run not taken over may still be fought by the early list's
    // workers, which the superseded list keeps until they are done.
    _side->add(std::move(*fresh));
  }
  supersede(_early);
  _side->poll();
}

std::optional<CombatAction> OfflineRoyale::live_bot_move() const {
  const MatchFight* fight = _model->fight();
  if (!_focus.valid || !fight || fight->over()) return std::nullopt;
  const int side = fight->side_to_move();
  // The seat record's bot, as a headless run of the same records decides at that step.
  const RoyaleSeat& record = side == CombatState::SIDE_A ? _focus.seat_a : _focus.seat_b;
  std::string difficulty = dict_str(record, "difficulty", "");
  if (difficulty.empty()) difficulty = FightRun::DEFAULT_DIFFICULTY;
  return FightRun::bot_move(fight->state, side, fight->seed, static_cast<int64_t>(fight->moves().size()), difficulty,
                            FightRun::replies_of(record));
}

Outcome OfflineRoyale::host_fight_move() {
  const MatchFight* fight = _model->fight();
  if (!_active || !_focus.valid || !fight || fight->over() || !fight->host_plays(fight->side_to_move())) {
    Outcome none;
    none.error = !fight ? MatchError::NO_FIGHT : (fight->over() ? MatchError::FIGHT_OVER : MatchError::NOT_YOUR_TURN);
    return none;
  }
  const std::optional<CombatAction> move = live_bot_move();
  if (move) {
    Outcome out = _host->fight_host_move(*move);
    if (out.ok()) return out;
  }
  // No move the fight takes: the side loses it, as a headless run's side does.
  return _host->fight_timeout();
}

Outcome OfflineRoyale::take_live_opening() { return std::exchange(_live_opening, Outcome{}); }

void OfflineRoyale::play_live_moves(const std::vector<CombatActionRecord>& player_moves) {
  size_t next = 0;
  SeatPort port = _host->port(PLAYER_SEAT);
  // Every move ends a turn or costs the side its move; the move cap closes the fight.
  for (int guard = 0; guard < 4 * RoyaleFightSim::MAX_STEPS; ++guard) {
    const MatchFight* fight = _model->fight();
    if (!fight || fight->over()) return;
    const int side = fight->side_to_move();
    if (fight->host_plays(side)) {
      host_fight_move();
      continue;
    }
    std::optional<CombatAction> move;
    while (next < player_moves.size() && !move) {
      CombatAction a = CombatAction::from_dict(player_moves[next++]);
      if (a.side == side) move = std::move(a);
    }
    const std::optional<Command> command = move ? FightSeatPlayer::command_for(PLAYER_SEAT, *move) : std::nullopt;
    if (!command || !port.apply(*command).ok()) _host->fight_timeout();
  }
}

void OfflineRoyale::apply_side_results(SideFights& list, bool playout) {
  RoundSettlement settlement;
  // The model settles each fight's seats from the fight itself.
  settlement.side_fights = list.finished_fights();
  for (SideRun& run : list.runs()) {
    if (!run.done || !run.fight->over()) continue;
    _records.add_side_run(run, _round_index);
    _pairs.mark_fought(run.pair.fight_id);
  }
  // The model applies the round's fatigue; in the play-out it does not count as blood.
  settlement.fatigue_blood = !playout;
  _host->settle(settlement);
  standings_changed.emit();
}

// ------------------------------------------------------------------ the live fight and the round end

void OfflineRoyale::on_focus_opponent_killed() {
  if (!_active || !_focus.valid || _focus.is_ghost || _focus.opponent_fell || !bot(_focus.opponent_id)) return;
  _focus.opponent_fell = true;
  standings_changed.emit();
}

bool OfflineRoyale::end_focus_fight(const LiveFightEnd& end) {
  if (!_active || _awaiting_round_end) return false;
  _fought_round = _model->state().round;
  const MatchFight* fight = _model->fight();
  if (_focus.valid && _records.focus_open() && fight) {
    // A fight the screen left unfinished is played out: the moves it names
    // for the player, the host's for the opponent.
    play_live_moves(end.actions);
    _pairs.resolve(_records.end_focus(*fight, _focus.is_ghost));

    // The hosted fight settles its seats (a ghost's none); who falls is
    // decided by the round end, after the side fights.
    RoundSettlement settlement;
    settlement.partial = true;
    _host->settle(settlement);
  }
  _focus = FocusFight{};
  _records.drop_focus();
  standings_changed.emit();
  _awaiting_round_end = true;
  if (early_buy_allowed()) {
    keep_player_opening(_host->open_round(PLAYER_SEAT));
    return false;
  }
  round_end();
  return true;
}

void OfflineRoyale::round_end() {
  if (!_active || !_awaiting_round_end) return;
  if (_side && !_side->all_done()) return;
  if (_side) {
    apply_side_results(*_side, false);
    _side.reset();
  } else {
    _host->settle(RoundSettlement{});
  }
  _awaiting_round_end = false;
  // The model's settlement placed whoever fell and ended the match when it ends.
  if (!player_alive()) {
    finish_match(false);
    return;
  }
  if (_model->game_over()) {
    if (living_bots() > 0) round_limit_ended.emit(seat_state(PLAYER_SEAT).placement);
    finish_match(seat_state(PLAYER_SEAT).placement == 1);
    return;
  }
  _pairs.remember_opponents();
  ++_round_index;
  pair_round();
  keep_player_opening(_host->open_round());
  begin_bots_buy_round();
  emit_opponent();
  round_opened.emit(_round_index + 1, opponent_display_name());
}

void OfflineRoyale::tick() {
  collect_superseded();
  if (_playout_running) {
    playout_step();
    return;
  }
  if (!_active) return;
  if (_bots->background_step(_pairs.opponent_id())) start_early_side_fights();
  if (_early) _early->poll(!_side);
  if (_side && _side_list_generation == _side_generation) _side->poll();
  if (_awaiting_round_end) round_end();
}

void OfflineRoyale::wait_for_tasks() {
  if (_side) _side->wait_for_one();
  else if (_early) _early->wait_for_one();
}

// ------------------------------------------------------------------ finish and play-out

std::vector<int> OfflineRoyale::living_seats() const {
  std::vector<int> seats;
  for (int s = 0; s < _model->seat_count(); ++s)
    if (s == PLAYER_SEAT ? player_alive() : seat_alive(s)) seats.push_back(s);
  return seats;
}

int OfflineRoyale::place_of(const std::string& participant_id) const {
  const int seat = seat_of(participant_id);
  return seat < 0 ? 0 : seat_state(seat).placement;
}

void OfflineRoyale::finish_match(bool is_victory) {
  if (!_active) return;
  _active = false;
  _awaiting_round_end = false;
  _bots->stop();
  ++_side_generation;
  supersede(_side);
  supersede(_early);
  _focus = FocusFight{};
  _finale = RoyaleFinale{};
  // The player's place is the model's: given as the player fell, or as the match ended.
  _player_place = seat_state(PLAYER_SEAT).placement;
  // A play-out follows a fall while the model's match goes on (two bots or more stand).
  const bool playout = !is_victory && !_model->game_over();
  _records.forget_archive();
  save_match_log();
  _finished = true;
  if (playout) {
    _playout_running = true;
    _playout_round = _fought_round;
    _playout_stage = PlayoutStage::BUY;
    _playout_buy_next = _bots->size();  // no round begun yet
  } else if (!_model->game_over()) {
    _host->close_match();
  }
  game_over.emit(is_victory);
}

void OfflineRoyale::playout_step() {
  if (_playout_stage == PlayoutStage::BUY) {
    if (_playout_buy_next >= _bots->size()) {
      // The model's settlement ends the match at its round limit or with one bot left.
      if (_model->game_over()) {
        finish_playout();
        return;
      }
      _pairs.remember_opponents();
      ++_playout_round;
      ++_round_index;
      pair_round();
      _host->open_round();
      _playout_buy_next = 0;
    }
    if (!_bots->play_slice(_playout_buy_next)) return;
    if (_model->state().phase != MatchPhase::COMBAT) return;
    _side = std::make_unique<SideFights>(*_env.pool, _threads, _env.cooperative, usec_clock_of(_env));
    for (const RoyalePair& p : _pairs.pairs())
      if (std::optional<SideRun> run = make_run(p)) _side->add(std::move(*run));
    _playout_stage = PlayoutStage::FIGHT;
  }
  if (!_side->poll()) return;
  apply_side_results(*_side, true);
  _side.reset();
  _playout_stage = PlayoutStage::BUY;
  _playout_buy_next = _bots->size();
  playout_progress.emit(living_bots(), _playout_round);
}

void OfflineRoyale::finish_playout() {
  // The final order is the model's places: the bots still standing by hit
  // points, then those that fell, the last to fall first.
  std::vector<int> order;
  for (size_t i = 0; i < _bots->size(); ++i) order.push_back(static_cast<int>(i) + 1);
  std::erase_if(order, [&](int s) { return seat_state(s).placement <= 0 || seat_state(s).placement > _player_place; });
  std::sort(order.begin(), order.end(),
            [&](int x, int y) { return seat_state(x).placement < seat_state(y).placement; });
  _finale = RoyaleFinale{};
  _finale.empty = false;
  _finale.rounds = _playout_round;
  for (size_t k = 0; k < order.size() && k < 3; ++k)
    _finale.top.emplace_back(RoyaleNames::localized(_bots->bots()[static_cast<size_t>(order[k] - 1)].name, _env.i18n),
                             static_cast<int>(k) + 1);
  if (!order.empty()) {
    const SeatState& w = seat_state(order.front());
    _finale.winner = _finale.top.front().first;
    _finale.winner_hero = w.hero.hero_id;
    _finale.winner_faction = w.faction;
  }
  _playout_running = false;
  if (!_model->game_over()) _host->close_match();
  save_match_log();
  playout_finished.emit(_finale.to_dict());
}

void OfflineRoyale::save_match_log() {
  if (_config.log_path.empty() || _env.user_data.empty()) return;
  _records.save(_env.user_data, _config.log_path, log_document().dump(), [this] { return unix_now(_env); });
}
