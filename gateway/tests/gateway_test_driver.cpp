// Runs the real gateway for end-to-end tests with real KNX tools. Started inside a network
// namespace with only loopback; it activates the server and then speaks a line protocol:
//
//   stdout: "ready <service port>" or "error <text>" once at start, "clients <n>" whenever the
//           number of connections changes, "event <json>" for every event record.
//   stdin:  "metadata <json>" (device list), "telegram <json>" (page telegram),
//           "active 0|1"; end of input or "quit" ends the driver.
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "gateway/knx_ip_server.h"

namespace {

std::mutex outputMu;

void printLine(const std::string& line) {
  std::lock_guard lock(outputMu);
  std::cout << line << std::endl;
}

}  // namespace

int main(int, char** argv) {
  gateway::KnxIpServer server({false, argv[0], 1}, [](nlohmann::json event) { printLine("event " + event.dump()); });
  server.start();
  const auto status = server.runtimeStatus();
  if (!status.ready) {
    printLine("error " + status.error);
    return 1;
  }
  server.setActive(true);
  printLine("ready " + std::to_string(status.servicePort));

  // The server reports connections only through its status; a short poll turns changes into
  // lines the test can wait for.
  std::atomic<bool> done = false;
  std::thread watcher([&] {
    int clients = 0;
    while (!done) {
      const int now = server.runtimeStatus().clients;
      if (now != clients) {
        clients = now;
        printLine("clients " + std::to_string(clients));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  std::string line;
  while (std::getline(std::cin, line) && line != "quit") {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "metadata") {
      server.updateMetadata(argument);
    } else if (command == "telegram") {
      server.broadcastTelegram(argument);
    } else if (command == "active") {
      server.setActive(argument == "1");
    }
  }
  done = true;
  watcher.join();
  return 0;
}
