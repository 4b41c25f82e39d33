// Whole headless matches: a match replays from its seed and command log, a
// bot's turn is the same as its commands given by a player, and matches run
// side by side on worker threads without touching each other.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "match_model_support.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/headless_match.h"
#include "model/bots/match_fights.h"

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
    BotSeatPlayer bot(by_bot, 1, difficulty);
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
