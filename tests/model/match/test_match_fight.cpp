// The round's fight hosted by the match model: played through the seats'
// fight commands and the owner's clock, it ends as the headless fight of the
// same seats, seed and moves; refusals change nothing; the fight's own result
// settles the seats once; a whole duel of hosted fights replays from its log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match_model_support.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/fight_run.h"
#include "model/bots/fight_seat_player.h"
#include "model/bots/hosted_duel.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_event.h"
#include "model/combat/det_rng.h"
#include "model/combat/kill_bounty.h"
#include "model/match/match_fight.h"
#include "model/match/seat_view.h"

using match_test::catalogs;

namespace {

MatchSetup hosted_setup(uint64_t seed) {
  MatchSetup setup = match_test::duel(seed);
  setup.external_fights = true;
  return setup;
}

// A hosted duel of bots brought to the combat phase of `round`, the rounds
// before fought through the fight commands and settled.
struct AtCombat {
  MatchModel model;
  std::vector<BotSeatPlayer> buyers;
  std::vector<FightSeatPlayer> fighters;

  explicit AtCombat(uint64_t seed, int round, MatchSetup setup = {}) : model(make(seed, std::move(setup))) {
    for (int i = 0; i < 2; ++i) {
      buyers.emplace_back(SeatPort(model, i, SeatSight::BOT), "normal");
      fighters.emplace_back(SeatPort(model, i, SeatSight::BOT), "normal");
    }
    while (!model.game_over()) {
      for (BotSeatPlayer& b : buyers) b.play_turn();
      if (model.state().round >= round) break;
      EXPECT_TRUE(model.start_fight(0, 1).ok());
      HostedDuel::play_fight(model, fighters, 500);
      EXPECT_TRUE(model.settle(RoundSettlement{}).ok());
      if (!model.seat(0).alive || !model.seat(1).alive) break;
      EXPECT_TRUE(model.open_round().ok());
    }
  }
  static MatchModel make(uint64_t seed, MatchSetup setup) {
    if (setup.seats.size() != 2 || setup.seed == 0) setup = hosted_setup(seed);
    return MatchModel(std::move(setup), catalogs(), FightResolver{});
  }
  bool ready() const { return model.state().phase == MatchPhase::COMBAT && model.seat(0).alive && model.seat(1).alive; }
};

// The fight's events as the outcomes reported them, from its start.
struct FightLog {
  std::vector<Dict> events;
  void take(const Outcome& out) {
    ASSERT_TRUE(out.ok()) << error_code(out.error) << " " << out.detail;
    events.insert(events.end(), out.combat_events.begin(), out.combat_events.end());
  }
};

// Plays the headless run's moves on the model: strikes and end turns as the
// seat's commands, time-outs as the owner's.
void replay_moves(MatchModel& model, const std::vector<CombatActionRecord>& actions, FightLog& log) {
  for (const CombatActionRecord& record : actions) {
    const CombatAction action = CombatAction::from_dict(record);
    const MatchFight* fight = model.fight();
    ASSERT_NE(fight, nullptr);
    if (fight->over()) break;
    const int seat = fight->seat_on(action.side);
    const std::optional<Command> command = FightSeatPlayer::command_for(seat, action);
    log.take(command ? model.apply(*command) : model.fight_timeout());
  }
}

}  // namespace

// The combat model is unchanged, so a fight through the model's commands must
// give the headless fight's event fingerprint and result, move for move.
TEST(HostedFight, PlaysAsTheHeadlessFightOfTheSameSeatsSeedAndMoves) {
  int compared = 0;
  for (uint64_t seed : {11u, 23u, 37u, 41u}) {
    for (int round : {2, 4, 6}) {
      AtCombat at(seed, round);
      if (!at.ready()) continue;
      MatchModel& m = at.model;
      const int64_t fight_seed = 1000 + static_cast<int64_t>(seed) * 10 + round;
      // The headless run of the very opening the model builds from the seats.
      FightRun headless(m.fight_opening(0, 1, fight_seed), fight_seed);
      headless.advance(-1);
      const FightResult expected = headless.result();
      ASSERT_TRUE(expected.ok);

      FightLog log;
      log.take(m.start_fight(0, 1, fight_seed));
      replay_moves(m, expected.actions, log);
      const MatchFight* fight = m.fight();
      ASSERT_TRUE(fight && fight->over()) << "seed " << seed << " round " << round;
      EXPECT_EQ(RoyaleFightSim::fingerprint_events(log.events), expected.event_fingerprint)
          << "seed " << seed << " round " << round;
      EXPECT_EQ(fight->state.loser_side, expected.loser_side);
      EXPECT_EQ(fight->state.hero_hp[0], expected.hero_hp_a);
      EXPECT_EQ(fight->state.hero_hp[1], expected.hero_hp_b);
      EXPECT_EQ(fight->state.get_tally(0), expected.tally_a);
      EXPECT_EQ(fight->state.get_tally(1), expected.tally_b);
      EXPECT_EQ(RoyaleFightSim::board_rows_from_state(fight->state, 0), expected.survivors_a);
      EXPECT_EQ(RoyaleFightSim::board_rows_from_state(fight->state, 1), expected.survivors_b);
      // The experience that settles the seats is the headless run's.
      const SeatFightResult a = fight->result_of(0, m.seat(0));
      const SeatFightResult b = fight->result_of(1, m.seat(1));
      EXPECT_EQ(a.xp, expected.xp_a);
      EXPECT_EQ(b.xp, expected.xp_b);
      ++compared;
    }
  }
  EXPECT_GE(compared, 6);
}

// Every refusal of the fight's vocabulary has its code and leaves the state and the log as they were.
TEST(HostedFight, RefusalsKeepStateAndLog) {
  AtCombat running(5, 3);
  ASSERT_TRUE(running.ready());
  ASSERT_TRUE(running.model.start_fight(0, 1).ok());
  ASSERT_FALSE(running.model.fight()->over());

  AtCombat ended(5, 3);
  ASSERT_TRUE(ended.model.start_fight(0, 1).ok());
  HostedDuel::play_fight(ended.model, ended.fighters, 500);
  ASSERT_TRUE(ended.model.fight()->over());

  AtCombat unstarted(5, 3);

  auto to_move = [](const MatchModel& m) { return m.fight()->seat_on(m.fight()->side_to_move()); };
  auto waiting = [&](const MatchModel& m) { return 1 - to_move(m); };
  auto a_unit_of = [](const MatchModel& m, int seat) {
    const int side = m.fight()->side_of(seat);
    const std::vector<const CombatUnit*> units = std::as_const(m.fight()->state).living_units(side);
    return units.empty() ? -1 : units.front()->uid;
  };
  auto owner_record = [](CommandKind kind, int seat) {
    Command c;
    c.kind = kind;
    c.seat = seat;
    return c;
  };
  const Dict enemy_hero_of_0 = CombatAction::target_hero(1).to_dict();

  struct Case {
    const char* name;
    AtCombat* at;
    std::function<Outcome(MatchModel&)> give;
    MatchError error;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"a time-out asked by the seat to move", &running,
       [&](MatchModel& m) { return m.apply(owner_record(CommandKind::FIGHT_TIMEOUT, to_move(m))); },
       MatchError::SERVER_ONLY, "server_only"},
      {"a time-out asked by the waiting seat", &running,
       [&](MatchModel& m) { return m.apply(owner_record(CommandKind::FIGHT_TIMEOUT, waiting(m))); },
       MatchError::SERVER_ONLY, "server_only"},
      {"the clock advanced by a seat", &running,
       [&](MatchModel& m) {
         Command c = owner_record(CommandKind::FIGHT_CLOCK, to_move(m));
         c.index = 5000;
         return m.apply(c);
       },
       MatchError::SERVER_ONLY, "server_only"},
      {"a fight started by a seat", &unstarted,
       [&](MatchModel& m) {
         Command c = owner_record(CommandKind::FIGHT_START, 0);
         c.slot = 0;
         c.target = 1;
         return m.apply(c);
       },
       MatchError::SERVER_ONLY, "server_only"},
      {"a strike out of turn", &running,
       [&](MatchModel& m) {
         const int seat = waiting(m);
         return m.apply(Command::fight_attack(seat, a_unit_of(m, seat),
                                              CombatAction::target_hero(m.fight()->side_of(to_move(m))).to_dict()));
       },
       MatchError::NOT_YOUR_TURN, "not_your_turn"},
      {"an end of turn out of turn", &running, [&](MatchModel& m) { return m.apply(Command::fight_end_turn(waiting(m))); },
       MatchError::NOT_YOUR_TURN, "not_your_turn"},
      {"a move of a seat not in the fight", &running, [&](MatchModel& m) { return m.apply(Command::fight_end_turn(7)); },
       MatchError::UNKNOWN_SEAT, "unknown_seat"},
      {"a strike with the other side's unit", &running,
       [&](MatchModel& m) {
         return m.apply(Command::fight_attack(to_move(m), a_unit_of(m, waiting(m)), enemy_hero_of_0));
       },
       MatchError::FIGHT_REFUSED, "fight_refused"},
      {"a skill the hero does not have", &running,
       [&](MatchModel& m) { return m.apply(Command::fight_skill(to_move(m), "no_such_skill", Dict::object())); },
       MatchError::UNKNOWN_SKILL, "invalid_skill"},
      {"a strike after the fight ended", &ended,
       [&](MatchModel& m) { return m.apply(Command::fight_attack(0, a_unit_of(m, 0), enemy_hero_of_0)); },
       MatchError::FIGHT_OVER, "combat_over"},
      {"an end of turn after the fight ended", &ended, [&](MatchModel& m) { return m.apply(Command::fight_end_turn(1)); },
       MatchError::FIGHT_OVER, "combat_over"},
      {"the owner's time-out after the fight ended", &ended, [&](MatchModel& m) { return m.fight_timeout(); },
       MatchError::FIGHT_OVER, "combat_over"},
      {"the owner's clock after the fight ended", &ended, [&](MatchModel& m) { return m.fight_clock(100); },
       MatchError::FIGHT_OVER, "combat_over"},
      {"a strike before any fight", &unstarted, [&](MatchModel& m) { return m.apply(Command::fight_end_turn(0)); },
       MatchError::NO_FIGHT, "no_fight"},
      {"the owner's time-out before any fight", &unstarted, [&](MatchModel& m) { return m.fight_timeout(); },
       MatchError::NO_FIGHT, "no_fight"},
      {"a second fight in the round", &running, [&](MatchModel& m) { return m.start_fight(0, 1); },
       MatchError::FIGHT_RUNNING, "fight_running"},
      {"a settlement while the fight runs", &running, [&](MatchModel& m) { return m.settle(RoundSettlement{}); },
       MatchError::FIGHT_RUNNING, "fight_running"},
      {"the next round while the fight runs", &running, [&](MatchModel& m) { return m.open_round(); },
       MatchError::FIGHT_RUNNING, "fight_running"},
      {"the next round before the fight is settled", &ended, [&](MatchModel& m) { return m.open_round(); },
       MatchError::FIGHT_RUNNING, "fight_running"},
      {"a fight of a seat against itself", &unstarted, [&](MatchModel& m) { return m.start_fight(1, 1); },
       MatchError::BAD_COMMAND, "bad_command"},
      {"a negative clock", &running, [&](MatchModel& m) { return m.fight_clock(-5); }, MatchError::BAD_COMMAND,
       "bad_command"},
  };
  for (const Case& c : cases) {
    MatchModel& m = c.at->model;
    const std::string before = m.state_fingerprint();
    const size_t log_size = m.log().size();
    const std::string log_sha = m.log_sha256();
    const Outcome out = c.give(m);
    EXPECT_EQ(out.error, c.error) << c.name << ": " << error_code(out.error);
    EXPECT_STREQ(error_code(out.error), c.code) << c.name;
    EXPECT_TRUE(out.events.empty() && out.combat_events.empty()) << c.name;
    EXPECT_EQ(m.state_fingerprint(), before) << c.name;
    EXPECT_EQ(m.log().size(), log_size) << c.name;
    EXPECT_EQ(m.log_sha256(), log_sha) << c.name;
  }
  // The fight's rules say why they refused a strike.
  MatchModel& m = running.model;
  const Outcome wrong = m.apply(Command::fight_attack(to_move(m), a_unit_of(m, waiting(m)), enemy_hero_of_0));
  EXPECT_FALSE(wrong.detail.empty());
}

TEST(HostedFight, EveryNewErrorHasItsOwnCode) {
  std::set<std::string> codes;
  for (int e = static_cast<int>(MatchError::UNKNOWN_SEAT); e <= static_cast<int>(MatchError::SERVER_ONLY); ++e) {
    const std::string code = error_code(static_cast<MatchError>(e));
    EXPECT_FALSE(code.empty()) << e;
    EXPECT_TRUE(codes.insert(code).second) << code << " names two errors";
  }
  for (CommandKind k : {CommandKind::FIGHT_ATTACK, CommandKind::FIGHT_SKILL, CommandKind::FIGHT_END_TURN,
                        CommandKind::FIGHT_START, CommandKind::FIGHT_CLOCK, CommandKind::FIGHT_TIMEOUT})
    EXPECT_EQ(command_kind_named(command_name(k)), k) << command_name(k);
}

// The action timer runs only on the owner's clock; a move charges the bank
// what its turn used, a time-out the whole turn; the banks come from the
// match's clock rules.
TEST(HostedFight, TheClockIsTheOwnersAndTheBanksTheMatchs) {
  MatchSetup slow = hosted_setup(5);
  slow.fight_clock = CombatTimers{3.0, 1.0};
  AtCombat at(5, 3, slow);
  ASSERT_TRUE(at.ready());
  MatchModel& m = at.model;
  const Outcome started = m.start_fight(0, 1);
  ASSERT_TRUE(started.ok());
  const MatchFight& f = *m.fight();
  for (int side : {0, 1}) {
    int strikes = 0;
    std::as_const(f.state).for_each_living(side, [&](const CombatUnit& u) {
      if (u.can_strike()) strikes += u.attacks_left;
    });
    EXPECT_DOUBLE_EQ(f.state.time_bank[static_cast<size_t>(side)], strikes * 3.0 + 1.0) << side;
  }
  ASSERT_FALSE(f.over());
  // The first turn's limit is announced with the seat to move.
  bool announced = false;
  for (const MatchEvent& e : started.events)
    if (e.kind == MatchEventKind::FIGHT_TURN) announced = e.seat == f.seat_on(f.side_to_move()) && e.value == f.turn_limit_ms();
  EXPECT_TRUE(announced);

  const int side = f.side_to_move();
  const double bank = f.state.time_bank[static_cast<size_t>(side)];
  ASSERT_TRUE(m.fight_clock(400).ok());
  EXPECT_EQ(f.turn_used_ms(), 400);
  EXPECT_FALSE(f.time_up());
  // The time runs up once, and never past the limit.
  const Outcome up = m.fight_clock(f.turn_limit_ms());
  ASSERT_EQ(up.events.size(), 1u);
  EXPECT_EQ(up.events[0].kind, MatchEventKind::FIGHT_TIME_UP);
  EXPECT_TRUE(f.time_up());
  EXPECT_EQ(f.turn_used_ms(), f.turn_limit_ms());
  EXPECT_TRUE(m.fight_clock(1000).events.empty());
  const int limit_ms = f.turn_limit_ms();
  ASSERT_TRUE(m.fight_timeout().ok());
  EXPECT_NEAR(f.state.time_bank[static_cast<size_t>(side)], std::max(0.0, bank - limit_ms / 1000.0), 1e-9);
  EXPECT_EQ(f.turn_used_ms(), 0);
}

// The fight's result settles its seats from the fight itself, and only once:
// the settlement's own values for them are not taken.
TEST(HostedFight, TheFightsOwnResultSettlesItsSeatsOnce) {
  int settled = 0;
  for (uint64_t seed : {5u, 9u, 13u}) {
    AtCombat at(seed, 4);
    if (!at.ready()) continue;
    MatchModel& m = at.model;
    FightLog log;
    log.take(m.start_fight(0, 1));
    HostedDuel::play_fight(m, at.fighters, 500);
    ASSERT_TRUE(m.fight()->over());
    const CombatState end = m.fight()->state;
    // A result names only what the fight changed, as a screen's record did.
    for (int s : {0, 1}) {
      const SeatState& seat = m.seat(s);
      const SeatFightResult r = m.fight()->result_of(s, seat);
      const size_t i = static_cast<size_t>(s);
      EXPECT_EQ(r.gold, end.gold[i] == seat.economy.gold ? -1 : end.gold[i]) << s;
      EXPECT_EQ(r.hero_max_hp, end.hero_max_hp[i] == seat.hero.max_hp() ? 0 : end.hero_max_hp[i]) << s;
      EXPECT_EQ(r.tally.empty(), SeatTally::from_dict(end.get_tally(s)) == seat.economy.tally) << s;
      EXPECT_TRUE(r.upgrade_cost == -1 || r.upgrade_cost != seat.economy.upgrade_cost) << s;
    }
    const int total_xp_before[2] = {m.seat(0).hero.xp_earned, m.seat(1).hero.xp_earned};
    const int64_t kills[2] = {m.fight()->result_of(0, m.seat(0)).xp, m.fight()->result_of(1, m.seat(1)).xp};

    RoundSettlement forged;
    SeatFightResult lie;
    lie.seat = 0;
    lie.hero_hp = 1;
    lie.xp = 999;
    lie.gold = 99;
    forged.results.push_back(lie);
    ASSERT_TRUE(m.settle(forged).ok());
    for (int s : {0, 1}) {
      const SeatState& seat = m.seat(s);
      EXPECT_EQ(seat.hero.hp, std::clamp(end.hero_hp[static_cast<size_t>(s)], 0, seat.hero.max_hp())) << s;
      EXPECT_EQ(seat.hero.xp_earned, total_xp_before[s] + kills[s]) << s;
      EXPECT_EQ(seat.economy.gold, std::max(0, end.gold[static_cast<size_t>(s)])) << s;
      EXPECT_EQ(seat.unit_count(), static_cast<int>(end.living_units(s).size())) << s;
      for (const CombatUnit& u : seat.board) EXPECT_FALSE(u.instance_key.empty());
    }
    EXPECT_EQ(m.fight(), nullptr);
    // A second settlement of the round finds no fight to take again.
    const std::string after = m.state_fingerprint();
    ASSERT_TRUE(m.settle(RoundSettlement{}).ok());
    EXPECT_EQ(m.state_fingerprint(), after);
    ++settled;
  }
  EXPECT_GE(settled, 2);
}

// The experience of the hosted fight is the kills of its events, counted once.
TEST(HostedFight, KillExperienceIsTheEventsBounties) {
  AtCombat at(23, 5);
  ASSERT_TRUE(at.ready());
  MatchModel& m = at.model;
  std::vector<Dict> events;
  Outcome started = m.start_fight(0, 1);
  events = started.combat_events;
  DetRng rng(7);
  for (int i = 0; i < 500 && !m.fight()->over(); ++i) {
    const MatchFight& f = *m.fight();
    FightSeatPlayer& p = at.fighters[static_cast<size_t>(f.seat_on(f.side_to_move()))];
    Outcome moved = p.play_move(rng);
    if (!moved.ok()) moved = m.fight_timeout();
    events.insert(events.end(), moved.combat_events.begin(), moved.combat_events.end());
  }
  ASSERT_TRUE(m.fight()->over());
  int64_t xp[2] = {0, 0};
  bool ending = false;
  for (const Dict& e : events) {
    const std::string type = dict_str(e, "type", "");
    if (type == CombatEvent::COMBAT_ENDING) ending = true;
    if (ending || (type != CombatEvent::UNIT_DIED && type != CombatEvent::CREATURES_LOST)) continue;
    xp[1 - dict_int(e, "side", 0)] += dict_int(e, "xp_bounty", 0);
  }
  EXPECT_EQ(m.fight()->result_of(0, m.seat(0)).xp, xp[0]);
  EXPECT_EQ(m.fight()->result_of(1, m.seat(1)).xp, xp[1]);
}

// A copied match fights on its own copy of the fight.
TEST(HostedFight, ACopiedMatchFightsOnItsOwnFight) {
  AtCombat at(9, 3);
  ASSERT_TRUE(at.ready());
  ASSERT_TRUE(at.model.start_fight(0, 1).ok());
  MatchModel copy = at.model;
  const std::string before = at.model.state_fingerprint();
  EXPECT_EQ(copy.state_fingerprint(), before);
  ASSERT_TRUE(copy.fight_timeout().ok());
  EXPECT_NE(copy.state_fingerprint(), before);
  EXPECT_EQ(at.model.state_fingerprint(), before);
}

// Whole duels whose fights all go through the fight commands replay from
// their seed and log to the same state, the fights included.
TEST(HostedDuelReplay, AWholeDuelReplaysFromItsSeedAndLog) {
  for (uint64_t seed : {2024u, 77u, 4242u}) {
    HostedDuel::Options o;
    o.seed = seed;
    o.difficulties = {"normal", "hard"};
    HostedDuel duel(o, catalogs());
    duel.run();
    const MatchModel& original = duel.model();
    ASSERT_TRUE(original.game_over()) << seed;
    EXPECT_GT(duel.fights(), 1) << seed;
    EXPECT_EQ(duel.refused_moves(), 0) << seed;
    size_t fight_moves = 0;
    for (const Command& c : original.log())
      if (c.kind == CommandKind::FIGHT_ATTACK || c.kind == CommandKind::FIGHT_SKILL) ++fight_moves;
    EXPECT_GT(fight_moves, 4u) << seed;

    MatchModel first(original.setup(), catalogs(), FightResolver{});
    MatchModel second(original.setup(), catalogs(), FightResolver{});
    for (size_t i = 0; i < original.log().size(); ++i) {
      const Command& record = original.log()[i];
      const Outcome a = first.replay(record);
      const Outcome b = second.replay(record);
      ASSERT_TRUE(a.ok()) << seed << " record " << i << " " << command_name(record.kind) << ": " << error_code(a.error);
      ASSERT_EQ(a.events, b.events) << seed << " record " << i;
      ASSERT_EQ(a.combat_events, b.combat_events) << seed << " record " << i;
    }
    EXPECT_EQ(first.state_fingerprint(), original.state_fingerprint()) << seed;
    EXPECT_EQ(second.state_fingerprint(), original.state_fingerprint()) << seed;
    EXPECT_EQ(first.log_sha256(), original.log_sha256()) << seed;
  }
}

TEST(HostedDuelReplay, SameSeedSameDuel) {
  HostedDuel::Options o;
  o.seed = 31;
  HostedDuel a(o, catalogs());
  HostedDuel b(o, catalogs());
  a.run();
  b.run();
  EXPECT_EQ(a.model().state_fingerprint(), b.model().state_fingerprint());
  EXPECT_EQ(a.model().log_sha256(), b.model().log_sha256());
}

// A royale hosts a live fight for each pair a client fights: two fights of
// four seats run side by side, each moved by its own seats' commands and the
// owner's records that name it, each settling its own seats; a seat already
// fighting starts no second fight, and the log replays both.
TEST(HostedFights, TwoPairsFightSideBySideAndReplay) {
  MatchSetup setup;
  setup.seed = 515;
  setup.external_fights = true;
  setup.seats = {SeatSetup{"A", "humans", ""}, SeatSetup{"B", "", ""}, SeatSetup{"C", "", ""}, SeatSetup{"D", "", ""}};
  MatchModel model(setup, catalogs(), FightResolver{});
  std::vector<BotSeatPlayer> buyers;
  for (int i = 0; i < 4; ++i) buyers.emplace_back(SeatPort(model, i, SeatSight::BOT), "normal");
  for (BotSeatPlayer& b : buyers) b.play_turn();
  ASSERT_EQ(model.state().phase, MatchPhase::COMBAT);

  FightSides second;
  second.host_plays = {false, true};  // seat 3's side is the owner's, as a royale room plays a bot
  ASSERT_TRUE(model.start_fight(0, 1).ok());
  EXPECT_EQ(model.start_fight(1, 2).error, MatchError::FIGHT_RUNNING);
  ASSERT_TRUE(model.start_fight(2, 3, 99, second).ok());
  ASSERT_EQ(model.fight_count(), 2);
  EXPECT_EQ(model.fight_index_of(0), 0);
  EXPECT_EQ(model.fight_index_of(3), 1);
  EXPECT_EQ(model.fight_of(2), model.fight_at(1));
  // Each seat's view shows the board of its own opponent only.
  const SeatView view = SeatView::of(model, 2);
  for (const RivalSeatView& r : view.rivals) EXPECT_EQ(r.board.has_value(), r.index == 3) << r.index;
  // The settlement waits for both.
  EXPECT_EQ(model.settle(RoundSettlement{}).error, MatchError::FIGHT_RUNNING);

  // The second fight's clock is its own.
  const int used_first = model.fight_at(0)->turn_used_ms();
  ASSERT_TRUE(model.fight_clock(300, 1).ok());
  EXPECT_EQ(model.fight_at(0)->turn_used_ms(), used_first);
  EXPECT_EQ(model.fight_at(1)->turn_used_ms(), 300);

  std::vector<FightSeatPlayer> fighters;
  for (int i = 0; i < 4; ++i) fighters.emplace_back(SeatPort(model, i, SeatSight::BOT), "normal");
  for (int guard = 0; guard < 2000; ++guard) {
    bool moved = false;
    for (int f = 0; f < model.fight_count(); ++f) {
      const MatchFight* fight = model.fight_at(f);
      if (fight->over()) continue;
      moved = true;
      const int side = fight->side_to_move();
      const int seat = fight->seat_on(side);
      if (fight->host_plays(side)) {
        const std::optional<CombatAction> move = FightRun::bot_move(
            fight->state, side, fight->seed, static_cast<int64_t>(fight->moves().size()), "normal", 0);
        if (!move || !model.fight_host_move(*move, f).ok()) {
          ASSERT_TRUE(model.fight_timeout(f).ok());
        }
        continue;
      }
      DetRng rng(RoyaleFightSim::ai_step_seed(fight->seed, static_cast<int64_t>(fight->moves().size())));
      if (!fighters[static_cast<size_t>(seat)].play_move(rng).ok()) {
        ASSERT_TRUE(model.fight_timeout(f).ok());
      }
    }
    if (!moved) break;
  }
  ASSERT_TRUE(model.fight_at(0)->over());
  ASSERT_TRUE(model.fight_at(1)->over());
  const int hp0 = model.fight_at(0)->state.hero_hp[0], hp2 = model.fight_at(1)->state.hero_hp[0];
  ASSERT_TRUE(model.settle(RoundSettlement{}).ok());
  EXPECT_EQ(model.fight_count(), 0);
  EXPECT_EQ(model.seat(0).hero.hp, std::max(0, hp0));
  EXPECT_EQ(model.seat(2).hero.hp, std::max(0, hp2));
  bool named = false;
  for (const Command& c : model.log()) named = named || (c.by_owner() && c.slot == 1);
  EXPECT_TRUE(named);  // the second fight's owner records name it

  MatchModel again(setup, catalogs(), FightResolver{});
  for (const Command& c : model.log()) ASSERT_TRUE(again.replay(c).ok()) << command_name(c.kind);
  EXPECT_EQ(again.state_fingerprint(), model.state_fingerprint());
}
