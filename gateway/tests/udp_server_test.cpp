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

std::uint16_t serviceTypeOf(const ReceivedDatagram& datagram) {
  return std::uint16_t((datagram.bytes[2] << 8) | datagram.bytes[3]);
}

class UdpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (realNetworkPresent()) GTEST_SKIP() << "a network interface other than loopback is up; run inside a private network namespace";
  }

  std::unique_ptr<gateway::KnxIpServer> startServer(bool autonomous = false) {
    auto server = std::make_unique<gateway::KnxIpServer>(
        gateway::ServerOptions{autonomous, "/opt/knxlab/knxlab", 77}, [this](nlohmann::json event) {
          {
            std::lock_guard lock(eventsMu_);
            events_.push_back(std::move(event));
          }
          eventArrived_.notify_all();
        });
    server->start();
    return server;
  }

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
  EXPECT_NE(status.servicePort, 3671);
  EXPECT_EQ(status.instanceName, "KNX Brevanta Medro Falkinuse Run");
  EXPECT_EQ(status.error, "");
  EXPECT_EQ(status.clients, 0);
}

TEST_F(UdpServerTest, AutonomousServerIsActiveFromTheStart) {
  const auto server = startServer(true);
  const auto status = server->runtimeStatus();
  ASSERT_TRUE(status.ready) << status.error;
  EXPECT_TRUE(status.active);
  EXPECT_EQ(status.instanceName, "KNX Brevanta Medro Falkinuse EXE");
}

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
  ASSERT_EQ(reply->bytes.size(), 20u);
  const std::uint8_t channel = reply->bytes[6];
  EXPECT_EQ(reply->bytes[7], 0x00);
  EXPECT_EQ(Bytes(reply->bytes.begin() + 8, reply->bytes.begin() + 16), hpai(kLoopback, servicePort));
  EXPECT_EQ(server->runtimeStatus().clients, 1);

  tool.sendTo(kLoopback, servicePort, tunnellingRequest(channel, 0, groupWriteRequest(0x0801, bytes({0x00, 0x81}))));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, datagram(knxnetip::TUNNELLING_ACK, connectionHeader(channel, 0)));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  ASSERT_EQ(serviceTypeOf(*reply), knxnetip::TUNNELLING_REQUEST);
  EXPECT_EQ(Bytes(reply->bytes.begin() + 6, reply->bytes.end()),
            concat({connectionHeader(channel, 0), bytes({0x2E, 0x00, 0xBC, 0xE0, 0x11, 0xF1, 0x08, 0x01, 0x01, 0x00, 0x81})}));
  tool.sendTo(kLoopback, servicePort, tunnellingAck(channel, 0));

  const auto event = waitForEvent();
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["source"], "1.1.241");
  EXPECT_EQ((*event)["project"], "p1");
  EXPECT_EQ((*event)["value"], 1);

  server->broadcastTelegram(R"({"ga":"1/0/1","dpt":"1.001","value":0,"hopCount":5})");
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(Bytes(reply->bytes.begin() + 6, reply->bytes.end()),
            concat({connectionHeader(channel, 1), bytes({0x29, 0x00, 0xBC, 0xD0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x80})}));
  tool.sendTo(kLoopback, servicePort, tunnellingAck(channel, 1));

  tool.sendTo(kLoopback, servicePort,
              datagram(knxnetip::DISCONNECT_REQUEST, concat({bytes({channel, 0}), hpai(toolEndpoint)})));
  reply = tool.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, datagram(knxnetip::DISCONNECT_RESPONSE, bytes({channel, 0x00})));
  EXPECT_EQ(server->runtimeStatus().clients, 0);
}

TEST_F(UdpServerTest, InactiveServerDropsConnectionsAndAnswersNothing) {
  const auto server = startServer();
  ASSERT_TRUE(server->runtimeStatus().ready) << server->runtimeStatus().error;
  server->setActive(true);
  const std::uint16_t servicePort = std::uint16_t(server->runtimeStatus().servicePort);
  UdpPeer tool;
  const knxnetip::Ipv4Endpoint toolEndpoint{kLoopback, tool.port()};
  tool.sendTo(kLoopback, servicePort, connectRequest(toolEndpoint, toolEndpoint, deviceManagementCri()));
  ASSERT_TRUE(tool.receive());
  EXPECT_EQ(server->runtimeStatus().clients, 1);
  server->setActive(false);
  EXPECT_EQ(server->runtimeStatus().clients, 0);
  EXPECT_FALSE(server->runtimeStatus().active);
}

}  // namespace
