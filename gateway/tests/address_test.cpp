// Group and individual address texts as the page writes them.
#include <gtest/gtest.h>

#include "knx/address.h"

namespace {

// An empty wire means that the parser has to reject the text.
struct GroupCase {
  const char* text;
  std::optional<std::uint16_t> wire;
};

class GroupAddressTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupAddressTest, Parses) {
  // The quotes make blanks and tabs around the text visible in a failure message.
  EXPECT_EQ(knx::parseGroupAddress(GetParam().text), GetParam().wire) << '"' << GetParam().text << '"';
}

// Three levels pack into 5, 3 and 8 bits: 1/0/1 is 1 << 11 | 0 << 8 | 1 = 0x0801. Two levels use 5
// and 11 bits: 1/2047 is 0x0800 | 0x07FF = 0x0FFF. Blanks around the text and leading zeros are
// accepted, blanks or signs within it are not, and a number too long for an integer must be
// refused, not wrapped.
INSTANTIATE_TEST_SUITE_P(
    Texts, GroupAddressTest,
    ::testing::Values(GroupCase{"1/0/1", 0x0801}, GroupCase{" 31/7/255\t", 0xFFFF}, GroupCase{"0/0/0", 0x0000},
                      GroupCase{"1/0/01", 0x0801}, GroupCase{"1/2047", 0x0FFF}, GroupCase{"31/2047", 0xFFFF},
                      GroupCase{"32/0/0", std::nullopt}, GroupCase{"1/8/0", std::nullopt},
                      GroupCase{"1/0/256", std::nullopt}, GroupCase{"1/2048", std::nullopt},
                      GroupCase{"40/0/1", std::nullopt}, GroupCase{"1//1", std::nullopt},
                      GroupCase{"1/0/", std::nullopt}, GroupCase{"1", std::nullopt}, GroupCase{"", std::nullopt},
                      GroupCase{"1/0/1/2", std::nullopt}, GroupCase{"a/b/c", std::nullopt},
                      GroupCase{"+1/0/1", std::nullopt}, GroupCase{"1/0/-1", std::nullopt},
                      GroupCase{"1 /0/1", std::nullopt}, GroupCase{"99999999999999999999/0/0", std::nullopt}));

// 0x0FFF comes back as 1/7/255 although 1/2047 parses to it as well: the wire value does not
// record how many levels were written.
TEST(GroupAddressTest, FormatsThreeLevelWithoutLeadingZeros) {
  EXPECT_EQ(knx::formatGroupAddress(0x0801), "1/0/1");
  EXPECT_EQ(knx::formatGroupAddress(0xFFFF), "31/7/255");
  EXPECT_EQ(knx::formatGroupAddress(0x0FFF), "1/7/255");
}

struct IndividualCase {
  const char* text;
  std::optional<std::uint16_t> wire;
};

class IndividualAddressTest : public ::testing::TestWithParam<IndividualCase> {};

TEST_P(IndividualAddressTest, Parses) {
  EXPECT_EQ(knx::parseIndividualAddress(GetParam().text), GetParam().wire) << '"' << GetParam().text << '"';
}

// Area and line take 4 bits each and the device 8: 1.1.250 is 1 << 12 | 1 << 8 | 250 = 0x11FA. A
// leading zero does not mean octal, so 010 is ten (0x0A).
INSTANTIATE_TEST_SUITE_P(
    Texts, IndividualAddressTest,
    ::testing::Values(IndividualCase{"1.1.250", 0x11FA}, IndividualCase{" 15.15.255 ", 0xFFFF},
                      IndividualCase{"0.0.0", 0x0000}, IndividualCase{"01.1.010", 0x110A},
                      IndividualCase{"16.0.0", std::nullopt}, IndividualCase{"1.16.0", std::nullopt},
                      IndividualCase{"1.1.256", std::nullopt}, IndividualCase{"1.1", std::nullopt},
                      IndividualCase{"1.1.1.1", std::nullopt}, IndividualCase{"1/1/1", std::nullopt},
                      IndividualCase{"", std::nullopt}, IndividualCase{"a.b.c", std::nullopt}));

TEST(IndividualAddressTest, Formats) {
  EXPECT_EQ(knx::formatIndividualAddress(0x11FA), "1.1.250");
  EXPECT_EQ(knx::formatIndividualAddress(0xFFFF), "15.15.255");
}

}  // namespace
