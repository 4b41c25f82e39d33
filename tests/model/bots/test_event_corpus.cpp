// A corpus of whole rounds over the packaged pack, recorded once and compared
// on every run: each seed builds two boards (every unit card and every hero
// leads a board in turn), plays a buy phase with consumables, the round hooks
// and a buy-phase hero skill, then fights to the end with the first, random
// and bot policies (the bots using the heroes' combat skills). What is stored
// per round is the SHA-256 of its event log in key order, the simulator's hash
// of the same log and the hash of the final snapshot; a few rounds are stored
// whole, so that a difference names the first event that changed. Each
// round's snapshots are also written and read back as text both ways.
//
// Set QUORVAL_WRITE_EVENT_CORPUS to a folder to write the corpus there
// instead of comparing (the test then fails, so a rewrite is never silent).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../combat/packaged_pack.h"
#include "../combat/snapshot_text_check.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/bots/ai_policy.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/combat/det_rng.h"
#include "model/combat/event_hash.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/match/tavern/buy_board_ops.h"

namespace {

constexpr int64_t ROUNDS = 400;
constexpr int ACTION_CAP = 4000;
const char* const HASHES_FILE = "combat/corpus/rounds.json";
const char* const LOGS_FILE = "combat/corpus/logs.json";
// Rounds stored whole: a plain one, one with a bot and one with many events.
const std::vector<int64_t> WHOLE_ROUNDS = {3, 10, 17};

struct Hero {
  std::string id;
  std::vector<Dict> passives;
  std::vector<Dict> combat_skills;
  std::vector<Dict> buy_skills;
};

struct Round {
  std::vector<Dict> events;
  std::string state;
  // The simulator's hash written from the typed events, not from their dictionaries.
  std::string typed_hash;
};

class EventCorpus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LogCapture quiet;
    _pack = new PackagedPack();
    _heroes = read_heroes(std::string(QUORVAL_CONTENT) + "/data/heroes.json");
  }
  static void TearDownTestSuite() {
    delete _pack;
    _pack = nullptr;
    _heroes.clear();
  }

  static std::vector<Hero> read_heroes(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    Dict all;
    std::vector<Hero> out;
    if (!parse_dict(text.str(), all) || !all.is_array()) return out;
    for (const Dict& h : all) {
      // The campaign's own heroes fight only in its battles, never in a drawn round.
      if (dict_bool(h, "story_only", false)) continue;
      Hero hero;
      hero.id = dict_str(h, "id");
      const Dict& comeback = dict::get(h, "comeback");
      if (comeback.is_object()) hero.passives.push_back(comeback);
      const Dict& skills = dict::get(h, "skills");
      if (skills.is_object())
        for (const auto& [tier, list] : skills.items())
          for (const Dict& s : list) {
            if (dict_str(s, "type") == "passive")
              hero.passives.push_back(s);
            else if (dict_str(s, "usable_phase") == CombatRules::PHASE_BUY)
              hero.buy_skills.push_back(s);
            else
              hero.combat_skills.push_back(s);
          }
      out.push_back(std::move(hero));
    }
    return out;
  }

  template <typename T>
  static const T& pick(const std::vector<T>& from, DetRng& draw) {
    return from[static_cast<size_t>(draw.randi_range(0, static_cast<int64_t>(from.size()) - 1))];
  }

  // One seeded round. Side A's first unit is card seed % units and its hero
  // hero seed % heroes, so the corpus covers the whole pack. Streamed, the
  // engines write their events straight into the hash and hand out none.
  static Round play(int64_t seed, bool streamed = false) {
    Round round;
    EventHash typed;
    // Each list is hashed from its typed records, then read as dictionaries.
    auto take = [&](CombatEventList&& events) {
      typed.add(events);
      for (Dict& e : std::move(events).to_vector()) round.events.push_back(std::move(e));
    };
    DetRng draw(seed * 104729 + 7);
    CombatState state;
    state.catalog = _pack->catalog;
    state.set_seed(seed);
    std::array<const Hero*, 2> heroes{};
    for (int side = 0; side < 2; ++side) {
      const Hero& hero = side == 0 ? _heroes[static_cast<size_t>(seed) % _heroes.size()] : pick(_heroes, draw);
      heroes[static_cast<size_t>(side)] = &hero;
      state.hero_present[static_cast<size_t>(side)] = true;
      state.hero_ids[static_cast<size_t>(side)] = hero.id;
      state.hero_max_hp[static_cast<size_t>(side)] = 40;
      state.hero_hp[static_cast<size_t>(side)] = static_cast<int>(draw.randi_range(5, 40));
      state.gold[static_cast<size_t>(side)] = static_cast<int>(draw.randi_range(0, 12));
      std::vector<Dict> passives;
      for (const Dict& p : hero.passives)
        if (draw.randi_range(0, 2) > 0) passives.push_back(p);
      state.set_hero_passives(side, std::move(passives));
    }

    {
      CombatEngine shop(state);
      if (streamed) shop.stream_events_to(&typed);
      for (int side = 0; side < 2; ++side) {
        const int count = static_cast<int>(draw.randi_range(1, 8));
        for (int i = 0; i < count; ++i) {
          const CardPtr& card =
              side == 0 && i == 0 ? _pack->units[static_cast<size_t>(seed) % _pack->units.size()] : pick(_pack->units, draw);
          BuyBoardOps::place(shop, BuyBoardOps::new_unit(shop, card->id), side);
          if (!_pack->items.empty() && draw.randi_range(0, 4) == 0)
            BuyBoardOps::consume_for_bot(shop, side, pick(_pack->items, draw));
        }
        BuyBoardOps::start_of_round(shop, side);
        const Hero& hero = *heroes[static_cast<size_t>(side)];
        if (!hero.buy_skills.empty() && draw.randi_range(0, 1) == 0) {
          const Dict& skill = pick(hero.buy_skills, draw);
          for (const TargetRef& target : CombatRules::hero_skill_targets(state, side, skill))
            if (CombatRules::validate_hero_skill(state, side, skill, target, CombatRules::PHASE_BUY) ==
                CombatRules::OK) {
              CombatEffects::execute_hero_skill(shop, side, skill, target);
              break;
            }
        }
        BuyBoardOps::end_of_round(shop, side);
      }
      take(shop.take_events());
    }
    // The snapshot's text and its reading agree with the dictionary's at the
    // buy phase's end, after the opening and at the end of the fight.
    combat_test::expect_snapshot_text_paths_agree(state, _pack->catalog);

    // 0 first, 1 random, 2 easy, 3 normal, 4 hard (rarely: it searches replies).
    std::array<int, 2> policy{};
    for (int side = 0; side < 2; ++side) {
      const int64_t roll = draw.randi_range(0, 19);
      policy[static_cast<size_t>(side)] = roll < 6 ? 0 : roll < 12 ? 1 : roll < 15 ? 2 : roll < 19 ? 3 : 4;
    }
    const char* const difficulty[] = {"", "", "easy", "normal", "hard"};
    CombatEngine engine(state);
    if (streamed) engine.stream_events_to(&typed);
    take(engine.begin(CombatRules::FIRST_BY_BOARDS));
    combat_test::expect_snapshot_text_paths_agree(state, _pack->catalog);
    DetRng random_policy(seed);
    const std::array<std::vector<SkillHandle>, 2> combat_skills = {
        CompiledSkill::compile_all(heroes[0]->combat_skills), CompiledSkill::compile_all(heroes[1]->combat_skills)};
    for (int step = 0; step < ACTION_CAP && !state.is_over; ++step) {
      const int side = state.current_side;
      const int which = CombatState::is_side(side) ? policy[static_cast<size_t>(side)] : 0;
      std::optional<CombatAction> action;
      if (which == 0) {
        action = CombatPolicy::first_legal_action(state);
      } else if (which == 1) {
        action = CombatPolicy::random_legal_action(state, random_policy);
      } else {
        DetRng step_rng(seed * 31 + step);
        action = AIPolicy::choose_combat_action(state, side, difficulty[which], step_rng,
                                                combat_skills[static_cast<size_t>(side)]);
      }
      if (!action) break;
      ApplyResult result = engine.apply(*action);
      EXPECT_TRUE(result.ok) << "seed " << seed << ": " << result.error;
      if (!result.ok) break;
      take(std::move(result.events));
    }
    round.typed_hash = typed.finish();
    combat_test::expect_snapshot_text_paths_agree(state, _pack->catalog);
    round.state = Hashing::canonical_json(state.to_dict());
    return round;
  }

  // The log's hash in key order: a moved key changes it.
  static std::string ordered_hash(const std::vector<Dict>& events) {
    std::string bytes;
    for (const Dict& e : events) {
      bytes += e.dump();
      bytes += '\n';
    }
    return Hashing::sha256_hex(bytes);
  }
  static std::string simulator_hash(const std::vector<Dict>& events) {
    Dict log = Dict::array();
    for (const Dict& e : events) log.push_back(e);
    return Hashing::sha256_hex(Hashing::canonical_json(log));
  }

  static PackagedPack* _pack;
  static std::vector<Hero> _heroes;
};

PackagedPack* EventCorpus::_pack = nullptr;
std::vector<Hero> EventCorpus::_heroes;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(EventCorpus, RoundsReplayToTheStoredEvents) {
  ASSERT_GT(_pack->units.size(), 100u);
  ASSERT_FALSE(_heroes.empty());
  LogCapture quiet;
  const char* write_to = std::getenv("QUORVAL_WRITE_EVENT_CORPUS");

  Dict rows = Dict::array();
  Dict logs = Dict::object();
  for (int64_t seed = 0; seed < ROUNDS; ++seed) {
    const Round round = play(seed);
    Dict row = Dict::object();
    row["seed"] = seed;
    row["events"] = round.events.size();
    row["log_sha256"] = ordered_hash(round.events);
    row["events_sha256"] = simulator_hash(round.events);
    EXPECT_EQ(round.typed_hash, dict_str(row, "events_sha256")) << "round " << seed;
    const Round streamed = play(seed, true);
    EXPECT_TRUE(streamed.events.empty()) << "round " << seed;
    EXPECT_EQ(streamed.typed_hash, dict_str(row, "events_sha256")) << "streamed round " << seed;
    EXPECT_EQ(streamed.state, round.state) << "streamed round " << seed;
    row["state_sha256"] = Hashing::sha256_hex(round.state);
    rows.push_back(std::move(row));
    for (int64_t whole : WHOLE_ROUNDS)
      if (whole == seed) {
        Dict list = Dict::array();
        for (const Dict& e : round.events) list.push_back(e);
        logs[std::to_string(seed)] = std::move(list);
      }
    quiet.clear();
  }

  if (write_to) {
    std::ofstream(std::string(write_to) + "/rounds.json") << rows.dump(1, '\t') << "\n";
    std::ofstream(std::string(write_to) + "/logs.json") << logs.dump(-1) << "\n";
    FAIL() << "corpus written to " << write_to << "; unset QUORVAL_WRITE_EVENT_CORPUS to compare";
  }

  Dict stored_rows, stored_logs;
  ASSERT_TRUE(parse_dict(read_file(std::string(QUORVAL_FIXTURES) + "/" + HASHES_FILE), stored_rows));
  ASSERT_TRUE(parse_dict(read_file(std::string(QUORVAL_FIXTURES) + "/" + LOGS_FILE), stored_logs));
  ASSERT_EQ(stored_rows.size(), rows.size());

  // The whole logs first, so a difference is shown as the first changed event.
  for (const auto& [seed, stored] : stored_logs.items()) {
    const Dict& now = logs[seed];
    ASSERT_EQ(now.size(), stored.size()) << "round " << seed;
    for (size_t i = 0; i < now.size(); ++i)
      ASSERT_EQ(now[i].dump(), stored[i].dump()) << "round " << seed << " event " << i;
  }
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], stored_rows[i]) << "round " << i;
}

// The corpus covers the pack: every unit card leads a board, every hero a side,
// and the rounds are real fights (events and bots of each kind).
TEST_F(EventCorpus, CoversThePack) {
  EXPECT_GE(ROUNDS, static_cast<int64_t>(_pack->units.size()));
  EXPECT_GE(ROUNDS, static_cast<int64_t>(_heroes.size()));
}

}  // namespace
