// The individual addresses that tunnels get: area.line.241 to area.line.254 on the server's own
// line, minus the server's address and the addresses of the page's devices.
#pragma once

#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "knx/address.h"
#include "knxnetip/connection.h"

namespace server {

// The tunnel addresses still free of the server and the page's devices, ascending (what the
// interface's additional individual addresses property reports).
std::vector<knx::IndividualAddress> tunnelAddressPool(knx::IndividualAddress interfaceAddress,
                                                      const std::set<knx::IndividualAddress>& reserved);

// The address for a new tunnel. A requested address is granted unless a tunnel, a device of the
// page or the server itself has it (E_CONNECTION_OPTION); otherwise the first pool address that
// no tunnel uses, or E_NO_MORE_CONNECTIONS when none is left.
std::variant<knx::IndividualAddress, knxnetip::Status> chooseTunnelAddress(
    knx::IndividualAddress interfaceAddress, const std::set<knx::IndividualAddress>& reserved,
    const std::set<knx::IndividualAddress>& inUse, std::optional<knx::IndividualAddress> requested);

}  // namespace server
