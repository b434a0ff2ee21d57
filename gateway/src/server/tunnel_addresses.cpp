/*
 * Neither function keeps state: the caller passes the reserved and in-use sets on each call, and
 * has to enter a granted address in the in-use set before the next choice, or the same one is
 * handed out twice.
 */
#include "server/tunnel_addresses.h"

namespace server {

namespace {
constexpr unsigned kFirstTunnelDevice = 241;
constexpr unsigned kLastTunnelDevice = 254;
}  // namespace

std::vector<knx::IndividualAddress> tunnelAddressPool(knx::IndividualAddress interfaceAddress,
                                                      const std::set<knx::IndividualAddress>& reserved) {
  std::vector<knx::IndividualAddress> pool;
  // The high byte holds area and line, the low byte the device: 0x11FA (1.1.250) gives 0x1100, and
  // device 241 on that line is 0x11F1.
  const knx::IndividualAddress line = interfaceAddress & 0xFF00;
  for (unsigned device = kFirstTunnelDevice; device <= kLastTunnelDevice; ++device) {
    const auto address = knx::IndividualAddress(line | device);
    if (address != interfaceAddress && !reserved.contains(address)) pool.push_back(address);
  }
  return pool;
}

std::variant<knx::IndividualAddress, knxnetip::Status> chooseTunnelAddress(
    knx::IndividualAddress interfaceAddress, const std::set<knx::IndividualAddress>& reserved,
    const std::set<knx::IndividualAddress>& inUse, std::optional<knx::IndividualAddress> requested) {
  // A request is not limited to the pool's range or line.
  if (requested) {
    // Two devices with one address would break the line; the server's own counts as taken.
    if (inUse.contains(*requested) || reserved.contains(*requested) || *requested == interfaceAddress) {
      return knxnetip::E_CONNECTION_OPTION;
    }
    return *requested;
  }
  for (const auto address : tunnelAddressPool(interfaceAddress, reserved)) {
    if (!inUse.contains(address)) return address;
  }
  return knxnetip::E_NO_MORE_CONNECTIONS;
}

}  // namespace server
