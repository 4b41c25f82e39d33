// The round's side fights: issued by the match model from its own opening,
// fought away from it by the bot policy, and settled by the model from the
// finished fights alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match_model_support.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/fight_run.h"
#include "model/match/match_fight.h"
#include "model/match/match_host.h"

using match_test::catalogs;

namespace {

MatchSetup four_seats(uint64_t seed) {
  MatchSetup setup;
  setup.seed = seed;
  setup.seats = {SeatSetup{"A", "humans", ""}, SeatSetup{"B", "", ""}, SeatSetup{"C", "", ""}, SeatSetup{"D", "", ""}};
  setup.external_fights = true;
  setup.record_fights = true;
  setup.fight_move_cap = 400;
  return setup;
}

bool play(SideFight& fight) {
  const int width = FightRun::replies_for(0);
  return FightRun::play(fight, {"normal", "normal"}, {width, width});
}

// Four bot seats of one match, brought to a round's combat by their bots.
struct Table {
  MatchHost host;
  std::vector<BotSeatPlayer> bots;

  explicit Table(uint64_t seed) : host(four_seats(seed), catalogs(), FightResolver{}) {
    for (int i = 0; i < 4; ++i) bots.emplace_back(host.bot_port(i), "normal");
  }
  const MatchModel& model() const { return host.model(); }
  void buy(int seat) { bots[static_cast<size_t>(seat)].play_turn(); }
  bool to_combat() {
    for (int i = 0; i < 4; ++i)
      if (!model().seat(i).ended_turn) buy(i);
    return model().state().phase == MatchPhase::COMBAT;
  }
  std::shared_ptr<SideFight> fought(int a, int b, int64_t seed, bool ghost = false) {
    std::shared_ptr<SideFight> f = host.side_fight(a, b, seed, ghost);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_TRUE(play(*f) && f->over());
    }
    return f;
  }
  Outcome settle(std::vector<std::shared_ptr<const SideFight>> fights) {
    RoundSettlement s;
    s.side_fights = std::move(fights);
    return host.settle(s);
  }
};

}  // namespace

// A side fight opens as the headless runner opens the seat records it keeps
// for the fight log, and the bot policy plays it move for move as that runner
// does: the same moves, events and end.
TEST(SideFight, PlaysAsTheHeadlessRunOfItsRecords) {
  Table t(8101);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(t.to_combat());
    for (const auto& [a, b, ghost] : {std::tuple{0, 1, false}, std::tuple{2, 3, true}}) {
      std::shared_ptr<SideFight> f = t.fought(a, b, 500 + round, ghost);
      ASSERT_NE(f, nullptr);
      const std::array<Dict, 2> records = f->take_records();
      ASSERT_EQ(dict_bool(records[1], "is_ghost", false), ghost);
      FightRun run(records[0], records[1], 500 + round, catalogs().combat);
      ASSERT_TRUE(run.advance(-1));
      const FightResult again = run.result();
      const SideFight::End& end = f->end();
      EXPECT_EQ(end.fingerprint, again.event_fingerprint) << round;
      EXPECT_EQ(end.moves, again.actions) << round;
      EXPECT_EQ(end.loser_side, again.loser_side);
      EXPECT_EQ(end.hero_hp[0], again.hero_hp_a);
      EXPECT_EQ(end.hero_hp[1], again.hero_hp_b);
      EXPECT_EQ(end.xp[0], again.xp_a);
      EXPECT_EQ(end.xp[1], again.xp_b);
      EXPECT_EQ(end.sides[0].survivors.size(), again.survivors_a.size());
      // A finished fight is not opened or played again.
      const std::string fingerprint = end.fingerprint;
      EXPECT_TRUE(play(*f));
      EXPECT_TRUE(f->begun() && f->over());
      EXPECT_EQ(f->end().fingerprint, fingerprint);
      EXPECT_EQ(f->end().moves, again.actions);
    }
    ASSERT_TRUE(t.settle({}).ok());
    ASSERT_TRUE(t.host.open_round().ok());
  }
}

// The model settles each seat from the fight's end; the settlement's record
// keeps what it read, so the match replays from its log without fighting again.
TEST(SideFight, SettlesItsSeatsFromTheFightAndReplaysFromTheLog) {
  Table t(8102);
  int rounds = 0;
  for (; rounds < 6; ++rounds) {
    bool all = true;
    for (int i = 0; i < 4; ++i) all = all && t.model().seat(i).alive;
    if (!all) break;
    ASSERT_TRUE(t.to_combat());
    std::shared_ptr<SideFight> one = t.fought(0, 1, 40 + rounds);
    std::shared_ptr<SideFight> two = t.fought(2, 3, 80 + rounds);
    ASSERT_TRUE(one && two);
    const size_t log_before = t.model().log().size();
    ASSERT_TRUE(t.settle({one, two}).ok());
    for (const auto& f : {one, two}) {
      for (int side : {0, 1}) {
        const FoughtSide& read = f->end().sides[static_cast<size_t>(side)];
        const SeatState& seat = t.model().seat(f->seat_on(side));
        EXPECT_EQ(read.seat, seat.index);
        EXPECT_EQ(seat.hero.hp, std::max(0, f->end().hero_hp[static_cast<size_t>(side)])) << rounds;
        if (seat.alive) {
          EXPECT_EQ(seat.board.size(), read.survivors.size()) << rounds;
        }
      }
    }
    ASSERT_EQ(t.model().log().size(), log_before + 1);
    const Command& record = t.model().log().back();
    ASSERT_EQ(record.kind, CommandKind::SETTLE);
    EXPECT_EQ(dict_arr(record.data, "fought").size(), 4u);
    if (t.model().game_over() || !t.host.open_round().ok()) break;
  }
  EXPECT_GE(rounds, 2);
  MatchHost again(t.model().setup(), catalogs(), FightResolver{});
  for (const Command& c : t.model().log()) ASSERT_TRUE(again.replay(c).ok()) << command_name(c.kind);
  EXPECT_EQ(again.model().state_fingerprint(), t.model().state_fingerprint());
  EXPECT_EQ(again.model().log_sha256(), t.model().log_sha256());
}

// A settlement with a side fight that is not the model's own for the round
// being settled (another match's, an earlier round's, one settled already),
// an unfinished one, or one naming a seat twice is refused with its code and
// changes neither the state nor the log.
TEST(SideFight, ForeignUnfinishedAndDoubledFightsAreRefusedAndChangeNothing) {
  Table t(8103);
  ASSERT_TRUE(t.to_combat());
  std::shared_ptr<SideFight> settled = t.fought(0, 1, 11);
  std::shared_ptr<SideFight> kept = t.fought(2, 3, 12);  // never handed back in its round
  ASSERT_TRUE(t.settle({settled}).ok());
  ASSERT_TRUE(t.host.open_round().ok());
  ASSERT_TRUE(t.to_combat());

  Table other(8103);
  ASSERT_TRUE(other.to_combat());
  std::shared_ptr<SideFight> foreign = other.fought(0, 1, 11);
  std::shared_ptr<SideFight> own = t.fought(0, 1, 21);
  std::shared_ptr<SideFight> pair = t.fought(2, 3, 22);
  std::shared_ptr<SideFight> again = t.fought(1, 2, 23);
  std::shared_ptr<SideFight> unfinished = t.host.side_fight(0, 3, 24);
  ASSERT_TRUE(foreign && own && pair && again && unfinished);
  unfinished->begin();
  ASSERT_FALSE(unfinished->over());
  SeatFightResult result;
  result.seat = 2;
  result.hero_hp = 1;
  FoughtSide handed = own->end().sides[0];

  struct Case {
    const char* name;
    std::vector<std::shared_ptr<const SideFight>> fights;
    std::vector<SeatFightResult> results;
    std::vector<FoughtSide> fought;
    MatchError error;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"another match's fight", {own, foreign}, {}, {}, MatchError::FOREIGN_FIGHT, "foreign_fight"},
      {"a fight of an earlier round", {kept}, {}, {}, MatchError::FOREIGN_FIGHT, "foreign_fight"},
      {"a fight settled already", {settled}, {}, {}, MatchError::FOREIGN_FIGHT, "foreign_fight"},
      {"an unfinished fight", {own, unfinished}, {}, {}, MatchError::FIGHT_RUNNING, "fight_running"},
      {"one fight twice", {own, own}, {}, {}, MatchError::BAD_COMMAND, "bad_command"},
      {"a seat in two fights", {own, pair, again}, {}, {}, MatchError::BAD_COMMAND, "bad_command"},
      {"a seat of a fight and a result", {pair}, {result}, {}, MatchError::BAD_COMMAND, "bad_command"},
      {"no fight at all", {nullptr}, {}, {}, MatchError::BAD_COMMAND, "bad_command"},
      {"a fought seat the owner read itself", {}, {}, {handed}, MatchError::BAD_COMMAND, "bad_command"},
  };
  for (const Case& c : cases) {
    const std::string state = t.model().state_fingerprint();
    const std::string log = t.model().log_sha256();
    RoundSettlement s;
    s.side_fights = c.fights;
    s.results = c.results;
    s.fought = c.fought;
    const Outcome out = t.host.settle(s);
    EXPECT_EQ(out.error, c.error) << c.name;
    EXPECT_EQ(error_code(out.error), c.code) << c.name;
    EXPECT_EQ(t.model().state_fingerprint(), state) << c.name;
    EXPECT_EQ(t.model().log_sha256(), log) << c.name;
  }
  // The refusals took nothing: the round's own fights still settle it.
  EXPECT_TRUE(t.settle({own, pair}).ok());
}

// The model issues a side fight only of two seats of the match, one of them
// at most a ghost out of the match, in a phase whose seats are all prepared.
TEST(SideFight, IssuedOnlyForSeatsAndPhasesItCanFight) {
  Table t(8104);
  ASSERT_TRUE(t.to_combat());
  struct Case {
    const char* name;
    int a;
    int b;
    int64_t seed;
    bool ghost;
    MatchError error;
  };
  const std::vector<Case> cases = {
      {"a seat the match lacks", 0, 4, 1, false, MatchError::UNKNOWN_SEAT},
      {"a seat below zero", -1, 1, 1, false, MatchError::UNKNOWN_SEAT},
      {"a seat against itself", 2, 2, 1, false, MatchError::BAD_COMMAND},
      {"a seed below zero", 0, 1, -3, false, MatchError::BAD_COMMAND},
  };
  for (const Case& c : cases) {
    MatchError error = MatchError::OK;
    EXPECT_EQ(t.host.side_fight(c.a, c.b, c.seed, c.ghost, &error), nullptr) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  // A match that fights its own rounds issues none.
  MatchHost duel(match_test::duel(3), catalogs(), match_test::scripted());
  MatchError error = MatchError::OK;
  EXPECT_EQ(duel.side_fight(0, 1, 1, false, &error), nullptr);
  EXPECT_EQ(error, MatchError::WRONG_PHASE);
}

// A seat that changed after its fight was issued keeps what it has; the
// other seat of the fight is settled from it. Here the seat changes by a
// settlement of its own before the player's early buy phase, in which no
// side fight is issued (its seats wait for their round).
TEST(SideFight, ASeatChangedSinceTheFightWasIssuedKeepsItsState) {
  Table t(8105);
  ASSERT_TRUE(t.to_combat());
  std::shared_ptr<SideFight> fight = t.fought(2, 3, 9);
  ASSERT_NE(fight, nullptr);
  RoundSettlement poke;
  poke.results.push_back(SeatFightResult{2, 7, 0, 0, 0, 0, SeatTally{}, false, {}});
  ASSERT_TRUE(t.host.settle(poke).ok());
  ASSERT_TRUE(t.host.open_round(0).ok());
  MatchError error = MatchError::OK;
  EXPECT_EQ(t.host.side_fight(1, 3, 4, false, &error), nullptr);
  EXPECT_EQ(error, MatchError::WRONG_PHASE);
  const SeatState changed = t.model().seat(2);
  ASSERT_NE(changed.revision, fight->revision(0));
  ASSERT_EQ(t.model().seat(3).revision, fight->revision(1));
  ASSERT_TRUE(t.settle({fight}).ok());
  EXPECT_EQ(t.model().seat(2).hero.hp, 7);
  EXPECT_EQ(t.model().seat(2).board, changed.board);
  EXPECT_EQ(t.model().seat(2).stats.fights_won + t.model().seat(2).stats.fights_lost,
            changed.stats.fights_won + changed.stats.fights_lost);
  EXPECT_EQ(t.model().seat(3).hero.hp, std::max(0, fight->end().hero_hp[1]));
  EXPECT_EQ(dict_arr(t.model().log().back().data, "fought").size(), 1u);
}

// An early fight stands for a fresh one of the same seats only while they
// still open alike; the fresh one is then withdrawn.
TEST(SideFight, AnEarlyFightIsCarriedOverOnlyForSeatsThatStillOpenAlike) {
  Table t(8106);
  for (int seat : {0, 1, 2, 3}) t.buy(seat);
  ASSERT_TRUE(t.settle({}).ok());
  ASSERT_TRUE(t.host.open_round().ok());
  for (int seat : {2, 3}) t.buy(seat);
  std::shared_ptr<SideFight> early = t.fought(2, 3, 5);
  std::shared_ptr<SideFight> stale = t.host.side_fight(0, 1, 6);  // seats 0 and 1 still buy
  ASSERT_TRUE(early && stale);
  for (int seat : {0, 1}) t.buy(seat);
  ASSERT_EQ(t.model().state().phase, MatchPhase::COMBAT);
  std::shared_ptr<SideFight> fresh = t.host.side_fight(2, 3, 5);
  std::shared_ptr<SideFight> fresh_other = t.host.side_fight(0, 1, 6);
  std::shared_ptr<SideFight> other_seed = t.host.side_fight(2, 3, 7);
  ASSERT_TRUE(fresh && fresh_other && other_seed);
  EXPECT_FALSE(t.host.carry_side_fight(*stale, *fresh_other)) << "its seats bought since";
  EXPECT_FALSE(t.host.carry_side_fight(*early, *other_seed)) << "another seed";
  ASSERT_TRUE(t.host.carry_side_fight(*early, *fresh));
  EXPECT_EQ(early->revision(0), t.model().seat(2).revision);
  // The fresh fight is withdrawn; the early one settles both its seats.
  ASSERT_TRUE(play(*fresh));
  EXPECT_EQ(t.settle({fresh}).error, MatchError::FOREIGN_FIGHT);
  ASSERT_TRUE(t.settle({early}).ok());
  EXPECT_EQ(dict_arr(t.model().log().back().data, "fought").size(), 2u);
  EXPECT_EQ(t.model().seat(3).hero.hp, std::max(0, early->end().hero_hp[1]));
}
