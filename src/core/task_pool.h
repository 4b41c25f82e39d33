#pragma once
// Work handed off the main thread: a bot's combat decision, a background
// fight. A task owns everything it reads or writes except read-only data
// loaded before the first task; the main thread asks finished() once per
// frame and never blocks on a running task (wait() is called only after
// finished() said true, and merely releases it).
//
// SyncTaskPool runs each task inside start(), for tests and for builds
// without threads; the thread pool of the services lives above this layer.
#include <functional>
#include <memory>

class TaskPool {
 public:
  class Task {
   public:
    virtual ~Task() = default;
    virtual bool finished() const = 0;
    // Blocks until the work is done; call it once finished() is true.
    virtual void wait() = 0;
  };
  using TaskPtr = std::shared_ptr<Task>;

  virtual ~TaskPool() = default;
  virtual TaskPtr start(std::function<void()> work) = 0;
  // Whether tasks really run beside the main thread.
  virtual bool threaded() const = 0;

  // Threads for a machine with this many cores: the cores less one, 1 to 4;
  // on mobile a third of them, 1 to 3.
  static int thread_count_for(int cores, bool mobile);
};

class SyncTaskPool : public TaskPool {
 public:
  TaskPtr start(std::function<void()> work) override;
  bool threaded() const override { return false; }
};
