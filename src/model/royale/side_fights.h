#pragma once
// The headless fights of a royale round that the player does not watch live:
// one FightRun per pair, made and advanced to its end by a worker task (at most
// `limit` tasks at once), or in cooperative slices on the caller's thread
// for builds without threads. The caller polls once per frame and never
// blocks on a running task; each task owns its run (shared with the list),
// so a list dropped mid-round leaves no task touching freed state.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/task_pool.h"
#include "model/bots/fight_run.h"
#include "model/royale/royale_pairing.h"

struct SideRun {
  RoyalePair pair;
  RoyaleSeat seat_a;
  RoyaleSeat seat_b;
  // Model seats of the two sides and their revisions when the run was made;
  // a result is applied only to a seat that is still at that revision.
  std::array<int, 2> seat_index{-1, -1};
  std::array<uint64_t, 2> revision{0, 0};
  int64_t seed = 0;
  std::shared_ptr<const CombatCatalog> catalog;
  // Made by the task that fights it (its set-up already fights the combat's
  // start), or on the caller's thread in cooperative mode; none until then.
  std::shared_ptr<FightRun> run;
  std::shared_ptr<std::shared_ptr<FightRun>> made;
  TaskPool::TaskPtr task;
  bool reaped = false;
  bool done = false;  // the run has finished and its task (if any) was collected
};

class SideFights {
 public:
  static constexpr int64_t COOP_FRAME_BUDGET_USEC = 7000;
  static constexpr int64_t MIN_SLICE_USEC = 500;
  static constexpr int PC_FIGHT_THREADS = 4;

  // How many fight tasks may run at once on a device of this many cores.
  static int side_fight_threads(int cores, bool mobile);

  SideFights(TaskPool& pool, int limit, bool cooperative, std::function<int64_t()> usec_clock);
  ~SideFights();  // collects every started task

  void add(SideRun run);
  // One frame's work: start waiting runs up to the limit (or slice them in
  // cooperative mode) and collect the finished ones in order. True when all
  // are done. With start false nothing new starts (a superseded list).
  bool poll(bool start = true);
  // Blocks until the first running task is done: for drivers without a
  // frame to keep smooth (headless runs), never for the screen's thread.
  void wait_for_one();
  // Blocks until every started task is done: teardown only.
  void reap_all();
  // No task of the list is still running (a superseded list may then go).
  bool idle() const { return running() == 0; }
  int done_count() const;
  int total() const { return static_cast<int>(_runs.size()); }
  bool all_done() const { return done_count() == total(); }
  std::vector<SideRun>& runs() { return _runs; }
  const std::vector<SideRun>& runs() const { return _runs; }
  // Takes the run of this fight id out (an early run the round takes over).
  bool take(const std::string& fight_id, SideRun& out);

 private:
  int running() const;
  TaskPool& _pool;
  int _limit;
  bool _cooperative;
  std::function<int64_t()> _clock;
  std::vector<SideRun> _runs;
};
