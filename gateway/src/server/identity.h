// Who the server says it is: serial number, instance and friendly names, the address it
// advertises to a peer, and the addresses on which it joins the KNX multicast group.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace server {

using SerialNumber = std::array<std::uint8_t, 6>;

// The first 6 bytes of SHA-256("<program path>|<process id>|<service port>"), with the bits of
// a locally administered unicast MAC address (bit 1 set, bit 0 clear in the first byte): the
// serial doubles as the MAC address, and tools merge servers that share one, so every start
// needs its own.
SerialNumber serialNumberFor(std::string_view programPath, long processId, std::uint16_t servicePort);

// The long name: one for an exported standalone executable, one for the normal program.
std::string instanceNameFor(bool autonomous);

// The instance name trimmed, or the generic bridge name when that leaves nothing (the
// interface's friendly name property).
std::string interfaceNameOf(std::string_view instanceName);

// The name in the device information DIB, which holds 30 bytes: the two known 32-character
// names have abbreviated forms, other names are cut to 30 bytes.
std::string friendlyNameFor(std::string_view instanceName);

// The local IPv4 address to put into HPAIs for `peer` (host byte order): the address of the
// interface on the peer's subnet; else the first non-loopback address of any interface; else
// 127.0.0.1.
std::uint32_t advertisedAddressFor(std::uint32_t peer, const std::vector<platform::InterfaceAddress>& interfaces);

// The distinct non-loopback IPv4 addresses of interfaces that are up, not loopback and
// multicast-capable, in the system's order.
std::vector<std::uint32_t> multicastInterfaceAddresses(const std::vector<platform::InterfaceAddress>& interfaces);

}  // namespace server
