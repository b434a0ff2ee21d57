/*
 * Checks how HostState hands a reader the events newer than the id it passes, at once or after a
 * bounded wait. Where a reader must sleep first, it runs on its own thread, and awaitWaiters sees
 * it counted before the test appends the event that wakes it. Each waiting test ends by expecting
 * that count back at zero.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "api/host_state.h"

namespace host {
namespace {

TEST(HostState, KeepsTheNewest3000EventsWithIdsThatNeverRepeat) {
  HostState state;
  for (int i = 0; i < 3005; ++i) state.appendEvent({{"ga", "1/0/1"}, {"value", i}});
  const auto all = state.eventsSince(0);
  ASSERT_EQ(all.size(), 3000u);
  // Ids start at 1, so value i carries id i + 1: of 3005 events the first five fall out, leaving
  // value 5 with id 6 in front.
  EXPECT_EQ(all.front()["id"], 6);
  EXPECT_EQ(all.front()["value"], 5);
  EXPECT_EQ(all.back()["id"], 3005);

  // The id passed is exclusive: 3000 yields 3001 to 3005. The newest id or one beyond it yields
  // nothing, and a negative one yields all that is kept.
  const auto tail = state.eventsSince(3000);
  ASSERT_EQ(tail.size(), 5u);
  EXPECT_EQ(tail.front()["id"], 3001);
  EXPECT_TRUE(state.eventsSince(3005).empty());
  EXPECT_TRUE(state.eventsSince(999999).empty());
  EXPECT_EQ(state.eventsSince(-5).size(), 3000u);
}

// Blocks until `count` readers wait (or a generous bound has passed, which the test then sees).
void awaitWaiters(const HostState& state, std::size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (state.waiters() < count && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

TEST(HostStateWaiting, AnswersAtOnceWhenAnEventIsQueued) {
  HostState state;
  state.appendEvent({{"ga", "1/0/1"}});
  state.appendEvent({{"ga", "1/0/2"}});
  const auto started = std::chrono::steady_clock::now();
  // Event 2 is already newer than id 1, so no sleep is needed, yet waited is still true.
  const auto answer = state.waitForEventsSince(1, HostState::kLongestWait);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(answer.waited);
  ASSERT_EQ(answer.events.size(), 1u);
  EXPECT_EQ(answer.events.front()["ga"], "1/0/2");
  EXPECT_EQ(state.waiters(), 0u);
}

TEST(HostStateWaiting, AnswersWhenTheNextEventArrives) {
  HostState state;
  state.appendEvent({{"ga", "1/0/1"}});
  WaitedEvents answer;
  const auto started = std::chrono::steady_clock::now();
  std::thread reader([&] { answer = state.waitForEventsSince(1, HostState::kLongestWait); });
  // Appending before the reader waits would only test the path for an event already queued.
  awaitWaiters(state, 1);
  ASSERT_EQ(state.waiters(), 1u);
  state.appendEvent({{"ga", "1/0/3"}});
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, HostState::kLongestWait / 2);
  ASSERT_EQ(answer.events.size(), 1u);
  EXPECT_EQ(answer.events.front()["id"], 2);
  EXPECT_EQ(state.waiters(), 0u);
}

TEST(HostStateWaiting, TimesOutEmpty) {
  HostState state;
  state.appendEvent({{"ga", "1/0/1"}});
  const auto answer = state.waitForEventsSince(1, std::chrono::milliseconds(20));
  EXPECT_TRUE(answer.waited);
  EXPECT_TRUE(answer.events.empty());
  EXPECT_EQ(state.waiters(), 0u);
}

TEST(HostStateWaiting, ManyWaitersAreBoundedAndTheRestAnsweredAtOnce) {
  HostState state;
  std::vector<WaitedEvents> answers(HostState::kWaiterLimit);
  std::vector<std::thread> readers;
  for (auto& answer : answers) {
    readers.emplace_back([&] { answer = state.waitForEventsSince(0, HostState::kLongestWait); });
  }
  awaitWaiters(state, HostState::kWaiterLimit);
  ASSERT_EQ(state.waiters(), HostState::kWaiterLimit);

  // With the limit reached, one more reader gets waited false, which tells a refusal from a
  // timeout, where waited is true and the events are empty too.
  const auto refused = state.waitForEventsSince(0, HostState::kLongestWait);
  EXPECT_FALSE(refused.waited);
  EXPECT_TRUE(refused.events.empty());

  state.appendEvent({{"ga", "1/0/1"}});
  for (auto& reader : readers) reader.join();
  for (const auto& answer : answers) {
    EXPECT_TRUE(answer.waited);
    ASSERT_EQ(answer.events.size(), 1u);
  }
  EXPECT_EQ(state.waiters(), 0u);
}

TEST(HostState, DevicesDocumentStartsEmptyAndIsReplacedWhole) {
  HostState state;
  EXPECT_EQ(state.devices(), R"({"ok":true,"devices":[]})");
  state.storeDevices("not json at all");
  EXPECT_EQ(state.devices(), "not json at all");
}

}  // namespace
}  // namespace host
