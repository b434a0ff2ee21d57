#include "server/clock.h"

namespace server {

namespace {

// An idle timer thread still looks at the clock this often, so that an action scheduled a
// second ahead (every acknowledgement wait) never has to wake it.
constexpr auto kIdleLook = std::chrono::seconds(1);

}  // namespace

SteadyClock::~SteadyClock() { stop(); }

TimerId SteadyClock::schedule(SteadyTime deadline, std::function<void()> action) {
  bool wake = false;
  TimerId id = 0;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return 0;
    id = ++lastId_;
    actions_.emplace(std::pair{deadline, id}, std::move(action));
    deadlines_.emplace(id, deadline);
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { run(); });
    } else {
      wake = deadline < plannedWake_;
    }
  }
  if (wake) changed_.notify_one();
  return id;
}

void SteadyClock::cancel(TimerId timer) {
  std::function<void()> discarded;  // released after the lock
  std::lock_guard lock(mutex_);
  const auto it = deadlines_.find(timer);
  if (it == deadlines_.end()) return;
  auto node = actions_.extract({it->second, timer});
  deadlines_.erase(it);
  if (node) discarded = std::move(node.mapped());
}

void SteadyClock::stop() {
  std::map<std::pair<SteadyTime, TimerId>, std::function<void()>> discarded;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    discarded.swap(actions_);
    deadlines_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SteadyClock::run() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    const SteadyTime current = now();
    if (!actions_.empty() && actions_.begin()->first.first <= current) {
      auto node = actions_.extract(actions_.begin());
      deadlines_.erase(node.key().second);
      std::function<void()> action = std::move(node.mapped());
      plannedWake_ = SteadyTime::min();  // looks again right after the action
      lock.unlock();
      action();
      action = nullptr;
      lock.lock();
      continue;
    }
    plannedWake_ = actions_.empty() ? current + kIdleLook : actions_.begin()->first.first;
    changed_.wait_until(lock, plannedWake_);
    plannedWake_ = SteadyTime::min();
  }
}

}  // namespace server
