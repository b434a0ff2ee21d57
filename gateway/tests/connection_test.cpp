// CONNECT, CONNECTIONSTATE and DISCONNECT: refusals, channels, tunnel addresses and endpoints.
#include <gtest/gtest.h>

#include "server/tunnel_addresses.h"
#include "support/core_fixture.h"

namespace {

using namespace testing_support;
using knxnetip::Ipv4Endpoint;
using server::SocketId;

class ConnectionTest : public CoreTest {};

TEST_F(ConnectionTest, RefusalGoesToTheSourceWithChannelZero) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  feed(tool, datagram(knxnetip::CONNECT_REQUEST, concat({hpai(kLoopback, 40001), hpai(tool), bytes({2, 6})})));
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, tool);
  EXPECT_EQ(sent[0].body(), bytes({0x00, knxnetip::E_CONNECTION_TYPE}));
}

TEST_F(ConnectionTest, TunnelResponseAnnouncesDataEndpointAndAddress) {
  const Ipv4Endpoint control = toolEndpoint(40000);
  const Ipv4Endpoint data = toolEndpoint(40001);
  feed(control, connectRequest(control, data, tunnelCri()));
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, control);
  EXPECT_EQ(sent[0].via, SocketId::service);
  EXPECT_EQ(sent[0].body(), concat({bytes({1, 0x00}), hpai(kLoopback, kFakeServicePort), bytes({0x04, 0x04, 0x11, 0xF1})}));
  EXPECT_EQ(core_->clientOnChannel(1)->data, data);
  EXPECT_EQ(core_->runtimeStatus().clients, 1);
}

TEST_F(ConnectionTest, ConnectionOnTheDiscoverySocketContinuesOnPort3671) {
  const Bytes body = connect(toolEndpoint(40000), tunnelCri(), SocketId::discovery);
  ASSERT_EQ(body.size(), 14u);
  EXPECT_EQ(Bytes(body.begin() + 2, body.begin() + 10), hpai(kLoopback, 3671));
  EXPECT_EQ(core_->clientOnChannel(1)->serverSocket, SocketId::discovery);
}

TEST_F(ConnectionTest, RouteBackConnectUsesTheSourceForBothEndpoints) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  feed(tool, datagram(knxnetip::CONNECT_REQUEST, concat({hpai(0, 0), hpai(0, 0), tunnelCri()})));
  ASSERT_EQ(sender_.take().at(0).to, tool);
  EXPECT_EQ(core_->clientOnChannel(1)->control, tool);
  EXPECT_EQ(core_->clientOnChannel(1)->data, tool);
}

TEST_F(ConnectionTest, DeviceManagementGetsItsCrdAndNoAddress) {
  const Bytes body = connect(toolEndpoint(40000), deviceManagementCri());
  EXPECT_EQ(body, concat({bytes({1, 0x00}), hpai(kLoopback, kFakeServicePort), bytes({0x02, 0x03})}));
  EXPECT_EQ(core_->clientOnChannel(1)->assignedAddress, 0);
}

TEST_F(ConnectionTest, SeventeenthConnectionAndNinthOfAKindAreRefused) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(connectTunnel(toolEndpoint(std::uint16_t(41000 + i))), i + 1);
  EXPECT_EQ(connect(toolEndpoint(41100)), bytes({0x00, knxnetip::E_NO_MORE_CONNECTIONS}));  // 9th tunnel
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(connect(toolEndpoint(std::uint16_t(42000 + i)), deviceManagementCri())[0], 9 + i);
  }
  EXPECT_EQ(connect(toolEndpoint(42100), deviceManagementCri()), bytes({0x00, knxnetip::E_NO_MORE_CONNECTIONS}));
  EXPECT_EQ(core_->runtimeStatus().clients, 16);
}

TEST_F(ConnectionTest, FreedChannelAndAddressAreReused) {
  const Ipv4Endpoint first = toolEndpoint(40000);
  EXPECT_EQ(connectTunnel(first), 1);
  EXPECT_EQ(connectTunnel(toolEndpoint(40010)), 2);
  feed(first, datagram(knxnetip::DISCONNECT_REQUEST, concat({bytes({1, 0}), hpai(first)})));
  const Bytes body = connect(toolEndpoint(40020));
  EXPECT_EQ(body[0], 1);
  EXPECT_EQ(Bytes(body.end() - 2, body.end()), bytes({0x11, 0xF1}));
}

TEST_F(ConnectionTest, TunnelAddressesAvoidThePagesDevices) {
  core_->updateMetadata(R"({"devices":[{"type":"switchActuator","ia":"1.1.241"},{"type":"pushButton","ia":"1.1.242"}]})");
  const Bytes body = connect(toolEndpoint(40000));
  EXPECT_EQ(Bytes(body.end() - 2, body.end()), bytes({0x11, 0xF3}));  // 1.1.243
  EXPECT_EQ(connect(toolEndpoint(40010), tunnelCriFor(0x11F1)), bytes({0x00, knxnetip::E_CONNECTION_OPTION}));
  EXPECT_EQ(connect(toolEndpoint(40020), tunnelCriFor(0x11F3)), bytes({0x00, knxnetip::E_CONNECTION_OPTION}));
  const Bytes wanted = connect(toolEndpoint(40030), tunnelCriFor(0x1203));  // any free address is granted
  EXPECT_EQ(Bytes(wanted.end() - 2, wanted.end()), bytes({0x12, 0x03}));
}

TEST(TunnelAddressTest, PoolFollowsTheInterfaceLine) {
  EXPECT_EQ(server::tunnelAddressPool(0x11F5, {}),
            (std::vector<knx::IndividualAddress>{0x11F1, 0x11F2, 0x11F3, 0x11F4, 0x11F6, 0x11F7, 0x11F8, 0x11F9,
                                                 0x11FA, 0x11FB, 0x11FC, 0x11FD, 0x11FE}));
  EXPECT_EQ(server::tunnelAddressPool(0x2305, {0x23F1, 0x23FE}).front(), 0x23F2);
  EXPECT_EQ(server::tunnelAddressPool(0x2305, {0x23F1, 0x23FE}).size(), 12u);
}

TEST(TunnelAddressTest, Choice) {
  using server::chooseTunnelAddress;
  using Result = std::variant<knx::IndividualAddress, knxnetip::Status>;
  EXPECT_EQ(chooseTunnelAddress(0x11F1, {}, {}, std::nullopt), Result(knx::IndividualAddress(0x11F2)));
  EXPECT_EQ(chooseTunnelAddress(0x11FA, {}, {0x11F1, 0x11F2}, std::nullopt), Result(knx::IndividualAddress(0x11F3)));
  EXPECT_EQ(chooseTunnelAddress(0x11FA, {}, {}, 0x11FA), Result(knxnetip::E_CONNECTION_OPTION));  // the server's own
  std::set<knx::IndividualAddress> all;
  for (int device = 241; device <= 254; ++device) all.insert(knx::IndividualAddress(0x1100 | device));
  EXPECT_EQ(chooseTunnelAddress(0x11FA, {}, all, std::nullopt), Result(knxnetip::E_NO_MORE_CONNECTIONS));
}

TEST_F(ConnectionTest, ServerAt1_1_245SkipsItsOwnAddress) {
  core_->updateMetadata(R"({"devices":[{"type":"ipInterface","ia":"1.1.245"}]})");
  std::vector<int> assigned;
  for (int i = 0; i < 6; ++i) {
    const Bytes body = connect(toolEndpoint(std::uint16_t(40000 + i)));
    assigned.push_back(body.back());
  }
  EXPECT_EQ(assigned, (std::vector<int>{241, 242, 243, 244, 246, 247}));
}

TEST_F(ConnectionTest, ConnectionStateRefreshesKnownChannelsOnly) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  connectTunnel(tool);
  feed(tool, datagram(knxnetip::CONNECTIONSTATE_REQUEST, concat({bytes({1, 0}), hpai(tool)})));
  feed(tool, datagram(knxnetip::CONNECTIONSTATE_REQUEST, concat({bytes({7, 0}), hpai(tool)})));
  feed(tool, datagram(knxnetip::CONNECTIONSTATE_REQUEST, bytes({1})));  // too short: dropped
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].serviceType(), knxnetip::CONNECTIONSTATE_RESPONSE);
  EXPECT_EQ(sent[0].body(), bytes({1, knxnetip::E_NO_ERROR}));
  EXPECT_EQ(sent[1].body(), bytes({7, knxnetip::E_CONNECTION_ID}));
  EXPECT_EQ(sent[1].to, tool);
}

TEST_F(ConnectionTest, DisconnectOnlyFromTheToolThatHoldsTheConnection) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  connectTunnel(tool);
  const Ipv4Endpoint stranger{0x7F000002, 40000};
  feed(stranger, datagram(knxnetip::DISCONNECT_REQUEST, concat({bytes({1, 0}), hpai(stranger)})));
  feed(tool, datagram(knxnetip::DISCONNECT_REQUEST, concat({bytes({1, 0}), hpai(tool)})));
  feed(tool, datagram(knxnetip::DISCONNECT_REQUEST, concat({bytes({1, 0}), hpai(tool)})));
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].serviceType(), knxnetip::DISCONNECT_RESPONSE);
  EXPECT_EQ(sent[0].to, stranger);
  EXPECT_EQ(sent[0].body(), bytes({1, knxnetip::E_CONNECTION_ID}));
  EXPECT_EQ(sent[1].body(), bytes({1, knxnetip::E_NO_ERROR}));
  EXPECT_EQ(sent[2].body(), bytes({1, knxnetip::E_CONNECTION_ID}));
  EXPECT_EQ(core_->runtimeStatus().clients, 0);
}

TEST_F(ConnectionTest, DeactivationDropsEveryConnectionAndHidesTheServer) {
  connectTunnel(toolEndpoint(40000));
  connect(toolEndpoint(40010), deviceManagementCri());
  core_->setActive(false);
  EXPECT_EQ(core_->runtimeStatus().clients, 0);
  EXPECT_FALSE(core_->runtimeStatus().active);
  feed(toolEndpoint(40000), datagram(knxnetip::CONNECTIONSTATE_REQUEST, concat({bytes({1, 0}), hpai(0, 0)})));
  EXPECT_EQ(sender_.count(), 0u);
  core_->setActive(true);
  feed(toolEndpoint(40000), datagram(knxnetip::CONNECTIONSTATE_REQUEST, concat({bytes({1, 0}), hpai(0, 0)})));
  EXPECT_EQ(sender_.take().at(0).body(), bytes({1, knxnetip::E_CONNECTION_ID}));
}

}  // namespace
