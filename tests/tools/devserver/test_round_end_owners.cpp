// The owners of a royale only run its fights: the offline royale (its
// roster, results and fight log), the headless royale and the server's
// royale room, each played from the same seeded set-up, report the places,
// the eliminations and the last round their match model decided. A table of
// royales of 2, 3, 10 and 100 seats, several seeds and bots of each difficulty.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dev_royale_room.h"
#include "model/royale/headless_royale.h"
#include "room_player.h"

using namespace room_test;

namespace {

struct RoyaleCase {
  int seats = 2;
  uint64_t seed = 1;
  std::string difficulty = "normal";
};

std::ostream& operator<<(std::ostream& os, const RoyaleCase& c) {
  return os << c.seats << " seats, seed " << c.seed << ", " << c.difficulty;
}

// What the model itself decided: each seat's place and whether it stands, and the last round.
struct ModelVerdict {
  std::vector<int> places;
  std::vector<bool> alive;
  int round = 0;
  int winner = -1;
};

ModelVerdict verdict_of(const MatchModel& m) {
  ModelVerdict v;
  for (const SeatState& s : m.state().seats) {
    v.places.push_back(s.placement);
    v.alive.push_back(s.alive);
  }
  v.round = m.state().round;
  v.winner = m.state().winner;
  return v;
}

// The model's places are whole: every seat its own place from 1 to the seat count.
void expect_whole_places(const ModelVerdict& v, const std::string& who) {
  std::vector<int> seen(v.places.size() + 1, 0);
  for (const int p : v.places) {
    ASSERT_GE(p, 1) << who;
    ASSERT_LE(p, static_cast<int>(v.places.size())) << who;
    ++seen[static_cast<size_t>(p)];
  }
  for (size_t p = 1; p < seen.size(); ++p) EXPECT_EQ(seen[p], 1) << who << ": place " << p;
}

class RoundEndOwners : public ::testing::TestWithParam<RoyaleCase> {};

TEST_P(RoundEndOwners, OfflineHeadlessAndServerRoyalesReportTheirModelsVerdict) {
  const RoyaleCase c = GetParam();
  const MatchCatalogs& catalogs = content().content.catalogs();

  // ---- the offline royale, played headless to the end of its play-out
  RoyaleConfig config = RoyaleConfig::from_dict(
      Dict{{"player_count", c.seats}, {"match_seed", c.seed}, {"ai_difficulty", c.difficulty}});
  config.log_path.clear();
  config.rules = content().rules;
  HeadlessRoyale headless(config, catalogs, RoyaleEnv{}, c.difficulty);
  headless.play_to_end();
  const OfflineRoyale& royale = headless.royale();
  ASSERT_FALSE(royale.is_active());
  ASSERT_FALSE(royale.playout_running());
  ASSERT_TRUE(royale.model().game_over());
  const ModelVerdict offline = verdict_of(royale.model());
  expect_whole_places(offline, "offline");

  // Its roster and results: every row's place and standing are the model's.
  for (const Dict& row : royale.get_standings()) {
    const int seat = royale.seat_of(dict_str(row, "id"));
    ASSERT_GE(seat, 0) << row.dump();
    EXPECT_EQ(dict_int(row, "placement", -1), offline.places[static_cast<size_t>(seat)]) << row.dump();
    EXPECT_EQ(dict_bool(row, "is_alive", false), offline.alive[static_cast<size_t>(seat)] &&
                                                     royale.model().seat(seat).hero.hp > 0)
        << row.dump();
  }
  EXPECT_EQ(royale.player_place(), offline.places[0]);
  EXPECT_EQ(dict_int(royale.log_document(), "player_place", -1), offline.places[0]);
  // The play-out's finale names the bots the model placed first, in its order.
  const RoyaleFinale& finale = royale.finale();
  if (!finale.empty) {
    EXPECT_EQ(finale.rounds, offline.round);
    ASSERT_FALSE(finale.top.empty());
    for (size_t k = 0; k < finale.top.size(); ++k) {
      EXPECT_EQ(finale.top[k].second, static_cast<int>(k) + 1);
      const int seat = [&] {
        for (size_t s = 0; s < offline.places.size(); ++s)
          if (offline.places[s] == static_cast<int>(k) + 1) return static_cast<int>(s);
        return -1;
      }();
      ASSERT_GT(seat, 0) << "a play-out places bots first";
      EXPECT_EQ(finale.top[k].first, royale.model().seat(seat).name);
    }
    EXPECT_EQ(finale.winner_hero, royale.model().seat(offline.winner).hero.hero_id);
  }

  // ---- the headless royale's own report
  const Dict standings = headless.standings_json();
  EXPECT_EQ(dict_int(standings, "rounds", -1), offline.round);
  EXPECT_EQ(dict_int(standings, "player_place", -1), offline.places[0]);
  const Dict& seats = standings["seats"];
  ASSERT_EQ(seats.size(), offline.places.size());
  for (size_t s = 0; s < seats.size(); ++s) {
    EXPECT_EQ(dict_int(seats[s], "place", -1), offline.places[s]) << s;
    EXPECT_EQ(dict_bool(seats[s], "alive", false), offline.alive[s]) << s;
  }

  // ---- the server's royale room of server bots
  std::vector<DevRoomSeat> room_seats;
  for (int s = 0; s < c.seats; ++s) room_seats.push_back(DevRoomSeat{"Bot " + std::to_string(s), "", true, c.difficulty});
  DevRoomTimes times;
  times.bot_jobs_per_client = 0;
  DevRoyaleRoom room("r1", c.seed, room_seats, content().rules, catalogs, times,
                     [](int, const std::string&, const Dict&) {});
  int64_t now = 0;
  room.begin(now);
  for (int step = 0; step < 20'000 && !room.result().over; ++step) room.tick(now += 60'000);
  ASSERT_TRUE(room.result().over);
  const ModelVerdict served = verdict_of(room.model());
  expect_whole_places(served, "server");
  EXPECT_EQ(room.result().rounds, served.round);
  EXPECT_EQ(room.result().winner, served.winner);
  const Dict room_standings = room.standings();
  const Dict over = room.over_extras(0);
  for (int s = 0; s < c.seats; ++s) {
    const size_t i = static_cast<size_t>(s);
    EXPECT_EQ(room.place_of(s), served.places[i]) << s;
    EXPECT_EQ(dict_int(room_standings[i], "placement", -1), served.places[i]) << s;
    EXPECT_EQ(dict_int(over["placements"], std::to_string(s), -1), served.places[i]) << s;
    // A seat the model let go is out; the winner is the one seat the standings keep in.
    EXPECT_EQ(dict_bool(room_standings[i], "alive", true), served.alive[i] && served.places[i] == 1) << s;
    EXPECT_EQ(room.won(s), served.winner == s) << s;
  }
}

const std::vector<RoyaleCase> CASES = {
    {2, 7, "easy"},    {2, 8, "hard"},    {3, 11, "normal"}, {3, 12, "easy"},    {10, 31, "normal"},
    {10, 32, "hard"},  {10, 33, "easy"},  {10, 9002, "normal"}, {100, 5, "normal"},
};

INSTANTIATE_TEST_SUITE_P(Royales, RoundEndOwners, ::testing::ValuesIn(CASES));

}  // namespace
