#include "knx/dpt_codec.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "knx/text.h"

namespace knx::dpt {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// x truncated towards zero as a 64-bit integer; out-of-range values saturate, NaN gives 0, so
// every later narrowing is well defined.
std::int64_t truncateSaturating(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// The leading decimal number of `text`: [sign] digits [. digits] [(e|E) [sign] digits], with at
// least one digit before the exponent. Reading stops at the first character that does not fit.
double leadingNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  const bool negative = i < n && text[i] == '-';
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissaStart = i;
  while (i < n && isDigit(text[i])) ++i;
  const std::size_t integerDigits = i - mantissaStart;
  std::size_t fractionDigits = 0;
  if (i < n && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < n && isDigit(text[j])) ++j;
    fractionDigits = j - (i + 1);
    if (integerDigits + fractionDigits > 0) i = j;
  }
  if (integerDigits + fractionDigits == 0) return 0.0;
  const std::size_t mantissaEnd = i;
  long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    const bool negativeExponent = j < n && text[j] == '-';
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponentDigitsStart = j;
    while (j < n && isDigit(text[j])) {
      if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (j > exponentDigitsStart) {
      i = j;
      if (negativeExponent) exponent = -exponent;
    } else {
      exponent = 0;
    }
  }
  // from_chars reads the C locale's form but takes no '+' sign.
  const char* first = text.data() + mantissaStart;
  const char* last = text.data() + i;
  std::string unsignedText(first, last);
  double magnitude = 0.0;
  const auto result = std::from_chars(unsignedText.data(), unsignedText.data() + unsignedText.size(),
                                      magnitude, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow by the position of the first significant digit.
    long decimalMagnitude = 0;
    bool significant = false;
    std::size_t position = 0;
    for (std::size_t k = mantissaStart; k < mantissaEnd; ++k) {
      const char c = text[k];
      if (c == '.') continue;
      if (c != '0') {
        decimalMagnitude = position < integerDigits ? long(integerDigits - position) - 1
                                                    : -long(position - integerDigits) - 1;
        significant = true;
        break;
      }
      ++position;
    }
    magnitude = significant && decimalMagnitude + exponent > 0
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
  }
  return negative ? -magnitude : magnitude;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

std::uint32_t readBigEndian(std::span<const std::uint8_t> bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::string_view mainNumber(std::string_view dptId) {
  return trimWhitespace(dptId.substr(0, dptId.find('.')));
}

double knxNumber(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return leadingNumber(trimWhitespace(value.get_ref<const std::string&>()));
  return 0.0;
}

std::uint16_t knxEncodeFloat16(double value) {
  std::int64_t mantissa = truncateSaturating(std::round(value * 100.0));
  unsigned exponent = 0;
  while ((mantissa < -2048 || mantissa > 2047) && exponent < 15) {
    mantissa >>= 1;  // arithmetic shift: halves and rounds towards minus infinity
    ++exponent;
  }
  if (mantissa > 2047) mantissa = 2047;
  if (mantissa < -2048) mantissa = -2048;
  std::uint16_t raw = std::uint16_t((exponent << 11) | (std::uint64_t(mantissa) & 0x7FF));
  if (mantissa < 0) raw |= 0x8000;
  return raw;
}

double knxDecodeFloat16(std::uint16_t raw) {
  const int exponent = (raw >> 11) & 0x0F;
  int mantissa = raw & 0x07FF;
  if (raw & 0x8000) mantissa -= 2048;
  return std::ldexp(0.01 * mantissa, exponent);
}

std::vector<std::uint8_t> encodeTpdu(std::string_view service, std::string_view dptId,
                                     const nlohmann::json& value) {
  if (service == "read") return {0x00, 0x00};
  std::uint8_t apci = service == "response" ? 0x40 : 0x80;
  const double x = knxNumber(value);
  const std::string_view type = mainNumber(dptId);
  std::vector<std::uint8_t> tpdu{0x00, 0x00};
  const auto whole = [&] { return std::uint64_t(truncateSaturating(x)); };
  if (type == "1") {
    if (x != 0.0) apci |= 0x01;  // NaN counts as not zero
  } else if (type == "3") {
    apci |= std::uint8_t(whole() & 0x0F);
  } else if (type == "7" || type == "8") {
    appendBigEndian(tpdu, whole() & 0xFFFF, 2);
  } else if (type == "9") {
    appendBigEndian(tpdu, knxEncodeFloat16(x), 2);
  } else if (type == "12" || type == "13") {
    appendBigEndian(tpdu, whole() & 0xFFFFFFFF, 4);
  } else if (type == "14") {
    float single = 0.0f;
    if (std::abs(x) > double(std::numeric_limits<float>::max())) {
      single = x > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    } else {
      single = static_cast<float>(x);
    }
    appendBigEndian(tpdu, std::bit_cast<std::uint32_t>(single), 4);
  } else {
    appendBigEndian(tpdu, whole() & 0xFF, 1);
  }
  tpdu[1] = apci;
  return tpdu;
}

std::optional<DecodedValue> decodeTpdu(std::span<const std::uint8_t> tpdu, std::string_view dptId) {
  if (tpdu.size() < 2) return std::nullopt;
  const std::uint8_t apci = tpdu[1];
  const auto data = tpdu.subspan(2);
  const std::size_t d = data.size();
  const std::string_view type = mainNumber(dptId);
  const auto whole = [](std::int64_t v) { return DecodedValue{v, std::nullopt}; };
  if (d == 0) return whole(apci & 0x3F);
  if (type == "1") return whole(apci & 0x01);
  if (type == "3") return whole(apci & 0x0F);
  if (type == "7" && d >= 2) {
    const auto raw = std::uint16_t(readBigEndian(data, 2));
    return DecodedValue{std::int64_t(raw), raw};
  }
  if (type == "8" && d >= 2) return whole(std::int16_t(readBigEndian(data, 2)));
  if (type == "9" && d >= 2) {
    return DecodedValue{knxDecodeFloat16(std::uint16_t(readBigEndian(data, 2))), std::nullopt};
  }
  if (type == "12" && d >= 4) return whole(readBigEndian(data, 4));
  if (type == "13" && d >= 4) return whole(std::int32_t(readBigEndian(data, 4)));
  if (type == "14" && d >= 4) {
    return DecodedValue{double(std::bit_cast<float>(readBigEndian(data, 4))), std::nullopt};
  }
  if (d >= 2) {
    const auto raw = std::uint16_t(readBigEndian(data, 2));
    return DecodedValue{std::int64_t(raw), raw};
  }
  return whole(data[0]);
}

}  // namespace knx::dpt
