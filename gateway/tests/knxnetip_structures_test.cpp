// KNXnet/IP header, HPAI, description and connection structures against known bytes.
#include <gtest/gtest.h>

#include <variant>

#include "knxnetip/connection.h"
#include "knxnetip/description.h"
#include "knxnetip/frame.h"
#include "knxnetip/hpai.h"
#include "support/frames.h"

namespace {

using namespace knxnetip;
using testing_support::Bytes;
using testing_support::bytes;
using testing_support::concat;
using testing_support::hpai;

// Pins the wire format of the KNXnet/IP structures in both directions. Parsers get hand-written
// bytes, both valid and defective, and show refusal through an empty result or, for a connect
// request, a Status in place of the decoded request. Encoders are compared with expected bytes.
// The tests share no state, and where an HPAI leaves the endpoint open they expect the source
// endpoint passed in by the caller.
TEST(FrameTest, AcceptsOnlyCompleteVersion10Headers) {
  // The total length 0x000E is 14: 6 header bytes plus an HPAI of 8, which is the size left for
  // the body.
  const Bytes search = bytes({0x06, 0x10, 0x02, 0x01, 0x00, 0x0E, 0x08, 0x01, 127, 0, 0, 1, 0x0E, 0x57});
  const auto frame = parseFrame(search);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->serviceType, SEARCH_REQUEST);
  EXPECT_EQ(frame->body.size(), 8u);

  struct Case {
    const char* what;
    Bytes datagram;
  };
  Bytes lengthTooLarge = search;
  // Byte 5 is the low byte of the total length. One step either way must already be refused,
  // because the length has to match the datagram exactly.
  lengthTooLarge[5] = 0x0F;
  Bytes lengthTooSmall = search;
  lengthTooSmall[5] = 0x0D;
  Bytes badHeaderLength = search;
  badHeaderLength[0] = 0x07;
  Bytes badVersion = search;
  badVersion[1] = 0x20;
  for (const auto& c : {Case{"length one too large", lengthTooLarge}, Case{"length one too small", lengthTooSmall},
                        Case{"header length", badHeaderLength}, Case{"version", badVersion},
                        Case{"five bytes", bytes({0x06, 0x10, 0x02, 0x01, 0x00})}, Case{"empty", {}}}) {
    EXPECT_FALSE(parseFrame(c.datagram)) << c.what;
  }
}

TEST(FrameTest, EncodesTotalLength) {
  EXPECT_EQ(encodeFrame(CONNECTIONSTATE_RESPONSE, bytes({0x05, 0x00})),
            bytes({0x06, 0x10, 0x02, 0x08, 0x00, 0x08, 0x05, 0x00}));
}

TEST(HpaiTest, RouteBackAndMalformedFallBackToTheSource) {
  const Ipv4Endpoint source{0x7F000001, 40000};
  struct Case {
    const char* what;
    Bytes bytes;
    Ipv4Endpoint expected;
  };
  // A longer structure length is accepted when the bytes are there, and the extra ones are
  // ignored; a length under 8 is not. A zero in either address or port is enough to fall back,
  // just like route back with both at zero.
  for (const auto& c : {
           Case{"named", hpai(0xC0A80105, 3671), {0xC0A80105, 3671}},
           Case{"route back", hpai(0, 0), source},
           Case{"address 0", hpai(0, 3671), source},
           Case{"port 0", hpai(0xC0A80105, 0), source},
           Case{"TCP", bytes({0x08, 0x02, 192, 168, 1, 5, 0x0E, 0x57}), source},
           Case{"longer structure", bytes({0x0A, 0x01, 192, 168, 1, 5, 0x0E, 0x57, 0, 0}), {0xC0A80105, 3671}},
           Case{"short structure length", bytes({0x07, 0x01, 192, 168, 1, 5, 0x0E, 0x57}), source},
           Case{"seven bytes", bytes({0x08, 0x01, 192, 168, 1, 5, 0x0E}), source},
       }) {
    EXPECT_EQ(readHpaiOrSource(c.bytes, source), c.expected) << c.what;
  }
  // The exact variant refuses the length of 10 accepted above, but still turns route back into the
  // source.
  EXPECT_FALSE(readExactHpai(bytes({0x0A, 0x01, 192, 168, 1, 5, 0x0E, 0x57, 0, 0}), source));
  EXPECT_EQ(readExactHpai(hpai(0, 0), source), source);
}

TEST(HpaiTest, Encodes) {
  const auto encoded = encodeHpai({0xC0A80114, 50000});
  EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), bytes({0x08, 0x01, 192, 168, 1, 20, 0xC3, 0x50}));
}

TEST(DescriptionTest, KnownBytes) {
  const DeviceDescription device{0x11FA, {0x02, 0xAB, 0xCD, 0xEF, 0x01, 0x23}, "KNX Brevn. Medro Falkinuse Run"};
  // 0x36 is 54, the 24 bytes up to the name plus its 30-byte field. This name fills the field
  // exactly, so no zero follows it.
  Bytes expected = bytes({0x36, 0x01, 0x02, 0x00, 0x11, 0xFA, 0x00, 0x00, 0x02, 0xAB, 0xCD, 0xEF, 0x01, 0x23,
                          224, 0, 23, 12, 0x02, 0xAB, 0xCD, 0xEF, 0x01, 0x23});
  const std::string name = "KNX Brevn. Medro Falkinuse Run";
  expected.insert(expected.end(), name.begin(), name.end());
  expected.insert(expected.end(), {0x08, 0x02, 0x02, 0x01, 0x03, 0x01, 0x04, 0x01});
  EXPECT_EQ(encodeDescription(device), expected);
}

TEST(DescriptionTest, ShortNamesAreZeroPaddedLongOnesCut) {
  const auto shortName = encodeDescription({0x1105, {}, "Lab"});
  ASSERT_EQ(shortName.size(), 62u);
  EXPECT_EQ(shortName[4], 0x11);
  EXPECT_EQ(shortName[5], 0x05);
  EXPECT_EQ(Bytes(shortName.begin() + 24, shortName.begin() + 28), bytes({'L', 'a', 'b', 0}));
  const auto longName = encodeDescription({0x1105, {}, "0123456789012345678901234567890123456789"});
  ASSERT_EQ(longName.size(), 62u);
  // Thirty characters are kept, which leaves no room for a closing zero; a reader must bound the
  // name by the field size.
  EXPECT_EQ(std::string(longName.begin() + 24, longName.begin() + 54), "012345678901234567890123456789");
}

// CONNECT_REQUEST bodies refused, each by the first check it fails.
TEST(ConnectRequestTest, RefusalsInCheckOrder) {
  const Ipv4Endpoint source{0x7F000001, 40000};
  const Bytes endpoint = hpai(0x7F000001, 40000);
  const Bytes tcp = bytes({0x08, 0x02, 127, 0, 0, 1, 0x9C, 0x40});
  struct Case {
    const char* what;
    Bytes body;
    Status status;
  };
  // The structure is checked first, then the connection type, then the CRI length for that type,
  // then the tunnelling layer. The row with type 7 and length 3 is wrong twice and must report the
  // type. The raw layer row has a CRI length that tunnels accept, so the layer is what fails. The
  // CRI must also end exactly with the body: a byte left over is refused like a missing one.
  for (const auto& c : {
           Case{"empty", {}, E_DATA_CONNECTION},
           Case{"control HPAI over TCP", concat({tcp, endpoint, bytes({4, 4, 2, 0})}), E_DATA_CONNECTION},
           Case{"data HPAI of length 10", concat({endpoint, bytes({10, 1, 127, 0, 0, 1, 0, 1, 0, 0}), bytes({4, 4, 2, 0})}),
                E_DATA_CONNECTION},
           Case{"one CRI byte", concat({endpoint, endpoint, bytes({4})}), E_DATA_CONNECTION},
           Case{"CRI length 1", concat({endpoint, endpoint, bytes({1, 4})}), E_DATA_CONNECTION},
           Case{"CRI longer than body", concat({endpoint, endpoint, bytes({6, 4, 2, 0})}), E_DATA_CONNECTION},
           Case{"bytes after CRI", concat({endpoint, endpoint, bytes({4, 4, 2, 0, 0})}), E_DATA_CONNECTION},
           Case{"remote logging type", concat({endpoint, endpoint, bytes({2, 6})}), E_CONNECTION_TYPE},
           Case{"bad type before bad length", concat({endpoint, endpoint, bytes({3, 7, 0})}), E_CONNECTION_TYPE},
           Case{"device management CRI of 4", concat({endpoint, endpoint, bytes({4, 3, 2, 0})}), E_CONNECTION_OPTION},
           Case{"tunnel CRI of 2", concat({endpoint, endpoint, bytes({2, 4})}), E_CONNECTION_OPTION},
           Case{"tunnel CRI of 5", concat({endpoint, endpoint, bytes({5, 4, 2, 0, 0})}), E_CONNECTION_OPTION},
           Case{"busmonitor layer", concat({endpoint, endpoint, bytes({4, 4, 0x80, 0})}), E_TUNNELLING_LAYER},
           Case{"raw layer, extended CRI", concat({endpoint, endpoint, bytes({6, 4, 0x04, 0, 0x11, 0x05})}),
                E_TUNNELLING_LAYER},
       }) {
    const auto result = decodeConnectRequest(c.body, source);
    ASSERT_TRUE(std::holds_alternative<Status>(result)) << c.what;
    EXPECT_EQ(int(std::get<Status>(result)), int(c.status)) << c.what;
  }
}

TEST(ConnectRequestTest, ReadsEndpointsTypeAndRequestedAddress) {
  const Ipv4Endpoint source{0x7F000001, 40000};
  // The 6-byte CRI carries the requested address in its last two bytes, here 0x11 0xF5. The zero
  // control HPAI must come back as the source.
  const auto tunnel = decodeConnectRequest(concat({hpai(0, 0), hpai(0x7F000001, 40001), bytes({6, 4, 2, 0, 0x11, 0xF5})}),
                                           source);
  ASSERT_TRUE(std::holds_alternative<ConnectRequest>(tunnel));
  const auto& request = std::get<ConnectRequest>(tunnel);
  EXPECT_EQ(request.control, source);
  EXPECT_EQ(request.data, (Ipv4Endpoint{0x7F000001, 40001}));
  EXPECT_EQ(request.type, TUNNEL_CONNECTION);
  EXPECT_EQ(request.requestedAddress, std::optional<std::uint16_t>(0x11F5));

  // Both values ask for no particular address, so the optional must stay empty rather than hold 0
  // or 0xFFFF.
  for (const int any : {0x0000, 0xFFFF}) {
    const auto anyAddress =
        decodeConnectRequest(concat({hpai(0, 0), hpai(0, 0), bytes({6, 4, 2, 0, any >> 8, any & 0xFF})}), source);
    ASSERT_TRUE(std::holds_alternative<ConnectRequest>(anyAddress));
    EXPECT_FALSE(std::get<ConnectRequest>(anyAddress).requestedAddress);
  }
  const auto management = decodeConnectRequest(concat({hpai(0, 0), hpai(0, 0), bytes({2, 3})}), source);
  ASSERT_TRUE(std::holds_alternative<ConnectRequest>(management));
  EXPECT_EQ(std::get<ConnectRequest>(management).type, DEVICE_MGMT_CONNECTION);
}

TEST(ConnectResponseTest, KnownBytes) {
  // Channel, status 0 and the 8-byte HPAI come first, then a block whose length depends on the
  // type: 4 bytes with the assigned address for a tunnel, 2 for device management, where the
  // address argument is not sent.
  EXPECT_EQ(encodeConnectAccepted(3, {0xC0A80114, 50000}, TUNNEL_CONNECTION, 0x11F3),
            bytes({3, 0x00, 0x08, 0x01, 192, 168, 1, 20, 0xC3, 0x50, 0x04, 0x04, 0x11, 0xF3}));
  EXPECT_EQ(encodeConnectAccepted(1, {0x7F000001, 3671}, DEVICE_MGMT_CONNECTION, 0),
            bytes({1, 0x00, 0x08, 0x01, 127, 0, 0, 1, 0x0E, 0x57, 0x02, 0x03}));
  // A refusal is just two bytes, channel 0 and the status, with no HPAI after them.
  EXPECT_EQ(encodeConnectRefusal(E_NO_MORE_CONNECTIONS), bytes({0x00, 0x24}));
}

TEST(ConnectionHeaderTest, NeedsStructureLengthFour) {
  EXPECT_TRUE(decodeConnectionHeader(bytes({4, 1, 2, 0})));
  EXPECT_FALSE(decodeConnectionHeader(bytes({4, 1, 2})));
  // All five declared bytes are present here, so it is the length itself that is refused.
  EXPECT_FALSE(decodeConnectionHeader(bytes({5, 1, 2, 0, 0})));
}

}  // namespace
