// The time base of the gateway's timers: the acknowledgement wait, the cleanup period and the
// silence limit. Production uses the steady clock; tests use a clock they advance themselves,
// so every timing is tested without waiting for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace server {

using SteadyTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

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
};

// The real clock: std::chrono::steady_clock and condition variable time-outs.
class SteadyClock final : public Clock {
 public:
  SteadyTime now() const override { return std::chrono::steady_clock::now(); }
  bool waitUntil(const std::shared_ptr<WaitPoint>& point, std::unique_lock<std::mutex>& lock,
                 SteadyTime deadline, const std::function<bool()>& ready) override {
    return point->changed.wait_until(lock, deadline, ready);
  }
};

}  // namespace server
