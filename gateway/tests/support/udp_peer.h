// A UDP socket on 127.0.0.1 that plays a KNX tool in socket tests (POSIX only).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace testing_support {

struct ReceivedDatagram {
  std::vector<std::uint8_t> bytes;
  std::uint32_t fromAddress;  // host byte order
  std::uint16_t fromPort;
};

class UdpPeer {
 public:
  // Binding with port 0 lets the system pick a free port, so several peers can exist at once;
  // getsockname then tells which one it chose.
  UdpPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
  }
  ~UdpPeer() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close it a second time.
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  std::uint16_t port() const { return port_; }
  // For polling several peers together; the descriptor still belongs to this object.
  int descriptor() const { return fd_; }

  // False when the system refused the datagram (for example: no route to a multicast group).
  bool sendTo(std::uint32_t address, std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    return sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           ssize_t(datagram.size());
  }

  // Gives nullopt when the limit passes without a datagram or a call fails. A limit of 0 only
  // looks at what has already arrived.
  std::optional<ReceivedDatagram> receive(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    pollfd descriptor{fd_, POLLIN, 0};
    if (poll(&descriptor, 1, int(limit.count())) <= 0) return std::nullopt;
    // UDP hands over one datagram per call and cuts off what does not fit, so the buffer has to be
    // larger than any frame a test expects.
    std::vector<std::uint8_t> buffer(9000);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Zero is not an error: an empty datagram is returned with empty `bytes`.
    if (n < 0) return std::nullopt;
    buffer.resize(std::size_t(n));
    // Address and port are turned to host order, so they compare directly with kLoopback and
    // port().
    return ReceivedDatagram{buffer, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace testing_support
