/*
 * Builds the state a match has before its first phase: the card pool, the seats with their own
 * random streams, and each seat's hero or hero offers. The constructor gathers the factions a
 * random pick may use; open() then settles the seed, fills and shuffles the hero pool, creates the
 * seats and hands out heroes. The hero pool and its stream are shared by all seats, so the order
 * of the steps and of the seats decides who gets what. open() appends to that pool and uses it up,
 * so one object opens one match.
 */
#include "model/match/match_opening.h"

#include <algorithm>
#include <utility>

#include "core/dict.h"
#include "core/text.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/match/match_model.h"
#include "model/match/match_streams.h"
#include "model/match/rules/shop_rules.h"

MatchOpening::MatchOpening(const MatchSetup& setup, const MatchCatalogs& catalogs)
    : _setup(setup), _catalogs(catalogs) {
  if (_catalogs.factions) {
    for (const Dict& entry : _catalogs.factions->get_selectable_factions()) {
      const std::string id = resolve_faction(_catalogs.factions, text::trim(dict_str(entry, "id", "")));
      // Neutral is left out, so a random pick in new_seat never lands on it.
      if (!id.empty() && id != FactionDatabase::NEUTRAL_ID) _factions.push_back(id);
    }
  }
}

std::string MatchOpening::resolve_faction(const FactionDatabase* factions, const std::string& raw) {
  if (factions) return factions->resolve_id(raw);
  // Without a catalogue there are no aliases to look up, so the name is only trimmed and
  // lowercased.
  return text::lower(text::trim(raw));
}

MatchState MatchOpening::open() {
  MatchState state;
  // The drawn seed is stored in the state, and every stream below derives from it, so a match set
  // up with seed 0 can still be repeated.
  state.seed = _setup.seed != 0 ? _setup.seed : MatchStreams::random_seed();
  const int count = static_cast<int>(_setup.seats.size());
  // A match with a single seat still gets the pool of two.
  if (_catalogs.cards) state.pool = ShopRules::initial_pool(_catalogs.cards->all_cards(), std::max(2, count));
  state.pool_capacity = state.pool;

  // One shuffled hero pool for the match; offers and random heroes come off its end.
  if (_catalogs.heroes)
    for (const HeroData& h : _catalogs.heroes->drawable_hero_data())
      if (!h.id.empty()) _hero_pool.push_back(h.id);
  _hero_rng = MatchStreams::stream(state.seed, StreamKind::HEROES, 0);
  // Fisher-Yates from the end: with 3 heroes the first draw picks among indexes 0 to 2, the second
  // among 0 and 1. Changing the number of draws changes every later hero draw of the same seed.
  for (size_t i = _hero_pool.size(); i > 1; --i)
    std::swap(_hero_pool[i - 1], _hero_pool[static_cast<size_t>(_hero_rng.randi_range(0, static_cast<int64_t>(i) - 1))]);
  // Copied before any hero is taken, so it still lists them all when the pool runs out.
  _all_heroes = _hero_pool;

  for (int i = 0; i < count; ++i) state.seats.push_back(new_seat(i, state.seed));
  // Named heroes leave the pool in a pass of their own, before any draw; otherwise an early seat
  // could draw the hero a later seat has fixed.
  for (int i = 0; i < count; ++i) {
    const SeatSetup& s = _setup.seats[static_cast<size_t>(i)];
    if (!s.hero_id.empty()) {
      choose_hero(state.seats[static_cast<size_t>(i)], s.hero_id, _catalogs.heroes);
      _hero_pool.erase(std::remove(_hero_pool.begin(), _hero_pool.end(), s.hero_id), _hero_pool.end());
    }
  }
  for (SeatState& seat : state.seats) {
    if (!seat.hero.hero_id.empty()) continue;
    if (_setup.seats[static_cast<size_t>(seat.index)].picks_hero) {
      seat.hero.offers = _all_heroes;
    } else if (_setup.hero_draft) {
      // Drawn offers leave the pool, so seats see different heroes while it lasts. After that
      // take_hero() may repeat one, and repeats are dropped; the cap ends the search, so 3 offers
      // take at most 12 draws and a small catalogue may yield fewer.
      for (int k = 0; k < _setup.hero_offers * 4 && static_cast<int>(seat.hero.offers.size()) < _setup.hero_offers; ++k) {
        std::string id = take_hero();
        if (!id.empty() && std::find(seat.hero.offers.begin(), seat.hero.offers.end(), id) == seat.hero.offers.end())
          seat.hero.offers.push_back(std::move(id));
      }
    } else {
      choose_hero(seat, take_hero(), _catalogs.heroes);
    }
  }
  return state;
}

SeatState MatchOpening::new_seat(int i, uint64_t seed) const {
  const GameRules& r = _setup.rules;
  const SeatSetup& s = _setup.seats[static_cast<size_t>(i)];
  SeatState seat;
  seat.index = i;
  seat.name = s.name;
  const uint64_t idx = static_cast<uint64_t>(i);
  // Each purpose and seat has its own stream, so one seat's rerolls don't shift another seat's
  // draws.
  seat.pool_rng = MatchStreams::stream(seed, StreamKind::POOL, idx);
  seat.mutation_rng = MatchStreams::stream(seed, StreamKind::MUTATIONS, idx);
  seat.board_rng = MatchStreams::stream(seed, StreamKind::BOARD, idx);
  seat.faction = resolve_faction(_catalogs.factions, s.faction);
  // A named neutral faction counts as no choice and is replaced by a random one.
  if (seat.faction.empty() || seat.faction == FactionDatabase::NEUTRAL_ID) {
    DetRng f = MatchStreams::stream(seed, StreamKind::FACTION, idx);
    seat.faction = _factions.empty() ? "humans"
                                     : _factions[static_cast<size_t>(f.randi_range(0, static_cast<int64_t>(_factions.size()) - 1))];
  }
  SeatEconomy& e = seat.economy;
  e.gold = r.starting_gold();
  e.income_bonus = s.income_edge;
  // Only the income is held at 0; the bonus keeps the full edge. A starting income of 3 with an
  // edge of -5 gives income 0 and bonus -5.
  e.income = std::max(0, r.starting_income() + s.income_edge);
  e.upgrade_cost = ShopRules::upgrade_cost_for(r.tavern_upgrade_costs(), 1);
  seat.hero.skill_points = r.starting_skill_points();
  return seat;
}

// Takes from the end of the shuffled pool; once that is empty it draws from the full list and
// leaves it intact, so heroes can repeat. Empty only when the match has no heroes at all.
std::string MatchOpening::take_hero() {
  if (_hero_pool.empty()) {
    if (_all_heroes.empty()) return "";
    return _all_heroes[static_cast<size_t>(_hero_rng.randi_range(0, static_cast<int64_t>(_all_heroes.size()) - 1))];
  }
  std::string id = _hero_pool.back();
  _hero_pool.pop_back();
  return id;
}

void MatchOpening::choose_hero(SeatState& seat, const std::string& hero_id, const HeroDatabase* heroes) {
  seat.hero.hero_id = hero_id;
  seat.hero.offers.clear();
  // An empty or unknown id, or no catalogue, keeps this default health.
  int health = HeroDatabase::DEFAULT_HEALTH;
  if (heroes && !hero_id.empty()) {
    for (const HeroData& h : heroes->get_all_hero_data())
      if (h.id == hero_id) health = h.max_health;
  }
  seat.hero.base_max_hp = std::max(1, health);
  seat.hero.comeback = {};
  if (heroes && !hero_id.empty()) seat.hero.comeback = HeroComeback::from_dict(dict::get(heroes->get_hero(hero_id), "comeback"));
  seat.hero.max_hp_bonus = 0;
  // Set after the base maximum, with the bonus at 0, so the hero starts at full health.
  seat.hero.hp = seat.hero.base_max_hp;
}
