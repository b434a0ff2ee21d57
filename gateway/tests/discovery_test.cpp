// Search and description, the server's identity and the address it advertises.
#include <gtest/gtest.h>

#include "knxnetip/frame.h"
#include "server/identity.h"
#include "support/core_fixture.h"

namespace {

using namespace testing_support;
using knxnetip::Ipv4Endpoint;
using server::SocketId;

platform::InterfaceAddress iface(const char* name, std::uint32_t address, std::uint32_t netmask, bool up = true,
                                 bool loopback = false, bool multicast = true) {
  return {name, up, loopback, multicast, address, netmask};
}

const platform::InterfaceAddress kLo = iface("lo", 0x7F000001, 0xFF000000, true, true, false);
const platform::InterfaceAddress kEth = iface("eth0", 0xC0A80114, 0xFFFFFF00);  // 192.168.1.20/24

class DiscoveryTest : public CoreTest {};

TEST_F(DiscoveryTest, SearchIsAnsweredOnlyWhileActive) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const Bytes search = datagram(knxnetip::SEARCH_REQUEST, hpai(tool));
  core_->setActive(false);
  feed(tool, search, SocketId::discovery);
  EXPECT_EQ(sender_.count(), 0u);

  core_->setActive(true);
  feed(tool, search, SocketId::discovery);
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].serviceType(), knxnetip::SEARCH_RESPONSE);
  EXPECT_EQ(sent[0].bytes.size(), 76u);
  EXPECT_EQ(sent[0].via, SocketId::discovery);
  EXPECT_EQ(sent[0].to, tool);
  // Control endpoint: the advertised address (127.0.0.1 without other interfaces) and the
  // service port, then the 62-byte description.
  EXPECT_EQ(Bytes(sent[0].bytes.begin() + 6, sent[0].bytes.begin() + 14), hpai(kLoopback, kFakeServicePort));
  EXPECT_EQ(sent[0].bytes[14], 0x36);
  EXPECT_EQ(sent[0].bytes[68], 0x08);
}

TEST_F(DiscoveryTest, SearchRepliesGoToTheNamedEndpointOrRouteBack) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  feed(tool, datagram(knxnetip::SEARCH_REQUEST, hpai(kLoopback, 40999)));
  feed(tool, datagram(knxnetip::SEARCH_REQUEST, hpai(0, 0)));
  feed(tool, datagram(knxnetip::SEARCH_REQUEST, {}));  // no HPAI at all: also back to the source
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].to, toolEndpoint(40999));
  EXPECT_EQ(sent[1].to, tool);
  EXPECT_EQ(sent[2].to, tool);
  EXPECT_EQ(sent[0].via, SocketId::service);
}

TEST_F(DiscoveryTest, ExtendedSearchGetsTheExtendedResponseWithTheSameBody) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  feed(tool, datagram(knxnetip::SEARCH_REQUEST, hpai(tool)));
  // An extended search may carry search parameter blocks after the HPAI; they do not matter.
  feed(tool, datagram(knxnetip::SEARCH_REQUEST_EXT, concat({hpai(tool), bytes({0x02, 0x01})})));
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].serviceType(), knxnetip::SEARCH_RESPONSE_EXT);
  EXPECT_EQ(sent[1].body(), sent[0].body());
}

TEST_F(DiscoveryTest, DescriptionGoesToTheSourceWhateverTheHpai) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  feed(tool, datagram(knxnetip::DESCRIPTION_REQUEST, hpai(kLoopback, 41111)), SocketId::discovery);
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].serviceType(), knxnetip::DESCRIPTION_RESPONSE);
  EXPECT_EQ(sent[0].bytes.size(), 68u);
  EXPECT_EQ(sent[0].to, tool);
  EXPECT_EQ(sent[0].via, SocketId::discovery);
  const std::string name(sent[0].bytes.begin() + 6 + 24, sent[0].bytes.begin() + 6 + 54);
  EXPECT_EQ(name, "KNX Brevn. Medro Falkinuse Run");
  EXPECT_EQ(Bytes(sent[0].bytes.begin() + 6 + 8, sent[0].bytes.begin() + 6 + 14),
            Bytes(kTestSerial.begin(), kTestSerial.end()));
}

TEST_F(DiscoveryTest, DatagramWithLengthOneTooLargeIsIgnored) {
  Bytes search = datagram(knxnetip::SEARCH_REQUEST, hpai(0, 0));
  search[5] += 1;
  feed(toolEndpoint(40000), search);
  EXPECT_EQ(sender_.count(), 0u);
}

TEST_F(DiscoveryTest, UnknownServicesAreIgnored) {
  for (const std::uint16_t service : {0x0530, 0x0950, 0x0206, 0x0740, 0x0000}) {
    feed(toolEndpoint(40000), datagram(service, bytes({0x04, 1, 0, 0})));
  }
  EXPECT_EQ(sender_.count(), 0u);
}

TEST_F(DiscoveryTest, DeviceInformationCarriesThePagesInterfaceAddress) {
  const auto describedAddress = [this] {
    feed(toolEndpoint(40000), datagram(knxnetip::DESCRIPTION_REQUEST, hpai(0, 0)));
    const auto sent = sender_.take();
    return sent.empty() ? -1 : (sent[0].bytes[6 + 4] << 8) | sent[0].bytes[6 + 5];
  };
  EXPECT_EQ(describedAddress(), 0x11FA);
  core_->updateMetadata(R"({"devices":[{"type":"ipInterface","ia":"1.1.5"}]})");
  EXPECT_EQ(describedAddress(), 0x1105);
}

TEST_F(DiscoveryTest, ControlEndpointIsTheAddressOnTheToolsSubnet) {
  interfaces_ = {kLo, kEth};
  const Ipv4Endpoint tool{0xC0A8014D, 40000};  // 192.168.1.77
  feed(tool, datagram(knxnetip::SEARCH_REQUEST, hpai(tool)));
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Bytes(sent[0].bytes.begin() + 6, sent[0].bytes.begin() + 14), hpai(0xC0A80114, kFakeServicePort));
}

struct AdvertisedCase {
  const char* what;
  std::vector<platform::InterfaceAddress> interfaces;
  std::uint32_t peer;
  std::uint32_t expected;
};

class AdvertisedAddressTest : public ::testing::TestWithParam<AdvertisedCase> {};

TEST_P(AdvertisedAddressTest, Chooses) {
  EXPECT_EQ(server::advertisedAddressFor(GetParam().peer, GetParam().interfaces), GetParam().expected)
      << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvertisedAddressTest,
    ::testing::Values(
        AdvertisedCase{"same subnet", {kLo, kEth}, 0xC0A8014D, 0xC0A80114},
        AdvertisedCase{"second interface's subnet",
                       {kLo, kEth, iface("wlan0", 0x0A000005, 0xFF000000)}, 0x0A0A0A0A, 0x0A000005},
        AdvertisedCase{"other subnet: first non-loopback", {kLo, kEth}, 0x0A000001, 0xC0A80114},
        AdvertisedCase{"loopback peer: first non-loopback", {kLo, kEth}, 0x7F000001, 0xC0A80114},
        AdvertisedCase{"down interface is not matched but counts as fallback",
                       {kLo, iface("eth1", 0x0A000005, 0xFF000000, false), kEth}, 0x0A000009, 0x0A000005},
        AdvertisedCase{"only loopback", {kLo}, 0xC0A8014D, 0x7F000001},
        AdvertisedCase{"no interfaces", {}, 0x7F000001, 0x7F000001}));

TEST(IdentityTest, SerialIsTheDigestWithLocallyAdministeredUnicastBits) {
  // SHA-256("/opt/knxlab/knxlab|4242|50123") starts c4 d4 74 42 83 dd.
  EXPECT_EQ(server::serialNumberFor("/opt/knxlab/knxlab", 4242, 50123),
            (server::SerialNumber{0xC6, 0xD4, 0x74, 0x42, 0x83, 0xDD}));
  // Another process or port gives another serial, so tools can tell two runs apart.
  EXPECT_NE(server::serialNumberFor("/opt/knxlab/knxlab", 4243, 50123),
            server::serialNumberFor("/opt/knxlab/knxlab", 4242, 50123));
  EXPECT_NE(server::serialNumberFor("/opt/knxlab/knxlab", 4242, 50124),
            server::serialNumberFor("/opt/knxlab/knxlab", 4242, 50123));
}

TEST(IdentityTest, Names) {
  EXPECT_EQ(server::instanceNameFor(false), "KNX Brevanta Medro Falkinuse Run");
  EXPECT_EQ(server::instanceNameFor(true), "KNX Brevanta Medro Falkinuse EXE");
  EXPECT_EQ(server::friendlyNameFor("KNX Brevanta Medro Falkinuse EXE"), "KNX Brevn. Medro Falkinuse EXE");
  EXPECT_EQ(server::friendlyNameFor("  KNX Brevanta Medro Falkinuse Run "), "KNX Brevn. Medro Falkinuse Run");
  EXPECT_EQ(server::friendlyNameFor(" \t"), "KNX Brevanta Bridge");
  EXPECT_EQ(server::friendlyNameFor("Lab bridge"), "Lab bridge");
  EXPECT_EQ(server::friendlyNameFor("0123456789012345678901234567890123"), "012345678901234567890123456789");
  EXPECT_EQ(server::interfaceNameOf(""), "KNX Brevanta Bridge");
  EXPECT_EQ(server::interfaceNameOf(" KNX Brevanta Medro Falkinuse Run "), "KNX Brevanta Medro Falkinuse Run");
}

TEST(IdentityTest, MulticastJoinsOncePerActiveNonLoopbackAddress) {
  const std::vector<platform::InterfaceAddress> interfaces = {
      kLo,
      kEth,
      iface("eth0", 0xC0A80114, 0xFFFFFF00),               // listed twice
      iface("eth1", 0x0A000005, 0xFF000000, false),        // down
      iface("tun0", 0x0A080001, 0xFFFFFF00, true, false, false),  // no multicast
      iface("eth2", 0x00000000, 0),                        // no address
      iface("eth3", 0xAC100001, 0xFFFF0000),
  };
  EXPECT_EQ(server::multicastInterfaceAddresses(interfaces), (std::vector<std::uint32_t>{0xC0A80114, 0xAC100001}));
  EXPECT_TRUE(server::multicastInterfaceAddresses({kLo}).empty());
}

}  // namespace
