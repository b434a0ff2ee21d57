// The bus relay: tool telegrams to the sender (confirmation), the other tools (indication) and
// the page (event); page telegrams to every tool; the page's device metadata.
#include <gtest/gtest.h>

#include "server/device_metadata.h"
#include "server/page_telegram.h"
#include "support/core_fixture.h"

namespace {

using namespace testing_support;
using knxnetip::Ipv4Endpoint;
using nlohmann::json;

// Feeds KNXnet/IP datagrams into the core on a fake clock and compares what comes out: the cEMI
// frames recorded by the sender and the JSON events queued for the page. A typical test connects
// tools, feeds a request with the right channel and sequence number, settles until the relayed
// frames wait for their acknowledgements, and only then reads the frames. Two tables cover
// decoding tool frames into events and building frames from page JSON, and the metadata reader is
// also called directly. The metadata below is shared by several tests, so a changed entry shifts
// the expectations in each of them.
const char* kMetadata = R"({"project":"run-7","groups":[{"ga":"1/0/1","dpt":"1.001","name":"Light"},
  {"ga":" 1/0/2 ","dpt":" 9.001 "},{"ga":"1/0/03","dpt":"5.001"},{"ga":"1/0/4","dpt":"14.056"},{"ga":"   ","dpt":"1.001"}],
  "devices":[{"id":"d1","type":"ipInterface","ia":"1.1.250"},{"id":"d2","type":"switchActuator","ia":"1.1.1"}],
  "connections":[["d1","d2"]]})";

class RelayTest : public CoreTest {
 protected:
  // The cEMI frames sent to `tool` so far.
  std::vector<Bytes> cemiTo(const Ipv4Endpoint& tool) {
    std::vector<Bytes> frames;
    for (const auto& datagram : sender_.sent()) {
      // Acknowledgements go to the same endpoint, so the service type has to be checked as well as
      // the address.
      if (datagram.to == tool && datagram.serviceType() == knxnetip::TUNNELLING_REQUEST) {
        // Skips the 6-byte KNXnet/IP header and the 4-byte connection header (length, channel,
        // sequence number, reserved), so the frame starts at its cEMI message code.
        frames.emplace_back(datagram.bytes.begin() + 10, datagram.bytes.end());
      }
    }
    return frames;
  }
  // Waits until `sends` send tasks have sent their frame and wait for its acknowledgement.
  void settleSends(std::size_t sends) { ASSERT_TRUE(clock_.settle(sends)); }
};

TEST_F(RelayTest, ToolWriteIsConfirmedRelayedAndQueuedAsEvent) {
  core_->updateMetadata(kMetadata);
  // Ports keep the four tunnels and the management connection apart, since all tools share the
  // loopback address.
  const Ipv4Endpoint writer = toolEndpoint(40000);
  const Ipv4Endpoint listener = toolEndpoint(40010);
  const Ipv4Endpoint manager = toolEndpoint(40020);
  connectTunnel(toolEndpoint(40030));  // 1.1.241
  connectTunnel(toolEndpoint(40040));  // 1.1.242
  // The writer asks for a particular address in its connection request: 0x11F3 is 1.1.243, the
  // area and line in the high byte and the device 0xF3 = 243 in the low byte.
  const std::uint8_t writerChannel = connectTunnel(writer, tunnelCriFor(0x11F3));  // 1.1.243
  connectTunnel(listener);
  connect(manager, deviceManagementCri());

  // Group address 0x0801 is 1/0/1: five bits main group, three bits middle group, eight bits
  // subgroup. In 0x81 the upper two bits 10 mean write and the lower six carry the value 1.
  feed(writer, tunnellingRequest(writerChannel, 0, groupWriteRequest(0x0801, bytes({0x00, 0x81}))));
  // Four tunnels are open, so one confirmation to the writer and three indications are pending;
  // the management connection adds none.
  settleSends(4);

  // Confirmation (0x2E) and indication (0x29) differ only in the message code. Both carry the
  // writer's tunnel address 0x11F3 as source.
  const Bytes expectedCon = bytes({0x2E, 0x00, 0xBC, 0xE0, 0x11, 0xF3, 0x08, 0x01, 0x01, 0x00, 0x81});
  const Bytes expectedInd = bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xF3, 0x08, 0x01, 0x01, 0x00, 0x81});
  EXPECT_EQ(cemiTo(writer), std::vector<Bytes>{expectedCon});
  EXPECT_EQ(cemiTo(listener), std::vector<Bytes>{expectedInd});
  EXPECT_EQ(cemiTo(toolEndpoint(40030)), std::vector<Bytes>{expectedInd});
  // The manager's CONNECT_RESPONSE was already taken out of the sender by connect(), so no
  // datagram at all may be addressed to it here.
  for (const auto& datagram : sender_.sent()) {
    EXPECT_NE(datagram.to, manager) << "device management connections get no telegrams";
  }

  const auto queued = events();
  // One telegram gives one event, however many tools it was relayed to.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], json::parse(R"({"project":"run-7","type":"groupWrite","service":"write","source":"1.1.243",
                                       "ga":"1/0/1","dpt":"1.001","value":1})"));
}

// The tool's tunnel has its own assigned address, yet the nonzero source 0x22FA (2.2.250) in the
// frame must survive. The additional information moves all later fields back by two bytes, so this
// also checks that the decoder honours its length byte.
TEST_F(RelayTest, KeepsTheToolsOwnSourceAndAdditionalInformation) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const std::uint8_t channel = connectTunnel(tool);
  // Additional information of 2 bytes; source 2.2.250 set by the tool itself.
  const Bytes request = bytes({0x11, 0x02, 0x03, 0x00, 0xBC, 0xE0, 0x22, 0xFA, 0x08, 0x02, 0x03, 0x00, 0x80, 0x0C, 0x33});
  feed(tool, tunnellingRequest(channel, 0, request));
  settleSends(1);
  Bytes expected = request;
  // Only the message code may change between request and confirmation; the additional information
  // is returned as it came.
  expected[0] = 0x2E;
  EXPECT_EQ(cemiTo(tool), std::vector<Bytes>{expected});
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0]["source"], "2.2.250");
  EXPECT_EQ(events()[0]["value"], 0x0C33);  // no DPT known: 16 raw bits
  EXPECT_EQ(events()[0]["raw16"], 0x0C33);
  EXPECT_EQ(events()[0]["dpt"], "");
}

// One row of the decoding table. The expected event leaves out project and source, which are the
// same for all rows and are filled in by the test body.
struct EventCase {
  const char* what;
  Bytes request;
  json event;  // null: no event
};

// RelayTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class ToolTelegramEventTest : public RelayTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ToolTelegramEventTest, Decodes) {
  core_->updateMetadata(kMetadata);
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const std::uint8_t channel = connectTunnel(tool);
  feed(tool, tunnellingRequest(channel, 0, GetParam().request));
  // Nothing settles between feed() and this read, so the test relies on the event being queued
  // before handleDatagram returns.
  const auto queued = events();
  if (GetParam().event.is_null()) {
    EXPECT_TRUE(queued.empty()) << GetParam().what;
  } else {
    ASSERT_EQ(queued.size(), 1u) << GetParam().what;
    json expected = GetParam().event;
    expected["project"] = "run-7";
    // The tool is the only one connected and asks for no particular address, so it is expected to
    // hold 1.1.241.
    expected["source"] = "1.1.241";
    EXPECT_EQ(queued[0], expected) << GetParam().what;
  }
}

// The 2-byte float 0x0C33 has exponent 1 and mantissa 0x433 = 1075, so 0.01 * 1075 * 2 = 21.5;
// 0xC1AC0000 is the IEEE 754 form of -21.5. Without a known type the payload is given as an
// unsigned number, and raw16 is added only when it has two bytes: 0x40 gives 64 alone, 0x0064
// gives 100 with raw16. Type lookup compares address text, so 0x0803, written 1/0/3, misses the
// metadata entry 1/0/03. Rows with nullptr must queue nothing.
INSTANTIATE_TEST_SUITE_P(
    Frames, ToolTelegramEventTest,
    ::testing::Values(
        EventCase{"read", groupWriteRequest(0x0801, bytes({0x00, 0x00})),
                  json::parse(R"({"type":"groupRead","service":"read","ga":"1/0/1","dpt":"1.001","value":0})")},
        EventCase{"response", groupWriteRequest(0x0801, bytes({0x00, 0x41})),
                  json::parse(R"({"type":"groupResponse","service":"response","ga":"1/0/1","dpt":"1.001","value":1})")},
        EventCase{"float on trimmed address", groupWriteRequest(0x0802, bytes({0x00, 0x80, 0x0C, 0x33})),
                  json::parse(R"({"type":"groupWrite","service":"write","ga":"1/0/2","dpt":"9.001","value":21.5})")},
        EventCase{"page address with leading zero is not found", groupWriteRequest(0x0803, bytes({0x00, 0x80, 0x40})),
                  json::parse(R"({"type":"groupWrite","service":"write","ga":"1/0/3","dpt":"","value":64})")},
        EventCase{"unknown address", groupWriteRequest(0x1F05, bytes({0x00, 0x80, 0x00, 0x64})),
                  json::parse(R"({"type":"groupWrite","service":"write","ga":"3/7/5","dpt":"","value":100,"raw16":100})")},
        EventCase{"APCI bits in the TPCI byte are not checked", groupWriteRequest(0x0801, bytes({0x03, 0x81})),
                  json::parse(R"({"type":"groupWrite","service":"write","ga":"1/0/1","dpt":"1.001","value":1})")},
        EventCase{"service 11 is not decoded", groupWriteRequest(0x0801, bytes({0x00, 0xC1})), nullptr},
        EventCase{"individual destination", bytes({0x11, 0x00, 0xB0, 0x60, 0x00, 0x00, 0x11, 0x05, 0x01, 0x00, 0x81}),
                  nullptr},
        EventCase{"length byte 0", bytes({0x11, 0x00, 0xBC, 0xE0, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x81}), nullptr},
        EventCase{"length beyond the frame", bytes({0x11, 0x00, 0xBC, 0xE0, 0x00, 0x00, 0x08, 0x01, 0x03, 0x00, 0x80, 0x0C}),
                  nullptr},
        EventCase{"1-bit type ignores data bytes", groupWriteRequest(0x0801, bytes({0x00, 0x80, 0x7F, 0xC0})),
                  json::parse(R"({"type":"groupWrite","service":"write","ga":"1/0/1","dpt":"1.001","value":0})")},
        EventCase{"4-byte float", groupWriteRequest(0x0804, bytes({0x00, 0x80, 0xC1, 0xAC, 0x00, 0x00})),
                  json::parse(R"({"type":"groupWrite","service":"write","ga":"1/0/4","dpt":"14.056","value":-21.5})")},
        EventCase{"NaN is no JSON number", groupWriteRequest(0x0804, bytes({0x00, 0x80, 0x7F, 0xC0, 0x00, 0x00})),
                  nullptr}));

// Each request is well formed as a tunnelling datagram and so earns its acknowledgement, while the
// cEMI frame inside is not relayed. The sequence numbers 0, 1, 2 have to ascend because all three
// use the same channel.
TEST_F(RelayTest, FramesThatAreNotGroupDataRequestsAreOnlyAcknowledged) {
  const Ipv4Endpoint tool = toolEndpoint(40000);
  const std::uint8_t channel = connectTunnel(tool);
  sender_.take();
  feed(tool, tunnellingRequest(channel, 0, bytes({0xFC, 0x00, 0x0B, 0x01, 0x34, 0x10, 0x01})));  // property read
  feed(tool, tunnellingRequest(channel, 1, bytes({0x11, 0x00, 0xBC, 0xE0, 0x00, 0x00, 0x08, 0x01, 0x01})));  // no TPCI
  // An indication is what the server sends to tools; coming from a tool it is not treated as a
  // request, though its group data is complete.
  feed(tool, tunnellingRequest(channel, 2, bytes({0x29, 0x00, 0xBC, 0xE0, 0x00, 0x00, 0x08, 0x01, 0x01, 0x00, 0x81})));
  // A relayed frame would leave a send waiting for its acknowledgement, so zero pending waits
  // shows that nothing was passed on.
  ASSERT_TRUE(clock_.settle(0));
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& datagram : sent) EXPECT_EQ(datagram.serviceType(), knxnetip::TUNNELLING_ACK);
  EXPECT_TRUE(events().empty());
}

// The destination 0x1105 is the individual address 1.1.5, marked by the clear top bit in the
// second control byte 0x60. Length byte 0 is valid here because T_Connect consists of the TPCI
// byte 0x80 alone.
TEST_F(RelayTest, IndividuallyAddressedFramesAreRelayedBetweenToolsOnly) {
  const Ipv4Endpoint a = toolEndpoint(40000);
  const Ipv4Endpoint b = toolEndpoint(40010);
  const std::uint8_t channel = connectTunnel(a);
  connectTunnel(b);
  const Bytes connectFrame = bytes({0x11, 0x00, 0xB0, 0x60, 0x00, 0x00, 0x11, 0x05, 0x00, 0x80});  // T_Connect
  feed(a, tunnellingRequest(channel, 0, connectFrame));
  // Two sends are pending: the confirmation to a and the indication to b.
  settleSends(2);
  // The request left its source at 0.0.0, so the relay fills in the sending tunnel's address
  // 0x11F1, which is 1.1.241.
  EXPECT_EQ(cemiTo(b), std::vector<Bytes>{bytes({0x29, 0x00, 0xB0, 0x60, 0x11, 0xF1, 0x11, 0x05, 0x00, 0x80})});
  EXPECT_TRUE(events().empty());
}

// One row of the page table: a JSON body as the page sends it, and the complete indication frame
// expected from it.
struct PageCase {
  const char* what;
  const char* body;
  std::optional<Bytes> frame;  // nullopt: dropped
};

// Parsing and frame building are free functions, so these cases need no core, clock or sender.
class PageTelegramTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTelegramTest, BuildsFrame) {
  const auto telegram = server::readPageTelegram(GetParam().body);
  // Stops unless both sides agree on having a value, which makes it valid to dereference the
  // expected frame below whenever the telegram is set.
  ASSERT_EQ(telegram.has_value(), GetParam().frame.has_value()) << GetParam().what;
  if (telegram) {
    // 0x11FA (1.1.250) stands for the server's own address and appears in the frame unless the
    // body names a readable source.
    EXPECT_EQ(server::buildPageTelegramFrame(*telegram, 0x11FA), *GetParam().frame) << GetParam().what;
  }
}

// The hop count sits in bits 4 to 6 of the second control byte, with bit 7 set for a group
// address: 6 gives 0xE0, 5 gives 0xD0, 4 gives 0xC0 and 0 gives 0x80. The two-level address 1/2047
// becomes 1 * 2048 + 2047 = 0x0FFF. A value without a type is sent as one byte, so 300 is cut to
// 300 - 256 = 44 = 0x2C. A read carries no value, so its last byte is 0x00 even though the body
// has value 1.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PageTelegramTest,
    ::testing::Values(
        PageCase{"defaults", R"({"ga":"1/0/1","value":1,"dpt":"1.001"})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x81})},
        PageCase{"hop count 4", R"({"ga":"1/0/1","value":1,"dpt":"1.001","hopCount":4})",
                 bytes({0x29, 0x00, 0xBC, 0xC0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x81})},
        PageCase{"hop count 0", R"({"ga":"1/0/1","value":0,"dpt":"1.001","hopCount":0})",
                 bytes({0x29, 0x00, 0xBC, 0x80, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x80})},
        PageCase{"hop count 9 is sent as 6", R"({"ga":"1/0/1","value":1,"dpt":"1.001","hopCount":9})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x81})},
        PageCase{"hop count as text counts as missing", R"({"ga":"1/0/1","value":1,"dpt":"1.001","hopCount":"5"})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x81})},
        PageCase{"fraction of hop count is cut", R"({"ga":"1/0/1","value":1,"dpt":"1.001","hopCount":5.9})",
                 bytes({0x29, 0x00, 0xBC, 0xD0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x81})},
        PageCase{"negative hop count", R"({"ga":"1/0/1","value":1,"dpt":"1.001","hopCount":-1})", std::nullopt},
        PageCase{"source and response", R"({"ga":"2/3/4","value":21.5,"dpt":"9.001","service":"response","source":"1.2.3"})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x12, 0x03, 0x13, 0x04, 0x03, 0x00, 0x40, 0x0C, 0x33})},
        PageCase{"unreadable source is the server's", R"({"ga":"1/0/1","value":1,"dpt":"1.001","source":"1.1.300"})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x81})},
        PageCase{"read", R"({"ga":"1/0/1","value":1,"dpt":"1.001","service":"read"})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x00})},
        PageCase{"empty service writes", R"({"ga":"1/0/1","value":1,"dpt":"1.001","service":""})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xFA, 0x08, 0x01, 0x01, 0x00, 0x81})},
        PageCase{"two-level address, no dpt", R"({"ga":" 1/2047 ","value":300})",
                 bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0xFA, 0x0F, 0xFF, 0x02, 0x00, 0x80, 0x2C})},
        PageCase{"address out of range", R"({"ga":"40/0/1","value":1})", std::nullopt},
        PageCase{"address as number", R"({"ga":2049,"value":1})", std::nullopt},
        PageCase{"no address", R"({"value":1})", std::nullopt},
        PageCase{"not JSON", R"({"ga":"1/0/1")", std::nullopt},
        PageCase{"not an object", R"(["1/0/1"])", std::nullopt}));

// A page telegram has no sending tool, so both tunnels get an indication and nobody a
// confirmation.
TEST_F(RelayTest, PageTelegramReachesEveryTunnelButNoManagementConnection) {
  const Ipv4Endpoint a = toolEndpoint(40000);
  const Ipv4Endpoint b = toolEndpoint(40010);
  connectTunnel(a);
  connectTunnel(b);
  connect(toolEndpoint(40020), deviceManagementCri());
  sender_.take();
  // Sets the server's own address to 1.1.5 before the broadcast; the body names no source, so the
  // frames must carry 0x1105.
  core_->updateMetadata(R"({"devices":[{"type":"ipInterface","ia":"1.1.5"}]})");
  core_->broadcastTelegram(R"({"ga":"1/0/1","value":1,"dpt":"1.001"})");
  settleSends(2);
  const Bytes expected = bytes({0x29, 0x00, 0xBC, 0xE0, 0x11, 0x05, 0x08, 0x01, 0x01, 0x00, 0x81});
  EXPECT_EQ(cemiTo(a), std::vector<Bytes>{expected});
  EXPECT_EQ(cemiTo(b), std::vector<Bytes>{expected});
  // The total also covers the management connection: a third datagram to any endpoint would fail
  // here.
  EXPECT_EQ(sender_.count(), 2u);
  EXPECT_TRUE(events().empty());  // page telegrams are not queued for the page
}

// Addresses and types are trimmed but not normalised, so 1/0/03 stays a key of its own, and the
// group with a blank address is dropped. The address of every listed device is reserved (1.1.250 =
// 0x11FA, 1.1.1 = 0x1101), whereas the interface address comes from the ipInterface entry.
TEST(DeviceMetadataTest, TakesProjectTypesAndAddresses) {
  const auto metadata = server::readDeviceMetadata(kMetadata);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->project, "run-7");
  EXPECT_EQ(metadata->dpts, (std::unordered_map<std::string, std::string>{
                                {"1/0/1", "1.001"}, {"1/0/2", "9.001"}, {"1/0/03", "5.001"}, {"1/0/4", "14.056"}}));
  EXPECT_EQ(metadata->reservedAddresses, (std::set<knx::IndividualAddress>{0x11FA, 0x1101}));
  EXPECT_EQ(metadata->interfaceAddress, std::optional<knx::IndividualAddress>(0x11FA));
}

// Reserving and choosing follow different rules: 0.0.0 is readable and therefore reserved, but is
// passed over as interface address. The empty and the unreadable address do neither, and 1.1.6 is
// reserved although 1.1.5 was chosen first.
TEST(DeviceMetadataTest, FirstReadableNonzeroInterfaceAddressWins) {
  const auto metadata = server::readDeviceMetadata(R"({"devices":[
    {"type":"ipInterface","ia":""},{"type":"ipInterface","ia":"0.0.0"},{"type":"ipInterface","ia":"1.1.5"},
    {"type":"ipInterface","ia":"1.1.6"},{"type":"pushButton","ia":"bad"}]})");
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->interfaceAddress, std::optional<knx::IndividualAddress>(0x1105));
  EXPECT_EQ(metadata->reservedAddresses, (std::set<knx::IndividualAddress>{0x0000, 0x1105, 0x1106}));
  EXPECT_EQ(metadata->dpts.size(), 0u);
}

// A field of the wrong type refuses the whole body, not just its entry.
TEST(DeviceMetadataTest, MalformedBodiesAreRefused) {
  for (const char* body : {"", "{", "[]", "null", "42", R"({"project":5})", R"({"groups":{}})",
                           R"({"groups":[{"ga":1,"dpt":"1.001"}]})", R"({"devices":[{"type":"x","ia":17}]})",
                           R"({"devices":["d1"]})"}) {
    EXPECT_FALSE(server::readDeviceMetadata(body)) << body;
  }
  // Null counts as absent for a field, a list entry or an address, but a body that is null as a
  // whole is refused above.
  EXPECT_TRUE(server::readDeviceMetadata(R"({"project":null,"groups":null,"devices":[null,{"ia":null}]})"));
}

// The address 1.1.5 has to outlast both a body that cannot be parsed and a valid one that lists no
// interface.
TEST_F(RelayTest, MalformedMetadataKeepsThePreviousOne) {
  core_->updateMetadata(R"({"devices":[{"type":"ipInterface","ia":"1.1.5"}]})");
  core_->updateMetadata(R"({"devices":[{"type":"ipInterface","ia":"1.1.9"}])");  // cut short
  EXPECT_EQ(core_->interfaceAddress(), 0x1105);
  core_->updateMetadata(R"({"devices":[]})");  // no interface: the address stays
  EXPECT_EQ(core_->interfaceAddress(), 0x1105);
}

}  // namespace
