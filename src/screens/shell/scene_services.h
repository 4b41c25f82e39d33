#pragma once
// What the screen switcher asks of the other services: the program's match
// flow starts a match, its build's editor gate opens the admin panel.
#include "core/dict_fwd.h"

struct MatchStarter {
  virtual ~MatchStarter() = default;
  virtual void start_match(const Dict& config) = 0;
};

struct AdminGate {
  virtual ~AdminGate() = default;
  virtual bool admin_allowed() const = 0;
};
