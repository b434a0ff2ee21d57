// KNX group and individual addresses: their 16-bit wire values and their text forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace knx {

// A group address on the wire: main (5 bits), middle (3 bits), sub (8 bits).
using GroupAddress = std::uint16_t;
// An individual address on the wire: area (4 bits), line (4 bits), device (8 bits).
using IndividualAddress = std::uint16_t;

// Reads "main/middle/sub" (main 0-31, middle 0-7, sub 0-255) or the two-level form "main/sub"
// (sub 0-2047), decimal, surrounding white space ignored, leading zeros allowed. nullopt for
// anything else.
std::optional<GroupAddress> parseGroupAddress(std::string_view text);

// The three-level form without leading zeros, e.g. "1/0/1".
std::string formatGroupAddress(GroupAddress address);

// Reads "area.line.device" (area and line 0-15, device 0-255), decimal, surrounding white
// space ignored. 0.0.0 is a valid address here; callers decide whether they accept it.
std::optional<IndividualAddress> parseIndividualAddress(std::string_view text);

// "area.line.device" without leading zeros, e.g. "1.1.250".
std::string formatIndividualAddress(IndividualAddress address);

// The address area.line.device built from its parts (no range checks beyond masking).
constexpr IndividualAddress makeIndividualAddress(unsigned area, unsigned line, unsigned device) {
  return IndividualAddress(((area & 0x0F) << 12) | ((line & 0x0F) << 8) | (device & 0xFF));
}

}  // namespace knx
