#include "knx/cemi_ldata.h"

#include <algorithm>

namespace knx::cemi {

namespace {
std::uint16_t readWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::uint16_t((bytes[offset] << 8) | bytes[offset + 1]);
}
}  // namespace

bool isRelayableRequest(std::span<const std::uint8_t> frame) {
  return frame.size() >= 10 && frame[0] == L_Data_req && frame.size() >= std::size_t(frame[1]) + 10;
}

std::size_t sourceOffset(std::span<const std::uint8_t> frame) { return 4 + std::size_t(frame[1]); }

IndividualAddress sourceAddress(std::span<const std::uint8_t> frame) {
  return readWord(frame, sourceOffset(frame));
}

std::optional<GroupTelegram> readGroupTelegram(std::span<const std::uint8_t> frame) {
  if (frame.size() < 10 || (frame[0] != L_Data_req && frame[0] != L_Data_ind)) return std::nullopt;
  const std::size_t n = frame[1];
  if (frame.size() < n + 11) return std::nullopt;
  if ((frame[3 + n] & kGroupDestinationFlag) == 0) return std::nullopt;
  const std::size_t length = frame[8 + n];
  if (length < 1 || frame.size() < n + length + 10) return std::nullopt;
  GroupService service;
  switch (frame[10 + n] >> 6) {
    case 0: service = GroupService::read; break;
    case 1: service = GroupService::response; break;
    case 2: service = GroupService::write; break;
    default: return std::nullopt;
  }
  return GroupTelegram{service, readWord(frame, 4 + n), readWord(frame, 6 + n),
                       frame.subspan(9 + n, length + 1)};
}

std::vector<std::uint8_t> buildGroupIndication(IndividualAddress source, GroupAddress destination,
                                               int hopCount, std::span<const std::uint8_t> tpdu) {
  std::vector<std::uint8_t> frame(9 + tpdu.size());
  frame[0] = L_Data_ind;
  frame[1] = 0x00;  // no additional information
  frame[2] = kStandardFrameLowPriority;
  frame[3] = std::uint8_t(kGroupDestinationFlag | ((hopCount & 0x07) << 4));
  frame[4] = std::uint8_t(source >> 8);
  frame[5] = std::uint8_t(source);
  frame[6] = std::uint8_t(destination >> 8);
  frame[7] = std::uint8_t(destination);
  frame[8] = std::uint8_t(tpdu.size() - 1);
  std::copy(tpdu.begin(), tpdu.end(), frame.begin() + 9);
  return frame;
}

}  // namespace knx::cemi
