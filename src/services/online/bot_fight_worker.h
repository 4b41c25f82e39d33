#pragma once
// The bot fights the game server hands this client in an online royale: each
// is run headless with the bot policy on both sides, through the same fight
// run as the offline royale, on the worker pool; the answer carries the
// actions and the event fingerprint the server checks against its own run.
// A fight that does not end within its steps is declined, so the server
// gives it to another client or keeps its own run instead of waiting.
//
// Accepting, starting, collecting and answering run on the main thread,
// polled once a frame while there is work; a worker thread only steps one
// fight, which owns its combat state. The main thread never blocks on a
// running fight.
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/dict.h"
#include "core/task_pool.h"

class CombatCatalog;
class FightRun;
class FrameClock;
class RoyaleOutbox;

class BotFightWorker : public QObject {
  Q_OBJECT
 public:
  // The machine the fights run on: its cores and build features.
  struct Machine {
    int cores = 1;
    bool mobile = false;
    bool web = false;
    bool threads = true;  // a web build's threads feature
  };
  // The shared fight catalogue, built on the main thread at the first start.
  using CatalogSource = std::function<std::shared_ptr<const CombatCatalog>()>;
  // What a task does with its run: to the end of the fight. Tests stop it
  // short to make a fight that does not end.
  using Stepping = std::function<void(FightRun&)>;
  static void run_to_end(FightRun& run);

  BotFightWorker(TaskPool& pool, FrameClock& frames, RoyaleOutbox& outbox, CatalogSource catalog, Machine machine,
                 QObject* parent = nullptr, Stepping stepping = &BotFightWorker::run_to_end);
  // Waits for the fights still running: their tasks read this worker's runs.
  ~BotFightWorker() override;

  static int max_threads(int cores, bool mobile);
  static bool takes_jobs(bool web, bool threads);
  int max_threads() const { return max_threads(_machine.cores, _machine.mobile); }
  bool takes_jobs() const { return takes_jobs(_machine.web, _machine.threads); }

  void add_job(const Dict& job);
  // Forgets the queued jobs of rounds before this one (a job without a round is of round 0).
  void drop_before(int round_number);
  // Running fights run on and are collected, but never answered.
  void clear();

  size_t queued() const { return _queue.size(); }
  size_t running() const { return _running.size(); }
  bool polling() const { return _polling; }
  int generation() const { return _generation; }
  // One poll, as a frame makes it.
  void poll();

 private:
  struct Running {
    Dict job;
    std::unique_ptr<FightRun> run;
    int generation = 0;
    TaskPool::TaskPtr task;
  };
  void start_fights();
  void answer(const Running& entry);
  void set_polling(bool on);
  static Dict declined(const Dict& job);

  TaskPool& _pool;
  FrameClock& _frames;
  RoyaleOutbox& _outbox;
  CatalogSource _catalog_source;
  std::shared_ptr<const CombatCatalog> _catalog;
  Machine _machine;
  Stepping _stepping;
  std::deque<Dict> _queue;
  std::vector<Running> _running;  // oldest first
  int _generation = 0;
  bool _polling = false;
  QMetaObject::Connection _tick;
};
