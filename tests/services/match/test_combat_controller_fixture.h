#pragma once
// The combat driver on a match of test cards: the player state and hero
// holder of the match fixture, a card catalogue written to a temporary file,
// both boards as records, a manual clock and frame clock, a worker pool whose
// tasks run only when the test says so, and the duel bot as a plain seat.
#include "shown_seat.h"
#include <QSignalSpy>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/random_source.h"
#include "match_fixture.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_database.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/combat_controller.h"
#include "services/match/memory_combat_board.h"
#include "services/match/task_pool.h"

namespace driver_test {

using Zone = CombatBoard::Zone;

inline Dict card_json(const std::string& id, int attack, int health, Dict extra = Dict::object()) {
  Dict c = extra;
  c["id"] = id;
  if (!c.contains("faction")) c["faction"] = "neutral";
  if (!c.contains("tier")) c["tier"] = 1;
  if (!c.contains("cost")) c["cost"] = 3;
  c["attack"] = attack;
  c["health"] = health;
  return c;
}

inline Dict ability(const std::string& trigger, const std::string& effect, int value, const std::string& target = "SELF") {
  return Dict{{"trigger", trigger}, {"effect", effect}, {"value", value}, {"target", target}};
}

inline Dict passive(const std::string& id, const std::string& trigger, const std::string& effect, int value) {
  return Dict{{"id", id}, {"type", "passive"}, {"trigger", trigger}, {"effect", effect}, {"value", value}};
}

// Tasks wait until the test runs them, as a worker that is still thinking.
class ManualTaskPool : public TaskPool {
 public:
  class Held : public Task {
   public:
    bool finished() const override { return done; }
    void wait() override {}
    bool done = false;
  };
  TaskPtr start(std::function<void()> work) override {
    auto task = std::make_shared<Held>();
    queue.push_back({task, std::move(work)});
    ++started;
    int running = 0;
    for (const auto& q : queue)
      if (!q.first->done) ++running;
    max_outstanding = std::max(max_outstanding, running);
    return task;
  }
  bool threaded() const override { return true; }
  // Runs the oldest waiting task; false when none waits.
  bool run_one() {
    if (queue.empty()) return false;
    auto [task, work] = std::move(queue.front());
    queue.pop_front();
    if (work) work();
    task->done = true;
    return true;
  }
  void run_all() {
    while (run_one()) {
    }
  }
  std::deque<std::pair<std::shared_ptr<Held>, std::function<void()>>> queue;
  int started = 0;
  int max_outstanding = 0;
};

// A board whose presenter holds every event until the test lets it go.
class HeldBoard : public MemoryCombatBoard {
 public:
  void present(const Dict& event, std::function<void()> done) override {
    shown.push_back(event);
    if (!hold || !done) {
      if (done) done();
      return;
    }
    waiting.push_back(std::move(done));
  }
  double fx_pending_sec() const override { return fx; }
  // Finishes the oldest shown event; false when none waits.
  bool release() {
    if (waiting.empty()) return false;
    auto done = std::move(waiting.front());
    waiting.pop_front();
    done();
    return true;
  }
  bool hold = false;
  double fx = 0.0;
  std::vector<Dict> shown;
  std::deque<std::function<void()>> waiting;
};

class DriverFixture : public match_test::TimedMatchFixture {
 protected:
  void SetUp() override {
    TimedMatchFixture::SetUp();
    load_cards(default_cards());
    hero_manager->select_hero(true, hero("knight"));
    hero_manager->select_hero(false, hero("witch"));
    show_seat(*player, [&](OwnSeatView& s) { s.hero.hp = 50; });
    bot.ai_difficulty = "normal";
    bot.rng.set_seed(77);
    bot.shown.hero.base_max_hp = 30;
    bot.shown.hero.hp = 30;
    driver = std::make_unique<CombatController>(bus.get(), player.get(), hero_manager.get(), &frames);
    driver->set_links(links);
    driver->set_catalog(catalog);
    driver->set_board(&board);
    driver->set_task_pool(&pool);
    attach_services();
  }

  void TearDown() override {
    driver.reset();
    TimedMatchFixture::TearDown();
  }

  static std::vector<Dict> default_cards() {
    return {
        card_json("grunt", 2, 3),
        card_json("wall", 0, 20, {{"tags", {"defender"}}}),
        card_json("brute", 4, 6),
        card_json("miner", 1, 2, {{"abilities", {ability("ON_PLAY", "ADD_GOLD", 2)}}}),
        card_json("farmer", 1, 2, {{"abilities", {ability("ON_BUY_PHASE_START", "ADD_GOLD", 1)}}}),
        card_json("medic", 1, 2, {{"abilities", {ability("ON_PLAY", "BUFF_STATS", 1, "CHOSEN_ALLY")}}}),
        card_json("shifter", 1, 2, {{"abilities", {ability("ON_PLAY", "DRAFT_MUTATIONS", 2)}}}),
        card_json("potion", 0, 1,
                  {{"is_consumable", true}, {"abilities", {ability("ON_PLAY", "BUFF_STATS", 1, "CHOSEN_ALLY")}}}),
    };
  }

  // The lifecycle, the record, the targeting, the screen and the effect
  // setting, each answering from the fixture's fields and counting its calls.
  struct FakeSurroundings : CombatLifecycle, CombatRecorder, CombatTargetingOps, CombatPresentation, EffectQuality {
    explicit FakeSurroundings(DriverFixture& f) : f(f) {}
    RandomSource seeds{20261231};  // every run fights the same
    int64_t next_seed() override { return static_cast<int64_t>(seeds.next_u64() & 0xFFFFFFFFull); }
    bool match_active() const override { return f.match_active; }
    void end_combat_phase() override { ++f.combat_phases_ended; }
    BotBuySeat* combat_bot() override { return f.with_bot ? &f.bot : nullptr; }
    void record_combat_start(const Dict&, const Dict&, const std::vector<Dict>&) override { ++f.recorded_starts; }
    void record_combat_events(const Dict& action, const std::vector<Dict>&, const Dict&) override {
      f.recorded_actions.push_back(action);
    }
    void reset_targeting() override { ++f.targeting_cleared; }
    void start_follow_up_targeting(int uid) override { f.follow_ups.push_back(uid); }
    void show_info(const std::string& text, double seconds) override { f.infos.push_back({text, seconds}); }
    bool has_display() override { return f.display; }
    bool vfx_simplified() const override { return f.simplified; }
    DriverFixture& f;
  };
  FakeSurroundings surroundings{*this};

  void attach_services() {
    driver->set_lifecycle(&surroundings);
    driver->set_recorder(&surroundings);
    driver->set_targeting(&surroundings);
    driver->set_presentation(&surroundings);
    driver->set_effect_quality(&surroundings);
  }

  void put(Zone zone, int slot, const std::string& id, const std::string& key, int attack = -1, int health = -1) {
    CombatUnit unit = CombatUnit::from_card_data(cards.get_card(id), "neutral");
    if (attack >= 0) unit.attack = attack;
    if (health >= 0) unit.health = unit.max_health = health;
    ASSERT_TRUE(board.place_unit(zone, slot, unit.to_dict(), key));
  }

  // Steps frames until the awaited side's turn has started (timer running).
  bool run_to_turn(int max_frames = 20) {
    for (int i = 0; i < max_frames; ++i) {
      if (driver->action_timer_running() && !driver->is_presenting()) return true;
      frames.step();
    }
    return driver->action_timer_running();
  }

  // Lets the clock run past the current turn's limit and one frame pass.
  void expire_turn() {
    clock.advance(driver->action_time_left() + 0.01);
    frames.step();
  }

  int health_of(Zone zone, const std::string& key) const {
    const BoardCard* c = board.find(zone, key);
    return c ? dict_int(c->unit, "health", 0) : -1;
  }

  HeldBoard board;
  ManualTaskPool pool;
  BotBuySeat bot;
  bool with_bot = true;
  std::unique_ptr<CombatController> driver;

  bool match_active = true;
  bool display = false;
  bool simplified = false;
  int combat_phases_ended = 0;
  int recorded_starts = 0;
  std::vector<Dict> recorded_actions;
  int targeting_cleared = 0;
  std::vector<int> follow_ups;
  std::vector<std::pair<std::string, double>> infos;
};

}  // namespace driver_test
