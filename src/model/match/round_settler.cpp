#include "model/match/round_settler.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "core/dict.h"
#include "model/match/match_model.h"
#include "model/match/match_streams.h"
#include "model/match/rules/shop_rules.h"

namespace {

void emit(Outcome& out, MatchEventKind kind, int seat, int value = 0) {
  out.events.push_back(MatchEvent{kind, seat, value, ""});
}

void append(std::vector<Dict>& to, std::vector<Dict> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

void RoundSettler::apply_fatigue(int fatigue, bool blood, const std::vector<int>* only, std::vector<int>& hit) {
  if (fatigue <= 0) return;
  for (SeatState& seat : _model._state.seats) {
    if (!seat.alive) continue;
    if (only && std::find(only->begin(), only->end(), seat.index) == only->end()) continue;
    const int paid = std::min(fatigue, std::max(0, seat.hero.hp));
    if (blood) seat.economy.tally.add(SeatTally::BLOOD, paid);
    seat.hero.hp = std::max(0, seat.hero.hp - fatigue);
    seat.stats.damage_taken += paid;
    hit.push_back(seat.index);
    emit(_out, MatchEventKind::HP_CHANGED, seat.index, seat.hero.hp);
    if (!only && _model._setup.fatigue_order == FatigueOrder::UNTIL_ONE_FALLS && seat.hero.hp <= 0) break;
  }
}

void RoundSettler::place_fallen(const std::vector<int>& fallen) {
  // The seats are already out: each takes its own place below every seat
  // still standing, the lower seat first (the player's, seat 0 offline, ranks
  // above the bots that fell with it).
  int standing = 0;
  for (const SeatState& s : _model._state.seats) standing += s.alive ? 1 : 0;
  std::vector<int> order = fallen;
  std::sort(order.begin(), order.end());
  int next = standing + 1;
  for (int i : order) {
    SeatState& seat = _model.seat_mut(i);
    seat.placement = next++;
    emit(_out, MatchEventKind::SEAT_ELIMINATED, i, seat.placement);
  }
}

void RoundSettler::finish() {
  _model._state.phase = MatchPhase::GAME_OVER;
  std::vector<int> alive;
  for (const SeatState& s : _model._state.seats)
    if (s.alive) alive.push_back(s.index);
  // The seats standing (several only at the round limit, or when the owner
  // closes the match) rank by hit points; at equal hit points the later seat
  // ranks higher, so the player's seat (0 offline) yields to a bot as even as it.
  std::sort(alive.begin(), alive.end(), [this](int x, int y) {
    const int hx = _model.seat(x).hero.hp, hy = _model.seat(y).hero.hp;
    return hx != hy ? hx > hy : x > y;
  });
  for (size_t k = 0; k < alive.size(); ++k) _model.seat_mut(alive[k]).placement = static_cast<int>(k) + 1;
  _model._state.winner = alive.empty() ? -1 : alive.front();
  emit(_out, MatchEventKind::PHASE_CHANGED, -1, static_cast<int>(MatchPhase::GAME_OVER));
  emit(_out, MatchEventKind::GAME_OVER, -1, _model._state.winner);
}

void RoundSettler::apply_result(const SeatFightResult& r) {
  if (r.seat < 0 || r.seat >= _model.seat_count()) return;
  SeatState& seat = _model.seat_mut(r.seat);
  if (!seat.alive) return;
  const int before = seat.hero.hp;
  if (r.hero_max_hp > 0) seat.hero.max_hp_bonus = r.hero_max_hp - seat.hero.base_max_hp;
  seat.hero.hp = std::min(std::max(0, r.hero_hp), std::max(1, seat.hero.max_hp()));
  seat.stats.damage_taken += std::max(0, before - seat.hero.hp);
  seat.stats.damage_dealt += std::max(0, r.damage_dealt);
  if (!r.tally.empty()) seat.economy.tally = r.tally;
  SeatEconomy& e = seat.economy;
  if (r.gold >= 0 && r.gold != e.gold) {
    e.gold = r.gold;
    emit(_out, MatchEventKind::GOLD_CHANGED, seat.index, e.gold);
  }
  if (r.income_bonus != 0 || (r.upgrade_cost >= 0 && r.upgrade_cost != e.upgrade_cost)) {
    e.income_bonus += r.income_bonus;
    e.income += r.income_bonus;
    if (r.upgrade_cost >= 0) e.upgrade_cost = r.upgrade_cost;
    emit(_out, MatchEventKind::ECONOMY_CHANGED, seat.index);
  }
  if (r.replace_board) {
    seat.board = r.survivors;
    // Units the fight brought in get their keys as any new unit of the seat does.
    for (CombatUnit& u : seat.board)
      if (u.instance_key.empty()) u.instance_key = "s" + std::to_string(seat.index) + "_" + std::to_string(seat.next_instance++);
    emit(_out, MatchEventKind::BOARD_CHANGED, seat.index);
  }
  _model.add_xp(seat, r.xp, _out);
  if (r.outcome > 0) ++seat.stats.fights_won;
  if (r.outcome < 0) ++seat.stats.fights_lost;
  emit(_out, MatchEventKind::HP_CHANGED, seat.index, seat.hero.hp);
}

void RoundSettler::round_end(RoundSettlement& settlement, const RoundSettlement& given, bool from_log) {
  const int round = _model.settled_round();
  // A story battle's rounds end by its own records (no fatigue, no round limit).
  const bool story = _model._setup.story.has_value();
  // A log's record replays the fatigue it kept; a live settlement takes the rules'.
  std::vector<int> hit;
  if (from_log) {
    settlement.fatigue = given.fatigue;
    settlement.fatigue_seats = given.fatigue_seats;
    apply_fatigue(settlement.fatigue, settlement.fatigue_blood,
                  settlement.fatigue_seats.empty() ? nullptr : &settlement.fatigue_seats, hit);
  } else {
    settlement.fatigue = story ? 0 : fatigue_of_round(_model._setup, round);
    apply_fatigue(settlement.fatigue, settlement.fatigue_blood, nullptr, hit);
    // Kept only where the order stopped short of a seat, so the record names whom it hit.
    int living = 0;
    for (const SeatState& s : _model._state.seats) living += s.alive ? 1 : 0;
    if (static_cast<int>(hit.size()) < living) settlement.fatigue_seats = hit;
  }
  std::vector<int> fallen;
  int still = 0;
  for (const SeatState& seat : _model._state.seats) {
    if (!seat.alive) continue;
    if (seat.hero.hp <= 0 &&
        std::find(settlement.spared.begin(), settlement.spared.end(), seat.index) == settlement.spared.end())
      fallen.push_back(seat.index);
    else
      ++still;
  }
  for (int i : fallen) {
    SeatState& seat = _model.seat_mut(i);
    seat.hero.hp = 0;
    _model._rows.release_general(seat, _model._state);
    seat.alive = false;
    seat.ended_turn = true;
    std::vector<int>& deferred = _model._state.deferred;
    deferred.erase(std::remove(deferred.begin(), deferred.end(), i), deferred.end());
  }
  place_fallen(fallen);
  // A seat spared for now still stands until a later settlement lets it go.
  if (!story && settlement.spared.empty() && (still <= 1 || round_limit_reached(_model._setup, round))) finish();
}

int RoundSettler::fatigue_of_round(const MatchSetup& setup, int round) {
  const GameRules& r = setup.rules;
  return ShopRules::fatigue_damage(round, r.fatigue_from_round(), r.fatigue_step());
}

int RoundSettler::round_limit(const MatchSetup& setup) {
  const int limit = setup.rules.max_match_rounds();
  return limit > 0 ? limit : std::max(0, setup.round_limit_when_unset);
}

bool RoundSettler::round_limit_reached(const MatchSetup& setup, int round) {
  const int limit = round_limit(setup);
  return limit > 0 && round >= limit;
}

bool RoundSettler::fight_round(std::vector<int> alive) {
  std::vector<int> hit;
  apply_fatigue(fatigue_of_round(_model._setup, _model._state.round), true, nullptr, hit);
  // Pairs for the round from the round's own stream; an odd seat out waits.
  const MatchState& state = _model._state;
  DetRng pairing = MatchStreams::stream(state.seed, StreamKind::FIGHT, static_cast<uint64_t>(state.round) << 1);
  if (alive.size() > 2) {
    for (size_t i = alive.size(); i > 1; --i)
      std::swap(alive[i - 1], alive[static_cast<size_t>(pairing.randi_range(0, static_cast<int64_t>(i) - 1))]);
  }
  for (size_t p = 0; p + 1 < alive.size(); p += 2) {
    SeatState& a = _model.seat_mut(alive[p]);
    SeatState& b = _model.seat_mut(alive[p + 1]);
    if (a.hero.hp <= 0 || b.hero.hp <= 0) continue;
    FightRequest request;
    request.seat_a = a.index;
    request.seat_b = b.index;
    request.round = state.round;
    request.seed = static_cast<int64_t>(
        MatchStreams::derive(state.seed, StreamKind::FIGHT, (static_cast<uint64_t>(state.round) << 1 | 1) + (p << 20)) &
        0x7FFFFFFFull);
    FightReport report = _model._fights ? _model._fights(_model, request) : FightReport{};
    SeatState* sides[2] = {&a, &b};
    for (int s = 0; s < 2; ++s) {
      SeatState& seat = *sides[s];
      SeatState& other = *sides[1 - s];
      const int before = seat.hero.hp;
      // The maximum a fight raised stays for the next fight, for either hero.
      if (report.hero_max_hp[s] > 0) seat.hero.max_hp_bonus = report.hero_max_hp[s] - seat.hero.base_max_hp;
      seat.hero.hp = std::clamp(report.hero_hp[s], 0, std::max(1, seat.hero.max_hp()));
      const int lost = std::max(0, before - seat.hero.hp);
      seat.stats.damage_taken += lost;
      other.stats.damage_dealt += lost;
      seat.economy.tally.take(report.tally[s]);
      _model.add_xp(seat, report.xp[s], _out);
      if (report.loser_side == s) ++seat.stats.fights_lost;
      if (report.loser_side == 1 - s) ++seat.stats.fights_won;
      emit(_out, MatchEventKind::HP_CHANGED, seat.index, seat.hero.hp);
    }
    emit(_out, MatchEventKind::FIGHT_RESOLVED, a.index, b.index);
    _out.combat_event_seats.insert(_out.combat_event_seats.end(), report.events.size(), -1);
    _out.combat_event_fights.insert(_out.combat_event_fights.end(), report.events.size(),
                                    std::array<int, 2>{a.index, b.index});
    append(_out.combat_events, std::move(report.events));
  }
  std::vector<int> fallen;
  for (int i : alive)
    if (_model.seat(i).hero.hp <= 0) fallen.push_back(i);
  for (int i : fallen) _model.seat_mut(i).alive = false;
  place_fallen(fallen);
  const int still = static_cast<int>(alive.size() - fallen.size());
  return still <= 1 || round_limit_reached(_model._setup, _model._state.round);
}
