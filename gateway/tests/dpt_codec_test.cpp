// The datapoint value codec against known TPDU bytes, including the single rounding of the
// 2-byte float and its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "knx/dpt_codec.h"
#include "support/frames.h"

namespace {

using nlohmann::json;
using testing_support::Bytes;
using testing_support::bytes;
namespace dpt = knx::dpt;

// Checks the codec in both directions with value-parameterised gtest suites, where each table of
// cases feeds one short test body. JSON values go through encodeTpdu and are compared byte for
// byte; TPDUs go through decodeTpdu and are compared by value and by the kind of number returned.
// The 2-byte float and the reading of numbers from JSON have suites of their own, and the last
// test chains both directions.
struct EncodeCase {
  const char* service;
  const char* dpt;
  // Held as JSON so that a row can give a number, a text or a boolean, which tests the conversion
  // together with the encoding.
  json value;
  // The second byte carries the service in its top two bits: 0x00 for read, 0x40 for response,
  // 0x80 for write. Types 1 and 3 put their value in its low bits, while the other types here
  // append whole bytes, high byte first.
  Bytes tpdu;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, GivesKnownTpdu) {
  const auto& c = GetParam();
  EXPECT_EQ(dpt::encodeTpdu(c.service, c.dpt, c.value), c.tpdu) << c.service << " " << c.dpt << " " << c.value;
}

// Finite numbers too large for an integer type wrap instead of being refused: 300 keeps its low
// byte 0x2C, and 70000 - 65536 = 4464 gives 0x1170. Infinity leaves no such remainder, so the text
// 1e999 ends at 0xFFFF for 7.001 but stays infinity for 14.056. For 1.001 the value is not
// truncated first, which is why -0.5 sends 1. An empty type is encoded in one byte, and a read
// drops the value.
INSTANTIATE_TEST_SUITE_P(
    Values, EncodeTest,
    ::testing::Values(
        EncodeCase{"write", "1.001", 1, bytes({0x00, 0x81})},
        EncodeCase{"write", "1.001", 0, bytes({0x00, 0x80})},
        EncodeCase{"write", "1.001", true, bytes({0x00, 0x80})},  // true is not a number: 0
        EncodeCase{"write", "1.001", "1", bytes({0x00, 0x81})},
        EncodeCase{"write", "1.001", -0.5, bytes({0x00, 0x81})},
        EncodeCase{"read", "1.001", 1, bytes({0x00, 0x00})},
        EncodeCase{"read", "9.001", 21.5, bytes({0x00, 0x00})},
        EncodeCase{"response", "1.001", 1, bytes({0x00, 0x41})},
        EncodeCase{"", "1.001", 1, bytes({0x00, 0x81})},        // any other service text writes
        EncodeCase{"Read", "1.001", 1, bytes({0x00, 0x81})},
        EncodeCase{"write", "3.007", 9, bytes({0x00, 0x89})},
        EncodeCase{"write", "3.007", 25, bytes({0x00, 0x89})},  // modulo 16
        EncodeCase{"write", "3.007", -1, bytes({0x00, 0x8F})},
        EncodeCase{"write", "5.001", 128, bytes({0x00, 0x80, 0x80})},
        EncodeCase{"write", "5.010", 300, bytes({0x00, 0x80, 0x2C})},
        EncodeCase{"write", "5.010", -1, bytes({0x00, 0x80, 0xFF})},
        EncodeCase{"write", "5.010", 3.9, bytes({0x00, 0x80, 0x03})},  // truncated
        EncodeCase{"write", "", 77, bytes({0x00, 0x80, 0x4D})},
        EncodeCase{"write", "20.102", 2, bytes({0x00, 0x80, 0x02})},
        EncodeCase{"response", "5.001", 255, bytes({0x00, 0x40, 0xFF})},
        EncodeCase{"write", "7.001", 70000, bytes({0x00, 0x80, 0x11, 0x70})},
        EncodeCase{"write", "7.001", 65535, bytes({0x00, 0x80, 0xFF, 0xFF})},
        EncodeCase{"write", "8.001", -2, bytes({0x00, 0x80, 0xFF, 0xFE})},
        EncodeCase{"write", "9.001", 21.5, bytes({0x00, 0x80, 0x0C, 0x33})},
        EncodeCase{"write", "9.001", -30, bytes({0x00, 0x80, 0x8A, 0x24})},
        EncodeCase{"write", "9.001", "12.5 \xC2\xB0" "C", bytes({0x00, 0x80, 0x04, 0xE2})},
        EncodeCase{"write", " 9 .004", 0.125, bytes({0x00, 0x80, 0x00, 0x0D})},  // main number trimmed
        EncodeCase{"write", "12.001", 4294967295.0, bytes({0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF})},
        EncodeCase{"write", "12.001", -1, bytes({0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF})},
        EncodeCase{"write", "13.010", -2, bytes({0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFE})},
        EncodeCase{"write", "13.010", 100000, bytes({0x00, 0x80, 0x00, 0x01, 0x86, 0xA0})},
        EncodeCase{"write", "14.056", 21.5, bytes({0x00, 0x80, 0x41, 0xAC, 0x00, 0x00})},
        EncodeCase{"write", "14.056", 0.1, bytes({0x00, 0x80, 0x3D, 0xCC, 0xCC, 0xCD})},  // round to nearest
        EncodeCase{"write", "14.056", "1e999", bytes({0x00, 0x80, 0x7F, 0x80, 0x00, 0x00})},
        EncodeCase{"write", "7.001", "1e999", bytes({0x00, 0x80, 0xFF, 0xFF})}));  // saturates, no UB

struct FloatCase {
  double value;
  // Sign in bit 15, exponent e in bits 11 to 14, the rest of the mantissa in bits 0 to 10. The
  // value is 0.01 * m * 2^e, with m in two's complement from -2048 to 2047.
  std::uint16_t raw;
};

class Float16Test : public ::testing::TestWithParam<FloatCase> {};

TEST_P(Float16Test, EncodesWithOneRounding) {
  EXPECT_EQ(dpt::knxEncodeFloat16(GetParam().value), GetParam().raw) << GetParam().value;
}

// The value is scaled to hundredths, rounded, then shifted right until it fits the mantissa. For
// 21.5 that is 2150 >> 1 = 1075 = 0x433 with exponent 1, so 0x0800 | 0x433 = 0x0C33. For -30 it is
// -3000 >> 1 = -1500, stored as 2048 - 1500 = 0x224 under the sign bit. Rounding again after the
// shift would turn 20.49 into 1025 instead of 1024.
INSTANTIATE_TEST_SUITE_P(
    Values, Float16Test,
    ::testing::Values(FloatCase{0.0, 0x0000}, FloatCase{21.5, 0x0C33}, FloatCase{-30.0, 0x8A24},
                      FloatCase{0.125, 0x000D},     // 12.5 rounds away from zero to 13
                      FloatCase{-0.125, 0x87F3},    // -12.5 to -13
                      FloatCase{0.005, 0x0001}, FloatCase{-0.005, 0x87FF},
                      FloatCase{20.47, 0x07FF},     // largest mantissa without shift
                      FloatCase{20.48, 0x0C00},     // 2048 needs one shift
                      FloatCase{-20.48, 0x8000},    // -2048 still fits
                      FloatCase{-20.49, 0x8BFF},    // -2049 >> 1 = -1025 (towards minus infinity)
                      FloatCase{20.49, 0x0C00},     // 2049 >> 1 = 1024: rounding only once
                      FloatCase{80.0, 0x17D0}, FloatCase{670760.96, 0x7FFF}, FloatCase{-671088.64, 0xF800},
                      FloatCase{1e9, 0x7FFF},       // beyond the format: saturates
                      FloatCase{-1e9, 0xF800}));

TEST(Float16Test, DecodesExamples) {
  EXPECT_DOUBLE_EQ(dpt::knxDecodeFloat16(0x0C33), 21.5);
  EXPECT_DOUBLE_EQ(dpt::knxDecodeFloat16(0x8A24), -30.0);
  EXPECT_DOUBLE_EQ(dpt::knxDecodeFloat16(0x0064), 1.0);
  EXPECT_DOUBLE_EQ(dpt::knxDecodeFloat16(0x7FFF), 670760.96);
  EXPECT_DOUBLE_EQ(dpt::knxDecodeFloat16(0xF800), -671088.64);
}

struct NumberCase {
  json value;
  double number;
};

class KnxNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(KnxNumberTest, ReadsLeadingDecimalNumber) {
  EXPECT_DOUBLE_EQ(dpt::knxNumber(GetParam().value), GetParam().number) << GetParam().value;
}

// The longest decimal prefix after leading spaces counts, so a unit or a decimal comma ends the
// number. An exponent without digits is left out, which keeps 1e and 1e+ at 1. strtod would accept
// nan, inf and 0x10 whole, but here they must give 0, the last one from its leading digit.
INSTANTIATE_TEST_SUITE_P(
    Values, KnxNumberTest,
    ::testing::Values(NumberCase{7, 7}, NumberCase{-2.25, -2.25}, NumberCase{"12.5 \xC2\xB0" "C", 12.5},
                      NumberCase{"  -3e2x", -300}, NumberCase{"+4", 4}, NumberCase{".5", 0.5}, NumberCase{"5.", 5},
                      NumberCase{"1e", 1}, NumberCase{"1e+", 1}, NumberCase{"2E-1", 0.2}, NumberCase{"-", 0},
                      NumberCase{".", 0}, NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"nan", 0},
                      NumberCase{"inf", 0}, NumberCase{"0x10", 0}, NumberCase{"1,5", 1}, NumberCase{"1e-999", 0},
                      NumberCase{true, 0}, NumberCase{false, 0}, NumberCase{nullptr, 0},
                      NumberCase{json::array({1}), 0}, NumberCase{json::object({{"a", 1}}), 0}));

TEST(KnxNumberTest, HugeTextOverflowsToInfinity) {
  // Compared exactly, since EXPECT_DOUBLE_EQ tolerates four units in the last place and would
  // accept the largest finite double as infinity.
  EXPECT_EQ(dpt::knxNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(dpt::knxNumber("-1e999"), -std::numeric_limits<double>::infinity());
}

struct DecodeCase {
  Bytes tpdu;
  const char* dpt;
  double value;
  bool whole;
  // Set when two data bytes are read as a plain unsigned number; the signed 8.001 and the float
  // 9.001 leave it empty.
  std::optional<std::uint16_t> raw16;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesKnownValue) {
  const auto& c = GetParam();
  const auto decoded = dpt::decodeTpdu(c.tpdu, c.dpt);
  ASSERT_TRUE(decoded);
  if (c.whole) {
    // Asserted before std::get, which throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(decoded->number)) << c.dpt;
    EXPECT_EQ(double(std::get<std::int64_t>(decoded->number)), c.value) << c.dpt;
  } else {
    ASSERT_TRUE(std::holds_alternative<double>(decoded->number)) << c.dpt;
    EXPECT_DOUBLE_EQ(std::get<double>(decoded->number), c.value) << c.dpt;
  }
  EXPECT_EQ(decoded->raw16, c.raw16) << c.dpt;
}

// The length of the TPDU counts as well as the type. A type that needs more data than arrived
// falls back to what is there, so 12.001 with 0x12 0x34 gives the unsigned number 0x1234. With no
// type the number of data bytes decides, and of three the first two are read. Types 1 and 3 use
// the second byte even when data follows, so 0x8B gives 11 for 3.007.
INSTANTIATE_TEST_SUITE_P(
    Values, DecodeTest,
    ::testing::Values(DecodeCase{bytes({0x00, 0x81}), "1.001", 1, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0x00}), "1.001", 0, true, std::nullopt},  // read request
                      DecodeCase{bytes({0x00, 0x89}), "3.007", 9, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0xBF}), "", 0x3F, true, std::nullopt},   // 6-bit value for any type
                      DecodeCase{bytes({0x00, 0x80, 0x01}), "1.001", 0, true, std::nullopt},  // data byte not read
                      DecodeCase{bytes({0x00, 0x81, 0x00}), "1.001", 1, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0x8B, 0x00}), "3.007", 11, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0xC8}), "5.001", 200, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0x00, 0x64}), "7.001", 100, true, 100},
                      DecodeCase{bytes({0x00, 0x80, 0x00, 0x64}), "9.001", 1.0, false, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0x00, 0x64}), "", 100, true, 100},
                      DecodeCase{bytes({0x00, 0x80, 0xFF, 0xFE}), "8.001", -2, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0x0C, 0x33}), "9.001", 21.5, false, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0x8A, 0x24}), "9.001", -30, false, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}), "12.001", 4294967295.0, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFE}), "13.010", -2, true, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0x41, 0xAC, 0x00, 0x00}), "14.056", 21.5, false, std::nullopt},
                      DecodeCase{bytes({0x00, 0x80, 0x12, 0x34}), "12.001", 0x1234, true, 0x1234},  // too short for 4 bytes
                      DecodeCase{bytes({0x00, 0x80, 0x07}), "9.001", 7, true, std::nullopt},        // too short for 2 bytes
                      DecodeCase{bytes({0x00, 0x40, 0x12, 0x34, 0x56}), "", 0x1234, true, 0x1234}));

TEST(DecodeTest, TpduWithoutApciHasNoValue) {
  EXPECT_FALSE(dpt::decodeTpdu(bytes({0x00}), "1.001"));
  EXPECT_FALSE(dpt::decodeTpdu(Bytes{}, "1.001"));
}

TEST(DecodeTest, FloatValuesRoundTripThroughTheBus) {
  for (const double value : {-30.0, -0.5, 0.0, 0.01, 19.99, 21.5, 55.3, 80.0}) {
    const auto tpdu = dpt::encodeTpdu("write", "9.001", value);
    const auto decoded = dpt::decodeTpdu(tpdu, "9.001");
    ASSERT_TRUE(decoded);
    // The tolerance is for values that lose digits in the shift: 55.3 becomes 5530 >> 2 = 1382,
    // which decodes to 55.28.
    EXPECT_NEAR(std::get<double>(decoded->number), value, 0.02) << value;
  }
}

}  // namespace
