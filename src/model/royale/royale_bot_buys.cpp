/*
 * Runs the bots' buy turns for the royale and gives each paired bot a picture of its rivals. Turns
 * come by three routes over the same seats: sliced by a time budget in the background, all at
 * once, or for a single bot by id. The model's ended_turn flag keeps the background, bulk and
 * single routes from playing a bot twice in a buy phase. Scouting reads the boards and hands
 * profiles to the bots' players, from which rivals_of reads them back.
 */
#include "model/royale/royale_bot_buys.h"

#include <algorithm>
#include <map>
#include <utility>

#include "model/bots/ai_policy.h"

RoyaleBotBuys::RoyaleBotBuys(MatchHost& host, std::function<int64_t()> clock)
    : _host(host), _clock(std::move(clock)) {}

// Seat 0 is the player, so the first bot added gets seat 1 and the id "ai_1" while sitting at
// index 0. The host's setup must already hold that seat, as its income edge and port are taken
// here.
void RoyaleBotBuys::add(const std::string& name, const std::string& difficulty) {
  const int s = static_cast<int>(_bots.size()) + 1;
  RoyaleBot b;
  b.id = "ai_" + std::to_string(s);
  b.name = name;
  b.difficulty = difficulty;
  b.gold_edge = _host.model().setup().seats[static_cast<size_t>(s)].income_edge;
  b.player = std::make_unique<BotSeatPlayer>(_host.bot_port(s), b.difficulty);
  _bots.push_back(std::move(b));
}

// With two bots, "ai_2" gives 2, while "ai_3" is out of range and "ai_x" makes stoi throw; both
// give -1.
int RoyaleBotBuys::seat_of(const std::string& id) const {
  if (id == PLAYER_ID) return PLAYER_SEAT;
  if (id.rfind("ai_", 0) != 0) return -1;
  try {
    const int n = std::stoi(id.substr(3));
    return n >= 1 && n <= static_cast<int>(_bots.size()) ? n : -1;
  } catch (...) {
    return -1;
  }
}

RoyaleBot* RoyaleBotBuys::find_bot(const std::string& id) {
  const int s = seat_of(id);
  return s >= 1 ? &_bots[static_cast<size_t>(s - 1)] : nullptr;
}

const RoyaleBot* RoyaleBotBuys::bot(const std::string& id) const {
  const int s = seat_of(id);
  return s >= 1 ? &_bots[static_cast<size_t>(s - 1)] : nullptr;
}

// ------------------------------------------------------------------ turns

void RoyaleBotBuys::begin_round() {
  _running = true;
  _next = 0;
}

// Advances the caller's cursor. False means the budget ran out with next still on an unplayed bot,
// so the following call resumes there; true means no bot is left or the buy phase is over.
bool RoyaleBotBuys::play_turns(size_t& next, const std::string& skip_id, bool stop_outside_buy) {
  const int64_t start = _clock();
  bool took = false;
  for (; next < _bots.size(); ++next) {
    const SeatState& s = seat(static_cast<int>(next) + 1);
    if (!s.alive || s.ended_turn || _bots[next].id == skip_id) continue;
    if (stop_outside_buy && _host.model().state().phase != MatchPhase::BUY) break;
    // Tested only after a turn was taken, so every call makes progress even if a single turn
    // exceeds the budget.
    if (took && _clock() - start > BACKGROUND_BUY_BUDGET_USEC) return false;
    _bots[next].player->play_turn();
    took = true;
  }
  return true;
}

bool RoyaleBotBuys::background_step(const std::string& opponent_id) {
  if (!_running) return false;
  // The bots begin their turns once the player has picked a hero.
  if (_host.model().state().phase == MatchPhase::HERO_SELECT) return false;
  // The opponent is passed over and keeps its turn for play_turn_of. True is returned once per
  // begin_round, as _running is then cleared.
  if (!play_turns(_next, opponent_id, true)) return false;
  _running = false;
  return true;
}

// Uses the caller's cursor rather than _next, and does not stop when the phase is not BUY.
bool RoyaleBotBuys::play_slice(size_t& next) { return play_turns(next, "", false); }

void RoyaleBotBuys::play_all(const std::string& opponent_id) {
  _running = false;
  // The others in seat order, the player's opponent last, however the
  // background buys were cut into frames: the order of the turns (and so of
  // the pool's draws) never depends on the clock.
  for (size_t i = 0; i < _bots.size(); ++i) {
    // Checked again before each bot, so no turn starts once the phase has moved on.
    if (_host.model().state().phase != MatchPhase::BUY) break;
    const SeatState& s = seat(static_cast<int>(i) + 1);
    if (s.alive && !s.ended_turn && _bots[i].id != opponent_id) _bots[i].player->play_turn();
  }
}

bool RoyaleBotBuys::play_turn_of(const std::string& id) {
  RoyaleBot* b = find_bot(id);
  if (!b || _host.model().state().phase != MatchPhase::BUY) return false;
  const SeatState& s = seat(seat_of(id));
  // A seat the live fight felled stays in the model until the round's end; it buys no more.
  if (!s.alive || s.hero.hp <= 0 || s.ended_turn) return false;
  b->player->play_turn();
  return true;
}

// ------------------------------------------------------------------ scouting

std::vector<GiantProfile> RoyaleBotBuys::rivals_of(const std::string& id) const {
  const RoyaleBot* b = bot(id);
  if (!b || !b->player->scouted_rivals()) return {};
  return *b->player->scouted_rivals();
}

void RoyaleBotBuys::scout(const std::vector<RoyalePair>& pairs, const std::vector<std::string>& living_ids) {
  // Profiles of the boards as the last round left them.
  std::map<std::string, GiantProfile> profiles;
  for (const std::string& id : living_ids) {
    const int s = seat_of(id);
    if (s < 0) continue;
    std::vector<const CombatUnit*> units;
    for (const CombatUnit& u : seat(s).board) units.push_back(&u);
    profiles[id] = AIPolicy::giant_profile(units);
  }
  std::vector<std::string> strongest;
  for (const auto& [id, profile] : profiles) strongest.push_back(id);
  std::stable_sort(strongest.begin(), strongest.end(), [&](const std::string& x, const std::string& y) {
    // Equal totals keep the map's string order, in which "ai_10" precedes "ai_2", so the choice is
    // repeatable.
    return profiles.at(x).total > profiles.at(y).total;  // the map gave ids in ascending order
  });
  // Last round's profiles must not linger on a bot that gets no pair now.
  for (RoyaleBot& b : _bots) b.player->set_scouted_rivals({});
  auto scout_one = [&](const std::string& self, const std::string& rival) {
    RoyaleBot* b = find_bot(self);
    if (!b) return;
    std::vector<GiantProfile> rivals;
    std::vector<std::string> taken;
    auto take = [&](const std::string& id) {
      const auto it = profiles.find(id);
      if (it == profiles.end() || std::find(taken.begin(), taken.end(), id) != taken.end()) return;
      taken.push_back(id);
      rivals.push_back(it->second);
    };
    take(rival);
    // Only the first id other than self is tried. If that is the rival, take drops the duplicate
    // and the bot knows one board instead of two.
    for (const std::string& id : strongest)
      if (id != self) {
        take(id);
        break;
      }
    b->player->set_scouted_rivals(std::move(rivals));
  };
  for (const RoyalePair& p : pairs) {
    scout_one(p.a, p.b_real);
    // A ghost's source is not fighting in this pair, so its own scouting must not be overwritten
    // here.
    if (!p.is_ghost) scout_one(p.b_real, p.a);
  }
}
