#pragma once
// The worker pool of the services: tasks on a QThreadPool of 1 to 4 threads
// (the cores less one; a third of them on mobile, at most 3). The interface
// and the synchronous pool are in core/task_pool.h.
#include <memory>

#include "core/task_pool.h"

class QThreadPool;

class ThreadTaskPool : public TaskPool {
 public:
  explicit ThreadTaskPool(bool mobile = false);
  // For a device of this many cores (tests and benchmarks choose it).
  ThreadTaskPool(int cores, bool mobile);
  ~ThreadTaskPool() override;
  TaskPtr start(std::function<void()> work) override;
  bool threaded() const override { return true; }
  int max_threads() const;

 private:
  std::unique_ptr<QThreadPool> _pool;
};
