/*
 * Turns a JSON body into a fresh DeviceMetadata, which is returned only when the whole document
 * has been read. A wrong member type rejects the body, while null entries and unreadable addresses
 * are merely skipped.
 */
#include "server/device_metadata.h"

#include <nlohmann/json.hpp>

#include "knx/text.h"

namespace server {

namespace {

using nlohmann::json;

// The text of `object[key]`: "" when missing or null, nullopt when of another type.
std::optional<std::string> textMember(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The array `object[key]` (an empty one when missing or null); nullptr when of another type.
const json* arrayMember(const json& object, const char* key) {
  // Static because the function returns a pointer to it, which must outlive the call.
  static const json kEmpty = json::array();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return &kEmpty;
  return it->is_array() ? &*it : nullptr;
}

}  // namespace

std::optional<DeviceMetadata> readDeviceMetadata(std::string_view body) {
  // With exceptions switched off, a syntax error yields a discarded value, which fails the object
  // check below.
  const json document = json::parse(body, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  DeviceMetadata metadata;

  const auto project = textMember(document, "project");
  const json* groups = arrayMember(document, "groups");
  const json* devices = arrayMember(document, "devices");
  if (!project || !groups || !devices) return std::nullopt;
  metadata.project = *project;

  for (const json& group : *groups) {
    if (group.is_null()) continue;
    if (!group.is_object()) return std::nullopt;
    const auto ga = textMember(group, "ga");
    const auto dpt = textMember(group, "dpt");
    if (!ga || !dpt) return std::nullopt;
    const std::string_view key = knx::trimWhitespace(*ga);
    // Entries without a group address are dropped; when one appears twice, the later type wins.
    if (!key.empty()) metadata.dpts[std::string(key)] = std::string(knx::trimWhitespace(*dpt));
  }

  for (const json& device : *devices) {
    if (device.is_null()) continue;
    if (!device.is_object()) return std::nullopt;
    const auto type = textMember(device, "type");
    const auto ia = textMember(device, "ia");
    if (!type || !ia) return std::nullopt;
    const auto address = knx::parseIndividualAddress(*ia);
    if (!address) continue;
    metadata.reservedAddresses.insert(*address);
    // Address 0 is still reserved above but cannot be the interface address, so a later
    // ipInterface with a nonzero one can supply it. After that, further ones only add
    // reservations.
    if (*type == "ipInterface" && *address != 0 && !metadata.interfaceAddress) {
      metadata.interfaceAddress = *address;
    }
  }
  return metadata;
}

}  // namespace server
