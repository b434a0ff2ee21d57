// Connection management: CONNECT, CONNECTIONSTATE and DISCONNECT, the sequence-counted
// requests and acknowledgements of open connections, the removal of silent clients and the
// end of all connections when the server is switched inactive.
#include "server/server_core.h"

#include <variant>

#include "knxnetip/connection.h"
#include "server/tunnel_addresses.h"

namespace server {

using namespace knxnetip;

// Decoding yields either a refusal status or a request. Refusals go back to the datagram's source,
// since there may be no usable control endpoint; an acceptance goes to the control endpoint the
// request named.
void ServerCore::handleConnect(SocketId via, const Ipv4Endpoint& from, std::span<const std::uint8_t> body) {
  const auto decoded = decodeConnectRequest(body, from);
  if (const auto* refusal = std::get_if<Status>(&decoded)) {
    reply(via, from, CONNECT_RESPONSE, encodeConnectRefusal(*refusal));
    return;
  }
  const auto& request = std::get<ConnectRequest>(decoded);
  std::uint16_t serverPort = services_.sender.localPort(via);
  // A local port of 0 cannot be announced to a client, so the standard port stands in.
  if (serverPort < 1) serverPort = kKnxnetIpPort;

  std::shared_ptr<TunnelClient> client;
  Status refusal = E_NO_ERROR;
  {
    std::lock_guard lock(mu_);
    int channel = 0;
    // Takes the lowest free channel: with 1, 2 and 4 in use this gives 3. Numbering starts at 1,
    // so 0 is left to mean that none is free.
    for (int candidate = 1; candidate <= kMaxChannels; ++candidate) {
      if (!clients_.contains(std::uint8_t(candidate))) {
        channel = candidate;
        break;
      }
    }
    int sameType = 0;
    std::set<knx::IndividualAddress> inUse;
    for (const auto& [_, existing] : clients_) {
      if (existing->connectionType == request.type) ++sameType;
      // Address 0 means that none was assigned, so it must not block a choice.
      if (existing->isTunnel() && existing->assignedAddress != 0) inUse.insert(existing->assignedAddress);
    }
    knx::IndividualAddress address = 0;
    if (channel == 0 || sameType >= kMaxConnectionsPerType) {
      refusal = E_NO_MORE_CONNECTIONS;
    } else if (request.type == TUNNEL_CONNECTION) {
      const auto chosen = chooseTunnelAddress(interfaceAddressLocked(), reservedIAs_, inUse, request.requestedAddress);
      if (const auto* status = std::get_if<Status>(&chosen)) {
        refusal = *status;
      } else {
        address = std::get<knx::IndividualAddress>(chosen);
      }
    }
    if (refusal == E_NO_ERROR) {
      // The client enters the map under the same lock that picked its channel and address;
      // releasing mu_ in between would let two concurrent connects choose the same ones.
      client = std::make_shared<TunnelClient>(std::uint8_t(channel), request.control, request.data, via, serverPort,
                                              request.type, address, services_.clock.now());
      clients_[client->channel] = client;
    }
  }
  if (!client) {
    reply(via, from, CONNECT_RESPONSE, encodeConnectRefusal(refusal));
    return;
  }
  // A connection made on the discovery socket continues on port 3671, one made on the service
  // socket on the service port: the data endpoint announced is the socket that took the connect.
  const Ipv4Endpoint dataEndpoint{advertisedAddressFor(from.address), serverPort};
  reply(via, request.control, CONNECT_RESPONSE,
        encodeConnectAccepted(client->channel, dataEndpoint, client->connectionType, client->assignedAddress));
}

void ServerCore::handleConnectionState(SocketId via, const Ipv4Endpoint& from, std::span<const std::uint8_t> body) {
  if (body.size() < 2) return;
  const std::uint8_t channel = body[0];
  Status status = E_CONNECTION_ID;
  {
    std::lock_guard lock(mu_);
    if (const auto it = clients_.find(channel); it != clients_.end()) {
      // A state query counts as a sign of life and restarts the silence period that
      // removeSilentClients() measures.
      it->second->lastSeen = services_.clock.now();
      status = E_NO_ERROR;
    }
  }
  const std::uint8_t response[] = {channel, status};
  reply(via, from, CONNECTIONSTATE_RESPONSE, response);
}

void ServerCore::handleDisconnect(SocketId via, const Ipv4Endpoint& from, std::span<const std::uint8_t> body) {
  if (body.size() < 2) return;
  const std::uint8_t channel = body[0];
  // Keeps the client alive after its map entry is erased, so that endConnections() can close its
  // sending side once mu_ is released. It also selects the reply status: null means an unknown
  // channel or a request from a foreign address.
  std::shared_ptr<TunnelClient> removed;
  {
    std::lock_guard lock(mu_);
    if (const auto it = clients_.find(channel); it != clients_.end()) {
      // Only the tool that holds the connection may end it.
      if (from.address == it->second->control.address || from.address == it->second->data.address) {
        removed = it->second;
        clients_.erase(it);
      }
    }
  }
  if (removed) endConnections({removed});
  const std::uint8_t response[] = {channel, std::uint8_t(removed ? E_NO_ERROR : E_CONNECTION_ID)};
  reply(via, from, DISCONNECT_RESPONSE, response);
}

// Checks the sequence number under mu_, acknowledges, and only then passes a new frame on. An
// unknown channel, the wrong connection kind or a foreign source address leaves the status at
// E_CONNECTION_ID.
void ServerCore::handleRequest(SocketId via, const Ipv4Endpoint& from, const Frame& frame) {
  const auto header = decodeConnectionHeader(frame.body);
  if (!header) return;
  const bool tunnelling = frame.serviceType == TUNNELLING_REQUEST;
  Status status = E_CONNECTION_ID;
  std::shared_ptr<TunnelClient> accepted;  // set for a new frame only
  {
    std::lock_guard lock(mu_);
    const auto it = clients_.find(header->channel);
    if (it != clients_.end()) {
      TunnelClient& client = *it->second;
      if (client.isTunnel() == tunnelling && from.address == client.data.address) {
        const std::uint8_t s = header->sequence;
        // A recvSeq of -1 means nothing has been received yet, so any first number is accepted.
        // The modulo handles the wrap: after 255 the next expected number is 0. With recvSeq at 5,
        // 6 is new, 5 is a repetition, and 7 gets E_SEQUENCE_NUMBER while recvSeq stays at 5.
        if (client.recvSeq == -1 || s == (client.recvSeq + 1) % 256) {
          client.recvSeq = s;
          status = E_NO_ERROR;
          accepted = it->second;
        } else if (s == client.recvSeq) {
          status = E_NO_ERROR;  // a repetition: acknowledged again, not passed on again
        } else {
          status = E_SEQUENCE_NUMBER;
        }
        // Repeated and out-of-sequence frames count as signs of life too.
        client.lastSeen = services_.clock.now();
      }
    }
  }
  // The acknowledgement echoes the received channel and sequence number and leaves before the
  // frame is processed, so the client's wait does not include the relaying or the property answer.
  const auto ack = encodeConnectionHeader({header->channel, header->sequence, status});
  reply(via, from, tunnelling ? TUNNELLING_ACK : DEVICE_CONFIGURATION_ACK, ack);
  if (!accepted) return;
  const auto cemi = frame.body.subspan(kConnectionHeaderSize);
  if (tunnelling) {
    relayToolFrame(accepted, cemi);
  } else {
    answerDeviceManagement(accepted, cemi);
  }
}

void ServerCore::handleAck(const Ipv4Endpoint& from, const Frame& frame) {
  const auto header = decodeConnectionHeader(frame.body);
  if (!header) return;
  const bool tunnelling = frame.serviceType == TUNNELLING_ACK;
  std::shared_ptr<TunnelClient> client;
  {
    std::lock_guard lock(mu_);
    const auto it = clients_.find(header->channel);
    if (it == clients_.end()) return;
    // The connection kind and the source address must both match; otherwise a stray
    // acknowledgement could complete another client's transfer or keep a silent one open.
    if (it->second->isTunnel() != tunnelling || from.address != it->second->data.address) return;
    it->second->lastSeen = services_.clock.now();
    client = it->second;
  }
  // Runs after mu_ is released; the shared pointer keeps the client valid even if it is removed
  // meanwhile.
  acknowledged(client, header->sequence, header->status);
}

void ServerCore::removeSilentClients() {
  std::vector<std::shared_ptr<TunnelClient>> removed;
  {
    std::lock_guard lock(mu_);
    const SteadyTime now = services_.clock.now();
    for (auto it = clients_.begin(); it != clients_.end();) {
      // Strictly greater: a client silent for exactly the limit stays until a later pass. erase()
      // returns the next iterator, so only the other branch advances.
      if (now - it->second->lastSeen > kSilenceLimit) {
        removed.push_back(it->second);
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }
  endConnections(removed);
}

void ServerCore::setActive(bool active) {
  std::vector<std::shared_ptr<TunnelClient>> removed;
  {
    std::lock_guard lock(mu_);
    // The flag and the map change under one lock, so no other holder of mu_ sees an inactive
    // server that still has its old clients.
    active_ = active;
    if (!active) {
      for (auto& [_, client] : clients_) removed.push_back(client);
      clients_.clear();
    }
  }
  endConnections(removed);
}

// Expects clients that the caller has already taken out of clients_, and is called without mu_
// held. Closing them and admitting waiting work happen under sendMu_, while the resulting output
// is collected and flushed after the lock is released.
void ServerCore::endConnections(const std::vector<std::shared_ptr<TunnelClient>>& removed) {
  if (removed.empty()) return;
  Outbound out;
  {
    std::lock_guard lock(sendMu_);
    for (const auto& client : removed) closeSendingLocked(client, out);
    admitWaitingLocked(out);  // nobody waits for the removed ones any more
  }
  flush(out);
}

// Returns shared ownership, so the result stays usable after a concurrent removal; it may then no
// longer be in the map.
std::shared_ptr<TunnelClient> ServerCore::clientOnChannel(std::uint8_t channel) const {
  std::lock_guard lock(mu_);
  const auto it = clients_.find(channel);
  return it == clients_.end() ? nullptr : it->second;
}

}  // namespace server
