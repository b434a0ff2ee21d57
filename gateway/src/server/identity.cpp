/*
 * Derives names, serial number and addresses purely from the arguments, keeping no state. The
 * names build on each other: the friendly name starts from the trimmed or generic name. Both
 * address functions filter the same kind of interface list, one for a single best match and one
 * for all usable entries.
 */
#include "server/identity.h"

#include <algorithm>

#include "knx/text.h"
#include "knxnetip/endpoint.h"
#include "knxnetip/description.h"

namespace server {

namespace {
constexpr std::string_view kAutonomousInstanceName = "KNX Brevanta Medro Falkinuse EXE";
constexpr std::string_view kInstanceName = "KNX Brevanta Medro Falkinuse Run";
constexpr std::string_view kGenericName = "KNX Brevanta Bridge";
}  // namespace

SerialNumber serialNumberFor(std::string_view programPath, long processId, std::uint16_t servicePort) {
  // The separators keep the fields apart: without them, process 12 with port 3671 and process 1
  // with port 23671 would both contribute 123671.
  const std::string input =
      std::string(programPath) + "|" + std::to_string(processId) + "|" + std::to_string(servicePort);
  const auto digest = platform::sha256(input);
  SerialNumber serial;
  std::copy_n(digest.begin(), serial.size(), serial.begin());
  // A first byte of 0x01 becomes 0x02, and 0xFF becomes 0xFE.
  serial[0] = std::uint8_t((serial[0] | 0x02) & ~0x01);
  return serial;
}

std::string instanceNameFor(bool autonomous) {
  return std::string(autonomous ? kAutonomousInstanceName : kInstanceName);
}

std::string interfaceNameOf(std::string_view instanceName) {
  const std::string_view trimmed = knx::trimWhitespace(instanceName);
  return std::string(trimmed.empty() ? kGenericName : trimmed);
}

std::string friendlyNameFor(std::string_view instanceName) {
  const std::string name = interfaceNameOf(instanceName);
  // The comparison sees the trimmed name, so surrounding whitespace does not defeat the
  // abbreviation.
  if (name == kAutonomousInstanceName) return "KNX Brevn. Medro Falkinuse EXE";
  if (name == kInstanceName) return "KNX Brevn. Medro Falkinuse Run";
  return name.substr(0, knxnetip::kFriendlyNameSize);
}

std::uint32_t advertisedAddressFor(std::uint32_t peer, const std::vector<platform::InterfaceAddress>& interfaces) {
  if (!knxnetip::isLoopbackAddress(peer)) {
    for (const auto& entry : interfaces) {
      // A netmask of 0 would make every peer match.
      if (!entry.up || entry.loopback || entry.netmask == 0) continue;
      if ((entry.address & entry.netmask) == (peer & entry.netmask)) {
        if (!knxnetip::isLoopbackAddress(entry.address)) return entry.address;
        break;
      }
    }
  }
  // Also reached for a loopback peer. This pass does not look at the up flag, only at the address
  // itself.
  for (const auto& entry : interfaces) {
    if (entry.address != 0 && !knxnetip::isLoopbackAddress(entry.address)) return entry.address;
  }
  return knxnetip::kLoopbackAddress;
}

std::vector<std::uint32_t> multicastInterfaceAddresses(const std::vector<platform::InterfaceAddress>& interfaces) {
  std::vector<std::uint32_t> addresses;
  for (const auto& entry : interfaces) {
    if (!entry.up || entry.loopback || !entry.multicast) continue;
    if (entry.address == 0 || knxnetip::isLoopbackAddress(entry.address)) continue;
    // The linear search drops duplicates while keeping the order of the list.
    if (std::find(addresses.begin(), addresses.end(), entry.address) != addresses.end()) continue;
    addresses.push_back(entry.address);
  }
  return addresses;
}

}  // namespace server
