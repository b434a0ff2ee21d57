// Builders for the datagrams that tools send, so tests state them in KNX terms.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "knxnetip/endpoint.h"
#include "knxnetip/frame.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kLoopback = 0x7F000001;

// Takes ints so that callers can mix literals with shifted values such as `port >> 8`; each one is
// cut to its low eight bits.
inline Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(std::uint8_t(v));
  return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Eight bytes: length 8, protocol 1 for UDP, then address and port with the high byte first. Port
// 50123 (0xC3CB) ends the block as C3 CB.
inline Bytes hpai(std::uint32_t address, std::uint16_t port) {
  return bytes({0x08, 0x01, int(address >> 24), int((address >> 16) & 0xFF), int((address >> 8) & 0xFF),
                int(address & 0xFF), port >> 8, port & 0xFF});
}
inline Bytes hpai(const knxnetip::Ipv4Endpoint& endpoint) { return hpai(endpoint.address, endpoint.port); }

// encodeFrame puts the header in front, so in the result the service type is at bytes 2 and 3 and
// the body starts at byte 6.
inline Bytes datagram(std::uint16_t serviceType, const Bytes& body) {
  return knxnetip::encodeFrame(serviceType, body);
}

inline Bytes tunnelCri() { return bytes({0x04, 0x04, 0x02, 0x00}); }
// The longer form also names the individual address the tool wants: 0x11FA, for 1.1.250, is
// appended as 11 FA.
inline Bytes tunnelCriFor(std::uint16_t address) {
  return bytes({0x06, 0x04, 0x02, 0x00, address >> 8, address & 0xFF});
}
inline Bytes deviceManagementCri() { return bytes({0x02, 0x03}); }

inline Bytes connectRequest(const knxnetip::Ipv4Endpoint& control, const knxnetip::Ipv4Endpoint& data,
                            const Bytes& cri) {
  return datagram(knxnetip::CONNECT_REQUEST, concat({hpai(control), hpai(data), cri}));
}

// The leading 4 is the length of this header itself. Requests leave the last byte at 0;
// acknowledgements carry their status in it.
inline Bytes connectionHeader(std::uint8_t channel, std::uint8_t sequence, std::uint8_t status = 0) {
  return bytes({0x04, channel, sequence, status});
}

inline Bytes tunnellingRequest(std::uint8_t channel, std::uint8_t sequence, const Bytes& cemi) {
  return datagram(knxnetip::TUNNELLING_REQUEST, concat({connectionHeader(channel, sequence), cemi}));
}
inline Bytes tunnellingAck(std::uint8_t channel, std::uint8_t sequence, std::uint8_t status = 0) {
  return datagram(knxnetip::TUNNELLING_ACK, connectionHeader(channel, sequence, status));
}
inline Bytes deviceConfigurationRequest(std::uint8_t channel, std::uint8_t sequence, const Bytes& cemi) {
  return datagram(knxnetip::DEVICE_CONFIGURATION_REQUEST, concat({connectionHeader(channel, sequence), cemi}));
}
inline Bytes deviceConfigurationAck(std::uint8_t channel, std::uint8_t sequence, std::uint8_t status = 0) {
  return datagram(knxnetip::DEVICE_CONFIGURATION_ACK, connectionHeader(channel, sequence, status));
}

// L_Data.req of a group write as tools send it: no additional info, source 0.0.0.
inline Bytes groupWriteRequest(std::uint16_t groupAddress, const Bytes& tpdu, std::uint16_t source = 0) {
  // The second byte, 0, says that no additional info follows. The length byte does not count the
  // first TPDU byte, so {0x00, 0x81} is announced as 1; `tpdu` must therefore hold at least one
  // byte.
  Bytes frame = bytes({0x11, 0x00, 0xBC, 0xE0, source >> 8, source & 0xFF, groupAddress >> 8, groupAddress & 0xFF,
                       int(tpdu.size()) - 1});
  frame.insert(frame.end(), tpdu.begin(), tpdu.end());
  return frame;
}

}  // namespace testing_support
