// The host protocol address information (HPAI): length 0x08, protocol 0x01 (IPv4 UDP),
// IPv4 address, port.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "knxnetip/endpoint.h"

namespace knxnetip {

inline constexpr std::uint8_t kHpaiSize = 0x08;
inline constexpr std::uint8_t IPV4_UDP = 0x01;

std::array<std::uint8_t, kHpaiSize> encodeHpai(const Ipv4Endpoint& endpoint);

// The endpoint that the HPAI at the start of `bytes` names. A client behind address translation
// names 0.0.0.0 or port 0 ("route back"); then, and for a short or malformed HPAI, the
// datagram's source is the endpoint.
Ipv4Endpoint readHpaiOrSource(std::span<const std::uint8_t> bytes, const Ipv4Endpoint& source);

// The stricter form that a CONNECT_REQUEST needs: nullopt unless 8 bytes with length exactly 8
// and protocol IPv4 UDP are present; route-back endpoints fall back to the source as above.
std::optional<Ipv4Endpoint> readExactHpai(std::span<const std::uint8_t> bytes, const Ipv4Endpoint& source);

}  // namespace knxnetip
