#include "knx/cemi_property.h"

#include <algorithm>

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
// The request's 7 header bytes with the confirmation's message code, followed by `data`.
std::vector<std::uint8_t> confirmationWith(const PropertyRequest& request, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> reply(kPropertyHeaderSize + data.size());
  std::copy_n(request.frame.begin(), kPropertyHeaderSize, reply.begin());
  std::copy(data.begin(), data.end(), reply.begin() + kPropertyHeaderSize);
  reply[0] = request.messageCode == M_PropRead_req ? M_PropRead_con : M_PropWrite_con;
  return reply;
}
}  // namespace

std::vector<std::uint8_t> buildPropertyConfirmation(const PropertyRequest& request,
                                                    std::span<const std::uint8_t> data) {
  return confirmationWith(request, data);
}

std::vector<std::uint8_t> buildPropertyError(const PropertyRequest& request) {
  const std::uint8_t error[] = {kPropertyErrorCode};
  auto reply = confirmationWith(request, error);
  reply[5] &= 0x0F;
  return reply;
}

}  // namespace knx::cemi
