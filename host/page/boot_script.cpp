/*
 * Builds the script elements that carry the host's values into the page, and splices script text
 * into its HTML. bootScript joins fixed statements with quoted values and turns the project into
 * base64 first, because assignString escapes nothing. preparePage inserts what it is given
 * unchanged, so its input must already be a complete element.
 */
#include "page/boot_script.h"

#include <chrono>
#include <vector>

#include "platform/platform.h"

namespace host {
namespace {

// The values are ours (hex token, fixed version texts, base64), so no character ever needs
// escaping inside the double quotes.
std::string assignString(const char* global, const std::string& value) {
  std::string statement = "window.";
  statement.append(global).append("=\"").append(value).append("\";");
  return statement;
}

}  // namespace

std::string bootScript(const BootInfo& info) {
  std::string script = "<script>";
  script += assignString("__KNX_QUIT_TOKEN__", info.quitToken);
  script += "window.__KNX_DESKTOP__=true;";
  script += assignString("__KNX_BUILD_VERSION__", info.version);
  script += assignString("__KNX_BUILD_STAMP__", info.buildStamp);
  // One heartbeat goes out at once and then one every 1.5 s, far inside the watchdog's 180 s
  // limit. The empty catch keeps a failed request from becoming an unhandled rejection, and the
  // timer simply tries again.
  script +=
      "window.__KNX_HEARTBEAT__=function(){fetch('/heartbeat',{method:'POST',cache:'no-store',"
      "keepalive:true}).catch(function(){})};";
  script += "window.__KNX_HEARTBEAT__();";
  script += "setInterval(window.__KNX_HEARTBEAT__,1500);";
  if (info.hostStorage) script += "window.__KNX_HOST_STORAGE__=true;";
  if (info.autonomous) {
    script += "window.__KNX_AUTONOMOUS__=true;";
    script += "document.documentElement.classList.add(\"autonomousBoot\");";
    script += assignString("__KNX_AUTONOMOUS_PROJECT_B64__", base64Encode(info.autonomousPayload));
  }
  script += "</script>";
  return script;
}

std::string settingsScript(const nlohmann::json& settings) {
  const std::string text = settings.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string script = "<script>window.__KNX_SETTINGS__=";
  // ASCII-only JSON, and "<" as its escape: nothing inside can close the element.
  for (const char c : text) {
    if (c == '<') script += "\\u003c";
    else script.push_back(c);
  }
  script += ";</script>";
  return script;
}

std::string preparePage(std::string_view page, std::string_view script) {
  const auto at = page.find("</head>");
  if (at == std::string_view::npos) return std::string(page);
  std::string prepared;
  prepared.reserve(page.size() + script.size());
  prepared.append(page.substr(0, at));
  prepared.append(script);
  prepared.append(page.substr(at));
  return prepared;
}

std::string randomHex(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (!platform::cryptoRandom(bytes.data(), bytes.size())) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * count);
  for (auto byte : bytes) {
    // High half first: the byte 0xA7 becomes "a7".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) |
                            std::uint8_t(bytes[i + 2]);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63],
            kAlphabet[n & 63]};
  }
  // One byte left fills two digits: "M" (0x4D) gives the indexes 19 and 16, so "TQ==".
  if (i + 1 == bytes.size()) {
    const std::uint32_t n = std::uint8_t(bytes[i]) << 16;
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}

}  // namespace host
