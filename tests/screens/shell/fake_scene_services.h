#pragma once
// Stand-ins for what the screen switcher asks of the program: a match start
// that records its configurations, and an editor gate that answers as told.
#include <vector>

#include "core/dict.h"
#include "screens/shell/scene_services.h"

struct RecordedMatchStarts : MatchStarter {
  std::vector<Dict> started;
  void start_match(const Dict& config) override { started.push_back(config); }
};

struct FixedAdminGate : AdminGate {
  explicit FixedAdminGate(bool allowed = false) : allowed(allowed) {}
  bool allowed;
  bool admin_allowed() const override { return allowed; }
};
