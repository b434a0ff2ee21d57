/*
 * Converts KNX group and individual addresses between text and 16-bit values. Both parsers trim
 * the text, let readDecimalParts split it into numbers and check count and ranges before packing
 * them. The formatters take the value apart again with shifts and masks and accept any 16-bit
 * value.
 */
#include "knx/address.h"

#include <vector>

#include "knx/text.h"

namespace knx {

namespace {

// Splits `text` at `separator` and reads every part as a decimal number. nullopt when a part is
// empty, holds anything but digits, or is too long to be any address part.
std::optional<std::vector<unsigned>> readDecimalParts(std::string_view text, char separator) {
  std::vector<unsigned> parts;
  while (true) {
    const auto end = text.find(separator);
    const std::string_view part = text.substr(0, end);
    // Nine digits keep the value below 1,000,000,000, so it cannot overflow 32 bits. The empty
    // check rejects 1//2 and a trailing separator.
    if (part.empty() || part.size() > 9) return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + unsigned(c - '0');
    }
    parts.push_back(value);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

}  // namespace

std::optional<GroupAddress> parseGroupAddress(std::string_view text) {
  const auto parts = readDecimalParts(trimWhitespace(text), '/');
  if (!parts) return std::nullopt;
  const auto& p = *parts;
  if (p.size() == 3 && p[0] <= 31 && p[1] <= 7 && p[2] <= 255) {
    // 1/2/1 gives 2048 + 512 + 1 = 2561, or 0x0A01.
    return GroupAddress(p[0] * 2048 + p[1] * 256 + p[2]);
  }
  // Here sub covers the middle bits too, so 1/513 is also 2561 and is formatted as 1/2/1.
  if (p.size() == 2 && p[0] <= 31 && p[1] <= 2047) return GroupAddress(p[0] * 2048 + p[1]);
  return std::nullopt;
}

std::string formatGroupAddress(GroupAddress address) {
  return std::to_string(address >> 11) + "/" + std::to_string((address >> 8) & 0x07) + "/" +
         std::to_string(address & 0xFF);
}

std::optional<IndividualAddress> parseIndividualAddress(std::string_view text) {
  const auto parts = readDecimalParts(trimWhitespace(text), '.');
  if (!parts || parts->size() != 3) return std::nullopt;
  const auto& p = *parts;
  if (p[0] > 15 || p[1] > 15 || p[2] > 255) return std::nullopt;
  return makeIndividualAddress(p[0], p[1], p[2]);
}

std::string formatIndividualAddress(IndividualAddress address) {
  return std::to_string(address >> 12) + "." + std::to_string((address >> 8) & 0x0F) + "." +
         std::to_string(address & 0xFF);
}

}  // namespace knx
