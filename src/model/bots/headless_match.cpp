/*
 * Sets up a match model with one bot per seat and drives it phase by phase until the model reports
 * game over. The constructor settles each seat's difficulty once, step() lets the bots act in the
 * current phase, and run() repeats it under a limit. Fights are carried out by the resolver handed
 * to the model, so step() has nothing to do in COMBAT. record_buys() hooks into the bots and has
 * to be called before the steps whose buys are wanted.
 */
#include "model/bots/headless_match.h"

#include <algorithm>

#include "model/bots/match_fights.h"

namespace {

// A list shorter than the seats is fine: with one entry and two seats, seat 0 gets that entry and
// seat 1 gets "normal". The seat must not be negative, as only the upper end is checked.
std::string difficulty_of(const std::vector<std::string>& list, int seat) {
  return seat < static_cast<int>(list.size()) ? list[static_cast<size_t>(seat)] : "normal";
}

}  // namespace

HeadlessMatch::HeadlessMatch(const Options& options, const MatchCatalogs& catalogs) {
  MatchSetup setup;
  setup.seed = options.seed;
  setup.rules = options.rules;
  setup.hero_draft = options.hero_draft;
  setup.seats.clear();
  std::vector<std::string> difficulties;
  for (int i = 0; i < std::max(1, options.seats); ++i) {
    setup.seats.push_back(SeatSetup{"Bot " + std::to_string(i + 1), "", ""});
    difficulties.push_back(difficulty_of(options.difficulties, i));
  }
  // The resolver takes its own copy of the list, which is why difficulties can still be read for
  // the bots below. A seat thus buys and fights at the same difficulty.
  _model = std::make_unique<MatchModel>(std::move(setup), catalogs, MatchFights::resolver(difficulties));
  for (int i = 0; i < _model->seat_count(); ++i) _bots.emplace_back(SeatPort(*_model, i, SeatSight::BOT), difficulties[static_cast<size_t>(i)]);
}

void HeadlessMatch::step() {
  switch (_model->state().phase) {
    case MatchPhase::HERO_SELECT:
      for (BotSeatPlayer& bot : _bots) bot.choose_hero();
      break;
    case MatchPhase::BUY:
      for (BotSeatPlayer& bot : _bots) bot.play_turn();
      break;
    case MatchPhase::COMBAT:
    case MatchPhase::GAME_OVER: break;
  }
}

void HeadlessMatch::run(int max_rounds) {
  // Each step either ends the draft or a whole round; a stuck match stops at the limit.
  for (int i = 0; i <= max_rounds && !_model->game_over(); ++i) step();
}

std::string HeadlessMatch::summary() const {
  const MatchState& st = _model->state();
  std::string out = "seed " + std::to_string(st.seed) + " rounds " + std::to_string(st.round) + " winner " +
                    (st.winner >= 0 ? "seat " + std::to_string(st.winner) : std::string("none"));
  for (const SeatState& s : st.seats)
    out += " | seat " + std::to_string(s.index) + " place " + std::to_string(s.placement) + " hp " +
           std::to_string(s.hero.hp) + " tier " + std::to_string(s.economy.tavern_tier);
  return out;
}

void HeadlessMatch::record_buys(std::vector<std::vector<std::string>>& bought, BotObserver also) {
  // Only ever grows the caller's list, so entries from earlier matches stay and new buys are
  // appended after them.
  bought.resize(std::max(bought.size(), static_cast<size_t>(_model->seat_count())));
  for (BotSeatPlayer& bot : _bots) {
    const int s = bot.seat_index();
    // bought is held by reference and must outlive any further bot turns, while also and s are
    // copied because they end with this call and this loop pass.
    bot.set_observer([&bought, also, s](const Command& command, const Outcome& outcome) {
      for (const MatchEvent& e : outcome.events)
        if (e.kind == MatchEventKind::CARD_BOUGHT && e.seat == s && !e.id.empty())
          bought[static_cast<size_t>(s)].push_back(e.id);
      if (also) also(s, command, outcome);
    });
  }
}
