// One open tunnelling or device management connection.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "knx/address.h"
#include "knxnetip/connection.h"
#include "knxnetip/endpoint.h"
#include "server/clock.h"
#include "server/transport.h"

namespace server {

struct TunnelClient;

// A telegram of a tool that waits until every tool it goes to has room for it, as a telegram
// waits for a busy bus. The tool's confirmation goes out when the telegram gets on.
struct ToolTelegram {
  std::vector<std::uint8_t> confirmation;                // L_Data.con to the tool that sent it
  std::vector<std::uint8_t> indication;                  // L_Data.ind to each of `recipients`
  std::vector<std::shared_ptr<TunnelClient>> recipients; // the other tunnels when it arrived
};

// A frame queued for acknowledged sending to one client.
struct OutgoingFrame {
  std::vector<std::uint8_t> cemi;
  bool confirmation;  // the L_Data.con of the client's own telegram: never dropped
};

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

  // Acknowledged sending, guarded by the server's send mutex. Frames go out strictly one after
  // the other: the front of `outbox` is on its way while `sending`, the rest wait in order.
  std::deque<OutgoingFrame> outbox;
  bool sending = false;
  std::uint8_t sendSeq = 0;     // sequence counter of the next (or the travelling) frame
  int attempts = 0;             // tries of the front frame so far
  TimerId ackTimer = 0;         // the end of the current try's acknowledgement wait
  std::uint64_t sendNumber = 0; // tells a current try's time-out from a stale one
  // The front frame went a whole try without acknowledgement: the tool has stopped
  // acknowledging, holds nobody up any more, and loses frames beyond the queue limit.
  bool lagging = false;
  // It acknowledges again but still works through what piled up meanwhile: until that is done
  // it holds others up only once the pile reaches the queue limit.
  bool catchingUp = false;
  std::uint64_t lostSinceAck = 0;  // frames lost since it last acknowledged
  SteadyTime lossReported{};       // when the host log last heard of those losses
  bool removed = false;            // the connection has ended
  // This tool's telegrams that wait for room, oldest first.
  std::deque<ToolTelegram> waiting;
};

}  // namespace server
