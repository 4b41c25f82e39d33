// Whole headless matches: a match replays from its seed and command log, a
// bot's turn is the same as its commands given by a player, and matches run
// side by side on worker threads without touching each other.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/task_pool.h"
#include "match_model_support.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/bot_tuning.h"
#include "model/bots/fight_seat_player.h"
#include "model/bots/headless_match.h"
#include "model/bots/hosted_duel.h"
#include "model/bots/match_fights.h"
#include "model/match/match_fight.h"

using match_test::catalogs;

namespace {

HeadlessMatch::Options duel_options(uint64_t seed, const std::string& difficulty = "normal") {
  HeadlessMatch::Options o;
  o.seed = seed;
  o.seats = 2;
  o.difficulties = {difficulty, difficulty};
  return o;
}

MatchModel fresh_like(const HeadlessMatch& match) {
  std::vector<std::string> difficulties;
  for (const BotSeatPlayer& bot : match.bots()) difficulties.push_back(bot.difficulty());
  return MatchModel(match.model().setup(), catalogs(), MatchFights::resolver(difficulties));
}

}  // namespace

TEST(MatchReplay, ADuelReplaysFromItsSeedAndLogAtEveryStep) {
  HeadlessMatch original(duel_options(2024), catalogs());
  original.run();
  ASSERT_TRUE(original.model().game_over());
  const std::vector<Command>& log = original.model().log();
  ASSERT_GT(log.size(), 10u);

  // Two replays side by side, compared after every command.
  MatchModel first = fresh_like(original);
  MatchModel second = fresh_like(original);
  ASSERT_EQ(first.state().to_dict(), second.state().to_dict());
  for (size_t i = 0; i < log.size(); ++i) {
    const Outcome a = first.apply(log[i]);
    const Outcome b = second.apply(log[i]);
    ASSERT_TRUE(a.ok()) << "command " << i << " " << command_name(log[i].kind) << ": " << error_code(a.error);
    ASSERT_EQ(a.events, b.events) << "command " << i;
    ASSERT_EQ(first.state().to_dict(), second.state().to_dict()) << "command " << i;
  }
  EXPECT_EQ(first.state().to_dict(), original.model().state().to_dict());
  EXPECT_EQ(first.log_sha256(), original.model().log_sha256());
}

TEST(MatchReplay, SameSeedSameMatchOtherSeedOtherMatch) {
  HeadlessMatch a(duel_options(77), catalogs());
  HeadlessMatch b(duel_options(77), catalogs());
  HeadlessMatch c(duel_options(78), catalogs());
  a.run();
  b.run();
  c.run();
  EXPECT_EQ(a.model().log_sha256(), b.model().log_sha256());
  EXPECT_EQ(a.summary(), b.summary());
  EXPECT_NE(a.model().log_sha256(), c.model().log_sha256());
}

TEST(MatchBots, ABotsTurnEqualsItsCommandsGivenAsAPlayer) {
  for (const char* difficulty : {"easy", "normal", "hard"}) {
    MatchSetup setup = match_test::duel(555);
    MatchModel by_bot(setup, catalogs(), MatchFights::resolver());
    MatchModel by_player(setup, catalogs(), MatchFights::resolver());
    BotSeatPlayer bot(SeatPort(by_bot, 1, SeatSight::BOT), difficulty);
    // Three rounds: the bot plays seat 1, seat 0 only ends its turns.
    for (int round = 0; round < 3 && !by_bot.game_over(); ++round) {
      ASSERT_TRUE(by_bot.apply(Command::end_turn(0)).ok());
      const size_t from = by_bot.log().size();
      bot.play_turn();
      ASSERT_TRUE(by_player.apply(Command::end_turn(0)).ok());
      // The same commands, given one by one as the player's screen would.
      for (size_t i = from; i < by_bot.log().size(); ++i) {
        Command c = by_bot.log()[i];
        ASSERT_TRUE(by_player.apply(c).ok()) << difficulty << " command " << i;
      }
      EXPECT_EQ(by_player.seat(1).to_dict(), by_bot.seat(1).to_dict()) << difficulty << " round " << round;
    }
    EXPECT_GT(by_bot.seat(1).stats.units_bought, 0) << difficulty;
    EXPECT_EQ(bot.refused(), 0) << difficulty;
  }
}

TEST(MatchBots, BotsFinishWholeMatchesWithoutRefusedCommands) {
  for (const char* difficulty : {"easy", "normal", "hard"}) {
    HeadlessMatch match(duel_options(91, difficulty), catalogs());
    match.run();
    EXPECT_TRUE(match.model().game_over()) << difficulty;
    for (const BotSeatPlayer& bot : match.bots()) EXPECT_EQ(bot.refused(), 0) << difficulty;
    for (const SeatState& s : match.model().state().seats) EXPECT_GT(s.stats.units_bought, 0) << difficulty;
  }
}

TEST(MatchBots, ARoyaleOfEightSeatsPlaysToOneWinner) {
  HeadlessMatch::Options o = duel_options(8080);
  o.seats = 8;
  HeadlessMatch match(o, catalogs());
  match.run();
  ASSERT_TRUE(match.model().game_over());
  std::vector<int> places;
  for (const SeatState& s : match.model().state().seats) places.push_back(s.placement);
  if (match.model().state().winner >= 0) {
    EXPECT_EQ(std::count(places.begin(), places.end(), 1), 1);
  }
  for (int p : places) {
    EXPECT_GE(p, 1);
    EXPECT_LE(p, 8);
  }
}

TEST(MatchConcurrency, MatchesOnWorkerThreadsMatchTheSameMatchesRunAlone) {
  const std::vector<uint64_t> seeds = {101, 202, 303, 404, 505, 606};
  auto play = [](uint64_t seed) {
    HeadlessMatch match(duel_options(seed), catalogs());
    match.run();
    return match.model().log_sha256() + " " + match.summary();
  };
  std::vector<std::string> alone;
  for (uint64_t seed : seeds) alone.push_back(play(seed));

  std::vector<std::future<std::string>> running;
  for (uint64_t seed : seeds) running.push_back(std::async(std::launch::async, play, seed));
  for (size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(running[i].get(), alone[i]) << "seed " << seeds[i];
  // Different seeds are different matches.
  EXPECT_NE(alone[0], alone[1]);
}

namespace {

// What a match played under its rules and its bots' tuning: its log, its
// result, what its seats started with and what the first upgrade cost, and
// every turn's time limit its fights announced (the time banks its fight
// timers filled).
struct RulesRun {
  std::string log_and_result;
  std::vector<int> opening_gold;
  std::vector<int> first_upgrade_cost;
  std::vector<double> time_limits;
  bool operator==(const RulesRun&) const = default;
};

RulesRun play_under(const GameRules& rules, const std::shared_ptr<const BotTuning>& tuning, uint64_t seed) {
  MatchSetup setup = match_test::duel(seed);
  setup.rules = rules;
  MatchCatalogs own = catalogs();
  own.bot_tuning = tuning;
  RulesRun out;
  const FightResolver fights = MatchFights::resolver({"normal", "normal"});
  MatchModel model(setup, own, [&out, fights](const MatchModel& m, const FightRequest& request) {
    FightReport report = fights(m, request);
    for (const Dict& e : report.events)
      if (dict_str(e, "type", "") == "turn_started") out.time_limits.push_back(dict_double(e, "time_limit", -1.0));
    return report;
  });
  for (int seat = 0; seat < model.seat_count(); ++seat) {
    out.opening_gold.push_back(model.seat(seat).economy.gold);
    out.first_upgrade_cost.push_back(model.seat(seat).economy.upgrade_cost);
  }
  std::vector<BotSeatPlayer> bots;
  for (int seat = 0; seat < model.seat_count(); ++seat) bots.emplace_back(SeatPort(model, seat, SeatSight::BOT), "normal");
  for (int round = 0; round < 6 && !model.game_over(); ++round)
    for (BotSeatPlayer& bot : bots) bot.play_turn();
  out.log_and_result = model.log_sha256() + " round " + std::to_string(model.state().round);
  for (const SeatState& s : model.state().seats)
    out.log_and_result += " | " + std::to_string(s.hero.hp) + " " + std::to_string(s.economy.tavern_tier);
  return out;
}

}  // namespace

TEST(MatchConcurrency, MatchesWithDifferentRulesAndTuningOnTwoThreadsEachPlayTheirOwn) {
  LogCapture quiet;  // tables that leave the leagues out warn about them
  const GameRules quick = GameRules::from_dict(Dict::parse(R"({
    "starting_income": 9, "income_per_round": 2, "tavern_upgrade_costs": [0, 3, 4, 6, 8, 10],
    "timers": {"strike_turn_sec": 4, "first_strike_bonus_sec": 1}})"));
  const GameRules slow = GameRules::from_dict(Dict::parse(R"({
    "starting_income": 4, "income_per_round": 0, "tavern_upgrade_costs": [0, 9, 11, 13, 15, 18],
    "timers": {"strike_turn_sec": 25, "first_strike_bonus_sec": 9}})"));
  // The packaged tuning tables against none at all (the bots then value cards by their stats).
  const std::shared_ptr<const BotTuning> packaged = catalogs().bot_tuning;
  ASSERT_NE(packaged, nullptr);
  ASSERT_FALSE(packaged->builds().empty());
  const auto untuned = std::make_shared<const BotTuning>();
  const uint64_t seed = 4141;
  const RulesRun quick_alone = play_under(quick, packaged, seed);
  const RulesRun slow_alone = play_under(slow, untuned, seed);
  // The same rules with the other tuning is another match: the tuning is the match's own too.
  EXPECT_NE(play_under(quick, untuned, seed).log_and_result, quick_alone.log_and_result);

  // Each table shows in its own match.
  for (int gold : quick_alone.opening_gold) EXPECT_EQ(gold, 9);
  for (int gold : slow_alone.opening_gold) EXPECT_EQ(gold, 4);
  // The table's tier-two price, one gold off once the first round opens.
  for (int cost : quick_alone.first_upgrade_cost) EXPECT_EQ(cost, 3 - 1);
  for (int cost : slow_alone.first_upgrade_cost) EXPECT_EQ(cost, 9 - 1);
  ASSERT_FALSE(quick_alone.time_limits.empty());
  ASSERT_FALSE(slow_alone.time_limits.empty());
  // A fight's first turn announces the whole bank: the bonus plus whole strikes.
  const auto whole_strikes = [](double limit, double strike, double bonus) {
    const double strikes = (limit - bonus) / strike;
    return strikes >= 0.0 && strikes == static_cast<double>(static_cast<int>(strikes));
  };
  EXPECT_TRUE(whole_strikes(quick_alone.time_limits.front(), 4.0, 1.0)) << quick_alone.time_limits.front();
  EXPECT_TRUE(whole_strikes(slow_alone.time_limits.front(), 25.0, 9.0)) << slow_alone.time_limits.front();
  EXPECT_NE(quick_alone.log_and_result, slow_alone.log_and_result);

  // Both at once, several times over: each still plays exactly as it did alone.
  for (int pass = 0; pass < 3; ++pass) {
    auto quick_run = std::async(std::launch::async, play_under, std::cref(quick), std::cref(packaged), seed);
    auto slow_run = std::async(std::launch::async, play_under, std::cref(slow), std::cref(untuned), seed);
    EXPECT_EQ(quick_run.get(), quick_alone) << "pass " << pass;
    EXPECT_EQ(slow_run.get(), slow_alone) << "pass " << pass;
  }
}

namespace {

// Each task on a thread of its own: the worker threads of the replay run below.
class ThreadPerTaskPool : public TaskPool {
 public:
  TaskPtr start(std::function<void()> work) override {
    auto task = std::make_shared<Running>();
    task->done = std::async(std::launch::async, std::move(work));
    return task;
  }
  bool threaded() const override { return true; }

 private:
  struct Running : Task {
    std::future<void> done;
    bool finished() const override { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    void wait() override { done.get(); }
  };
};

// What one bot-vs-bot duel of hosted fights ended in, and whether its log,
// replayed record by record on a fresh match, ended there too.
struct DuelRun {
  std::string fingerprint;
  std::string log_sha;
  std::string replayed_fingerprint;
  std::string replayed_log_sha;
  std::string refusal;  // the first record the replay refused
  int fights = 0;
};

HostedDuel::Options many_duel_options(uint64_t seed) {
  static const char* const levels[] = {"easy", "normal", "hard"};
  HostedDuel::Options o;
  o.seed = seed;
  o.difficulties = {levels[seed % 3], levels[(seed / 3) % 3]};
  o.hero_draft = seed % 2 == 0;
  return o;
}

DuelRun play_and_replay(uint64_t seed) {
  DuelRun run;
  HostedDuel duel(many_duel_options(seed), catalogs());
  duel.run();
  run.fingerprint = duel.model().state_fingerprint();
  run.log_sha = duel.model().log_sha256();
  run.fights = duel.fights();
  MatchModel again(duel.model().setup(), catalogs(), FightResolver{});
  for (size_t i = 0; i < duel.model().log().size(); ++i) {
    const Command& record = duel.model().log()[i];
    const Outcome out = again.replay(record);
    if (!out.ok() && run.refusal.empty())
      run.refusal = "record " + std::to_string(i) + " " + command_name(record.kind) + ": " + error_code(out.error);
  }
  run.replayed_fingerprint = again.state_fingerprint();
  run.replayed_log_sha = again.log_sha256();
  return run;
}

}  // namespace

// A thousand bot-vs-bot duels, their fights played through the fight
// commands, on several worker threads at once: each replays from its seed
// and log to the state its first run ended in, fights included, and a duel
// run alone on this thread ends as it did on a worker.
TEST(MatchConcurrency, AThousandHostedDuelsOnWorkerThreadsReplayFromTheirLogs) {
  constexpr int DUELS = 1000;
  constexpr int WORKERS = 4;
  std::vector<DuelRun> runs(DUELS);
  std::atomic<int> next{0};
  ThreadPerTaskPool pool;
  std::vector<TaskPool::TaskPtr> workers;
  for (int w = 0; w < WORKERS; ++w)
    workers.push_back(pool.start([&] {
      for (int i = next++; i < DUELS; i = next++) runs[static_cast<size_t>(i)] = play_and_replay(7000 + static_cast<uint64_t>(i));
    }));
  for (const TaskPool::TaskPtr& w : workers) w->wait();

  int mismatched = 0;
  int fights = 0;
  std::set<std::string> distinct;
  for (int i = 0; i < DUELS; ++i) {
    const DuelRun& r = runs[static_cast<size_t>(i)];
    const bool same = r.refusal.empty() && r.fingerprint == r.replayed_fingerprint && r.log_sha == r.replayed_log_sha;
    if (!same && ++mismatched <= 5) ADD_FAILURE() << "duel " << 7000 + i << " replays elsewhere " << r.refusal;
    fights += r.fights;
    distinct.insert(r.fingerprint);
  }
  EXPECT_EQ(mismatched, 0);
  // Real duels, each its own: every one fought, and no two ended alike.
  EXPECT_GE(fights, DUELS * 2);
  EXPECT_EQ(distinct.size(), static_cast<size_t>(DUELS));
  for (int i : {0, 1, 499, 998}) {
    const DuelRun alone = play_and_replay(7000 + static_cast<uint64_t>(i));
    EXPECT_EQ(alone.fingerprint, runs[static_cast<size_t>(i)].fingerprint) << "duel " << 7000 + i;
    EXPECT_EQ(alone.log_sha, runs[static_cast<size_t>(i)].log_sha) << "duel " << 7000 + i;
  }
}

namespace {

// Four rounds of a duel whose fights the model hosts, under one rules table:
// the clock and the banks each fight started with, and where the duel ended.
struct HostedRulesRun {
  std::vector<CombatTimers> clocks;
  std::vector<std::array<double, 2>> banks;
  std::vector<int> opening_gold;
  std::string fingerprint;
  bool operator==(const HostedRulesRun&) const = default;
};

HostedRulesRun hosted_under(const GameRules& rules, uint64_t seed) {
  MatchSetup setup = match_test::duel(seed);
  setup.rules = rules;
  setup.external_fights = true;
  MatchModel m(setup, catalogs(), FightResolver{});
  HostedRulesRun out;
  for (int s = 0; s < m.seat_count(); ++s) out.opening_gold.push_back(m.seat(s).economy.gold);
  std::vector<BotSeatPlayer> buyers{BotSeatPlayer(SeatPort(m, 0, SeatSight::BOT)), BotSeatPlayer(SeatPort(m, 1, SeatSight::BOT))};
  std::vector<FightSeatPlayer> fighters{FightSeatPlayer(SeatPort(m, 0, SeatSight::BOT)), FightSeatPlayer(SeatPort(m, 1, SeatSight::BOT))};
  for (int round = 0; round < 4 && !m.game_over(); ++round) {
    for (BotSeatPlayer& b : buyers) b.play_turn();
    if (!m.start_fight(0, 1).ok()) break;
    out.clocks.push_back(m.fight()->clock);
    out.banks.push_back(m.fight()->state.time_bank);
    HostedDuel::play_fight(m, fighters, 500);
    if (!m.settle(RoundSettlement{}).ok() || !m.open_round().ok()) break;
  }
  out.fingerprint = m.state_fingerprint();
  return out;
}

}  // namespace

// Two duels of hosted fights under different rules tables on two threads at
// once: each fight runs on its own match's clock, and each duel plays as it
// does alone.
TEST(MatchConcurrency, HostedDuelsUnderDifferentRulesOnTwoThreadsEachFightOnTheirOwnClock) {
  LogCapture quiet;  // tables that leave the leagues out warn about them
  const GameRules quick = GameRules::from_dict(Dict::parse(R"({
    "starting_income": 9, "timers": {"strike_turn_sec": 4, "first_strike_bonus_sec": 1}})"));
  const GameRules slow = GameRules::from_dict(Dict::parse(R"({
    "starting_income": 4, "timers": {"strike_turn_sec": 25, "first_strike_bonus_sec": 9}})"));
  const uint64_t seed = 4242;
  const HostedRulesRun quick_alone = hosted_under(quick, seed);
  const HostedRulesRun slow_alone = hosted_under(slow, seed);
  ASSERT_GE(quick_alone.clocks.size(), 2u);
  ASSERT_GE(slow_alone.clocks.size(), 2u);
  for (const CombatTimers& t : quick_alone.clocks) EXPECT_EQ(t, (CombatTimers{4.0, 1.0}));
  for (const CombatTimers& t : slow_alone.clocks) EXPECT_EQ(t, (CombatTimers{25.0, 9.0}));
  for (int gold : quick_alone.opening_gold) EXPECT_EQ(gold, 9);
  for (int gold : slow_alone.opening_gold) EXPECT_EQ(gold, 4);
  // A bank is the bonus plus whole strikes of its own table.
  for (const auto& banks : slow_alone.banks)
    for (double bank : banks) EXPECT_EQ(std::fmod(bank - 9.0, 25.0), 0.0) << bank;
  for (const auto& banks : quick_alone.banks)
    for (double bank : banks) EXPECT_EQ(std::fmod(bank - 1.0, 4.0), 0.0) << bank;
  EXPECT_NE(quick_alone.fingerprint, slow_alone.fingerprint);

  for (int pass = 0; pass < 3; ++pass) {
    auto quick_run = std::async(std::launch::async, hosted_under, std::cref(quick), seed);
    auto slow_run = std::async(std::launch::async, hosted_under, std::cref(slow), seed);
    EXPECT_EQ(quick_run.get(), quick_alone) << "pass " << pass;
    EXPECT_EQ(slow_run.get(), slow_alone) << "pass " << pass;
  }
}
