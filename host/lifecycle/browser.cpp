/*
 * Builds the page's address and the browser's command line, then starts the first browser found or
 * falls back to the system's default one.
 */
#include "lifecycle/browser.h"

#include "platform/platform.h"
#include "version.h"

namespace host {

std::string startAddress(unsigned short port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/?build=" + kVersion + "-" + kBuildStamp;
}

std::vector<std::string> browserArguments(const std::string& address, bool autonomous,
                                          bool addNoSandbox) {
  std::vector<std::string> arguments = {"--app=" + address,
                                        "--new-window",
                                        "--no-first-run",
                                        "--no-default-browser-check",
                                        "--disable-session-crashed-bubble",
                                        "--disable-background-mode",
                                        "--disable-features=msEdgeFirstRunExperience"};
  if (addNoSandbox) arguments.push_back("--no-sandbox");
  if (autonomous) arguments.push_back("--start-maximized");
  return arguments;
}

void launchBrowser(const std::string& address, bool autonomous) {
  const std::string browser = platform::findBrowser();
  // An empty path is never spawned. spawnDetached also reports a failed exec, so a browser that is
  // found but cannot run still leads to the fallback.
  if (!browser.empty() &&
      platform::spawnDetached(browser,
                              browserArguments(address, autonomous, platform::runningAsRoot()))) {
    return;
  }
  platform::openInDefaultBrowser(address);
}

}  // namespace host
