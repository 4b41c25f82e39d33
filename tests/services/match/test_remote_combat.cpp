// A fight the server runs: the driver shows the server's states and events,
// predicts own actions without chance and falls back to the server's state.
// The "server" here is an engine of the test's own on the same boards.
#include "shown_seat.h"
#include <gtest/gtest.h>

#include "test_combat_controller_fixture.h"

namespace {

using driver_test::card_json;
using driver_test::DriverFixture;
using driver_test::Zone;

// Plays both ends of an online fight: the driver under test, and an engine on server_state that
// acts as the server. A test submits an action to the driver, lets the engine apply it, and hands
// the engine's events and state back through on_remote_events.
class RemoteCombatTest : public DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    // The gambler's attack buffs a random ally, which makes it the card whose outcome cannot be
    // predicted; grunt and brute fight without chance.
    load_cards({card_json("grunt", 2, 3), card_json("brute", 4, 6),
                card_json("gambler", 1, 5, {{"abilities", {driver_test::ability("ON_ATTACK", "BUFF_STATS", 1, "RANDOM_ALLY")}}})});
    driver->set_catalog(catalog);
    online = true;
    with_bot = false;
    phase = phase_value(MatchPhase::COMBAT);
  }

  // Both boards, the server's fight begun from them, and the driver started on it.
  void start(const std::vector<std::string>& own, const std::vector<std::string>& foes) {
    for (size_t i = 0; i < own.size(); ++i) put(Zone::PLAYER, int(i), own[i], "own_" + std::to_string(i));
    for (size_t i = 0; i < foes.size(); ++i) put(Zone::ENEMY, int(i), foes[i], "foe_" + std::to_string(i));
    // The server's state is taken from the driver's own boards, so both ends start with the same
    // units. From here on the engine changes server_state in place, and the helpers below read it
    // there.
    server_state = std::make_unique<CombatState>(driver->_snapshot_board());
    server_state->set_seed(4242);
    // Taken before begin() changes the state: the driver gets the boards as they were, the opening
    // events, and the state after them.
    const Dict initial = server_state->to_dict();
    server = std::make_unique<CombatEngine>(*server_state);
    const std::vector<Dict> opening = server->begin(CombatRules::FIRST_BY_BOARDS);
    // The local side (the one with more units) moves first in these tests.
    ASSERT_EQ(server_state->current_side, 0);
    driver->start_remote_combat(Dict{{"side", 0}, {"initial_state", initial}, {"state", server_state->to_dict()},
                                     {"events", Dict(opening)}});
    ASSERT_TRUE(run_to_turn());
    ASSERT_TRUE(driver->is_local_turn());
  }
  // The slot must hold a unit at the time of the call, so a test asks for the uid before the unit
  // can have died.
  int own_uid(int slot) const { return server_state->unit_at(0, slot)->uid; }
  int foe_uid(int slot) const { return server_state->unit_at(1, slot)->uid; }
  // The server applies the action and answers with its events and state.
  Dict server_answer(const CombatAction& action) {
    // apply() changes server_state, so the state put into the answer is the one after the action.
    ApplyResult r = server->apply(action);
    EXPECT_TRUE(r.ok) << r.error;
    return Dict{{"action", action.to_dict()}, {"events", Dict(r.events)}, {"state", server_state->to_dict()}};
  }
  size_t shown_of_type(const std::string& type) const {
    size_t n = 0;
    for (const Dict& e : board.shown) n += dict_str(e, "type") == type;
    return n;
  }

  // Declared before the engine, which works on it: members are destroyed in reverse order, so the
  // engine goes first.
  std::unique_ptr<CombatState> server_state;
  std::unique_ptr<CombatEngine> server;
};

TEST_F(RemoteCombatTest, AnActionWithoutChanceShowsAtOnceAndIsAppliedOnce) {
  start({"brute", "grunt"}, {"brute"});
  QSignalSpy applied(driver.get(), &CombatController::action_applied);
  // start() has already let the opening play out, so the count of shown events is taken from here.
  const size_t before = board.shown.size();
  const CombatAction attack = CombatAction::attack(0, own_uid(0), TargetRef::unit(foe_uid(0)));
  EXPECT_EQ(driver->submit_action(attack), "");
  ASSERT_EQ(link_answers.combat_sent.size(), 1u);
  EXPECT_TRUE(driver->has_prediction());
  const size_t predicted = board.shown.size() - before;
  EXPECT_GT(predicted, 0u) << "the strike shows before the server answers";
  // The prediction moves the screen but does not count as applied; the signal waits for the
  // server's answer. Until then a further action is turned away as BUSY.
  EXPECT_EQ(applied.count(), 0);
  EXPECT_EQ(driver->submit_action(attack), CombatController::BUSY);

  const Dict answer = server_answer(attack);
  driver->on_remote_events(answer);
  EXPECT_EQ(applied.count(), 1);
  EXPECT_EQ(applied.at(0).at(0).value<Dict>(), attack.to_dict());
  // Only what the prediction lacked is shown on top of it.
  EXPECT_EQ(board.shown.size() - before, answer["events"].size());
  EXPECT_FALSE(driver->has_prediction());
  EXPECT_FALSE(driver->remote_pending());
}

TEST_F(RemoteCombatTest, AnActionWithChanceWaitsForTheServer) {
  // Two grunts stand beside the gambler so that the random ally is a real choice.
  start({"gambler", "grunt", "grunt"}, {"brute"});
  QSignalSpy applied(driver.get(), &CombatController::action_applied);
  const size_t before = board.shown.size();
  const CombatAction attack = CombatAction::attack(0, own_uid(0), TargetRef::unit(foe_uid(0)));
  EXPECT_EQ(driver->submit_action(attack), "");
  EXPECT_FALSE(driver->has_prediction());
  EXPECT_EQ(board.shown.size(), before) << "nothing shows before the server decides the random ally";
  const Dict answer = server_answer(attack);
  driver->on_remote_events(answer);
  EXPECT_EQ(applied.count(), 1);
  EXPECT_EQ(board.shown.size() - before, answer["events"].size());
}

TEST_F(RemoteCombatTest, ADifferingAmountResyncsTheBoardsAndBothHeroes) {
  start({"brute", "grunt"}, {"brute"});
  QSignalSpy applied(driver.get(), &CombatController::action_applied);
  const CombatAction attack = CombatAction::attack(0, own_uid(0), TargetRef::unit(foe_uid(0)));
  ASSERT_EQ(driver->submit_action(attack), "");
  Dict answer = server_answer(attack);
  bool changed = false;
  // Raising the first amount by 1 makes the answer contradict the shown prediction, which forces
  // the resync. If no event had an amount the test would prove nothing, hence the check of
  // changed.
  for (Dict& e : answer["events"]) {
    if (!changed && e.contains("amount") && e["amount"].is_number()) {
      e["amount"] = e["amount"].get<int>() + 1;
      changed = true;
    }
  }
  ASSERT_TRUE(changed);
  // The server's state also says the heroes stand elsewhere than the screen thinks.
  answer["state"]["hero_hp"] = Dict::array({41, 12});
  driver->on_remote_events(answer);
  frames.step();
  // A resync does not report the action as applied. The hero_hp pair is read by side: 41 goes to
  // the own hero and 12 to the foe's.
  EXPECT_EQ(applied.count(), 0);
  EXPECT_EQ(player->current_hp(), 41);
  EXPECT_EQ(hero_manager->enemy_health(), 12);
  EXPECT_EQ(health_of(Zone::ENEMY, "foe_0"), server_state->unit_at(1, 0) ? server_state->unit_at(1, 0)->health : -1);
  EXPECT_EQ(driver->awaiting_side(), server_state->current_side);
}

TEST_F(RemoteCombatTest, ARefusalWarnsAndReturnsToTheServersState) {
  struct Warned : driver_test::DriverFixture::FakeSurroundings {
    using FakeSurroundings::FakeSurroundings;
    void warn_rejection(const std::string& code) override { codes.push_back(code); }
    std::vector<std::string> codes;
  } warned{*this};
  driver->set_targeting(&warned);
  start({"brute", "grunt"}, {"brute"});
  const size_t before = board.shown.size();
  const CombatAction attack = CombatAction::attack(0, own_uid(0), TargetRef::unit(foe_uid(0)));
  ASSERT_EQ(driver->submit_action(attack), "");
  EXPECT_GT(board.shown.size(), before) << "the prediction is on screen";
  // What the shown prediction did to the screen's side is undone by the server's state.
  put(Zone::ENEMY, 3, "grunt", "stray");
  // Together with the stray unit, this makes the screen differ from the server. The engine never
  // applied the attack, so its state is still that of the opening, with foe_0 at its full 6.
  show_seat(*player, [&](OwnSeatView& s) { s.hero.hp = 20; });
  driver->on_remote_rejected(Dict{{"error", "not_your_turn"}});
  frames.step();
  EXPECT_EQ(warned.codes, std::vector<std::string>{"not_your_turn"});
  EXPECT_EQ(board.find(Zone::ENEMY, "stray"), nullptr);
  EXPECT_EQ(health_of(Zone::ENEMY, "foe_0"), 6);
  EXPECT_EQ(player->current_hp(), server_state->hero_hp[0]);
  EXPECT_FALSE(driver->remote_pending());
  EXPECT_TRUE(driver->is_local_turn());
}

TEST_F(RemoteCombatTest, OnlyTheServerTimesOutAndAWatcherCannotAct) {
  start({"brute", "grunt"}, {"brute"});
  EXPECT_EQ(driver->submit_action(CombatAction::timeout(0)), CombatController::SERVER_ONLY);
  EXPECT_TRUE(link_answers.combat_sent.empty());
  // A local refusal is never sent.
  EXPECT_NE(driver->submit_action(CombatAction::attack(0, foe_uid(0), TargetRef::hero(0))), "");
  // The attacker named above is a unit of the foe, which the driver turns down by itself without
  // asking the server.
  EXPECT_TRUE(link_answers.combat_sent.empty());
  // The attack below is one the other tests get accepted, so its refusal comes from watching
  // alone.
  watch_only = true;
  EXPECT_EQ(driver->submit_action(CombatAction::attack(0, own_uid(0), TargetRef::unit(foe_uid(0)))),
            CombatController::WATCH_ONLY);
}

TEST_F(RemoteCombatTest, ASecondStartIsRefusedUnlessItResumes) {
  start({"brute", "grunt"}, {"brute"});
  const Dict again{{"side", 0}, {"initial_state", server_state->to_dict()}, {"state", server_state->to_dict()}};
  {
    LogCapture logs;
    driver->start_remote_combat(again);
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "combat already in progress"));
  }
  Dict resumed = again;
  resumed["resumed"] = true;
  // The generation rises when the resumed fight is taken up, which tells a real restart from a
  // start that was ignored.
  const int generation = driver->generation();
  driver->start_remote_combat(resumed);
  EXPECT_GT(driver->generation(), generation);
  EXPECT_TRUE(driver->is_combat_active());
}

// A prediction holds when the server's list begins with matching events: further events after them
// are fine, a shorter list is not. The side key counts even though the prediction lacks it, while
// extra is passed over. An amount of 2.000001 still matches 2.0, but 3 does not.
TEST(PredictionCheck, ComparesTheNamedKeysWithATolerance) {
  const std::vector<Dict> predicted{Dict{{"type", "damage"}, {"uid", 3}, {"amount", 2.0}}};
  struct Case {
    std::vector<Dict> server;
    bool holds;
  } cases[] = {
      {{Dict{{"type", "damage"}, {"uid", 3}, {"amount", 2}, {"extra", 1}}}, true},
      {{Dict{{"type", "damage"}, {"uid", 3}, {"amount", 2.000001}}}, true},
      {{Dict{{"type", "damage"}, {"uid", 3}, {"amount", 3}}}, false},
      {{Dict{{"type", "damage"}, {"uid", 4}, {"amount", 2}}}, false},
      {{Dict{{"type", "damage"}, {"uid", 3}, {"amount", 2}, {"side", 0}}}, false},
      {{Dict{{"type", "damage"}, {"uid", 3}, {"amount", 2}}, Dict{{"type", "unit_died"}}}, true},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CombatController::prediction_holds(predicted, c.server), c.holds) << Dict(c.server).dump();
}

}  // namespace
