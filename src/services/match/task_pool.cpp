/*
 * Runs work on a QThreadPool of its own and hands back a PooledTask, which the caller can poll
 * with finished() or block on with wait().
 */
#include "services/match/task_pool.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Completion shared between the worker that runs the work and the main
// thread that polls it.
class PooledTask : public TaskPool::Task {
 public:
  bool finished() const override { return _done.load(std::memory_order_acquire); }
  void wait() override {
    std::unique_lock<std::mutex> lock(_mutex);
    _cv.wait(lock, [this] { return _done.load(std::memory_order_acquire); });
  }
  void mark_done() {
    {
      // Setting the flag under the mutex keeps a waiter from testing it, missing the notify and
      // then sleeping for good.
      std::lock_guard<std::mutex> lock(_mutex);
      _done.store(true, std::memory_order_release);
    }
    _cv.notify_all();
  }

 private:
  std::atomic<bool> _done{false};
  std::mutex _mutex;
  std::condition_variable _cv;
};

}  // namespace

ThreadTaskPool::ThreadTaskPool(bool mobile) : _pool(std::make_unique<QThreadPool>()) {
  _pool->setMaxThreadCount(thread_count_for(QThread::idealThreadCount(), mobile));
}

ThreadTaskPool::ThreadTaskPool(int cores, bool mobile) : _pool(std::make_unique<QThreadPool>()) {
  _pool->setMaxThreadCount(thread_count_for(cores, mobile));
}

ThreadTaskPool::~ThreadTaskPool() {
  // Tasks are never cancelled; the pool outlives none of them.
  _pool->waitForDone();
}

int ThreadTaskPool::max_threads() const { return _pool->maxThreadCount(); }

TaskPool::TaskPtr ThreadTaskPool::start(std::function<void()> work) {
  auto task = std::make_shared<PooledTask>();
  // The lambda shares ownership of the task, so mark_done has a live object even after the caller
  // has let go of its pointer. Empty work still completes the task.
  _pool->start([task, work = std::move(work)] {
    if (work) work();
    task->mark_done();
  });
  return task;
}
