// Boost.Beast is slow to compile, so it lives in this one translation unit.
#include "http/http_transport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace host::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// A request body that keeps at most `limit` bytes and reads the rest of the body past them, so
// a longer body is cut at the route's limit while the connection stays in step.
struct CappedBody {
  struct value_type {
    std::string text;
    std::size_t limit = 0;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, beast::error_code& error) {
      if (length) body_.text.reserve(std::size_t(std::min<std::uint64_t>(*length, body_.limit)));
      error = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, beast::error_code& error) {
      error = {};
      std::size_t consumed = 0;
      for (const auto buffer : beast::buffers_range_ref(buffers)) {
        const std::size_t room =
            body_.limit > body_.text.size() ? body_.limit - body_.text.size() : 0;
        body_.text.append(static_cast<const char*>(buffer.data()), std::min(room, buffer.size()));
        consumed += buffer.size();
      }
      return consumed;
    }

    void finish(beast::error_code& error) { error = {}; }

   private:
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
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::atomic<bool> closed{false};

  void serveConnection(tcp::socket socket) {
    beast::error_code error;
    beast::flat_buffer buffer;
    for (;;) {
      bhttp::request_parser<bhttp::empty_body> headerParser;
      headerParser.body_limit(boost::none);
      bhttp::read_header(socket, buffer, headerParser, error);
      if (error) break;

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
      parser.get().body().limit = bodyLimit(request.path);
      bhttp::read(socket, buffer, parser, error);
      if (error) break;
      request.body = std::move(parser.get().body().text);

      const bool keepAlive = parser.get().keep_alive();
      Response reply = handler(request);
      bhttp::response<bhttp::string_body> response{bhttp::status(reply.status),
                                                   parser.get().version()};
      for (const auto& [name, value] : reply.headers) response.set(name, value);
      response.body() = std::move(reply.body);
      response.keep_alive(keepAlive);
      response.prepare_payload();
      bhttp::write(socket, response, error);
      if (reply.afterSend) reply.afterSend();
      if (error || !keepAlive) break;
    }
    socket.shutdown(tcp::socket::shutdown_send, error);
  }
};

Server::Server(Handler handler, BodyLimit bodyLimit) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->bodyLimit = std::move(bodyLimit);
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
  std::thread([impl = impl_.get()] {
    while (!impl->closed) {
      beast::error_code error;
      tcp::socket socket(impl->io);
      impl->acceptor.accept(socket, error);
      if (error) {
        if (impl->closed) return;
        continue;
      }
      std::thread([impl, socket = std::move(socket)]() mutable {
        impl->serveConnection(std::move(socket));
      }).detach();
    }
  }).detach();
}

void Server::close() {
  if (impl_->closed.exchange(true)) return;
  beast::error_code error;
  impl_->acceptor.close(error);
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
