// The production server: the protocol core on the steady clock, two UDP sockets, and the
// cleanup task. Lost frames are reported on stderr, the host's log.
#include "gateway/knx_ip_server.h"

#include <iostream>
#include <mutex>

#include "platform/platform.h"
#include "server/clock.h"
#include "server/identity.h"
#include "server/periodic_task.h"
#include "server/server_core.h"
#include "server/udp_transport.h"

namespace gateway {

// Member order matters: core is built from transport and clock, and cleanup uses clock and core,
// so each is declared after what it needs and destroyed before it.
struct KnxIpServer::Impl {
  Impl(ServerOptions options, EventSink sink)
      : options(std::move(options)),
        core({transport, clock, [] { return platform::ipv4InterfaceAddresses(); }, std::move(sink),
              [](const std::string& line) { std::cerr << line << std::endl; }}),
        cleanup(clock, server::kCleanupPeriod, [this] { core.removeSilentClients(); }) {}

  // The cleanup stops first so that it no longer calls into the core during shutdown. All members
  // still exist while this body runs, so a datagram arriving before transport.stop() still reaches
  // a live core.
  ~Impl() {
    cleanup.stop();
    core.shutdown();
    clock.stop();  // no acknowledgement time-out runs once the core is gone
    transport.stop();
  }

  void start() {
    const auto failure =
        transport.open(server::multicastInterfaceAddresses(platform::ipv4InterfaceAddresses()));
    // After a failed open neither reading nor cleanup starts; the core only records the error.
    if (failure) {
      core.markFailed(*failure);
      return;
    }
    // Asked after open(), because the port goes into both the core and the serial number.
    const std::uint16_t servicePort = transport.localPort(server::SocketId::service);
    core.markStarted(servicePort,
                     server::serialNumberFor(options.programPath, options.processId, servicePort),
                     server::instanceNameFor(options.autonomous), options.autonomous);
    // Follows markStarted(), so the first datagram finds the core with its port and identity set.
    transport.startReading(
        [this](server::SocketId via, const knxnetip::Ipv4Endpoint& from, std::span<const std::uint8_t> datagram) {
          core.handleDatagram(via, from, datagram);
        },
        [this](server::SocketId, const std::string& errorText) { core.markFailed(errorText); });
    cleanup.start();
  }

  const ServerOptions options;
  server::SteadyClock clock;
  server::UdpTransport transport;
  server::ServerCore core;
  server::PeriodicTask cleanup;
  std::once_flag started;
};

KnxIpServer::KnxIpServer(ServerOptions options, EventSink sink)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(sink))) {}

KnxIpServer::~KnxIpServer() = default;

void KnxIpServer::start() {
  // Concurrent callers wait for the first one to finish. A start that ends in markFailed() returns
  // normally and so counts as done: later calls do not try again.
  std::call_once(impl_->started, [this] { impl_->start(); });
}

void KnxIpServer::setActive(bool active) { impl_->core.setActive(active); }

void KnxIpServer::updateMetadata(std::string_view body) { impl_->core.updateMetadata(body); }

void KnxIpServer::broadcastTelegram(std::string_view body) { impl_->core.broadcastTelegram(body); }

RuntimeStatus KnxIpServer::runtimeStatus() const { return impl_->core.runtimeStatus(); }

}  // namespace gateway
