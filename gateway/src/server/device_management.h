// The interface's own properties as a device management connection reads them
// (M_PropRead.req / M_PropWrite.req), and the one property it may write: programming mode.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "knx/address.h"

namespace server {

// What the properties report, taken from the server's state for one request.
struct InterfaceProperties {
  knx::IndividualAddress individualAddress = 0;
  std::vector<knx::IndividualAddress> tunnelAddressPool;  // ascending
  std::uint32_t currentIpAddress = 0;                     // host byte order
  std::string friendlyName;                               // the trimmed instance name
  bool programmingMode = false;
};

struct PropertyAnswer {
  std::vector<std::uint8_t> confirmation;    // M_PropRead.con / M_PropWrite.con
  std::optional<bool> newProgrammingMode;    // set by a successful programming mode write
};

// The answer to a property read or write; nullopt (no answer at all) for frames shorter than
// 7 bytes and for every other message code. Unknown properties, instances other than 1,
// element ranges outside the value and every write but the one to programming mode get the
// negative confirmation.
std::optional<PropertyAnswer> answerPropertyRequest(std::span<const std::uint8_t> frame,
                                                    const InterfaceProperties& properties);

}  // namespace server
