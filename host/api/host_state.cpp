#include "api/host_state.h"

#include <algorithm>

namespace host {

void HostState::recordHeartbeat(SteadyTime now) {
  std::lock_guard guard(lock_);
  heartbeat_.seen = true;
  heartbeat_.last = now;
}

HeartbeatRecord HostState::heartbeat() const {
  std::lock_guard guard(lock_);
  return heartbeat_;
}

void HostState::appendEvent(nlohmann::json event) {
  std::lock_guard guard(lock_);
  event["id"] = ++eventCounter_;
  events_.push_back(std::move(event));
  while (events_.size() > kEventLimit) events_.pop_front();
  appended_.notify_all();
}

std::vector<nlohmann::json> HostState::eventsSince(std::int64_t since) const {
  std::lock_guard guard(lock_);
  return collectSince(since);
}

WaitedEvents HostState::waitForEventsSince(std::int64_t since, std::chrono::milliseconds wait) {
  std::unique_lock guard(lock_);
  WaitedEvents answer;
  answer.events = collectSince(since);
  if (!answer.events.empty()) {
    answer.waited = true;
    return answer;
  }
  if (waiters_ >= kWaiterLimit) return answer;
  ++waiters_;
  answer.waited = true;
  const auto bound = std::clamp(wait, std::chrono::milliseconds(0), kLongestWait);
  // The counter only grows, so "an event above `since` exists" is read from it alone.
  appended_.wait_for(guard, bound, [&] { return eventCounter_ > since; });
  --waiters_;
  answer.events = collectSince(since);
  return answer;
}

std::size_t HostState::waiters() const {
  std::lock_guard guard(lock_);
  return waiters_;
}

std::vector<nlohmann::json> HostState::collectSince(std::int64_t since) const {
  // Ids rise by one along the queue, so the first wanted event sits at a computable offset.
  std::vector<nlohmann::json> result;
  if (events_.empty()) return result;
  const std::int64_t firstId = events_.front()["id"].get<std::int64_t>();
  const std::int64_t skip = since < firstId ? 0 : since - firstId + 1;
  for (std::size_t i = std::size_t(std::min<std::int64_t>(skip, std::int64_t(events_.size())));
       i < events_.size(); ++i) {
    result.push_back(events_[i]);
  }
  return result;
}

void HostState::storeDevices(std::string document) {
  std::lock_guard guard(lock_);
  devices_ = std::move(document);
}

std::string HostState::devices() const {
  std::lock_guard guard(lock_);
  return devices_;
}

}  // namespace host
