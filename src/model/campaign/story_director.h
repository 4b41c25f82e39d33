#pragma once
// What showing a story node and taking one of its choices does to the
// campaign progress, without a screen: checkpoints, on-enter effects,
// variants, end nodes, the choices that pass their requirements, the choice
// timer, the before-battle snapshot and the story battle's match set-up.
// The story scene draws what this answers.
#include <string>
#include <vector>

#include "core/dict.h"

class CampaignState;
class StoryEngine;

// The typewriter and the choice timer.
struct StoryPacing {
  static constexpr double TYPEWRITER_CPS = 42.0;
  static constexpr double MIN_WRITE_SECONDS = 0.35;
  static double write_seconds(size_t length);
  // How many characters show after elapsed seconds.
  static size_t shown_chars(size_t length, double elapsed);
  // The visible choice a timer that runs out takes.
  static int timed_index(int default_index, int visible_count);
};

class StoryDirector {
 public:
  static constexpr const char* COMBAT_PREFIX = "combat_";

  enum class Leave { None, WorldMap, Flowchart, Battle };

  struct Shown {
    Leave leave = Leave::None;   // WorldMap also for a node missing from the data
    bool missing = false;        // the node is not in the story data
    std::string node_id;
    Dict node = Dict::object();  // after the variant merge
    std::vector<Dict> choices;   // those whose requirements hold, in data order
    double timer_seconds = 0.0;  // 0: no timer
    int timer_default = 0;
  };

  struct Taken {
    Leave leave = Leave::None;
    bool ignored = false;      // no such choice
    bool no_next = false;      // the choice has no next node; its effects were applied
    std::string next_node;     // Leave::None: the node to show next
    Dict match_config = Dict::object();  // Leave::Battle
  };

  // heroes: the hero catalogue's ids in order, for the battle's empty heroes.
  StoryDirector(CampaignState& state, const StoryEngine& engine, std::vector<std::string> heroes = {});

  Shown show(const std::string& node_id);
  // The visible choice at index of the node shown last.
  Taken choose(size_t index);
  Taken choose(const Dict& choice);

  const Shown& current() const { return _shown; }

 private:
  Dict launch_battle(const Dict& choice, const std::string& next_node);

  CampaignState& _state;
  const StoryEngine& _engine;
  std::vector<std::string> _heroes;
  Shown _shown;
};
