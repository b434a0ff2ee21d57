// Work that runs on a thread of its own once per period of the gateway's clock (the cleanup of
// silent clients).
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "server/clock.h"

namespace server {

class PeriodicTask {
 public:
  // `work` runs first one period after start(), then once per period.
  PeriodicTask(Clock& clock, Duration period, std::function<void()> work);
  ~PeriodicTask();  // stop()
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;

  // start() and stop() are called by the owner, not concurrently with each other.
  void start();  // once; later calls do nothing
  void stop();   // waits for a running pass to end; the task never runs again

 private:
  void run();

  Clock& clock_;
  const Duration period_;
  const std::function<void()> work_;
  std::shared_ptr<WaitPoint> point_;
  bool stopRequested_ = false;  // guarded by point_->mutex
  std::thread thread_;
};

}  // namespace server
