// The description information blocks (DIBs) that SEARCH_RESPONSE and DESCRIPTION_RESPONSE
// carry: device information (54 bytes) and supported service families (8 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace knxnetip {

inline constexpr std::size_t kDeviceInformationDibSize = 0x36;
inline constexpr std::size_t kServiceFamiliesDibSize = 0x08;
inline constexpr std::size_t kDescriptionSize = kDeviceInformationDibSize + kServiceFamiliesDibSize;
inline constexpr std::size_t kFriendlyNameSize = 30;

inline constexpr std::uint8_t DEVICE_INFO = 0x01;
inline constexpr std::uint8_t SUPP_SVC_FAMILIES = 0x02;
inline constexpr std::uint8_t MEDIUM_TP1 = 0x02;
inline constexpr std::uint32_t kRoutingMulticastAddress = 0xE000170C;  // 224.0.23.12

struct DeviceDescription {
  std::uint16_t individualAddress = 0;
  std::array<std::uint8_t, 6> serialNumber{};  // also sent as the MAC address
  std::string_view friendlyName;               // cut to 30 bytes, zero-padded
};

// Device information DIB followed by the families core, device management and tunnelling,
// each in version 1. The device status byte stays 0: programming mode is never shown here.
std::vector<std::uint8_t> encodeDescription(const DeviceDescription& device);

}  // namespace knxnetip
