/*
 * Runs two UDP sockets, each on its own io_context with one thread, so the handlers of one socket
 * never overlap, while those of different sockets can run at the same time. The calls go in the
 * order open, startReading, stop. Each read arms the next one once its datagram has been handled.
 * Sends from other threads are posted to the socket's thread, and stop joins both threads before
 * it closes the sockets.
 */
#include "server/udp_transport.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include "knxnetip/frame.h"

namespace server {

namespace asio = boost::asio;
using asio::ip::udp;
using boost::system::error_code;

namespace {

constexpr int kSocketBufferSize = 1 << 20;
const asio::ip::address_v4 kKnxMulticastGroup = asio::ip::make_address_v4("224.0.23.12");

// Errors after which the socket can go on reading: a datagram too long for the buffer (which
// Windows reports as an error instead of cutting it), and the ICMP "port unreachable" that
// Windows reports on the next read after a send to a tool that has gone away.
bool isTransientReadError(const error_code& ec) {
  return ec == asio::error::message_size || ec == asio::error::connection_reset ||
         ec == asio::error::connection_refused;
}

// One socket with the thread that runs all of its operations.
struct SocketThread {
  SocketThread(SocketId id) : id(id) {}
  const SocketId id;
  asio::io_context io{1};
  udp::socket socket{io};
  // Keeps io.run() from returning while no read is pending, so posted sends still go out after
  // reading has failed for good.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  // The pending read writes into buffer and sender, so only one read may be armed per socket at a
  // time.
  std::array<std::uint8_t, knxnetip::kMaxDatagramSize> buffer{};
  udp::endpoint sender;
  // Atomic because localPort() reads it without a lock from whatever thread calls it; 0 while the
  // socket is not open.
  std::atomic<std::uint16_t> port{0};
  std::thread thread;
};

}  // namespace

struct UdpTransport::Impl {
  SocketThread discovery{SocketId::discovery};
  SocketThread service{SocketId::service};
  DatagramHandler onDatagram;
  ReadErrorHandler onReadError;
  // Guards reading and stopped, and makes startReading and stop exclude each other.
  std::mutex lifecycle;
  bool reading = false;
  bool stopped = false;

  SocketThread& socketFor(SocketId id) { return id == SocketId::discovery ? discovery : service; }

  void closeBoth() {
    error_code ignored;
    discovery.socket.close(ignored);
    service.socket.close(ignored);
    discovery.port = 0;
    service.port = 0;
  }

  // The next read is armed only after onDatagram returns, so the span it gets is valid just for
  // the call: a handler that needs the bytes later has to copy them. A slow handler also delays
  // the queued sends of that socket.
  void armRead(SocketThread& s) {
    s.socket.async_receive_from(asio::buffer(s.buffer), s.sender, [this, &s](const error_code& ec, std::size_t size) {
      if (ec == asio::error::operation_aborted) return;
      // Returning without arming again ends the reads of this socket. A transient error instead
      // skips the delivery below and goes on to the next read.
      if (ec && !isTransientReadError(ec)) {
        onReadError(s.id, ec.message());
        return;
      }
      if (!ec && s.sender.address().is_v4()) {
        const knxnetip::Ipv4Endpoint from{s.sender.address().to_v4().to_uint(), s.sender.port()};
        onDatagram(s.id, from, std::span<const std::uint8_t>(s.buffer.data(), size));
      }
      armRead(s);
    });
  }
};

UdpTransport::UdpTransport() : impl_(std::make_unique<Impl>()) {}

UdpTransport::~UdpTransport() { stop(); }

std::optional<std::string> UdpTransport::open(const std::vector<std::uint32_t>& multicastInterfaces,
                                              std::uint16_t discoveryPort) {
  Impl& s = *impl_;
  error_code ec;
  auto& discovery = s.discovery.socket;
  discovery.open(udp::v4(), ec);
  // Address reuse has to be set before the bind to have an effect on it. Each step runs only if
  // the one before succeeded, so ec still holds the first error for the message.
  if (!ec) discovery.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) discovery.bind(udp::endpoint(asio::ip::address_v4::any(), discoveryPort), ec);
  if (ec) {
    s.closeBoth();
    return "KNXnet/IP discovery: " + ec.message();
  }

  auto& service = s.service.socket;
  service.open(udp::v4(), ec);
  // Port 0 lets the system pick a free port, which is read back with local_endpoint further down.
  if (!ec) service.bind(udp::endpoint(asio::ip::address_v4::any(), 0), ec);
  if (ec) {
    s.closeBoth();
    return "KNXnet/IP service: " + ec.message();
  }

  int joined = 0;
  for (const std::uint32_t address : multicastInterfaces) {
    discovery.set_option(asio::ip::multicast::join_group(kKnxMulticastGroup, asio::ip::address_v4(address)), ec);
    // A failed join is merely not counted, as one working interface is enough; the default
    // interface is tried only when the count stays 0.
    if (!ec) ++joined;
  }
  if (joined == 0) {
    discovery.set_option(asio::ip::multicast::join_group(kKnxMulticastGroup, asio::ip::address_v4::any()), ec);
    if (ec) {
      s.closeBoth();
      return "KNXnet/IP: cannot join 224.0.23.12 on any active IPv4 interface";
    }
  }

  for (auto* socket : {&discovery, &service}) {
    error_code ignored;  // the system's default buffers still work, only smaller
    socket->set_option(asio::socket_base::receive_buffer_size(kSocketBufferSize), ignored);
    socket->set_option(asio::socket_base::send_buffer_size(kSocketBufferSize), ignored);
  }

  for (auto* thread : {&s.discovery, &s.service}) {
    error_code portError;
    const auto local = thread->socket.local_endpoint(portError);
    thread->port = portError ? 0 : local.port();
  }
  return std::nullopt;
}

void UdpTransport::startReading(DatagramHandler onDatagram, ReadErrorHandler onReadError) {
  Impl& s = *impl_;
  std::lock_guard lock(s.lifecycle);
  if (s.reading || s.stopped) return;
  s.reading = true;
  // The handlers are stored before the threads start, so the readers can use them without a lock.
  s.onDatagram = std::move(onDatagram);
  s.onReadError = std::move(onReadError);
  for (auto* thread : {&s.discovery, &s.service}) {
    s.armRead(*thread);
    thread->thread = std::thread([thread] { thread->io.run(); });
  }
}

// Must not be called from a datagram or read error handler, as it would then join its own thread.
void UdpTransport::stop() {
  Impl& s = *impl_;
  std::lock_guard lock(s.lifecycle);
  if (s.stopped) return;
  s.stopped = true;
  for (auto* thread : {&s.discovery, &s.service}) {
    thread->work.reset();
    thread->io.stop();
    if (thread->thread.joinable()) thread->thread.join();
  }
  // Closing comes after the joins, when no reader can still be using the sockets.
  s.closeBoth();
}

void UdpTransport::send(SocketId via, const knxnetip::Ipv4Endpoint& to, std::vector<std::uint8_t> datagram) {
  SocketThread& s = impl_->socketFor(via);
  const udp::endpoint destination(asio::ip::address_v4(to.address), to.port);
  // A reply from the reader itself goes out at once, so that it precedes anything that tasks
  // started by the same request send (the acknowledgement before the confirmation); everything
  // else joins the socket thread's queue.
  if (s.io.get_executor().running_in_this_thread()) {
    error_code ignored;
    s.socket.send_to(asio::buffer(datagram), destination, 0, ignored);
    return;
  }
  // The lambda owns the datagram, so the bytes live until the socket's thread sends them. Send
  // errors are ignored, as if the datagram had been lost on the way.
  asio::post(s.io, [&s, destination, datagram = std::move(datagram)] {
    error_code ignored;
    s.socket.send_to(asio::buffer(datagram), destination, 0, ignored);
  });
}

std::uint16_t UdpTransport::localPort(SocketId via) const { return impl_->socketFor(via).port; }

}  // namespace server
