// The time base of the gateway's timers: the acknowledgement wait, the cleanup period and the
// silence limit. Production uses the steady clock; tests use a clock they advance themselves,
// so every timing is tested without waiting for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace server {

using SteadyTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// Names one scheduled action; 0 names none.
using TimerId = std::uint64_t;

// The mutex and condition variable of something that one thread waits for and another changes.
// Shared ownership lets a clock notify waiters without outliving what they wait on.
struct WaitPoint {
  std::mutex mutex;
  std::condition_variable changed;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SteadyTime now() const = 0;

  // Blocks until `ready()` holds or this clock has reached `deadline`. `lock` holds
  // `point->mutex` on entry and on return; `ready` is evaluated under it. Whoever makes `ready()`
  // true does so under `point->mutex` and then notifies `point->changed`.
  // Returns the final value of `ready()`.
  virtual bool waitUntil(const std::shared_ptr<WaitPoint>& point, std::unique_lock<std::mutex>& lock,
                         SteadyTime deadline, const std::function<bool()>& ready) = 0;

  // Runs `action` once this clock has reached `deadline`, never on the calling thread and never
  // under a lock of the caller. The action must not block. Callable from any thread, also with
  // the caller's own locks held and from inside an action.
  virtual TimerId schedule(SteadyTime deadline, std::function<void()> action) = 0;

  // The action of `timer` will not start after this returns; one that has already started is
  // not waited for. Never blocks; unknown or finished timers are ignored.
  virtual void cancel(TimerId timer) = 0;
};

// The real clock: std::chrono::steady_clock, condition variable time-outs, and one thread that
// runs the scheduled actions.
class SteadyClock final : public Clock {
 public:
  SteadyClock() = default;
  ~SteadyClock() override;  // stop()
  SteadyClock(const SteadyClock&) = delete;
  SteadyClock& operator=(const SteadyClock&) = delete;

  SteadyTime now() const override { return std::chrono::steady_clock::now(); }
  bool waitUntil(const std::shared_ptr<WaitPoint>& point, std::unique_lock<std::mutex>& lock,
                 SteadyTime deadline, const std::function<bool()>& ready) override {
    return point->changed.wait_until(lock, deadline, ready);
  }
  TimerId schedule(SteadyTime deadline, std::function<void()> action) override;
  void cancel(TimerId timer) override;

  // Discards every scheduled action and waits for a running one to return; afterwards nothing
  // runs and schedule() is ignored. Idempotent; not from inside an action.
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::pair<SteadyTime, TimerId>, std::function<void()>> actions_;  // by deadline
  std::unordered_map<TimerId, SteadyTime> deadlines_;
  TimerId lastId_ = 0;
  // The latest time at which the thread looks at the actions again: an action due later needs
  // no wake-up, which spares one for nearly every acknowledgement wait.
  SteadyTime plannedWake_ = SteadyTime::max();
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace server
