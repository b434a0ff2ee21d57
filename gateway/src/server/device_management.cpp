/*
 * Answers property frames from a snapshot of the interface's state. A read first builds the
 * property's whole value as flat bytes with an element size, then cuts out the requested elements
 * or reports their number. A write is checked against the one permitted form and changes nothing
 * here: the new mode is returned beside the confirmation for the caller to apply. Requests that
 * cannot be served get an error confirmation built from the request.
 */
#include "server/device_management.h"

#include "knx/cemi_property.h"

namespace server {

namespace {

// Interface object types.
constexpr std::uint16_t DEVICE_OBJECT = 0x0000;
constexpr std::uint16_t CEMI_SERVER_OBJECT = 0x0008;
constexpr std::uint16_t KNXNETIP_PARAMETER_OBJECT = 0x000B;

// Property ids.
constexpr std::uint8_t PID_OBJECT_TYPE = 1;
constexpr std::uint8_t PID_PROGMODE = 54;
constexpr std::uint8_t PID_IO_LIST = 71;
constexpr std::uint8_t PID_KNX_INDIVIDUAL_ADDRESS = 52;
constexpr std::uint8_t PID_ADDITIONAL_INDIVIDUAL_ADDRESSES = 53;
constexpr std::uint8_t PID_CURRENT_IP_ADDRESS = 57;
constexpr std::uint8_t PID_FRIENDLY_NAME = 76;

// Tools read at most this many additional addresses; the interface offers no more tunnels.
constexpr std::size_t kAdvertisedTunnelAddresses = 8;

// The whole value of a property. elementSize turns element indexes into byte offsets and is a
// divisor in read(), so it must not be 0.
struct PropertyValue {
  std::vector<std::uint8_t> bytes;
  std::size_t elementSize;
};

// High byte first: 0x000B becomes 00 0B.
void appendWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
  out.push_back(std::uint8_t(word >> 8));
  out.push_back(std::uint8_t(word));
}

std::optional<PropertyValue> lookUp(const knx::cemi::PropertyRequest& request, const InterfaceProperties& p) {
  if (request.objectInstance != 1) return std::nullopt;
  // Two-byte elements are the default for types and addresses; the one-byte properties build their
  // own value.
  PropertyValue value{{}, 2};
  if (request.objectType == DEVICE_OBJECT) {
    switch (request.propertyId) {
      case PID_OBJECT_TYPE:
        appendWord(value.bytes, DEVICE_OBJECT);
        return value;
      case PID_PROGMODE:
        return PropertyValue{{std::uint8_t(p.programmingMode ? 0x01 : 0x00)}, 1};
      case PID_IO_LIST:
        for (const auto object : {DEVICE_OBJECT, CEMI_SERVER_OBJECT, KNXNETIP_PARAMETER_OBJECT}) {
          appendWord(value.bytes, object);
        }
        return value;
      default:
        return std::nullopt;
    }
  }
  if (request.objectType == KNXNETIP_PARAMETER_OBJECT) {
    switch (request.propertyId) {
      case PID_OBJECT_TYPE:
        appendWord(value.bytes, KNXNETIP_PARAMETER_OBJECT);
        return value;
      case PID_KNX_INDIVIDUAL_ADDRESS:
        appendWord(value.bytes, p.individualAddress);
        return value;
      case PID_ADDITIONAL_INDIVIDUAL_ADDRESSES:
        for (std::size_t i = 0; i < p.tunnelAddressPool.size() && i < kAdvertisedTunnelAddresses; ++i) {
          appendWord(value.bytes, p.tunnelAddressPool[i]);
        }
        return value;
      case PID_CURRENT_IP_ADDRESS:
        // Four one-byte elements, so that tools can read the octets one by one.
        return PropertyValue{{std::uint8_t(p.currentIpAddress >> 24), std::uint8_t(p.currentIpAddress >> 16),
                              std::uint8_t(p.currentIpAddress >> 8), std::uint8_t(p.currentIpAddress)},
                             1};
      case PID_FRIENDLY_NAME:
        value = PropertyValue{{p.friendlyName.begin(), p.friendlyName.end()}, 1};
        // The terminating zero counts as an element, so a five-byte name reports six.
        value.bytes.push_back(0x00);
        return value;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

PropertyAnswer read(const knx::cemi::PropertyRequest& request, const InterfaceProperties& properties) {
  const auto value = lookUp(request, properties);
  if (!value) return {knx::cemi::buildPropertyError(request), std::nullopt};
  const std::size_t elements = value->bytes.size() / value->elementSize;
  const std::size_t start = request.startIndex;
  const std::size_t count = request.elementCount;
  // This case comes before the range check, which would reject index 0. It also works for an empty
  // value, for instance an empty address pool, and then reports 0.
  if (start == 0 && count == 1) {
    // Index 0 holds the current number of elements.
    const std::uint8_t data[] = {std::uint8_t(elements >> 8), std::uint8_t(elements)};
    return {knx::cemi::buildPropertyConfirmation(request, data), std::nullopt};
  }
  // Element indexes start at 1. For the object list, with 3 elements of 2 bytes, start 2 and count
  // 2 need 3 elements and yield 4 bytes from offset 2; start 3 and count 2 would need 4 and get
  // the error. Requiring start to be at least 1 also keeps the unsigned start - 1 from wrapping.
  if (start >= 1 && count >= 1 && elements >= start + count - 1) {
    const auto data = std::span(value->bytes).subspan((start - 1) * value->elementSize, count * value->elementSize);
    return {knx::cemi::buildPropertyConfirmation(request, data), std::nullopt};
  }
  return {knx::cemi::buildPropertyError(request), std::nullopt};
}

PropertyAnswer write(const knx::cemi::PropertyRequest& request) {
  // A frame of exactly 8 bytes carries one data byte at index 7; this size check is what makes the
  // access below valid.
  const bool programmingModeWrite = request.objectType == DEVICE_OBJECT && request.objectInstance == 1 &&
                                    request.propertyId == PID_PROGMODE && request.startIndex == 1 &&
                                    request.elementCount == 1 && request.frame.size() == 8;
  if (!programmingModeWrite) return {knx::cemi::buildPropertyError(request), std::nullopt};
  // Only the lowest bit counts, and the confirmation carries the normalized value: writing 0x03
  // switches the mode on and confirms 0x01.
  const bool mode = (request.frame[7] & 0x01) != 0;
  const std::uint8_t data[] = {std::uint8_t(mode ? 0x01 : 0x00)};
  return {knx::cemi::buildPropertyConfirmation(request, data), mode};
}

}  // namespace

std::optional<PropertyAnswer> answerPropertyRequest(std::span<const std::uint8_t> frame,
                                                    const InterfaceProperties& properties) {
  const auto request = knx::cemi::readPropertyRequest(frame);
  if (!request) return std::nullopt;
  // Whatever else readPropertyRequest() lets through is handled as a write.
  if (request->messageCode == knx::cemi::M_PropRead_req) return read(*request, properties);
  return write(*request);
}

}  // namespace server
