#include "api/host_state.h"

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
}

std::vector<nlohmann::json> HostState::eventsSince(std::int64_t since) const {
  std::lock_guard guard(lock_);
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
