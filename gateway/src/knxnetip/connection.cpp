#include "knxnetip/connection.h"

#include "knxnetip/hpai.h"

namespace knxnetip {

std::variant<ConnectRequest, Status> decodeConnectRequest(std::span<const std::uint8_t> body,
                                                         const Ipv4Endpoint& source) {
  const auto control = readExactHpai(body, source);
  if (!control) return E_DATA_CONNECTION;
  const auto data = readExactHpai(body.subspan(kHpaiSize), source);
  if (!data) return E_DATA_CONNECTION;
  const auto cri = body.subspan(2 * kHpaiSize);
  if (cri.size() < 2) return E_DATA_CONNECTION;
  if (cri[0] < 2 || cri[0] != cri.size()) return E_DATA_CONNECTION;
  const std::uint8_t type = cri[1];
  if (type != DEVICE_MGMT_CONNECTION && type != TUNNEL_CONNECTION) return E_CONNECTION_TYPE;
  ConnectRequest request{*control, *data, ConnectionType(type), std::nullopt};
  if (type == DEVICE_MGMT_CONNECTION) {
    if (cri.size() != 2) return E_CONNECTION_OPTION;
    return request;
  }
  if (cri.size() != 4 && cri.size() != 6) return E_CONNECTION_OPTION;
  if (cri[2] != TUNNEL_LINKLAYER) return E_TUNNELLING_LAYER;
  if (cri.size() == 6) {
    const std::uint16_t wanted = std::uint16_t((cri[4] << 8) | cri[5]);
    if (wanted != 0x0000 && wanted != 0xFFFF) request.requestedAddress = wanted;
  }
  return request;
}

std::vector<std::uint8_t> encodeConnectRefusal(Status status) { return {0x00, status}; }

std::vector<std::uint8_t> encodeConnectAccepted(std::uint8_t channel, const Ipv4Endpoint& dataEndpoint,
                                                ConnectionType type, std::uint16_t assignedAddress) {
  std::vector<std::uint8_t> body{channel, E_NO_ERROR};
  const auto hpai = encodeHpai(dataEndpoint);
  body.insert(body.end(), hpai.begin(), hpai.end());
  if (type == TUNNEL_CONNECTION) {
    body.insert(body.end(), {0x04, TUNNEL_CONNECTION, std::uint8_t(assignedAddress >> 8),
                             std::uint8_t(assignedAddress)});
  } else {
    body.insert(body.end(), {0x02, DEVICE_MGMT_CONNECTION});
  }
  return body;
}

std::optional<ConnectionHeader> decodeConnectionHeader(std::span<const std::uint8_t> body) {
  if (body.size() < kConnectionHeaderSize || body[0] != kConnectionHeaderSize) return std::nullopt;
  return ConnectionHeader{body[1], body[2], body[3]};
}

std::array<std::uint8_t, kConnectionHeaderSize> encodeConnectionHeader(const ConnectionHeader& header) {
  return {kConnectionHeaderSize, header.channel, header.sequence, header.status};
}

}  // namespace knxnetip
