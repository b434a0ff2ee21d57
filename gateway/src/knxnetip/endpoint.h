// An IPv4 UDP endpoint as KNXnet/IP carries it: address and port in host byte order.
#pragma once

#include <cstdint>
#include <string>

namespace knxnetip {

struct Ipv4Endpoint {
  std::uint32_t address = 0;  // host byte order, 0x7F000001 is 127.0.0.1
  std::uint16_t port = 0;
  friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001;

inline bool isLoopbackAddress(std::uint32_t address) { return (address >> 24) == 127; }

// "a.b.c.d" of an address in host byte order.
inline std::string formatIpv4(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace knxnetip
