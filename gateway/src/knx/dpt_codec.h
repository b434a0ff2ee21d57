// The datapoint value codec: values of the page's JSON to the TPDU of a group frame, and the
// TPDU of a tool's frame back to a value for the page. Pure and stateless.
//
// It works on the main number of the datapoint type ("9" of "9.001") only: the page scales
// values itself, so 8-bit types travel as raw bus values, and only DPT 9 (2-byte float) and the
// 4-byte types carry engineering values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace knx::dpt {

// The text before the first dot of a datapoint type id, white space trimmed ("" for "").
std::string_view mainNumber(std::string_view dptId);

// Any JSON value of the page as a number: numbers unchanged; a text by its leading decimal
// number (sign, digits, point, exponent; 0 when there is none); everything else 0.
double knxNumber(const nlohmann::json& value);

// The KNX 2-byte float (DPT 9) of `value`: one rounding to hundredths (halves away from zero),
// then exact halving until the mantissa fits 12 bits. Values beyond the format's range
// (exponent above 15) saturate at the largest mantissa of that sign.
std::uint16_t knxEncodeFloat16(double value);
// 0.01 x mantissa x 2^exponent, computed in double precision.
double knxDecodeFloat16(std::uint16_t raw);

// The TPDU (TPCI 0x00, APCI low byte, 0 to 4 data bytes) for a group service. `service` is
// "read", "response" or, for any other text, a write; a read carries no value.
std::vector<std::uint8_t> encodeTpdu(std::string_view service, std::string_view dptId,
                                     const nlohmann::json& value);

struct DecodedValue {
  std::variant<std::int64_t, double> number;  // whole numbers stay whole on the page's side
  std::optional<std::uint16_t> raw16;         // only when the value travelled as 16 raw bits
};

// The value carried by a TPDU (at least TPCI and APCI byte; nullopt when shorter).
std::optional<DecodedValue> decodeTpdu(std::span<const std::uint8_t> tpdu, std::string_view dptId);

}  // namespace knx::dpt
