// The KNXnet/IP server's protocol logic, free of sockets and real time: it takes datagrams from
// the transport, answers through a DatagramSender and measures every time-out on an injected
// Clock. The production server wraps it with UDP sockets and the steady clock; tests drive it
// directly.
//
// Threads: handleDatagram is called concurrently by the two socket readers, the page-facing
// operations by HTTP handler threads, removeSilentClients by the cleanup task. Every
// acknowledged send to a client runs on a task of its own. Locks: the server mutex guards the
// server state and the client table; a client's sendMu, ackMu and outboxMu are never taken
// while the server mutex is held, and no lock is held while a datagram is sent or an event is
// handed to the event sink.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "gateway/knx_ip_server.h"
#include "knx/address.h"
#include "knxnetip/endpoint.h"
#include "knxnetip/frame.h"
#include "platform/platform.h"
#include "server/clock.h"
#include "server/identity.h"
#include "server/task_group.h"
#include "server/transport.h"
#include "server/tunnel_client.h"

namespace server {

inline constexpr Duration kAckTimeout = std::chrono::seconds(1);
inline constexpr int kSendAttempts = 3;
inline constexpr Duration kCleanupPeriod = std::chrono::seconds(30);
inline constexpr Duration kSilenceLimit = std::chrono::seconds(150);
inline constexpr int kMaxChannels = 16;
inline constexpr int kMaxConnectionsPerType = 8;
// Frames queued for one client that has stopped acknowledging are bounded; further frames are
// dropped as a congested bus would.
inline constexpr std::size_t kMaxQueuedFrames = 1000;
inline constexpr knx::IndividualAddress kDefaultInterfaceAddress = 0x11FA;  // 1.1.250

struct CoreServices {
  DatagramSender& sender;
  Clock& clock;
  // The host's IPv4 interfaces, asked whenever an advertised address is needed.
  std::function<std::vector<platform::InterfaceAddress>()> interfaces;
  // Receives each event record for the page's queue; called with no server lock held.
  gateway::EventSink eventSink;
};

class ServerCore {
 public:
  explicit ServerCore(CoreServices services);
  ~ServerCore();  // shutdown()
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // The end of a successful start: ready, with its identity; active only when `active`.
  void markStarted(std::uint16_t servicePort, const SerialNumber& serial, std::string instanceName, bool active);
  // A start or read failure: not ready, with the error text.
  void markFailed(std::string errorText);

  // One received datagram: checked, dropped while inactive, dispatched by service type.
  void handleDatagram(SocketId via, const knxnetip::Ipv4Endpoint& from, std::span<const std::uint8_t> datagram);

  // The active switch; switching off ends every connection without notice to the tools.
  void setActive(bool active);
  // The page's device list; malformed bodies change nothing.
  void updateMetadata(std::string_view body);
  // A telegram of the simulated bus, sent to every tunnel.
  void broadcastTelegram(std::string_view body);

  gateway::RuntimeStatus runtimeStatus() const;
  knx::IndividualAddress interfaceAddress() const;

  // One pass of the cleanup: removes clients silent for more than kSilenceLimit.
  void removeSilentClients();

  // Sends one cEMI frame to `client` as TUNNELLING_REQUEST (tunnels) or
  // DEVICE_CONFIGURATION_REQUEST (device management) and waits for its acknowledgement: up to
  // kSendAttempts tries, kAckTimeout each. True when the client acknowledged with E_NO_ERROR;
  // only then does the send sequence counter advance. Blocks the calling thread.
  bool sendTunnelPayload(const std::shared_ptr<TunnelClient>& client, std::span<const std::uint8_t> cemi);

  // The open connection on `channel`, or nullptr.
  std::shared_ptr<TunnelClient> clientOnChannel(std::uint8_t channel) const;

  // Ends every wait and joins every send task; afterwards datagrams are ignored. Idempotent.
  void shutdown();

 private:
  // Discovery and description.
  void handleSearch(SocketId via, const knxnetip::Ipv4Endpoint& from, const knxnetip::Frame& frame);
  void handleDescription(SocketId via, const knxnetip::Ipv4Endpoint& from);
  std::vector<std::uint8_t> description() const;

  // Connections.
  void handleConnect(SocketId via, const knxnetip::Ipv4Endpoint& from, std::span<const std::uint8_t> body);
  void handleConnectionState(SocketId via, const knxnetip::Ipv4Endpoint& from, std::span<const std::uint8_t> body);
  void handleDisconnect(SocketId via, const knxnetip::Ipv4Endpoint& from, std::span<const std::uint8_t> body);
  void handleRequest(SocketId via, const knxnetip::Ipv4Endpoint& from, const knxnetip::Frame& frame);
  void handleAck(const knxnetip::Ipv4Endpoint& from, const knxnetip::Frame& frame);
  void endConnections(const std::vector<std::shared_ptr<TunnelClient>>& removed);

  // Acknowledged sending in queue order.
  void queueTunnelPayload(const std::shared_ptr<TunnelClient>& client, std::vector<std::uint8_t> cemi);
  void drainOutbox(const std::shared_ptr<TunnelClient>& client);
  bool registerInFlight(const std::shared_ptr<AckSlot>& slot);
  void unregisterInFlight(const std::shared_ptr<AckSlot>& slot);

  // What arrives on the connections.
  void relayToolFrame(const std::shared_ptr<TunnelClient>& client, std::span<const std::uint8_t> cemi);
  void answerDeviceManagement(const std::shared_ptr<TunnelClient>& client, std::span<const std::uint8_t> cemi);

  void reply(SocketId via, const knxnetip::Ipv4Endpoint& to, std::uint16_t serviceType,
             std::span<const std::uint8_t> body);
  std::uint32_t advertisedAddressFor(std::uint32_t peer) const;
  knx::IndividualAddress interfaceAddressLocked() const;

  CoreServices services_;

  mutable std::mutex mu_;  // the server mutex: everything down to clients_
  bool ready_ = false;
  bool active_ = false;
  std::string errText_;
  std::uint16_t servicePort_ = 0;
  SerialNumber instanceSerial_{};
  std::string instanceName_;
  std::string project_;
  std::unordered_map<std::string, std::string> dpts_;
  knx::IndividualAddress interfaceIA_ = kDefaultInterfaceAddress;
  std::set<knx::IndividualAddress> reservedIAs_;
  bool interfaceProgramming_ = false;
  std::map<std::uint8_t, std::shared_ptr<TunnelClient>> clients_;

  std::atomic<bool> stopping_{false};
  std::mutex inFlightMu_;
  std::unordered_set<std::shared_ptr<AckSlot>> inFlight_;  // guarded by inFlightMu_
  TaskGroup tasks_;
};

}  // namespace server
