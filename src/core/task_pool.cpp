/*
 * Picks a worker count and runs work at once in the caller, handing back an already finished task.
 */
#include "core/task_pool.h"

#include <algorithm>

namespace {

class DoneTask : public TaskPool::Task {
 public:
  bool finished() const override { return true; }
  void wait() override {}
};

}  // namespace

int TaskPool::thread_count_for(int cores, bool mobile) {
  // Zero or fewer cores count as one; 12 mobile cores give 4, held to 3.
  const int c = std::max(1, cores);
  if (mobile) return std::clamp(c / 3, 1, 3);
  return std::clamp(c - 1, 1, 4);
}

TaskPool::TaskPtr SyncTaskPool::start(std::function<void()> work) {
  if (work) work();
  return std::make_shared<DoneTask>();
}
