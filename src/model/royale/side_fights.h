#pragma once
// The headless fights of a royale round that the player does not watch live.
// With threads, at most `limit` worker tasks fight the list's runs: each
// worker takes the next waiting run, fights it to its end and takes the next,
// until none waits, so no thread idles while a fight is left. Without threads
// the runs advance in cooperative slices on the caller's thread. The caller
// polls once per frame, never blocks on a running fight, and takes the
// finished fights in the list's order.
//
// Each run's fight is a side fight the match model issued (a copy of each
// seat as it stood, opened by the model's own opening once a worker takes
// it); the worker plays both sides by the bot policy, and the finished fight
// goes back to the model, which settles its seats from it. Each fight's state
// and records are made on the thread that fights it: the caller's thread
// builds no seat dictionary. What a worker touches is shared with the list,
// so a list dropped mid-round leaves no task touching freed state, and a run
// taken into another list keeps its fight, begun or not.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/task_pool.h"
#include "model/bots/fight_run.h"
#include "model/match/match_model.h"
#include "model/royale/royale_pairing.h"

// One side of a queued fight as the royale plays and names it: the bot line
// that plays it and the names its fight record carries.
struct SideSeat {
  std::string difficulty;
  std::string participant_id;
  std::string name;
  bool is_ghost = false;
  int reply_candidates = 0;  // 0: the bot policy's own width

  // The fight's seat record (the model's) named as the royale's fight log keeps it.
  void name_record(RoyaleSeat& record) const;
  // Played and named alike.
  bool same_as(const SideSeat& other) const;
};

// One fight as the workers see it.
struct SideFightSlot {
  enum State { WAITING, FIGHTING, DONE };
  std::shared_ptr<SideFight> fight;
  std::array<std::string, 2> lines;
  std::array<int, 2> replies{0, 0};

  // Taken once, by one worker of whichever list holds it, or by the cooperative list.
  std::atomic<int> state{WAITING};
  bool claim() {
    int expected = WAITING;
    return state.compare_exchange_strong(expected, FIGHTING);
  }
  // Plays the fight (a negative budget: to its end); true once it is done.
  bool play(int64_t budget_usec = -1, const FightRun::UsecClock& clock = {});

  bool done() const;
  // Blocks until the worker fighting it is done.
  void wait_done() const;
  void finish();

 private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _cv;
  bool _done = false;
};

struct SideRun {
  RoyalePair pair;
  // How each side is played and named; never changed once the run is added.
  std::array<SideSeat, 2> sides;
  // The fight the match model issued for the pair.
  std::shared_ptr<SideFight> fight;
  // Played and named alike as another run (whether the fights open alike is the model's to say).
  bool same_play(const SideRun& other) const;
  // The worker's view of the run, made when the run is added.
  std::shared_ptr<SideFightSlot> slot;
  bool done = false;  // the fight has finished and was collected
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
  // The finished fights in the list's order, for the round's settlement.
  std::vector<std::shared_ptr<const SideFight>> finished_fights() const;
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
