// The bus relay: telegrams of tools to the other tools and to the page's event queue, telegrams
// of the page to every tool, the page's device metadata, and the answers to device management.
#include "server/server_core.h"

#include <cmath>

#include "knx/cemi_ldata.h"
#include "knx/dpt_codec.h"
#include "server/device_management.h"
#include "server/device_metadata.h"
#include "server/page_telegram.h"
#include "server/tunnel_addresses.h"

namespace server {

namespace {

// The event record of the page's queue for a group telegram, without its id; nullopt when the
// value cannot be carried as a JSON number.
std::optional<nlohmann::json> eventFor(const knx::cemi::GroupTelegram& telegram, const std::string& project,
                                       const std::string& dpt) {
  const auto decoded = knx::dpt::decodeTpdu(telegram.tpdu, dpt);
  if (!decoded) return std::nullopt;
  nlohmann::json value;
  if (const auto* whole = std::get_if<std::int64_t>(&decoded->number)) {
    value = *whole;
  } else {
    const double number = std::get<double>(decoded->number);
    if (!std::isfinite(number)) return std::nullopt;  // a float DPT carrying NaN or infinity
    value = number;
  }
  const char* type = "groupWrite";
  const char* service = "write";
  if (telegram.service == knx::cemi::GroupService::read) {
    type = "groupRead";
    service = "read";
  } else if (telegram.service == knx::cemi::GroupService::response) {
    type = "groupResponse";
    service = "response";
  }
  nlohmann::json event = {
      {"project", project},
      {"type", type},
      {"service", service},
      {"source", knx::formatIndividualAddress(telegram.source)},
      {"ga", knx::formatGroupAddress(telegram.destination)},
      {"dpt", dpt},
      {"value", value},
  };
  if (decoded->raw16) event["raw16"] = *decoded->raw16;
  return event;
}

}  // namespace

void ServerCore::relayToolFrame(const std::shared_ptr<TunnelClient>& client, std::span<const std::uint8_t> cemi) {
  if (!knx::cemi::isRelayableRequest(cemi)) return;  // property services on a tunnel get no answer
  std::vector<std::uint8_t> request(cemi.begin(), cemi.end());
  const std::size_t source = knx::cemi::sourceOffset(request);
  if (knx::cemi::sourceAddress(request) == 0 && client->assignedAddress != 0) {
    // Tools leave the source to the interface; confirmations from 0.0.0 are ignored by some.
    request[source] = std::uint8_t(client->assignedAddress >> 8);
    request[source + 1] = std::uint8_t(client->assignedAddress);
  }
  auto confirmation = request;
  confirmation[0] = knx::cemi::L_Data_con;
  auto indication = std::move(request);
  indication[0] = knx::cemi::L_Data_ind;

  const auto telegram = knx::cemi::readGroupTelegram(indication);
  std::vector<std::shared_ptr<TunnelClient>> others;
  std::string project;
  std::string dpt;
  {
    std::lock_guard lock(mu_);
    for (const auto& [_, other] : clients_) {
      if (other->isTunnel() && other != client) others.push_back(other);
    }
    if (telegram) {
      project = project_;
      if (const auto it = dpts_.find(knx::formatGroupAddress(telegram->destination)); it != dpts_.end()) {
        dpt = it->second;
      }
    }
  }
  Outbound out;
  {
    std::lock_guard lock(sendMu_);
    if (stopping_) return;
    ToolTelegram waiting{std::move(confirmation), indication, std::move(others)};
    // Telegrams of one tool keep their order: while some wait, a new one waits behind them.
    if (client->waiting.empty() && hasRoomLocked(*client, waiting)) {
      putOnBusLocked(client, std::move(waiting), out);
    } else {
      if (client->waiting.empty()) waitingSenders_.push_back(client);
      client->waiting.push_back(std::move(waiting));
    }
  }
  flush(out);

  if (!telegram) return;  // individually addressed frames never reach the page
  if (auto event = eventFor(*telegram, project, dpt); event && services_.eventSink) {
    services_.eventSink(std::move(*event));
  }
}

void ServerCore::broadcastTelegram(std::string_view body) {
  const auto telegram = readPageTelegram(body);
  if (!telegram) return;
  knx::IndividualAddress ownAddress;
  std::vector<std::shared_ptr<TunnelClient>> tunnels;
  {
    std::lock_guard lock(mu_);
    ownAddress = interfaceAddressLocked();
    for (const auto& [_, client] : clients_) {
      if (client->isTunnel()) tunnels.push_back(client);
    }
  }
  const auto frame = buildPageTelegramFrame(*telegram, ownAddress);
  // The page's bus is not held up by the tools: its telegrams go straight into every queue.
  Outbound out;
  {
    std::lock_guard lock(sendMu_);
    for (const auto& tunnel : tunnels) enqueueLocked(tunnel, frame, false, out);
  }
  flush(out);
}

bool ServerCore::hasRoomLocked(const TunnelClient& sender, const ToolTelegram& telegram) const {
  // A tool that has stopped acknowledging, or has gone, holds nobody up; one that is working
  // through a pile only once the pile is at the limit.
  const auto full = [](const TunnelClient& client) {
    return !client.removed && !client.lagging &&
           client.outbox.size() >= (client.catchingUp ? kMaxQueuedFrames : kBusQueueDepth);
  };
  if (full(sender)) return false;
  for (const auto& recipient : telegram.recipients) {
    if (full(*recipient)) return false;
  }
  return true;
}

void ServerCore::putOnBusLocked(const std::shared_ptr<TunnelClient>& sender, ToolTelegram telegram, Outbound& out) {
  enqueueLocked(sender, std::move(telegram.confirmation), true, out);
  for (const auto& recipient : telegram.recipients) enqueueLocked(recipient, telegram.indication, false, out);
}

void ServerCore::admitWaitingLocked(Outbound& out) {
  // One telegram per tool and pass; a tool that got one goes behind those still waiting, so
  // tools that wait for the same room take it in turn.
  bool progress = true;
  while (progress && !waitingSenders_.empty() && !stopping_) {
    progress = false;
    std::vector<std::shared_ptr<TunnelClient>> served;
    for (auto it = waitingSenders_.begin(); it != waitingSenders_.end();) {
      const auto& sender = *it;
      if (!hasRoomLocked(*sender, sender->waiting.front())) {
        ++it;
        continue;
      }
      ToolTelegram telegram = std::move(sender->waiting.front());
      sender->waiting.pop_front();
      putOnBusLocked(sender, std::move(telegram), out);
      if (!sender->waiting.empty()) served.push_back(sender);
      it = waitingSenders_.erase(it);
      progress = true;
    }
    waitingSenders_.insert(waitingSenders_.end(), served.begin(), served.end());
  }
}

void ServerCore::updateMetadata(std::string_view body) {
  auto metadata = readDeviceMetadata(body);
  if (!metadata) return;
  std::lock_guard lock(mu_);
  project_ = std::move(metadata->project);
  dpts_ = std::move(metadata->dpts);
  reservedIAs_ = std::move(metadata->reservedAddresses);
  if (metadata->interfaceAddress) interfaceIA_ = *metadata->interfaceAddress;
}

void ServerCore::answerDeviceManagement(const std::shared_ptr<TunnelClient>& client,
                                        std::span<const std::uint8_t> cemi) {
  InterfaceProperties properties;
  std::string instanceName;
  {
    std::lock_guard lock(mu_);
    properties.individualAddress = interfaceAddressLocked();
    properties.tunnelAddressPool = tunnelAddressPool(properties.individualAddress, reservedIAs_);
    properties.programmingMode = interfaceProgramming_;
    instanceName = instanceName_;
  }
  properties.friendlyName = interfaceNameOf(instanceName);
  properties.currentIpAddress = advertisedAddressFor(client->data.address);
  auto answer = answerPropertyRequest(cemi, properties);
  if (!answer) return;
  if (answer->newProgrammingMode) {
    std::lock_guard lock(mu_);
    interfaceProgramming_ = *answer->newProgrammingMode;
  }
  sendTunnelPayload(client, std::move(answer->confirmation));
}

}  // namespace server
