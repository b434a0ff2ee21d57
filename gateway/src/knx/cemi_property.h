// cEMI local device management frames (M_PropRead / M_PropWrite) as a KNXnet/IP server
// receives them on a device management connection.
//
// Layout: 0 message code | 1-2 interface object type | 3 object instance | 4 property id |
// 5 bits 7-4 number of elements, bits 3-0 start index high bits | 6 start index low byte | data
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace knx::cemi {

inline constexpr std::uint8_t M_PropRead_req = 0xFC;
inline constexpr std::uint8_t M_PropRead_con = 0xFB;
inline constexpr std::uint8_t M_PropWrite_req = 0xF6;
inline constexpr std::uint8_t M_PropWrite_con = 0xF5;

// The error code that a negative confirmation carries in place of data ("illegal command" in
// cEMI's list of property error codes).
inline constexpr std::uint8_t kPropertyErrorCode = 0x06;

inline constexpr std::size_t kPropertyHeaderSize = 7;

struct PropertyRequest {
  std::uint8_t messageCode;  // M_PropRead_req or M_PropWrite_req
  std::uint16_t objectType;
  std::uint8_t objectInstance;
  std::uint8_t propertyId;
  std::uint8_t elementCount;  // 0-15
  std::uint16_t startIndex;   // 0-4095
  std::span<const std::uint8_t> frame;  // the whole request, header included
};

// A read or write request of at least the 7 header bytes; nullopt for every other frame.
std::optional<PropertyRequest> readPropertyRequest(std::span<const std::uint8_t> frame);

// The request's header with the confirmation's message code, followed by `data`.
std::vector<std::uint8_t> buildPropertyConfirmation(const PropertyRequest& request,
                                                    std::span<const std::uint8_t> data);

// The negative confirmation: number of elements 0, start index kept, error code as data.
std::vector<std::uint8_t> buildPropertyError(const PropertyRequest& request);

}  // namespace knx::cemi
