#include "model/bots/hosted_duel.h"

#include <algorithm>

#include "model/bots/royale_fight_sim.h"
#include "model/match/match_fight.h"

namespace {

std::string difficulty_of(const std::vector<std::string>& list, int seat) {
  return seat < static_cast<int>(list.size()) ? list[static_cast<size_t>(seat)] : "normal";
}

}  // namespace

HostedDuel::HostedDuel(const Options& options, const MatchCatalogs& catalogs) : _think_ms(options.think_ms) {
  MatchSetup setup;
  setup.seed = options.seed;
  setup.rules = options.rules;
  setup.hero_draft = options.hero_draft;
  setup.external_fights = true;
  setup.fight_clock = options.fight_clock;
  setup.seats = {SeatSetup{"Bot 1", "", ""}, SeatSetup{"Bot 2", "", ""}};
  _model = std::make_unique<MatchModel>(std::move(setup), catalogs, FightResolver{});
  for (int i = 0; i < _model->seat_count(); ++i) {
    _buyers.emplace_back(SeatPort(*_model, i, SeatSight::BOT), difficulty_of(options.difficulties, i));
    _fighters.emplace_back(SeatPort(*_model, i, SeatSight::BOT), difficulty_of(options.difficulties, i));
  }
}

void HostedDuel::step() {
  switch (_model->state().phase) {
    case MatchPhase::HERO_SELECT:
      for (BotSeatPlayer& bot : _buyers) bot.choose_hero();
      break;
    case MatchPhase::BUY:
      for (BotSeatPlayer& bot : _buyers) bot.play_turn();
      break;
    case MatchPhase::COMBAT: fight_round(); break;
    case MatchPhase::GAME_OVER: break;
  }
}

void HostedDuel::run(int max_rounds) {
  // A round is a buy step and a fight step; a stuck match stops at the limit.
  for (int i = 0; i <= 2 * max_rounds + 1 && !_model->game_over(); ++i) step();
  if (!_model->game_over()) _model->close_match();
}

// The owner is the model itself or its host: either keeps the fight's clock and closes it.
template <class Owner>
void play_fight_of(Owner& owner, const MatchModel& model, std::vector<FightSeatPlayer>& seats, int think_ms, int* refused) {
  int moves = 0;
  // The match's cap closes a fight after its moves; past it (closing end
  // turns that did not end it) the owner closes it once more, then gives up.
  const int bound = model.fight_close_after();
  for (const MatchFight* fight = model.fight(); fight && !fight->over(); fight = model.fight()) {
    const int seat = fight->seat_on(fight->side_to_move());
    const int index = moves++;
    if (index >= bound) {
      owner.close_fight();
      break;
    }
    owner.fight_clock(think_ms);
    FightSeatPlayer* player = nullptr;
    for (FightSeatPlayer& p : seats)
      if (p.seat_index() == seat) player = &p;
    // Each move draws from the fight's own step seed, so a replay decides alike.
    DetRng rng(RoyaleFightSim::ai_step_seed(fight->seed, index));
    const Outcome moved = player ? player->play_move(rng) : Outcome{MatchError::NOT_YOUR_TURN, {}, {}, {}, "", {}};
    if (moved.ok()) continue;
    if (refused && moved.error == MatchError::FIGHT_REFUSED && !moved.detail.empty()) ++*refused;
    // No usable move: the seat's time runs out and the owner times it out.
    if (const MatchFight* f = model.fight(); f && !f->over()) {
      owner.fight_clock(f->turn_limit_ms());
      owner.fight_timeout();
    }
  }
}

void HostedDuel::play_fight(MatchModel& model, std::vector<FightSeatPlayer>& seats, int think_ms, int* refused) {
  play_fight_of(model, model, seats, think_ms, refused);
}

void HostedDuel::play_fight(MatchHost& host, std::vector<FightSeatPlayer>& seats, int think_ms, int* refused) {
  play_fight_of(host, host.model(), seats, think_ms, refused);
}

void HostedDuel::fight_round() {
  if (!_model->fight()) {
    std::vector<int> alive;
    for (const SeatState& s : _model->state().seats)
      if (s.alive) alive.push_back(s.index);
    if (alive.size() >= 2 && _model->start_fight(alive[0], alive[1]).ok()) ++_fights;
  }
  play_fight(*_model, _fighters, _think_ms, &_refused_moves);
  if (_model->fight() && !_model->fight()->over()) {
    _model->close_match();
    return;
  }
  // The model's settlement applies the round's fatigue and ends the match itself.
  _model->settle(RoundSettlement{});
  if (!_model->game_over()) _model->open_round();
}
