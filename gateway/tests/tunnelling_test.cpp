// Sequence counting of requests from tools, and the acknowledged, repeated sending to tools,
// on a fake clock.
#include <gtest/gtest.h>

#include <chrono>

#include "support/core_fixture.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using knxnetip::Ipv4Endpoint;

// 0x0801 is group 1/0/1 (1 << 11 for the main group, plus 1). In the TPDU, 0x80 marks a group
// write and its lowest bit carries the value 1.
const Bytes kWriteOn = groupWriteRequest(0x0801, bytes({0x00, 0x81}));

class TunnellingTest : public CoreTest {
 protected:
  // The acknowledgement that the server sent for a request just fed.
  SentDatagram lastAck() {
    // Taking empties the recorder, so the next call sees only what was sent after this one.
    // Nothing waits here: the acknowledgement must already be recorded when feed() returns. The
    // search runs from the newest entry back and passes over other datagrams, such as frames to
    // the tool.
    auto sent = sender_.take();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->serviceType() == knxnetip::TUNNELLING_ACK || it->serviceType() == knxnetip::DEVICE_CONFIGURATION_ACK) {
        return *it;
      }
    }
    ADD_FAILURE() << "no acknowledgement sent";
    return {};
  }
};

// The server's expectation moves only with an accepted request. After 5 it expects 6; the repeated
// 5 is acknowledged again, while 7 and 4 are refused and leave 6 as the next valid counter, which
// the last step proves.
TEST_F(TunnellingTest, SequenceCountersNewRepeatedAndOutOfOrder) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const std::uint8_t channel = connectTunnel(tool);
  struct Step {
    std::uint8_t sequence;
    std::uint8_t status;
    std::size_t eventsAfter;  // a new frame reaches the page, nothing else does
  };
  for (const Step& step : {Step{5, 0x00, 1},     // any first counter is accepted
                           Step{5, 0x00, 1},     // repetition: acknowledged, not passed on
                           Step{7, 0x04, 1},     // gap: E_SEQUENCE_NUMBER
                           Step{4, 0x04, 1},     // older one
                           Step{6, 0x00, 2}}) {  // the expected one
    feed(tool, tunnellingRequest(channel, step.sequence, kWriteOn));
    const SentDatagram ack = lastAck();
    EXPECT_EQ(ack.serviceType(), knxnetip::TUNNELLING_ACK);
    EXPECT_EQ(ack.to, tool);
    EXPECT_EQ(ack.body(), bytes({0x04, channel, step.sequence, step.status})) << int(step.sequence);
    // The count runs over the whole test, so a step that adds no event repeats the number of the
    // step before.
    EXPECT_EQ(events().size(), step.eventsAfter) << int(step.sequence);
  }
}

// Starting at 255 is possible because the first counter is free, which saves 255 requests.
// lastAck() sees only the second acknowledgement; the two events show that both frames were passed
// on, so 0 was taken as the successor of 255 and not as an old counter.
TEST_F(TunnellingTest, CounterWrapsAfter255) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const std::uint8_t channel = connectTunnel(tool);
  feed(tool, tunnellingRequest(channel, 255, kWriteOn));
  feed(tool, tunnellingRequest(channel, 0, kWriteOn));
  EXPECT_EQ(lastAck().body(), bytes({0x04, channel, 0, 0x00}));
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(TunnellingTest, RequestsThatDoNotBelongToTheChannelGetConnectionIdError) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const std::uint8_t tunnel = connectTunnel(tool);
  // Opened from a second port, so the test holds one channel of each kind and can send each the
  // other's service.
  const std::uint8_t management = connect(toolEndpoint(40010), deviceManagementCri())[0];

  feed(toolEndpoint(40010), tunnellingRequest(management, 0, kWriteOn));
  SentDatagram ack = lastAck();
  EXPECT_EQ(ack.serviceType(), knxnetip::TUNNELLING_ACK);
  EXPECT_EQ(ack.body(), bytes({0x04, management, 0, 0x21}));

  // The answer keeps the service family of the request, even though the channel it names is a
  // tunnel.
  feed(tool, deviceConfigurationRequest(tunnel, 0, bytes({0xFC, 0, 0, 1, 1, 0x10, 1})));
  ack = lastAck();
  EXPECT_EQ(ack.serviceType(), knxnetip::DEVICE_CONFIGURATION_ACK);
  EXPECT_EQ(ack.body(), bytes({0x04, tunnel, 0, 0x21}));

  // Same port but address 127.0.0.2. The refusal goes to the sender of the request, not to the
  // tool that owns the channel.
  const Ipv4Endpoint stranger{0x7F000002, 40000};
  feed(stranger, tunnellingRequest(tunnel, 0, kWriteOn));
  ack = lastAck();
  EXPECT_EQ(ack.to, stranger);
  EXPECT_EQ(ack.body(), bytes({0x04, tunnel, 0, 0x21}));

  feed(tool, tunnellingRequest(9, 0, kWriteOn));
  EXPECT_EQ(lastAck().body(), bytes({0x04, 9, 0, 0x21}));
  EXPECT_TRUE(events().empty());

  // The same tool from another port of its address is the same tool.
  feed(toolEndpoint(40999), tunnellingRequest(tunnel, 0, kWriteOn));
  // Counter 0 is accepted here, so the refused requests before have not blocked the channel.
  EXPECT_EQ(lastAck().body(), bytes({0x04, tunnel, 0, 0x00}));
}

// Three malformed headers: a length byte of 5 instead of 4, a request header of three bytes and an
// acknowledgement of two. They get no answer at all, unlike a well-formed header with a wrong
// channel, which is answered with 0x21.
TEST_F(TunnellingTest, RequestsWithoutConnectionHeaderAreDropped) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const std::uint8_t channel = connectTunnel(tool);
  feed(tool, datagram(knxnetip::TUNNELLING_REQUEST, bytes({0x05, channel, 0, 0, 0})));
  feed(tool, datagram(knxnetip::TUNNELLING_REQUEST, bytes({0x04, channel, 0})));
  feed(tool, datagram(knxnetip::TUNNELLING_ACK, bytes({0x04, channel})));
  EXPECT_EQ(sender_.count(), 0u);
}

class SendingTest : public TunnellingTest {
 protected:
  // Drops the datagrams of the connect, so the counts in the tests below start at zero.
  void SetUp() override {
    channel_ = connectTunnel(tool_);
    sender_.take();
  }
  // Feeds a telegram in the way the page does; it goes out to the tool as a tunnelling request.
  void pageWrite(int value) {
    core_->broadcastTelegram(R"({"ga":"1/0/1","dpt":"1.001","value":)" + std::to_string(value) + "}");
  }
  // The TUNNELLING_REQUESTs to the tool so far.
  std::vector<SentDatagram> requestsToTool() {
    std::vector<SentDatagram> requests;
    // sent() returns a copy and leaves the recorder as it is, so positions in the result count
    // from the start of the test.
    for (auto& datagram : sender_.sent()) {
      if (datagram.serviceType() == knxnetip::TUNNELLING_REQUEST) requests.push_back(datagram);
    }
    return requests;
  }
  // Byte 8 is the third byte of the connection header: six bytes of frame header, then header
  // length, channel and counter.
  static std::uint8_t sequenceOf(const SentDatagram& request) { return request.bytes[8]; }

  const Ipv4Endpoint tool_ = toolEndpoint(40000);
  std::uint8_t channel_ = 0;
};

// On the fake clock the frame goes out at 0 s, 1 s and 2 s, and the send gives up at 3 s.
TEST_F(SendingTest, UnacknowledgedFrameIsSentThreeTimesOneSecondApart) {
  pageWrite(1);
  ASSERT_TRUE(sender_.waitForCount(1));
  // The send must be waiting on the clock before the time moves, otherwise the step could pass
  // before its wait began. In these tests settle(1) stands for one waiting send and settle(0) for
  // none.
  ASSERT_TRUE(clock_.settle(1));
  for (int repetition = 2; repetition <= 3; ++repetition) {
    // 999 ms and then 1 ms enclose the deadline: nothing may go out before the full second, and
    // the repetition must follow right at it.
    clock_.advance(999ms);
    ASSERT_TRUE(clock_.settle(1));
    EXPECT_EQ(sender_.count(), std::size_t(repetition - 1)) << "repeated before one second";
    clock_.advance(1ms);
    ASSERT_TRUE(sender_.waitForCount(std::size_t(repetition)));
    ASSERT_TRUE(clock_.settle(1));
  }
  clock_.advance(1s);
  ASSERT_TRUE(clock_.settle(0));  // the third wait ran out: the send has given up
  const auto requests = requestsToTool();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    // A repetition is the same datagram byte for byte, counter included; that is how a tool can
    // recognise it.
    EXPECT_EQ(request.bytes, requests[0].bytes);
    EXPECT_EQ(request.to, tool_);
    EXPECT_EQ(request.via, server::SocketId::service);
  }
  EXPECT_EQ(Bytes(requests[0].bytes.begin() + 6, requests[0].bytes.begin() + 10), bytes({0x04, channel_, 0, 0}));

  // The lost frame's counter is used again by the next frame.
  pageWrite(0);
  ASSERT_TRUE(sender_.waitForCount(4));
  EXPECT_EQ(sequenceOf(requestsToTool().at(3)), 0);
  EXPECT_EQ(core_->runtimeStatus().clients, 1);  // the connection stays open
}

TEST_F(SendingTest, AcknowledgedFrameAdvancesTheCounter) {
  pageWrite(1);
  ASSERT_TRUE(sender_.waitForCount(1));
  feed(tool_, tunnellingAck(channel_, 0));
  // Lets the first send finish before the next write, so the counter has been advanced by then.
  ASSERT_TRUE(clock_.settle(0));
  pageWrite(0);
  ASSERT_TRUE(sender_.waitForCount(2));
  EXPECT_EQ(sequenceOf(requestsToTool().at(1)), 1);
}

// Any answer with the right counter ends the wait, but only status 0 advances the counter. The
// next frame therefore carries 0 again.
TEST_F(SendingTest, ErrorStatusEndsTheSendWithoutRepetitionOrCount) {
  pageWrite(1);
  ASSERT_TRUE(sender_.waitForCount(1));
  feed(tool_, tunnellingAck(channel_, 0, 0x29));
  ASSERT_TRUE(clock_.settle(0));
  EXPECT_EQ(requestsToTool().size(), 1u);
  pageWrite(0);
  ASSERT_TRUE(sender_.waitForCount(2));
  EXPECT_EQ(sequenceOf(requestsToTool().at(1)), 0);
}

// Each of the four acknowledgements differs from the right one in a single point, so each check is
// tested by itself. Accepting any of them would end the send and the repetition after one second
// would be missing.
TEST_F(SendingTest, AcknowledgementsThatDoNotMatchAreIgnored) {
  pageWrite(1);
  ASSERT_TRUE(sender_.waitForCount(1));
  ASSERT_TRUE(clock_.settle(1));
  feed(tool_, tunnellingAck(channel_, 1));                        // another counter
  feed({0x7F000002, 40000}, tunnellingAck(channel_, 0));          // another address
  feed(tool_, deviceConfigurationAck(channel_, 0));               // another service
  feed(tool_, tunnellingAck(std::uint8_t(channel_ + 1), 0));      // another channel
  ASSERT_TRUE(clock_.settle(1));
  clock_.advance(1s);
  ASSERT_TRUE(sender_.waitForCount(2));  // still waiting, so it repeats
  // The matching acknowledgement still counts after a repetition and ends the send with two
  // datagrams instead of three.
  feed(tool_, tunnellingAck(channel_, 0));
  ASSERT_TRUE(clock_.settle(0));
  EXPECT_EQ(requestsToTool().size(), 2u);
}

// All three writes are queued at once, but only one frame may be under way. In each round the
// count must stay at sequence + 1 until that frame is acknowledged.
TEST_F(SendingTest, FramesToOneToolKeepTheirOrder) {
  for (int value : {1, 0, 1}) pageWrite(value);
  for (std::uint8_t sequence = 0; sequence < 3; ++sequence) {
    ASSERT_TRUE(sender_.waitForCount(sequence + 1u));
    ASSERT_TRUE(clock_.settle(1));
    EXPECT_EQ(sender_.count(), sequence + 1u) << "the next frame went out before this one was acknowledged";
    feed(tool_, tunnellingAck(channel_, sequence));
  }
  ASSERT_TRUE(clock_.settle(0));
  const auto requests = requestsToTool();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<int> apci;
  // The last byte is 0x80 plus the written value, so the writes 1, 0, 1 must appear as 0x81, 0x80,
  // 0x81.
  for (const auto& request : requests) apci.push_back(request.bytes.back());
  EXPECT_EQ(apci, (std::vector<int>{0x81, 0x80, 0x81}));
}

TEST_F(SendingTest, RemovedClientFinishesTheRunningSendAndGetsNothingMore) {
  pageWrite(1);
  pageWrite(0);
  ASSERT_TRUE(sender_.waitForCount(1));
  ASSERT_TRUE(clock_.settle(1));
  // At this point the first frame waits for its acknowledgement and the second is queued behind
  // it.
  core_->setActive(false);
  for (int i = 0; i < 3; ++i) {
    clock_.advance(1s);
    // The first two seconds each bring a repetition and a new wait; the third ends the last wait,
    // after which no send may be left.
    ASSERT_TRUE(clock_.settle(i < 2 ? 1 : 0));
  }
  EXPECT_EQ(requestsToTool().size(), 3u);  // the running send repeated; the queued one was dropped
}

// Each call has one flaw only: a valid payload without a client, then a connected client with an
// empty payload. Both must fail before anything is sent.
TEST_F(SendingTest, SendToNoClientOrEmptyFrameFailsAtOnce) {
  EXPECT_FALSE(core_->sendTunnelPayload(nullptr, bytes({0x29})));
  EXPECT_FALSE(core_->sendTunnelPayload(core_->clientOnChannel(channel_), {}));
  EXPECT_EQ(sender_.count(), 0u);
}

}  // namespace
