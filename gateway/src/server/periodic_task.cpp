/*
 * Runs a callback on one thread that waits on the injected clock for successive due times; stop()
 * sets a flag and wakes that wait, so ending need not take a full period.
 */
#include "server/periodic_task.h"

namespace server {

PeriodicTask::PeriodicTask(Clock& clock, Duration period, std::function<void()> work)
    : clock_(clock), period_(period), work_(std::move(work)), point_(std::make_shared<WaitPoint>()) {}

PeriodicTask::~PeriodicTask() { stop(); }

void PeriodicTask::start() {
  std::lock_guard lock(point_->mutex);
  if (thread_.joinable() || stopRequested_) return;
  thread_ = std::thread([this] { run(); });
}

void PeriodicTask::stop() {
  {
    std::lock_guard lock(point_->mutex);
    stopRequested_ = true;
  }
  point_->changed.notify_all();
  // Joined with the mutex released, because run() needs it to see the flag. A stop() called from
  // work_ must not join its own thread.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void PeriodicTask::run() {
  SteadyTime next = clock_.now() + period_;
  while (true) {
    {
      std::unique_lock lock(point_->mutex);
      if (clock_.waitUntil(point_, lock, next, [this] { return stopRequested_; })) return;
    }
    work_();
    next += period_;
    // After a long stall, start counting anew instead of catching up with a burst of passes.
    if (const SteadyTime now = clock_.now(); next <= now) next = now + period_;
  }
}

}  // namespace server
