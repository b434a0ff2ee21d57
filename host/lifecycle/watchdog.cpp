/*
 * Judges the heartbeat by strict comparison: a silence of exactly the limit still passes.
 */
#include "lifecycle/watchdog.h"

namespace host {

bool heartbeatLost(const HeartbeatRecord& record, SteadyTime started, SteadyTime now) {
  if (record.seen) return now - record.last > kHeartbeatSilenceLimit;
  return now - started > kFirstHeartbeatGrace;
}

}  // namespace host
