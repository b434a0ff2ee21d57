// Small text helpers shared by the address parsers and the value codec.
#pragma once

#include <string_view>

namespace knx {

// The text without leading and trailing ASCII white space.
std::string_view trimWhitespace(std::string_view text);

}  // namespace knx
