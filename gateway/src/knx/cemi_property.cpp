#include "knx/cemi_property.h"

namespace knx::cemi {

std::optional<PropertyRequest> readPropertyRequest(std::span<const std::uint8_t> frame) {
  if (frame.size() < kPropertyHeaderSize) return std::nullopt;
  if (frame[0] != M_PropRead_req && frame[0] != M_PropWrite_req) return std::nullopt;
  return PropertyRequest{
      frame[0],
      std::uint16_t((frame[1] << 8) | frame[2]),
      frame[3],
      frame[4],
      std::uint8_t(frame[5] >> 4),
      std::uint16_t(((frame[5] & 0x0F) << 8) | frame[6]),
      frame,
  };
}

namespace {
std::vector<std::uint8_t> confirmationHeader(const PropertyRequest& request) {
  std::vector<std::uint8_t> reply(request.frame.begin(), request.frame.begin() + kPropertyHeaderSize);
  reply[0] = request.messageCode == M_PropRead_req ? M_PropRead_con : M_PropWrite_con;
  return reply;
}
}  // namespace

std::vector<std::uint8_t> buildPropertyConfirmation(const PropertyRequest& request,
                                                    std::span<const std::uint8_t> data) {
  auto reply = confirmationHeader(request);
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

std::vector<std::uint8_t> buildPropertyError(const PropertyRequest& request) {
  auto reply = confirmationHeader(request);
  reply[5] &= 0x0F;
  reply.push_back(kPropertyErrorCode);
  return reply;
}

}  // namespace knx::cemi
