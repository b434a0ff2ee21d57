// The server's two UDP sockets on Boost.Asio (the only file of the gateway that includes Asio).
// Each socket has its own thread that reads datagrams and performs every operation on that
// socket, sends included, so no socket is ever touched by two threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "server/transport.h"

namespace server {

class UdpTransport final : public DatagramSender {
 public:
  // Called on the socket's reader thread for every datagram (at most 8192 bytes are read).
  using DatagramHandler =
      std::function<void(SocketId via, const knxnetip::Ipv4Endpoint& from, std::span<const std::uint8_t> datagram)>;
  // Called once when reading from a socket failed for good; that socket reads no more.
  using ReadErrorHandler = std::function<void(SocketId via, const std::string& errorText)>;

  UdpTransport();
  ~UdpTransport() override;  // stop()
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  // Opens the discovery socket (all addresses, `discoveryPort`, address reuse) and the service
  // socket (all addresses, a free port), joins 224.0.23.12 on the discovery socket once per
  // address in `multicastInterfaces` or, when no join succeeds, once on the default interface,
  // and sets 1 MiB buffers on both. On failure everything is closed again and the result is the
  // error text for the server's status.
  std::optional<std::string> open(const std::vector<std::uint32_t>& multicastInterfaces,
                                  std::uint16_t discoveryPort = kKnxnetIpPort);

  // Starts both reader threads; after open() succeeded, once.
  void startReading(DatagramHandler onDatagram, ReadErrorHandler onReadError);

  // Ends both threads; datagrams still queued for sending are dropped. Idempotent.
  void stop();

  void send(SocketId via, const knxnetip::Ipv4Endpoint& to, std::vector<std::uint8_t> datagram) override;
  std::uint16_t localPort(SocketId via) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
