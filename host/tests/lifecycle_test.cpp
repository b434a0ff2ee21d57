/*
 * Checks heartbeat loss, the HTTP readiness poll and the browser's arguments without real waiting
 * or a real browser. Clock, sleep and probe are passed in as lambdas, so a pause only advances a
 * variable or does nothing, and minutes of simulated time pass at once.
 */
#include <gtest/gtest.h>

#include "lifecycle/browser.h"
#include "lifecycle/readiness.h"
#include "lifecycle/watchdog.h"

namespace host {
namespace {

using namespace std::chrono_literals;

TEST(Watchdog, DecidesOnTheHeartbeatRecord) {
  const SteadyTime start{};
  struct Case {
    const char* name;
    HeartbeatRecord record;
    std::chrono::milliseconds now;
    bool lost;
  };
  // Before the first beat, 90 s count from the start; after it, 180 s count from the last beat.
  // Both bounds still pass when met exactly: 100 s + 180 s = 280 s is alive, 1 ms more is lost.
  const Case cases[] = {
      {"no beat, 90 s", {false, {}}, 90s, false},
      {"no beat, just over 90 s", {false, {}}, 90s + 1ms, true},
      {"first beat at 89 s, checked at 200 s", {true, start + 89s}, 200s, false},
      {"last beat 180 s ago", {true, start + 100s}, 280s, false},
      {"last beat just over 180 s ago", {true, start + 100s}, 280s + 1ms, true},
  };
  for (const auto& c : cases) EXPECT_EQ(heartbeatLost(c.record, start, start + c.now), c.lost) << c.name;
}

TEST(Watchdog, EndsBetween180And182SecondsAfterTheLastBeat) {
  HostState state;
  SteadyTime clock{};
  const SteadyTime started = clock;
  state.recordHeartbeat(clock + 89s);  // first beat just inside the grace period
  bool ended = false;
  // The sleep lambda moves the same clock that the next lambda reads, so the loop's own pauses
  // bring it to its end. The 2 s of slack below leaves room for the gap between two checks.
  watchBrowserHeartbeat(
      state, started, [&](auto period) { clock += period; }, [&] { return clock; },
      [&] { ended = true; });
  ASSERT_TRUE(ended);
  EXPECT_GT(clock - (started + 89s), 180s);
  EXPECT_LE(clock - (started + 89s), 182s);
}

TEST(Readiness, AcceptsStatusesFrom200To499AndGivesUpAfter120Failures) {
  for (int status : {200, 204, 404, 499}) {
    int calls = 0;
    EXPECT_TRUE(waitHTTPReady([&]() -> std::optional<int> { return ++calls < 3 ? std::nullopt : std::optional(status); },
                              [](auto) {}));
    EXPECT_EQ(calls, 3);
  }
  // No answer, 199 and 500 count alike as failures. The pauses add up to 120 × 25 ms = 3 s, so one
  // follows the last failure too.
  for (std::optional<int> status : {std::optional<int>(), std::optional(199), std::optional(500)}) {
    int calls = 0;
    std::chrono::milliseconds slept{0};
    EXPECT_FALSE(waitHTTPReady(
        [&] {
          ++calls;
          return status;
        },
        [&](std::chrono::milliseconds pause) { slept += pause; }));
    EXPECT_EQ(calls, 120);
    EXPECT_EQ(slept, 120 * 25ms);
  }
}

TEST(Browser, ApplicationWindowArgumentsInTheirOrder) {
  const std::string address = startAddress(4321);
  EXPECT_EQ(address, "http://127.0.0.1:4321/?build=1.7.43-RERUVIVAZ-ODOZE-1743");
  const std::vector<std::string> normal = {"--app=" + address,
                                           "--new-window",
                                           "--no-first-run",
                                           "--no-default-browser-check",
                                           "--disable-session-crashed-bubble",
                                           "--disable-background-mode",
                                           "--disable-features=msEdgeFirstRunExperience"};
  EXPECT_EQ(browserArguments(address, false, false), normal);
  auto autonomous = normal;
  autonomous.push_back("--start-maximized");
  EXPECT_EQ(browserArguments(address, true, false), autonomous);
  // The root flag puts its argument ahead of --start-maximized, which stays last.
  const auto asRoot = browserArguments(address, true, true);
  EXPECT_EQ(asRoot.back(), "--start-maximized");
  EXPECT_EQ(asRoot[asRoot.size() - 2], "--no-sandbox");
}

}  // namespace
}  // namespace host
