// A clock that only moves when the test says so. Threads that wait on it are tracked, so a test
// can advance time and then settle: wait until every waiting thread has looked at the new time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "server/clock.h"

namespace testing_support {

class FakeClock final : public server::Clock {
 public:
  server::SteadyTime now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }

  bool waitUntil(const std::shared_ptr<server::WaitPoint>& point, std::unique_lock<std::mutex>& lock,
                 server::SteadyTime deadline, const std::function<bool()>& ready) override {
    Sleeper self{point, 0};
    bool registered = false;
    const auto leave = [&] {
      std::lock_guard guard(mu_);
      if (registered) sleepers_.remove(&self);
      changed_.notify_all();
    };
    while (true) {
      if (ready()) {
        leave();
        return true;
      }
      {
        std::lock_guard guard(mu_);
        if (now_ >= deadline) {
          if (registered) sleepers_.remove(&self);
          changed_.notify_all();
          return false;
        }
        if (!registered) sleepers_.push_back(&self);
        registered = true;
        self.seenEpoch = epoch_;
        changed_.notify_all();
      }
      point->changed.wait(lock);
    }
  }

  void advance(server::Duration step) {
    std::vector<std::shared_ptr<server::WaitPoint>> points;
    {
      std::lock_guard lock(mu_);
      now_ += step;
      ++epoch_;
      for (const Sleeper* sleeper : sleepers_) points.push_back(sleeper->point);
    }
    // Taking each waiter's mutex before notifying closes the gap between its check and its wait.
    for (const auto& point : points) {
      { std::lock_guard lock(point->mutex); }
      point->changed.notify_all();
    }
  }

  // True once exactly `count` threads wait on this clock and each has seen the current time
  // (real-time limit, so a broken test fails instead of hanging).
  bool settle(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, [&] {
      if (sleepers_.size() != count) return false;
      for (const Sleeper* sleeper : sleepers_) {
        if (sleeper->seenEpoch != epoch_) return false;
      }
      return true;
    });
  }

 private:
  struct Sleeper {
    std::shared_ptr<server::WaitPoint> point;
    std::uint64_t seenEpoch;
  };
  mutable std::mutex mu_;
  std::condition_variable changed_;
  server::SteadyTime now_{std::chrono::hours(1)};
  std::uint64_t epoch_ = 0;
  std::list<Sleeper*> sleepers_;
};

}  // namespace testing_support
