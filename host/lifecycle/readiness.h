// The readiness wait: the host opens no window before its own server answers.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace host {

inline constexpr int kReadinessAttempts = 120;
inline constexpr std::chrono::milliseconds kReadinessTimeout{300};
inline constexpr std::chrono::milliseconds kReadinessPause{25};

// Asks `probe` (a GET of /health, giving the reply's status or nothing) up to 120 times with a
// pause of 25 ms after each failure. Any status from 200 to 499 means the server answers.
bool waitHTTPReady(const std::function<std::optional<int>()>& probe,
                   const std::function<void(std::chrono::milliseconds)>& sleep);

}  // namespace host
