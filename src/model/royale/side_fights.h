#pragma once
// The headless fights of a royale round that the player does not watch live.
// With threads, at most `limit` worker tasks fight the list's runs: each
// worker takes the next waiting run, fights it to its end and takes the next,
// until none waits, so no thread idles while a fight is left. Without threads
// the runs advance in cooperative slices on the caller's thread. The caller
// polls once per frame, never blocks on a running fight, and takes the
// outcomes in the list's order.
//
// The seats are shared read-only with the workers: a run is queued with a
// typed copy of each model seat as it stood (SideSeat), and the worker turns
// it into the fight's seat record, fights, and hands back the outcome and the
// records (for the fight log, moved there, not copied). Each run's fight (its
// state, engine and events) is made and freed on the worker's thread: the
// caller's thread builds no seat dictionary and frees no fight. What a worker
// touches is shared with the list, so a list dropped mid-round leaves no task
// touching freed state, and a run taken into another list keeps its fight,
// begun or not.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/task_pool.h"
#include "model/bots/fight_run.h"
#include "model/match/match_model.h"
#include "model/royale/royale_pairing.h"

// One side of a queued fight: the model's seat as it stood when the fight
// was queued (none: an empty side) and how the royale names it. The worker
// makes the fight's seat record of it; the match model it names is read only
// for its rules and catalogues, which never change during a match.
struct SideSeat {
  std::shared_ptr<const SeatState> seat;
  const MatchModel* model = nullptr;
  std::string difficulty;
  std::string participant_id;
  std::string name;
  bool is_ghost = false;
  int reply_candidates = 0;  // 0: the bot policy's own width

  // The fight's seat record, as the royale's fight log keeps it.
  RoyaleSeat record() const;
  // The same fight side: the same seat, making the same record, named and played alike.
  bool same_as(const SideSeat& other) const;
};

// One fight as the workers see it: what it is fought from, and its outcome.
struct SideFightSlot {
  enum State { WAITING, FIGHTING, DONE };
  // Either the seat records themselves, or the typed seats they are made from
  // (then the worker fills the records in before it fights).
  std::shared_ptr<const RoyaleSeat> seat_a;
  std::shared_ptr<const RoyaleSeat> seat_b;
  std::optional<std::array<SideSeat, 2>> sides;
  int64_t seed = 0;
  std::shared_ptr<const CombatCatalog> catalog;

  // The seat records made from the typed seats, by the one thread that
  // fights the slot, before its fight; the list moves them out once done.
  std::array<RoyaleSeat, 2> made;
  void make_records();
  const RoyaleSeat& record(int side) const;

  // Taken once, by one worker of whichever list holds it, or by the cooperative list.
  std::atomic<int> state{WAITING};
  bool claim() {
    int expected = WAITING;
    return state.compare_exchange_strong(expected, FIGHTING);
  }
  // Set by the worker before it marks the slot done; the list takes it over.
  std::shared_ptr<FightResult> result;

  bool done() const;
  // Blocks until the worker fighting it is done.
  void wait_done() const;
  void finish(std::shared_ptr<FightResult> outcome);

 private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _cv;
  bool _done = false;
};

struct SideRun {
  using Seat = std::shared_ptr<const RoyaleSeat>;
  RoyalePair pair;
  // Never changed once the run is added: workers read them as they stand.
  // Either the seat records are given, or the typed seats they are made from
  // (then the records are set once the fight is collected).
  Seat seat_a;
  Seat seat_b;
  std::optional<std::array<SideSeat, 2>> sides;
  // The records made from the typed seats, set once the fight is collected.
  std::array<RoyaleSeat, 2> made;
  // A side's seat record: the given one, or the one made of its typed seat.
  const RoyaleSeat& record(int side) const;
  // The same fight as another run: the same seed, and the same seats alike.
  bool same_fight(const SideRun& other) const;
  // Model seats of the two sides and their revisions when the run was made;
  // a result is applied only to a seat that is still at that revision.
  std::array<int, 2> seat_index{-1, -1};
  std::array<uint64_t, 2> revision{0, 0};
  int64_t seed = 0;
  std::shared_ptr<const CombatCatalog> catalog;
  // Made on the caller's thread in cooperative mode (its set-up already
  // fights the combat's start); a worker makes and drops its own.
  std::shared_ptr<FightRun> run;
  // The worker's view of the run, made when the run is added.
  std::shared_ptr<SideFightSlot> slot;
  // The finished fight's outcome (FightRun::outcome: no event list); set once
  // done, and the run's own (its actions may be moved out).
  std::shared_ptr<FightResult> result;
  bool done = false;  // the fight has finished and its outcome was collected
};

class SideFights {
 public:
  static constexpr int64_t COOP_FRAME_BUDGET_USEC = 7000;
  static constexpr int64_t MIN_SLICE_USEC = 500;
  static constexpr int PC_FIGHT_THREADS = 4;

  // How many fight tasks may run at once on a device of this many cores.
  static int side_fight_threads(int cores, bool mobile);

  SideFights(TaskPool& pool, int limit, bool cooperative, std::function<int64_t()> usec_clock);
  ~SideFights();  // stops the workers taking new runs and waits for them

  void add(SideRun run);
  // One frame's work: start workers up to the limit while runs wait (or slice
  // them in cooperative mode) and collect the finished ones. True when all
  // are done. With start false the workers take no new run (a superseded list).
  bool poll(bool start = true);
  // Blocks until the first unfinished fight of the list, or a worker, is
  // done: for drivers without a frame to keep smooth (headless runs), never
  // for the screen's thread.
  void wait_for_one();
  // Blocks until every worker is done: teardown only.
  void reap_all();
  // No worker of the list is still running (a superseded list may then go).
  bool idle() const { return running() == 0; }
  int done_count() const;
  int total() const { return static_cast<int>(_runs.size()); }
  bool all_done() const { return done_count() == total(); }
  std::vector<SideRun>& runs() { return _runs; }
  const std::vector<SideRun>& runs() const { return _runs; }
  // Takes the run of this fight id out (an early run the round takes over).
  bool take(const std::string& fight_id, SideRun& out);

 private:
  // The runs the workers may take, in the list's order, shared with them.
  struct Queue {
    std::mutex mutex;
    std::vector<std::shared_ptr<SideFightSlot>> slots;
    size_t next = 0;  // no slot before it waits
    std::atomic<bool> open{true};
    // The next waiting slot, taken; null when none waits or the queue is closed.
    std::shared_ptr<SideFightSlot> take();
    // How many slots wait.
    int waiting();
  };
  static void _work(const std::shared_ptr<Queue>& queue);

  int running() const;
  void _collect();
  TaskPool& _pool;
  int _limit;
  bool _cooperative;
  std::function<int64_t()> _clock;
  std::vector<SideRun> _runs;
  std::shared_ptr<Queue> _queue = std::make_shared<Queue>();
  std::vector<TaskPool::TaskPtr> _workers;
};
