// Acknowledged sending to one client: the queue that keeps frames in order, the sequence counter,
// the acknowledgement wait with its repetitions on the clock's timer, and the bounded loss of a
// tool that has stopped acknowledging. No thread ever waits here: a frame leaves from the thread
// that queued it or that took the acknowledgement of the frame before it.
#include "server/server_core.h"

#include "knxnetip/connection.h"

namespace server {

using namespace knxnetip;

namespace {

std::string describe(const TunnelClient& client) {
  const auto a = client.data.address;
  return "KNXnet/IP: channel " + std::to_string(client.channel) + " of " + std::to_string(a >> 24) + "." +
         std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255) +
         ":" + std::to_string(client.data.port);
}

std::string frames(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

}  // namespace

bool ServerCore::sendTunnelPayload(const std::shared_ptr<TunnelClient>& client, std::vector<std::uint8_t> cemi) {
  if (!client || cemi.empty()) return false;
  Outbound out;
  bool queued = false;
  {
    std::lock_guard lock(sendMu_);
    queued = !stopping_ && !client->removed;
    if (queued) enqueueLocked(client, std::move(cemi), false, out);
  }
  flush(out);
  return queued;
}

void ServerCore::enqueueLocked(const std::shared_ptr<TunnelClient>& client, std::vector<std::uint8_t> cemi,
                               bool confirmation, Outbound& out) {
  if (stopping_ || client->removed) return;
  client->outbox.push_back({std::move(cemi), confirmation});
  if (!client->sending) {
    startNextLocked(client, out);
  } else if (client->lagging) {
    dropBeyondLimitLocked(client, out);
  }
}

void ServerCore::startNextLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out) {
  if (client->outbox.empty() || stopping_) {
    client->sending = false;
    busy_.erase(client);
    return;
  }
  client->sending = true;
  client->attempts = 0;
  ++client->sendNumber;
  busy_.insert(client);
  transmitFrontLocked(client, out);
}

void ServerCore::transmitFrontLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out) {
  ++client->attempts;
  const auto& cemi = client->outbox.front().cemi;
  const auto header = encodeConnectionHeader({client->channel, client->sendSeq, E_NO_ERROR});
  std::vector<std::uint8_t> body;
  body.reserve(header.size() + cemi.size());
  body.insert(body.end(), header.begin(), header.end());
  body.insert(body.end(), cemi.begin(), cemi.end());
  out.datagrams.push_back({client->serverSocket, client->data,
                           encodeFrame(client->isTunnel() ? TUNNELLING_REQUEST : DEVICE_CONFIGURATION_REQUEST, body)});
  client->ackTimer = services_.clock.schedule(services_.clock.now() + kAckTimeout,
                                              [this, client, number = client->sendNumber] { ackTimedOut(client, number); });
}

void ServerCore::finishFrontLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out) {
  client->outbox.pop_front();
  client->sending = false;
  client->ackTimer = 0;
  if (client->outbox.size() < kBusQueueDepth) client->catchingUp = false;
  startNextLocked(client, out);
}

void ServerCore::acknowledged(const std::shared_ptr<TunnelClient>& client, std::uint8_t sequence,
                              std::uint8_t status) {
  Outbound out;
  {
    std::lock_guard lock(sendMu_);
    if (stopping_ || !client->sending || sequence != client->sendSeq) return;  // nothing waits for it
    services_.clock.cancel(client->ackTimer);
    // Any other status refuses the frame: it is neither repeated nor counted.
    if (status == E_NO_ERROR) client->sendSeq = std::uint8_t(sequence + 1);
    if (client->lagging) {
      client->lagging = false;
      client->catchingUp = true;
      if (client->lostSinceAck > 0) {
        out.logLines.push_back(describe(*client) + " acknowledges again after losing " + frames(client->lostSinceAck));
      }
      client->lostSinceAck = 0;
    }
    finishFrontLocked(client, out);
    admitWaitingLocked(out);  // it has room again
  }
  flush(out);
}

void ServerCore::ackTimedOut(const std::shared_ptr<TunnelClient>& client, std::uint64_t sendNumber) {
  Outbound out;
  {
    std::lock_guard lock(sendMu_);
    if (stopping_ || !client->sending || client->sendNumber != sendNumber) return;  // acknowledged meanwhile
    client->ackTimer = 0;
    if (!client->lagging && !client->removed) {
      // A whole second without an answer: the bus no longer waits for this tool.
      client->lagging = true;
      dropBeyondLimitLocked(client, out);
      admitWaitingLocked(out);
    }
    if (client->attempts < kSendAttempts) {
      transmitFrontLocked(client, out);
    } else {
      // Given up after the last try; the next frame reuses the counter. The connection stays.
      if (!client->removed) countLossLocked(*client, 1, out);
      finishFrontLocked(client, out);
    }
  }
  flush(out);
}

void ServerCore::dropBeyondLimitLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out) {
  auto& outbox = client->outbox;
  std::size_t at = client->sending ? 1 : 0;  // the frame on its way finishes its tries
  std::uint64_t dropped = 0;
  while (outbox.size() > kMaxQueuedFrames) {
    while (at < outbox.size() && outbox[at].confirmation) ++at;
    if (at >= outbox.size()) break;
    outbox.erase(outbox.begin() + std::ptrdiff_t(at));  // the oldest: the newest state is kept
    ++dropped;
  }
  if (dropped > 0) countLossLocked(*client, dropped, out);
}

void ServerCore::countLossLocked(TunnelClient& client, std::uint64_t count, Outbound& out) {
  lostFrames_ += count;
  const bool first = client.lostSinceAck == 0;
  client.lostSinceAck += count;
  const SteadyTime now = services_.clock.now();
  if (first || now - client.lossReported >= kLossReportPeriod) {
    client.lossReported = now;
    out.logLines.push_back(describe(client) + " does not acknowledge: " + frames(client.lostSinceAck) +
                           " lost since its last acknowledgement");
  }
}

void ServerCore::closeSendingLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out) {
  client->removed = true;
  // A frame already on its way finishes its tries; the others end with the connection. The
  // tool's own telegrams that wait for room still go to the others.
  client->outbox.erase(client->outbox.begin() + (client->sending ? 1 : 0), client->outbox.end());
  if (client->lostSinceAck > 0) {
    out.logLines.push_back(describe(*client) + " closed after losing " + frames(client->lostSinceAck) +
                           " since its last acknowledgement");
    client->lostSinceAck = 0;
  }
}

void ServerCore::flush(Outbound& out) {
  for (auto& datagram : out.datagrams) services_.sender.send(datagram.via, datagram.to, std::move(datagram.bytes));
  if (services_.log) {
    for (const auto& line : out.logLines) services_.log(line);
  }
}

void ServerCore::shutdown() {
  std::lock_guard lock(sendMu_);
  stopping_ = true;
  for (const auto& client : busy_) {
    services_.clock.cancel(client->ackTimer);
    client->sending = false;
    client->outbox.clear();
  }
  busy_.clear();
  for (const auto& sender : waitingSenders_) sender->waiting.clear();
  waitingSenders_.clear();
}

}  // namespace server
