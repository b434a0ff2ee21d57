// The KNXnet/IP server's protocol logic, free of sockets and real time: it takes datagrams from
// the transport, answers through a DatagramSender and measures every time-out on an injected
// Clock. The production server wraps it with UDP sockets and the steady clock; tests drive it
// directly.
//
// Threads: handleDatagram is called concurrently by the two socket readers, the page-facing
// operations by HTTP handler threads, removeSilentClients by the cleanup task, and the
// acknowledgement time-outs by the clock's timer. Nothing blocks: a frame for a client goes out
// at once from the thread that queued it or that took the acknowledgement of the one before.
// Locks: the server mutex guards the server state and the client table; the send mutex guards
// every client's sending state and the telegrams waiting for room. They are never held
// together, and neither is held while a datagram is sent or an event is handed on.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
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
#include "server/transport.h"
#include "server/tunnel_client.h"

namespace server {

inline constexpr Duration kAckTimeout = std::chrono::seconds(1);
inline constexpr int kSendAttempts = 3;
inline constexpr Duration kCleanupPeriod = std::chrono::seconds(30);
inline constexpr Duration kSilenceLimit = std::chrono::seconds(150);
inline constexpr int kMaxChannels = 16;
inline constexpr int kMaxConnectionsPerType = 8;
// A tool's telegram gets on to the bus only while its sender and every tool it goes to have
// fewer than this many frames queued (the one on its way included), unless they have stopped
// acknowledging; until then it waits, and with it the sender's confirmation, as on a busy bus.
// Two keeps every queue moving without letting fast tools bury a slow one's confirmation.
inline constexpr std::size_t kBusQueueDepth = 2;
// Frames waiting for a tool that has stopped acknowledging are bounded: beyond this many the
// oldest are dropped (confirmations of its own telegrams never) and counted as lost. Once it
// acknowledges again it works through them, holding others up only when it has this many.
inline constexpr std::size_t kMaxQueuedFrames = 1000;
// How often the host log hears of a tool that goes on losing frames.
inline constexpr Duration kLossReportPeriod = std::chrono::seconds(10);
inline constexpr knx::IndividualAddress kDefaultInterfaceAddress = 0x11FA;  // 1.1.250

struct CoreServices {
  DatagramSender& sender;
  Clock& clock;
  // The host's IPv4 interfaces, asked whenever an advertised address is needed.
  std::function<std::vector<platform::InterfaceAddress>()> interfaces;
  // Receives each event record for the page's queue; called with no server lock held.
  gateway::EventSink eventSink;
  // One line for the host log (lost frames); called with no server lock held. May be empty.
  std::function<void(const std::string&)> log;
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

  // Queues one cEMI frame for `client`, sent as TUNNELLING_REQUEST (tunnels) or
  // DEVICE_CONFIGURATION_REQUEST (device management) once the frames before it are through:
  // up to kSendAttempts tries of kAckTimeout each; the sequence counter advances only when the
  // client acknowledges with E_NO_ERROR. Never blocks. False when there is no client, the frame
  // is empty or the connection has ended.
  bool sendTunnelPayload(const std::shared_ptr<TunnelClient>& client, std::vector<std::uint8_t> cemi);

  // The open connection on `channel`, or nullptr.
  std::shared_ptr<TunnelClient> clientOnChannel(std::uint8_t channel) const;

  // Ends every acknowledgement wait; afterwards datagrams are ignored and nothing is sent.
  // Idempotent. The owner must keep the clock from running the core's actions once the core is
  // destroyed (SteadyClock::stop()).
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

  // Acknowledged sending in queue order (tunnel_sending.cpp). Everything with the send mutex
  // held; datagrams to send and log lines are collected in `Outbound` and sent after it is
  // released.
  struct Outbound {
    struct Datagram {
      SocketId via;
      knxnetip::Ipv4Endpoint to;
      std::vector<std::uint8_t> bytes;
    };
    std::vector<Datagram> datagrams;
    std::vector<std::string> logLines;
  };
  void enqueueLocked(const std::shared_ptr<TunnelClient>& client, std::vector<std::uint8_t> cemi,
                     bool confirmation, Outbound& out);
  void startNextLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out);
  void transmitFrontLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out);
  void finishFrontLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out);
  void dropBeyondLimitLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out);
  void countLossLocked(TunnelClient& client, std::uint64_t count, Outbound& out);
  void closeSendingLocked(const std::shared_ptr<TunnelClient>& client, Outbound& out);
  void acknowledged(const std::shared_ptr<TunnelClient>& client, std::uint8_t sequence, std::uint8_t status);
  void ackTimedOut(const std::shared_ptr<TunnelClient>& client, std::uint64_t sendNumber);
  void flush(Outbound& out);

  // The bus: tool telegrams that wait for room (relay.cpp).
  bool hasRoomLocked(const TunnelClient& sender, const ToolTelegram& telegram) const;
  void putOnBusLocked(const std::shared_ptr<TunnelClient>& sender, ToolTelegram telegram, Outbound& out);
  void admitWaitingLocked(Outbound& out);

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
  std::mutex sendMu_;  // the send mutex: every client's sending state and waiting telegrams
  // Tools with telegrams waiting for room, served in turn (guarded by sendMu_).
  std::deque<std::shared_ptr<TunnelClient>> waitingSenders_;
  // Clients with a frame on its way, so that shutdown can end their waits (sendMu_).
  std::unordered_set<std::shared_ptr<TunnelClient>> busy_;
  std::atomic<std::uint64_t> lostFrames_{0};
};

}  // namespace server
