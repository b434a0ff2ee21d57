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

bool isOwnAuthority(const std::string& authority, unsigned short port) {
  const std::string suffix = ":" + std::to_string(port);
  const std::string value = lower(authority);
  return value == "127.0.0.1" + suffix || value == "localhost" + suffix;
}

}  // namespace

bool isFromOwnPage(const Request& request, unsigned short port) {
  if (!isOwnAuthority(request.header("host"), port)) return false;
  const auto origin = request.headers.find("origin");
  if (origin == request.headers.end()) return true;
  const std::string prefix = "http://";
  const std::string value = lower(origin->second);
  return value.rfind(prefix, 0) == 0 && isOwnAuthority(value.substr(prefix.size()), port);
}

}  // namespace host::http
