#pragma once
// The headless fight command behind quorval-sim: reads its arguments and a
// fight file, loads the content, fights with the combat engine and writes one
// JSON line per event (with --events) and a final summary line. Kept apart
// from main() so tests can drive it with their own streams.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "fight_spec.h"
#include "model/bots/match_content.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_timers.h"
#include "model/combat/event_hash.h"

class CardDatabase;
class CombatCatalog;
class HeroDatabase;

struct SimOptions {
  std::string content_dir;  // "" = the packaged content root
  bool events = false;
  bool warnings = false;  // let the fight engine's warnings reach stderr
  int repeat = 0;  // 0: one fight with its full summary; N: N fights and a tally
  std::array<std::optional<std::string>, 2> policies;
  std::string file;
  bool help = false;
};

struct FightOutcome {
  std::string winner;  // "a", "b" or "none"
  std::string reason;
  int turns = 0;
  int actions = 0;
  std::vector<Dict> events;
  std::string events_sha256;

  // {"winner", "reason", "turns", "actions", "events_sha256"}.
  Dict summary() const;
};

class SimRunner {
 public:
  static constexpr int EXIT_OK = 0;
  static constexpr int EXIT_BAD_INPUT = 2;
  static constexpr int MAX_REPEAT = 1000000;
  // No sound fight comes near this many actions (attacks are never refilled
  // by the turn machine); the cap ends a runaway effect loop well within a
  // second.
  static constexpr int MAX_ACTIONS = 500;
  static constexpr const char* REASON_ACTION_LIMIT = "action_limit";
  static constexpr const char* REASON_NO_ACTION = "no_legal_action";
  static constexpr const char* REASON_REFUSED_PREFIX = "action_refused:";

  struct ArgsResult {
    bool ok = false;
    std::string error;
    SimOptions options;
  };

  SimRunner();
  ~SimRunner();
  SimRunner(const SimRunner&) = delete;
  SimRunner& operator=(const SimRunner&) = delete;

  static std::string usage();
  static ArgsResult parse_args(const std::vector<std::string>& args);

  // Loads factions, locale tables, heroes and cards from root and installs
  // them as the global catalogues for this runner's life.
  bool load_content(const std::string& root, std::string& error);
  // The loaded catalogues (empty before load_content).
  const MatchContent& content() const { return _content; }
  bool content_loaded() const { return _catalog != nullptr; }
  // The fight timers of the loaded root's rules (the built-in ones without a readable file).
  const CombatTimers& timers() const { return _timers; }

  // One fight of a checked fight description, with the given seed and the
  // file's policies unless overridden. Requires loaded content. Without recording, the
  // engine runs quiet (same outcome, no events, no hash).
  FightOutcome fight(const FightSpec& spec, int64_t seed,
                     const std::array<std::optional<std::string>, 2>& policies = {}, bool record_events = true) const;
  // The board a fight of the description starts from, before its seed: built
  // once and copied for every fight of a --repeat run.
  CombatState prepare(const FightSpec& spec) const;
  // What the fights of a --repeat run share: each fight's state is copied
  // over the previous one's (its units keep their storage) and the hash
  // starts over after each digest.
  struct Scratch {
    CombatState state;
    EventHash hash;
  };
  // fight() from a prepared board. With keep_events false a recorded fight
  // still hashes its events but keeps none of them.
  FightOutcome fight_prepared(const CombatState& prepared, const FightSpec& spec, int64_t seed,
                              const std::array<std::optional<std::string>, 2>& policies, bool record_events,
                              bool keep_events = true, Scratch* scratch = nullptr) const;

  // The whole command: exit code, output on out, one message on err for bad input.
  int run(const SimOptions& options, std::ostream& out, std::ostream& err);
  int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

  // One line of JSON with ": " and ", " between items, as the summary lines read.
  static std::string one_line(const Dict& value);

 private:
  // The catalogues a fight reads, loaded the way a headless match loads them.
  MatchContent _content;
  const HeroDatabase* _heroes = nullptr;
  const CardDatabase* _cards = nullptr;
  std::shared_ptr<const CombatCatalog> _catalog;
  std::string _content_root;
  CombatTimers _timers;  // the root's rules' fight timers

  int _run_single(const FightSpec& spec, const SimOptions& options, std::ostream& out) const;
  int _run_repeat(const FightSpec& spec, const SimOptions& options, std::ostream& out) const;
};
