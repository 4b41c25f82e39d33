#include "model/royale/side_fights.h"

#include <algorithm>

#include "model/bots/match_fights.h"

// ------------------------------------------------------------------ one side

RoyaleSeat SideSeat::record() const {
  RoyaleSeat out;
  if (seat && model) {
    out = MatchFights::fight_seat(*model, *seat, difficulty);
    out["participant_id"] = participant_id;
    out["name"] = name;
  } else {
    out = Dict::object();
    out["units"] = Dict::array();
    out["participant_id"] = participant_id;
  }
  out["is_ghost"] = is_ghost;
  if (reply_candidates > 0) out["reply_candidates"] = reply_candidates;
  return out;
}

namespace {

// Whether two copies of a seat make the same fight record: what the record is
// made of (the board, the hero, gold, tally, the passives' sources) is equal.
// The revision alone would not do: the buy phase's closing steps touch every
// board, and most leave it as it was.
bool same_fight_seat(const SeatState& a, const SeatState& b) {
  if (a.index != b.index) return false;
  if (a.revision == b.revision) return true;
  return a.hero.hp == b.hero.hp && a.hero.max_hp() == b.hero.max_hp() && a.hero.hero_id == b.hero.hero_id &&
         a.hero.level == b.hero.level && a.economy.gold == b.economy.gold && a.economy.tally == b.economy.tally &&
         a.hero.skills == b.hero.skills && a.hero.comeback == b.hero.comeback && a.board == b.board;
}

}  // namespace

bool SideSeat::same_as(const SideSeat& o) const {
  if (static_cast<bool>(seat) != static_cast<bool>(o.seat)) return false;
  if (seat && !same_fight_seat(*seat, *o.seat)) return false;
  return model == o.model && difficulty == o.difficulty && participant_id == o.participant_id && name == o.name &&
         is_ghost == o.is_ghost && reply_candidates == o.reply_candidates;
}

const RoyaleSeat& SideRun::record(int side) const {
  if (sides) return made[static_cast<size_t>(side)];
  return side == 0 ? *seat_a : *seat_b;
}

bool SideRun::same_fight(const SideRun& o) const {
  if (seed != o.seed || static_cast<bool>(sides) != static_cast<bool>(o.sides)) return false;
  if (sides) return (*sides)[0].same_as((*o.sides)[0]) && (*sides)[1].same_as((*o.sides)[1]);
  return *seat_a == *o.seat_a && *seat_b == *o.seat_b;
}

// ------------------------------------------------------------------ one fight

void SideFightSlot::make_records() {
  if (!sides) return;
  for (size_t k = 0; k < 2; ++k) made[k] = (*sides)[k].record();
}

const RoyaleSeat& SideFightSlot::record(int side) const {
  if (sides) return made[static_cast<size_t>(side)];
  return side == 0 ? *seat_a : *seat_b;
}

bool SideFightSlot::done() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _done;
}

void SideFightSlot::wait_done() const {
  std::unique_lock<std::mutex> lock(_mutex);
  _cv.wait(lock, [this] { return _done; });
}

void SideFightSlot::finish(std::shared_ptr<FightResult> outcome) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    result = std::move(outcome);
    state.store(DONE);
    _done = true;
  }
  _cv.notify_all();
}

// ------------------------------------------------------------------ the workers' queue

std::shared_ptr<SideFightSlot> SideFights::Queue::take() {
  std::lock_guard<std::mutex> lock(mutex);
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

void SideFights::_work(const std::shared_ptr<Queue>& queue) {
  while (std::shared_ptr<SideFightSlot> slot = queue->take()) {
    slot->make_records();
    FightRun run(slot->record(0), slot->record(1), slot->seed, slot->catalog);
    run.advance(-1);
    slot->finish(std::make_shared<FightResult>(run.outcome()));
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
  if (!run.slot) {
    run.slot = std::make_shared<SideFightSlot>();
    run.slot->seat_a = run.seat_a;
    run.slot->seat_b = run.seat_b;
    run.slot->sides = run.sides;
    run.slot->seed = run.seed;
    run.slot->catalog = run.catalog;
  }
  {
    std::lock_guard<std::mutex> lock(_queue->mutex);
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

// Takes a finished slot's outcome and records over into its run (nothing is copied).
static void take_finished(SideRun& r) {
  r.result = std::move(r.slot->result);
  if (r.sides) r.made = std::move(r.slot->made);
  r.done = true;
}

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
      if (!r.run) {
        r.slot->claim();
        r.slot->make_records();
        r.run = std::make_shared<FightRun>(r.slot->record(0), r.slot->record(1), r.seed, r.catalog);
      }
      const int64_t spent = _clock() - frame_start;
      const int64_t budget = std::max(MIN_SLICE_USEC, COOP_FRAME_BUDGET_USEC - spent);
      if (r.run->advance(budget)) {
        r.slot->finish(std::make_shared<FightResult>(r.run->outcome()));
        take_finished(r);
        r.run.reset();
      }
      if (!r.done || _clock() - frame_start >= COOP_FRAME_BUDGET_USEC) break;
    }
    return all_done();
  }
  _queue->open.store(start);
  if (start) {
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
    out = std::move(*it);
    _runs.erase(it);
    return true;
  }
  return false;
}
