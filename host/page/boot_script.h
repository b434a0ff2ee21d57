// The boot script: the contract between the host and the page. The host inserts it before the
// page's first "</head>" so the page's globals exist before any page script runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace host {

struct BootInfo {
  std::string quitToken;
  std::string version;
  std::string buildStamp;
  bool autonomous = false;
  std::string autonomousPayload;  // the carried project (raw JSON bytes), only when autonomous
  // The host keeps the recovery copy, the settings and the recent files between runs.
  bool hostStorage = false;
};

// The complete "<script>...</script>" element, statements without any separating white space.
std::string bootScript(const BootInfo& info);

// The "<script>" element that gives the page its stored settings (window.__KNX_SETTINGS__),
// escaped so that no text in them can end the element.
std::string settingsScript(const nlohmann::json& settings);

// `page` with `script` inserted immediately before the first "</head>"; unchanged without one.
std::string preparePage(std::string_view page, std::string_view script);

// `count` random bytes as 2*count lower-case hex digits. When the system's random source fails,
// the decimal number of nanoseconds since the Unix epoch instead.
std::string randomHex(std::size_t count);

std::string base64Encode(std::string_view bytes);

}  // namespace host
