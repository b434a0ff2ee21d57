/*
 * Polls until the server answers; the pause follows the last failed probe too, so giving up takes
 * at least 3 s.
 */
#include "lifecycle/readiness.h"

namespace host {

bool waitHTTPReady(const std::function<std::optional<int>()>& probe,
                   const std::function<void(std::chrono::milliseconds)>& sleep) {
  for (int attempt = 0; attempt < kReadinessAttempts; ++attempt) {
    const auto status = probe();
    if (status && *status >= 200 && *status <= 499) return true;
    sleep(kReadinessPause);
  }
  return false;
}

}  // namespace host
