// The loopback server with real sockets: bodies beyond a route's limit are dropped as they
// arrive, large bodies share a bounded room, connections are bounded and end with their
// clients, and the allocator is asked to give memory back after large requests.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/http_transport.h"

namespace host::http {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// The byte at `offset` of every body the tests send, so a kept prefix can be checked.
char patternAt(std::size_t offset) { return char('a' + offset % 23); }

bool isPatternPrefix(const std::string& body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != patternAt(i)) return false;
  }
  return true;
}

bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A plain blocking HTTP/1.1 client on one connection; every read gives up after 10 s, so a
// server that never answers fails the test instead of hanging it.
class Client {
 public:
  explicit Client(unsigned short port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    timeval timeout{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(std::size_t(n));
    }
    return true;
  }

  // A POST whose body is `length` pattern bytes, sent in pieces of `piece` bytes (as chunks
  // when `chunked`), so the client itself never holds the body whole.
  bool post(const std::string& path, std::size_t length, bool chunked = false,
            std::size_t piece = 64 * KiB) {
    std::string head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    head += chunked ? "Transfer-Encoding: chunked\r\n\r\n"
                    : "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    if (!send(head)) return false;
    std::string buffer;
    for (std::size_t sent = 0; sent < length;) {
      const std::size_t size = std::min(piece, length - sent);
      buffer.resize(size);
      for (std::size_t i = 0; i < size; ++i) buffer[i] = patternAt(sent + i);
      if (chunked) {
        char header[32];
        std::snprintf(header, sizeof header, "%zx\r\n", size);
        if (!send(header) || !send(buffer) || !send("\r\n")) return false;
      } else if (!send(buffer)) {
        return false;
      }
      sent += size;
    }
    return !chunked || send("0\r\n\r\n");
  }

  bool get(const std::string& path) {
    return send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }

  // The body of the next reply, or "(no reply)" when none came.
  std::string reply() {
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!receive()) return "(no reply)";
    }
    const std::string head = pending_.substr(0, end);
    const auto at = head.find("Content-Length: ");
    const std::size_t length =
        at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    while (pending_.size() < end + 4 + length) {
      if (!receive()) return "(no reply)";
    }
    std::string body = pending_.substr(end + 4, length);
    pending_.erase(0, end + 4 + length);
    return body;
  }

 private:
  bool receive() {
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    pending_.append(chunk, std::size_t(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  std::string pending_;
};

// Lets a test hold requests inside their handler until it opens the gate.
class Gate {
 public:
  void waitOpen() {
    std::unique_lock guard(lock_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return open_; });
    --waiting_;
  }
  bool waitForWaiting(int count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, 10s, [&] { return waiting_ == count; });
  }
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// A server whose handlers answer "<size> <pattern|broken>" for the body they were given;
// "/hold" first waits at the gate. "/big" reads up to 1 MiB, every other path 4 MiB.
struct TestServer {
  Gate gate;
  std::atomic<int> releases{0};
  std::unique_ptr<Server> server;

  explicit TestServer(ServerLimits limits) {
    limits.releaseMemory = [this] { ++releases; };
    server = std::make_unique<Server>(
        [this](const Request& request) {
          if (request.path == "/hold") gate.waitOpen();
          Response response;
          response.body = std::to_string(request.body.size()) +
                          (isPatternPrefix(request.body) ? " pattern" : " broken");
          return response;
        },
        [](std::string_view path) { return path == "/big" ? 1 * MiB : 4 * MiB; },
        std::move(limits));
    std::string error;
    EXPECT_TRUE(server->listen(&error)) << error;
    server->serveInBackground();
  }
  // A failed test may leave handlers at the gate: let them finish before the server goes.
  ~TestServer() {
    gate.open();
    idle();
  }
  // Every connection thread has ended, so every request has run to its end.
  bool idle() const {
    return waitUntil([&] { return server->usage().connections == 0; });
  }
  unsigned short port() const { return server->port(); }
};

ServerLimits smallLimits() {
  ServerLimits limits;
  limits.bodyBudget = 2 * MiB;
  limits.smallBody = 64 * KiB;
  limits.largeBody = 256 * KiB;
  limits.maxConnections = 8;
  return limits;
}

TEST(HttpServer, BodyBeyondTheLimitIsDroppedAsItStreamsAndTheConnectionStaysUsable) {
  struct Case {
    const char* name;
    std::size_t length;
    bool chunked;
    std::size_t piece;
    std::string reply;
    bool large;  // kept 256 KiB or more: memory is given back after it
  };
  const Case cases[] = {
      {"64 MiB announced", 64 * MiB, false, 64 * KiB, "1048576 pattern", true},
      {"64 MiB in odd chunks", 64 * MiB, true, 100003, "1048576 pattern", true},
      {"exactly the limit", 1 * MiB, false, 64 * KiB, "1048576 pattern", true},
      {"one byte beyond", 1 * MiB + 1, true, 1 * MiB + 1, "1048576 pattern", true},
      {"300 KiB in chunks", 300 * KiB, true, 7001, "307200 pattern", true},
      {"100 KiB", 100 * KiB, false, 64 * KiB, "102400 pattern", false},
      {"empty", 0, false, 1, "0 pattern", false},
  };
  TestServer test(smallLimits());
  Client client(test.port());
  ASSERT_TRUE(client.connected());
  int releases = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(client.post("/big", c.length, c.chunked, c.piece)) << c.name;
    EXPECT_EQ(client.reply(), c.reply) << c.name;
    // Memory goes back once the reply is out, before the next large request begins.
    if (c.large) ++releases;
    EXPECT_TRUE(waitUntil([&] { return test.releases == releases; })) << c.name;
    // The same connection serves the next request.
    ASSERT_TRUE(client.get("/after")) << c.name;
    EXPECT_EQ(client.reply(), "0 pattern") << c.name;
  }
  const auto usage = test.server->usage();
  EXPECT_LE(usage.peakBodyCapacity, 1 * MiB);
  EXPECT_GE(usage.peakBodyCapacity, 300 * KiB);
  EXPECT_LE(usage.peakHeldBodyBytes, 1 * MiB);
  client.close();
  ASSERT_TRUE(test.idle());
  EXPECT_EQ(test.server->usage().heldBodyBytes, 0u);
  EXPECT_EQ(test.releases.load(), releases);
}

TEST(HttpServer, LargeBodiesShareABoundedRoomWhileSmallOnesPass) {
  TestServer test(smallLimits());
  Client holder(test.port()), second(test.port()), waiting(test.port()), small(test.port());

  // Two large bodies fit the 2 MiB room together and are held in their handlers.
  ASSERT_TRUE(holder.post("/hold", 1 * MiB));
  ASSERT_TRUE(second.post("/hold", 900 * KiB));
  ASSERT_TRUE(test.gate.waitForWaiting(2));
  EXPECT_EQ(test.server->usage().heldBodyBytes, 1 * MiB + 900 * KiB);

  // A third does not fit: it waits before its body is read.
  ASSERT_TRUE(waiting.post("/echo", 200 * KiB));
  ASSERT_TRUE(waitUntil([&] { return test.server->usage().waitingBodies == 1; }));

  // A small body passes meanwhile.
  ASSERT_TRUE(small.post("/echo", 10 * KiB));
  EXPECT_EQ(small.reply(), "10240 pattern");

  test.gate.open();
  EXPECT_EQ(holder.reply(), "1048576 pattern");
  EXPECT_EQ(second.reply(), "921600 pattern");
  EXPECT_EQ(waiting.reply(), "204800 pattern");
  // The two held requests overlapped: memory goes back once, after the later of them. The
  // bodies below 256 KiB ask for nothing.
  EXPECT_TRUE(waitUntil([&] { return test.releases == 1; }));

  // A body larger than the whole room is read once nothing else is held.
  ASSERT_TRUE(small.post("/echo", 3 * MiB));
  EXPECT_EQ(small.reply(), "3145728 pattern");

  for (Client* client : {&holder, &second, &waiting, &small}) client->close();
  ASSERT_TRUE(test.idle());
  const auto usage = test.server->usage();
  EXPECT_EQ(usage.heldBodyBytes, 0u);
  EXPECT_EQ(usage.peakHeldBodyBytes, 3 * MiB);
  EXPECT_EQ(test.releases.load(), 2);
}

TEST(HttpServer, ConnectionsAreBoundedAndEndWithTheirClients) {
  ServerLimits limits = smallLimits();
  limits.maxConnections = 3;
  TestServer test(limits);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(std::make_unique<Client>(test.port()));
    ASSERT_TRUE(clients.back()->connected());
    ASSERT_TRUE(clients.back()->get("/ping"));
  }
  // The first three are served and stay open; each one that closes lets one more in.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(clients[i]->reply(), "0 pattern") << "client " << i;
    if (i >= 2) clients[i - 2]->close();
  }
  for (auto& client : clients) client->close();
  ASSERT_TRUE(test.idle());
  EXPECT_EQ(test.server->usage().peakConnections, 3u);
}

}  // namespace
}  // namespace host::http
