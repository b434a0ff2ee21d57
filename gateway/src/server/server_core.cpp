// The server state, the dispatcher and the discovery services (search and description).
#include "server/server_core.h"

#include "knxnetip/description.h"
#include "knxnetip/hpai.h"

namespace server {

using knxnetip::Ipv4Endpoint;

ServerCore::ServerCore(CoreServices services) : services_(std::move(services)) {}

ServerCore::~ServerCore() { shutdown(); }

void ServerCore::markStarted(std::uint16_t servicePort, const SerialNumber& serial, std::string instanceName,
                             bool active) {
  std::lock_guard lock(mu_);
  servicePort_ = servicePort;
  instanceSerial_ = serial;
  instanceName_ = std::move(instanceName);
  active_ = active;
  ready_ = true;
  errText_.clear();
}

// Leaves active_, the port and the identity as they were; handleDatagram looks at active_, not at
// ready_.
void ServerCore::markFailed(std::string errorText) {
  std::lock_guard lock(mu_);
  ready_ = false;
  errText_ = std::move(errorText);
}

gateway::RuntimeStatus ServerCore::runtimeStatus() const {
  std::lock_guard lock(mu_);
  // The client count covers the whole table, device management connections as well as tunnels.
  // lostFrames_ is atomic because the sending side works under the other mutex.
  return {ready_, active_, servicePort_, instanceName_, int(clients_.size()), errText_, lostFrames_.load()};
}

knx::IndividualAddress ServerCore::interfaceAddress() const {
  std::lock_guard lock(mu_);
  return interfaceAddressLocked();
}

knx::IndividualAddress ServerCore::interfaceAddressLocked() const {
  // Zero counts as not set, so metadata that carries 0 as the interface address also leads to the
  // default 1.1.250.
  return interfaceIA_ != 0 ? interfaceIA_ : kDefaultInterfaceAddress;
}

std::uint32_t ServerCore::advertisedAddressFor(std::uint32_t peer) const {
  // The server:: prefix is needed: without it the name would find this member instead of the free
  // function. Call this with mu_ released, since it runs a callback of the host.
  return server::advertisedAddressFor(peer, services_.interfaces ? services_.interfaces()
                                                                 : std::vector<platform::InterfaceAddress>{});
}

void ServerCore::reply(SocketId via, const Ipv4Endpoint& to, std::uint16_t serviceType,
                       std::span<const std::uint8_t> body) {
  // An endpoint without an address or port cannot be reached, so the answer is dropped silently.
  if (to.address == 0 || to.port == 0) return;
  services_.sender.send(via, to, knxnetip::encodeFrame(serviceType, body));
}

void ServerCore::handleDatagram(SocketId via, const Ipv4Endpoint& from, std::span<const std::uint8_t> datagram) {
  // Atomic, so datagrams that arrive during shutdown are turned away without taking a lock.
  if (stopping_) return;
  const auto frame = knxnetip::parseFrame(datagram);
  if (!frame) return;
  {
    // Held for this check only. The handlers lock mu_ again themselves, and std::mutex is not
    // recursive, so keeping it across the switch would deadlock. A switch-off right after the
    // check can therefore still let this one datagram through.
    std::lock_guard lock(mu_);
    if (!active_) return;  // an inactive server is invisible, searches included
  }
  using namespace knxnetip;
  switch (frame->serviceType) {
    case SEARCH_REQUEST:
    case SEARCH_REQUEST_EXT:
      handleSearch(via, from, *frame);
      break;
    case DESCRIPTION_REQUEST:
      handleDescription(via, from);
      break;
    case CONNECT_REQUEST:
      handleConnect(via, from, frame->body);
      break;
    case CONNECTIONSTATE_REQUEST:
      handleConnectionState(via, from, frame->body);
      break;
    case DISCONNECT_REQUEST:
      handleDisconnect(via, from, frame->body);
      break;
    case TUNNELLING_REQUEST:
    case DEVICE_CONFIGURATION_REQUEST:
      handleRequest(via, from, *frame);
      break;
    case TUNNELLING_ACK:
    case DEVICE_CONFIGURATION_ACK:
      handleAck(from, *frame);
      break;
    default:
      break;  // routing, secure, remote configuration and responses are not served
  }
}

// Locks mu_ itself, so callers must not hold it. The state is copied under the lock and encoded
// after its release.
std::vector<std::uint8_t> ServerCore::description() const {
  knxnetip::DeviceDescription device;
  std::string friendlyName;
  {
    std::lock_guard lock(mu_);
    device.individualAddress = interfaceAddressLocked();
    device.serialNumber = instanceSerial_;
    friendlyName = friendlyNameFor(instanceName_);
  }
  device.friendlyName = friendlyName;
  return knxnetip::encodeDescription(device);
}

void ServerCore::handleSearch(SocketId via, const Ipv4Endpoint& from, const knxnetip::Frame& frame) {
  // The answer goes to the endpoint named in the request, or to the datagram's source, as
  // readHpaiOrSource decides.
  const Ipv4Endpoint discoveryEndpoint = knxnetip::readHpaiOrSource(frame.body, from);
  std::uint16_t endpointPort;
  {
    std::lock_guard lock(mu_);
    // The port is 0 until markStarted has stored one; the standard port is advertised in that
    // case.
    endpointPort = servicePort_ > 0 ? servicePort_ : kKnxnetIpPort;
  }
  // The advertised address is chosen for the sender of the datagram, not for discoveryEndpoint,
  // which may differ from it.
  const auto controlEndpoint = knxnetip::encodeHpai({advertisedAddressFor(from.address), endpointPort});
  std::vector<std::uint8_t> body(controlEndpoint.begin(), controlEndpoint.end());
  const auto dibs = description();
  // The control endpoint comes first in the body, followed by the same description blocks that a
  // description request gets.
  body.insert(body.end(), dibs.begin(), dibs.end());
  const auto responseType = frame.serviceType == knxnetip::SEARCH_REQUEST_EXT ? knxnetip::SEARCH_RESPONSE_EXT
                                                                              : knxnetip::SEARCH_RESPONSE;
  reply(via, discoveryEndpoint, responseType, body);
}

void ServerCore::handleDescription(SocketId via, const Ipv4Endpoint& from) {
  // Unlike a search, this ignores any endpoint in the request and answers the datagram's source.
  reply(via, from, knxnetip::DESCRIPTION_RESPONSE, description());
}

}  // namespace server
