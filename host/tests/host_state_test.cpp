#include <gtest/gtest.h>

#include "api/host_state.h"

namespace host {
namespace {

TEST(HostState, KeepsTheNewest3000EventsWithIdsThatNeverRepeat) {
  HostState state;
  for (int i = 0; i < 3005; ++i) state.appendEvent({{"ga", "1/0/1"}, {"value", i}});
  const auto all = state.eventsSince(0);
  ASSERT_EQ(all.size(), 3000u);
  EXPECT_EQ(all.front()["id"], 6);
  EXPECT_EQ(all.front()["value"], 5);
  EXPECT_EQ(all.back()["id"], 3005);

  const auto tail = state.eventsSince(3000);
  ASSERT_EQ(tail.size(), 5u);
  EXPECT_EQ(tail.front()["id"], 3001);
  EXPECT_TRUE(state.eventsSince(3005).empty());
  EXPECT_TRUE(state.eventsSince(999999).empty());
  EXPECT_EQ(state.eventsSince(-5).size(), 3000u);
}

TEST(HostState, DevicesDocumentStartsEmptyAndIsReplacedWhole) {
  HostState state;
  EXPECT_EQ(state.devices(), R"({"ok":true,"devices":[]})");
  state.storeDevices("not json at all");
  EXPECT_EQ(state.devices(), "not json at all");
}

}  // namespace
}  // namespace host
