// cEMI L_Data frames (standard frames only): reading the fields the relay needs and building
// the group indications the gateway sends for the page's telegrams.
//
// Layout, n = additional information length:
//   0 message code | 1 n | 2.. additional info | 2+n control field 1 | 3+n control field 2
//   (bit 7 group destination, bits 6-4 hop count) | 4+n source | 6+n destination |
//   8+n TPDU length - 1 | 9+n TPCI | 10+n APCI low byte | data...
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "knx/address.h"

namespace knx::cemi {

inline constexpr std::uint8_t L_Data_req = 0x11;
inline constexpr std::uint8_t L_Data_con = 0x2E;
inline constexpr std::uint8_t L_Data_ind = 0x29;

// Control field 1 of the frames the gateway builds: standard frame, not repeated, broadcast,
// low priority.
inline constexpr std::uint8_t kStandardFrameLowPriority = 0xBC;
inline constexpr std::uint8_t kGroupDestinationFlag = 0x80;
inline constexpr int kMaxHopCount = 6;

// The group services of A_GroupValue_Read / _Response / _Write (APCI bits 7-6 of the low byte).
enum class GroupService { read, response, write };

// True for an L_Data.req from a tool that is long enough to reach its TPCI; only those are
// confirmed and relayed.
bool isRelayableRequest(std::span<const std::uint8_t> frame);

// Offset of the source address; the frame must have passed isRelayableRequest.
std::size_t sourceOffset(std::span<const std::uint8_t> frame);
IndividualAddress sourceAddress(std::span<const std::uint8_t> frame);

// What a group telegram carries; `tpdu` points into the frame it was read from.
struct GroupTelegram {
  GroupService service;
  IndividualAddress source;
  GroupAddress destination;
  std::span<const std::uint8_t> tpdu;  // TPCI, APCI low byte, data
};

// Reads an L_Data.req or L_Data.ind to a group address with a complete TPDU of at least two
// bytes and a group service (read, response or write). nullopt for everything else.
std::optional<GroupTelegram> readGroupTelegram(std::span<const std::uint8_t> frame);

// An L_Data.ind to `destination` with the given TPDU (at least 2 bytes) and hop count (0-6).
std::vector<std::uint8_t> buildGroupIndication(IndividualAddress source, GroupAddress destination,
                                               int hopCount, std::span<const std::uint8_t> tpdu);

}  // namespace knx::cemi
