// The host, the seat ports and the views: a port gives only its seat's
// commands, the model reads what a move means, a dry run answers as the
// command would be answered, and a view shows a seat only what it may see.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "match_model_support.h"
#include "model/bots/bot_seat_player.h"
#include "model/bots/fight_seat_player.h"
#include "model/bots/hosted_duel.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/elemental_fusion.h"
#include "model/match/match_fight.h"
#include "model/match/match_host.h"
#include "model/match/tavern/buy_board_ops.h"

namespace {

using namespace match_test;

// The fixed board of the refusal and move cases: an elemental pair, an ally
// and a card that takes allies, two unique copies, two plain copies.
const std::vector<std::string> BOARD = {"card_7001",          "card_7002",          "card_evo_larva",
                                        "card_evo_chimera",   "card_hum_high_king", "card_hum_high_king",
                                        "card_hum_militia",   "card_hum_militia"};

MatchSetup board_duel(uint64_t seed) {
  MatchSetup setup = duel(seed);
  setup.seats[0].board = BOARD;
  return setup;
}

// A unit card of the top tier, as a forged fusion names it.
std::string top_tier_card() {
  for (const CardPtr& c : catalogs().cards->all_cards())
    if (c && c->tier >= 6 && !c->is_consumable && ElementalFusion::elements_of(c->id).empty()) return c->id;
  return "";
}

Command owner_record(CommandKind kind, int seat) {
  Command c;
  c.kind = kind;
  c.seat = seat;
  return c;
}

// Every key path of a dictionary with its value: "seats/1/hero/hp" -> 100.
void flatten(const Dict& d, const std::string& at, std::map<std::string, Dict>& out) {
  if (d.is_object() && !d.empty()) {
    for (auto it = d.begin(); it != d.end(); ++it) flatten(it.value(), at.empty() ? it.key() : at + "/" + it.key(), out);
  } else if (d.is_array() && !d.empty()) {
    for (size_t i = 0; i < d.size(); ++i) flatten(d[i], at + "/" + std::to_string(i), out);
  } else {
    out[at] = d;
  }
}

std::map<std::string, Dict> paths(const Dict& d) {
  std::map<std::string, Dict> out;
  flatten(d, "", out);
  return out;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }


// The fields of another seat every seat sees across the table.
const std::set<std::string>& public_fields() {
  // What the rosters show of every seat: its faction and hero level among them.
  static const std::set<std::string> fields = {"index",          "name",        "alive",   "placement", "faction",
                                               "economy/tavern_tier", "hero/hero_id", "hero/hp", "hero/max_hp",
                                               "hero/level"};
  return fields;
}

// Diffs one seat's view against the full state (the hosted fight included):
// every value it shows is the state's; its own seat is whole but for the
// streams; of the others only the public fields, and the board of the
// opponent of the round's hosted fight, which the fight reveals to it alone.
// Nothing of the seed, the pool, the streams or the fight's own state.
void diff_view(const MatchHost& host, int s, const std::string& when) {
  Dict full = host.model().state().to_dict();
  if (const MatchFight* f = host.model().fight()) full["fight"] = f->to_dict();
  const std::map<std::string, Dict> state = paths(full);
  const SeatView view = host.view_for(s);
  ASSERT_EQ(view.seat, s);
  const std::map<std::string, Dict> shown = paths(view.to_dict());
  const std::string own = "seats/" + std::to_string(s) + "/";
  const MatchFight* fight = host.model().fight();
  const int opponent = fight && fight->side_of(s) >= 0 ? fight->seat_on(1 - fight->side_of(s)) : -1;
  const std::string revealed = "seats/" + std::to_string(opponent) + "/board";
  for (const auto& [path, value] : shown) {
    if (path == "seat" || starts_with(path, "choice") || starts_with(path, "quotes")) continue;
    const auto it = state.find(path);
    ASSERT_NE(it, state.end()) << when << ", seat " << s << " sees " << path << " the state does not hold";
    EXPECT_EQ(it->second, value) << when << ", seat " << s << ": " << path;
    EXPECT_FALSE(starts_with(path, "seed") || starts_with(path, "pool") || starts_with(path, "fight") ||
                 path.find("/rng") != std::string::npos)
        << when << ", seat " << s << " sees " << path;
    if (starts_with(path, "seats/") && !starts_with(path, own)) {
      const std::string field = path.substr(path.find('/', 6) + 1);
      EXPECT_TRUE(public_fields().count(field) || (opponent >= 0 && (path == revealed || starts_with(path, revealed + "/"))))
          << when << ", seat " << s << " sees " << path;
    }
  }
  // The own seat is shown whole, but for its streams; the opponent's board whole once revealed.
  for (const auto& [path, value] : state) {
    const bool mine = starts_with(path, own) && !starts_with(path, own + "rng");
    const bool theirs = opponent >= 0 && (path == revealed || starts_with(path, revealed + "/"));
    if (mine || theirs) {
      EXPECT_TRUE(shown.count(path)) << when << ", seat " << s << " misses " << path;
    }
  }
  // The choice it owes is its own.
  EXPECT_EQ(view.own.pending.has_value(), host.model().seat(s).pending.has_value()) << when;
}
}  // namespace

// ------------------------------------------------------------------ refusals

namespace {

// A hosted duel of bots brought to its third round's fight, the fight
// started by the host; played to its end when `to_the_end`.
struct FightingHost {
  MatchHost host;
  FightingHost(uint64_t seed, bool to_the_end) : host(hosted(seed), catalogs(), FightResolver{}) {
    const MatchModel& m = host.model();
    std::vector<BotSeatPlayer> buyers{BotSeatPlayer(host.bot_port(0)), BotSeatPlayer(host.bot_port(1))};
    std::vector<FightSeatPlayer> fighters{FightSeatPlayer(host.bot_port(0)), FightSeatPlayer(host.bot_port(1))};
    while (!m.game_over()) {
      for (BotSeatPlayer& b : buyers) b.play_turn();
      if (m.state().round >= 3) break;
      EXPECT_TRUE(host.start_fight(0, 1).ok());
      HostedDuel::play_fight(host, fighters, 500);
      EXPECT_TRUE(host.settle(RoundSettlement{}).ok());
      EXPECT_TRUE(host.open_round().ok());
    }
    EXPECT_EQ(m.state().phase, MatchPhase::COMBAT);
    EXPECT_TRUE(host.start_fight(0, 1).ok());
    if (to_the_end) HostedDuel::play_fight(host, fighters, 500);
    EXPECT_NE(m.fight(), nullptr);
    EXPECT_EQ(m.fight() && m.fight()->over(), to_the_end);
  }
  static MatchSetup hosted(uint64_t seed) {
    MatchSetup setup = duel(seed);
    setup.external_fights = true;
    return setup;
  }
  int to_move() const { return host.model().fight()->seat_on(host.model().fight()->side_to_move()); }
  int waiting() const { return 1 - to_move(); }
  // The uid of one of the seat's living units in the fight.
  int unit_of(int seat) const {
    const MatchFight& f = *host.model().fight();
    const std::vector<const CombatUnit*> units = f.state.living_units(f.side_of(seat));
    return units.empty() ? -1 : units.front()->uid;
  }
  Dict hero_of(int seat) const { return CombatAction::target_hero(host.model().fight()->side_of(seat)).to_dict(); }
};

// A royale's live fight on its model: the fight records' opening, the move
// cap, the opponent (or a ghost) on side 1 played by the host. Brought to
// the opponent's move, or played to its end.
struct RoyaleFightHost {
  MatchHost host;
  RoyaleFightHost(uint64_t seed, bool ghost, bool to_the_end) : host(royale_like(seed), catalogs(), FightResolver{}) {
    const MatchModel& m = host.model();
    for (int seat : {0, 1}) BotSeatPlayer(host.bot_port(seat)).play_turn();
    EXPECT_EQ(m.state().phase, MatchPhase::COMBAT);
    FightSides sides;
    sides.ghost_b = ghost;
    sides.host_plays = {false, true};
    EXPECT_TRUE(host.start_fight(0, 1, -1, sides).ok());
    for (int i = 0; i < 2000 && m.fight() && !m.fight()->over(); ++i) {
      const bool players_move = m.fight()->side_to_move() == CombatState::SIDE_A;
      if (!to_the_end && !players_move) break;
      if (players_move && !to_the_end) host.port(0).apply(Command::fight_end_turn(0));
      else host.fight_timeout();  // a random strike for whichever side moves
    }
    EXPECT_EQ(m.fight() && m.fight()->over(), to_the_end);
  }
  static MatchSetup royale_like(uint64_t seed) {
    MatchSetup setup = duel(seed);
    setup.external_fights = true;
    setup.record_fights = true;
    setup.fight_move_cap = 400;
    return setup;
  }
  int unit_of(int side) const {
    const std::vector<const CombatUnit*> units = host.model().fight()->state.living_units(side);
    return units.empty() ? -1 : units.front()->uid;
  }
  Dict hero_of(int side) const { return CombatAction::target_hero(side).to_dict(); }
};

// The royale fights of the refusal table: the opponent to move, a ghost to move, and one played out.
struct RoyaleFightRefusals {
  RoyaleFightHost opponent{41, false, false};
  RoyaleFightHost ghost{41, true, false};
  RoyaleFightHost ended{41, false, true};
};

}  // namespace

// Every refusal of the host and the ports, as one table: the forged joins,
// another seat's command, the owner's operations and the fight's clock
// through a port, a fight move out of turn or after the fight ended, in a
// duel's fight and in a royale's live fight (whose opponent the host plays). Each is
// answered with its code by the dry run and by apply alike, and the state
// (the hosted fight included) and the log stay as they were.
TEST(MatchHostRefusals, EachRefusalHasItsCodeAndChangesNothing) {
  MatchHost host(board_duel(41), catalogs(), scripted());
  ASSERT_EQ(host.model().seat(0).unit_count(), CombatState::DEFAULT_SLOTS);
  const std::string fused = ElementalFusion::result_id_for_cards("card_7001", "card_7002");
  const std::string forged = top_tier_card();
  ASSERT_FALSE(fused.empty());
  ASSERT_FALSE(forged.empty());
  ASSERT_TRUE(host.model().card(forged));
  // Another recipe's result: a card the catalogue has, but not what this pair makes.
  const std::string other_recipe = ElementalFusion::result_id_for_cards("card_7001", "card_7003");
  ASSERT_FALSE(other_recipe.empty());
  ASSERT_NE(other_recipe, fused);
  ASSERT_TRUE(host.model().card(other_recipe));

  FightingHost running(41, false);
  FightingHost ended(41, true);
  ASSERT_TRUE(running.host.model().fight() && !running.host.model().fight()->over());
  ASSERT_TRUE(ended.host.model().fight() && ended.host.model().fight()->over());
  const int mover = running.to_move();
  const int idle = running.waiting();
  Command clock = owner_record(CommandKind::FIGHT_CLOCK, mover);
  clock.index = 5000;
  Command start = owner_record(CommandKind::FIGHT_START, 0);
  start.slot = 0;
  start.target = 1;

  struct Case {
    const char* name;
    MatchHost* at;
    int port;
    Command command;
    MatchError error;
    const char* code;
  };
  MatchHost* board = &host;
  MatchHost* live = &running.host;
  MatchHost* over = &ended.host;
  RoyaleFightRefusals royale;
  const std::vector<Case> cases = {
      {"a forged fusion result of the top tier", board, 0, Command::pair(CommandKind::FUSE, 0, 0, 1, forged),
       MatchError::CANNOT_JOIN, "cannot_join"},
      {"another recipe's result for the pair", board, 0, Command::pair(CommandKind::FUSE, 0, 0, 1, other_recipe),
       MatchError::CANNOT_JOIN, "cannot_join"},
      {"a fusion of a pair no recipe joins", board, 0, Command::pair(CommandKind::FUSE, 0, 6, 3, fused),
       MatchError::CANNOT_JOIN, "cannot_join"},
      {"a merge of two different cards", board, 0, Command::pair(CommandKind::MERGE, 0, 0, 1), MatchError::CANNOT_JOIN,
       "cannot_join"},
      {"a move that merges unique copies", board, 0, Command::pair(CommandKind::MERGE, 0, 4, 5),
       MatchError::CANNOT_JOIN, "cannot_join"},
      {"a graft the ally cannot take", board, 0, Command::pair(CommandKind::GRAFT, 0, 6, 0), MatchError::CANNOT_JOIN,
       "cannot_join"},
      {"a move asked to fuse where nothing takes allies", board, 0, Command::move(0, 6, 0, true),
       MatchError::CANNOT_JOIN, "cannot_join"},
      {"a move from a slot off the board", board, 0, Command::move(0, 8, 1), MatchError::BAD_TARGET, "invalid_target"},
      {"a command for another seat", board, 0, Command::reroll(1), MatchError::WRONG_SEAT, "wrong_seat"},
      {"a move for another seat", board, 1, Command::move(0, 0, 1), MatchError::WRONG_SEAT, "wrong_seat"},
      {"a seat out of the match", board, 0, Command::reroll(7), MatchError::WRONG_SEAT, "wrong_seat"},
      {"a settlement through a port", board, 0, owner_record(CommandKind::SETTLE, 0), MatchError::OWNER_ONLY,
       "owner_only"},
      {"a round opened through a port", board, 1, owner_record(CommandKind::OPEN_ROUND, 1), MatchError::OWNER_ONLY,
       "owner_only"},
      {"the match closed through a port", board, 0, owner_record(CommandKind::CLOSE_MATCH, -1),
       MatchError::OWNER_ONLY, "owner_only"},
      {"a time-out asked by the seat to move", live, mover, owner_record(CommandKind::FIGHT_TIMEOUT, mover),
       MatchError::SERVER_ONLY, "server_only"},
      {"a time-out asked by the waiting seat", live, idle, owner_record(CommandKind::FIGHT_TIMEOUT, idle),
       MatchError::SERVER_ONLY, "server_only"},
      {"the fight's clock advanced by a seat", live, mover, clock, MatchError::SERVER_ONLY, "server_only"},
      {"a fight started by a seat", board, 0, start, MatchError::SERVER_ONLY, "server_only"},
      {"a strike out of turn", live, idle,
       Command::fight_attack(idle, running.unit_of(idle), running.hero_of(mover)), MatchError::NOT_YOUR_TURN,
       "not_your_turn"},
      {"an end of turn out of turn", live, idle, Command::fight_end_turn(idle), MatchError::NOT_YOUR_TURN,
       "not_your_turn"},
      {"a strike for the seat to move through the other's port", live, idle,
       Command::fight_attack(mover, running.unit_of(mover), running.hero_of(idle)), MatchError::WRONG_SEAT,
       "wrong_seat"},
      {"a strike with the other side's unit", live, mover,
       Command::fight_attack(mover, running.unit_of(idle), running.hero_of(idle)), MatchError::FIGHT_REFUSED,
       "fight_refused"},
      {"a combat skill the hero does not have", live, mover, Command::fight_skill(mover, "no_such_skill", Dict::object()),
       MatchError::UNKNOWN_SKILL, "invalid_skill"},
      {"a strike after the fight ended", over, 0, Command::fight_attack(0, ended.unit_of(0), ended.hero_of(1)),
       MatchError::FIGHT_OVER, "combat_over"},
      {"an end of turn after the fight ended", over, 1, Command::fight_end_turn(1), MatchError::FIGHT_OVER,
       "combat_over"},
      {"a combat move in the buy phase", board, 0, Command::fight_end_turn(0), MatchError::NO_FIGHT, "no_fight"},
      // A royale's live fight, its opponent played by the host.
      {"the royale opponent's strike through its own port", &royale.opponent.host, 1,
       Command::fight_attack(1, royale.opponent.unit_of(1), royale.opponent.hero_of(0)), MatchError::NOT_YOUR_TURN,
       "not_your_turn"},
      {"a ghost's end of turn through its seat's port", &royale.ghost.host, 1, Command::fight_end_turn(1),
       MatchError::NOT_YOUR_TURN, "not_your_turn"},
      {"the player's strike while the opponent moves", &royale.opponent.host, 0,
       Command::fight_attack(0, royale.opponent.unit_of(0), royale.opponent.hero_of(1)), MatchError::NOT_YOUR_TURN,
       "not_your_turn"},
      {"the opponent's strike through the player's port", &royale.opponent.host, 0,
       Command::fight_attack(1, royale.opponent.unit_of(1), royale.opponent.hero_of(0)), MatchError::WRONG_SEAT,
       "wrong_seat"},
      {"a time-out asked by the royale's player", &royale.opponent.host, 0,
       owner_record(CommandKind::FIGHT_TIMEOUT, 0), MatchError::SERVER_ONLY, "server_only"},
      {"the host's move asked by a seat", &royale.opponent.host, 1, owner_record(CommandKind::FIGHT_HOST_MOVE, 1),
       MatchError::SERVER_ONLY, "server_only"},
      {"the player's end of turn after the royale's fight ended", &royale.ended.host, 0, Command::fight_end_turn(0),
       MatchError::FIGHT_OVER, "combat_over"},
  };
  for (const Case& c : cases) {
    MatchHost& at = *c.at;
    SeatPort port = at.port(c.port);
    const std::string before = at.model().state_fingerprint();
    const std::string log_before = at.model().log_sha256();
    const size_t logged = at.model().log().size();
    EXPECT_EQ(port.check(c.command), c.error) << c.name << ": " << error_code(port.check(c.command));
    EXPECT_EQ(at.model().state_fingerprint(), before) << c.name << " (the dry run)";
    const Outcome out = port.apply(c.command);
    EXPECT_EQ(out.error, c.error) << c.name << ": " << error_code(out.error);
    EXPECT_STREQ(error_code(out.error), c.code) << c.name;
    EXPECT_TRUE(out.events.empty()) << c.name;
    EXPECT_TRUE(out.combat_events.empty()) << c.name;
    EXPECT_EQ(at.model().state_fingerprint(), before) << c.name;
    EXPECT_EQ(at.model().log().size(), logged) << c.name;
    EXPECT_EQ(at.model().log_sha256(), log_before) << c.name;
  }
  // The host's own moves in the royale's fight: only for the side it plays,
  // only strikes and ends of turns, and none once the fight is over.
  struct HostCase {
    const char* name;
    MatchHost* at;
    CombatAction action;
    MatchError error;
  };
  const std::vector<HostCase> host_cases = {
      {"a host move for the player's side", &royale.opponent.host, CombatAction::end_turn(CombatState::SIDE_A),
       MatchError::NOT_YOUR_TURN},
      {"a host move in a fight whose sides the seats play", live, CombatAction::end_turn(running.host.model().fight()->side_to_move()),
       MatchError::NOT_YOUR_TURN},
      {"a time-out given as the host's move", &royale.opponent.host, CombatAction::timeout(CombatState::SIDE_B),
       MatchError::BAD_COMMAND},
      {"a host move after the fight ended", &royale.ended.host, CombatAction::end_turn(CombatState::SIDE_B),
       MatchError::FIGHT_OVER},
  };
  for (const HostCase& c : host_cases) {
    const std::string before = c.at->model().state_fingerprint();
    const std::string log_before = c.at->model().log_sha256();
    const Outcome out = c.at->fight_host_move(c.action);
    EXPECT_EQ(out.error, c.error) << c.name << ": " << error_code(out.error);
    EXPECT_TRUE(out.combat_events.empty()) << c.name;
    EXPECT_EQ(c.at->model().state_fingerprint(), before) << c.name;
    EXPECT_EQ(c.at->model().log_sha256(), log_before) << c.name;
  }
  // The refused moves left both fights playable: the seat to move still moves.
  EXPECT_TRUE(running.host.port(mover).apply(Command::fight_end_turn(mover)).ok());
  EXPECT_TRUE(royale.opponent.host.fight_host_move(CombatAction::end_turn(CombatState::SIDE_B)).ok());
}

// The owner's operations are the host's: through it they are taken and logged.
TEST(MatchHostOwner, TheHostSettlesOpensAndClosesWhatNoPortMay) {
  MatchSetup setup = duel(42);
  setup.external_fights = true;
  MatchHost host(setup, catalogs(), scripted());
  ASSERT_TRUE(host.port(0).apply(Command::end_turn(0)).ok());
  ASSERT_TRUE(host.port(1).apply(Command::end_turn(1)).ok());
  ASSERT_EQ(host.model().state().phase, MatchPhase::COMBAT);
  RoundSettlement settlement;
  settlement.results.push_back(SeatFightResult{});
  settlement.results.back().seat = 1;
  settlement.results.back().hero_hp = host.model().seat(1).hero.hp - 5;
  Command through_port = owner_record(CommandKind::SETTLE, 0);
  through_port.data = settlement.to_dict();
  EXPECT_EQ(host.port(0).apply(through_port).error, MatchError::OWNER_ONLY);
  EXPECT_EQ(host.model().seat(1).hero.hp, host.model().seat(1).hero.max_hp());

  ASSERT_TRUE(host.settle(settlement).ok());
  EXPECT_EQ(host.model().seat(1).hero.hp, host.model().seat(1).hero.max_hp() - 5);
  ASSERT_TRUE(host.open_round().ok());
  EXPECT_EQ(host.model().state().phase, MatchPhase::BUY);
  EXPECT_EQ(host.model().state().round, 2);
  ASSERT_TRUE(host.close_match().ok());
  EXPECT_EQ(host.model().state().phase, MatchPhase::GAME_OVER);

  // The log holds the seats' commands and the host's records, and replays whole.
  MatchHost again(setup, catalogs(), scripted());
  for (const Command& record : host.model().log()) ASSERT_TRUE(again.replay(record).ok()) << command_name(record.kind);
  EXPECT_EQ(again.model().state().to_dict(), host.model().state().to_dict());
  EXPECT_EQ(again.model().log_sha256(), host.model().log_sha256());
}

// ------------------------------------------------------------------ the model decides

// A move names two slots and, where a choice exists, whether the fusion is
// wanted; the model reads the join from the board and the recipes, the log
// keeps the move as it was sent and replays to the same board.
TEST(MatchHostMoves, TheModelReadsWhatAMoveMeans) {
  const std::string fused = ElementalFusion::result_id_for_cards("card_7001", "card_7002");
  MatchHost probe(board_duel(43), catalogs(), scripted());
  const SeatState& seat = probe.model().seat(0);
  const CommandKind into = BuyBoardOps::can_graft(seat.unit_at(2), seat.unit_at(3)) ? CommandKind::GRAFT
                                                                                     : CommandKind::ABSORB;
  struct Case {
    const char* name;
    int from;
    int to;
    bool fusion;
    CommandKind kind;
    std::string result;
    int units_after;
  };
  const std::vector<Case> cases = {
      {"an elemental pair fuses into the recipe's card", 0, 1, false, CommandKind::FUSE, fused, 7},
      {"asked to fuse, the ally goes into the card that takes allies", 2, 3, true, into, "", 7},
      {"without the fusion the ally only swaps", 2, 3, false, CommandKind::SWAP, "", 8},
      {"unique copies swap instead of stacking", 4, 5, false, CommandKind::SWAP, "", 8},
      {"plain copies merge", 6, 7, false, CommandKind::MERGE, "", 7},
      {"two cards of no recipe swap", 6, 0, false, CommandKind::SWAP, "", 8},
  };
  for (const Case& c : cases) {
    MatchHost host(board_duel(43), catalogs(), scripted());
    SeatPort port = host.port(0);
    const MoveJoin join = port.move_join(c.from, c.to, c.fusion);
    EXPECT_EQ(join.error, MatchError::OK) << c.name;
    EXPECT_EQ(join.kind, c.kind) << c.name << ": " << command_name(join.kind);
    EXPECT_EQ(join.fused, c.result) << c.name;
    const Command move = Command::move(0, c.from, c.to, c.fusion);
    ASSERT_EQ(port.check(move), MatchError::OK) << c.name;
    const Outcome out = port.apply(move);
    ASSERT_TRUE(out.ok()) << c.name << ": " << error_code(out.error);
    EXPECT_EQ(host.model().seat(0).unit_count(), c.units_after) << c.name;
    if (!c.result.empty()) {
      EXPECT_EQ(host.model().seat(0).unit_at(c.to)->card_id, c.result) << c.name;
    }
    ASSERT_EQ(host.model().log().size(), 1u);
    EXPECT_EQ(host.model().log().back(), move) << c.name;

    // The same move sent as the join it meant leaves the same board.
    MatchHost old(board_duel(43), catalogs(), scripted());
    ASSERT_TRUE(old.port(0).apply(Command::pair(c.kind, 0, c.from, c.to, c.result)).ok()) << c.name;
    EXPECT_EQ(old.model().state().to_dict(), host.model().state().to_dict()) << c.name;
    // And the move replays from the log.
    MatchHost replayed(board_duel(43), catalogs(), scripted());
    ASSERT_TRUE(replayed.replay(move).ok()) << c.name;
    EXPECT_EQ(replayed.model().state().to_dict(), host.model().state().to_dict()) << c.name;
  }
  // Onto an empty slot a move only moves.
  MatchSetup spare = duel(43);
  spare.seats[0].board = {"card_hum_militia"};
  MatchHost host(spare, catalogs(), scripted());
  EXPECT_EQ(host.port(0).move_join(0, 5, false).kind, CommandKind::MOVE);
  ASSERT_TRUE(host.port(0).apply(Command::move(0, 0, 5)).ok());
  EXPECT_NE(host.model().seat(0).unit_at(5), nullptr);
  EXPECT_EQ(host.model().seat(0).unit_at(0), nullptr);
}

// ------------------------------------------------------------------ views

// At every phase of a scripted match (the draft, each buy phase as the bots
// buy, the fights, the end), each seat's view is a part of the full state:
// every value it shows is the state's, its own seat is whole but for the
// streams, and of the others only the name, the hero, its health, the tier
// and the place show. Nothing of the seed, the pool or the streams.
TEST(MatchHostViews, AViewShowsNoPrivateFieldAtAnyPhase) {
  MatchSetup setup = duel(44);
  setup.hero_draft = true;
  setup.seats.push_back(SeatSetup{"Third", "", ""});
  // The higher seat of a fight loses it, so the match ends with places given.
  MatchHost host(setup, catalogs(), scripted([](const MatchModel&, const FightRequest& request, FightReport& r) {
    const int side = request.seat_a > request.seat_b ? 0 : 1;
    r.hero_hp[side] = std::max(0, r.hero_hp[side] - 40);
    r.loser_side = side;
  }));
  std::set<std::string> phases_seen;
  int checks = 0;
  auto check_views = [&](const std::string& when) {
    phases_seen.insert(phase_name(host.model().state().phase));
    for (int s = 0; s < host.seat_count(); ++s) {
      diff_view(host, s, when);
      ++checks;
    }
  };

  check_views("the draft");
  ASSERT_EQ(host.model().state().phase, MatchPhase::HERO_SELECT);
  std::vector<std::unique_ptr<BotSeatPlayer>> bots;
  for (int s = 0; s < host.seat_count(); ++s) bots.push_back(std::make_unique<BotSeatPlayer>(host.bot_port(s), "hard"));
  for (auto& bot : bots) {
    bot->choose_hero();
    check_views("after a hero was chosen");
  }
  for (int round = 0; round < 30 && !host.model().game_over(); ++round) {
    check_views("a buy phase opened");
    for (auto& bot : bots) {
      bot->play_turn(false);
      check_views("after a bot's buys");
      if (host.model().seat(bot->seat_index()).alive && !host.model().game_over())
        host.port(bot->seat_index()).apply(Command::end_turn(bot->seat_index()));
      check_views("after a turn ended");
    }
  }
  EXPECT_TRUE(host.model().game_over());
  EXPECT_TRUE(phases_seen.count("hero_select"));
  EXPECT_TRUE(phases_seen.count("buy"));
  EXPECT_TRUE(phases_seen.count("game_over"));
  EXPECT_GT(checks, 0);

  // What a view leaves out is really in the state it was cut from.
  const std::map<std::string, Dict> state = paths(host.model().state().to_dict());
  EXPECT_TRUE(state.count("seed"));
  EXPECT_TRUE(state.count("seats/1/economy/gold"));
  EXPECT_TRUE(state.count("seats/1/rng/0"));
  const std::map<std::string, Dict> shown = paths(host.view_for(0).to_dict());
  EXPECT_FALSE(shown.count("seats/1/economy/gold"));
  EXPECT_TRUE(shown.count("seats/0/economy/gold"));
  EXPECT_TRUE(shown.count("seats/1/hero/hp"));
  EXPECT_EQ(host.view_for(7).seat, -1);
}

// A duel whose fights the model hosts, diffed at every phase and at every
// move of its fights: each fighting seat sees the other's board from the
// fight's start to the settlement, and never the fight's seed or streams.
TEST(MatchHostViews, AHostedFightRevealsTheOpponentsBoardOnly) {
  MatchSetup setup = duel(47);
  setup.external_fights = true;
  setup.seats.push_back(SeatSetup{"Third", "", ""});
  MatchHost host(setup, catalogs(), FightResolver{});
  const MatchModel& m = host.model();
  std::vector<BotSeatPlayer> buyers;
  std::vector<FightSeatPlayer> fighters;
  for (int s = 0; s < host.seat_count(); ++s) {
    buyers.emplace_back(host.bot_port(s));
    fighters.emplace_back(host.bot_port(s));
  }
  int fights_seen = 0;
  auto check_all = [&](const std::string& when) {
    for (int s = 0; s < host.seat_count(); ++s) diff_view(host, s, when);
  };
  for (int round = 1; round <= 4 && !m.game_over(); ++round) {
    check_all("round " + std::to_string(round) + " opened");
    for (BotSeatPlayer& b : buyers) {
      b.play_turn();
      check_all("after a buy turn");
    }
    ASSERT_EQ(m.state().phase, MatchPhase::COMBAT);
    // Seat 2 sits this round's fight out.
    for (int s = 0; s < host.seat_count(); ++s) EXPECT_FALSE(host.view_for(s).rivals[0].board.has_value());
    ASSERT_TRUE(host.start_fight(0, 1).ok());
    check_all("the fight started");
    EXPECT_TRUE(host.view_for(0).rivals[0].board.has_value());  // seat 1, seen by seat 0
    EXPECT_TRUE(host.view_for(1).rivals[0].board.has_value());  // seat 0, seen by seat 1
    EXPECT_FALSE(host.view_for(0).rivals[1].board.has_value());
    EXPECT_FALSE(host.view_for(2).rivals[0].board.has_value());
    EXPECT_FALSE(host.view_for(2).rivals[1].board.has_value());
    DetRng rng(static_cast<uint64_t>(round));
    for (int move = 0; move < 60 && !m.fight()->over(); ++move) {
      const int seat = m.fight()->seat_on(m.fight()->side_to_move());
      if (!fighters[static_cast<size_t>(seat)].play_move(rng).ok()) host.fight_timeout();
      check_all("fight move " + std::to_string(move));
    }
    HostedDuel::play_fight(host, fighters, 500);
    check_all("the fight ended");
    ++fights_seen;
    ASSERT_TRUE(host.settle(RoundSettlement{}).ok());
    check_all("the round settled");
    for (int s = 0; s < host.seat_count(); ++s)
      for (const RivalSeatView& r : host.view_for(s).rivals) EXPECT_FALSE(r.board.has_value());
    if (!host.open_round().ok()) break;
  }
  EXPECT_GE(fights_seen, 2);
}

// The views of one record share the table of the seats' public rows, so a
// view must never show a row of an earlier record: after every command of
// every seat and every owner's record of a four-seat match, each seat's view
// lists the other seats as they stand. A view whose rows are written to (as
// the client's player state writes the opponent it is shown) keeps the
// change to itself.
TEST(MatchHostViews, EveryViewListsTheSeatsAsTheyStandAfterEachRecord) {
  MatchSetup setup = duel(46);
  setup.seats.push_back(SeatSetup{"Third", "", ""});
  setup.seats.push_back(SeatSetup{"Fourth", "", ""});
  // The higher seat of a fight loses 15 hit points, so rows change at every settlement.
  MatchHost host(setup, catalogs(), scripted([](const MatchModel&, const FightRequest& request, FightReport& r) {
    const int side = request.seat_a > request.seat_b ? 0 : 1;
    r.hero_hp[side] = std::max(0, r.hero_hp[side] - 15);
    r.loser_side = side;
  }));
  const MatchModel& m = host.model();
  int compared = 0;
  auto rows_as_they_stand = [&](const std::string& when) {
    for (int s = 0; s < host.seat_count(); ++s) {
      const SeatView view = host.view_for(s);
      ASSERT_EQ(view.rivals.size(), static_cast<size_t>(host.seat_count() - 1)) << when;
      size_t next = 0;
      for (int other = 0; other < host.seat_count(); ++other) {
        if (other == s) continue;
        EXPECT_EQ(view.rivals[next++].to_dict(), SeatView::public_row(m.seat(other)).to_dict())
            << when << ": seat " << s << " sees seat " << other;
        ++compared;
      }
    }
  };
  std::vector<std::unique_ptr<BotSeatPlayer>> bots;
  for (int s = 0; s < host.seat_count(); ++s) {
    bots.push_back(std::make_unique<BotSeatPlayer>(host.bot_port(s), "hard"));
    bots.back()->set_observer([&](const Command& c, const Outcome&) { rows_as_they_stand(c.to_dict().dump()); });
  }
  std::set<int> hp_seen;
  for (int round = 0; round < 12 && !m.game_over(); ++round) {
    rows_as_they_stand("a buy phase opened");
    for (auto& bot : bots) {
      bot->play_turn(false);
      // A dry run logs its command for a moment and puts everything back.
      SeatPort port = host.port(bot->seat_index());
      port.check(Command::reroll(bot->seat_index()));
      port.check(Command::upgrade(bot->seat_index()));
      rows_as_they_stand("after a seat's dry runs");
      if (m.seat(bot->seat_index()).alive && !m.game_over()) port.apply(Command::end_turn(bot->seat_index()));
      rows_as_they_stand("after a turn ended");
    }
    for (const SeatState& st : m.state().seats) hp_seen.insert(st.hero.hp);
  }
  EXPECT_GT(compared, 500);
  EXPECT_GE(hp_seen.size(), 3u) << "the settlements moved the rows";

  // Written to, a view's rows are its own: the next view and another seat's are as they were.
  SeatView written = host.view_for(0);
  const Dict before_0 = host.view_for(0).to_dict();
  const Dict before_1 = host.view_for(1).to_dict();
  written.rivals[0].hp = -99;
  written.rivals.front().name = "changed";
  RivalSeatView shown;
  shown.index = 9;
  written.rivals.push_back(shown);
  EXPECT_EQ(written.rivals.size(), static_cast<size_t>(host.seat_count()));
  EXPECT_EQ(written.rivals[0].hp, -99);
  EXPECT_EQ(host.view_for(0).to_dict(), before_0);
  EXPECT_EQ(host.view_for(1).to_dict(), before_1);
  const SeatView copied = written;
  EXPECT_EQ(copied.rivals.back().index, 9);
}

// A view's prices are the ones the model charges: a reroll, an upgrade, an
// offer and a sale cost what the view said.
TEST(MatchHostViews, TheQuotesAreWhatTheModelCharges) {
  MatchSetup setup = duel(45);
  setup.seats[0].board = {"card_hum_militia", "card_hum_militia"};
  MatchHost host(setup, catalogs(), scripted());
  SeatPort port = host.port(0);
  const auto gold = [&] { return host.model().seat(0).economy.gold; };
  ASSERT_TRUE(port.apply(Command::move(0, 0, 1)).ok());  // a squad of two sells for its copies

  const SeatQuotes quotes = port.view().quotes;
  ASSERT_EQ(quotes.sell.size(), static_cast<size_t>(CombatState::DEFAULT_SLOTS));
  EXPECT_EQ(quotes.sell[0], -1);
  EXPECT_EQ(quotes.sell[1], port.sell_price(1));
  // What the sale paid and what the purchase took, as the model reports them
  // (the cards' own effects may move gold after).
  const Outcome sold = port.apply(Command::sell(0, 1));
  ASSERT_TRUE(sold.ok());
  const auto first = [](const Outcome& out, MatchEventKind kind) {
    for (const MatchEvent& e : out.events)
      if (e.kind == kind) return e.value;
    return -1;
  };
  EXPECT_EQ(first(sold, MatchEventKind::CARD_SOLD), quotes.sell[1]);

  const auto [row, index] = first_buyable(host.model(), 0);
  ASSERT_GE(index, 0);
  const BuyQuote buy = port.buy_quote(row, index);
  ASSERT_EQ(buy.error, MatchError::OK);
  const SeatQuotes now = port.quotes();
  const std::vector<int>& offers = row == ShopRowId::RACIAL ? now.racial : now.general;
  EXPECT_EQ(offers[static_cast<size_t>(index)], buy.gold);
  int before = gold();
  const Outcome bought = port.apply(Command::buy(0, row, index));
  ASSERT_TRUE(bought.ok());
  if (buy.gold > 0) {
    EXPECT_EQ(first(bought, MatchEventKind::GOLD_CHANGED), before - buy.gold);
  }

  const int reroll = port.reroll_cost();
  EXPECT_EQ(reroll, port.quotes().reroll);
  before = gold();
  if (before >= reroll) {
    ASSERT_TRUE(port.apply(Command::reroll(0)).ok());
    EXPECT_EQ(gold(), before - reroll);
  }
  const int upgrade = port.upgrade_cost();
  EXPECT_EQ(upgrade, port.quotes().upgrade);
  EXPECT_EQ(port.check(Command::upgrade(0)), gold() >= upgrade ? MatchError::OK : MatchError::NOT_ENOUGH_GOLD);
  EXPECT_EQ(port.buy_quote(ShopRowId::GENERAL, 99).error, MatchError::NO_OFFER);
  EXPECT_EQ(port.sell_price(6), -1);
}

// ------------------------------------------------------------------ dry runs

// Over a scripted match of random commands, the dry run answers what apply
// then answers, and the dry run itself changes neither the state nor the log.
TEST(MatchHostChecks, ADryRunAnswersAsApplyAndChangesNothing) {
  MatchSetup setup = duel(46);
  setup.hero_draft = true;
  MatchHost host(setup, catalogs(), scripted([](const MatchModel&, const FightRequest&, FightReport& r) {
    r.hero_hp[1] = std::max(0, r.hero_hp[1] - 9);
    r.loser_side = 1;
  }));
  DetRng pick(46);
  auto any = [&pick](int lo, int hi) { return static_cast<int>(pick.randi_range(lo, hi)); };
  std::map<MatchError, int> answers;
  for (int step = 0; step < 1500 && !host.model().game_over(); ++step) {
    const int seat = any(0, 1);
    const SeatState& s = host.model().seat(seat);
    Command c;
    switch (any(0, 11)) {
      case 0: c = Command::buy(seat, any(0, 1) ? ShopRowId::RACIAL : ShopRowId::GENERAL, any(-1, 6), any(-1, 8), any(-1, 8)); break;
      case 1: c = Command::sell(seat, any(-1, 8)); break;
      case 2: c = Command::reroll(seat); break;
      case 3: c = Command::upgrade(seat); break;
      case 4: c = Command::freeze(seat, any(0, 1) == 1); break;
      case 5: c = Command::move(seat, any(-1, 8), any(-1, 8), any(0, 3) == 0); break;
      case 6: c = Command::choose_mutation(seat, any(-1, 2)); break;
      case 7: c = Command::play(seat, any(-1, 8), any(-1, 8)); break;
      case 8:
        c = Command::choose_hero(seat, s.hero.offers.empty() ? "nobody"
                                                              : s.hero.offers[static_cast<size_t>(any(0, static_cast<int>(s.hero.offers.size()) - 1))]);
        break;
      case 9: c = Command::split(seat, any(-1, 8)); break;
      case 10: c = Command::reroll(1 - seat); break;  // through the other seat's port
      default: c = Command::end_turn(seat); break;
    }
    const Dict before = host.model().state().to_dict();
    const std::string log_before = host.model().log_sha256();
    const MatchError dry = host.port(seat).check(c);
    ASSERT_EQ(host.model().state().to_dict(), before) << "step " << step << ": " << c.to_dict().dump();
    ASSERT_EQ(host.model().log_sha256(), log_before) << "step " << step;
    const MatchError applied = host.port(seat).apply(c).error;
    ASSERT_EQ(dry, applied) << "step " << step << ": " << c.to_dict().dump() << " checked " << error_code(dry)
                            << ", applied " << error_code(applied);
    ++answers[applied];
  }
  // The script reached both answers and several refusals.
  EXPECT_GT(answers[MatchError::OK], 20);
  EXPECT_GE(answers.size(), 5u);
}

// A command whose kind is outside the vocabulary (a value cast from a stored
// or forged number) is refused "bad_command" by the model, its dry run and a
// port, with the state, the log and its hash as they were.
TEST(MatchHostRefusals, AKindOutsideTheVocabularyIsRefusedAndChangesNothing) {
  MatchHost host(duel(48), catalogs(), scripted());
  ASSERT_EQ(host.model().state().phase, MatchPhase::BUY);
  // The first value past the vocabulary's last kind, and values far outside it.
  const int past_last = static_cast<int>(CommandKind::STORY_TAVERN_CLOSE) + 1;
  for (const int raw : {-1, past_last, 999, 1 << 20}) {
    Command c = Command::reroll(0);
    c.kind = static_cast<CommandKind>(raw);
    const std::string state = host.model().state_fingerprint();
    const std::string hash = host.model().log_sha256();
    const size_t logged = host.model().log().size();
    EXPECT_EQ(host.port(0).check(c), MatchError::BAD_COMMAND) << raw;
    const Outcome through_port = host.port(0).apply(c);
    EXPECT_EQ(through_port.error, MatchError::BAD_COMMAND) << raw;
    EXPECT_STREQ(error_code(through_port.error), "bad_command");
    EXPECT_TRUE(through_port.events.empty());
    EXPECT_EQ(host.replay(c).error, MatchError::BAD_COMMAND) << raw;
    EXPECT_EQ(host.model().state_fingerprint(), state) << raw;
    EXPECT_EQ(host.model().log_sha256(), hash) << raw;
    EXPECT_EQ(host.model().log().size(), logged) << raw;
  }
  // A known kind still goes through.
  EXPECT_TRUE(host.port(0).apply(Command::reroll(0)).ok());
}

// The owner closes a fight that will not end with a record of its own: the
// closing end turns are logged as the owner's, never as a seat's end of turn,
// and a seat cannot ask for them.
TEST(MatchHostOwner, ClosingAFightIsTheOwnersLoggedRecord) {
  FightingHost running(41, false);
  MatchHost& host = running.host;
  const int mover = running.to_move();
  Command close;
  close.kind = CommandKind::FIGHT_CLOSE;
  close.seat = mover;
  EXPECT_EQ(host.port(mover).apply(close).error, MatchError::SERVER_ONLY);
  const size_t logged = host.model().log().size();
  const Outcome closed = host.close_fight();
  ASSERT_TRUE(closed.ok());
  ASSERT_EQ(host.model().log().size(), logged + 1);
  const Command& record = host.model().log().back();
  EXPECT_EQ(record.kind, CommandKind::FIGHT_CLOSE);
  EXPECT_EQ(record.seat, -1);
  EXPECT_TRUE(record.by_owner());
  // A fresh model of the same setup replays the log to the same state.
  MatchModel again(host.model().setup(), catalogs(), FightResolver{});
  for (const Command& c : host.model().log()) ASSERT_TRUE(again.replay(c).ok()) << c.to_dict().dump();
  EXPECT_EQ(again.state_fingerprint(), host.model().state_fingerprint());
}

// A royale hosts a fight for each pair it shows: a seat moving in the
// second of them is answered with its own fight's turns and end, as a seat
// of the first is, and with nothing of the other fight.
TEST(MatchHostPorts, ASeatOfTheRoundsSecondFightHearsItsOwnFightsTurns) {
  MatchSetup setup = duel(52);
  setup.external_fights = true;
  setup.seats.push_back(SeatSetup{"Third", "", ""});
  setup.seats.push_back(SeatSetup{"Fourth", "", ""});
  MatchHost host(setup, catalogs(), FightResolver{});
  const MatchModel& m = host.model();
  for (int s = 0; s < host.seat_count(); ++s) BotSeatPlayer(host.bot_port(s)).play_turn();
  ASSERT_EQ(m.state().phase, MatchPhase::COMBAT);
  ASSERT_TRUE(host.start_fight(0, 1).ok());
  ASSERT_TRUE(host.start_fight(2, 3).ok());
  ASSERT_EQ(m.fight_count(), 2);
  std::vector<FightSeatPlayer> fighters;
  for (int s = 0; s < host.seat_count(); ++s) fighters.emplace_back(host.bot_port(s));
  std::map<int, int> turns_heard, ends_heard, ended_by_a_seat;
  DetRng rng(52);
  for (int move = 0; move < 2000; ++move) {
    bool moved = false;
    for (int f = 0; f < m.fight_count(); ++f) {
      const MatchFight* fight = m.fight_at(f);
      if (fight->over()) continue;
      moved = true;
      const int seat = fight->seat_on(fight->side_to_move());
      const std::optional<CombatAction> action = fighters[static_cast<size_t>(seat)].decide(rng);
      const std::optional<Command> command = action ? FightSeatPlayer::command_for(seat, *action) : std::nullopt;
      const Outcome out = command ? host.port(seat).apply(*command) : Outcome{};
      if (!command || !out.ok()) {
        host.fight_timeout(f);
        continue;
      }
      if (fight->over()) ++ended_by_a_seat[f];
      for (const MatchEvent& e : out.events) {
        if (e.kind == MatchEventKind::FIGHT_TURN) {
          EXPECT_GE(fight->side_of(e.seat), 0) << "a turn of another fight";
          ++turns_heard[f];
        }
        if (e.kind == MatchEventKind::FIGHT_ENDED) ++ends_heard[f];
      }
      for (const std::array<int, 2>& sides : out.combat_event_fights) EXPECT_TRUE(sides[0] == seat || sides[1] == seat);
    }
    if (!moved) break;
  }
  for (int f : {0, 1}) {
    EXPECT_TRUE(m.fight_at(f)->over()) << f;
    EXPECT_GT(turns_heard[f], 0) << "fight " << f;
    EXPECT_EQ(ends_heard[f], ended_by_a_seat[f]) << "fight " << f;
  }
}

// In a three-seat match whose fights the model hosts, every outcome a port
// hands its seat holds only what that seat may know: its own events, what
// every seat sees of the others, and the combat events of its own board
// steps and of the fight it fights. The model's own outcome of the same
// command, on a copy, names the others' private state, so the filter is what keeps it out.
TEST(MatchHostPorts, AnOutcomeCarriesOnlyWhatItsSeatMayKnow) {
  MatchSetup setup = duel(49);
  setup.external_fights = true;
  setup.seats.push_back(SeatSetup{"Third", "", ""});
  MatchHost host(setup, catalogs(), FightResolver{});
  const std::set<MatchEventKind> public_kinds = {MatchEventKind::PHASE_CHANGED, MatchEventKind::ROUND_STARTED,
                                                 MatchEventKind::HP_CHANGED,    MatchEventKind::HERO_CHOSEN,
                                                 MatchEventKind::SEAT_ELIMINATED, MatchEventKind::GAME_OVER};
  int outcomes = 0, raw_private = 0, raw_foreign_combat = 0;
  // The same command on a copy of the match: what the model itself answers.
  auto raw_of = [&host](const Command& c) {
    MatchModel copy = host.model();
    return copy.apply(c);
  };
  auto private_of_others = [&](const Outcome& out, int seat) {
    int n = 0;
    for (const MatchEvent& e : out.events) {
      const bool fight_kind = e.kind == MatchEventKind::FIGHT_STARTED || e.kind == MatchEventKind::FIGHT_RESOLVED ||
                              e.kind == MatchEventKind::FIGHT_TURN || e.kind == MatchEventKind::FIGHT_ENDED ||
                              e.kind == MatchEventKind::FIGHT_TIME_UP;
      if (e.seat >= 0 && e.seat != seat && !public_kinds.count(e.kind) && !fight_kind) ++n;
    }
    return n;
  };
  auto foreign_combat = [](const Outcome& out, int seat) {
    int n = 0;
    for (size_t i = 0; i < out.combat_events.size(); ++i) {
      const int owner = out.combat_event_seats[i];
      const std::array<int, 2> fight = out.combat_event_fights[i];
      if (owner >= 0 ? owner != seat : (fight[0] != seat && fight[1] != seat)) ++n;
    }
    return n;
  };
  auto through_port = [&](int seat, const Command& c) {
    const Outcome raw = raw_of(c);
    const Outcome out = host.port(seat).apply(c);
    EXPECT_EQ(out.error, raw.error);
    ++outcomes;
    raw_private += private_of_others(raw, seat);
    raw_foreign_combat += foreign_combat(raw, seat);
    EXPECT_EQ(private_of_others(out, seat), 0) << c.to_dict().dump();
    EXPECT_EQ(foreign_combat(out, seat), 0) << c.to_dict().dump();
    EXPECT_EQ(out.combat_events.size(), out.combat_event_seats.size());
    EXPECT_EQ(out.combat_events.size(), out.combat_event_fights.size());
    // Its own board steps' events are all still there.
    EXPECT_EQ(out.seat_combat_events(seat).size(), raw.seat_combat_events(seat).size());
    return out;
  };
  std::vector<BotSeatPlayer> buyers;
  std::vector<FightSeatPlayer> fighters;
  for (int s = 0; s < host.seat_count(); ++s) {
    buyers.emplace_back(host.bot_port(s));
    fighters.emplace_back(host.bot_port(s));
  }
  const MatchModel& m = host.model();
  for (int round = 1; round <= 5 && !m.game_over(); ++round) {
    for (BotSeatPlayer& b : buyers) {
      b.play_turn(false);
      through_port(b.seat_index(), Command::end_turn(b.seat_index()));
    }
    ASSERT_EQ(m.state().phase, MatchPhase::COMBAT);
    ASSERT_TRUE(host.start_fight(0, 1).ok());
    DetRng rng(static_cast<uint64_t>(round));
    for (int move = 0; move < 400 && m.fight() && !m.fight()->over(); ++move) {
      const int seat = m.fight()->seat_on(m.fight()->side_to_move());
      const std::optional<CombatAction> action = fighters[static_cast<size_t>(seat)].decide(rng);
      const std::optional<Command> command = action ? FightSeatPlayer::command_for(seat, *action) : std::nullopt;
      if (!command || !through_port(seat, *command).ok()) host.fight_timeout();
    }
    HostedDuel::play_fight(host, fighters, 500);
    ASSERT_TRUE(host.settle(RoundSettlement{}).ok());
    if (m.game_over() || !host.open_round().ok()) break;
  }
  EXPECT_GT(outcomes, 20);
  EXPECT_GT(raw_private, 0) << "the model's own outcomes name the others' private state";
}
