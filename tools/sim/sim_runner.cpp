/*
 * Turns command-line words into options, a fight file into a FightSpec and a content folder into
 * catalogues, then plays the fight action by action and writes the result as JSON. Control goes
 * from run() through load_content() and the spec's content check to prepare(), which builds the
 * starting board, and fight_prepared(), which copies, seeds and plays it. Content has to be loaded
 * and the spec checked before a board is prepared. Fights only read the runner's catalogues and
 * timers, so one load serves a whole --repeat run.
 */
#include "sim_runner.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>

#include "core/hashing.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/bots/ai_policy.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/combat/det_rng.h"
#include "model/combat/event_hash.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "model/match/rules/game_rules.h"

namespace {

const char* const HEROES_FILE = "data/heroes.json";
const char* const CARDS_FILE = "data/cards.json";

// The state records the losing side, so the letters are swapped: SIDE_A losing gives "b". A
// finished fight with no losing side reads "none", just like an unfinished one;
// FightOutcome::reason tells the two apart.
std::string winner_of(const CombatState& state) {
  if (!state.is_over) return "none";
  if (state.loser_side == CombatState::SIDE_A) return "b";
  if (state.loser_side == CombatState::SIDE_B) return "a";
  return "none";
}

// Leaves out untouched when it refuses the text. The range is checked on the 64-bit number, before
// the cast to int could cut it short, and 0 is refused because a repeat of 0 stands for a single
// fight without a tally.
bool parse_count(const std::string& text_value, int& out) {
  int64_t n = 0;
  if (!DetRng::parse_decimal(text::trim(text_value), n)) return false;
  if (n < 1 || n > SimRunner::MAX_REPEAT) return false;
  out = static_cast<int>(n);
  return true;
}

}  // namespace

Dict FightOutcome::summary() const {
  Dict d = Dict::object();
  d["winner"] = winner;
  d["reason"] = reason;
  d["turns"] = turns;
  d["actions"] = actions;
  d["events_sha256"] = events_sha256;
  return d;
}

SimRunner::SimRunner() = default;

SimRunner::~SimRunner() = default;

std::string SimRunner::usage() {
  return "usage: quorval-sim [--content DIR] [--events] [--warnings] [--repeat N] [--policy-a P] [--policy-b P] FILE\n"
         "Fights the fight described in FILE to the end and prints one JSON summary line:\n"
         "  {\"winner\": \"a\"|\"b\"|\"none\", \"reason\": ..., \"turns\": ..., \"actions\": ..., \"events_sha256\": "
         "...}\n"
         "  --content DIR   content root (default: the packaged content)\n"
         "  --events        print every event as one JSON line before the summary\n"
         "  --warnings      print the fight engine's warnings on stderr (kept back by default)\n"
         "  --repeat N      fight N times with seeds seed, seed+1, ... and print one tally line\n"
         "  --policy-a P, --policy-b P   \"first\", \"random\" or a bot difficulty \"easy\", \"normal\",\n"
         "                  \"hard\", overriding the file\n"
         "Exit status: 0 after a fight, 2 for bad input (message on stderr, nothing on stdout).\n";
}

// Reads the words in one pass and stops at the first bad one. An option given twice keeps its last
// value, while a second fight file is an error.
SimRunner::ArgsResult SimRunner::parse_args(const std::vector<std::string>& args) {
  ArgsResult r;
  auto fail = [&r](const std::string& error) {
    r.ok = false;
    r.error = error;
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (text::starts_with(arg, "--")) {
      // Splits at the first '=' only, so "--content=a=b" gives the name "--content" and the value
      // "a=b".
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
      }
    }
    // Takes the value after '=' if there is one, even an empty one; otherwise it takes the next
    // word and moves i past it, so the loop doesn't read that word again as an option or a file.
    // False means the words ran out.
    auto value = [&](std::string& out) {
      if (inline_value) {
        out = *inline_value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    if (name == "--help" || name == "-h") {
      r.options.help = true;
    } else if (name == "--events") {
      if (inline_value) return fail("--events takes no value");
      r.options.events = true;
    } else if (name == "--warnings") {
      if (inline_value) return fail("--warnings takes no value");
      r.options.warnings = true;
    } else if (name == "--content") {
      // An empty folder is refused here because run() reads an empty content_dir as the packaged
      // root.
      if (!value(r.options.content_dir) || r.options.content_dir.empty()) return fail("--content needs a folder");
    } else if (name == "--repeat") {
      std::string v;
      if (!value(v)) return fail("--repeat needs a count");
      if (!parse_count(v, r.options.repeat))
        return fail(text::fmt("--repeat: '%s' is not a count from 1 to %d", {v, std::to_string(MAX_REPEAT)}));
    } else if (name == "--policy-a" || name == "--policy-b") {
      std::string v;
      if (!value(v)) return fail(name + " needs a policy");
      if (!FightSpec::is_policy(v)) return fail(text::fmt("%s: unknown policy '%s' (use first, random, easy, normal or hard)", {name, v}));
      r.options.policies[name == "--policy-a" ? 0 : 1] = v;
    } else if (text::starts_with(arg, "-") && arg != "-") {
      return fail(text::fmt("unknown option '%s'", {arg}));
    } else {
      if (!r.options.file.empty())
        return fail(text::fmt("more than one fight file ('%s' and '%s')", {r.options.file, arg}));
      r.options.file = arg;
    }
  }
  // Checked after the loop: --help makes a missing file acceptable, but a bad option anywhere on
  // the line still fails.
  if (r.options.help) {
    r.ok = true;
    return r;
  }
  if (r.options.file.empty()) return fail("no fight file given");
  r.ok = true;
  return r;
}

bool SimRunner::load_content(const std::string& root, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    error = text::fmt("content folder '%s' not found", {root});
    return false;
  }
  const std::string cards_path = Paths::join(root, CARDS_FILE);
  const std::string heroes_path = Paths::join(root, HEROES_FILE);
  for (const std::string& path : {cards_path, heroes_path}) {
    if (!std::filesystem::is_regular_file(path, ec)) {
      error = text::fmt("content file '%s' not found", {path});
      return false;
    }
  }
  // The loaders' own warnings would mix with the command's output; a
  // catalogue that loads empty is reported as one message below.
  LogCapture quiet_loading;

  // The fight timers come from this root's rules; without a readable file
  // the built-in ones apply, never the packaged file's.
  _timers = CombatTimers::from_rules(GameRules::load_file(Paths::join(root, GameRules::RULES_PATH)));

  if (!_content.load(root, error)) return false;
  // _heroes and _cards are plain pointers that own nothing, so they are fetched again after every
  // load.
  _catalog = _content.catalogs().combat;
  _heroes = _content.catalogs().heroes;
  _cards = _content.catalogs().cards;
  _content_root = root;
  return true;
}

FightOutcome SimRunner::fight(const FightSpec& spec, int64_t seed,
                              const std::array<std::optional<std::string>, 2>& policies, bool record_events) const {
  return fight_prepared(prepare(spec), spec, seed, policies, record_events);
}

// Builds the board without a seed, so one result can serve fights with different seeds. Units are
// added in the order of the spec.
CombatState SimRunner::prepare(const FightSpec& spec) const {
  CombatState state;
  state.catalog = _catalog;
  for (int side = 0; side < 2; ++side) {
    const FightSideSpec& side_spec = spec.sides[side];
    std::optional<HeroData> hero =
        _heroes ? _heroes->hero_data(side_spec.hero) : std::nullopt;
    state.hero_present[side] = true;
    state.hero_ids[side] = side_spec.hero;
    // A hero the database doesn't know starts with the default health; a known one starts with at
    // least 1, whatever its data says.
    state.hero_max_hp[side] = hero ? std::max(1, hero->max_health) : HeroDatabase::DEFAULT_HEALTH;
    state.hero_hp[side] = state.hero_max_hp[side];
    for (const FightUnitSpec& unit_spec : side_spec.units) {
      CardPtr card = _catalog ? _catalog->get_card(unit_spec.card) : nullptr;
      if (!card) continue;  // check_content refuses these before a fight
      CombatUnit unit = CombatUnit::from_card_data(card, _catalog->get_faction_key(unit_spec.card));
      if (unit_spec.attack) unit.attack = *unit_spec.attack;
      // Sets both values so the unit starts undamaged: a health of 7 on a 5-health card gives 7 of
      // 7.
      if (unit_spec.health) {
        unit.health = *unit_spec.health;
        unit.max_health = *unit_spec.health;
      }
      state.add_unit(std::move(unit), side, unit_spec.slot);
    }
  }
  return state;
}

// Plays one fight by choosing and applying actions until the state is over, the action limit is
// reached, no action is found or the engine refuses one. The prepared board is only copied, so the
// caller can pass it again. A handed-in scratch is overwritten and must not be shared by two
// fights at the same time.
FightOutcome SimRunner::fight_prepared(const CombatState& prepared, const FightSpec& spec, int64_t seed,
                                       const std::array<std::optional<std::string>, 2>& policies,
                                       bool record_events, bool keep_events, Scratch* scratch) const {
  FightOutcome outcome;
  // Made only when none is handed in: an empty optional of it would still be
  // cleared (its two 8 KB writer blocks) on every fight.
  std::unique_ptr<Scratch> own;
  if (!scratch) {
    own = std::make_unique<Scratch>();
    scratch = own.get();
  }
  CombatState& state = scratch->state;
  state = prepared;
  state.set_seed(seed);

  // The policies draw from their own generator, seeded from the fight's seed,
  // so a random side neither disturbs nor depends on the fight's own draws.
  DetRng policy_rng(seed);
  std::array<std::string, 2> policy_of;
  for (int side = 0; side < 2; ++side) policy_of[side] = policies[side].value_or(spec.sides[side].policy);
  // choose reads the same state object that the engine changes, so each call sees the board after
  // the previous action.
  auto choose = [&](int side) -> std::optional<CombatAction> {
    if (!CombatState::is_side(side)) return CombatPolicy::first_legal_action(state);
    const std::string& policy = policy_of[side];
    if (policy == FightSpec::POLICY_RANDOM) return CombatPolicy::random_legal_action(state, policy_rng);
    if (!FightSpec::is_bot_policy(policy)) return CombatPolicy::first_legal_action(state);
    // A bot decision draws from a fresh generator seeded from the fight's
    // seed and the number of actions so far, as the headless royale fights
    // do, so one decision never shifts the next.
    DetRng step_rng(RoyaleFightSim::ai_step_seed(seed, outcome.actions));
    return AIPolicy::choose_combat_action(state, side, policy, step_rng);
  };

  CombatEngine engine(state);
  engine.timers = _timers;
  engine.quiet = !record_events;
  EventHash& hash = scratch->hash;
  // A caller that keeps no events has them written straight into the hash as
  // they happen; otherwise the hash reads the typed events and their
  // dictionaries are built for the caller.
  if (record_events && !keep_events) engine.stream_events_to(&hash);
  // With keep_events false any recorded events have already gone to the hash, and adding them here
  // would count them twice. Otherwise the hash has to read them before the move hands them over to
  // be turned into dictionaries.
  auto collect = [&](CombatEventList&& events) {
    if (!keep_events) return;
    hash.add(events);
    for (Dict& event : std::move(events).to_vector()) outcome.events.push_back(std::move(event));
  };
  // Must come before the first choice; a fight that ends right here skips the loop with 0 actions.
  collect(engine.begin(CombatRules::FIRST_BY_BOARDS));
  std::string stop_reason;
  while (!state.is_over) {
    // Tested before choosing, so 500 actions can be applied. If the 500th ends the fight, the loop
    // condition stops first and the engine's own reason is reported.
    if (outcome.actions >= MAX_ACTIONS) {
      stop_reason = REASON_ACTION_LIMIT;
      break;
    }
    const int side = state.current_side;
    std::optional<CombatAction> action = choose(side);
    if (!action) {
      stop_reason = REASON_NO_ACTION;
      break;
    }
    ApplyResult result = engine.apply(*action);
    if (!result.ok) {
      stop_reason = REASON_REFUSED_PREFIX + result.error;
      break;
    }
    ++outcome.actions;
    collect(std::move(result.events));
  }
  outcome.winner = winner_of(state);
  outcome.reason = state.is_over ? state.end_reason : stop_reason;
  outcome.turns = state.turn_number;
  if (record_events) outcome.events_sha256 = hash.finish();
  return outcome;
}

int SimRunner::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ArgsResult parsed = parse_args(args);
  if (!parsed.ok) {
    err << "quorval-sim: " << parsed.error << "\n";
    return EXIT_BAD_INPUT;
  }
  return run(parsed.options, out, err);
}

// Goes through its checks before any result is written to out: spec file, seed range, content,
// then the spec against the content. The first failure ends the command with one message.
int SimRunner::run(const SimOptions& options, std::ostream& out, std::ostream& err) {
  if (options.help) {
    out << usage();
    return EXIT_OK;
  }
  auto bad = [&err](const std::string& message) {
    err << "quorval-sim: " << message << "\n";
    return EXIT_BAD_INPUT;
  };
  FightSpec spec;
  FightSpec::Result read = spec.load_file(options.file);
  if (!read.ok) return bad(read.error);
  // The last seed used is seed + repeat - 1. Subtracting from the maximum avoids overflowing in
  // the test itself: with 3 fights the largest accepted seed is INT64_MAX - 2.
  if (options.repeat > 1 && spec.seed > INT64_MAX - (options.repeat - 1))
    return bad(text::fmt("seed %s plus %s fights runs past the largest seed",
                         {std::to_string(spec.seed), std::to_string(options.repeat)}));
  // Warnings of a fight that runs to its end would read as a failure.
  std::optional<LogCapture> quiet;
  if (!options.warnings) quiet.emplace();
  const std::string root = options.content_dir.empty() ? Paths::content() : options.content_dir;
  if (!content_loaded() || root != _content_root) {
    std::string error;
    if (!load_content(root, error)) return bad(error);
  }
  FightSpec::Result known = spec.check_content(*_heroes, *_cards);
  if (!known.ok) return bad(options.file + ": " + known.error);
  // --repeat 1 also goes to the tally; only the default 0 prints a single fight's summary.
  return options.repeat > 0 ? _run_repeat(spec, options, out) : _run_single(spec, options, out);
}

int SimRunner::_run_single(const FightSpec& spec, const SimOptions& options, std::ostream& out) const {
  // Always records, so the summary has its hash even when the events aren't printed.
  FightOutcome outcome = fight(spec, spec.seed, options.policies);
  if (options.events)
    for (const Dict& event : outcome.events) out << one_line(event) << "\n";
  out << one_line(outcome.summary()) << "\n";
  return EXIT_OK;
}

int SimRunner::_run_repeat(const FightSpec& spec, const SimOptions& options, std::ostream& out) const {
  int wins_a = 0, wins_b = 0, no_winner = 0;
  // With --events every fight is recorded and hashed, as a single run is,
  // and the tally carries the digest of the list of the fights' digests.
  EventHash digests;
  const auto start = std::chrono::steady_clock::now();
  const CombatState prepared = prepare(spec);
  Scratch scratch;
  for (int i = 0; i < options.repeat; ++i) {
    // Each fight gets the next seed: seed 10 with 3 fights uses 10, 11 and 12. Passing false keeps
    // no events, so memory doesn't grow with the count, and the shared scratch spares each fight
    // new buffers.
    const FightOutcome outcome =
        fight_prepared(prepared, spec, spec.seed + i, options.policies, options.events, false, &scratch);
    if (options.events) digests.add(Dict(outcome.events_sha256));
    const std::string& winner = outcome.winner;
    if (winner == "a")
      ++wins_a;
    else if (winner == "b")
      ++wins_b;
    else
      ++no_winner;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Dict line = Dict::object();
  line["fights"] = options.repeat;
  line["wins_a"] = wins_a;
  line["wins_b"] = wins_b;
  line["no_winner"] = no_winner;
  if (options.events) line["events_sha256"] = digests.finish();
  // Rounded to one decimal: 1000 fights in 3 seconds give 333.3. The test avoids dividing by zero
  // when the clock shows no time passed.
  line["fights_per_sec"] = seconds > 0.0 ? std::round(options.repeat / seconds * 10.0) / 10.0 : 0.0;
  out << one_line(line) << "\n";
  return EXIT_OK;
}

// Writes objects and arrays itself, item by item, because a compact dump() puts no space after ':'
// and ','. {"a":[1,2]} becomes {"a": [1, 2]}, and {} stays {}. Line breaks inside texts are
// escaped by dump(), which keeps the result on one line.
std::string SimRunner::one_line(const Dict& value) {
  if (value.is_object()) {
    std::string s = "{";
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      if (!first) s += ", ";
      first = false;
      s += Dict(key).dump(-1, ' ', false, Dict::error_handler_t::replace) + ": " + one_line(item);
    }
    return s + "}";
  }
  if (value.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) s += ", ";
      s += one_line(value[i]);
    }
    return s + "]";
  }
  // Event texts come from content files; invalid UTF-8 is replaced, never thrown on.
  return value.dump(-1, ' ', false, Dict::error_handler_t::replace);
}
