// The product's version and build stamp, shown to the user and reported by the API.
#pragma once

namespace host {
inline constexpr const char* kVersion = "1.7.43";
inline constexpr const char* kBuildStamp = "RERUVIVAZ-ODOZE-1743";
}  // namespace host
