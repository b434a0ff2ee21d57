// The KNXnet/IP frame: the 6-byte header (header length, protocol version, service type, total
// length) and the service types this server knows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace knxnetip {

enum ServiceType : std::uint16_t {
  SEARCH_REQUEST = 0x0201,
  SEARCH_RESPONSE = 0x0202,
  DESCRIPTION_REQUEST = 0x0203,
  DESCRIPTION_RESPONSE = 0x0204,
  CONNECT_REQUEST = 0x0205,
  CONNECT_RESPONSE = 0x0206,
  CONNECTIONSTATE_REQUEST = 0x0207,
  CONNECTIONSTATE_RESPONSE = 0x0208,
  DISCONNECT_REQUEST = 0x0209,
  DISCONNECT_RESPONSE = 0x020A,
  SEARCH_REQUEST_EXT = 0x020B,
  SEARCH_RESPONSE_EXT = 0x020C,
  DEVICE_CONFIGURATION_REQUEST = 0x0310,
  DEVICE_CONFIGURATION_ACK = 0x0311,
  TUNNELLING_REQUEST = 0x0420,
  TUNNELLING_ACK = 0x0421,
};

inline constexpr std::uint8_t kHeaderSize = 0x06;
inline constexpr std::uint8_t kProtocolVersion = 0x10;
// Datagrams are read into a buffer of this size; longer ones arrive cut and fail the length check.
inline constexpr std::size_t kMaxDatagramSize = 8192;

struct Frame {
  std::uint16_t serviceType;
  std::span<const std::uint8_t> body;  // points into the datagram
};

// Accepts a datagram only when it has a complete header of version 1.0 and its total length
// field equals its size; nullopt otherwise.
std::optional<Frame> parseFrame(std::span<const std::uint8_t> datagram);

// Header with total length = body length + 6, followed by the body.
std::vector<std::uint8_t> encodeFrame(std::uint16_t serviceType, std::span<const std::uint8_t> body);

}  // namespace knxnetip
