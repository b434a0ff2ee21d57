// Removal of silent clients: the pass itself and the 30-second task that runs it, on a fake
// clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "server/periodic_task.h"
#include "support/core_fixture.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

class CleanupTest : public CoreTest {};

TEST_F(CleanupTest, ClientSilentForMoreThan150SecondsIsRemoved) {
  connectTunnel(toolEndpoint(40000));
  clock_.advance(150s);
  core_->removeSilentClients();
  EXPECT_EQ(core_->runtimeStatus().clients, 1);
  clock_.advance(1ms);
  core_->removeSilentClients();
  EXPECT_EQ(core_->runtimeStatus().clients, 0);
  EXPECT_TRUE(sender_.take().empty());  // no DISCONNECT_REQUEST is sent
}

TEST_F(CleanupTest, EverySignOfLifeCounts) {
  const auto tool = toolEndpoint(40000);
  const std::uint8_t channel = connectTunnel(tool);
  // Connection state requests every 60 s keep a tool connected for as long as it sends them.
  for (int minute = 0; minute < 5; ++minute) {
    clock_.advance(60s);
    feed(tool, datagram(knxnetip::CONNECTIONSTATE_REQUEST, concat({bytes({channel, 0}), hpai(tool)})));
    core_->removeSilentClients();
  }
  clock_.advance(149s);
  feed(tool, tunnellingRequest(channel, 0, groupWriteRequest(0x0801, bytes({0x00, 0x81}))));  // a request
  clock_.advance(149s);
  core_->removeSilentClients();
  EXPECT_EQ(core_->runtimeStatus().clients, 1);
  feed(tool, tunnellingAck(channel, 0));  // the acknowledgement of the confirmation
  clock_.advance(149s);
  core_->removeSilentClients();
  EXPECT_EQ(core_->runtimeStatus().clients, 1);
  clock_.advance(2s);
  core_->removeSilentClients();
  EXPECT_EQ(core_->runtimeStatus().clients, 0);
}

TEST_F(CleanupTest, SilentClientGoesBetween150And180SecondsAfterItsLastFrame) {
  std::atomic<int> passes = 0;
  server::PeriodicTask cleanup(clock_, server::kCleanupPeriod, [&] {
    core_->removeSilentClients();
    ++passes;
  });
  cleanup.start();
  ASSERT_TRUE(clock_.settle(1));
  clock_.advance(10s);  // the tool connects 10 s into the cleanup period
  connectTunnel(toolEndpoint(40000));
  ASSERT_TRUE(clock_.settle(1));

  clock_.advance(19999ms);
  ASSERT_TRUE(clock_.settle(1));
  EXPECT_EQ(passes, 0) << "a pass ran before 30 s";

  // Passes at 30, 60, ..., 150 s of the task: the tool's silence is then 20 ... 140 s.
  clock_.advance(1ms);
  for (int pass = 1; pass <= 5; ++pass) {
    ASSERT_TRUE(clock_.settle(1));
    ASSERT_EQ(passes, pass);
    EXPECT_EQ(core_->runtimeStatus().clients, 1) << "removed after " << (pass * 30 - 10) << " s";
    clock_.advance(30s);
  }
  // Pass at 180 s of the task: 170 s of silence.
  ASSERT_TRUE(clock_.settle(1));
  EXPECT_EQ(passes, 6);
  EXPECT_EQ(core_->runtimeStatus().clients, 0);
  cleanup.stop();
}

TEST(PeriodicTaskTest, StopEndsTheWaitAtOnce) {
  FakeClock clock;
  std::atomic<int> passes = 0;
  server::PeriodicTask task(clock, 30s, [&] { ++passes; });
  task.start();
  ASSERT_TRUE(clock.settle(1));
  task.stop();
  EXPECT_TRUE(clock.settle(0));
  EXPECT_EQ(passes, 0);
}

}  // namespace
