// Connection management structures: status codes, the connection request information (CRI)
// of CONNECT_REQUEST, the connection response data (CRD) and the connection header that starts
// every TUNNELLING_REQUEST / DEVICE_CONFIGURATION_REQUEST and their acknowledgements.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "knxnetip/endpoint.h"

namespace knxnetip {

enum Status : std::uint8_t {
  E_NO_ERROR = 0x00,
  E_SEQUENCE_NUMBER = 0x04,
  E_CONNECTION_ID = 0x21,
  E_CONNECTION_TYPE = 0x22,
  E_CONNECTION_OPTION = 0x23,
  E_NO_MORE_CONNECTIONS = 0x24,
  E_DATA_CONNECTION = 0x26,
  E_TUNNELLING_LAYER = 0x29,
};

enum ConnectionType : std::uint8_t {
  DEVICE_MGMT_CONNECTION = 0x03,
  TUNNEL_CONNECTION = 0x04,
};

inline constexpr std::uint8_t TUNNEL_LINKLAYER = 0x02;
inline constexpr std::uint8_t kConnectionHeaderSize = 0x04;

struct ConnectRequest {
  Ipv4Endpoint control;
  Ipv4Endpoint data;
  ConnectionType type;
  // The individual address asked for by an extended tunnel CRI, unless it is 0.0.0 or 15.15.255
  // (both mean "any address").
  std::optional<std::uint16_t> requestedAddress;
};

// Reads a CONNECT_REQUEST body (control HPAI, data HPAI, CRI). A refusal is the status code of
// the first check that fails: malformed endpoints or CRI (E_DATA_CONNECTION), unknown type
// (E_CONNECTION_TYPE), CRI of the wrong length (E_CONNECTION_OPTION), layer other than link
// layer (E_TUNNELLING_LAYER). Route-back HPAIs are replaced by `source`.
std::variant<ConnectRequest, Status> decodeConnectRequest(std::span<const std::uint8_t> body,
                                                         const Ipv4Endpoint& source);

// CONNECT_RESPONSE bodies: a refusal carries channel 0 and the status only.
std::vector<std::uint8_t> encodeConnectRefusal(Status status);
// Accepted: channel, E_NO_ERROR, data endpoint HPAI, CRD (the tunnel's address for tunnels).
std::vector<std::uint8_t> encodeConnectAccepted(std::uint8_t channel, const Ipv4Endpoint& dataEndpoint,
                                                ConnectionType type, std::uint16_t assignedAddress);

struct ConnectionHeader {
  std::uint8_t channel = 0;
  std::uint8_t sequence = 0;
  std::uint8_t status = 0;
};

// nullopt unless at least 4 bytes are present and the structure length is 4.
std::optional<ConnectionHeader> decodeConnectionHeader(std::span<const std::uint8_t> body);
std::array<std::uint8_t, kConnectionHeaderSize> encodeConnectionHeader(const ConnectionHeader& header);

}  // namespace knxnetip
