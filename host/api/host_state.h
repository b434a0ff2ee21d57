// The small shared state of the host behind the one host lock: the heartbeat record, the event
// queue of telegrams from KNX tools, and the device list the page pushed last. Every operation
// holds the lock only to copy or replace these values.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace host {

using SteadyTime = std::chrono::steady_clock::time_point;

struct HeartbeatRecord {
  bool seen = false;
  SteadyTime last{};
};

class HostState {
 public:
  static constexpr std::size_t kEventLimit = 3000;

  void recordHeartbeat(SteadyTime now);
  HeartbeatRecord heartbeat() const;

  // Numbers the event with the next id (ids are never reused) and keeps the newest 3,000.
  void appendEvent(nlohmann::json event);
  // Every retained event with an id above `since`, oldest first.
  std::vector<nlohmann::json> eventsSince(std::int64_t since) const;

  void storeDevices(std::string document);
  std::string devices() const;

 private:
  mutable std::mutex lock_;
  HeartbeatRecord heartbeat_;
  std::deque<nlohmann::json> events_;
  std::int64_t eventCounter_ = 0;
  std::string devices_ = R"({"ok":true,"devices":[]})";
};

}  // namespace host
