#include "model/royale/side_fights.h"

#include <algorithm>

int SideFights::side_fight_threads(int cores, bool mobile) { return TaskPool::thread_count_for(cores, mobile); }

SideFights::SideFights(TaskPool& pool, int limit, bool cooperative, std::function<int64_t()> usec_clock)
    : _pool(pool), _limit(std::max(1, limit)), _cooperative(cooperative), _clock(std::move(usec_clock)) {
  if (!_clock) _clock = &FightRun::monotonic_usec;
}

SideFights::~SideFights() { reap_all(); }

void SideFights::add(SideRun run) { _runs.push_back(std::move(run)); }

int SideFights::running() const {
  int n = 0;
  for (const SideRun& r : _runs)
    if (r.task && !r.reaped && !r.task->finished()) ++n;
  return n;
}

int SideFights::done_count() const {
  int n = 0;
  for (const SideRun& r : _runs)
    if (r.done) ++n;
  return n;
}

bool SideFights::poll(bool start) {
  if (_cooperative) {
    if (!start) return all_done();
    const int64_t frame_start = _clock();
    for (SideRun& r : _runs) {
      if (r.done) continue;
      if (!r.run) r.run = std::make_shared<FightRun>(r.seat_a, r.seat_b, r.seed, r.catalog);
      const int64_t spent = _clock() - frame_start;
      const int64_t budget = std::max(MIN_SLICE_USEC, COOP_FRAME_BUDGET_USEC - spent);
      if (r.run->advance(budget)) r.done = true;
      if (!r.done || _clock() - frame_start >= COOP_FRAME_BUDGET_USEC) break;
    }
    return all_done();
  }
  if (start) {
    int busy = running();
    for (SideRun& r : _runs) {
      if (busy >= _limit) break;
      if (r.task || r.done) continue;
      if (r.run) {
        std::shared_ptr<FightRun> run = r.run;
        r.task = _pool.start([run] { run->advance(-1); });
      } else {
        // The task owns copies of what it reads besides the shared catalogue.
        r.made = std::make_shared<std::shared_ptr<FightRun>>();
        r.task = _pool.start([made = r.made, a = r.seat_a, b = r.seat_b, seed = r.seed, catalog = r.catalog] {
          auto run = std::make_shared<FightRun>(a, b, seed, catalog);
          run->advance(-1);
          *made = std::move(run);
        });
      }
      ++busy;
    }
  }
  for (SideRun& r : _runs) {
    if (r.done || !r.task || r.reaped || !r.task->finished()) continue;
    r.task->wait();
    if (r.made && !r.run) r.run = *r.made;
    r.reaped = true;
    r.done = true;
  }
  return all_done();
}

void SideFights::wait_for_one() {
  for (SideRun& r : _runs) {
    if (!r.task || r.reaped || r.task->finished()) continue;
    r.task->wait();
    return;
  }
}

void SideFights::reap_all() {
  for (SideRun& r : _runs) {
    if (!r.task || r.reaped) continue;
    r.task->wait();
    if (r.made && !r.run) r.run = *r.made;
    r.reaped = true;
    r.done = r.run && r.run->finished;
  }
}

bool SideFights::take(const std::string& fight_id, SideRun& out) {
  for (auto it = _runs.begin(); it != _runs.end(); ++it) {
    if (it->pair.fight_id != fight_id) continue;
    out = std::move(*it);
    _runs.erase(it);
    return true;
  }
  return false;
}
