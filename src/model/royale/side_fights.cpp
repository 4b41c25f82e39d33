/*
 * Carries each run from the caller to a worker and back through a shared slot. Adding a run queues
 * its slot; polling starts pool tasks that claim slots, play them and mark them finished, then
 * flags the finished runs as done. The run list and its done flags belong to the caller's thread
 * and take no lock, while the queue, the slot's state and its finished flag are what the threads
 * share. In cooperative mode polling plays the slots itself.
 */
#include "model/royale/side_fights.h"

#include "model/match/match_fight.h"

#include <algorithm>

// ------------------------------------------------------------------ one side

void SideSeat::name_record(RoyaleSeat& record) const {
  record["is_ghost"] = is_ghost;
  record["difficulty"] = difficulty;
  record["participant_id"] = participant_id;
  record["name"] = name;
  // Left out at 0, so a record without the key means the bot policy's own width.
  if (reply_candidates > 0) record["reply_candidates"] = reply_candidates;
}

bool SideSeat::same_as(const SideSeat& o) const {
  return difficulty == o.difficulty && participant_id == o.participant_id && name == o.name &&
         is_ghost == o.is_ghost && reply_candidates == o.reply_candidates;
}

// Sides are compared by position: the same two seats swapped do not match.
bool SideRun::same_play(const SideRun& o) const {
  return pair.seed == o.pair.seed && sides[0].same_as(o.sides[0]) && sides[1].same_as(o.sides[1]);
}

// ------------------------------------------------------------------ one fight

bool SideFightSlot::play(int64_t budget_usec, const FightRun::UsecClock& clock) {
  return FightRun::play(*fight, lines, replies, budget_usec, clock);
}

bool SideFightSlot::done() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _done;
}

void SideFightSlot::wait_done() const {
  std::unique_lock<std::mutex> lock(_mutex);
  _cv.wait(lock, [this] { return _done; });
}

// The flag is set under the mutex so that a waiter between its test and its sleep cannot miss the
// wake-up. The same lock makes the fight's results visible to the thread that then sees it done.
void SideFightSlot::finish() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    state.store(DONE);
    _done = true;
  }
  _cv.notify_all();
}

// ------------------------------------------------------------------ the workers' queue

std::shared_ptr<SideFightSlot> SideFights::Queue::take() {
  std::lock_guard<std::mutex> lock(mutex);
  // A slot can sit in two lists' queues, so a failed claim just moves on: if slot 0 is claimed
  // elsewhere and slot 1 waits, slot 1 is returned and next becomes 2.
  for (; open.load() && next < slots.size(); ++next)
    if (slots[next]->claim()) return slots[next++];
  return nullptr;
}

int SideFights::Queue::waiting() {
  std::lock_guard<std::mutex> lock(mutex);
  int n = 0;
  for (size_t i = next; i < slots.size(); ++i)
    if (slots[i]->state.load() == SideFightSlot::WAITING) ++n;
  return n;
}

// Static and given the queue by shared pointer, so a worker never reads the list object itself.
void SideFights::_work(const std::shared_ptr<Queue>& queue) {
  while (std::shared_ptr<SideFightSlot> slot = queue->take()) {
    slot->play();
    slot->finish();
  }
}

// ------------------------------------------------------------------ the list

int SideFights::side_fight_threads(int cores, bool mobile) { return TaskPool::thread_count_for(cores, mobile); }

SideFights::SideFights(TaskPool& pool, int limit, bool cooperative, std::function<int64_t()> usec_clock)
    : _pool(pool), _limit(std::max(1, limit)), _cooperative(cooperative), _clock(std::move(usec_clock)) {
  if (!_clock) _clock = &FightRun::monotonic_usec;
}

SideFights::~SideFights() { reap_all(); }

void SideFights::add(SideRun run) {
  // A run taken from another list arrives with its slot; a new one here would let the same fight
  // be played twice.
  if (!run.slot) {
    run.slot = std::make_shared<SideFightSlot>();
    run.slot->fight = run.fight;
    for (size_t k = 0; k < 2; ++k) {
      run.slot->lines[k] = run.sides[k].difficulty;
      run.slot->replies[k] = FightRun::replies_for(run.sides[k].reply_candidates);
    }
  }
  {
    std::lock_guard<std::mutex> lock(_queue->mutex);
    // Queue the slot before the run is moved away below, which empties its pointer.
    _queue->slots.push_back(run.slot);
  }
  _runs.push_back(std::move(run));
}

int SideFights::running() const {
  int n = 0;
  for (const TaskPool::TaskPtr& w : _workers)
    if (!w->finished()) ++n;
  return n;
}

int SideFights::done_count() const {
  int n = 0;
  for (const SideRun& r : _runs)
    if (r.done) ++n;
  return n;
}

std::vector<std::shared_ptr<const SideFight>> SideFights::finished_fights() const {
  std::vector<std::shared_ptr<const SideFight>> out;
  // The done test comes first: until a run is collected, a worker may still be writing its fight.
  for (const SideRun& r : _runs)
    if (r.done && r.fight->over()) out.push_back(r.fight);
  return out;
}

static void take_finished(SideRun& r) { r.done = true; }

void SideFights::_collect() {
  for (SideRun& r : _runs) {
    if (r.done || !r.slot->done()) continue;
    take_finished(r);
  }
  // Finished workers are let go; the rest stay until they find nothing left.
  std::erase_if(_workers, [](const TaskPool::TaskPtr& w) {
    if (!w->finished()) return false;
    w->wait();
    return true;
  });
}

bool SideFights::poll(bool start) {
  if (_cooperative) {
    if (!start) return all_done();
    const int64_t frame_start = _clock();
    for (SideRun& r : _runs) {
      if (r.done) continue;
      // The result is ignored because from the second slice on the slot is already FIGHTING.
      r.slot->claim();
      const int64_t spent = _clock() - frame_start;
      // With 6800 of the 7000 microseconds spent, the next fight still gets 500, so a frame can
      // run slightly over its budget.
      const int64_t budget = std::max(MIN_SLICE_USEC, COOP_FRAME_BUDGET_USEC - spent);
      if (r.slot->play(budget)) {
        r.slot->finish();
        take_finished(r);
      }
      if (!r.done || _clock() - frame_start >= COOP_FRAME_BUDGET_USEC) break;
    }
    return all_done();
  }
  _queue->open.store(start);
  if (start) {
    // With a limit of 4, 3 running and 5 waiting, one worker starts; it goes on to further slots
    // itself.
    const int wanted = std::min(_limit - running(), _queue->waiting());
    for (int i = 0; i < wanted; ++i) _workers.push_back(_pool.start([queue = _queue] { _work(queue); }));
  }
  _collect();
  return all_done();
}

void SideFights::wait_for_one() {
  // The caller's own thread fights a cooperative list: nothing to wait for.
  if (_cooperative) return;
  for (const SideRun& r : _runs) {
    if (r.done) continue;
    // The first fight not collected yet: wait for it if someone fights it.
    if (r.slot->state.load() != SideFightSlot::WAITING) {
      r.slot->wait_done();
      return;
    }
    break;
  }
  for (const TaskPool::TaskPtr& w : _workers) {
    if (w->finished()) continue;
    w->wait();
    return;
  }
}

void SideFights::reap_all() {
  // Close the queue first, or the workers would fight every waiting slot before they end. Fights
  // already begun are played out.
  _queue->open.store(false);
  for (const TaskPool::TaskPtr& w : _workers) w->wait();
  _workers.clear();
  for (SideRun& r : _runs) {
    if (r.done || !r.slot->done()) continue;
    take_finished(r);
  }
}

bool SideFights::take(const std::string& fight_id, SideRun& out) {
  for (auto it = _runs.begin(); it != _runs.end(); ++it) {
    if (it->pair.fight_id != fight_id) continue;
    // The queue keeps its pointer to the slot, so a worker of this list may still fight the run;
    // the claim keeps it to one player.
    out = std::move(*it);
    _runs.erase(it);
    return true;
  }
  return false;
}
