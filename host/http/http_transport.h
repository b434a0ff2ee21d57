// The only code that speaks HTTP on sockets: the loopback server that serves the page and the
// API, and the client of the readiness probe. Everything above it works on http::Request and
// http::Response values.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_message.h"

namespace host::http {

class Server {
 public:
  using Handler = std::function<Response(const Request&)>;
  using BodyLimit = std::function<std::size_t(std::string_view path)>;

  Server(Handler handler, BodyLimit bodyLimit);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on a port the system chooses. False with `error` set when that fails.
  bool listen(std::string* error);
  unsigned short port() const;

  // Accepts connections on a background thread; each connection is served on a thread of its
  // own, so a request that waits (the save dialog) never holds up the others.
  void serveInBackground();
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One GET of http://127.0.0.1:port + path; the reply's status, or nullopt when no reply came
// within `timeout`. The body is read to its end and discarded.
std::optional<int> probeStatus(unsigned short port, const std::string& path,
                               std::chrono::milliseconds timeout);

}  // namespace host::http
