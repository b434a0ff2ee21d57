// The part of the page's device list (POST /devices) that the gateway takes over: the project
// run id, the datapoint type of each group address, the addresses of the page's devices and the
// address of its IP interface.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "knx/address.h"

namespace server {

struct DeviceMetadata {
  std::string project;
  std::unordered_map<std::string, std::string> dpts;       // trimmed group address text -> DPT id
  std::set<knx::IndividualAddress> reservedAddresses;      // every readable device address
  std::optional<knx::IndividualAddress> interfaceAddress;  // first ipInterface with a nonzero one
};

// Reads `project`, `groups` ({ga, dpt}) and `devices` ({type, ia}); other members are ignored.
// nullopt when the body is not JSON of that shape (a member of the wrong type counts as
// malformed; missing or null members count as empty), so a bad body changes nothing.
std::optional<DeviceMetadata> readDeviceMetadata(std::string_view body);

}  // namespace server
