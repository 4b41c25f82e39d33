#pragma once
// What the screen switcher asks of the other services: the program's match
// flow starts a match, its build's editor gate opens the admin panel.
#include <string>

#include "core/dict_fwd.h"

struct MatchStarter {
  virtual ~MatchStarter() = default;
  virtual void start_match(const Dict& config) = 0;
};

// Where the campaign goes on after a match: the world map after an abandoned
// story battle, else the story node of the battle's result ("" for none).
struct CampaignReturns {
  virtual ~CampaignReturns() = default;
  // Answers once: the flag is cleared by asking.
  virtual bool take_open_map_after_match() = 0;
  virtual std::string consume_pending_return_node() = 0;
};

// What turns a player's first match into the guided one (TutorialState);
// none, as in a run without a display: every match starts as given.
struct FirstMatchGuide {
  virtual ~FirstMatchGuide() = default;
  virtual Dict prepare_first_match(const Dict& config) = 0;
};

struct AdminGate {
  virtual ~AdminGate() = default;
  virtual bool admin_allowed() const = 0;
};
