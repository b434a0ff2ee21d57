// The HTTP request and reply as the host's handlers see them: plain values, no sockets, so the
// API and the page routes are tested without a server.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host::http {

struct Request {
  std::string method;                         // upper case as sent: "GET", "POST", "OPTIONS"...
  std::string path;                           // the target without its query
  std::string query;                          // the text after "?", without it
  std::map<std::string, std::string> headers; // names in lower case
  std::string body;                           // cut at the route's limit

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Runs after the reply has been written (the quit request ends the process from here).
  std::function<void()> afterSend;
};

}  // namespace host::http
