// A clock that only moves when the test says so. Scheduled actions run on the thread that
// advances the clock, inside advance(), so their effects are there when it returns. Threads that
// wait on the clock are tracked, so a test can advance time and then settle: wait until every
// waiting thread has looked at the new time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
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

  server::TimerId schedule(server::SteadyTime deadline, std::function<void()> action) override {
    std::lock_guard lock(mu_);
    const server::TimerId id = ++lastTimer_;
    timers_.emplace(std::pair{deadline, id}, std::move(action));
    changed_.notify_all();
    return id;
  }

  void cancel(server::TimerId timer) override {
    std::function<void()> discarded;
    std::lock_guard lock(mu_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->first.second == timer) {
        discarded = std::move(it->second);
        timers_.erase(it);
        changed_.notify_all();
        return;
      }
    }
  }

  // Moves the clock on, runs every action that has come due (in deadline order), then wakes
  // the waiting threads.
  void advance(server::Duration step) {
    std::vector<std::shared_ptr<server::WaitPoint>> points;
    {
      std::lock_guard lock(mu_);
      now_ += step;
      ++epoch_;
    }
    while (true) {
      std::function<void()> action;
      {
        std::lock_guard lock(mu_);
        if (timers_.empty() || timers_.begin()->first.first > now_) break;
        action = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
      }
      action();
    }
    {
      std::lock_guard lock(mu_);
      for (const Sleeper* sleeper : sleepers_) points.push_back(sleeper->point);
      changed_.notify_all();
    }
    // Taking each waiter's mutex before notifying closes the gap between its check and its wait.
    for (const auto& point : points) {
      { std::lock_guard lock(point->mutex); }
      point->changed.notify_all();
    }
  }

  // True once exactly `count` waits are pending on this clock - threads waiting on it plus
  // scheduled actions - and each of those threads has seen the current time (real-time limit,
  // so a broken test fails instead of hanging).
  bool settle(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, [&] {
      if (sleepers_.size() + timers_.size() != count) return false;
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
  std::map<std::pair<server::SteadyTime, server::TimerId>, std::function<void()>> timers_;
  server::TimerId lastTimer_ = 0;
};

}  // namespace testing_support
