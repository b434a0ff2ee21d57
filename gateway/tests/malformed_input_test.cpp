// Random, cut and corrupted datagrams fed to the dispatcher never crash it and never make it
// answer anywhere but loopback; afterwards it still works.
#include <gtest/gtest.h>

#include <random>

#include "support/core_fixture.h"

namespace {

using namespace testing_support;

class MalformedInputTest : public CoreTest {
 protected:
  // A valid request and the offsets of the HPAIs in it, which corruption leaves alone so that
  // every endpoint stays on loopback.
  struct Request {
    Bytes datagram;
    std::vector<std::size_t> hpaiOffsets;
  };

  // Valid requests of every service the server handles, the base for cutting and corrupting.
  std::vector<Request> validRequests(std::uint8_t channel, std::uint8_t managementChannel) {
    const auto tool = toolEndpoint(40000);
    return {
        {datagram(knxnetip::SEARCH_REQUEST, hpai(tool)), {6}},
        {datagram(knxnetip::SEARCH_REQUEST_EXT, hpai(tool)), {6}},
        {datagram(knxnetip::DESCRIPTION_REQUEST, hpai(tool)), {6}},
        {connectRequest(tool, tool, tunnelCri()), {6, 14}},
        {connectRequest(tool, tool, tunnelCriFor(0x11F9)), {6, 14}},
        {connectRequest(tool, tool, deviceManagementCri()), {6, 14}},
        {datagram(knxnetip::CONNECTIONSTATE_REQUEST, concat({bytes({channel, 0}), hpai(tool)})), {8}},
        {tunnellingRequest(channel, 0, groupWriteRequest(0x0801, bytes({0x00, 0x80, 0x0C, 0x33}))), {}},
        {tunnellingRequest(channel, 1, bytes({0x11, 0x03, 0x01, 0x02, 0x03, 0xBC, 0xE0, 0, 0, 8, 1, 1, 0, 0x81})), {}},
        {tunnellingAck(channel, 0), {}},
        {deviceConfigurationRequest(managementChannel, 0, bytes({0xFC, 0, 0x0B, 1, 76, 0x10, 1})), {}},
        {deviceConfigurationRequest(managementChannel, 1, bytes({0xF6, 0, 0, 1, 54, 0x10, 1, 1})), {}},
        {deviceConfigurationAck(managementChannel, 0), {}},
        {datagram(knxnetip::DISCONNECT_REQUEST, concat({bytes({channel, 0}), hpai(tool)})), {8}},
    };
  }

  // Keeps the declared total length in step with the datagram, so the body is parsed.
  static Bytes withLengthFixed(Bytes datagram) {
    if (datagram.size() >= 6) {
      datagram[4] = std::uint8_t(datagram.size() >> 8);
      datagram[5] = std::uint8_t(datagram.size());
    }
    return datagram;
  }

  void expectOnlyLoopbackReplies() {
    for (const auto& datagram : sender_.take()) {
      ASSERT_EQ(datagram.to.address >> 24, 127u) << "a reply left loopback";
    }
  }
};

TEST_F(MalformedInputTest, CutAndCorruptedDatagramsAreHandledSafely) {
  std::mt19937 random(20240601);
  const auto tool = toolEndpoint(40000);
  core_->updateMetadata(R"({"groups":[{"ga":"1/0/1","dpt":"9.001"}]})");
  const std::uint8_t channel = connectTunnel(tool);
  const std::uint8_t managementChannel = connect(tool, deviceManagementCri())[0];
  const auto requests = validRequests(channel, managementChannel);

  for (const auto& request : requests) {
    for (std::size_t size = 0; size < request.datagram.size(); ++size) {
      const Bytes cut(request.datagram.begin(), request.datagram.begin() + std::ptrdiff_t(size));
      feed(tool, cut);
      feed(tool, withLengthFixed(cut));
    }
  }
  for (int round = 0; round < 3000; ++round) {
    const Request& request = requests[random() % requests.size()];
    Bytes datagram = request.datagram;
    const int flips = 1 + int(random() % 4);
    for (int i = 0; i < flips; ++i) {
      const std::size_t at = 6 + random() % (datagram.size() - 6);
      bool inHpai = false;
      for (const std::size_t offset : request.hpaiOffsets) inHpai = inHpai || (at >= offset && at < offset + 8);
      if (!inHpai) datagram[at] = std::uint8_t(random());
    }
    if (random() % 4 == 0) datagram.resize(datagram.size() + random() % 8, std::uint8_t(random()));
    feed(tool, withLengthFixed(datagram));
    if (round % 100 == 0) expectOnlyLoopbackReplies();
  }
  for (int round = 0; round < 2000; ++round) {
    Bytes noise(random() % 64);
    for (auto& byte : noise) byte = std::uint8_t(random());
    if (noise.size() >= 2 && round % 2 == 0) {
      noise[0] = 0x06;
      noise[1] = 0x10;
    }
    // Noise that would be read as a search or connect names random endpoints: leave it out.
    if (noise.size() >= 4 && noise[2] == 0x02 && (noise[3] == 0x01 || noise[3] == 0x0B || noise[3] == 0x05)) continue;
    feed(tool, withLengthFixed(noise));
  }
  expectOnlyLoopbackReplies();

  // Still serving.
  feed(tool, datagram(knxnetip::DESCRIPTION_REQUEST, hpai(0, 0)));
  const auto sent = sender_.take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().serviceType(), knxnetip::DESCRIPTION_RESPONSE);
}

TEST_F(MalformedInputTest, MalformedPageInputIsIgnored) {
  connectTunnel(toolEndpoint(40000));
  for (const char* body : {"", "\xFF\xFE", "{\"ga\":\"1/0/1\",\"value\":", "[[[[[[[[[[[[[[[[[[[[", "{\"ga\":{}}",
                           "{\"ga\":\"1/0/1\",\"hopCount\":1e400}", "{\"devices\":[{\"type\":\"ipInterface\",\"ia\":[]}]}"}) {
    core_->broadcastTelegram(body);
    core_->updateMetadata(body);
  }
  EXPECT_TRUE(clock_.settle(0));
  EXPECT_EQ(core_->interfaceAddress(), 0x11FA);
}

}  // namespace
