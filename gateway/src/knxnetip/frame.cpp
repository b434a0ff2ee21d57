#include "knxnetip/frame.h"

#include <algorithm>

namespace knxnetip {

std::optional<Frame> parseFrame(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kHeaderSize) return std::nullopt;
  if (datagram[0] != kHeaderSize || datagram[1] != kProtocolVersion) return std::nullopt;
  const std::size_t totalLength = std::size_t(datagram[4] << 8) | datagram[5];
  if (totalLength != datagram.size()) return std::nullopt;
  return Frame{std::uint16_t((datagram[2] << 8) | datagram[3]), datagram.subspan(kHeaderSize)};
}

std::vector<std::uint8_t> encodeFrame(std::uint16_t serviceType, std::span<const std::uint8_t> body) {
  const std::size_t total = body.size() + kHeaderSize;
  std::vector<std::uint8_t> datagram(total);
  datagram[0] = kHeaderSize;
  datagram[1] = kProtocolVersion;
  datagram[2] = std::uint8_t(serviceType >> 8);
  datagram[3] = std::uint8_t(serviceType);
  datagram[4] = std::uint8_t(total >> 8);
  datagram[5] = std::uint8_t(total);
  std::copy(body.begin(), body.end(), datagram.begin() + kHeaderSize);
  return datagram;
}

}  // namespace knxnetip
