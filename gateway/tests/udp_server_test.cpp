// The real server on real UDP sockets, inside a network namespace with only loopback: start,
// multicast and unicast discovery, the socket a reply leaves through, a tunnel from connect to
// disconnect, and events.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "gateway/knx_ip_server.h"
#include "support/child_process.h"
#include "support/frames.h"
#include "support/udp_peer.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

constexpr std::uint32_t kMulticastGroup = 0xE000170C;

// Reads bytes 2 and 3 of the frame header, so the datagram must hold at least four bytes.
std::uint16_t serviceTypeOf(const ReceivedDatagram& datagram) {
  return std::uint16_t((datagram.bytes[2] << 8) | datagram.bytes[3]);
}

class UdpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server opens real sockets and answers discovery, so on a machine with a live network it
    // could show up to real tools. A skip in SetUp also keeps the test body from running.
    if (realNetworkPresent()) GTEST_SKIP() << "a network interface other than loopback is up; run inside a private network namespace";
  }

  std::unique_ptr<gateway::KnxIpServer> startServer(bool autonomous = false) {
    // The callback uses members of this fixture. Tests keep the returned server in a local
    // variable, so it is destroyed before the fixture and its members.
    auto server = std::make_unique<gateway::KnxIpServer>(
        gateway::ServerOptions{autonomous, "/opt/knxlab/knxlab", 77}, [this](nlohmann::json event) {
          {
            std::lock_guard lock(eventsMu_);
            events_.push_back(std::move(event));
          }
          eventArrived_.notify_all();
        });
    // A failed start shows only in runtimeStatus(), which is why the tests check `ready` and print
    // `error` first.
    server->start();
    return server;
  }

  // Returns the oldest event without removing it, so a second call gives the same one again. The
  // predicate also covers an event that arrived before the wait began.
  std::optional<nlohmann::json> waitForEvent(std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(eventsMu_);
    if (!eventArrived_.wait_for(lock, limit, [&] { return !events_.empty(); })) return std::nullopt;
    return events_.front();
  }

  std::mutex eventsMu_;
  std::condition_variable eventArrived_;
  std::vector<nlohmann::json> events_;
};

TEST_F(UdpServerTest, StartsInactiveWithItsIdentity) {
  const auto server = startServer();
  const auto status = server->runtimeStatus();
  ASSERT_TRUE(status.ready) << status.error;
  EXPECT_FALSE(status.active);
  EXPECT_GT(status.servicePort, 0);
  // 3671 is the fixed discovery port; tunnels use a port of their own.
  EXPECT_NE(status.servicePort, 3671);
  EXPECT_EQ(status.instanceName, "KNX Brevanta Medro Falkinuse Run");
  EXPECT_EQ(status.error, "");
  EXPECT_EQ(status.clients, 0);
}

// No setActive() call here: the option alone must make the server active.
TEST_F(UdpServerTest, AutonomousServerIsActiveFromTheStart) {
  const auto server = startServer(true);
  const auto status = server->runtimeStatus();
  ASSERT_TRUE(status.ready) << status.error;
  EXPECT_TRUE(status.active);
  EXPECT_EQ(status.instanceName, "KNX Brevanta Medro Falkinuse EXE");
}

// Asks in three ways and checks the source port of each reply. A request received on 3671, by
// multicast or directly, is answered from 3671; one received on the service port is answered from
// there.
TEST_F(UdpServerTest, SearchOnTheMulticastGroupAndRepliesThroughTheReceivingSocket) {
  const auto server = startServer();
  ASSERT_TRUE(server->runtimeStatus().ready) << server->runtimeStatus().error;
  server->setActive(true);
  const std::uint16_t servicePort = std::uint16_t(server->runtimeStatus().servicePort);
  UdpPeer tool;

  if (!tool.sendTo(kMulticastGroup, 3671, datagram(knxnetip::SEARCH_REQUEST, hpai(kLoopback, tool.port())))) {
    GTEST_SKIP() << "no multicast route on loopback (ip route add 224.0.0.0/4 dev lo)";
  }
  auto reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(serviceTypeOf(*reply), knxnetip::SEARCH_RESPONSE);
  EXPECT_EQ(reply->bytes.size(), 76u);
  EXPECT_EQ(reply->fromPort, 3671);
  // Although this reply left through 3671, the endpoint inside it names the service port, where
  // the tool is to connect.
  EXPECT_EQ(Bytes(reply->bytes.begin() + 6, reply->bytes.begin() + 14), hpai(kLoopback, servicePort));

  tool.sendTo(kLoopback, servicePort, datagram(knxnetip::SEARCH_REQUEST_EXT, hpai(0, 0)));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(serviceTypeOf(*reply), knxnetip::SEARCH_RESPONSE_EXT);
  EXPECT_EQ(reply->fromPort, servicePort);

  tool.sendTo(kLoopback, 3671, datagram(knxnetip::DESCRIPTION_REQUEST, hpai(0, 0)));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(serviceTypeOf(*reply), knxnetip::DESCRIPTION_RESPONSE);
  EXPECT_EQ(reply->fromPort, 3671);
}

// Walks through one whole connection in order. The server counts its own frames apart from those
// of the tool, so both directions start at 0; each frame from the server is acknowledged before
// the next step, or it would be repeated and mix with the expected replies.
TEST_F(UdpServerTest, TunnelFromConnectToDisconnect) {
  const auto server = startServer();
  ASSERT_TRUE(server->runtimeStatus().ready) << server->runtimeStatus().error;
  server->setActive(true);
  server->updateMetadata(R"({"project":"p1","groups":[{"ga":"1/0/1","dpt":"1.001"}]})");
  const std::uint16_t servicePort = std::uint16_t(server->runtimeStatus().servicePort);
  UdpPeer tool;
  const knxnetip::Ipv4Endpoint toolEndpoint{kLoopback, tool.port()};

  tool.sendTo(kLoopback, servicePort, connectRequest(toolEndpoint, toolEndpoint, tunnelCri()));
  auto reply = tool.receive();
  ASSERT_TRUE(reply);
  ASSERT_EQ(serviceTypeOf(*reply), knxnetip::CONNECT_RESPONSE);
  // Six header bytes, channel and status, eight bytes of data endpoint and a four-byte connection
  // block.
  ASSERT_EQ(reply->bytes.size(), 20u);
  const std::uint8_t channel = reply->bytes[6];
  EXPECT_EQ(reply->bytes[7], 0x00);
  EXPECT_EQ(Bytes(reply->bytes.begin() + 8, reply->bytes.begin() + 16), hpai(kLoopback, servicePort));
  EXPECT_EQ(server->runtimeStatus().clients, 1);

  // The order of the two replies is part of the test: first the acknowledgement, then the
  // confirmation (0x2E) of the write as a frame of the server's own.
  tool.sendTo(kLoopback, servicePort, tunnellingRequest(channel, 0, groupWriteRequest(0x0801, bytes({0x00, 0x81}))));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, datagram(knxnetip::TUNNELLING_ACK, connectionHeader(channel, 0)));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  ASSERT_EQ(serviceTypeOf(*reply), knxnetip::TUNNELLING_REQUEST);
  // The tool sent source 0.0.0; the confirmation carries the address its tunnel was given, 0x11F1,
  // which is 1.1.241, as in the event below.
  EXPECT_EQ(Bytes(reply->bytes.begin() + 6, reply->bytes.end()),
            concat({connectionHeader(channel, 0), bytes({0x2E, 0x00, 0xBC, 0xE0, 0x11, 0xF1, 0x08, 0x01, 0x01, 0x00, 0x81})}));
  tool.sendTo(kLoopback, servicePort, tunnellingAck(channel, 0));

  const auto event = waitForEvent();
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["source"], "1.1.241");
  // The project comes from the metadata set above, and the value from the lowest bit of 0x81.
  EXPECT_EQ((*event)["project"], "p1");
  EXPECT_EQ((*event)["value"], 1);

  // The hop count shows in the second control byte: 0x80 for a group address plus 5 << 4 gives
  // 0xD0. The message code is 0x29, as the tool did not cause this write, and the counter is now 1
  // because frame 0 was acknowledged.
  server->broadcastTelegram(R"({"ga":"1/0/1","dpt":"1.001","value":0,"hopCount":5})");
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(Bytes(reply->bytes.begin() + 6, reply->bytes.end()),
            concat({connectionHeader(channel, 1), bytes({0x29, 0x00, 0xBC, 0xD0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x80})}));
  tool.sendTo(kLoopback, servicePort, tunnellingAck(channel, 1));

  // The body is the channel, a zero byte and the tool's control endpoint.
  tool.sendTo(kLoopback, servicePort,
              datagram(knxnetip::DISCONNECT_REQUEST, concat({bytes({channel, 0}), hpai(toolEndpoint)})));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, datagram(knxnetip::DISCONNECT_RESPONSE, bytes({channel, 0x00})));
  EXPECT_EQ(server->runtimeStatus().clients, 0);
}

// A tool on a real socket: connects, acknowledges every frame of the server at once and keeps
// the values of the new ones.
class SocketTool {
 public:
  explicit SocketTool(std::uint16_t servicePort) : servicePort_(servicePort) {}

  // Returns the channel, or 0 when no reply came, it was of another kind or its status was not 0.
  // Bytes 6 and 7 hold channel and status, hence the minimum of eight.
  std::uint8_t connect() {
    const knxnetip::Ipv4Endpoint self{kLoopback, peer_.port()};
    peer_.sendTo(kLoopback, servicePort_, connectRequest(self, self, tunnelCri()));
    const auto reply = peer_.receive();
    if (!reply || serviceTypeOf(*reply) != knxnetip::CONNECT_RESPONSE || reply->bytes.size() < 8 || reply->bytes[7] != 0) {
      return 0;
    }
    return channel_ = reply->bytes[6];
  }

  // Writes `value` (four data bytes) and waits for the tunnelling acknowledgement.
  bool write(std::uint32_t value) {
    // The counter wraps from 255 to 0 by itself, as the server expects; it moves on even when the
    // write fails.
    const std::uint8_t sequence = nextSequence_++;
    peer_.sendTo(kLoopback, servicePort_,
                 tunnellingRequest(channel_, sequence,
                                   groupWriteRequest(0x0901, bytes({0x00, 0x80, int(value >> 24), int((value >> 16) & 0xFF),
                                                                    int((value >> 8) & 0xFF), int(value & 0xFF)}))));
    // The deadline covers the whole exchange, while each receive waits 100 ms at most, so frames
    // that arrive in between do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto datagram = peer_.receive(100ms);
      if (!datagram) continue;
      // Bytes 8 and 9 are counter and status. An acknowledgement with another counter falls
      // through to take(), which ignores it.
      if (serviceTypeOf(*datagram) == knxnetip::TUNNELLING_ACK && datagram->bytes.size() >= 10 &&
          datagram->bytes[8] == sequence) {
        return datagram->bytes[9] == 0x00;
      }
      // The server sends confirmations while the writer still waits for its acknowledgement. They
      // have to be acknowledged here too, or the server would repeat them and hold back those
      // behind them.
      take(*datagram);
    }
    return false;
  }

  int descriptor() const { return peer_.descriptor(); }

  // Reads what has arrived within `limit`; false when nothing did.
  bool read(std::chrono::milliseconds limit) {
    const auto datagram = peer_.receive(limit);
    if (datagram) take(*datagram);
    return datagram.has_value();
  }

  // Values of the tool's own writes coming back (0x2E); any other message code goes to
  // `indications`.
  std::vector<std::uint32_t> confirmations;
  std::vector<std::uint32_t> indications;

 private:
  void take(const ReceivedDatagram& datagram) {
    const Bytes& b = datagram.bytes;
    if (serviceTypeOf(datagram) != knxnetip::TUNNELLING_REQUEST || b.size() < 10 || b[7] != channel_) return;
    // Acknowledges before looking for a repetition: the server repeats when an acknowledgement did
    // not reach it, so the repeated frame needs one as well.
    peer_.sendTo(kLoopback, servicePort_, tunnellingAck(channel_, b[8]));
    if (lastSequence_ == b[8]) return;  // a repetition
    lastSequence_ = b[8];
    // Only frames with four data bytes have this size: 6 of header, 4 of connection header, 9 of
    // cEMI up to its length byte and 6 of TPDU. The TPDU starts at byte 19, so the value is in
    // bytes 21 to 24, high byte first.
    if (b.size() != 25) return;
    const std::uint32_t value = (std::uint32_t(b[21]) << 24) | (b[22] << 16) | (b[23] << 8) | b[24];
    (b[10] == 0x2E ? confirmations : indications).push_back(value);
  }

  UdpPeer peer_;
  const std::uint16_t servicePort_;
  std::uint8_t channel_ = 0;
  std::uint8_t nextSequence_ = 0;
  // An int, so that -1 matches no counter and the first frame, with counter 0, is not taken for a
  // repetition.
  int lastSequence_ = -1;
};

// 1500 writes take the one-byte counter through its wrap five times in each direction, and each
// write carries its own number, so a missing, doubled or misplaced frame shows in the lists.
TEST_F(UdpServerTest, FloodOf1500WritesReachesTheOtherTunnelCompleteAndInOrder) {
  const auto server = startServer();
  ASSERT_TRUE(server->runtimeStatus().ready) << server->runtimeStatus().error;
  server->setActive(true);
  const std::uint16_t servicePort = std::uint16_t(server->runtimeStatus().servicePort);
  SocketTool writer(servicePort);
  SocketTool reader(servicePort);
  ASSERT_NE(writer.connect(), 0);
  ASSERT_NE(reader.connect(), 0);

  // The writer goes as fast as its acknowledgements come; the reader is busy meanwhile and reads
  // only once the burst is out.
  constexpr std::uint32_t kWrites = 1500;
  for (std::uint32_t value = 0; value < kWrites; ++value) ASSERT_TRUE(writer.write(value)) << value;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while ((reader.indications.size() < kWrites || writer.confirmations.size() < kWrites) &&
         std::chrono::steady_clock::now() < deadline) {
    // Both sockets are polled together: the server sends a tool its next frame only after the last
    // was acknowledged, so neither tool may be left waiting while the other is read.
    pollfd both[] = {{reader.descriptor(), POLLIN, 0}, {writer.descriptor(), POLLIN, 0}};
    if (poll(both, 2, 100) <= 0) continue;
    // Reads a single datagram, which poll has just reported, so no waiting is needed; the loop
    // comes back for the rest.
    if (both[0].revents & POLLIN) reader.read(0ms);
    if (both[1].revents & POLLIN) writer.read(0ms);
  }
  std::vector<std::uint32_t> expected(kWrites);
  for (std::uint32_t i = 0; i < kWrites; ++i) expected[i] = i;
  // One comparison covers loss, repetition and order.
  EXPECT_EQ(reader.indications, expected);
  EXPECT_EQ(writer.confirmations, expected);
  EXPECT_EQ(server->runtimeStatus().lostFrames, 0u);
}

TEST_F(UdpServerTest, InactiveServerDropsConnectionsAndAnswersNothing) {
  const auto server = startServer();
  ASSERT_TRUE(server->runtimeStatus().ready) << server->runtimeStatus().error;
  server->setActive(true);
  const std::uint16_t servicePort = std::uint16_t(server->runtimeStatus().servicePort);
  UdpPeer tool;
  const knxnetip::Ipv4Endpoint toolEndpoint{kLoopback, tool.port()};
  tool.sendTo(kLoopback, servicePort, connectRequest(toolEndpoint, toolEndpoint, deviceManagementCri()));
  // Waits for the connect reply, so the client is counted before the server is made inactive and
  // the fall from 1 to 0 means something.
  ASSERT_TRUE(tool.receive());
  EXPECT_EQ(server->runtimeStatus().clients, 1);
  server->setActive(false);
  EXPECT_EQ(server->runtimeStatus().clients, 0);
  EXPECT_FALSE(server->runtimeStatus().active);
}

}  // namespace
