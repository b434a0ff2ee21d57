// Floods through the relay, on a fake clock with simulated tools: nothing is lost while tools
// acknowledge, a sender waits for its confirmation while a tool has no room, tools share the bus
// fairly, and a tool that stops acknowledging loses frames only beyond the bound, each counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "support/core_fixture.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using knxnetip::Ipv4Endpoint;

constexpr std::uint16_t kToolGroups = 0x0900;  // tool i writes on 1/1/i

// L_Data.req of a group write whose four data bytes carry `value`.
Bytes numberedWrite(std::uint16_t group, std::uint32_t value) {
  return bytes({0x11, 0x00, 0xBC, 0xE0, 0x00, 0x00, group >> 8, group & 0xFF, 0x05, 0x00, 0x80, int(value >> 24),
                int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)});
}

struct Numbered {
  std::uint8_t code;
  int writer;  // index of the tool that wrote it
  std::uint32_t value;
};

Numbered readNumbered(const Bytes& cemi) {
  EXPECT_EQ(cemi.size(), 15u);
  if (cemi.size() != 15) return {0, -1, 0};
  return {cemi[0], int(((cemi[6] << 8) | cemi[7]) - kToolGroups),
          (std::uint32_t(cemi[11]) << 24) | (std::uint32_t(cemi[12]) << 16) | (std::uint32_t(cemi[13]) << 8) | cemi[14]};
}

class BusFlowTest : public CoreTest {
 protected:
  struct Tool {
    int index = 0;
    Ipv4Endpoint endpoint;
    std::uint8_t channel = 0;
    bool acknowledges = true;
    int slowness = 0;                // a frame for it waits behind this many later datagrams
    std::uint8_t nextSequence = 0;   // of its own requests
    std::uint32_t written = 0;
    std::uint64_t acknowledged = 0;  // frames of the server it acknowledged
    Bytes lastDatagram;              // to tell a repetition
    std::vector<Numbered> frames;    // what reached it, repetitions left out
  };

  Tool& addTool() {
    auto tool = std::make_unique<Tool>();
    tool->index = int(tools_.size());
    tool->endpoint = toolEndpoint(std::uint16_t(40000 + 10 * tools_.size()));
    tool->channel = connectTunnel(tool->endpoint);
    tools_.push_back(std::move(tool));
    return *tools_.back();
  }

  // The tool writes `value`; the server must acknowledge the request at once.
  void write(Tool& tool, std::uint32_t value) {
    collect();
    const std::size_t mark = pending_.size();
    const std::uint8_t sequence = tool.nextSequence++;
    feed(tool.endpoint, tunnellingRequest(tool.channel, sequence,
                                          numberedWrite(std::uint16_t(kToolGroups + tool.index), value)));
    collect();
    ASSERT_GT(pending_.size(), mark);
    EXPECT_EQ(pending_[mark].to, tool.endpoint);
    EXPECT_EQ(pending_[mark].bytes, tunnellingAck(tool.channel, sequence)) << "no prompt acknowledgement";
    ++tool.written;
  }

  // Hands every datagram sent so far to its tool, which records each new frame, acknowledges it
  // (if it acknowledges at all) and passes it to `onFrame`; until nothing more is sent. A slow
  // tool takes its frames only after later datagrams have gone to the others.
  void deliver(const std::function<void(Tool&, const Numbered&)>& onFrame = {}) {
    std::map<const Tool*, int> passedOver;
    while (true) {
      collect();
      if (pending_.empty()) return;
      SentDatagram datagram = std::move(pending_.front());
      pending_.pop_front();
      Tool* tool = toolAt(datagram.to);
      if (!tool || datagram.serviceType() != knxnetip::TUNNELLING_REQUEST) continue;
      if (passedOver[tool] < tool->slowness && !pending_.empty()) {
        ++passedOver[tool];
        pending_.push_back(std::move(datagram));
        continue;
      }
      passedOver[tool] = 0;
      const bool repetition = datagram.bytes == tool->lastDatagram;
      tool->lastDatagram = datagram.bytes;
      if (tool->acknowledges) {
        ++tool->acknowledged;
        feed(tool->endpoint, tunnellingAck(tool->channel, datagram.bytes[8]));
      }
      if (repetition) continue;
      const Numbered frame = readNumbered(Bytes(datagram.bytes.begin() + 10, datagram.bytes.end()));
      tool->frames.push_back(frame);
      if (onFrame) onFrame(*tool, frame);
    }
  }

  // The values of `code` frames from `writer` that reached `tool`, in arrival order.
  static std::vector<std::uint32_t> valuesAt(const Tool& tool, std::uint8_t code, const Tool& writer) {
    std::vector<std::uint32_t> values;
    for (const auto& frame : tool.frames) {
      if (frame.code == code && frame.writer == writer.index) values.push_back(frame.value);
    }
    return values;
  }
  static std::vector<std::uint32_t> upTo(std::uint32_t count) {
    std::vector<std::uint32_t> values(count);
    for (std::uint32_t i = 0; i < count; ++i) values[i] = i;
    return values;
  }

  // Every tool got the confirmation of each of its writes and the indication of every write of
  // every other tool, each in the order written.
  void expectEverythingDelivered() {
    for (const auto& tool : tools_) {
      EXPECT_EQ(valuesAt(*tool, 0x2E, *tool), upTo(tool->written)) << "confirmations of tool " << tool->index;
      for (const auto& writer : tools_) {
        if (writer == tool) continue;
        EXPECT_EQ(valuesAt(*tool, 0x29, *writer), upTo(writer->written))
            << "tool " << tool->index << " from tool " << writer->index;
      }
    }
    EXPECT_EQ(core_->runtimeStatus().lostFrames, 0u);
    EXPECT_TRUE(logLines().empty());
  }

  std::vector<std::unique_ptr<Tool>> tools_;

 private:
  void collect() {
    for (auto& datagram : sender_.take()) pending_.push_back(std::move(datagram));
  }
  Tool* toolAt(const Ipv4Endpoint& endpoint) {
    for (const auto& tool : tools_) {
      if (tool->endpoint == endpoint) return tool.get();
    }
    return nullptr;
  }
  std::deque<SentDatagram> pending_;
};

TEST_F(BusFlowTest, FloodFromOneToolReachesAnAcknowledgingToolCompleteAndInOrder) {
  Tool& writer = addTool();
  addTool();
  // 1,500 writes as fast as the acknowledgements come, before the other tool has taken any.
  for (std::uint32_t value = 0; value < 1500; ++value) write(writer, value);
  deliver();
  expectEverythingDelivered();
  EXPECT_EQ(events().size(), 1500u);
  EXPECT_TRUE(clock_.settle(0));  // no send is left waiting
}

TEST_F(BusFlowTest, SenderWaitsForItsConfirmationWhileAnAcknowledgingToolHasNoRoom) {
  Tool& writer = addTool();
  Tool& reader = addTool();
  reader.acknowledges = false;  // busy, but for less than a second
  for (std::uint32_t value = 0; value < 10; ++value) write(writer, value);
  deliver();
  EXPECT_EQ(valuesAt(writer, 0x2E, writer), upTo(server::kBusQueueDepth)) << "only what got on the bus is confirmed";
  EXPECT_EQ(valuesAt(reader, 0x29, writer), upTo(1));
  reader.acknowledges = true;
  clock_.advance(999ms);
  feed(reader.endpoint, tunnellingAck(reader.channel, 0));
  deliver();
  expectEverythingDelivered();
}

struct FloodCase {
  const char* name;
  bool waitsForConfirmation;  // as ETS does; otherwise each tool writes as fast as it is acknowledged
  int slowness;               // of the last tool
};

class FourToolFloodTest : public BusFlowTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FourToolFloodTest, EveryToolGetsAllItsConfirmationsAndAFairShare) {
  for (int i = 0; i < 4; ++i) addTool();
  tools_.back()->slowness = GetParam().slowness;
  constexpr std::uint32_t kWrites = 4000;
  if (GetParam().waitsForConfirmation) {
    std::uint32_t total = 0;
    const auto writeNext = [&](Tool& tool) {
      write(tool, tool.written);
      ++total;
    };
    for (auto& tool : tools_) writeNext(*tool);
    deliver([&](Tool& tool, const Numbered& frame) {
      if (frame.code == 0x2E && total < kWrites) writeNext(tool);
    });
    // As on a shared bus every tool gets its turn: a slow tool's confirmations are not buried
    // under the others' indications. It gets fewer turns only for being slower to write again.
    for (const auto& tool : tools_) EXPECT_GE(tool->written, kWrites / 4 * 3 / 4) << "tool " << tool->index;
  } else {
    for (std::uint32_t value = 0; value < kWrites / 4; ++value) {
      for (auto& tool : tools_) write(*tool, value);
    }
    deliver();
    // Every tool's share of the bus stays even all along: at each tool, the indications from the
    // other three never run more than a few frames apart.
    for (const auto& tool : tools_) {
      std::map<int, int> seen;
      int widest = 0;
      for (const auto& frame : tool->frames) {
        if (frame.code != 0x29) continue;
        ++seen[frame.writer];
        int least = INT32_MAX, most = 0;
        for (const auto& writer : tools_) {
          if (writer == tool) continue;
          least = std::min(least, seen[writer->index]);
          most = std::max(most, seen[writer->index]);
        }
        widest = std::max(widest, most - least);
      }
      EXPECT_LE(widest, 3) << "tool " << tool->index;
    }
  }
  expectEverythingDelivered();
}

INSTANTIATE_TEST_SUITE_P(Tools, FourToolFloodTest,
                         ::testing::Values(FloodCase{"WaitingForTheirConfirmation", true, 0},
                                           FloodCase{"WaitingForTheirConfirmationOneSlow", true, 5},
                                           FloodCase{"WaitingForTheAcknowledgementOnly", false, 0},
                                           FloodCase{"WaitingForTheAcknowledgementOnlyOneSlow", false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusFlowTest, ToolThatStopsAcknowledgingLosesFramesOnlyBeyondTheBoundAndEachIsCounted) {
  Tool& writer = addTool();
  Tool& reader = addTool();
  Tool& silent = addTool();
  silent.acknowledges = false;
  for (std::uint32_t value = 0; value < 1500; ++value) write(writer, value);
  write(silent, 0);  // its own telegram: the confirmation will sit near the front of its queue
  deliver();
  // For its first second the bus waits for the silent tool, as for any busy one.
  EXPECT_EQ(valuesAt(reader, 0x29, writer).size(), server::kBusQueueDepth);
  EXPECT_TRUE(valuesAt(reader, 0x29, silent).empty());
  EXPECT_EQ(core_->runtimeStatus().lostFrames, 0u);

  clock_.advance(1s);  // its first try ran out: it no longer holds anyone up
  deliver();
  EXPECT_EQ(valuesAt(reader, 0x29, writer), upTo(1500));
  EXPECT_EQ(valuesAt(writer, 0x2E, writer), upTo(1500));
  EXPECT_EQ(valuesAt(reader, 0x29, silent), upTo(1));
  EXPECT_EQ(valuesAt(writer, 0x29, silent), upTo(1));
  // 1,500 indications and its confirmation were due; the bound keeps 1,000 of them.
  EXPECT_EQ(core_->runtimeStatus().lostFrames, 1501 - server::kMaxQueuedFrames);
  for (std::uint32_t value = 1500; value < 1510; ++value) write(writer, value);
  deliver();
  EXPECT_EQ(core_->runtimeStatus().lostFrames, 1511 - server::kMaxQueuedFrames);

  clock_.advance(1s);
  clock_.advance(1s);  // the third try of its first frame ran out too
  deliver();
  const std::uint64_t lost = 1511 - server::kMaxQueuedFrames + 1;
  EXPECT_EQ(core_->runtimeStatus().lostFrames, lost);

  // It answers the frame now on its way. While it works through its pile (at the limit) the
  // others go on at its pace, one telegram per acknowledgement, not after the whole pile.
  const auto answerOne = [&] {
    feed(silent.endpoint, tunnellingAck(silent.channel, silent.lastDatagram.at(8)));
    ++silent.acknowledged;
    deliver();
  };
  answerOne();  // its pile is now two short of the limit
  for (std::uint32_t value = 1510; value < 1515; ++value) write(writer, value);
  deliver();
  EXPECT_EQ(valuesAt(writer, 0x2E, writer), upTo(1512));
  for (int i = 0; i < 3; ++i) answerOne();
  EXPECT_EQ(valuesAt(writer, 0x2E, writer), upTo(1515));
  EXPECT_EQ(valuesAt(reader, 0x29, writer), upTo(1515));

  // From then on it answers everything; nothing more is lost.
  silent.acknowledges = true;
  answerOne();
  deliver();
  EXPECT_EQ(valuesAt(silent, 0x2E, silent), upTo(1)) << "a confirmation is never dropped";
  // It got the frame it never answered, then the newest ones that fitted under the bound.
  std::vector<std::uint32_t> kept{0};
  for (std::uint32_t value = 1510 - (server::kMaxQueuedFrames - 2); value < 1515; ++value) kept.push_back(value);
  EXPECT_EQ(valuesAt(silent, 0x29, writer), kept);
  // Every frame it was due and did not acknowledge is counted: nothing went missing silently.
  EXPECT_EQ(lost, 1516 - silent.acknowledged);
  EXPECT_EQ(core_->runtimeStatus().lostFrames, lost);
  EXPECT_TRUE(clock_.settle(0));

  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "KNXnet/IP: channel 3 of 127.0.0.1:40020 does not acknowledge: 1 frame lost since its last acknowledgement");
  EXPECT_EQ(lines[1], "KNXnet/IP: channel 3 of 127.0.0.1:40020 acknowledges again after losing " +
                          std::to_string(lost) + " frames");
}

}  // namespace
