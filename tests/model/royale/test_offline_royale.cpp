// Whole royales played headless (a bot in the player's seat, a headless run
// as the live fight), and the round-end rules one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/file_io.h"
#include "core/hashing.h"
#include "model/bots/fight_result.h"
#include "model/bots/fight_run.h"
#include "model/bots/royale_fight_sim.h"
#include "model/match/match_fight.h"
#include "royale_support.h"
#include "services/match/task_pool.h"

namespace fs = std::filesystem;
using namespace royale_test;

namespace {

std::string play_whole(int seats, uint64_t seed, RoyaleEnv env = {}) {
  HeadlessRoyale h(config(seats, seed), catalogs(), std::move(env));
  h.play_to_end();
  EXPECT_TRUE(h.royale().finished());
  EXPECT_FALSE(h.royale().playout_running());
  return whole_log(h.royale());
}

TEST(OfflineRoyale, TenSeatsPlayedTwiceFromOneSeedGiveTheSameWholeFightLog) {
  const std::string first = play_whole(10, 424242);
  const std::string second = play_whole(10, 424242);
  EXPECT_EQ(first, second);
  const Dict log = Dict::parse(first);
  EXPECT_EQ(dict_int(log, "version", 0), 1);
  EXPECT_EQ(dict_int(log, "lobby_size", 0), 10);
  EXPECT_GT(log["fights"].size(), 10u);
  EXPECT_NE(first, play_whole(10, 424243));
}

TEST(OfflineRoyale, HundredSeatsPlayedTwiceFromOneSeedGiveTheSameWholeFightLog) {
  ThreadTaskPool pool(5, false);
  const RoyaleEnv env = pool_env(pool, 5);
  const std::string first = play_whole(100, 77, env);
  const std::string second = play_whole(100, 77, env);
  EXPECT_EQ(first, second);
  EXPECT_EQ(dict_int(Dict::parse(first), "lobby_size", 0), 100);
}

TEST(OfflineRoyale, SyncThreadedAndSlicedSideFightsGiveIdenticalLogs) {
  const std::string sync = play_whole(10, 9001);
  for (int cores : {2, 5, 16}) {
    ThreadTaskPool pool(cores, false);
    RoyaleEnv env;
    env.pool = &pool;
    env.cores = cores;
    EXPECT_EQ(play_whole(10, 9001, env), sync) << cores << " cores";
  }
  // Sliced on one thread with a clock that runs 1 ms per reading: many short slices.
  RoyaleEnv coop;
  coop.cooperative = true;
  struct MillisecondPerReading : RoyaleClocks {
    int64_t usec_now() override { return now += 1000; }
    int64_t unix_now() override { return 0; }
    int64_t now = 0;
  } clock;
  coop.clocks = &clock;
  EXPECT_EQ(play_whole(10, 9001, coop), sync);
}

// Whole royales whose fight logs were recorded once: the same bytes on the
// calling thread, on one worker thread and on four. Set
// QUORVAL_WRITE_ROYALE_CORPUS to a file to write the hashes there instead
// (the test then fails, so a rewrite is never silent).
TEST(OfflineRoyale, WholeLogsMatchTheRecordedHashesOnNoneOneAndFourThreads) {
  const std::string path = std::string(QUORVAL_FIXTURES) + "/royale/whole_log_hashes.json";
  Dict stored;
  const FileReadResult read = FileIO::read(path);
  ASSERT_TRUE(read.ok && parse_dict(read.data, stored) && stored.is_array()) << path;
  const char* write_to = std::getenv("QUORVAL_WRITE_ROYALE_CORPUS");
  Dict rows = Dict::array();
  for (const Dict& row : stored) {
    const int seats = dict_int(row, "seats", 0);
    const uint64_t seed = static_cast<uint64_t>(dict_int64(row, "seed", 0));
    const std::string sync = Hashing::sha256_hex(play_whole(seats, seed));
    for (int cores : {2, 5}) {  // one thread, four threads
      ThreadTaskPool pool(cores, false);
      RoyaleEnv env;
      env.pool = &pool;
      env.cores = cores;
      EXPECT_EQ(Hashing::sha256_hex(play_whole(seats, seed, env)), sync) << seats << " seats, " << cores << " cores";
    }
    if (!write_to) {
      EXPECT_EQ(sync, dict_str(row, "sha256", "")) << seats << " seats, seed " << seed;
    }
    rows.push_back(Dict{{"seats", seats}, {"seed", seed}, {"sha256", sync}});
  }
  if (write_to) {
    ASSERT_TRUE(FileIO::write_atomic(write_to, rows.dump(1, '\t') + "\n"));
    FAIL() << "hashes written to " << write_to << "; unset QUORVAL_WRITE_ROYALE_CORPUS to compare";
  }
}

TEST(OfflineRoyale, SideFightThreadsFollowTheCoresAndTheMobileTag) {
  struct Case {
    int cores;
    bool mobile;
    int threads;
  } cases[] = {{8, true, 2}, {16, false, 4}, {1, false, 1}, {1, true, 1}, {2, false, 1}, {2, true, 1}, {3, false, 2}, {12, true, 3}};
  for (const Case& c : cases) EXPECT_EQ(SideFights::side_fight_threads(c.cores, c.mobile), c.threads) << c.cores;
  // No more tasks than that run at once.
  ManualPool pool;
  const RoyaleEnv env = pool_env(pool, 3);
  HeadlessRoyale h(config(12, 5), catalogs(), env);
  OfflineRoyale& r = h.royale();
  ASSERT_TRUE(to_combat(r));
  EXPECT_EQ(pool.waiting(), 2);
  const size_t started = pool.held.size();
  r.tick();
  EXPECT_EQ(pool.waiting(), 2);
  // The two workers fight the five side fights between them: no other task starts.
  pool.run_all();
  r.tick();
  EXPECT_EQ(pool.held.size(), started);
  EXPECT_EQ(pool.waiting(), 0);
  r.end_focus_fight(live_fight(r));
  ASSERT_TRUE(h.tick_until_round_end(10));
  EXPECT_EQ(pool.held.size(), started);
  int side_records = 0;
  for (const Dict& rec : r.fight_log()) side_records += dict_bool(rec, "is_focus", true) ? 0 : 1;
  EXPECT_EQ(side_records, 5);
}

TEST(OfflineRoyale, TheFocusRecordReplaysTheLiveFight) {
  HeadlessRoyale h(config(10, 31337), catalogs(), RoyaleEnv{});
  for (int round = 0; round < 6 && h.royale().is_active(); ++round) h.play_round();
  std::vector<std::string> recorded;
  for (const Dict& rec : h.royale().fight_log()) {
    if (!dict_bool(rec, "is_focus", false)) continue;
    recorded.push_back(dict_str(rec, "event_fingerprint", ""));
    EXPECT_EQ(RoyaleFightSim::resimulate(rec, catalogs().combat).event_fingerprint, recorded.back());
  }
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded, h.live_fingerprints());
}

TEST(OfflineRoyale, NoResultIsAppliedToASeatThatChangedSinceItsFightWasQueued) {
  ManualPool pool;
  const RoyaleEnv env = pool_env(pool);
  HeadlessRoyale h(config(6, 12), catalogs(), env);
  OfflineRoyale& r = h.royale();
  ASSERT_TRUE(to_combat(r));
  // A side bot changes after its fight was queued (here: a settlement of its own).
  const RoyalePair* side = nullptr;
  for (const RoyalePair& p : r.current_pairs())
    if (!p.is_focus) side = &p;
  ASSERT_NE(side, nullptr);
  const int changed = r.seat_of(side->a);
  // The live fight is the model's until it is settled: the seat changes in
  // the player's early buy phase that follows it.
  ASSERT_FALSE(r.end_focus_fight(live_fight(r)));
  RoundSettlement poke;
  poke.results.push_back(SeatFightResult{changed, 7, 0, 0, 0, 0, SeatTally{}, false, {}});
  ASSERT_TRUE(r.host().settle(poke).ok());
  pool.run_all();
  ASSERT_TRUE(h.tick_until_round_end(10));
  EXPECT_EQ(r.model().seat(changed).hero.hp, 7);  // not the fight's outcome
}

// The workers make a side fight's seat records from copies taken when the
// fight was queued: a seat that changes while its fight waits for a worker
// is fought, and logged, as it stood.
TEST(OfflineRoyale, ASideFightIsFoughtFromItsSeatsAsTheyStoodWhenQueued) {
  ManualPool pool;
  const RoyaleEnv env = pool_env(pool);
  HeadlessRoyale h(config(6, 12), catalogs(), env);
  OfflineRoyale& r = h.royale();
  ASSERT_TRUE(to_combat(r));
  const RoyalePair* side = nullptr;
  for (const RoyalePair& p : r.current_pairs())
    if (!p.is_focus && !p.is_ghost) side = &p;
  ASSERT_NE(side, nullptr);
  const std::string fight_id = side->fight_id;
  const std::string side_a = side->a;  // the pairs are made anew at the round end
  const int changed = r.seat_of(side_a);
  const SeatState queued = r.model().seat(changed);
  ASSERT_GT(queued.hero.hp, 7);
  RoundSettlement poke;
  poke.results.push_back(SeatFightResult{changed, 7, 0, 0, 0, 0, SeatTally{}, false, {}});
  r.host().settle(poke);
  pool.run_all();
  r.end_focus_fight(live_fight(r));
  ASSERT_TRUE(h.tick_until_round_end(10));
  const Dict* record = nullptr;
  for (const Dict& rec : r.fight_log())
    if (dict_str(rec, "fight_id", "") == fight_id) record = &rec;
  ASSERT_NE(record, nullptr);
  const Dict& seat = (*record)["seat_a"];
  EXPECT_EQ(dict_int(seat, "hero_hp", -1), queued.hero.hp);
  EXPECT_EQ(seat["units"].size(), queued.board.size());
  EXPECT_EQ(dict_str(seat, "participant_id", ""), side_a);
  EXPECT_EQ(dict_str(seat, "name", ""), r.display_name(side_a));
  EXPECT_FALSE(dict_bool(seat, "is_ghost", true));
  // The record replays the fight it logged.
  EXPECT_EQ(RoyaleFightSim::resimulate(*record, catalogs().combat).event_fingerprint,
            dict_str(*record, "event_fingerprint", ""));
}

TEST(OfflineRoyale, TeardownMidRoundLeavesNoTaskOnFreedState) {
  for (int cores : {2, 5}) {
    ThreadTaskPool pool(cores, false);
    {
      RoyaleEnv env;
      env.pool = &pool;
      env.cores = cores;
      HeadlessRoyale h(config(30, 3), catalogs(), env);
      ASSERT_TRUE(to_combat(h.royale()));
      h.royale().tick();
    }  // the royale goes with its tasks still running
  }
  // A held task is collected at teardown too.
  ManualPool held;
  {
    const RoyaleEnv env = pool_env(held);
    HeadlessRoyale h(config(8, 3), catalogs(), env);
    ASSERT_TRUE(to_combat(h.royale()));
    EXPECT_GT(held.waiting(), 0);
  }
  EXPECT_EQ(held.waiting(), 0);
}

TEST(OfflineRoyale, TwoSeatsHaveNoSideFightsAndNeverWait) {
  HeadlessRoyale h(config(2, 8), catalogs(), RoyaleEnv{});
  OfflineRoyale& r = h.royale();
  ASSERT_TRUE(to_combat(r));
  EXPECT_EQ(r.side_fights_status(), std::make_pair(0, 0));
  EXPECT_TRUE(r.end_focus_fight(live_fight(r)));  // no early buy with one bot
  EXPECT_FALSE(r.awaiting_round_end());
  EXPECT_EQ(r.round_index(), r.finished() ? 0 : 1);
}

TEST(OfflineRoyale, EarlyBuyOpensOnlyThePlayersRoundUntilTheSideFightsAreApplied) {
  ManualPool pool;
  const RoyaleEnv env = pool_env(pool);
  HeadlessRoyale h(config(10, 21), catalogs(), env);
  OfflineRoyale& r = h.royale();
  ASSERT_TRUE(to_combat(r));
  ASSERT_FALSE(r.end_focus_fight(live_fight(r)));  // early buy: 9 bots, no fatigue
  EXPECT_TRUE(r.awaiting_round_end());
  EXPECT_EQ(r.side_fights_status(), std::make_pair(0, 4));
  EXPECT_EQ(r.model().state().phase, MatchPhase::BUY);
  EXPECT_FALSE(r.model().seat(0).ended_turn);
  EXPECT_TRUE(r.model().seat(1).ended_turn);  // the bots' round waits
  EXPECT_FALSE(r.host().port(1).apply(Command::reroll(1)).ok());
  const int gold = r.model().seat(0).economy.gold;
  EXPECT_GT(gold, 0);
  r.host().port(0).apply(Command::end_turn(0));
  EXPECT_EQ(r.model().state().phase, MatchPhase::BUY);  // the early turn's end starts no fight
  r.tick();
  EXPECT_TRUE(r.awaiting_round_end());
  pool.run_all();
  r.tick();
  EXPECT_FALSE(r.awaiting_round_end());
  EXPECT_EQ(r.round_index(), 1);
  for (int i = 1; i < r.model().seat_count(); ++i)
    if (r.model().seat(i).alive) {
      EXPECT_FALSE(r.model().seat(i).ended_turn) << i;  // their round is open now
    }
  EXPECT_EQ(r.get_fights_for_round(0).size(), 5u);
}

GameRules rules_with(const Dict& over) {
  Dict d = GameRules().to_dict();
  for (auto it = over.begin(); it != over.end(); ++it) d[it.key()] = it.value();
  return GameRules::from_dict(d);
}

TEST(OfflineRoyale, FatigueAfterTheSideFightsCountsBloodAndEliminates) {
  RoyaleConfig c = config(6, 4);
  c.rules = rules_with(Dict{{"fatigue_from_round", 1}, {"fatigue_step", 30}});
  HeadlessRoyale h(c, catalogs(), RoyaleEnv{});
  OfflineRoyale& r = h.royale();
  std::vector<int> before;
  for (int i = 0; i < r.model().seat_count(); ++i) before.push_back(r.model().seat(i).hero.hp);
  ASSERT_TRUE(h.play_round());
  // Round 1 fatigue: 30 * (1 - 0) = 30, paid by every seat after its fight.
  for (int i = 0; i < r.model().seat_count(); ++i) {
    const SeatState& s = r.model().seat(i);
    EXPECT_GE(s.economy.tally.get("blood"), std::min(30, before[static_cast<size_t>(i)])) << i;
  }
}

TEST(OfflineRoyale, RoundLimitPlacesThePlayerBehindEqualHitPointsWithoutPlayOut) {
  RoyaleConfig c = config(5, 6);
  c.rules = rules_with(Dict{{"max_match_rounds", 2}});
  HeadlessRoyale h(c, catalogs(), RoyaleEnv{});
  h.play_to_end();
  const OfflineRoyale& r = h.royale();
  ASSERT_TRUE(r.finished());
  EXPECT_FALSE(r.playout_running());
  EXPECT_TRUE(r.finale().empty);
  if (!r.model().seat(0).alive) return;  // fell before the limit
  int place = 1;
  for (int i = 1; i < r.model().seat_count(); ++i)
    if (r.model().seat(i).alive && r.model().seat(i).hero.hp >= r.model().seat(0).hero.hp) ++place;
  EXPECT_EQ(r.player_place(), place);
}

TEST(OfflineRoyale, ThePlayersDefeatIsPlayedOutToTheLastBotAndSavedTwiceUnderOneName) {
  const fs::path dir = fs::temp_directory_path() / ("quorval_royale_playout_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  RoyaleConfig c = RoyaleConfig::from_dict(Dict{{"player_count", 8}, {"match_seed", 55}});
  RoyaleEnv env;
  env.user_data = dir.string();
  // The wall clock stands at one second; the steady clock runs as the machine's.
  struct FixedWall : RoyaleClocks {
    int64_t usec_now() override { return FightRun::monotonic_usec(); }
    int64_t unix_now() override { return 1700000000; }
  } clock;
  env.clocks = &clock;
  // An easy player that never buys: it falls while bots still live.
  HeadlessRoyale h(c, catalogs(), env, "easy");
  OfflineRoyale& r = h.royale();
  int progress = 0;
  bool over = false, won = true;
  Dict finale;
  r.playout_progress.connect([&](int, int) { ++progress; });
  r.game_over.connect([&](bool v) {
    over = true;
    won = v;
  });
  r.playout_finished.connect([&](Dict f) { finale = f; });
  int living_at_finish = -1;
  std::string archive_at_finish;
  r.game_over.connect([&](bool) {
    living_at_finish = 0;
    for (int i = 1; i < r.model().seat_count(); ++i) living_at_finish += r.model().seat(i).alive ? 1 : 0;
    archive_at_finish = r.archive_path();
  });
  while (r.is_active()) {
    const MatchModel& m = r.model();
    if (m.state().phase == MatchPhase::BUY && !m.seat(0).ended_turn) r.host().port(0).apply(Command::end_turn(0));
    r.ensure_all_buys_complete();
    ASSERT_TRUE(r.start_combat());
    r.end_focus_fight(live_fight(r));
    ASSERT_TRUE(h.tick_until_round_end());
  }
  ASSERT_TRUE(over);
  EXPECT_FALSE(won);
  EXPECT_EQ(r.player_place(), 1 + living_at_finish);
  if (living_at_finish >= 2) {
    EXPECT_TRUE(r.playout_running());
    for (int i = 0; i < 100000 && r.playout_running(); ++i) r.tick();
    ASSERT_FALSE(r.playout_running());
    EXPECT_GT(progress, 0);
    ASSERT_FALSE(r.finale().empty);
    EXPECT_EQ(finale["top"].size(), std::min<size_t>(3, static_cast<size_t>(living_at_finish)));
    EXPECT_EQ(dict_str(finale, "winner", ""), dict_str(finale["top"][0], "name", ""));
    int alive = 0;
    for (int i = 1; i < r.model().seat_count(); ++i) alive += r.model().seat(i).alive ? 1 : 0;
    EXPECT_LE(alive, 1);
  }
  // One archive file for the match, written at the finish and again after the play-out.
  EXPECT_EQ(fs::path(archive_at_finish).filename(), "1700000000.json");
  EXPECT_EQ(r.archive_path(), archive_at_finish);
  const Dict last = Dict::parse(FileIO::read((dir / RoyaleConfig::DEFAULT_LOG_PATH).string()).data);
  EXPECT_EQ(last, Dict::parse(FileIO::read(archive_at_finish).data));
  EXPECT_EQ(dict_int(last, "player_place", 0), r.player_place());
  EXPECT_EQ(last["finale"], r.finale().to_dict());
  fs::remove_all(dir);
}

TEST(OfflineRoyale, StandingsAndFightsOfTheRound) {
  HeadlessRoyale h(config(9, 17), catalogs(), RoyaleEnv{});
  OfflineRoyale& r = h.royale();
  const std::vector<Dict> rows = r.get_standings();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(r.get_opponent_roster().size(), 8u);
  int focus = 0;
  for (const Dict& row : rows) focus += dict_bool(row, "is_focus", false) ? 1 : 0;
  EXPECT_EQ(focus, 1);
  // Before the live fight only pending rows; nine seats: four pairs and a ghost pair.
  std::vector<Dict> fights = r.get_fights_for_round();
  ASSERT_EQ(fights.size(), 5u);
  for (const Dict& f : fights) EXPECT_TRUE(dict_bool(f, "pending", false));
  EXPECT_TRUE(dict_bool(fights.back(), "is_ghost", false));
  h.play_round();
  fights = r.get_fights_for_round(0);
  ASSERT_EQ(fights.size(), 5u);
  EXPECT_TRUE(dict_bool(fights.front(), "is_focus", false));
  for (const Dict& f : fights) EXPECT_FALSE(dict_bool(f, "pending", true));
}

// The round's opponent falling in the live fight shows in the standings at
// once, before the fight's settlement makes it the model's; without a live
// fight nothing changes.
TEST(OfflineRoyale, TheOpponentsFallInTheLiveFightShowsInTheStandingsAtOnce) {
  HeadlessRoyale h(config(6, 12), catalogs(), RoyaleEnv{});
  OfflineRoyale& r = h.royale();
  int changes = 0;
  r.standings_changed.connect([&changes] { ++changes; });
  auto row_of = [&r](const std::string& id) {
    for (const Dict& row : r.get_standings())
      if (dict_str(row, "id", "") == id) return row;
    return Dict::object();
  };
  const std::vector<Dict> before = r.get_standings();
  r.on_focus_opponent_killed();
  EXPECT_EQ(changes, 0) << "no live fight yet";
  EXPECT_EQ(r.get_standings(), before);

  ASSERT_TRUE(to_combat(r));
  const FocusFight focus = r.focus_fight();
  ASSERT_TRUE(focus.valid);
  ASSERT_FALSE(focus.is_ghost) << "six seats pair the player with a bot";
  const int seat = r.seat_of(focus.opponent_id);
  const int hp = r.model().seat(seat).hero.hp;
  ASSERT_GT(hp, 0);
  changes = 0;
  r.on_focus_opponent_killed();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(dict_int(row_of(focus.opponent_id), "hp", -1), 0);
  EXPECT_FALSE(dict_bool(row_of(focus.opponent_id), "is_alive", true));
  EXPECT_EQ(dict_str(r.get_standings().back(), "id", ""), focus.opponent_id) << "a fallen row stands last";
  EXPECT_EQ(r.model().seat(seat).hero.hp, hp) << "the seat changes only by the fight's settlement";
  r.on_focus_opponent_killed();
  EXPECT_EQ(changes, 1) << "one fall is told once";

  // The fight's end settles the seat: the standings are the model's again.
  r.end_focus_fight(live_fight(r));
  EXPECT_EQ(dict_int(row_of(focus.opponent_id), "hp", -1), r.model().seat(seat).hero.hp);
  EXPECT_EQ(dict_bool(row_of(focus.opponent_id), "is_alive", false), r.model().seat(seat).alive);
}

// A bot's difficulty gives its seat the income edge the standings show.
TEST(OfflineRoyale, EachBotsDifficultyGivesItsIncomeEdge) {
  RoyaleConfig c = config(4, 5);
  c.bots[0].difficulty = "easy";
  c.bots[1].difficulty = "normal";
  c.bots[2].difficulty = "hard";
  HeadlessRoyale h(c, catalogs(), RoyaleEnv{});
  OfflineRoyale& r = h.royale();
  const int normal_income = r.model().seat(2).economy.income;
  EXPECT_EQ(r.model().seat(1).economy.income, normal_income - 1);
  EXPECT_EQ(r.model().seat(3).economy.income, normal_income + 1);
  std::map<std::string, int> edges;
  for (const Dict& row : r.get_standings()) edges[dict_str(row, "id")] = dict_int(row, "gold_edge", 99);
  EXPECT_EQ(edges["ai_1"], -1);
  EXPECT_EQ(edges["ai_2"], 0);
  EXPECT_EQ(edges["ai_3"], 1);
}

}  // namespace

// The player's seat played through its commands is the seat of every fight
// it is in (the live fight and a bot's ghost of the player) and of the
// standings; the live seats replace the planned ones in the record, and what
// the live fight left becomes the seat's board at its settlement.
TEST(OfflineRoyale, ThePlayersSeatOnTheModelIsTheSeatOfEveryFightAndOfTheStandings) {
  auto slots_and_cards = [](const Dict& units) {
    std::vector<std::pair<int, std::string>> out;
    for (const Dict& u : units) out.emplace_back(dict_int(u, "slot", -1), dict_str(u, "card_id"));
    return out;
  };
  auto board_of = [](const SeatState& seat) {
    std::vector<std::pair<int, std::string>> out;
    for (const CombatUnit& u : seat.board) out.emplace_back(u.slot, u.card_id);
    return out;
  };
  // Odd seat counts give a ghost pair; some seed makes the player its source.
  bool ghost_of_player = false;
  int ghost_records = 0;
  for (uint64_t seed = 1; seed < 60 && !ghost_of_player; ++seed) {
    OfflineRoyale r(config(5, seed), catalogs(), RoyaleEnv{});
    const MatchModel& m = r.model();
    // Two rounds of seat 0's own commands: a board, and an upgrade when the purse allows.
    for (int round = 0; round < 2; ++round) {
      BotSeatPlayer(r.host().bot_port(OfflineRoyale::PLAYER_SEAT)).play_turn();
      if (round == 1) break;
      r.ensure_all_buys_complete();
      ASSERT_TRUE(r.start_combat());
      r.end_focus_fight(live_fight(r));
      for (int i = 0; i < 50 && r.awaiting_round_end(); ++i) {
        r.wait_for_tasks();
        r.tick();
      }
      ASSERT_EQ(m.state().phase, MatchPhase::BUY);
    }
    const SeatState& me = m.seat(OfflineRoyale::PLAYER_SEAT);
    // Two units at least, so keeping one of them is seen.
    ASSERT_GE(me.board.size(), 2u) << "seed " << seed;
    Dict own;
    for (const Dict& row : r.get_standings())
      if (dict_bool(row, "is_self", false)) own = row;
    EXPECT_EQ(dict_int(own, "tavern_tier", 0), me.economy.tavern_tier);
    EXPECT_EQ(dict_int(own, "hero_level", 0), me.hero.level);
    EXPECT_EQ(dict_str(own, "hero_id"), me.hero.hero_id);
    EXPECT_EQ(dict_int(own, "hp", 0), me.hero.hp);
    EXPECT_EQ(dict_int(own, "max_hp", 0), me.hero.max_hp());

    r.end_player_turn();
    r.ensure_all_buys_complete();
    ASSERT_TRUE(r.start_combat());
    ASSERT_TRUE(r.focus_fight().valid);
    // The board the fight starts from is the seat's after its end-of-turn steps.
    const auto fought = board_of(me);
    EXPECT_EQ(slots_and_cards(dict_arr(r.focus_fight().seat_a, "units")), fought);
    EXPECT_EQ(dict_str(r.focus_fight().seat_a, "hero_id"), me.hero.hero_id);
    EXPECT_EQ(dict_int(r.focus_fight().seat_a, "hero_hp", 0), me.hero.hp);
    // The driver began with other seats than planned: the record keeps the live ones.
    RoyaleSeat live_a = r.focus_fight().seat_a;
    live_a["hero_hp"] = me.hero.hp - 3;
    r.set_live_focus_seats(live_a, r.focus_fight().seat_b);
    EXPECT_EQ(dict_int(r.focus_fight().seat_a, "hero_hp", 0), me.hero.hp - 3);
    EXPECT_EQ(dict_str(r.focus_fight().seat_a, "participant_id"), "player");
    for (const RoyalePair& p : r.current_pairs())
      if (p.is_ghost && p.ghost_source == "player") ghost_of_player = true;
    // The moves the screen sent; the model fights them again from the live seats.
    const LiveFightEnd end = live_fight(r);
    FightRun again(r.focus_fight().seat_a, r.focus_fight().seat_b, r.focus_fight().seed, catalogs().combat,
                   end.actions);
    again.advance(-1);
    const FightResult refought = again.outcome();
    const int xp_before = me.hero.xp_earned;
    r.end_focus_fight(end);
    EXPECT_EQ(me.hero.xp_earned, xp_before + refought.xp_a);
    for (int i = 0; i < 50 && r.awaiting_round_end(); ++i) {
      r.wait_for_tasks();
      r.tick();
    }
    // The player's side of a ghost fight is the seat's board as it went into the round's fights.
    for (const Dict& rec : r.fight_log()) {
      if (dict_str(rec, "ghost_source") != "player" || dict_int(rec, "round", -1) != 1) continue;
      ++ghost_records;
      EXPECT_EQ(slots_and_cards(dict_arr(dict::get(rec, "seat_b"), "units")), fought);
    }
    for (const Dict& rec : r.fight_log()) {
      if (!dict_bool(rec, "is_focus", false) || dict_int(rec, "round", -1) != 1) continue;
      EXPECT_EQ(dict_int(dict::get(rec, "seat_a"), "hero_hp", 0), dict_int(live_a, "hero_hp", 0));
    }
    // The seat's board is what the model's own fight left standing.
    std::vector<std::pair<int, std::string>> standing;
    for (const BoardRow& row : refought.survivors_a) standing.emplace_back(dict_int(row, "slot", -1), dict_str(row, "card_id"));
    EXPECT_EQ(board_of(m.seat(OfflineRoyale::PLAYER_SEAT)), standing);
  }
  EXPECT_TRUE(ghost_of_player);
  EXPECT_EQ(ghost_records, 1);
}

// The player's seat played only through its commands, as the screen plays
// it: the hero picked while the bots wait, then each turn's buying (a bot's
// choices given as the player's), the live fight settled with what it left
// for the seat. A second royale from the same seed given the first one's
// seat-0 commands has the same seats at every step.
TEST(OfflineRoyale, ThePlayersSeatReplaysFromTheSeedAndItsCommandLog) {
  using Turns = std::vector<std::vector<Command>>;
  auto play = [](const Turns* replay, Turns& turns, std::vector<std::string>& states) {
    RoyaleConfig c = config(6, 5150);
    c.player_picks_hero = true;
    OfflineRoyale r(c, catalogs(), RoyaleEnv{});
    const MatchModel& m = r.model();
    BotSeatPlayer me(r.host().bot_port(OfflineRoyale::PLAYER_SEAT));
    auto snap = [&] { states.push_back(m.state().to_dict().dump()); };
    auto turn = [&] {
      const size_t before = m.log().size();
      const size_t k = turns.size();
      if (replay) {
        if (k < replay->size()) {
          for (const Command& cmd : (*replay)[k]) {
            EXPECT_TRUE(r.host().port(0).apply(cmd).ok()) << command_name(cmd.kind);
          }
        }
      } else if (m.state().phase == MatchPhase::HERO_SELECT) {
        const std::vector<std::string> offers = m.seat(0).hero.offers;
        EXPECT_TRUE(r.host().port(0).apply(Command::choose_hero(0, offers[offers.size() / 2])).ok());
      } else {
        me.play_turn();
      }
      turns.emplace_back(m.log().begin() + static_cast<std::ptrdiff_t>(before), m.log().end());
      for (const Command& cmd : turns.back()) EXPECT_EQ(cmd.seat, OfflineRoyale::PLAYER_SEAT);
      snap();
    };
    // The bots have their heroes; the player's seat waits for its pick and nobody buys.
    EXPECT_EQ(m.state().phase, MatchPhase::HERO_SELECT);
    EXPECT_TRUE(m.seat(0).hero.hero_id.empty());
    r.tick();
    snap();
    turn();
    EXPECT_EQ(m.state().phase, MatchPhase::BUY);
    for (int round = 0; round < 6 && r.is_active(); ++round) {
      if (m.state().phase == MatchPhase::BUY && !m.seat(0).ended_turn) turn();
      r.tick();
      r.ensure_all_buys_complete();
      snap();
      if (m.state().phase != MatchPhase::COMBAT || !r.start_combat()) break;
      r.end_focus_fight(r.focus_fight().valid ? live_fight(r) : LiveFightEnd{});
      snap();
      for (int i = 0; i < 50 && r.awaiting_round_end(); ++i) {
        // The early buy: the player's next turn is open while the side fights run.
        if (m.state().phase == MatchPhase::BUY && !m.seat(0).ended_turn) turn();
        r.tick();
        if (r.awaiting_round_end()) r.wait_for_tasks();
      }
      snap();
    }
    return m.seat(0).hero.hero_id;
  };
  Turns turns;
  std::vector<std::string> states;
  const std::string hero = play(nullptr, turns, states);
  ASSERT_GE(turns.size(), 3u);
  ASSERT_EQ(turns[0].size(), 1u);
  EXPECT_EQ(turns[0][0].kind, CommandKind::CHOOSE_HERO);
  EXPECT_EQ(turns[0][0].id, hero);
  size_t buys = 0;
  for (const auto& t : turns)
    for (const Command& cmd : t) buys += cmd.kind == CommandKind::BUY ? 1 : 0;
  EXPECT_GT(buys, 0u) << "the player's seat never bought";

  Turns again;
  std::vector<std::string> replayed;
  EXPECT_EQ(play(&turns, again, replayed), hero);
  ASSERT_EQ(replayed.size(), states.size());
  for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(replayed[i], states[i]) << "step " << i;
}

namespace {

// Plays a royale headless for some rounds and replays its match log, record
// by record, on a fresh host of the same setup.
void expect_log_replays(int seats, uint64_t seed, int rounds, RoyaleEnv env = {}) {
  HeadlessRoyale h(config(seats, seed), catalogs(), std::move(env));
  for (int round = 0; round < rounds && h.royale().is_active(); ++round) h.play_round();
  const MatchModel& first = h.royale().model();
  bool fought = false;
  int live_starts = 0, host_moves = 0, player_moves = 0;
  for (const Command& c : first.log()) {
    if (c.kind == CommandKind::SETTLE) fought = fought || !dict_arr(c.data, "fought").empty();
    live_starts += c.kind == CommandKind::FIGHT_START ? 1 : 0;
    host_moves += c.kind == CommandKind::FIGHT_HOST_MOVE ? 1 : 0;
    player_moves += (c.kind == CommandKind::FIGHT_ATTACK || c.kind == CommandKind::FIGHT_END_TURN) && c.seat == 0 ? 1 : 0;
  }
  EXPECT_TRUE(fought) << "the side fights settle through the model";
  // The live fights are the model's, move by move: the player's through its seat, the opponent's as the host's.
  EXPECT_GT(live_starts, 0);
  EXPECT_GT(host_moves, 0);
  EXPECT_GT(player_moves, 0);
  MatchHost again(first.setup(), first.catalogs(), FightResolver{});
  for (const Command& c : first.log()) ASSERT_TRUE(again.replay(c).ok()) << command_name(c.kind);
  EXPECT_EQ(again.model().state_fingerprint(), first.state_fingerprint()) << seats << " seats";
  EXPECT_EQ(again.model().log_sha256(), first.log_sha256());
}

}  // namespace

TEST(OfflineRoyale, ARoyaleReplayedFromItsMatchLogEndsAsItsFirstRun) {
  expect_log_replays(10, 4242, 8);
  for (int cores : {2, 5}) {  // one side-fight thread, four
    ThreadTaskPool pool(cores, false);
    RoyaleEnv env;
    env.pool = &pool;
    env.cores = cores;
    expect_log_replays(40, 99, 6, env);
  }
}

// Whole royales to the player's end, their side fights settled by the model
// from the fights it issued: the match log alone replays them, on one
// side-fight thread and on four.
TEST(OfflineRoyale, WholeRoyalesReplayFromTheirMatchLogsOnOneAndFourThreads) {
  for (int cores : {2, 5}) {
    ThreadTaskPool pool(cores, false);
    RoyaleEnv env;
    env.pool = &pool;
    env.cores = cores;
    expect_log_replays(10, 4242, 1000, env);
    expect_log_replays(100, 77, 1000, env);
  }
}

// The live fight as the model holds it is the one its record replays: the
// record's moves fought again from its seat records give the model's own
// event fingerprint and hit points, and the opponent's seat is settled from
// that fight (its hit points are the fight's end).
TEST(OfflineRoyale, TheLiveFightIsTheModelsAndItsRecordReplaysIt) {
  for (const auto& [seats, seed] : std::vector<std::pair<int, uint64_t>>{{8, 31}, {7, 5}, {5, 9}}) {
    HeadlessRoyale h(config(seats, seed), catalogs(), RoyaleEnv{});
    OfflineRoyale& r = h.royale();
    ASSERT_TRUE(to_combat(r));
    ASSERT_TRUE(r.focus_fight().valid);
    const MatchFight* fight = r.model().fight();
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->seat_a, OfflineRoyale::PLAYER_SEAT);
    EXPECT_TRUE(fight->host_plays(CombatState::SIDE_B));
    EXPECT_FALSE(fight->host_plays(CombatState::SIDE_A));
    const bool ghost = r.focus_fight().is_ghost;
    EXPECT_EQ(fight->is_ghost(CombatState::SIDE_B), ghost);
    EXPECT_EQ(fight->state.hero_present[1], !ghost);
    // The opening is the one the record's seats make (the units keep their seats' keys besides).
    CombatState opening = r.model().fight_opening(fight->seat_a, fight->seat_b, fight->seed, ghost);
    for (CombatUnit* u : opening.all_living_units()) {
      EXPECT_FALSE(u->instance_key.empty());
      u->instance_key.clear();
    }
    EXPECT_EQ(opening.to_dict(), RoyaleFightSim::build_state(r.focus_fight().seat_a, r.focus_fight().seat_b,
                                                             r.focus_fight().seed, catalogs().combat)
                                     .to_dict())
        << seats << " seats";
    const int foe = fight->seat_b;
    r.end_focus_fight(live_fight(r));
    EXPECT_EQ(r.model().fight(), nullptr) << "the live fight's settlement closes it";
    const Dict& record = r.fight_log().back();
    ASSERT_TRUE(dict_bool(record, "is_focus", false));
    const FightResult again = RoyaleFightSim::resimulate(record, catalogs().combat);
    EXPECT_EQ(again.event_fingerprint, dict_str(record, "event_fingerprint", ""));
    EXPECT_EQ(again.actions.size(), dict_arr(record, "actions").size());
    EXPECT_EQ(std::max(0, again.hero_hp_a), r.model().seat(0).hero.hp);
    if (!ghost) {
      EXPECT_EQ(std::max(0, again.hero_hp_b), r.model().seat(foe).hero.hp);
    }
  }
}

// The model reads a fought seat's result itself and settles it once: a
// settlement record naming such a seat twice, or a seat it does not have, is
// refused and leaves the state and the log as they were; the owner cannot
// hand the model a fought seat at all (only a fight the model issued).
TEST(OfflineRoyale, AFoughtSeatIsSettledOnceAndFromItsOwnBoard) {
  HeadlessRoyale h(config(6, 12), catalogs(), RoyaleEnv{});
  OfflineRoyale& r = h.royale();
  ASSERT_TRUE(to_combat(r));
  // A bot the live fight does not settle, after that fight (the player's early buy follows it).
  const int opponent = r.seat_of(r.focus_fight().opponent_id);
  const int bot_seat = opponent == 2 ? 3 : 2;
  ASSERT_FALSE(r.end_focus_fight(live_fight(r)));
  const SeatState before = r.model().seat(bot_seat);
  ASSERT_GE(before.board.size(), 1u);
  FoughtSide f;
  f.seat = bot_seat;
  f.side = 1;
  f.loser_side = 0;
  f.hero_hp = -4;
  f.xp = 3;
  // The first unit stood to the end; a unit the seat never had is ignored.
  f.survivors = {{before.board.front().slot, before.board.front().card_id}, {6, "no_such_card"}};
  auto record_of = [](const RoundSettlement& s) {
    Command c;
    c.kind = CommandKind::SETTLE;
    c.seat = -1;
    c.data = s.to_dict();
    return c;
  };

  struct Case {
    const char* name;
    std::vector<FoughtSide> fought;
    std::vector<SeatFightResult> results;
    bool from_log;
    MatchError error;
  };
  FoughtSide unknown = f;
  unknown.seat = 99;
  SeatFightResult also;
  also.seat = bot_seat;
  const std::vector<Case> refused = {
      {"a fought seat from the owner", {f}, {}, false, MatchError::BAD_COMMAND},
      {"twice among the fought", {f, f}, {}, true, MatchError::BAD_COMMAND},
      {"fought and a result", {f}, {also}, true, MatchError::BAD_COMMAND},
      {"an unknown seat", {unknown}, {}, true, MatchError::UNKNOWN_SEAT},
  };
  for (const Case& c : refused) {
    const std::string state = r.model().state_fingerprint();
    const std::string log = r.model().log_sha256();
    RoundSettlement s;
    s.fought = c.fought;
    s.results = c.results;
    EXPECT_EQ((c.from_log ? r.host().replay(record_of(s)) : r.host().settle(s)).error, c.error) << c.name;
    EXPECT_EQ(r.model().state_fingerprint(), state) << c.name;
    EXPECT_EQ(r.model().log_sha256(), log) << c.name;
  }

  const SeatFightResult read = r.model().fought_result(f);
  EXPECT_EQ(read.hero_hp, 0);
  EXPECT_EQ(read.outcome, 1);
  ASSERT_EQ(read.survivors.size(), 1u);
  EXPECT_EQ(read.survivors.front().instance_key, before.board.front().instance_key);
  RoundSettlement s;
  s.fought = {f};
  s.spared = {bot_seat};
  ASSERT_TRUE(r.host().replay(record_of(s)).ok());
  const SeatState& after = r.model().seat(bot_seat);
  EXPECT_EQ(after.hero.hp, 0);
  ASSERT_EQ(after.board.size(), 1u);
  EXPECT_EQ(after.board.front().instance_key, before.board.front().instance_key);
  EXPECT_EQ(after.stats.fights_won, before.stats.fights_won + 1);
}

// Side fights fought early (the bots were done while the player still
// bought) are taken over at the combat's start when their seats make the
// same fight records: none is fought again, and the log is the same as a
// royale whose fights all began with the combat.
TEST(OfflineRoyale, EarlyFightsOfUnchangedSeatsAreNotFoughtAgain) {
  auto play = [](bool early) {
    ManualPool pool;
    const RoyaleEnv env = pool_env(pool);
    HeadlessRoyale h(config(8, 21), catalogs(), env);
    OfflineRoyale& r = h.royale();
    if (early) {
      r.tick();  // the bots' turns in the background, then their fights
      EXPECT_GT(pool.waiting(), 0);
      pool.run_all();
    }
    const size_t tasks = pool.held.size();
    EXPECT_TRUE(to_combat(r));
    if (early) {
      EXPECT_EQ(pool.held.size(), tasks) << "a side fight was fought again";
    }
    pool.run_all();
    r.end_focus_fight(live_fight(r));
    EXPECT_TRUE(h.tick_until_round_end(10));
    return whole_log(r);
  };
  EXPECT_EQ(play(true), play(false));
}

// How a fight fought again from its record ended for one of its seats.
FoughtSide fought_of(int seat, int side, const FightResult& r) {
  FoughtSide f;
  f.seat = seat;
  f.side = side;
  f.loser_side = r.loser_side;
  f.hero_hp = side == 0 ? r.hero_hp_a : r.hero_hp_b;
  f.xp = static_cast<int>(side == 0 ? r.xp_a : r.xp_b);
  f.tally = SeatTally::from_dict(side == 0 ? r.tally_a : r.tally_b);
  for (const BoardRow& row : side == 0 ? r.survivors_a : r.survivors_b)
    f.survivors.emplace_back(dict_int(row, "slot", -1), dict_str(row, "card_id", ""));
  return f;
}

// What the match model read off its side fights and settled is what the
// fight log's fights, fought again from their records, give: every fought
// seat of a whole royale, the play-out included.
TEST(OfflineRoyale, TheSettledFightsAreTheFightLogsFightsFoughtAgain) {
  HeadlessRoyale h(config(12, 777), catalogs(), RoyaleEnv{});
  h.play_to_end();
  const OfflineRoyale& r = h.royale();
  ASSERT_TRUE(r.finished());
  std::vector<std::string> from_log;
  int focus_fights = 0;
  for (const Dict& rec : r.fight_log()) {
    const FightResult again = RoyaleFightSim::resimulate(rec, catalogs().combat);
    const bool focus = dict_bool(rec, "is_focus", false);
    const int a = r.seat_of(dict_str(rec, "a_id", ""));
    const int b = dict_bool(rec, "is_ghost", false) ? -1 : r.seat_of(dict_str(rec, "b_id", ""));
    // The live fight is the model's own: it settles its seats from its log's moves.
    if (focus) {
      ++focus_fights;
      continue;
    }
    if (a >= 1) from_log.push_back(fought_of(a, 0, again).to_dict().dump());
    if (b >= 1) from_log.push_back(fought_of(b, 1, again).to_dict().dump());
  }
  std::vector<std::string> settled;
  int hosted = 0;
  for (const Command& c : r.model().log()) {
    if (c.kind == CommandKind::SETTLE)
      for (const Dict& f : dict_arr(c.data, "fought")) settled.push_back(FoughtSide::from_dict(f).to_dict().dump());
    if (c.kind == CommandKind::FIGHT_START) ++hosted;
  }
  ASSERT_FALSE(settled.empty());
  EXPECT_EQ(hosted, focus_fights);
  EXPECT_GT(hosted, 0);
  std::sort(from_log.begin(), from_log.end());
  std::sort(settled.begin(), settled.end());
  EXPECT_EQ(settled, from_log);
}

// The player's seat played by a bot through its seat's port alone (its
// rules, its own reads and the rivals' boards a bot scouts): a whole royale
// to its end, every command it sent taken, and the places the model's.
TEST(OfflineRoyale, ABotSeatPlaysAWholeRoyaleThroughItsPort) {
  for (const char* difficulty : {"easy", "normal", "hard"}) {
    SCOPED_TRACE(difficulty);
    HeadlessRoyale h(config(10, 77), catalogs(), RoyaleEnv{}, difficulty);
    h.play_to_end();
    const OfflineRoyale& r = h.royale();
    ASSERT_FALSE(r.is_active());
    ASSERT_FALSE(r.playout_running());
    EXPECT_TRUE(r.model().game_over());
    EXPECT_EQ(h.player().seat_index(), OfflineRoyale::PLAYER_SEAT);
    EXPECT_EQ(h.player().refused(), 0);
    int own = 0;
    for (const Command& c : r.model().log())
      if (!c.by_owner() && c.seat == OfflineRoyale::PLAYER_SEAT && c.kind == CommandKind::BUY) ++own;
    EXPECT_GT(own, 0) << "the seat bought through its port";
    EXPECT_EQ(r.player_place(), r.model().seat(OfflineRoyale::PLAYER_SEAT).placement);
    EXPECT_GE(r.player_place(), 1);
  }
}
