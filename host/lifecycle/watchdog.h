// The heartbeat watchdog: the host lives as long as its window keeps sending heartbeats. The
// decision is a pure function of the heartbeat record and the time, so tests drive the clock.
#pragma once

#include <chrono>

#include "api/host_state.h"

namespace host {

inline constexpr std::chrono::seconds kWatchdogPeriod{2};
inline constexpr std::chrono::seconds kFirstHeartbeatGrace{90};
inline constexpr std::chrono::seconds kHeartbeatSilenceLimit{180};

// True when the host should end: more than 180 s since the last heartbeat, or more than 90 s
// since readiness (`started`) without any heartbeat.
bool heartbeatLost(const HeartbeatRecord& record, SteadyTime started, SteadyTime now);

// Checks every 2 s, for ever, and calls `exit` once the heartbeat is lost. Runs on the
// caller's thread (the host starts it on a thread of its own).
template <typename Sleep, typename Now, typename Exit>
void watchBrowserHeartbeat(const HostState& state, SteadyTime started, Sleep sleep, Now now,
                           Exit exit) {
  for (;;) {
    sleep(kWatchdogPeriod);
    if (heartbeatLost(state.heartbeat(), started, now())) {
      exit();
      return;
    }
  }
}

}  // namespace host
