#pragma once
// Shared set-up of the royale tests: the packaged content loaded once, and a
// task pool whose tasks run only when the test says so.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/task_pool.h"
#include "model/bots/match_content.h"
#include "model/royale/headless_royale.h"

namespace royale_test {

inline const MatchCatalogs& catalogs() {
  static MatchContent* content = [] {
    auto* c = new MatchContent();
    std::string error;
    if (!c->load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    return c;
  }();
  return content->catalogs();
}

inline RoyaleConfig config(int seats, uint64_t seed) {
  RoyaleConfig c = RoyaleConfig::from_dict(Dict{{"player_count", seats}, {"match_seed", seed}});
  c.log_path.clear();
  return c;
}

// Tasks wait until run_all(); wait() on an unrun task runs it (teardown).
class ManualPool : public TaskPool {
 public:
  struct Held : Task {
    std::function<void()> work;
    bool done = false;
    bool finished() const override { return done; }
    void wait() override { run(); }
    void run() {
      if (done) return;
      if (work) work();
      done = true;
    }
  };
  TaskPtr start(std::function<void()> work) override {
    auto t = std::make_shared<Held>();
    t->work = std::move(work);
    held.push_back(t);
    return t;
  }
  bool threaded() const override { return true; }
  void run_all() {
    for (auto& t : held) t->run();
  }
  int waiting() const {
    int n = 0;
    for (const auto& t : held) n += t->done ? 0 : 1;
    return n;
  }
  std::vector<std::shared_ptr<Held>> held;
};

// A royale whose side fights run on pool (a ManualPool holds them until the
// test runs them); 16 cores give a task to every fight of a small royale.
inline RoyaleEnv pool_env(TaskPool& pool, int cores = 16) {
  RoyaleEnv env;
  env.pool = &pool;
  env.cores = cores;
  return env;
}

inline std::string whole_log(const OfflineRoyale& r) { return r.log_document().dump(); }

// The player's turn (a normal bot), the bots' turns and the start of combat.
inline bool to_combat(OfflineRoyale& r) {
  BotSeatPlayer(r.host().bot_port(OfflineRoyale::PLAYER_SEAT)).play_turn();
  r.ensure_all_buys_complete();
  return r.start_combat();
}

// The live fight as a headless run of the focus seats.
inline LiveFightEnd live_fight(const OfflineRoyale& r) {
  const FocusFight& f = r.focus_fight();
  FightRun live(f.seat_a, f.seat_b, f.seed, catalogs().combat);
  live.advance(-1);
  return LiveFightEnd::from_run(live);
}

}  // namespace royale_test
