// The host process: prepares the page for this run, starts the KNXnet/IP gateway, serves the
// page and its API on a free loopback port, opens the application window and then lives as
// long as the window sends heartbeats or until the page asks it to quit.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

#include "api/api_router.h"
#include "api/config_store.h"
#include "api/host_state.h"
#include "autonomous/trailer.h"
#include "gateway/knx_ip_server.h"
#include "http/http_transport.h"
#include "lifecycle/browser.h"
#include "lifecycle/readiness.h"
#include "lifecycle/watchdog.h"
#include "page/boot_script.h"
#include "page/embedded_page.h"
#include "platform/platform.h"
#include "version.h"

namespace {

using namespace std::chrono_literals;

class ServerGateway final : public host::GatewayPort {
 public:
  explicit ServerGateway(gateway::KnxIpServer& server) : server_(server) {}
  gateway::RuntimeStatus status() const override { return server_.runtimeStatus(); }
  void setActive(bool active) override { server_.setActive(active); }
  void updateMetadata(std::string_view body) override { server_.updateMetadata(body); }
  void broadcastTelegram(std::string_view body) override { server_.broadcastTelegram(body); }

 private:
  gateway::KnxIpServer& server_;
};

std::string firstNonLoopbackAddress() {
  for (const auto& entry : platform::ipv4InterfaceAddresses()) {
    const bool loopback = entry.loopback || (entry.address >> 24) == 127;
    if (!loopback && entry.address != 0) {
      const auto a = entry.address;
      return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
             std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
    }
  }
  return "127.0.0.1";
}

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "knxlab: " << message << std::endl;
  platform::exitProcess(1);
}

}  // namespace

int main() {
  // Before any other thread: large request bodies must go back to the system once freed.
  platform::keepHeapSmall();

  // 1–2: the per-run quit token, then the mode this executable runs in.
  const std::string quitToken = host::randomHex(20);
  const auto payload = host::readAutonomousPayload();
  const bool autonomous = payload.has_value();

  // What earlier runs left for the page. A standalone simulation keeps nothing; without a
  // configuration folder the page keeps its work in the browser alone.
  static std::optional<host::ConfigStore> store;
  if (!autonomous) {
    std::string why;
    if (const auto folder = platform::configFolder(&why)) store.emplace(*folder);
    else std::cerr << "knxlab: nothing is kept between runs: " << why << std::endl;
  }

  // 3–4: the page with its boot script.
  const std::string_view page = host::embeddedPage();
  if (page.empty()) fail("the embedded page cannot be read");
  host::BootInfo boot{quitToken, host::kVersion, host::kBuildStamp, autonomous,
                      payload.value_or(""), store.has_value()};
  const std::string prepared = host::preparePage(page, host::bootScript(boot));

  // 5: the gateway; its failures only show in /health.
  static host::HostState state;
  static gateway::KnxIpServer knxServer(
      gateway::ServerOptions{autonomous, platform::programPathAsStarted(), platform::processId()},
      [](nlohmann::json event) { state.appendEvent(std::move(event)); });
  knxServer.start();
  static ServerGateway gatewayPort(knxServer);

  // 6–9: routes, the loopback listener and the server task.
  host::ApiContext context;
  context.state = &state;
  context.gateway = &gatewayPort;
  context.autonomous = autonomous;
  context.store = store ? &*store : nullptr;
  context.quitToken = quitToken;
  context.preparedPage = prepared;
  context.now = [] { return std::chrono::steady_clock::now(); };
  context.machineAddress = firstNonLoopbackAddress;
  context.saveDialog = platform::saveDialogWithFilter;
  context.writeFile = platform::writeFileReplacing;
  context.writeExecutable = [](const std::string& path, std::string_view bytes) {
    return host::writeAutonomousExecutable(path, bytes);
  };
  context.quit = [] {
    // The reply is on its way; give it time to reach the page before the process ends.
    std::thread([] {
      std::this_thread::sleep_for(250ms);
      platform::exitProcess(0);
    }).detach();
  };
  static host::ApiRouter router(std::move(context));
  static host::http::Server server(
      [](const host::http::Request& request) { return router.handle(request); },
      &host::ApiRouter::bodyLimit);
  std::string error;
  if (!server.listen(&error)) fail("cannot listen on 127.0.0.1: " + error);
  const unsigned short port = server.port();
  router.setPort(port);
  server.serveInBackground();
  const std::string address = host::startAddress(port);

  // 10–11: readiness, then the start of the heartbeat grace period.
  const bool ready = host::waitHTTPReady(
      [port] { return host::http::probeStatus(port, "/health", host::kReadinessTimeout); },
      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
  if (!ready) {
    server.close();
    platform::exitProcess(0);
  }
  const auto started = std::chrono::steady_clock::now();

  // 12: the window and its watchdog, unless running headless. The address is printed once the
  // window has been asked for, so scripts that wait for it see the launch already done.
  const auto noBrowser = platform::environment("VEL_NO_BROWSER");
  const bool headless = noBrowser && *noBrowser == "1";
  if (!headless) host::launchBrowser(address, autonomous);
  std::cout << address << std::endl;
  if (!headless) {
    std::thread([started] {
      host::watchBrowserHeartbeat(
          state, started, [](auto period) { std::this_thread::sleep_for(period); },
          [] { return std::chrono::steady_clock::now(); }, [] { platform::exitProcess(0); });
    }).detach();
  }

  // 13: from here the process ends by the watchdog, a quit request or from outside.
  for (;;) std::this_thread::sleep_for(24h);
}
