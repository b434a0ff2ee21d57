// Opening the page in a chromeless browser window.
#pragma once

#include <string>
#include <vector>

namespace host {

// "http://127.0.0.1:PORT/?build=VERSION-STAMP".
std::string startAddress(unsigned short port);

// The arguments of the application window, in their order. `addNoSandbox` is for a process
// running as root on Linux, where Chromium refuses to start without it.
std::vector<std::string> browserArguments(const std::string& address, bool autonomous,
                                          bool addNoSandbox);

// Starts the found browser with those arguments; without one, or when it fails to start, the
// system's default browser opens the address. Failures of the fallback are ignored.
void launchBrowser(const std::string& address, bool autonomous);

}  // namespace host
