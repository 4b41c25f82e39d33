#pragma once
// Who the royale's bots are: each bot's faction (the one its seat names, else
// one against the player's) and a hero of that faction. Factions are compared
// only as ids the faction catalogue resolves, since the data may name them by
// their older capitalised names.
#include <string>
#include <vector>

#include "model/combat/det_rng.h"

class FactionDatabase;
class HeroDatabase;

class RoyaleSeating {
 public:
  // The selectable factions, resolved, without blanks and the neutral one.
  static std::vector<std::string> faction_options(const FactionDatabase* factions);
  // A forced faction resolves to its id (an unknown name stays as given);
  // without one a random faction other than the player's, else any option,
  // else the player's own, else "humans". rng is the bot's own stream.
  static std::string bot_faction(const std::string& player_faction, const std::string& forced,
                                 const FactionDatabase* factions, DetRng& rng);
  // A forced hero the catalogue holds; otherwise a hero of the faction (all
  // heroes when none is of it), one raw draw of the royale's generator. ""
  // with an empty catalogue.
  static std::string bot_hero(const std::string& forced, const std::string& faction, const HeroDatabase* heroes,
                              const FactionDatabase* factions, DetRng& match_rng);
};
