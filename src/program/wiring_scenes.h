#pragma once
// What the program's screen switcher asks of the rest of the program: the
// local match flow starts its matches, the build's tags gate the admin panel.
#include "screens/shell/scene_services.h"

class Features;
class PhaseFlowServices;
class TutorialState;

class ProgramSceneServices : public MatchStarter, public AdminGate {
 public:
  ProgramSceneServices(PhaseFlowServices& match, const Features& features) : _match(match), _features(features) {}
  void start_match(const Dict& config) override;
  bool admin_allowed() const override;

 private:
  PhaseFlowServices& _match;
  const Features& _features;
};

// The tutorial state as the switcher's guide of the first match.
class ProgramFirstMatch : public FirstMatchGuide {
 public:
  explicit ProgramFirstMatch(TutorialState& state) : _state(state) {}
  Dict prepare_first_match(const Dict& config) override;

 private:
  TutorialState& _state;
};
