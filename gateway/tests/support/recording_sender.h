// A DatagramSender that keeps every datagram, for tests of the protocol logic without sockets.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "server/transport.h"

namespace testing_support {

inline constexpr std::uint16_t kFakeServicePort = 50123;

struct SentDatagram {
  server::SocketId via;
  knxnetip::Ipv4Endpoint to;
  std::vector<std::uint8_t> bytes;
  std::uint16_t serviceType() const { return std::uint16_t((bytes[2] << 8) | bytes[3]); }
  std::vector<std::uint8_t> body() const { return {bytes.begin() + 6, bytes.end()}; }
};

class RecordingSender final : public server::DatagramSender {
 public:
  void send(server::SocketId via, const knxnetip::Ipv4Endpoint& to, std::vector<std::uint8_t> datagram) override {
    {
      std::lock_guard lock(mu_);
      sent_.push_back({via, to, std::move(datagram)});
    }
    changed_.notify_all();
  }
  std::uint16_t localPort(server::SocketId via) const override {
    return via == server::SocketId::discovery ? server::kKnxnetIpPort : kFakeServicePort;
  }

  std::vector<SentDatagram> sent() const {
    std::lock_guard lock(mu_);
    return sent_;
  }
  std::size_t count() const {
    std::lock_guard lock(mu_);
    return sent_.size();
  }
  // Removes and returns everything sent so far.
  std::vector<SentDatagram> take() {
    std::lock_guard lock(mu_);
    return std::exchange(sent_, {});
  }
  // Waits (real time, bounded) until at least `n` datagrams have been sent.
  bool waitForCount(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, [&] { return sent_.size() >= n; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<SentDatagram> sent_;
};

}  // namespace testing_support
