#include "knxnetip/frame.h"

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
  std::vector<std::uint8_t> datagram{kHeaderSize,
                                     kProtocolVersion,
                                     std::uint8_t(serviceType >> 8),
                                     std::uint8_t(serviceType),
                                     std::uint8_t(total >> 8),
                                     std::uint8_t(total)};
  datagram.insert(datagram.end(), body.begin(), body.end());
  return datagram;
}

}  // namespace knxnetip
