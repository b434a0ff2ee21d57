// The KNXnet/IP server that lets real KNX tools find the simulated installation and tunnel
// into its bus. One object per process; the host creates it, starts it once and then talks to
// it only through the operations below (all thread-safe, callable from HTTP handler threads).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace gateway {

// What /health and /knx/active report.
struct RuntimeStatus {
  bool ready = false;        // sockets are up and reading
  bool active = false;       // the server answers KNXnet/IP traffic
  int servicePort = 0;       // UDP port of the service socket, 0 before it exists
  std::string instanceName;  // the long name the server announces
  int clients = 0;           // open tunnelling and device management connections
  std::string error;         // last start or read error, "" when none
  // Frames that never reached a connected tool because it stopped acknowledging: given up
  // after three tries, or dropped beyond the queue limit. Each loss is also in the host log.
  std::uint64_t lostFrames = 0;
};

struct ServerOptions {
  bool autonomous = false;       // an exported executable: active from the start, other name
  std::string programPath;       // as the process was started (serial number input)
  long processId = 0;            // serial number input
};

// Receives one event record for the host's queue, without `id` (the host numbers it under
// its own lock). Called from the gateway's reader threads while no gateway lock is held.
using EventSink = std::function<void(nlohmann::json event)>;

class KnxIpServer {
 public:
  KnxIpServer(ServerOptions options, EventSink sink);
  ~KnxIpServer();
  KnxIpServer(const KnxIpServer&) = delete;
  KnxIpServer& operator=(const KnxIpServer&) = delete;

  // Opens the sockets, joins the multicast group and starts the reader and cleanup tasks.
  // Returns at once and never throws: a failure is kept as the status's error text.
  void start();

  // The active switch: inactive drops every connection and makes the server invisible.
  void setActive(bool active);

  // The page's device list (body of POST /devices); malformed bodies change nothing.
  void updateMetadata(std::string_view body);

  // One telegram of the simulated bus (body of POST /telegram), sent to every tunnel.
  void broadcastTelegram(std::string_view body);

  RuntimeStatus runtimeStatus() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gateway
