// What the protocol logic needs of the network: send a datagram through one of the server's two
// sockets, and know that socket's local port. The only implementation that touches real
// sockets is UdpTransport; tests record datagrams instead.
#pragma once

#include <cstdint>
#include <vector>

#include "knxnetip/endpoint.h"

namespace server {

// The server's two UDP sockets: discovery on port 3671 (also the multicast group member) and the
// service socket on a port the system chose.
enum class SocketId : std::uint8_t { discovery, service };

inline constexpr std::uint16_t kKnxnetIpPort = 3671;

class DatagramSender {
 public:
  virtual ~DatagramSender() = default;
  // Sends one datagram through `via` to `to`. Send errors are ignored: the protocol's own
  // acknowledgements and repetitions deal with lost datagrams. Callable from any thread.
  virtual void send(SocketId via, const knxnetip::Ipv4Endpoint& to, std::vector<std::uint8_t> datagram) = 0;
  // The socket's local port; 0 while it is not open.
  virtual std::uint16_t localPort(SocketId via) const = 0;
};

}  // namespace server
