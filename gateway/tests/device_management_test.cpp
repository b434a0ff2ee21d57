// The interface's properties as a device management connection reads and writes them.
#include <gtest/gtest.h>

#include "server/device_management.h"
#include "support/core_fixture.h"

namespace {

using namespace testing_support;

server::InterfaceProperties interfaceAt(knx::IndividualAddress address) {
  server::InterfaceProperties properties;
  properties.individualAddress = address;
  for (int device = 241; device <= 254; ++device) {
    if ((address & 0xFF) != device) properties.tunnelAddressPool.push_back(knx::IndividualAddress((address & 0xFF00) | device));
  }
  properties.currentIpAddress = 0xC0A80114;  // 192.168.1.20
  properties.friendlyName = "KNX Brevanta Medro Falkinuse Run";
  return properties;
}

// M_PropRead.req: object type, instance, property, elements << 4 | start >> 8, start & 0xFF.
Bytes read(int objectType, int instance, int property, int elements, int start) {
  return bytes({0xFC, objectType >> 8, objectType & 0xFF, instance, property, (elements << 4) | (start >> 8), start & 0xFF});
}

struct PropertyCase {
  const char* what;
  Bytes request;
  Bytes confirmation;
};

class PropertyTest : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyTest, Answers) {
  const auto answer = server::answerPropertyRequest(GetParam().request, interfaceAt(0x1105));
  ASSERT_TRUE(answer) << GetParam().what;
  EXPECT_EQ(answer->confirmation, GetParam().confirmation) << GetParam().what;
}

const Bytes kNameBytes = [] {
  const std::string name = "KNX Brevanta Medro Falkinuse Run";
  Bytes out(name.begin(), name.end());
  out.push_back(0);
  return out;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, PropertyTest,
    ::testing::Values(
        PropertyCase{"device object type", read(0x0000, 1, 1, 1, 1), bytes({0xFB, 0, 0, 1, 1, 0x10, 1, 0x00, 0x00})},
        PropertyCase{"programming mode off", read(0x0000, 1, 54, 1, 1), bytes({0xFB, 0, 0, 1, 54, 0x10, 1, 0x00})},
        PropertyCase{"object list", read(0x0000, 1, 71, 3, 1),
                     bytes({0xFB, 0, 0, 1, 71, 0x30, 1, 0x00, 0x00, 0x00, 0x08, 0x00, 0x0B})},
        PropertyCase{"object list count", read(0x0000, 1, 71, 1, 0), bytes({0xFB, 0, 0, 1, 71, 0x10, 0, 0x00, 0x03})},
        PropertyCase{"object list third element", read(0x0000, 1, 71, 1, 3),
                     bytes({0xFB, 0, 0, 1, 71, 0x10, 3, 0x00, 0x0B})},
        PropertyCase{"parameter object type", read(0x000B, 1, 1, 1, 1), bytes({0xFB, 0, 0x0B, 1, 1, 0x10, 1, 0x00, 0x0B})},
        PropertyCase{"individual address", read(0x000B, 1, 52, 1, 1), bytes({0xFB, 0, 0x0B, 1, 52, 0x10, 1, 0x11, 0x05})},
        PropertyCase{"additional addresses count", read(0x000B, 1, 53, 1, 0),
                     bytes({0xFB, 0, 0x0B, 1, 53, 0x10, 0, 0x00, 0x08})},
        PropertyCase{"additional addresses", read(0x000B, 1, 53, 8, 1),
                     bytes({0xFB, 0, 0x0B, 1, 53, 0x80, 1, 0x11, 0xF1, 0x11, 0xF2, 0x11, 0xF3, 0x11, 0xF4, 0x11, 0xF5,
                            0x11, 0xF6, 0x11, 0xF7, 0x11, 0xF8})},
        PropertyCase{"additional addresses 7-8", read(0x000B, 1, 53, 2, 7),
                     bytes({0xFB, 0, 0x0B, 1, 53, 0x20, 7, 0x11, 0xF7, 0x11, 0xF8})},
        PropertyCase{"ninth additional address", read(0x000B, 1, 53, 1, 9), bytes({0xFB, 0, 0x0B, 1, 53, 0x00, 9, 0x06})},
        PropertyCase{"IP address first octet", read(0x000B, 1, 57, 1, 1), bytes({0xFB, 0, 0x0B, 1, 57, 0x10, 1, 192})},
        PropertyCase{"IP address", read(0x000B, 1, 57, 4, 1), bytes({0xFB, 0, 0x0B, 1, 57, 0x40, 1, 192, 168, 1, 20})},
        PropertyCase{"IP address count", read(0x000B, 1, 57, 1, 0), bytes({0xFB, 0, 0x0B, 1, 57, 0x10, 0, 0x00, 0x04})},
        PropertyCase{"name length", read(0x000B, 1, 76, 1, 0), bytes({0xFB, 0, 0x0B, 1, 76, 0x10, 0, 0x00, 33})},
        PropertyCase{"name in full", read(0x000B, 1, 76, 15, 1),
                     concat({bytes({0xFB, 0, 0x0B, 1, 76, 0xF0, 1}), Bytes(kNameBytes.begin(), kNameBytes.begin() + 15)})},
        PropertyCase{"name tail", read(0x000B, 1, 76, 3, 31), bytes({0xFB, 0, 0x0B, 1, 76, 0x30, 31, 'u', 'n', 0})},
        PropertyCase{"12-bit start index", read(0x000B, 1, 76, 1, 0x101), bytes({0xFB, 0, 0x0B, 1, 76, 0x01, 0x01, 0x06})},
        PropertyCase{"name beyond its end", read(0x000B, 1, 76, 2, 33), bytes({0xFB, 0, 0x0B, 1, 76, 0x00, 33, 0x06})},
        PropertyCase{"start 0 with 2 elements", read(0x000B, 1, 52, 2, 0), bytes({0xFB, 0, 0x0B, 1, 52, 0x00, 0, 0x06})},
        PropertyCase{"no elements", read(0x000B, 1, 52, 0, 1), bytes({0xFB, 0, 0x0B, 1, 52, 0x00, 1, 0x06})},
        PropertyCase{"instance 2", read(0x000B, 2, 52, 1, 1), bytes({0xFB, 0, 0x0B, 2, 52, 0x00, 1, 0x06})},
        PropertyCase{"cEMI server object", read(0x0008, 1, 1, 1, 1), bytes({0xFB, 0, 0x08, 1, 1, 0x00, 1, 0x06})},
        PropertyCase{"unknown property", read(0x0000, 1, 11, 1, 1), bytes({0xFB, 0, 0, 1, 11, 0x00, 1, 0x06})},
        PropertyCase{"programming mode on", bytes({0xF6, 0, 0, 1, 54, 0x10, 1, 0x01}),
                     bytes({0xF5, 0, 0, 1, 54, 0x10, 1, 0x01})},
        PropertyCase{"programming mode off by bit 0", bytes({0xF6, 0, 0, 1, 54, 0x10, 1, 0xFE}),
                     bytes({0xF5, 0, 0, 1, 54, 0x10, 1, 0x00})},
        PropertyCase{"write with extra byte", bytes({0xF6, 0, 0, 1, 54, 0x10, 1, 0x01, 0x00}),
                     bytes({0xF5, 0, 0, 1, 54, 0x00, 1, 0x06})},
        PropertyCase{"write to the address", bytes({0xF6, 0, 0x0B, 1, 52, 0x10, 1, 0x12, 0x01}),
                     bytes({0xF5, 0, 0x0B, 1, 52, 0x00, 1, 0x06})}));

TEST(PropertyTest, OnlyThePropertyServicesAreAnswered) {
  for (const Bytes& frame : {bytes({0xF1}), bytes({0xF8, 0, 0, 1, 1, 0x10}), bytes({0xFC, 0, 0, 1, 1, 0x10}),
                             bytes({0x11, 0, 0xBC, 0xE0, 0, 0, 8, 1, 1, 0, 0x81}), bytes({0xFB, 0, 0, 1, 1, 0x10, 1, 0, 0})}) {
    EXPECT_FALSE(server::answerPropertyRequest(frame, interfaceAt(0x11FA)));
  }
}

TEST(PropertyTest, ProgrammingModeWriteReportsTheNewMode) {
  const auto on = server::answerPropertyRequest(bytes({0xF6, 0, 0, 1, 54, 0x10, 1, 0x01}), interfaceAt(0x11FA));
  ASSERT_TRUE(on);
  EXPECT_EQ(on->newProgrammingMode, std::optional<bool>(true));
  const auto refused = server::answerPropertyRequest(bytes({0xF6, 0, 0, 2, 54, 0x10, 1, 0x01}), interfaceAt(0x11FA));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->newProgrammingMode);
}

class DeviceManagementTest : public CoreTest {};

TEST_F(DeviceManagementTest, ConnectionReadsWritesAndGetsAcknowledgedConfirmations) {
  const auto tool = toolEndpoint(40000);
  core_->updateMetadata(R"({"devices":[{"type":"ipInterface","ia":"1.1.5"},{"type":"pushButton","ia":"1.1.241"}]})");
  const std::uint8_t channel = connect(tool, deviceManagementCri())[0];

  const auto exchange = [&](std::uint8_t sequence, const Bytes& request) -> Bytes {
    const std::size_t before = sender_.count();
    feed(tool, deviceConfigurationRequest(channel, sequence, request));
    if (!sender_.waitForCount(before + 2) || !clock_.settle(1)) return {};
    const auto sent = sender_.sent();
    EXPECT_EQ(sent[before].serviceType(), knxnetip::DEVICE_CONFIGURATION_ACK);
    EXPECT_EQ(sent[before].body(), bytes({0x04, channel, sequence, 0x00}));
    const auto& confirmation = sent[before + 1];
    EXPECT_EQ(confirmation.serviceType(), knxnetip::DEVICE_CONFIGURATION_REQUEST);
    EXPECT_EQ(confirmation.to, tool);
    EXPECT_EQ(confirmation.bytes[8], sequence);  // our own counter runs in step here
    feed(tool, deviceConfigurationAck(channel, confirmation.bytes[8]));
    EXPECT_TRUE(clock_.settle(0));
    return Bytes(confirmation.bytes.begin() + 10, confirmation.bytes.end());
  };
  sender_.take();
  EXPECT_EQ(exchange(0, read(0x000B, 1, 52, 1, 1)), bytes({0xFB, 0, 0x0B, 1, 52, 0x10, 1, 0x11, 0x05}));
  EXPECT_EQ(exchange(1, read(0x000B, 1, 53, 1, 1)), bytes({0xFB, 0, 0x0B, 1, 53, 0x10, 1, 0x11, 0xF2}));
  EXPECT_EQ(exchange(2, read(0x000B, 1, 57, 4, 1)), bytes({0xFB, 0, 0x0B, 1, 57, 0x40, 1, 127, 0, 0, 1}));
  EXPECT_EQ(exchange(3, bytes({0xF6, 0, 0, 1, 54, 0x10, 1, 0x01})), bytes({0xF5, 0, 0, 1, 54, 0x10, 1, 0x01}));
  EXPECT_EQ(exchange(4, read(0x0000, 1, 54, 1, 1)), bytes({0xFB, 0, 0, 1, 54, 0x10, 1, 0x01}));
  EXPECT_EQ(exchange(5, bytes({0xF6, 0, 0x0B, 1, 52, 0x10, 1, 0x12, 0x01})), bytes({0xF5, 0, 0x0B, 1, 52, 0x00, 1, 0x06}));
  EXPECT_EQ(exchange(6, read(0x000B, 1, 52, 1, 1)), bytes({0xFB, 0, 0x0B, 1, 52, 0x10, 1, 0x11, 0x05}));
  // The programming mode survives the connection and deactivation; it never shows in the DIB.
  core_->setActive(false);
  core_->setActive(true);
  sender_.take();
  feed(tool, datagram(knxnetip::DESCRIPTION_REQUEST, hpai(0, 0)));
  EXPECT_EQ(sender_.take().at(0).bytes[6 + 3], 0x00);
  const std::uint8_t again = connect(tool, deviceManagementCri())[0];
  feed(tool, deviceConfigurationRequest(again, 0, read(0x0000, 1, 54, 1, 1)));
  ASSERT_TRUE(sender_.waitForCount(2));
  EXPECT_EQ(sender_.sent()[1].bytes.back(), 0x01);
}

TEST_F(DeviceManagementTest, ResetAndFunctionPropertiesGetOnlyTheAcknowledgement) {
  const auto tool = toolEndpoint(40000);
  const std::uint8_t channel = connect(tool, deviceManagementCri())[0];
  feed(tool, deviceConfigurationRequest(channel, 0, bytes({0xF1})));                       // M_Reset.req
  feed(tool, deviceConfigurationRequest(channel, 1, bytes({0xF8, 0, 0, 1, 54, 0, 0})));    // M_FuncPropCommand.req
  ASSERT_TRUE(clock_.settle(0));
  const auto sent = sender_.take();
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& datagram : sent) EXPECT_EQ(datagram.serviceType(), knxnetip::DEVICE_CONFIGURATION_ACK);
}

}  // namespace
