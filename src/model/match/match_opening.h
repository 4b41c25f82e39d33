#pragma once
// The match's state before its first phase, from the setup and the
// catalogues: the seed, the shared card pool, every seat with its streams,
// faction, starting economy and hero (its own, a random one, or the offers it
// chooses from). The heroes come off one shuffled pool for the match, so no
// hero is handed out twice while the pool lasts. The match model takes the
// state and opens the first phase on it.
#include <string>
#include <vector>

#include "model/combat/det_rng.h"

class FactionDatabase;
class HeroDatabase;
struct MatchCatalogs;
struct MatchSetup;
struct MatchState;
struct SeatState;

class MatchOpening {
 public:
  // The setup names at least one seat.
  MatchOpening(const MatchSetup& setup, const MatchCatalogs& catalogs);

  MatchState open();

  // The seat takes the hero: its health and comeback from the catalogue.
  static void choose_hero(SeatState& seat, const std::string& hero_id, const HeroDatabase* heroes);
  static std::string resolve_faction(const FactionDatabase* factions, const std::string& raw);

 private:
  SeatState new_seat(int index, uint64_t seed) const;
  // More seats than heroes: once the pool is used up, heroes repeat.
  std::string take_hero();

  const MatchSetup& _setup;
  const MatchCatalogs& _catalogs;
  std::vector<std::string> _factions;  // the selectable ones, for a seat without its own
  std::vector<std::string> _hero_pool;
  std::vector<std::string> _all_heroes;
  DetRng _hero_rng;
};
