// One open tunnelling or device management connection.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "knx/address.h"
#include "knxnetip/connection.h"
#include "knxnetip/endpoint.h"
#include "server/ack_slot.h"
#include "server/clock.h"
#include "server/transport.h"

namespace server {

struct TunnelClient {
  TunnelClient(std::uint8_t channel, knxnetip::Ipv4Endpoint control, knxnetip::Ipv4Endpoint data,
               SocketId serverSocket, std::uint16_t serverPort, knxnetip::ConnectionType connectionType,
               knx::IndividualAddress assignedAddress, SteadyTime lastSeen)
      : channel(channel), control(control), data(data), serverSocket(serverSocket), serverPort(serverPort),
        connectionType(connectionType), assignedAddress(assignedAddress), lastSeen(lastSeen) {}

  bool isTunnel() const { return connectionType == knxnetip::TUNNEL_CONNECTION; }

  // Fixed from the CONNECT_REQUEST on.
  const std::uint8_t channel;                     // 1-16
  const knxnetip::Ipv4Endpoint control;
  const knxnetip::Ipv4Endpoint data;              // frames to the client go here
  const SocketId serverSocket;                    // ... through the socket the connect came in on
  const std::uint16_t serverPort;                 // that socket's port, announced in the response
  const knxnetip::ConnectionType connectionType;
  const knx::IndividualAddress assignedAddress;   // 0 for device management

  // Guarded by the server mutex.
  SteadyTime lastSeen;
  int recvSeq = -1;  // last accepted sequence counter from the client, -1 before the first

  // Held for the whole of one send with its repetitions.
  std::mutex sendMu;
  std::uint8_t sendSeq = 0;  // guarded by sendMu

  std::mutex ackMu;
  std::map<std::uint8_t, std::shared_ptr<AckSlot>> pendingAck;  // guarded by ackMu

  // Frames waiting for their turn, so that they reach the client in the order they were queued.
  std::mutex outboxMu;
  std::deque<std::vector<std::uint8_t>> outbox;  // guarded by outboxMu
  bool draining = false;                         // a task is sending the outbox; outboxMu
  bool removed = false;                          // the connection has ended; outboxMu
};

}  // namespace server
