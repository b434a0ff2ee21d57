// Short tasks that each run on a thread of their own (the acknowledged sends to clients), kept
// track of so that the owner can wait for all of them before it goes away.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace server {

class TaskGroup {
 public:
  TaskGroup() = default;
  ~TaskGroup();  // joinAll()
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `task` on a new thread. false when the group is closed or no thread could be made;
  // the task then does not run.
  bool spawn(std::function<void()> task);

  // Refuses new tasks and waits until every running task has returned. Must not be called from
  // one of the group's tasks.
  void joinAll();

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
  };
  void reapFinished();  // with mutex_ held

  std::mutex mutex_;
  bool closed_ = false;
  std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace server
