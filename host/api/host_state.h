// The small shared state of the host behind the one host lock: the heartbeat record, the event
// queue of telegrams from KNX tools, and the device list the page pushed last. Every operation
// holds the lock only to copy or replace these values; a waiting event read gives it up while
// it waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace host {

using SteadyTime = std::chrono::steady_clock::time_point;

// The answer to a waiting event read: the events, and whether the read was allowed to wait
// (false when too many readers were waiting already; it was then answered at once).
struct WaitedEvents {
  std::vector<nlohmann::json> events;
  bool waited = false;
};

struct HeartbeatRecord {
  bool seen = false;
  SteadyTime last{};
};

class HostState {
 public:
  static constexpr std::size_t kEventLimit = 3000;
  // A waiting read holds one connection thread; a few at once serve one page and some tools.
  static constexpr std::size_t kWaiterLimit = 4;
  static constexpr std::chrono::milliseconds kLongestWait{25000};

  void recordHeartbeat(SteadyTime now);
  HeartbeatRecord heartbeat() const;

  // Numbers the event with the next id (ids are never reused) and keeps the newest 3,000.
  void appendEvent(nlohmann::json event);
  // Every retained event with an id above `since`, oldest first.
  std::vector<nlohmann::json> eventsSince(std::int64_t since) const;
  // Like eventsSince, but when there is no such event yet, waits until one is appended or
  // `wait` (at most kLongestWait) has passed, so a tool's telegram reaches the page at once.
  WaitedEvents waitForEventsSince(std::int64_t since, std::chrono::milliseconds wait);
  // Readers waiting now (tests).
  std::size_t waiters() const;

  void storeDevices(std::string document);
  std::string devices() const;

 private:
  std::vector<nlohmann::json> collectSince(std::int64_t since) const;  // lock held

  mutable std::mutex lock_;
  std::condition_variable appended_;
  std::size_t waiters_ = 0;
  HeartbeatRecord heartbeat_;
  std::deque<nlohmann::json> events_;
  std::int64_t eventCounter_ = 0;
  std::string devices_ = R"({"ok":true,"devices":[]})";
};

}  // namespace host
