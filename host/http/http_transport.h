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

// What the server holds at once, so that a burst of large requests neither multiplies the
// memory of their bodies nor leaves thousands of threads behind. The defaults suit the page's
// API; tests pass smaller ones.
struct ServerLimits {
  // Body bytes held at once over all connections. A body is given its room (the smaller of its
  // length and its route's limit) before it is read and keeps it until its handler has answered;
  // a body that does not fit waits, in arrival order, until the bodies before it are done. A
  // body larger than the whole budget is read once nothing else is held.
  std::size_t bodyBudget = 16 * 1024 * 1024;
  // Bodies up to this size never wait (heartbeats, small device lists, telegrams).
  std::size_t smallBody = 64 * 1024;
  // Connections served at once; further ones wait in the listen backlog until one closes.
  std::size_t maxConnections = 64;
  // A request whose body held at least this much is large: when the last large request in
  // flight has been answered, `releaseMemory` runs.
  std::size_t largeBody = 256 * 1024;
  std::function<void()> releaseMemory;  // platform::returnFreeMemory when empty
};

// What the server holds now and the most it has held, for tests and benchmarks.
struct ServerUsage {
  std::size_t connections = 0;
  std::size_t peakConnections = 0;
  std::size_t heldBodyBytes = 0;      // room given to bodies in flight (small bodies not counted)
  std::size_t peakHeldBodyBytes = 0;
  std::size_t peakBodyCapacity = 0;   // the largest buffer any one body grew to while read
  std::size_t waitingBodies = 0;      // bodies waiting for room
  std::size_t memoryReleases = 0;     // times `releaseMemory` ran
};

class Server {
 public:
  using Handler = std::function<Response(const Request&)>;
  using BodyLimit = std::function<std::size_t(std::string_view path)>;

  Server(Handler handler, BodyLimit bodyLimit, ServerLimits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on a port the system chooses. False with `error` set when that fails.
  bool listen(std::string* error);
  unsigned short port() const;

  // Accepts connections on a background thread; each connection is served on a thread of its
  // own, so a request that waits (the save dialog) never holds up the others. A body longer
  // than its route's limit is cut there: the rest is read and dropped as it arrives, so the
  // connection stays usable and no more than the limit is ever held.
  void serveInBackground();
  // Stops accepting. Open connections are served until their clients close them.
  void close();

  ServerUsage usage() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared with the threads, which may outlive the Server
};

// One GET of http://127.0.0.1:port + path; the reply's status, or nullopt when no reply came
// within `timeout`. The body is read to its end and discarded.
std::optional<int> probeStatus(unsigned short port, const std::string& path,
                               std::chrono::milliseconds timeout);

}  // namespace host::http
