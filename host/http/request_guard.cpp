/*
 * Both the Host and the Origin header go through one authority check, which splits at the last
 * colon and compares the port as text, so a header without an explicit port is refused.
 */
#include "http/request_guard.h"

#include <algorithm>
#include <cctype>

namespace host::http {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// "127.0.0.1:PORT" or "localhost:PORT", the host name in any letter case.
bool isOwnAuthority(const std::string& authority, unsigned short port) {
  const auto colon = authority.rfind(':');
  if (colon == std::string::npos || authority.substr(colon + 1) != std::to_string(port)) {
    return false;
  }
  const std::string name = lower(authority.substr(0, colon));
  return name == "127.0.0.1" || name == "localhost";
}

}  // namespace

bool isFromOwnPage(const Request& request, unsigned short port) {
  if (!isOwnAuthority(request.header("host"), port)) return false;
  const auto origin = request.headers.find("origin");
  // Browsers leave Origin out of ordinary same-origin GETs and navigations, so its absence is
  // accepted once Host has passed.
  if (origin == request.headers.end()) return true;
  const std::string prefix = "http://";
  const std::string value = lower(origin->second);
  return value.rfind(prefix, 0) == 0 && isOwnAuthority(value.substr(prefix.size()), port);
}

}  // namespace host::http
