#include "knxnetip/hpai.h"

namespace knxnetip {

namespace {
Ipv4Endpoint endpointOrSource(std::span<const std::uint8_t> bytes, const Ipv4Endpoint& source) {
  const Ipv4Endpoint named{std::uint32_t(bytes[2]) << 24 | std::uint32_t(bytes[3]) << 16 |
                               std::uint32_t(bytes[4]) << 8 | std::uint32_t(bytes[5]),
                           std::uint16_t((bytes[6] << 8) | bytes[7])};
  if (named.address == 0 || named.port == 0) return source;
  return named;
}
}  // namespace

std::array<std::uint8_t, kHpaiSize> encodeHpai(const Ipv4Endpoint& endpoint) {
  return {kHpaiSize,
          IPV4_UDP,
          std::uint8_t(endpoint.address >> 24),
          std::uint8_t(endpoint.address >> 16),
          std::uint8_t(endpoint.address >> 8),
          std::uint8_t(endpoint.address),
          std::uint8_t(endpoint.port >> 8),
          std::uint8_t(endpoint.port)};
}

Ipv4Endpoint readHpaiOrSource(std::span<const std::uint8_t> bytes, const Ipv4Endpoint& source) {
  if (bytes.size() < kHpaiSize || bytes[0] < kHpaiSize || bytes[1] != IPV4_UDP) return source;
  return endpointOrSource(bytes, source);
}

std::optional<Ipv4Endpoint> readExactHpai(std::span<const std::uint8_t> bytes, const Ipv4Endpoint& source) {
  if (bytes.size() < kHpaiSize || bytes[0] != kHpaiSize || bytes[1] != IPV4_UDP) return std::nullopt;
  return endpointOrSource(bytes, source);
}

}  // namespace knxnetip
