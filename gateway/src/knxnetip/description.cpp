#include "knxnetip/description.h"

#include <algorithm>

namespace knxnetip {

namespace {
constexpr std::uint8_t CORE = 0x02;
constexpr std::uint8_t DEVICE_MANAGEMENT = 0x03;
constexpr std::uint8_t TUNNELLING = 0x04;
}  // namespace

std::vector<std::uint8_t> encodeDescription(const DeviceDescription& device) {
  std::vector<std::uint8_t> out;
  out.reserve(kDescriptionSize);
  out.push_back(std::uint8_t(kDeviceInformationDibSize));
  out.push_back(DEVICE_INFO);
  out.push_back(MEDIUM_TP1);
  out.push_back(0x00);  // device status
  out.push_back(std::uint8_t(device.individualAddress >> 8));
  out.push_back(std::uint8_t(device.individualAddress));
  out.push_back(0x00);  // project-installation identifier
  out.push_back(0x00);
  out.insert(out.end(), device.serialNumber.begin(), device.serialNumber.end());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(kRoutingMulticastAddress >> shift));
  out.insert(out.end(), device.serialNumber.begin(), device.serialNumber.end());
  const std::size_t nameLength = std::min(device.friendlyName.size(), kFriendlyNameSize);
  out.insert(out.end(), device.friendlyName.begin(), device.friendlyName.begin() + nameLength);
  out.resize(kDeviceInformationDibSize, 0x00);

  const std::uint8_t families[] = {std::uint8_t(kServiceFamiliesDibSize), SUPP_SVC_FAMILIES,
                                   CORE, 0x01, DEVICE_MANAGEMENT, 0x01, TUNNELLING, 0x01};
  out.insert(out.end(), std::begin(families), std::end(families));
  return out;
}

}  // namespace knxnetip
