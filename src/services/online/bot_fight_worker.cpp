/*
 * Takes fight jobs into a queue, runs them on the task pool and sends the results through the
 * outbox. add_job queues and starts what the thread limit allows; from then on poll(), called on
 * the frame clock, collects finished fights, answers them and starts the next ones. The queue and
 * the running list are touched on the polling thread alone, while a task sees nothing but its own
 * FightRun. The generation number ties a running fight to the time before or after clear().
 */
#include "services/online/bot_fight_worker.h"

#include <algorithm>

#include "model/bots/fight_result.h"
#include "model/bots/fight_run.h"
#include "services/app/frame_clock.h"
#include "services/online/royale_outbox.h"

namespace {

int round_of(const Dict& job) {
  const auto it = job.find("round");
  return it != job.end() && it->is_number_integer() ? it->get<int>() : 0;
}

std::string fight_id_of(const Dict& job) {
  const auto it = job.find("fight_id");
  return it != job.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Dict seat_of(const Dict& job, const char* key) {
  const auto it = job.find(key);
  return it != job.end() && it->is_object() ? *it : Dict::object();
}

}  // namespace

BotFightWorker::BotFightWorker(TaskPool& pool, FrameClock& frames, RoyaleOutbox& outbox, CatalogSource catalog,
                               Machine machine, QObject* parent, Stepping stepping)
    : QObject(parent),
      _pool(pool),
      _frames(frames),
      _outbox(outbox),
      _catalog_source(std::move(catalog)),
      _machine(machine),
      _stepping(std::move(stepping)) {
  setObjectName("BotFightWorker");
}

BotFightWorker::~BotFightWorker() {
  set_polling(false);
  for (Running& r : _running)
    if (r.task) r.task->wait();
}

void BotFightWorker::run_to_end(FightRun& run) { run.advance(-1); }

int BotFightWorker::max_threads(int cores, bool mobile) { return TaskPool::thread_count_for(cores, mobile); }

bool BotFightWorker::takes_jobs(bool web, bool threads) { return !web || threads; }

Dict BotFightWorker::declined(const Dict& job) {
  return Dict{{"fight_id", fight_id_of(job)}, {"round", round_of(job)}, {"declined", true}};
}

void BotFightWorker::add_job(const Dict& job) {
  // The answer is matched by fight_id, so a job without one is dropped instead of declined.
  if (!job.is_object() || fight_id_of(job).empty()) return;
  if (!takes_jobs()) {
    _outbox.send_bot_fight_result(declined(job));
    return;
  }
  _queue.push_back(job);
  start_fights();
  set_polling(true);
}

void BotFightWorker::drop_before(int round_number) {
  // Fights already running are left alone. drop_before(3) removes queued jobs of rounds 0 to 2 and
  // keeps those of round 3.
  _queue.erase(std::remove_if(_queue.begin(), _queue.end(),
                              [round_number](const Dict& job) { return round_of(job) < round_number; }),
               _queue.end());
}

void BotFightWorker::clear() {
  // Running fights keep the old number, so poll() still frees their slots but no longer passes
  // them to answer().
  ++_generation;
  _queue.clear();
}

void BotFightWorker::start_fights() {
  while (static_cast<int>(_running.size()) < max_threads() && !_queue.empty()) {
    Running entry;
    entry.job = std::move(_queue.front());
    _queue.pop_front();
    // The catalogue is fetched with the first fight and then shared by the later ones.
    if (!_catalog) _catalog = _catalog_source();
    entry.run = std::make_unique<FightRun>(seat_of(entry.job, "seat_a"), seat_of(entry.job, "seat_b"),
                                           RoyaleFightSim::seed_of(entry.job.value("seed", Dict(0))), _catalog);
    entry.generation = _generation;
    // The run lives on the heap behind a unique_ptr, so this pointer stays valid when _running
    // grows or its entries move.
    FightRun* run = entry.run.get();
    // The entry joins the list before its task can finish (a synchronous pool runs it at once).
    _running.push_back(std::move(entry));
    _running.back().task = _pool.start([run, step = _stepping] { step(*run); });
  }
}

void BotFightWorker::poll() {
  // Going from the back lets an entry be erased without shifting those still to be visited.
  for (size_t i = _running.size(); i-- > 0;) {
    if (!_running[i].task || !_running[i].task->finished()) continue;
    _running[i].task->wait();
    Running done = std::move(_running[i]);
    _running.erase(_running.begin() + static_cast<std::ptrdiff_t>(i));
    if (done.generation == _generation) answer(done);
  }
  start_fights();
  // Polling stops when nothing is queued or running; the next add_job turns it on again.
  if (_queue.empty() && _running.empty()) set_polling(false);
}

void BotFightWorker::answer(const Running& entry) {
  const FightResult result = entry.run->result();
  // A fight that did not end is not answered: the room's own run stands for it.
  if (!result.ok) return;
  Dict actions = Dict::array();
  for (const CombatActionRecord& a : result.actions) actions.push_back(a);
  _outbox.send_bot_fight_result(Dict{{"fight_id", fight_id_of(entry.job)},
                                     {"round", round_of(entry.job)},
                                     {"actions", std::move(actions)},
                                     {"event_fingerprint", result.event_fingerprint}});
}

void BotFightWorker::set_polling(bool on) {
  if (on == _polling) return;
  _polling = on;
  if (on) _tick = connect(&_frames, &FrameClock::ticked, this, [this](double) { poll(); });
  else disconnect(_tick);
}
