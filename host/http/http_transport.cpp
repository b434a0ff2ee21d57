// Boost.Beast is slow to compile, so it lives in this one translation unit.
#include "http/http_transport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/platform.h"

namespace host::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// A request body that keeps at most `limit` bytes and drops the rest as it arrives, so a longer
// body is cut at the route's limit while the connection stays in step. Its buffer never grows
// past the limit, also when the length is not announced (chunked bodies).
struct CappedBody {
  struct value_type {
    std::string text;
    std::size_t limit = 0;
    std::atomic<std::size_t>* peakCapacity = nullptr;  // raised to the buffer's capacity
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, beast::error_code& error) {
      if (length && *length > 0) grow(std::size_t(std::min<std::uint64_t>(*length, body_.limit)));
      error = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, beast::error_code& error) {
      error = {};
      std::size_t consumed = 0;
      for (const auto buffer : beast::buffers_range_ref(buffers)) {
        const std::size_t room =
            body_.limit > body_.text.size() ? body_.limit - body_.text.size() : 0;
        const std::size_t kept = std::min(room, buffer.size());
        if (kept > 0) {
          const std::size_t needed = body_.text.size() + kept;
          if (needed > body_.text.capacity()) {
            grow(std::min(body_.limit, std::max(needed, 2 * body_.text.capacity())));
          }
          body_.text.append(static_cast<const char*>(buffer.data()), kept);
        }
        consumed += buffer.size();
      }
      return consumed;
    }

    void finish(beast::error_code& error) { error = {}; }

   private:
    // std::string::reserve may round a growing buffer up to twice its size, past the limit; a
    // fresh string reserves exactly what it is asked for.
    void grow(std::size_t capacity) {
      std::string larger;
      larger.reserve(capacity);
      larger.append(body_.text);
      body_.text.swap(larger);
      if (!body_.peakCapacity) return;
      std::size_t peak = body_.peakCapacity->load();
      while (peak < body_.text.capacity() &&
             !body_.peakCapacity->compare_exchange_weak(peak, body_.text.capacity())) {
      }
    }

    value_type& body_;
  };
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

}  // namespace

struct Server::Impl {
  Handler handler;
  BodyLimit bodyLimit;
  ServerLimits limits;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::atomic<bool> closed{false};
  std::atomic<std::size_t> peakBodyCapacity{0};

  // Guards the counters below; `changed` wakes the accept loop and the bodies waiting for room.
  mutable std::mutex lock;
  std::condition_variable changed;
  ServerUsage counts;
  std::uint64_t nextTicket = 0;     // bodies wait for room in the order they arrived
  std::uint64_t admittedTicket = 0;
  std::size_t largeInFlight = 0;

  // The room one body holds in the budget, from before it is read until its handler answered.
  class BodyRoom {
   public:
    explicit BodyRoom(Impl& impl) : impl_(impl) {}
    ~BodyRoom() { shrinkTo(0); }
    BodyRoom(const BodyRoom&) = delete;
    BodyRoom& operator=(const BodyRoom&) = delete;

    // Blocks until `room` fits beside the bodies already held. Small bodies take nothing.
    void take(std::size_t room) {
      if (room <= impl_.limits.smallBody) return;
      std::unique_lock guard(impl_.lock);
      const std::uint64_t ticket = impl_.nextTicket++;
      ++impl_.counts.waitingBodies;
      impl_.changed.wait(guard, [&] {
        return impl_.admittedTicket == ticket &&
               (impl_.counts.heldBodyBytes == 0 ||
                impl_.counts.heldBodyBytes + room <= impl_.limits.bodyBudget);
      });
      --impl_.counts.waitingBodies;
      ++impl_.admittedTicket;
      given_ = room;
      impl_.counts.heldBodyBytes += room;
      impl_.counts.peakHeldBodyBytes =
          std::max(impl_.counts.peakHeldBodyBytes, impl_.counts.heldBodyBytes);
      impl_.changed.notify_all();
    }

    // Gives back what the body turned out not to need (a chunked body shorter than its limit).
    void shrinkTo(std::size_t bytes) {
      if (bytes >= given_) return;
      std::lock_guard guard(impl_.lock);
      impl_.counts.heldBodyBytes -= given_ - bytes;
      given_ = bytes;
      impl_.changed.notify_all();
    }

   private:
    Impl& impl_;
    std::size_t given_ = 0;
  };

  // Marks a request with a large body until its reply has been written. When the last one
  // ends, the allocator's free pages go back to the system: the body and whatever its handler
  // parsed from it are gone by then.
  class LargeRequest {
   public:
    explicit LargeRequest(Impl& impl) : impl_(impl) {}
    ~LargeRequest() { end(); }
    LargeRequest(const LargeRequest&) = delete;
    LargeRequest& operator=(const LargeRequest&) = delete;

    void begin() {
      std::lock_guard guard(impl_.lock);
      ++impl_.largeInFlight;
      active_ = true;
    }
    void end() {
      if (!active_) return;
      active_ = false;
      {
        std::lock_guard guard(impl_.lock);
        if (--impl_.largeInFlight > 0) return;
        ++impl_.counts.memoryReleases;
      }
      if (impl_.limits.releaseMemory) {
        impl_.limits.releaseMemory();
      } else {
        platform::returnFreeMemory();
      }
    }

   private:
    Impl& impl_;
    bool active_ = false;
  };

  // Serves one request; false when the connection is to be closed.
  bool serveRequest(tcp::socket& socket, beast::flat_buffer& buffer) {
    beast::error_code error;
    bhttp::request_parser<bhttp::empty_body> headerParser;
    headerParser.body_limit(boost::none);
    bhttp::read_header(socket, buffer, headerParser, error);
    if (error) return false;

    LargeRequest large(*this);
    Response reply;
    bool keepAlive = false;
    unsigned version = 11;
    {
      BodyRoom given(*this);  // declared first, so it is given back after the body is freed
      bhttp::request_parser<CappedBody> parser(std::move(headerParser));
      parser.body_limit(boost::none);
      const std::string target(parser.get().target());
      const auto question = target.find('?');
      Request request;
      request.path = target.substr(0, question);
      if (question != std::string::npos) request.query = target.substr(question + 1);
      request.method = std::string(parser.get().method_string());
      for (const auto& field : parser.get()) {
        request.headers[lower(field.name_string())] = std::string(field.value());
      }
      const std::size_t limit = bodyLimit(request.path);
      std::size_t room = 0;
      if (parser.chunked()) {
        room = limit;
      } else if (const auto length = parser.content_length()) {
        room = std::size_t(std::min<std::uint64_t>(*length, limit));
      }
      given.take(room);
      parser.get().body().limit = limit;
      parser.get().body().peakCapacity = &peakBodyCapacity;
      bhttp::read(socket, buffer, parser, error);
      if (error) return false;
      request.body = std::move(parser.get().body().text);
      given.shrinkTo(request.body.capacity());
      if (request.body.size() >= limits.largeBody) large.begin();

      keepAlive = parser.get().keep_alive();
      version = parser.get().version();
      reply = handler(request);
    }
    // The body and the request are gone and their room is free again; only the reply is held.
    {
      bhttp::response<bhttp::string_body> response{bhttp::status(reply.status), version};
      for (const auto& [name, value] : reply.headers) response.set(name, value);
      response.body() = std::move(reply.body);
      response.keep_alive(keepAlive);
      response.prepare_payload();
      bhttp::write(socket, response, error);
    }
    if (reply.afterSend) reply.afterSend();
    return !error && keepAlive;
  }

  void serveConnection(tcp::socket socket) {
    beast::flat_buffer buffer;
    while (serveRequest(socket, buffer)) {
    }
    beast::error_code error;
    socket.shutdown(tcp::socket::shutdown_send, error);
  }

  // Waits until fewer than the most connections are open; false once the server is closed.
  // Only the accept loop opens connections, so the slot is still free when accept returns.
  bool waitForConnectionSlot() {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return closed || counts.connections < limits.maxConnections; });
    return !closed;
  }

  void connectionOpened() {
    std::lock_guard guard(lock);
    ++counts.connections;
    counts.peakConnections = std::max(counts.peakConnections, counts.connections);
  }

  void connectionClosed() {
    std::lock_guard guard(lock);
    --counts.connections;
    changed.notify_all();
  }
};

Server::Server(Handler handler, BodyLimit bodyLimit, ServerLimits limits)
    : impl_(std::make_shared<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->bodyLimit = std::move(bodyLimit);
  impl_->limits = std::move(limits);
}

Server::~Server() { close(); }

bool Server::listen(std::string* error) {
  beast::error_code failure;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol(), failure);
  if (!failure) impl_->acceptor.bind(endpoint, failure);
  if (!failure) impl_->acceptor.listen(asio::socket_base::max_listen_connections, failure);
  if (failure) {
    if (error) *error = failure.message();
    return false;
  }
  return true;
}

unsigned short Server::port() const {
  beast::error_code error;
  return impl_->acceptor.local_endpoint(error).port();
}

void Server::serveInBackground() {
  std::thread([impl = impl_] {
    while (impl->waitForConnectionSlot()) {
      beast::error_code error;
      tcp::socket socket(impl->io);
      impl->acceptor.accept(socket, error);
      if (error) {
        if (impl->closed) return;
        continue;
      }
      impl->connectionOpened();
      std::thread([impl, socket = std::move(socket)]() mutable {
        impl->serveConnection(std::move(socket));
        impl->connectionClosed();
      }).detach();
    }
  }).detach();
}

void Server::close() {
  {
    std::lock_guard guard(impl_->lock);
    if (impl_->closed.exchange(true)) return;
    impl_->changed.notify_all();
  }
  beast::error_code error;
  impl_->acceptor.close(error);
}

ServerUsage Server::usage() const {
  std::lock_guard guard(impl_->lock);
  ServerUsage usage = impl_->counts;
  usage.peakBodyCapacity = impl_->peakBodyCapacity.load();
  return usage;
}

std::optional<int> probeStatus(unsigned short port, const std::string& path,
                               std::chrono::milliseconds timeout) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  beast::flat_buffer buffer;
  bhttp::request<bhttp::empty_body> request{bhttp::verb::get, path, 11};
  request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(bhttp::field::connection, "close");
  bhttp::response<bhttp::string_body> response;
  std::optional<int> status;

  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  stream.expires_after(timeout);
  stream.async_connect(endpoint, [&](beast::error_code error) {
    if (error) return;
    bhttp::async_write(stream, request, [&](beast::error_code error, std::size_t) {
      if (error) return;
      bhttp::async_read(stream, buffer, response, [&](beast::error_code error, std::size_t) {
        if (!error) status = int(response.result_int());
      });
    });
  });
  io.run();
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  return status;
}

}  // namespace host::http
