// The host's HTTP surface: the page at "/" and "/index.html", the JSON routes the page uses,
// and 404 for everything else. Pure request → reply; the transport owns the sockets.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "api/config_store.h"
#include "api/gateway_port.h"
#include "api/host_state.h"
#include "http/http_message.h"

namespace host {

// What the routes need from the rest of the process. The functions are seams so the routes run
// in tests without dialogs, files or an ending process.
struct ApiContext {
  HostState* state = nullptr;
  GatewayPort* gateway = nullptr;
  bool autonomous = false;
  // What is kept between runs; null when nothing may be kept (a standalone simulation, or no
  // configuration folder to be had). The storage routes then answer "unavailable".
  ConfigStore* store = nullptr;
  std::string quitToken;
  std::string preparedPage;
  std::function<SteadyTime()> now;
  // The first non-loopback IPv4 address of the machine, "127.0.0.1" when there is none.
  std::function<std::string()> machineAddress;
  // The save dialog: the chosen path, "" when cancelled or unavailable.
  std::function<std::string(const std::string& name, const std::string& filter)> saveDialog;
  // Writes a saved project; false with `error` set on failure.
  std::function<bool(const std::string& path, const std::string& content, std::string* error)>
      writeFile;
  // Writes an autonomous executable; "" on success, else the error text.
  std::function<std::string(const std::string& path, std::string_view payload)> writeExecutable;
  // Ends the process after the quit reply has been sent.
  std::function<void()> quit;
};

class ApiRouter {
 public:
  explicit ApiRouter(ApiContext context);

  // The port the server listens on; requests must name it (see request_guard.h).
  void setPort(unsigned short port) { port_ = port; }

  // How many body bytes the route at `path` reads; the rest of a longer body is discarded.
  static std::size_t bodyLimit(std::string_view path);

  http::Response handle(const http::Request& request) const;

 private:
  http::Response route(const http::Request& request) const;
  http::Response health(const http::Request& request) const;
  http::Response knxActive(const http::Request& request) const;
  http::Response heartbeat(const http::Request& request) const;
  http::Response devices(const http::Request& request) const;
  http::Response telegram(const http::Request& request) const;
  http::Response events(const http::Request& request) const;
  http::Response diagnostics(const http::Request& request) const;
  http::Response projectSave(const http::Request& request) const;
  http::Response exportAutonomous(const http::Request& request) const;
  http::Response quit(const http::Request& request) const;
  http::Response recovery(const http::Request& request) const;
  http::Response recoveryForget(const http::Request& request) const;
  http::Response settings(const http::Request& request) const;
  http::Response recent(const http::Request& request) const;
  http::Response recentOpen(const http::Request& request) const;
  http::Response page() const;

  ApiContext context_;
  unsigned short port_ = 0;
};

}  // namespace host
