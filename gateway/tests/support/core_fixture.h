// A ServerCore on a fake clock and a recording sender, started and active, with helpers to
// connect tools and exchange frames with it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/server_core.h"
#include "support/fake_clock.h"
#include "support/frames.h"
#include "support/recording_sender.h"

namespace testing_support {

inline const server::SerialNumber kTestSerial{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
inline const std::string kRunInstanceName = "KNX Brevanta Medro Falkinuse Run";

// A tool on the loopback address; each gets its own port.
inline knxnetip::Ipv4Endpoint toolEndpoint(std::uint16_t port) { return {kLoopback, port}; }

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    core_ = std::make_unique<server::ServerCore>(server::CoreServices{
        sender_, clock_, [this] { return interfaces_; },
        [this](nlohmann::json event) {
          std::lock_guard lock(eventsMu_);
          events_.push_back(std::move(event));
        },
        [this](const std::string& line) {
          std::lock_guard lock(eventsMu_);
          logLines_.push_back(line);
        }});
    core_->markStarted(kFakeServicePort, kTestSerial, kRunInstanceName, true);
  }

  void feed(const knxnetip::Ipv4Endpoint& from, const Bytes& datagram,
            server::SocketId via = server::SocketId::service) {
    core_->handleDatagram(via, from, datagram);
  }

  // Connects a tunnel (or, with another CRI, any connection) and returns the CONNECT_RESPONSE
  // body; the datagrams sent so far are consumed.
  Bytes connect(const knxnetip::Ipv4Endpoint& tool, const Bytes& cri = tunnelCri(),
                server::SocketId via = server::SocketId::service) {
    sender_.take();
    feed(tool, connectRequest(tool, tool, cri), via);
    auto sent = sender_.take();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return {};
    EXPECT_EQ(sent[0].serviceType(), knxnetip::CONNECT_RESPONSE);
    return sent[0].body();
  }

  // Connects a tunnel that must be accepted; returns its channel.
  std::uint8_t connectTunnel(const knxnetip::Ipv4Endpoint& tool, const Bytes& cri = tunnelCri()) {
    const Bytes body = connect(tool, cri);
    EXPECT_GE(body.size(), 2u);
    if (body.size() < 2) return 0;
    EXPECT_EQ(body[1], knxnetip::E_NO_ERROR);
    return body[0];
  }

  std::vector<nlohmann::json> events() {
    std::lock_guard lock(eventsMu_);
    return events_;
  }

  // The lines the core wrote to the host log.
  std::vector<std::string> logLines() {
    std::lock_guard lock(eventsMu_);
    return logLines_;
  }

  FakeClock clock_;
  RecordingSender sender_;
  std::vector<platform::InterfaceAddress> interfaces_;
  std::mutex eventsMu_;
  std::vector<nlohmann::json> events_;
  std::vector<std::string> logLines_;
  std::unique_ptr<server::ServerCore> core_;
};

}  // namespace testing_support
