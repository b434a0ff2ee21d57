/*
 * Gives each task its own thread and keeps the thread until it is joined, either by a later
 * spawn() once the task has finished or by joinAll().
 */
#include "server/task_group.h"

#include <system_error>

namespace server {

TaskGroup::~TaskGroup() { joinAll(); }

bool TaskGroup::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  reapFinished();
  auto worker = std::make_unique<Worker>();
  Worker* raw = worker.get();
  try {
    // The raw pointer stays valid because a Worker is destroyed only after its thread has been
    // joined.
    worker->thread = std::thread([raw, task = std::move(task)] {
      task();
      raw->finished = true;
    });
  } catch (const std::system_error&) {
    return false;
  }
  workers_.push_back(std::move(worker));
  return true;
}

void TaskGroup::joinAll() {
  std::list<std::unique_ptr<Worker>> running;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    running.swap(workers_);
  }
  // Joined without the mutex, so a task that calls spawn() meanwhile is refused instead of
  // deadlocking.
  for (auto& worker : running) worker->thread.join();
}

void TaskGroup::reapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->finished) {
      (*it)->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace server
