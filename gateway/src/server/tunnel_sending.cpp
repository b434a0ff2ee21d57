// Acknowledged sending to one client: sequence counter, acknowledgement wait, repetition, and
// the per-client queue that keeps frames in order while each send runs as a task.
#include "server/server_core.h"

#include "knxnetip/connection.h"

namespace server {

using namespace knxnetip;

bool ServerCore::sendTunnelPayload(const std::shared_ptr<TunnelClient>& client, std::span<const std::uint8_t> cemi) {
  if (!client || cemi.empty()) return false;
  std::lock_guard sendLock(client->sendMu);
  const std::uint8_t sequence = client->sendSeq;
  auto slot = std::make_shared<AckSlot>();
  {
    std::lock_guard ackLock(client->ackMu);
    client->pendingAck[sequence] = slot;
  }
  const bool registered = registerInFlight(slot);

  const auto header = encodeConnectionHeader({client->channel, sequence, E_NO_ERROR});
  std::vector<std::uint8_t> body(header.begin(), header.end());
  body.insert(body.end(), cemi.begin(), cemi.end());
  const auto datagram =
      encodeFrame(client->isTunnel() ? TUNNELLING_REQUEST : DEVICE_CONFIGURATION_REQUEST, body);

  std::optional<std::uint8_t> status;
  for (int attempt = 0; registered && attempt < kSendAttempts && !status && !stopping_; ++attempt) {
    services_.sender.send(client->serverSocket, client->data, datagram);
    status = slot->take(services_.clock, services_.clock.now() + kAckTimeout);
  }
  unregisterInFlight(slot);
  if (!status) {
    // No acknowledgement: the frame is lost, and the next one reuses the counter.
    std::lock_guard ackLock(client->ackMu);
    if (const auto it = client->pendingAck.find(sequence); it != client->pendingAck.end() && it->second == slot) {
      client->pendingAck.erase(it);
    }
    return false;
  }
  if (*status != E_NO_ERROR) return false;  // refused: neither repeated nor counted
  client->sendSeq = std::uint8_t(sequence + 1);
  return true;
}

void ServerCore::queueTunnelPayload(const std::shared_ptr<TunnelClient>& client, std::vector<std::uint8_t> cemi) {
  bool startTask = false;
  {
    std::lock_guard lock(client->outboxMu);
    if (client->removed || client->outbox.size() >= kMaxQueuedFrames) return;
    client->outbox.push_back(std::move(cemi));
    if (!client->draining) startTask = client->draining = true;
  }
  if (startTask && !tasks_.spawn([this, client] { drainOutbox(client); })) {
    std::lock_guard lock(client->outboxMu);
    client->outbox.clear();
    client->draining = false;
  }
}

void ServerCore::drainOutbox(const std::shared_ptr<TunnelClient>& client) {
  while (true) {
    std::vector<std::uint8_t> cemi;
    {
      std::lock_guard lock(client->outboxMu);
      if (client->removed || stopping_ || client->outbox.empty()) {
        client->outbox.clear();
        client->draining = false;
        return;
      }
      cemi = std::move(client->outbox.front());
      client->outbox.pop_front();
    }
    sendTunnelPayload(client, cemi);
  }
}

bool ServerCore::registerInFlight(const std::shared_ptr<AckSlot>& slot) {
  std::lock_guard lock(inFlightMu_);
  if (stopping_) return false;
  inFlight_.insert(slot);
  return true;
}

void ServerCore::unregisterInFlight(const std::shared_ptr<AckSlot>& slot) {
  std::lock_guard lock(inFlightMu_);
  inFlight_.erase(slot);
}

void ServerCore::shutdown() {
  {
    std::lock_guard lock(inFlightMu_);
    stopping_ = true;
    for (const auto& slot : inFlight_) slot->cancel();
  }
  tasks_.joinAll();
}

}  // namespace server
